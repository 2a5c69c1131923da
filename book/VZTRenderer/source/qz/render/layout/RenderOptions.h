// The options of one drawing pass over a container tree or a layout tree: a copy of the
// render settings plus the scale, clip, switches, text-colour override and page object.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "qz/render/settings/RenderSettings.h"

namespace qz {

class DecorationInfoMap;

class RenderOptions : public RenderSettings {
  public:
    // The density that gives the picture placeholder its natural pictogram size (scale 1).
    static constexpr int32_t kDefaultTag = 163;

    explicit RenderOptions(const RenderSettings& settings) : RenderSettings(settings) {}
    RenderOptions(const RenderOptions&) = default;
    RenderOptions& operator=(const RenderOptions&) = default;
    ~RenderOptions() override = default;

    bool getRenderFlag1() const { return renderFlag1_; }
    bool getRenderFlag2() const { return renderFlag2_; }
    bool getRenderFlag3() const { return renderFlag3_; }
    bool getRenderFlag4() const { return renderFlag4_; }
    void setRenderFlag1(bool on) { renderFlag1_ = on; }
    void setRenderFlag2(bool on) { renderFlag2_ = on; }
    void setRenderFlag3(bool on) { renderFlag3_ = on; }
    void setRenderFlag4(bool on) { renderFlag4_ = on; }

    bool isClipEnabled() const { return clip_; }
    void setClipEnabled(bool on) { clip_ = on; }
    float getScale() const { return scale_; }
    void setScale(float scale) { scale_ = scale; }
    int32_t getTag() const { return tag_; }
    void setTag(int32_t tag) { tag_ = tag; }

    // The page-level object of the pass (the page's decoration map, or the page image).
    std::shared_ptr<void> getPageObject() const { return pageObject_; }
    void setPageObject(const std::shared_ptr<void>& object) {
        if (object != pageObject_) pageObject_ = object;
    }

    // The page's decoration map when the page object is one; null otherwise.
    std::shared_ptr<DecorationInfoMap> getDecorationMap() const { return decorationMap_; }
    void setDecorationMap(const std::shared_ptr<DecorationInfoMap>& map) {
        decorationMap_ = map;
        setPageObject(map);
    }

    // The colour and whether it applies.
    std::pair<uint32_t, bool> getTextColorOverride() const {
        return {textColorOverride_, hasTextColorOverride_};
    }
    void setTextColorOverride(uint32_t argb) {
        textColorOverride_ = argb;
        hasTextColorOverride_ = true;
    }
    void clearTextColorOverride() { hasTextColorOverride_ = false; }

  private:
    std::shared_ptr<void> pageObject_;
    std::shared_ptr<DecorationInfoMap> decorationMap_;
    float scale_ = 1.0f;
    bool renderFlag1_ = false;
    bool renderFlag2_ = true;
    bool renderFlag3_ = false;
    bool renderFlag4_ = true;
    bool clip_ = false;
    uint32_t textColorOverride_ = 0xFF000000;
    bool hasTextColorOverride_ = false;
    int32_t tag_ = kDefaultTag;
};

}  // namespace qz
