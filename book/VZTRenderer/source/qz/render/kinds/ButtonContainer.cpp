// The icon button: scales its icon to the button's width or height, takes the icon's size and
// tints it with the colour theme's first colour when asked.
#include "qz/render/kinds/ButtonContainer.h"

#include "qz/graphics/ColorTheme.h"
#include "qz/render/content/Icon.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qzsdk/PropertyValue.h"

namespace qz {

namespace {

constexpr qzsdk::PropertyName kButtonMaxAutoGrow = qzsdk::qzSymbol("max_auto_grow");

}  // namespace

ButtonContainer::ButtonContainer(std::shared_ptr<const RenderPropertyList> propertyList,
                                 std::shared_ptr<Icon> icon, bool fitHeight, bool tintIcon)
    : FixedFrameContent(std::move(propertyList)),
      icon_(std::move(icon)),
      fitHeight_(fitHeight),
      tintIcon_(tintIcon) {}

LayoutResult ButtonContainer::layoutContent(const std::shared_ptr<LayoutContext>&) {
    if (!icon_) return {};
    const double iconExtent = fitHeight_ ? icon_->getHeight() : icon_->getWidth();
    const double buttonExtent = fitHeight_ ? getHeight() : getWidth();
    // An icon with no extent cannot be scaled to the button: it keeps its scale.
    if (iconExtent > 0.0) icon_->setScale(buttonExtent * icon_->getScale() / iconExtent);
    setSize(static_cast<float>(icon_->getWidth()), static_cast<float>(icon_->getHeight()));
    if (tintIcon_ && icon_->getTintKind() == 1) {
        const auto theme = getPropertyList() ? getPropertyList()->getColorTheme() : nullptr;
        if (theme) icon_->setColor(theme->getColor0());
    }
    return {};
}

float ButtonContainer::getMaxAutoGrow() const {
    const qzsdk::PropertyValue v = getOrientedProperties().getProperty(kButtonMaxAutoGrow);
    return v.isNumber() ? v.asFloat() : 1.0f;
}

}  // namespace qz
