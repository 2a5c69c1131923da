// Tests of OpenType feature lists and of the shaping data kept on faces and instances.
#include <gtest/gtest.h>

#include <vector>

#include "qz/fonts/ShapingData.h"
#include "qz/fonts/TableReader.h"

namespace qz::fontaccess {
namespace {

// Builds the expected set from positions in the tag table, so {12, 13} means kern and liga. The 1
// is widened to 64 bits before the shift because positions go up to 33, too far for a 32-bit int.
OpenTypeFeatures bitsOf(std::initializer_list<int> bits) {
    uint64_t v = 0;
    for (int b : bits) v |= uint64_t(1) << b;
    return OpenTypeFeatures(v);
}

// A tag's position in the table is its bit number, so the order is part of the contract. It isn't
// strictly alphabetical: hwid comes before hlig.
TEST(OpenTypeFeatures, TagTableOrder) {
    const char* tags[] = {"aalt", "c2sc", "calt", "ccmp", "clig", "curs", "dlig", "dnom", "frac",
                          "halt", "hwid", "hlig", "kern", "liga", "lnum", "locl", "mark", "mkmk",
                          "numr", "onum", "pnum", "rclt", "rlig", "salt", "smcp", "subs", "sups",
                          "swsh", "tnum", "valt", "vert", "vkna", "vkrn", "vrt2"};
    for (int i = 0; i < kOpenTypeFeatureCount; ++i) {
        char t[5] = {};
        // The tag's first letter sits in the highest byte, so the shifts run 24, 16, 8, 0. t[4]
        // stays 0 and ends the string.
        for (int k = 0; k < 4; ++k) t[k] = char(kOpenTypeFeatureTags[i] >> (24 - 8 * k));
        EXPECT_STREQ(t, tags[i]) << i;
        EXPECT_EQ(featureBit(kOpenTypeFeatureTags[i]), bitsOf({i}));
    }
}

struct ParseCase {
    const char* text;
    OpenTypeFeatures expected;
};

// Names are split at semicolons and must match a known tag in full: "ligat" and "lig" are dropped,
// and neither counts as liga. A bad or empty entry doesn't stop the parsing, so "liga;ligat;frac"
// still yields bits 13 and 8.
TEST(OpenTypeFeatures, ParseFeatureList) {
    const ParseCase cases[] = {
        {"liga;kern;smcp", bitsOf({13, 12, 24})},
        {"liga;ligat;frac", bitsOf({13, 8})},
        {"liga;ligat;frac;", bitsOf({13, 8})},
        {"", OpenTypeFeatures{}},
        {";;", OpenTypeFeatures{}},
        {"abcd;vrt2", bitsOf({33})},
        {"lig", OpenTypeFeatures{}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseFeatureList(c.text), c.expected) << c.text;
    EXPECT_EQ(parseFeatureList(nullptr), OpenTypeFeatures{});
}

TEST(OpenTypeFeatures, SetOperations) {
    EXPECT_EQ(featureBit(makeTag("zzzz")), OpenTypeFeatures{});
    // An unknown tag has no bit, so it is absent even from a set with all 64 bits on.
    EXPECT_FALSE(hasFeature(makeTag("zzzz"), OpenTypeFeatures(~uint64_t(0))));
    EXPECT_TRUE(hasFeature(makeTag("kern"), bitsOf({12})));
    EXPECT_FALSE(hasFeature(makeTag("kern"), bitsOf({13})));

    OpenTypeFeatures s = bitsOf({1}) | bitsOf({2});
    EXPECT_EQ(s, bitsOf({1, 2}));
    s |= bitsOf({5});
    EXPECT_EQ(s, bitsOf({1, 2, 5}));
    EXPECT_EQ(s & bitsOf({2, 9}), bitsOf({2}));
    s &= bitsOf({5});
    EXPECT_EQ(s, bitsOf({5}));

    uint32_t out[kOpenTypeFeatureCount] = {};
    // Tags come out in bit order, whatever order the set was built in: bit 2 (calt) before bit 30
    // (vert).
    EXPECT_EQ(toTags(bitsOf({30, 2}), out), 2);
    EXPECT_EQ(out[0], makeTag("calt"));
    EXPECT_EQ(out[1], makeTag("vert"));
    // Bits past the table are ignored, so 64 set bits still write just 34 tags and fit the buffer.
    EXPECT_EQ(toTags(OpenTypeFeatures(~uint64_t(0)), out), kOpenTypeFeatureCount);
}

// A face or instance stand-in with the user-data slot the shaping data is kept in.
template <typename Base>
struct Owner {
    std::mutex mutex;
    std::shared_ptr<Base> data;
    // The accessors don't lock by themselves; the mutex is handed out for the caller to hold.
    std::mutex& getUserDataMutex() { return mutex; }
    std::shared_ptr<Base> getUserData() { return data; }
    void setUserData(std::shared_ptr<Base> d) { data = std::move(d); }
};

// A type other than HBFaceData, so a cast to the shaping holder fails on it.
struct OtherFaceData : FaceUserData {};

TEST(ShapingData, FaceKeepsOneShapingFace) {
    Owner<FaceUserData> face;
    int made = 0;
    auto make = [&] {
        ++made;
        // A null pointer with its own control block and a deleter that does nothing: it can be
        // shared and told apart without a real HarfBuzz face.
        return std::shared_ptr<HBFace>(static_cast<HBFace*>(nullptr), [](HBFace*) {});
    };
    auto first = attachedShapingObject<HBFaceData>(face, make);
    auto second = attachedShapingObject<HBFaceData>(face, make);
    EXPECT_EQ(made, 1);
    // Both pointers are null, so == would pass even for two separate objects. owner_before
    // compares the control blocks and shows that they share one.
    EXPECT_FALSE(first.owner_before(second) || second.owner_before(first));
    ASSERT_NE(std::dynamic_pointer_cast<HBFaceData>(face.data), nullptr);

    // Foreign user data is replaced by the shaping holder.
    face.data = std::make_shared<OtherFaceData>();
    attachedShapingObject<HBFaceData>(face, make);
    EXPECT_EQ(made, 2);
    EXPECT_NE(std::dynamic_pointer_cast<HBFaceData>(face.data), nullptr);
}

TEST(ShapingData, InstanceKeepsOneShapingFont) {
    Owner<InstanceUserData> instance;
    int made = 0;
    auto make = [&] {
        ++made;
        return std::shared_ptr<HBFont>(static_cast<HBFont*>(nullptr), [](HBFont*) {});
    };
    attachedShapingObject<HBFontData>(instance, make);
    attachedShapingObject<HBFontData>(instance, make);
    EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace qz::fontaccess
