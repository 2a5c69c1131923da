// The editing helper: edit kinds, changed elements and the container cache.
#include "qz/render/document/EditingHelper.h"

#include <cstdio>
#include <set>
#include <vector>

#include "qz/base/RenderLog.h"
#include "qz/base/SessionResult.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/layout/ContainerCache.h"
#include "qz/render/layout/PluginManager.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/tree/PageQueries.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

namespace {
// The two ways to begin differ only in release_: after the first, changed content gives up its
// cached lines and page resources at once; after the second it keeps them until the edit ends.
constexpr int kEditBeginsReleasing = 1;
constexpr int kEditBeginsKeeping = 2;
constexpr int kEditEnds = 3;
}  // namespace

// This form works without a renderer, so onEdit and onContentChanged test renderer_ before using
// it. The cache is looked up by document and layout key.
EditingHelper::EditingHelper(const IDocument* document, uint64_t layoutKey)
    : document_(document),
      containerCache_(ContainerCache::getContainerCache(document, layoutKey, true)) {}

// The renderer must already have layout settings, since their hash picks the cache. A delegating
// constructor cannot initialise members itself, hence the assignment in the body.
EditingHelper::EditingHelper(DocRenderImpl& renderer)
    : EditingHelper(renderer.getDocument(), renderer.getLayoutSettings()->hash(true)) {
    renderer_ = &renderer;
}

// An edit arrives as a begin, any number of content changes and an end. Kinds other than the three
// constants are taken as content changes, and a null edit succeeds without effect.
int EditingHelper::onEdit(const std::shared_ptr<Edit::IEdit>& edit) {
    if (!edit) return SessionResult::Success;
    const int32_t kind = edit->getKind();
    if (kind == kEditBeginsReleasing || kind == kEditBeginsKeeping) {
        release_ = kind == kEditBeginsReleasing;
        containerCache_->clear();
        if (renderer_ != nullptr) onEditBegins();
    } else if (kind == kEditEnds) {
        if (renderer_ != nullptr) onEditEnds();
        // Releasing is the default outside an edit, so a content change that arrives without a
        // begin drops its lines.
        release_ = true;
    } else {
        onContentChanged(*edit);
    }
    return SessionResult::Success;
}

// The changed ranges merge into one set first; the lines of every changed element leave the
// cache while changed content is released.
void EditingHelper::onContentChanged(const Edit::IEdit& edit) {
    qzsdk::__PositionSet changed;
    for (const qzsdk::PositionRange& range : edit.getChangedRanges()) changed.add(range);
    std::vector<qzsdk::Position> edited;
    // One position per merged range, its start, which is what markChangedPages uses to find the
    // edited tables.
    for (const auto& [element, offsets] : changed.ranges()) edited.emplace_back(element, offsets.first);
    std::set<qzsdk::SymbolID> handled;
    for (const auto& [element, offsets] : changed.ranges()) {
        const qzsdk::Position start(element, offsets.first);
        qzsdk::SymbolID section = 0;
        // The first range of each section marks its pages; a section the page cache does not
        // hold keeps its lines too.
        if (renderer_ != nullptr && renderer_->findSectionContaining(start, section) == 0 &&
            handled.insert(section).second) {
            renderer_->truncateIndexedSection(section, start);
            const auto& cache = renderer_->getPageCache();
            const auto entry = cache ? cache->getSectionPageCache(section, false) : nullptr;
            if (!entry) continue;
            markChangedPages(entry, changed, edited);
        }
        // Plug-ins of a changed element are tracked on no page any more.
        if (Plugin::Manager* plugins = renderer_ ? renderer_->getPluginManager() : nullptr) {
            plugins->removeElement(element);
        }
        if (release_) containerCache_->dropElement(start);
    }
}

// Keeps one page per section in pending_, the earliest from which it must be redone. If the change
// shows on the third page, the second is recorded; a later change on the fourth stops at the
// second, already pending, while one on the first page moves the mark back to the first.
void EditingHelper::markChangedPages(const EntryPtr& entry, const qzsdk::__PositionSet& changed,
                                     const std::vector<qzsdk::Position>& edited) {
    const auto known = pending_.find(entry);
    const std::shared_ptr<PageStateSet> pending = known != pending_.end() ? known->second : nullptr;
    std::shared_ptr<PageStateSet> before;
    for (auto set = entry->firstPage; set;
         before = set, set = set->getNextPage(PageStateSet::NavCachedLink)) {
        // Edited tables are measured again when next laid out.
        clearTableCache(set->getPage(false).get(), edited);
        if (set == pending) return;
        if (!pageShowsAny(*set, changed)) continue;
        // Marking starts one page before the change, or at the changed page itself when it is the
        // section's first.
        const auto from = before ? before : set;
        if (release_) releaseFrom(from);
        pending_[entry] = from;
        return;
    }
}

// Follows cached links only and stops at the first set that holds no page, so nothing is laid out
// just to be released.
void EditingHelper::releaseFrom(const std::shared_ptr<PageStateSet>& set) {
    for (auto cursor = set; cursor; cursor = cursor->getNextPage(PageStateSet::NavCachedLink)) {
        const auto page = cursor->getPage(false);
        if (!page) return;
        page->releaseResources(*containerCache_);
    }
}

std::shared_ptr<PageStateSet> EditingHelper::getPendingPage(uint32_t sectionId) const {
    for (const auto& [entry, set] : pending_) {
        if (entry->sectionId == sectionId) return set;
    }
    return nullptr;
}

// Everything needed to come back, the position, section, offset and scale, is read before
// resetCurrentPage drops the current page. returnToSavedPlace uses it when the edit ends.
void EditingHelper::onEditBegins() {
    renderer_->pauseIndexerForEdit();
    containerCache_->clear();
    const DocumentPage current = renderer_->getCurrentPage();
    if (const auto set = current.getPageStateSet()) {
        const qzsdk::Position first = set->getFirstPosition();
        if (!hasSavedPosition_ || !(first == savedPosition_)) savedPosition_ = first;
        hasSavedPosition_ = true;
        savedSection_ = current.getSectionID();
    }
    hasSavedView_ = renderer_->getOffsetAndScale(savedOffset_, savedScale_);
    renderer_->resetCurrentPage();
    if (Preloader::AsyncLoader* preloader = renderer_->getPreloader()) {
        preloader->cancelPending(true);
    }
}

// The pending pages are handed to the renderer before the reader is taken back, so that the return
// does not land on pages from before the edit. The map is emptied once each entry has been passed
// on.
void EditingHelper::onEditEnds() {
    for (const auto& [entry, set] : pending_) renderer_->onPageEdited(set, entry);
    pending_.clear();
    returnToSavedPlace();
    // The listener hears of the page the reader is back on; selections read the changed book.
    if (const auto page = renderer_->getCurrentPage().getRenderDocPage()) {
        renderer_->pluginPageShown(page);
    }
    renderer_->resetSelectionsForDocChange();
    renderer_->reloadIndexerSections();
}

// Tries the exact position first, then the saved section, then the book's last section, which for
// five sections is index 4. The position is skipped when its section has left the reading order.
void EditingHelper::returnToSavedPlace() {
    const bool inOrder = savedSection_ != 0 && renderer_->sectionIndex(savedSection_) >= 0;
    // Nothing is laid out ahead in the background while the reader is taken back.
    const auto goBack = [this] { return renderer_->goToPosition(savedPosition_); };
    if (inOrder && hasSavedPosition_ && renderer_->withoutBackgroundPreloading(goBack)) {
        // The page the reader is back on shows the view it had before the edit.
        if (hasSavedView_ && renderer_->hasPanZoom()) {
            renderer_->animateTo(savedOffset_, savedScale_, 0);
        }
        return;
    }
    if (savedSection_ != 0) {
        renderer_->goToSection(savedSection_);
    } else if (const unsigned count = renderer_->sectionCount(); count > 0) {
        renderer_->goToSectionIndex(static_cast<int>(count) - 1);
    } else if (isLogLevelEnabled(2)) {
        std::printf("There is no section to go after refresh: elementID=%d\n",
                    static_cast<int>(savedPosition_.getElementID()));
    }
}

// A new layout key means another cache, which is fetched and then cleared. With null settings the
// current cache is kept and only emptied.
void EditingHelper::onLayoutSettingsChanged(const LayoutSettings* settings, uint64_t layoutKey) {
    if (settings != nullptr) {
        containerCache_ = ContainerCache::getContainerCache(document_, layoutKey, true);
    }
    containerCache_->clear();
}

}  // namespace qz
