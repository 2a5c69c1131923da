// The page's whole-page image: made on first request, kept in step with panel zoom, refreshed
// when the page scrolls or its resources arrive; and the page's preparation for drawing.
#include <algorithm>
#include <cmath>

#include "qz/graphics/Canvas.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/resources/ImageLoader.h"
#include "qz/render/layout/PanZoomViewport.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

namespace {

// The first container of the tree, depth first, that carries a pan-and-zoom handler.
Container* firstPanZoomContainer(const Container& root) {
    // The root is tested before its children, so a page with its own handler is returned itself.
    // The const_cast lets this read-only walk hand back a container that the caller can scroll.
    if (root.getPanZoomHandler()) return const_cast<Container*>(&root);
    for (const auto& child : root.getChildren()) {
        if (!child) continue;
        if (Container* found = firstPanZoomContainer(*child)) return found;
    }
    return nullptr;
}

}  // namespace

// True needs a zoomable page with a handler and a renderer that has whole-page zoom enabled and
// draws into the OpenGL kind of canvas. getPageImage and syncPageImageZoom dereference the handler
// without a test of their own once this has returned true, so the handler check must stay.
bool RenderDocPage::isPanelZoomActive() const {
    if (!zoomable_ || !getPanZoomHandler()) return false;
    DocumentRender* renderer = getDocumentRender();
    return renderer != nullptr && renderer->isWholePageZoomEnabled() && drawsIntoViewKind(renderer);
}

Rectangle RenderDocPage::visibleRegion(const Container& container) {
    double x = 0.0;
    double y = 0.0;
    // Without a handler the origin stays at 0, 0 and the region is the border box size taken from
    // the top left.
    if (const auto& handler = container.getPanZoomHandler()) {
        const PanZoomViewport::OffsetAndScale view = handler->getOffsetAndScale();
        x = view.x;
        y = view.y;
    }
    return Rectangle{static_cast<float>(x), static_cast<float>(y), container.getBorderBoxWidth(),
                     container.getBorderBoxHeight()};
}

void RenderDocPage::setActive(bool active) {
    // getPageImage makes the image if there is none yet, so a call here can create it as a side
    // effect.
    if (const std::shared_ptr<AbstractImageLoader> image = getPageImage()) image->setActive(active);
    Container::setActive(active);
}

std::shared_ptr<AbstractImageLoader> RenderDocPage::getPageImage() {
    // The lock is held through creation, so two callers cannot each make an image. The mutex is
    // not recursive: nothing called below may take it again.
    std::lock_guard<std::mutex> lock(pageImageMutex_);
    const bool accessible = isAccessibleToSelection();
    if (pageImage_) {
        pageImage_->setSelectionAccessible(accessible);
        return pageImage_;
    }
    DocumentRender* renderer = getDocumentRender();
    const std::shared_ptr<ImageManager> manager = renderer ? renderer->getImageManager() : nullptr;
    const bool zooming = isPanelZoomActive();
    float scale = 1.0f;
    uint32_t width = 0;
    uint32_t height = 0;
    Rectangle region;
    if (zooming) {
        const Rectangle bounds = getSubtreeBounds();
        // The 0.001 slack keeps rounding noise from adding a pixel: 800.0005 becomes 799.9995 and
        // rounds up to 800, not 801. An empty extent gives 0 rather than a negative value.
        width = static_cast<uint32_t>(std::ceil(std::max(0.0f, bounds.width - 0.001f)));
        height = static_cast<uint32_t>(std::ceil(std::max(0.0f, bounds.height - 0.001f)));
        scale = static_cast<float>(getPanZoomHandler()->getOffsetAndScale().scale);
        region = visibleRegion(*this);
    }
    pageImage_ = AbstractImageLoader::createForPage(manager.get(), weakThis_, false, zooming, scale,
                                                    width, height, 1.0f, region);
    pageImage_->setSelectionAccessible(accessible);
    return pageImage_;
}

bool RenderDocPage::syncPageImageZoom(bool refine) {
    const bool active = isPanelZoomActive();
    std::shared_ptr<AbstractImageLoader> image;
    {
        // Only the pointer is copied under the lock. The copy keeps the image alive while it is
        // used, even if releasePageImage drops the page's own pointer meanwhile.
        std::lock_guard<std::mutex> lock(pageImageMutex_);
        image = pageImage_;
    }
    // With zoom active but no image yet the result is true, as it is when the view still has to be
    // applied.
    if (!active || !image) return active;
    image->setScale(static_cast<float>(getPanZoomHandler()->getOffsetAndScale().scale));
    image->setViewRect(visibleRegion(*this));
    const float current = image->getEffectiveScale();
    const float target = image->getScale();
    // The view is applied at once when refining outside an animation, or when the image already
    // has the wanted scale to within 0.0001. Otherwise true tells the caller that the image still
    // lags behind the zoom.
    if ((refine && !animating_) || std::fabs(current - target) <= 0.0001f) {
        image->applyView();
        return false;
    }
    return true;
}

void RenderDocPage::refreshDecorations(int mode) {
    DocumentRender* renderer = getDocumentRender();
    const bool kindFour = drawsIntoViewKind(renderer);
    std::shared_ptr<AbstractImageLoader> image;
    {
        std::lock_guard<std::mutex> lock(pageImageMutex_);
        image = pageImage_;
    }
    if (!image) return;
    if (!image->update(renderer != nullptr ? renderer->getPreloader() : nullptr, kindFour)) return;
    image->rescale();
    // Modes 0 and 2 keep the decoration map. Scrolling passes 0, so it refreshes the image without
    // dropping the map.
    if (mode != 0 && mode != 2) releaseDecorationMap();
    if (renderer != nullptr) renderer->requestRefresh();
}

bool RenderDocPage::isPageImageReady() {
    std::shared_ptr<AbstractImageLoader> image;
    {
        std::lock_guard<std::mutex> lock(pageImageMutex_);
        image = pageImage_;
    }
    // A page without an image has nothing to wait for and counts as ready, while an image outside
    // active panel zoom counts as not ready.
    if (!image) return true;
    if (!isPanelZoomActive()) return false;
    return image->isReady();
}

bool RenderDocPage::scrollPageToPosition(const qzsdk::Position& position) {
    Container* zoomed = firstPanZoomContainer(*this);
    // The image is refreshed only if the container reports that it scrolled; the result is true
    // either way.
    if (zoomed != nullptr && zoomed->scrollToPosition(position)) refreshDecorations(0);
    return true;
}

void RenderDocPage::prepareForDrawing(bool direct, bool accelerated, bool viewers) {
    (void)accelerated;
    (void)viewers;
    directDrawing_.store(direct);
}

}  // namespace qz
