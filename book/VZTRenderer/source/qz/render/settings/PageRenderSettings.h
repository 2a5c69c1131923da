// The settings of one drawing of an indexed page: the render settings with the layout
// settings, the page's image object, the page's place in its view and one switch (when set,
// the page is drawn directly, without the second render flag).
#pragma once

#include <cstdint>
#include <memory>

#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/settings/RenderSettings.h"

namespace qz::Layout {

class IPageRenderSettings : public RenderSettings {
  public:
    IPageRenderSettings() = default;
    explicit IPageRenderSettings(const RenderSettings& settings) : RenderSettings(settings) {}

    std::shared_ptr<void> pageObject;
    LayoutSettings layoutSettings;
    uint32_t directDrawing = 0;
    int32_t pageIndex = 0;
};

}  // namespace qz::Layout
