// Layout settings turned into style properties: the document defaults they start from, the
// properties they write into a property list, and the document's base style.
#include <memory>

#include "qz/render/session/ColorThemeFactory.h"
#include "qz/render/session/LayoutSettings.h"

namespace qz {

LayoutSettings::LayoutSettings() : colorTheme(ColorThemeFactory::getColorTheme(eColorThemeWhite)) {}

bool LayoutSettings::toPropertyList(const LayoutSettings*, qzsdk::__PropertyList&) const {
    return false;
}

std::shared_ptr<qzsdk::__PropertyList> LayoutSettings::createBaseProperties(
    const qzsdk::IDigitalBook&) const {
    return nullptr;
}

}  // namespace qz
