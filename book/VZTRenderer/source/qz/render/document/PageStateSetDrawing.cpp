// What a page-state set does for the drawing of its page: the animation step handed on to the
// page, and the redraw request after the renderer changed pages or canvases.
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

bool PageStateSet::advanceAnimations(int64_t elapsed, PagePtr& page) {
    std::lock_guard<std::recursive_mutex> lock(renderLock_);
    page = getPage(true);
    // A content view open over the page takes the page's frames.
    const std::shared_ptr<ContentView> view = getActiveContentView();
    RenderDocPage* stepped = view ? view.get() : page.get();
    if (!page || !stepped->stepAnimations(static_cast<double>(elapsed))) return false;
    setRendered(false);
    return true;
}

void PageStateSet::requestRedraw(int renderMode, const std::shared_ptr<__AbstractCanvas>& canvas,
                                 bool partial) {
    (void)canvas;
    (void)partial;
    PagePtr page = getPage(true);
    if (!page) return;
    page->setRenderMode(renderMode);
    if (renderer_ != nullptr) renderer_->pluginPageShown(page);
}

}  // namespace qz
