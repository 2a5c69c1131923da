// The back link: recording it, the target's highlight and the chevron beside the target.
#include "qz/render/kinds/BackLinkState.h"

#include <algorithm>
#include <cmath>

#include "qz/fonts/Font.h"
#include "qz/graphics/Canvas.h"
#include "qz/render/kinds/ViewerIcons.h"
#include "qz/render/text/TextRun.h"
#include "qz/render/layout/Container.h"

namespace qz {

// The icon is made on the first call and reused later, so its direction is set again each time. A
// value of 0 still allows the highlight, but drawIcon then draws nothing.
void BackLinkState::set(const qzsdk::Position& position, int value, bool mirrored) {
    active_ = true;
    returnPosition_ = position;
    value_ = value;
    if (!icon_) icon_ = std::make_shared<BackLinkIcon>(mirrored);
    icon_->setMirrored(mirrored);
}

void BackLinkState::clear() {
    active_ = false;
    value_ = 0;
    // Only the extent is zeroed; the position, the icon and the return position stay until they
    // are next overwritten.
    placement_.halfSize = 0.0f;
    placement_.size = 0.0f;
}

void BackLinkState::drawHighlight(__AbstractCanvas& canvas, const std::vector<Rectangle>& rects,
                                  float margin) {
    if (!active_ || rects.empty()) return;
    canvas.setColorWithOpacity(kHighlightColor, 1.0f);
    for (const Rectangle& r : rects) {
        canvas.newPath();
        // A rectangle may run leftwards with a negative width, so the left edge is the smaller
        // end: x 100, width -40 and margin 2 give a start of 58 and a width of 44.
        canvas.addRectangle(std::min(r.x, r.x + r.width) - margin, r.y,
                            std::fabs(r.width) + 2.0f * margin, r.height);
        canvas.fill();
    }
    canvas.newPath();
    // drawIcon builds its gap from this margin, so the highlight has to be drawn first for the
    // chevron to clear it.
    margin_ = margin;
}

void BackLinkState::drawIcon(__AbstractCanvas& canvas, const Container* pageContainer,
                             const TextRun& run, const Rectangle& target, bool rightToLeft) {
    if (value_ == 0 || !active_ || !icon_) return;
    const auto font = run.getFontInstance();
    if (!font) return;
    const float c = margin_ + font->getSpaceAdvance() * 0.5f;
    const Point pageOrigin = pageContainer ? Container::getPageOrigin(pageContainer) : Point{};
    const float px = pageOrigin.x + target.x;
    // Free space on the side where the chevron goes, less the gap: right of the target for
    // right-to-left text, otherwise left of it.
    float room = rightToLeft ? static_cast<float>(canvas.width()) - (px + c) : px - c;
    if (rightToLeft && target.width >= 0.0f) room -= target.width;
    if (room < 0.0f) return;
    // Half the icon's height and also its full width. A target 20 high with font size 16 gives 8,
    // so the icon is 8 wide and 16 high, and its top sits 2 below the target's.
    const float g = std::min(target.height, font->getSize()) * 0.5f;
    float s = g;
    float x = 0.0f;
    if (rightToLeft) {
        s = std::min(room, g);
        x = target.right() + c;
    } else if (room < g) {
        s = room;
        x = -px;
    } else {
        x = target.x - g - c;
    }
    icon_->setWidth(s);
    const float top = target.y + (target.height - 2.0f * s) * 0.5f;
    icon_->draw(canvas, x, top);
    // Drawing takes coordinates relative to the page, while the stored placement has the page
    // origin added.
    placement_ = {pageOrigin.x + x, pageOrigin.y + top, s, 2.0f * s};
}

}  // namespace qz
