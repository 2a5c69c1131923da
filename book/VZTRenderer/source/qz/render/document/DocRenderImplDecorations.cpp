// The document renderer's answers to changed decorations: cached pages drawn again, the page
// showing a changed decoration laid out again, and cached renderings over a range dropped.
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/SectionPageCache.h"

namespace qz {

void DocRenderImpl::forEachCachedPage(const std::function<void(PageStateSet&)>& function) {
    if (!pageCache_) return;
    pageCache_->forEachSection([&function](const SectionPageCache::Entry& entry) {
        // Only the links already made are followed: nothing is laid out or restored here.
        for (auto set = entry.firstPage; set; set = set->getNextPage(PageStateSet::NavCachedLink)) {
            function(*set);
        }
    });
}

void DocRenderImpl::refreshCachedPages() {
    forEachCachedPage([](PageStateSet& set) { set.setRendered(false); });
}

void DocRenderImpl::dropPageImages(int64_t firstId, int64_t lastId) {
    if (firstId > lastId) return;
    forEachCachedPage([firstId, lastId](PageStateSet& set) {
        if (!set.hasValidRange()) return;
        const auto first = static_cast<int64_t>(set.getFirstPid());
        const auto last = static_cast<int64_t>(set.getLastPid());
        if (first <= lastId && last >= firstId) set.setRendered(false);
    });
}

bool DocRenderImpl::relayoutPageShowing(const qzsdk::Position& start, const qzsdk::Position& end) {
    const DocumentPage page = getCurrentPage();
    const auto set = page.getPageStateSet();
    if (!set || (!set->containsPosition(start) && !set->containsPosition(end))) return false;
    // The page's section is laid out afresh from the page's own first position.
    const qzsdk::Position first = set->getFirstPosition();
    onSectionDropped(page.getSectionID());
    goToPosition(first);
    return true;
}

}  // namespace qz
