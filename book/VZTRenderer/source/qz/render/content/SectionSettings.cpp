// Reading layout settings and colour themes for style resolution.
#include "qz/render/content/SectionSettings.h"

#include <cmath>

#include "qz/graphics/ColorTheme.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/settings/LayoutSettings.h"

namespace qz {

namespace {

// Answers the few questions style resolution has about a section's layout settings and about a
// colour theme, so that its callers need not know either type. The section functions fetch the
// settings anew on each call and turn absent, inconvertible or non-finite values into 0, false or
// no value; the theme functions pass straight through to the theme.
bool toPixels(LayoutSettings const& settings, Measure const& measure, double& out) {
    // The order matters: the unit conversion runs only for a set measure, and out is examined only
    // after the conversion has succeeded.
    return measure.set && settings.toPixels(measure.value, out, measure.unit) && std::isfinite(out);
}

}  // namespace

int sectionDpi(RenderDocSection const& section) {
    const auto settings = section.getLayoutSettings();
    return settings ? settings->dpi : 0;
}

std::optional<float> sectionBaseFontSize(RenderDocSection const& section) {
    const auto settings = section.getLayoutSettings();
    double pixels = 0;
    if (!settings || !settings->fontSizeInPixels(pixels) || !std::isfinite(pixels)) {
        return std::nullopt;
    }
    return static_cast<float>(pixels);
}

bool sectionHasLengthPair(RenderDocSection const& section) {
    const auto settings = section.getLayoutSettings();
    if (!settings) return false;
    double a = 0;
    double b = 0;
    // One failing length is enough for false; the converted pixels themselves are discarded.
    return toPixels(*settings, settings->auxMeasure4, a) &&
           toPixels(*settings, settings->auxMeasure5, b);
}

std::optional<int32_t> sectionSettingPairValue(RenderDocSection const&) {
    // The layout settings hold no such pair yet.
    return std::nullopt;
}

std::shared_ptr<IColorTheme> defaultColorTheme() {
    return ColorThemeFactory::getColorTheme(eColorThemeWhite);
}

uint32_t themeContextSetting(std::shared_ptr<IColorTheme> const& theme) {
    // Without a theme the context is opaque white.
    return theme ? theme->pageColor() : 0xffffffffu;
}

uint32_t themeInk(IColorTheme const& theme) {
    return theme.textColor();
}

uint32_t themePaper(IColorTheme const& theme) {
    return theme.pageColor();
}

uint32_t themeAdaptColor(IColorTheme const& theme, uint32_t color, uint32_t context) {
    return theme.ensureContrast(color, context);
}

}  // namespace qz
