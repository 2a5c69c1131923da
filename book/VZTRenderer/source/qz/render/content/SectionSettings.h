// What style resolution reads of a section's layout settings and of colour themes, in one
// place: dots per inch, base font size, the default theme and the theme's colours.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "qz/render/content/RenderDocSection.h"

namespace qz {

class IColorTheme;

// The dots per inch of the section's layout settings; 0 when it has none.
int sectionDpi(RenderDocSection const& section);
// The base font size of the section's layout settings in pixels, when set and convertible.
std::optional<float> sectionBaseFontSize(RenderDocSection const& section);
// Whether the layout settings hold both optional lengths that follow their margins and both
// convert to pixels.
bool sectionHasLengthPair(RenderDocSection const& section);
// The second integer of the layout settings' optional pair setting, when present.
std::optional<int32_t> sectionSettingPairValue(RenderDocSection const& section);

// A new default theme (theme 0).
std::shared_ptr<IColorTheme> defaultColorTheme();
// The context colour a theme reports for lists that hold none.
uint32_t themeContextSetting(std::shared_ptr<IColorTheme> const& theme);
// Ink (text) and paper (page) colours, opaque.
uint32_t themeInk(IColorTheme const& theme);
uint32_t themePaper(IColorTheme const& theme);
// The theme's adjustment of a colour against a context colour.
uint32_t themeAdaptColor(IColorTheme const& theme, uint32_t color, uint32_t context);

}  // namespace qz
