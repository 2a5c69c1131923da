// The drawing side of a selection: its current rectangles filled over the page shown and the
// handles at the two ends of a text selection.
#include <memory>

#include "qz/graphics/Canvas.h"
#include "qz/render/decorations/DecorationRender.h"
#include "qz/render/decorations/SelectionHandler.h"

namespace qz {

namespace {

// Handle icons are made for 240 dots per inch.
constexpr double kHandleIconDpi = 240.0;

}  // namespace

void SelectionHandler::draw(__AbstractCanvas& canvas) {
    if (context_->isPageSelectionOff()) return;
    // A copy: the changing side may publish while the page is drawn.
    const SelectionSnapshot shown = currentSnapshot();
    if (shown.rects.empty()) return;
    const GenericMatrix33<double> toScreen = context_->pageTransform();
    DecorationRender render;
    // The canvas is the caller's: the drawing only borrows it.
    render.setCanvas(std::shared_ptr<__AbstractCanvas>(std::shared_ptr<void>(), &canvas));
    render.drawRects(shown.rects.data(), shown.rects.data() + shown.rects.size(), shown.fillColor,
                     toScreen, 0.0f, 0, nullptr);
    if (!shown.handlesOn || isAreaSelection()) return;
    render.setHandleThemeRow(lightHandleIcons_ ? 1 : 0);
    const double scale = dpi_ > 0.0f ? static_cast<double>(dpi_) / kHandleIconDpi : 1.0;
    const std::pair<int32_t, int32_t> ends[] = {{shown.startHandle, shown.startRectIndex},
                                                {shown.endHandle, shown.endRectIndex}};
    for (const auto& [kind, index] : ends) {
        if (kind == 0 || index < 0 || static_cast<size_t>(index) >= shown.rects.size()) continue;
        const Rectangle& rect = shown.rects[static_cast<size_t>(index)];
        render.drawSelectionHandle(Rectangle::transform(rect, toScreen),
                                   static_cast<HandleKind>(kind), scale);
    }
}

}  // namespace qz
