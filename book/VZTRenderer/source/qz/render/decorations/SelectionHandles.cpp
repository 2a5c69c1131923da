// The handles and corners of a selection: the handle kind at each end, the icon that draws it,
// the move from the finger to the handle's text anchor, matching a touch to a handle or a
// corner, and moving, normalising and growing the corners of an area selection.
#include <algorithm>
#include <cmath>

#include "qz/render/content/Icon.h"
#include "qz/render/decorations/SelectionHandler.h"

namespace qz {

namespace {

// Matches a touch to a selection handle or area corner and edits the two opposite corners that
// define an area. The hit test maps the shown snapshot's rectangles through the page transform.
// For text it shifts the touch by the icon's anchor offset and compares it with a rectangle edge,
// while for an area it takes the nearest corner. Moving, normalising and growing an area then
// rewrite anchorStart_ and focusEnd_, with anchorEnd_ and focusStart_ kept as their copies. Area
// corners are points in percent of the image, so an edit changes the offsets and keeps the element
// ids.
constexpr uint32_t kLeftDarkIcon = 0;
constexpr uint32_t kRightDarkIcon = 1;
constexpr uint32_t kLeftLightIcon = 20;
constexpr uint32_t kRightLightIcon = 21;

// Vertical_RTL has its left-shaped handle at the start, Vertical_LTR at the end. None falls into
// the default and would pass as right-shaped, so iconForDragTarget rules it out first.
bool isLeftShapedHandle(HandleKind kind) {
    switch (kind) {
        case HandleKind::Horizontal_TB_LTR_StartHandle:
        case HandleKind::Horizontal_TB_RTL_EndHandle:
        case HandleKind::Vertical_LTR_EndHandle:
        case HandleKind::Vertical_RTL_StartHandle:
            return true;
        default:
            return false;
    }
}

// False when the offset does not yield a point; the callers then leave the selection as it is.
bool areaCorner(const qzsdk::Position& p, double& x, double& y) {
    return p.getElementOffset().asPoint(x, y);
}

qzsdk::Position areaPosition(qzsdk::ElementID element, double x, double y) {
    return qzsdk::Position(element, qzsdk::ElementOffset(x, y));
}

float handleDistance(float x, float y, float px, float py) {
    return std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
}

}  // namespace

// The order of the tests decides: horizontalInVertical or vertical_rl wins, then vertical_lr, and
// direction is read only for what remains. An empty writing mode counts as horizontal_tb. A
// position off the page gives None, for which there is neither an icon nor a hit.
HandleKind SelectionHandler::handleKindAt(const qzsdk::Position& position, bool isStart) {
    if (!context_->pageHolds(position)) return HandleKind::None;
    const SelectionContainerInfo c = context_->containerAt(position);
    const std::string mode = c.exists && !c.writingMode.empty() ? c.writingMode : "horizontal_tb";
    if (c.horizontalInVertical || mode == "vertical_rl")
        return isStart ? HandleKind::Vertical_RTL_StartHandle : HandleKind::Vertical_RTL_EndHandle;
    if (mode == "vertical_lr")
        return isStart ? HandleKind::Vertical_LTR_StartHandle : HandleKind::Vertical_LTR_EndHandle;
    if (c.direction == 1)
        return isStart ? HandleKind::Horizontal_TB_RTL_StartHandle
                       : HandleKind::Horizontal_TB_RTL_EndHandle;
    return isStart ? HandleKind::Horizontal_TB_LTR_StartHandle
                   : HandleKind::Horizontal_TB_LTR_EndHandle;
}

uint32_t SelectionHandler::iconForDragTarget(int32_t target) {
    // The range test relies on the corner constants being consecutive from kTopLeft to
    // kBottomLeft.
    if (target >= kTopLeft && target <= kBottomLeft) return kAnchorIcon;
    if (target != kStartHandle && target != kEndHandle) return kNoIcon;
    const bool start = target == kStartHandle;
    const HandleKind kind = handleKindAt(start ? selectionStart() : selectionEnd(), start);
    if (kind == HandleKind::None) return kNoIcon;
    if (isLeftShapedHandle(kind)) return lightHandleIcons_ ? kLeftLightIcon : kLeftDarkIcon;
    return lightHandleIcons_ ? kRightLightIcon : kRightDarkIcon;
}

// Shifts a point by the distance between the icon's anchor and the spot at half its width and
// three quarters of its height. With the anchor 45 above that spot, a touch at y 500 becomes 455,
// and towardsFinger turns 455 back into 500. Without an icon, or when the drag is not from a
// handle, the point comes back unchanged.
Point SelectionHandler::handleAnchorPoint(float x, float y, uint32_t iconIndex,
                                          bool towardsFinger) {
    if (!dragFromHandle_ || iconIndex == kNoIcon) return {x, y};
    const std::shared_ptr<Icon> icon = context_->handleIcon(iconIndex);
    if (!icon) return {x, y};
    // The icon is shared and its scale is set here, so one lock covers setting the scale and
    // reading the transform, size and anchor that depend on it.
    std::lock_guard<std::mutex> lock(icon->mutex());
    icon->setScale(dpi_ / 240.0);
    const auto a =
        icon->getTransform().transformPoint(0.5 * icon->getWidth(), 0.75 * icon->getHeight(), 1.0);
    const float dx = static_cast<float>(icon->getAnchorX() - a.x);
    const float dy = static_cast<float>(icon->getAnchorY() - a.y);
    if (towardsFinger) return {x - dx, y - dy};
    return {x + dx, y + dy};
}

// Depends on the numeric order of HandleKind: values up to 4 are matched against a left or right
// edge, larger ones against a top or bottom edge. Kinds 1, 3, 5 and 7 take the left or top edge.
// Reordering the enum would move the touch areas to the wrong edges.
bool SelectionHandler::nearHandle(int32_t shownKind, HandleKind kind, float x, float y,
                                  uint32_t iconIndex, const Rectangle& rect) {
    if (shownKind == 0 || kind == HandleKind::None) return false;
    const Point p = handleAnchorPoint(x, y, iconIndex, false);
    // The tolerance scales with the resolution: a factor of 0.1 at 300 dpi allows 30 on either
    // side.
    const float t = toleranceFactor_ * dpi_;
    const int k = static_cast<int>(kind);
    if (k <= 4) {
        if (p.y > rect.bottom() + t || p.y < rect.top() - t) return false;
        const float edge = (k == 1 || k == 3) ? rect.left() : rect.right();
        return std::fabs(edge - p.x) <= t;
    }
    if (p.x > rect.right() + t || p.x < rect.left() - t) return false;
    const float edge = (k == 5 || k == 7) ? rect.top() : rect.bottom();
    return std::fabs(edge - p.y) <= t;
}

int32_t SelectionHandler::hitTestHandles(float x, float y) {
    // Has to be set before nearHandle runs, because handleAnchorPoint does not shift the touch
    // while this is false.
    dragFromHandle_ = true;
    const SelectionSnapshot shown = currentSnapshot();
    // Returns before dragTarget_ is cleared, so a running gesture keeps the corner that
    // moveAreaCorner reads.
    if (shown.rects.empty() || gestureInProgress()) return 0;
    const GenericMatrix33<double> m = context_->pageTransform();
    const Rectangle first = Rectangle::transform(shown.rects.front(), m);
    const Rectangle startRect = Rectangle::transform(shown.rects.at(shown.startRectIndex), m);
    const Rectangle endRect = Rectangle::transform(shown.rects.at(shown.endRectIndex), m);
    dragTarget_ = 0;
    if (area_) {
        // Clockwise from the top left. The index plus one is returned as the target, so this order
        // has to agree with the corner constants.
        const Point corners[4] = {{first.left(), first.top()},
                                  {first.right(), first.top()},
                                  {first.right(), first.bottom()},
                                  {first.left(), first.bottom()}};
        int32_t best = 0;
        float bestDistance = toleranceFactor_ * dpi_;
        for (int32_t i = 0; i < 4; ++i) {
            const float d = handleDistance(x, y, corners[i].x, corners[i].y);
            // Strictly less, so a touch exactly at the tolerance misses and the earlier corner
            // wins a tie. With a tolerance of 30 and distances 25 and 10, the second corner
            // replaces the first.
            if (d < bestDistance) {
                best = i + 1;
                bestDistance = d;
            }
        }
        return best;
    }
    if (!shown.handlesOn) return 0;
    // The start is tested first and so wins when both handles are within reach, as on a very short
    // selection.
    if (nearHandle(shown.startHandle, handleKindAt(selectionStart(), true), x, y,
                   iconForDragTarget(kStartHandle), startRect))
        return kStartHandle;
    if (nearHandle(shown.endHandle, handleKindAt(selectionEnd(), false), x, y,
                   iconForDragTarget(kEndHandle), endRect))
        return kEndHandle;
    return 0;
}

void SelectionHandler::moveAreaCorner(float x, float y) {
    qzsdk::Position hit;
    // The hit test is confined to the element that holds the anchor. Any result other than 1001
    // leaves the area unchanged.
    if (context_->hitTestInElement(anchorStart_.getElementID(), x, y, hit) != 1001) return;
    double nx = 0, ny = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!areaCorner(hit, nx, ny) || !areaCorner(anchorStart_, x1, y1) ||
        !areaCorner(focusEnd_, x2, y2))
        return;
    const qzsdk::ElementID a = anchorStart_.getElementID();
    const qzsdk::ElementID f = focusEnd_.getElementID();
    switch (dragTarget_) {
        case kTopLeft:
            anchorStart_ = areaPosition(a, nx, ny);
            break;
        case kBottomRight:
            focusEnd_ = areaPosition(f, nx, ny);
            break;
        // Only two opposite corners are stored, so this one gives its y to the first and its x to
        // the second. With (10, 10) and (60, 50), a move to (70, 5) gives (10, 5) and (70, 50).
        case kTopRight:
            anchorStart_ = areaPosition(a, x1, ny);
            focusEnd_ = areaPosition(f, nx, y2);
            break;
        case kBottomLeft:
            focusEnd_ = areaPosition(f, x2, ny);
            anchorStart_ = areaPosition(a, nx, y1);
            break;
        default:
            return;
    }
    anchorEnd_ = anchorStart_;
    focusStart_ = focusEnd_;
}

// Dragging a corner past its opposite leaves the pair out of order. Here (60, 50) and (20, 80)
// become (20, 50) and (60, 80).
bool SelectionHandler::normaliseArea() {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!areaCorner(anchorStart_, x1, y1) || !areaCorner(focusEnd_, x2, y2)) return false;
    const qzsdk::Position topLeft =
        areaPosition(anchorStart_.getElementID(), std::min(x1, x2), std::min(y1, y2));
    const qzsdk::Position bottomRight =
        areaPosition(focusEnd_.getElementID(), std::max(x1, x2), std::max(y1, y2));
    // Compared before the assignments below overwrite the old values. A difference in the inner
    // copies alone also counts as a change.
    const bool changed = topLeft != anchorStart_ || topLeft != anchorEnd_ ||
                         bottomRight != focusStart_ || bottomRight != focusEnd_;
    anchorStart_ = anchorEnd_ = topLeft;
    focusStart_ = focusEnd_ = bottomRight;
    return changed;
}

// Expects sorted corners, as normaliseArea leaves them, because x2 - x1 and y2 - y1 are taken as
// the size. Returns true only when the corners were rewritten.
bool SelectionHandler::enforceAreaMinimumSize(float width, float height, bool moved) {
    if (moved) {
        // A wide page fitted into a pan-and-zoom component shows the image smaller: the
        // minimum grows by the page width over the side the image is fitted to.
        float pageWidth = 0, pageHeight = 0, pixelsWide = 0, pixelsHigh = 0;
        if (context_->componentPageFit(anchorStart_.getElementID(), pageWidth, pageHeight,
                                       pixelsWide, pixelsHigh) &&
            pageWidth > pageHeight && pixelsWide > 0 && pixelsHigh > 0) {
            const double ratio = static_cast<double>(pixelsWide) / pixelsHigh;
            const double quotient =
                pageHeight != 0 ? std::floor(static_cast<double>(pageWidth) / pageHeight) : 0.0;
            // For a 2000 by 1000 page in 3000 by 1200 pixels, the ratio 2.5 reaches the quotient
            // 2. The fit is then 1000, and a minimum of 40 becomes 80.
            const double fit = pageHeight != 0 && ratio >= quotient ? pageHeight : pageWidth * ratio;
            if (fit > 0) {
                width = static_cast<float>(width * pageWidth / fit);
                height = static_cast<float>(height * pageWidth / fit);
            }
        }
    }
    Rectangle image, visible;
    const qzsdk::ElementID element = anchorStart_.getElementID();
    if (!(moved ? context_->zoomedImageFrame(element, image, visible)
                : context_->imageFrame(element, image, visible)))
        return false;
    // The absolute value copes with a frame of negative extent; a zero extent is refused below
    // because the percentages divide by it.
    const double imageWidth = std::fabs(image.width);
    const double imageHeight = std::fabs(image.height);
    if (imageWidth == 0.0 || imageHeight == 0.0) return false;
    // Everything in percent of the image.
    const double minWidth = width / imageWidth * 100.0;
    const double minHeight = height / imageHeight * 100.0;
    // The visible part is clamped to the image: if it begins 100 into an image 400 wide, visLeft
    // is 25.
    const double visLeft = std::max(0.0, (visible.left() - image.left()) / imageWidth * 100.0);
    const double visRight = std::min(100.0, (visible.right() - image.left()) / imageWidth * 100.0);
    const double visTop = std::max(0.0, (visible.top() - image.top()) / imageHeight * 100.0);
    const double visBottom =
        std::min(100.0, (visible.bottom() - image.top()) / imageHeight * 100.0);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!areaCorner(anchorStart_, x1, y1) || !areaCorner(focusEnd_, x2, y2)) return false;
    if (x2 - x1 >= minWidth && y2 - y1 >= minHeight) return false;
    if (x2 - x1 < minWidth) {
        // Half of the missing width goes to the left, and the right edge follows from it. With a
        // minimum of 10, 2 to 6 would start at -1, is held at 0 and ends at 10.
        x1 = std::max(x1 - (minWidth - (x2 - x1)) * 0.5, visLeft);
        x2 = std::min(x1 + minWidth, visRight);
        // When the right limit cut the growth short, the left edge takes the rest: 96 to 98
        // becomes 92 to 100, then 90 to 100. A visible part narrower than the minimum is simply
        // filled.
        if (x2 - x1 < minWidth) x1 = std::max(x2 - minWidth, visLeft);
    }
    if (y2 - y1 < minHeight) {
        y1 = std::max(y1 - (minHeight - (y2 - y1)) * 0.5, visTop);
        y2 = std::min(y1 + minHeight, visBottom);
        if (y2 - y1 < minHeight) y1 = std::max(y2 - minHeight, visTop);
    }
    anchorStart_ = anchorEnd_ = areaPosition(anchorStart_.getElementID(), x1, y1);
    focusStart_ = focusEnd_ = areaPosition(focusEnd_.getElementID(), x2, y2);
    return true;
}

}  // namespace qz
