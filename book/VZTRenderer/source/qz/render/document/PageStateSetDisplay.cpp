// What a page state set does for the display of its pages: the selection mode, page images,
// the display mode, detached viewers, the drawing of the page's layout tree and whether pages
// of different paginations may be joined.
#include <algorithm>

#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/PanZoomViewport.h"
#include "qz/render/tree/ContainerRenderers.h"
#include "qz/render/tree/LayoutTreeRenderVisitor.h"
#include "qz/render/layout/RenderOptions.h"
#include "qz/render/tree/RenderUtils.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

bool PageStateSet::setSelectionMode(int mode) {
    PagePtr page = buildPage();
    if (!page || !page->setSelectionMode(mode)) return false;
    renderIncomplete_ = false;
    return true;
}

void PageStateSet::releasePageImages() {
    for (const PagePtr& page : storedPages()) page->releasePageImage();
}

void PageStateSet::updateDisplayMode(int mode, bool hint) {
    PagePtr page = buildPage();
    if (!page || renderer_ == nullptr || !renderer_->getCanvas()) return;
    page->resetView();
    page->updateImageLoaders(mode | renderer_->getRenderMode(),
                             RenderDocPage::drawsIntoViewKind(renderer_) ? 1 : 0, hint, renderer_);
}

void PageStateSet::detachViewers() {
    for (const PagePtr& page : storedPages()) page->detachViewers();
}

bool PageStateSet::joinsPaginationOrigins() const {
    // The switch that keeps every page in the pagination cache, whatever its origin.
    const std::shared_ptr<const LayoutSettings> settings = getLayoutSettings();
    return settings && settings->startIndexingNearFocus;
}

int PageStateSet::renderLayoutTree(RenderDocPage& page, __AbstractCanvas& canvas,
                                   const RenderOptions& options) {
    const std::shared_ptr<qzlayout::IContent> tree = page.getLayoutTree();
    if (!tree) return 1002;
    RenderOptions copy(options);
    copy.setPageObject(page.buildPageImage());
    const std::shared_ptr<PanZoomViewport>& handler = page.getPanZoomHandler();
    if (!copy.isClipEnabled() && handler) {
        // The options are pointed at the handler's view of the page.
        const PanZoomViewport::OffsetAndScale view = handler->getOffsetAndScale();
        const Rectangle bounds = page.getBorderRect();
        const auto [minWidth, minHeight] = handler->getViewportSize();
        const Rectangle shown{static_cast<float>(view.x), static_cast<float>(view.y),
                              std::max(bounds.width, static_cast<float>(minWidth)),
                              std::max(bounds.height, static_cast<float>(minHeight))};
        copy.region = RenderRegion(shown, shown);
        copy.setScale(static_cast<float>(view.scale));
        copy.setClipEnabled(true);
    }
    IDocument* document = renderer_ != nullptr ? renderer_->getDocument() : nullptr;
    // The canvas is the caller's: the drawing only borrows it.
    std::shared_ptr<__AbstractCanvas> borrowed(std::shared_ptr<void>(), &canvas);
    const int result = qzlayout::renderLayoutTree(borrowed, copy, tree.get(), document,
                                                  qzlayout::RenderUtils::prepareRenderOverrides);
    drawPageDecorationsOver(page, canvas, copy);
    return result;
}

}  // namespace qz
