// The table viewer handed to the host: laying the table out for the viewer's canvas, its
// geometry, and drawing it at the host's offset and scale.
#include "qz/render/document/TableRenderer.h"

#include <algorithm>
#include <cmath>

#include "qz/graphics/Canvas.h"
#include "qz/render/document/ComponentViewerContainer.h"
#include "qz/render/document/NavHandlers.h"
#include "qz/render/layout/PanZoomViewport.h"
#include "qz/base/SessionResult.h"

namespace qz {

// Wraps a viewer for one table: layout prepares it and fills the geometry array, and render draws
// it on the host's canvas and reports the area covered. The canvas the viewer had at layout is
// kept in canvas_, since render may give the viewer another one; drawnArea measures against it and
// the destructor puts it back. Both layout and render need a viewer.
TableRenderer::TableRenderer(std::unique_ptr<ContainerViewer> viewer)
    : viewer_(std::move(viewer)) {
    // The viewer took the renderer's option when it was made; a table viewer does without.
    if (viewer_) viewer_->setViewerOption(0);
}

TableRenderer::~TableRenderer() {
    // The viewer gets its layout canvas back while both still exist, before either reference is
    // dropped.
    if (viewer_) viewer_->setCanvas(canvas_);
    canvas_.reset();
    viewer_.reset();
}

int TableRenderer::layout() {
    canvas_ = viewer_->getCanvas();
    viewer_->layoutComponent();
    if (viewer_->goToFirstPage()) {
        const std::shared_ptr<SharedRenderState> state = viewer_->getSharedState();
        if (state && state->navigationHandlers) state->navigationHandlers->onViewPageShown();
    }
    // Read after the layout and the move to the first page, so the stored values belong to the
    // finished layout.
    refreshGeometry();
    return 1;
}

void TableRenderer::refreshGeometry() {
    const Point offset = viewer_->getInitialOffset();
    const auto [width, height] = viewer_->getContentSize();
    geometry_[kOffsetX] = offset.x;
    geometry_[kOffsetY] = offset.y;
    geometry_[kLevel] = static_cast<float>(viewer_->getInitialScale());
    geometry_[kMaxZoom] = static_cast<float>(viewer_->getMaxZoom());
    geometry_[kWidth] = width;
    geometry_[kHeight] = height;
    // Stays 0 when there is no canvas or the content has no extent, which also avoids dividing by
    // zero. For an 800 by 600 canvas and content of 400 by 200 at the initial scale, the smaller
    // of 3 and 2 is stored.
    geometry_[kFitScale] = 0.0f;
    const auto [levelWidth, levelHeight] = getContentSize(geometry_[kLevel]);
    if (canvas_ && levelWidth > 0.0f && levelHeight > 0.0f) {
        geometry_[kFitScale] = std::min(static_cast<float>(canvas_->height()) / levelHeight,
                                        static_cast<float>(canvas_->width()) / levelWidth);
    }
    geometry_[5] = 0.0f;
}

std::pair<float, float> TableRenderer::getContentSize(double level) const {
    const auto [width, height] = viewer_->getContentSize();
    return {static_cast<float>(width * level), static_cast<float>(height * level)};
}

Rectangle TableRenderer::drawnArea(const Point& offset,
                                   const std::shared_ptr<__AbstractCanvas>& canvas) const {
    const auto [width, height] = viewer_->getContentSize();
    const std::shared_ptr<PanZoomViewport>& handler = viewer_->getPanZoomHandler();
    const double z = handler ? handler->getScale() : 1.0;
    // Converts from the layout canvas to the one drawn on: widths of 800 and 1600 give 2. Without
    // both canvases it is 1.
    const double ratio = canvas_ && canvas && canvas_->width() > 0
                             ? static_cast<double>(canvas->width()) / canvas_->width()
                             : 1.0;
    // Rounding goes outward so that partly covered pixels count. Offset -10.3, width 100, scale 1
    // and ratio 1 give x 10, a right edge of 111 and w 101.
    double x = std::floor(-offset.x * ratio);
    double y = std::floor(-offset.y * ratio);
    double w = std::ceil((-offset.x + width * z) * ratio) - x;
    double h = std::ceil((-offset.y + height * z) * ratio) - y;
    // An edge before the canvas's is mirrored in, the size shrinking by both sides.
    if (x < 0.0) {
        // With offset 20 and width 100, x is -20 and w 100, which become 20 and 60.
        w -= 2.0 * std::fabs(x);
        x = std::fabs(x);
    }
    if (y < 0.0) {
        h -= 2.0 * std::fabs(y);
        y = std::fabs(y);
    }
    return Rectangle{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                     static_cast<float>(h)};
}

std::pair<float, float> TableRenderer::getViewerPair() const {
    return {static_cast<float>(viewer_->getMinScale()), static_cast<float>(viewer_->getMaxZoom())};
}

std::shared_ptr<ContainerIterator> TableRenderer::getContainerIterator() const {
    return viewer_->getCurrentPage().getContainerIterator();
}

int TableRenderer::render(const std::shared_ptr<__AbstractCanvas>& canvas, const Point& offset,
                          double scale, uint8_t flag, Rectangle& out) {
    return guardResult([&] {
        if (viewer_->getCanvas() != canvas) viewer_->setCanvas(canvas);
        viewer_->setRenderOption(flag);
        const std::shared_ptr<PanZoomViewport>& handler = viewer_->getPanZoomHandler();
        // The canvas, option, offset and scale are set before drawing, and drawnArea later reads
        // the scale back from this handler.
        if (handler) handler->animateTo(offset, scale, 0, true);
        const int result = viewer_->renderRegion(true, Rectangle{}, Rectangle{});
        // On another result the caller's rectangle is left as it was.
        if (result == SessionResult::Success) out = drawnArea(offset, canvas);
        return result;
    });
}

}  // namespace qz
