// Icon buttons, their touch area, and laid-out text elements.
#include "qz/render/kinds/Button.h"

#include <mutex>

#include "qz/render/content/Icon.h"
#include "qz/render/text/TextWrapper.h"

namespace qz {

// Sizes icon buttons and text elements from the icon or laid-out text they hold, and grows a
// button's touch area about its frame without changing what is drawn.
Point ScaledRect::scaleAboutCentre(double factor) {
    const Rectangle frame = scaledFrame();
    // Half the growth goes to each side: a frame at x 10, width 20, with factor 1.5 gives x 5,
    // width 30. Starting from the frame keeps repeated calls from accumulating.
    const double grow = factor - 1.0;
    hitRect_.x = static_cast<float>(frame.x - frame.width * grow / 2.0);
    hitRect_.y = static_cast<float>(frame.y - frame.height * grow / 2.0);
    hitRect_.width = static_cast<float>(frame.width + frame.width * grow);
    hitRect_.height = static_cast<float>(frame.height + frame.height * grow);
    return {hitRect_.x, hitRect_.y};
}

Button::Button(uint32_t builtinIcon) : Button(Icon::getBuiltinIcon(builtinIcon, 0)) {}

Button::Button(std::shared_ptr<Icon> icon) : icon_(std::move(icon)) {
    setScale(1.0);
}

void Button::setScale(double factor) {
    if (!icon_) return;
    {
        // One lock spans scaling and measuring, so the size read belongs to the scale just set
        // even when the icon is shared.
        std::lock_guard<std::mutex> lock(icon_->mutex());
        icon_->setScale(factor);
        width = static_cast<float>(icon_->getWidth());
        height = static_cast<float>(icon_->getHeight());
    }
    hitRect_ = getRect();
}

void Button::draw(__AbstractCanvas& canvas) {
    if (!icon_) return;
    std::lock_guard<std::mutex> lock(icon_->mutex());
    icon_->draw(canvas, x, y);
}

void UITextElement::setText(std::shared_ptr<__TextWrapper> text) {
    text_ = std::move(text);
    // Zeroed first so that a null text leaves an empty frame.
    width = 0.0f;
    height = 0.0f;
    if (!text_) return;
    text_->layout();
    text_->getSize(&width, &height);
}

void UITextElement::draw(__AbstractCanvas& canvas) {
    if (text_) text_->drawAt(canvas, x, y, false, false);
}

}  // namespace qz
