// What a page state set keeps for the view of its page: the caret index, decorations evaluated
// again, and the pan and zoom that go over from one page to the next.
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/CaretIndex.h"
#include "qz/render/layout/PanZoomViewport.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

const CaretIndex* PageStateSet::getCaretIndex() {
    PagePtr page = buildPage();
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    if (!page) return nullptr;
    // The index points into the page's lines: it is made again for another page.
    if (!caretIndex_ || caretPage_ != page) {
        caretIndex_ = std::make_unique<CaretIndex>(page);
        caretPage_ = page;
    }
    return caretIndex_.get();
}

void PageStateSet::dropCaretIndex() {
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    caretIndex_.reset();
    caretPage_.reset();
}

std::vector<PageStateSet::PagePtr> PageStateSet::storedPages() {
    std::vector<PagePtr> pages;
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    for (const auto& entry : subPages_) {
        if (entry.second) pages.push_back(entry.second);
    }
    return pages;
}

void PageStateSet::refreshDecorations() {
    for (const PagePtr& page : storedPages()) {
        page->releaseDecorationMap();
        page->buildDecorationMap();
    }
}

void PageStateSet::carryViewState(const PagePtr& from, const PagePtr& to) {
    if (!from || !to || from == to || renderer_ == nullptr || rendererInPanelView()) return;
    const std::shared_ptr<PanZoomViewport>& source = from->getPanZoomHandler();
    const std::shared_ptr<PanZoomViewport>& target = to->getPanZoomHandler();
    if (!source || !target || target->getScale() > 1.0) return;
    if (from->getBorderBoxWidth() != to->getBorderBoxWidth() ||
        from->getBorderBoxHeight() != to->getBorderBoxHeight()) {
        return;
    }
    const auto [x, y] = source->getOffset();
    target->setOffsetAndScale(x, y, source->getScale());
}

}  // namespace qz
