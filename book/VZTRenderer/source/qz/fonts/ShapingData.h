// The shaper's objects kept on font faces and instances, and the set of OpenType features a
// run asks the shaper to apply.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>

#include "qz/fonts/FontUserData.h"

namespace qz {

// The text shaper's face and font objects (owned by the text layout).
class HBFace;
class HBFont;

// The shaping face made for one font face, stored on the face.
class HBFaceData : public fontaccess::FaceUserData {
  public:
    explicit HBFaceData(std::shared_ptr<HBFace> face) : face(std::move(face)) {}
    std::shared_ptr<HBFace> face;
};

// The shaping font made for one font instance, stored on the instance.
class HBFontData : public fontaccess::InstanceUserData {
  public:
    explicit HBFontData(std::shared_ptr<HBFont> font) : font(std::move(font)) {}
    std::shared_ptr<HBFont> font;
};

// Returns the shaping object held by owner's user data, making and attaching one with make()
// when the user data holds none. Owner is a face or an instance: getUserDataMutex, getUserData
// and setUserData; the mutex is held throughout, so one object is made per owner.
template <typename Holder, typename Owner, typename Make>
auto attachedShapingObject(Owner& owner, Make&& make) -> decltype(make()) {
    std::lock_guard lock(owner.getUserDataMutex());
    if (auto held = std::dynamic_pointer_cast<Holder>(owner.getUserData())) {
        if constexpr (std::is_same_v<Holder, HBFaceData>) {
            return held->face;
        } else {
            return held->font;
        }
    }
    auto object = make();
    owner.setUserData(std::make_shared<Holder>(object));
    return object;
}

namespace fontaccess {

// One bit per supported feature tag; bits 34 to 63 are always 0.
enum class OpenTypeFeatures : uint64_t {};

inline constexpr int kOpenTypeFeatureCount = 34;

// The supported tags in bit order.
extern const uint32_t kOpenTypeFeatureTags[kOpenTypeFeatureCount];

OpenTypeFeatures operator|(OpenTypeFeatures a, OpenTypeFeatures b);
OpenTypeFeatures& operator|=(OpenTypeFeatures& a, OpenTypeFeatures b);
OpenTypeFeatures operator&(OpenTypeFeatures a, OpenTypeFeatures b);
OpenTypeFeatures& operator&=(OpenTypeFeatures& a, OpenTypeFeatures b);

// The set with only the tag's bit; empty for a tag not in the table.
OpenTypeFeatures featureBit(uint32_t tag);
bool hasFeature(uint32_t tag, OpenTypeFeatures set);
// Writes the tag of every bit in the set, in bit order; out holds at least 34 entries.
// Returns how many were written.
int toTags(OpenTypeFeatures set, uint32_t* out);
// Tags separated by ";": pieces of exactly four characters that name a supported tag add its
// bit, anything else adds nothing. Null gives the empty set.
OpenTypeFeatures parseFeatureList(const char* text);

}  // namespace fontaccess
}  // namespace qz
