// The handles of a finished text selection drawn over the page: the start handle at the
// rectangle that holds the start, the end handle at the one that holds the end.
#include <memory>

#include "qz/graphics/Canvas.h"
#include "qz/render/decorations/DecorationRender.h"
#include "qz/render/decorations/SelectionHandler.h"

namespace qz {

void SelectionHandler::draw(const std::shared_ptr<__AbstractCanvas>& canvas) {
    if (!canvas || area_) return;
    const SelectionSnapshot& shown = currentSnapshot();
    if (shown.handlesOn == 0 || shown.rects.empty()) return;
    const GenericMatrix33<double> toScreen = context_->pageTransform();
    DecorationRender render;
    render.setCanvas(canvas);
    render.setHandleThemeRow(lightHandleIcons_ ? 1 : 0);
    const double scale = dpi_ / render.getReferenceSize();
    const struct {
        int32_t rect;
        int32_t kind;
    } ends[] = {{shown.startRectIndex, shown.startHandle}, {shown.endRectIndex, shown.endHandle}};
    for (const auto& end : ends) {
        if (end.kind == 0 || end.rect < 0 || static_cast<size_t>(end.rect) >= shown.rects.size())
            continue;
        render.drawSelectionHandle(
            Rectangle::transform(shown.rects[static_cast<size_t>(end.rect)], toScreen),
            static_cast<HandleKind>(end.kind), scale);
    }
}

}  // namespace qz
