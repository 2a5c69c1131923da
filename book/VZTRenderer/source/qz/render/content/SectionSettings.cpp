// Reading layout settings and colour themes for style resolution.
#include "qz/render/content/SectionSettings.h"

#include "qz/graphics/ColorTheme.h"

namespace qz {

int sectionDpi(RenderDocSection const&) {
    return 0;
}

std::optional<float> sectionBaseFontSize(RenderDocSection const&) {
    return std::nullopt;
}

bool sectionHasLengthPair(RenderDocSection const&) {
    return false;
}

std::optional<int32_t> sectionSettingPairValue(RenderDocSection const&) {
    return std::nullopt;
}

std::shared_ptr<IColorTheme> defaultColorTheme() {
    return nullptr;
}

uint32_t themeContextSetting(std::shared_ptr<IColorTheme> const& theme) {
    return theme ? theme->pageColor() : 0xffffffffu;
}

uint32_t themeInk(IColorTheme const& theme) {
    return theme.textColor();
}

uint32_t themePaper(IColorTheme const& theme) {
    return theme.pageColor();
}

uint32_t themeAdaptColor(IColorTheme const&, uint32_t color, uint32_t) {
    return color;
}

}  // namespace qz
