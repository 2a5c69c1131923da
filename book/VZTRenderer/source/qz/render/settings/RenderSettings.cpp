// Render settings: defaults, the private copy of the colour theme, and comparison.
#include "qz/render/settings/RenderSettings.h"

#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/settings/CustomColorTheme.h"

namespace qz {

// Keeps a theme behind every freshly built settings object and compares settings by value. The
// constructor and an empty theme given to the setter both lead to the built-in white theme. An
// empty first theme matches only another empty one.
bool sameColorTheme(const std::shared_ptr<IColorTheme>& a, const std::shared_ptr<IColorTheme>& b) {
    if (a == b) return true;
    return a && a->equals(b);
}

RenderSettings::RenderSettings() : colorTheme(ColorThemeFactory::getColorTheme(eColorThemeWhite)) {}

// The copy is a new object, so it matches the caller's theme through equals, not by address.
void RenderSettings::setColorThemeInternal(const std::shared_ptr<IColorTheme>& theme) {
    colorTheme = theme ? std::make_shared<CustomColorTheme>(*theme)
                       : ColorThemeFactory::getColorTheme(eColorThemeWhite);
}

// Not virtual: two IPageRenderSettings compared here differ by none of their own fields, such as
// pageIndex. A new field needs its own term.
bool RenderSettings::operator==(const RenderSettings& o) const {
    return renderSwitch14 == o.renderSwitch14 && renderMode == o.renderMode &&
           sameColorTheme(colorTheme, o.colorTheme) && renderFlagA == o.renderFlagA &&
           renderFlagB == o.renderFlagB && region == o.region && renderSwitch1 == o.renderSwitch1 &&
           renderSwitch2 == o.renderSwitch2 && renderSwitch3 == o.renderSwitch3 &&
           renderSwitch4 == o.renderSwitch4 && renderSwitch5 == o.renderSwitch5 &&
           renderSwitch6 == o.renderSwitch6 && renderSwitch7 == o.renderSwitch7 &&
           renderSwitch8 == o.renderSwitch8 && renderSwitch9 == o.renderSwitch9 &&
           renderSwitch10 == o.renderSwitch10 && renderSwitch11 == o.renderSwitch11 &&
           renderSwitch12 == o.renderSwitch12 && renderSwitch13 == o.renderSwitch13;
}

}  // namespace qz
