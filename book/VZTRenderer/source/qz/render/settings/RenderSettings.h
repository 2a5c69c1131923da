// How pages are drawn: the colour theme, the region to draw and the drawing switches.
#pragma once

#include <cstdint>
#include <memory>

#include "qz/graphics/ColorTheme.h"
#include "qz/render/settings/RenderRegion.h"

namespace qz {

class RenderSettings {
  public:
    RenderSettings();
    RenderSettings(const RenderSettings& other) = default;
    RenderSettings& operator=(const RenderSettings& other) = default;
    virtual ~RenderSettings() = default;

    // Stores a copy of the theme, so later changes to the caller's theme do not reach these
    // settings; an empty theme stores built-in theme 0.
    void setColorThemeInternal(const std::shared_ptr<IColorTheme>& theme);

    bool operator==(const RenderSettings& other) const;
    bool operator!=(const RenderSettings& other) const { return !(*this == other); }

    int32_t renderMode = 0;
    std::shared_ptr<IColorTheme> colorTheme;
    bool renderFlagA = false;
    bool renderFlagB = false;
    RenderRegion region;
    bool renderSwitch1 = true;
    bool renderSwitch2 = true;  // progressive drawing
    bool renderSwitch3 = true;
    bool renderSwitch4 = false;
    bool renderSwitch5 = true;
    bool renderSwitch6 = false;
    bool renderSwitch7 = false;
    bool renderSwitch8 = false;
    bool renderSwitch9 = false;
    bool renderSwitch10 = false;
    bool renderSwitch11 = false;
    bool renderSwitch12 = false;
    bool renderSwitch13 = false;
    bool renderSwitch14 = true;
};

// Two themes are the same when they are one object or equal in every value.
bool sameColorTheme(const std::shared_ptr<IColorTheme>& a, const std::shared_ptr<IColorTheme>& b);

}  // namespace qz
