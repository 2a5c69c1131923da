// Selection handles and built-in marks drawn by the decoration renderer, and its line scale.
#include <algorithm>
#include <cmath>

#include "qz/graphics/Canvas.h"
#include "qz/render/content/Icon.h"
#include "qz/render/decorations/DecorationRender.h"
#include "qz/render/layout/SelectionTypes.h"

namespace qz {

// Picks a built-in icon for a selection handle, poses it and draws it with its anchor offset from
// a corner of the selection rectangle. The stored theme row selects the icon, and the pose is
// written into the icon object itself, so both drawing methods hold the icon's lock while they use
// it. The line scale is separate: changing it only marks the renderer for a redraw.
uint32_t DecorationRender::handleIconIndex(HandleKind handleType, int themeRow) {
    const uint32_t left = themeRow == 1 ? 20u : 0u;
    switch (handleType) {
        case HandleKind::Horizontal_TB_LTR_StartHandle:
        case HandleKind::Horizontal_TB_RTL_EndHandle:
        case HandleKind::Vertical_LTR_EndHandle:
        case HandleKind::Vertical_RTL_StartHandle:
            return left;
        case HandleKind::Horizontal_TB_LTR_EndHandle:
        case HandleKind::Horizontal_TB_RTL_StartHandle:
        case HandleKind::Vertical_LTR_StartHandle:
        case HandleKind::Vertical_RTL_EndHandle:
            return left + 1;
        default:
            return Icon::kBuiltinCount;
    }
}

void DecorationRender::drawSelectionHandle(const Rectangle& rect, HandleKind handleType, double scale) {
    const std::shared_ptr<Icon> icon =
        Icon::getBuiltinIcon(handleIconIndex(handleType, handleThemeRow_), 0);
    if (!icon) return;
    // Negative sizes are normalised first: x 50 with width -20 gives left 30 and right 50.
    const float left = std::min(rect.x, rect.x + rect.width);
    const float right = std::max(rect.x, rect.x + rect.width);
    const float top = std::min(rect.y, rect.y + rect.height);
    const float bottom = std::max(rect.y, rect.y + rect.height);
    const double across = std::fabs(rect.width), along = std::fabs(rect.height);
    // Held from here to the draw, because scale, rotation and extent live in the icon and another
    // holder of it could change them in between.
    std::lock_guard<std::mutex> lock(icon->mutex());
    icon->setScale(scale);
    // The rotation and the extent first: the anchors follow them.
    double degrees = 0.0, extent = along;
    // Vertical kinds turn a quarter and take the width as extent: a rectangle 12 wide and 40 high
    // gives 12 here and 40 for the horizontal kinds.
    switch (handleType) {
        case HandleKind::Vertical_LTR_StartHandle:
        case HandleKind::Vertical_LTR_EndHandle:
            degrees = 270.0, extent = across;
            break;
        case HandleKind::Vertical_RTL_StartHandle:
        case HandleKind::Vertical_RTL_EndHandle:
            degrees = 90.0, extent = across;
            break;
        default:
            break;
    }
    icon->setRotation(degrees);
    icon->setExtent(extent);
    const float ax = static_cast<float>(icon->getAnchorX());
    const float ay = static_cast<float>(icon->getAnchorY());
    // The anchor is subtracted so that it lands on the corner: left 30 with anchor 4 puts the
    // origin at 26. The 270 degree cases below add the y anchor instead, the 90 degree cases the x
    // anchor.
    float x = left - ax, y = bottom - ay;
    switch (handleType) {
        case HandleKind::Horizontal_TB_LTR_EndHandle:
        case HandleKind::Horizontal_TB_RTL_StartHandle:
            x = right - ax, y = bottom - ay;
            break;
        case HandleKind::Vertical_LTR_StartHandle:
            x = right - ax, y = top + ay;
            break;
        case HandleKind::Vertical_LTR_EndHandle:
            x = right - ax, y = bottom + ay;
            break;
        case HandleKind::Vertical_RTL_StartHandle:
            x = left + ax, y = top - ay;
            break;
        case HandleKind::Vertical_RTL_EndHandle:
            x = left + ax, y = bottom - ay;
            break;
        default:
            break;
    }
    if (canvas_) icon->draw(*canvas_, x, y);
}

void DecorationRender::drawBuiltinIconAt(float x, float y, uint32_t iconIndex) {
    const std::shared_ptr<Icon> icon = Icon::getBuiltinIcon(iconIndex, 0);
    if (!icon || !canvas_) return;
    std::lock_guard<std::mutex> lock(icon->mutex());
    icon->draw(*canvas_, x, y);
}

void DecorationRender::setLineScale(double scale) {
    // Written as a negated test so that NaN, which fails every ordered comparison, is refused
    // along with 0 and negative values.
    if (scale == lineScale_ || !(scale > 0.0)) return;
    lineScale_ = scale;
    state_ = kStateRedraw;
}

}  // namespace qz
