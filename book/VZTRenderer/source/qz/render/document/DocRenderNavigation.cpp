// The document renderer's navigation: the page that holds a position, the first page of a
// section, page turns, panel and section steps, jumps, and the notifications sent to the
// navigation observers.
#include <algorithm>
#include <cstdio>
#include <exception>

#include "model/IBookPositionInfo.h"
#include "model/ReadingOrderWrapper.h"
#include "qz/render/document/APDCalculator.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/EditingHelper.h"
#include "qz/render/document/LayoutBoundaryHandler.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/ReaderTurn.h"
#include "qz/render/document/SectionPageCache.h"
#include "qz/render/layout/PageSelection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/base/RenderLog.h"
#include "qz/base/SessionResult.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"

namespace qz {

namespace {

// Step flags the renderer passes to page state sets.
constexpr int kStepTurn = PageStateSet::NavByPosition;                                // 2
constexpr int kStepSkipBlank = PageStateSet::NavPaginate | PageStateSet::NavByPosition;  // 3
constexpr int kStepSearch = PageStateSet::NavCachedLink;                                 // 4
constexpr int kStepWalk = PageStateSet::NavPaginate | PageStateSet::NavBuild;            // 9
constexpr int kStepAcross =
    PageStateSet::NavPaginate | PageStateSet::NavByPosition | PageStateSet::NavBuild;  // 11

// Show kinds and notification kinds.
constexpr int kShowForward = 0;
// The show kinds are also passed to notifyNavigation, whose cases 0 to 2 depend on these values,
// as its case 4 does on kNotifyPageShown.
constexpr int kShowBackward = 1;
constexpr int kShowJump = 2;
constexpr int kNotifyPageShown = 4;

// Runs a navigation step; a renderer exception answers whether its code is success, any other
// exception answers false. The indexer's workers hold meanwhile: the reader waits for this page.
template <typename Step>
bool guardedNavigation(Step step) {
    // Held until the step has returned or its exception has been handled.
    const ReaderTurn::Scope readerFirst;
    try {
        return step();
    } catch (const QZException& e) {
        // A step may end early by throwing with a success code, and that counts as done.
        return e.code == SessionResult::Success;
    } catch (const std::exception&) {
        return false;
    }
}

// Null stands for a missing book as well as for a failed lookup, so callers need a single test.
std::shared_ptr<qzsdk::IBookPositionInfo> bookPositionInfo(qzsdk::IDigitalBook* book) {
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    if (book == nullptr || book->getBookPositionInfo(info) != 0) return nullptr;
    return info;
}

}  // namespace

// Reading order.

qzsdk::SymbolID DocRenderImpl::nextSection(qzsdk::SymbolID section) const {
    // 0 stands for no section throughout this group; stepSection and getSectionCache both treat it
    // that way.
    return readingOrder_ ? readingOrder_->getNextSection(section) : 0;
}

qzsdk::SymbolID DocRenderImpl::previousSection(qzsdk::SymbolID section) const {
    return readingOrder_ ? readingOrder_->getPreviousSection(section) : 0;
}

unsigned DocRenderImpl::sectionCount() const {
    return readingOrder_ ? readingOrder_->getSectionCount() : 0;
}

qzsdk::SymbolID DocRenderImpl::firstSection() const {
    return readingOrder_ ? readingOrder_->getFirstSection() : 0;
}

qzsdk::SymbolID DocRenderImpl::lastSection() const {
    // The count is unsigned, so an empty order has to be caught before 1 is taken from it.
    const unsigned count = sectionCount();
    return count == 0 ? 0 : sectionAt(static_cast<int>(count - 1));
}

qzsdk::SymbolID DocRenderImpl::sectionAt(int index) const {
    // An index outside the order gives section 0, which getSectionCache refuses, so
    // goToSectionIndex with a bad index ends as a failed navigation and not as a bad access.
    if (!readingOrder_ || index < 0 || static_cast<unsigned>(index) >= sectionCount()) return 0;
    return readingOrder_->getSection(index);
}

int DocRenderImpl::sectionIndex(qzsdk::SymbolID section) const {
    return readingOrder_ ? readingOrder_->getSectionIndex(section) : -1;
}

// Page lookup.

std::shared_ptr<SectionPageCache::Entry> DocRenderImpl::getSectionCache(qzsdk::SymbolID sectionId,
                                                                        bool create) {
    // Callers must expect null: for section 0, when there is no page cache, or when the cache
    // gives no entry.
    if (sectionId == 0 || !pageCache_) return nullptr;
    collectPreloads();
    return pageCache_->getSectionPageCache(sectionId, create);
}

DocumentPage DocRenderImpl::getFirstPageOfSection(
    const std::shared_ptr<SectionPageCache::Entry>& cache, bool create) {
    if (!cache) return DocumentPage();
    // pageCache_ needs no test here, because an entry passed in by the callers above came out of
    // it.
    return DocumentPage(pageCache_->getFirstPageState(*cache, create));
}

// Creates the section's cache entry and its first page when they don't exist yet; an empty page
// means that the section can't be had.
DocumentPage DocRenderImpl::getPageForSection(qzsdk::SymbolID sectionId) {
    auto cache = getSectionCache(sectionId, true);
    if (!cache) return DocumentPage();
    return getFirstPageOfSection(cache, true);
}

DocumentPage DocRenderImpl::getPageAtSectionIndex(int index) {
    return getPageForSection(sectionAt(index));
}

// Answers a status code, not a found flag: 0 is success, and 15 is returned when the book has no
// position info.
int DocRenderImpl::findSectionContaining(const qzsdk::Position& position,
                                         qzsdk::SymbolID& section) {
    auto info = bookPositionInfo(getDigitalBook());
    if (!info) return 15;
    return info->getSectionForPosition(position, section);
}

DocumentPage DocRenderImpl::getPageAtPosition(const qzsdk::Position& position) {
    // Mode 1 leaves a page laid out from an estimated start unlinked; getPageSetAtPosition passes
    // 0 when it wants the link.
    return getPageAtPositionInternal(position, 1, qzsdk::Position());
}

// An id that can't be turned into a position gives an empty page, where convertToPositionID hands
// the error to throwIfError.
DocumentPage DocRenderImpl::getPageForPositionId(uint32_t id) {
    auto info = bookPositionInfo(getDigitalBook());
    qzsdk::Position position;
    if (!info || info->getPositionForPID(id, position) != 0) return DocumentPage();
    return getPageAtPosition(position);
}

uint32_t DocRenderImpl::convertToPositionID(const qzsdk::Position& position) {
    auto info = bookPositionInfo(getDigitalBook());
    unsigned pid = 0;
    // Missing position info is reported with code 15, as in findSectionContaining.
    throwIfError(info ? info->getPIDForPosition(position, pid) : 15, "convertToPositionID", 0);
    return pid;
}

// The slow way, used when position ids can't settle the matter: tests each page from the first one
// onwards. If none holds the position the first page is returned, so the result is not empty as
// long as first is set.
DocumentPage DocRenderImpl::findPageByWalking(const qzsdk::Position& position,
                                              const std::shared_ptr<PageStateSet>& first) {
    for (auto cur = first; cur; cur = cur->getNextPage(kStepWalk)) {
        if (cur->containsPosition(position)) return DocumentPage(cur);
    }
    return DocumentPage(first);
}

double DocRenderImpl::estimatePositionsPerPage() const {
    // The document's estimate, learnt from the layout times of its pages.
    const IDocument* document = getDocument();
    if (const std::shared_ptr<APDCalculator> calculator =
            APDCalculatorCache::getSharedValueFromWeakCache(document, false, document)) {
        return calculator->estimate();
    }
    // Without one, the first laid-out page of the shown section stands for every page.
    auto set = currentPage_.getPageStateSet();
    if (set && set->hasValidRange()) {
        // Both ends count: a page from 200 to 499 holds 300 positions. The cast comes first so
        // that the sum is done in double and not in unsigned numbers.
        return static_cast<double>(set->getLastPid()) - set->getFirstPid() + 1.0;
    }
    // With neither a calculator nor a page range there is nothing to measure, so a fixed figure
    // serves as the guess.
    return 1000.0;
}

// Finds the section, then looks among the pages already linked. If the target lies more than about
// a page beyond them and estimates are allowed, a page is laid out from a start shortly before the
// target, and the search walks on from there. Results that contradict the position ids fall back
// to findPageByWalking.
DocumentPage DocRenderImpl::getPageAtPositionInternal(const qzsdk::Position& position, int mode,
                                                      const qzsdk::Position& hint) {
    (void)hint;
    qzsdk::SymbolID sectionId = 0;
    if (findSectionContaining(position, sectionId) != 0) return DocumentPage();
    auto cache = getSectionCache(sectionId, true);
    if (!cache) return DocumentPage();
    std::shared_ptr<PageStateSet> first = getFirstPageOfSection(cache, true).getPageStateSet();
    if (!first) return DocumentPage();
    auto info = bookPositionInfo(getDigitalBook());
    unsigned maxPid = 0;
    // Without usable position ids the pages can only be compared by position.
    if (!info || info->getMaxPID(maxPid) != 0) return findPageByWalking(position, first);

    unsigned pid = 0;
    if (info->getPIDForPosition(position, pid) != 0) {
        // Retry with the offset in its two-word form.
        qzsdk::Position wide(
            position.getElementID(),
            qzsdk::ElementOffset(qzsdk::ElementOffset::Point,
                                 qzsdk::ElementOffset::OffsetStorage(
                                     position.getElementOffset().value(), 0u)));
        // The section is known even if the exact place is not, so its first page is the answer.
        if (info->getPIDForPosition(wide, pid) != 0) return DocumentPage(first);
    }

    std::shared_ptr<PageStateSet> g;
    // The first search uses the cached links; g receives the page it ended on, found or not.
    bool found = PageStateSet::findPageForPid(pid, position, first, kStepSearch, g);
    // Answers whether the search result can be used. It is doubted only when nothing was found
    // although the target lies before g's last position; then g itself is asked, and false means
    // that only walking can tell.
    auto checkG = [&]() -> bool {
        if (found || !g || pid >= g->getLastPid()) return true;
        // The page is requested before containsPosition is asked, so that the answer rests on the
        // page as laid out.
        g->getPage(true);
        if (g->containsPosition(position)) {
            found = true;
            return true;
        }
        return false;
    };
    if (!checkG()) return findPageByWalking(position, first);

    const double apd = estimatePositionsPerPage();
    bool far = false;
    if (found && !currentPage_.isEmpty()) {
        // The point the linked pages should reach back to: for pid 5000 and 1000 positions a page
        // it is 5000 - 750 = 4250, but not before the section's first position.
        const double floor =
            std::max(static_cast<double>(pid) - 0.75 * apd, static_cast<double>(first->getFirstPid()));
        std::shared_ptr<PageStateSet> cur = g;
        while (cur && cur->getFirstPid() > floor) cur = cur->getPreviousPage(0).lock();
        // The links reach back without a gap to the floor, so g is accepted. If they broke off
        // earlier, cur is null and the page is searched for again below.
        if (cur) {
            g->getPage(true);
            return DocumentPage(g);
        }
        // The distance is measured from the section's first page: with pid 5000, a section
        // starting at 1000 and 1000 positions a page, 4000 exceeds 1000 and the target is far. A
        // near one is simply walked to from the first page.
        far = apd < static_cast<double>(pid) - first->getFirstPid();
        if (!far) g = first;
    } else if (found) {
        // No page is shown yet, so the found page is taken without the check on the pages before
        // it.
        g->getPage(true);
        return DocumentPage(g);
    } else if (g) {
        // Nothing was found, so the distance counts from where g ends. A target before that gives
        // a negative number and is not far.
        far = apd < static_cast<double>(pid) - g->getLastPid();
    }

    std::shared_ptr<PageStateSet> estimated;
    // pid > apd keeps the subtraction below from going negative before it is cast to unsigned.
    if (far && allowEstimatedStart_ && pid > apd) {
        qzsdk::Position start;
        // Starts one estimated page early, at 4000 for pid 5000 and 1000 positions a page, so the
        // target has text before it on the way.
        throwIfError(info->getPositionForPID(static_cast<unsigned>(pid - apd), start),
                     "getPageAtPositionInternal", 3272);
        // Back to where a page may begin, inside the structure of the section's first page.
        auto firstPage = first->getPage(false);
        std::shared_ptr<qzsdk::IBookContent> content;
        qzsdk::IDigitalBook* book = getDigitalBook();
        // The better start is optional: if the first page, its first child or the book content is
        // missing, the plain estimate is used.
        if (firstPage && !firstPage->getChildren().empty() && firstPage->getChildren().front() &&
            book != nullptr && book->getBookContent(content) == 0 && content) {
            qzsdk::Position good;
            if (findGoodPositionBefore(*content, *info,
                                       firstPage->getChildren().front()->getStructure(), start,
                                       good)) {
                start = good;
            }
        }
        estimated = pageCache_->layoutPageFrom(*cache, start);
        // If the layout from the estimate gave nothing, the walk starts from the section's first
        // page.
        g = estimated ? estimated : first;
    }
    // The second search walks on from g, and g is replaced by the page it ends on.
    found = PageStateSet::findPageForPid(pid, position, g, kStepWalk, g);
    if (!checkG()) return findPageByWalking(position, first);
    if (mode == 0 && estimated) {
        // Goes to the end of the chain that starts at the section's first page, since that is
        // where the estimated page would be joined on.
        std::shared_ptr<PageStateSet> tail = first;
        while (auto next = tail->getNextPage(PageStateSet::NavCachedLink)) tail = next;
        // Joined only when both ranges are known and the chain ends before the estimated page
        // begins: a tail ending at 3200 and a page starting at 3990 may be linked, overlapping
        // ones may not.
        if (tail->hasValidRange() && estimated->hasValidRange() &&
            tail->getLastPid() < estimated->getFirstPid()) {
            tail->insertAfter(estimated, false);
        }
    }
    if (!found && isLogLevelEnabled(2)) {
        std::printf("QZ-ERROR:   Unable to find page for position %d\n", static_cast<int>(pid));
    }
    // The page the search ended on is returned even when the target was not confirmed, so callers
    // get a nearby page rather than none.
    return DocumentPage(g);
}

// What page state sets ask.

void DocRenderImpl::layoutForward(const std::shared_ptr<PageStateSet>& set, bool byPosition) {
    (void)byPosition;
    if (!set) return;
    // The set is not unloaded while the pages after it are laid out.
    const bool wasBusy = set->isBusy();
    set->setBusy(true);
    set->generateNextPage();
    // Cleared only if this call set it; a mark made by an outer caller stays.
    if (!wasBusy) set->setBusy(false);
}

std::shared_ptr<PageStateSet> DocRenderImpl::getPageSetAtPosition(const qzsdk::Position& position,
                                                                  bool link) {
    // A wanted link becomes mode 0, the one in which an estimated page is joined to the section's
    // chain.
    return getPageAtPositionInternal(position, link ? 0 : 1, qzsdk::Position()).getPageStateSet();
}

// Tries the position next to the given page first and goes by the reading order only when that
// gives no other page. Despite the name, the result may lie in the same section. Null means that
// there is no section that way.
std::shared_ptr<PageStateSet> DocRenderImpl::getPageSetInAdjacentSection(PageStateSet& from,
                                                                         bool forward, bool link) {
    auto info = bookPositionInfo(getDigitalBook());
    const uint32_t section = from.getSectionId();
    if (forward) {
        if (!from.isLastPageOfSection() && info && from.hasValidRange()) {
            qzsdk::Position after;
            // For a page that ends at 499 the page holding 500 is asked for.
            if (info->getPositionForPID(from.getLastPid() + 1, after) == 0) {
                auto found = getPageSetAtPosition(after, link);
                // A lookup may answer with the page it started from; returning that would keep a
                // caller on the same page, so the section step is tried instead.
                if (found && found.get() != &from) return found;
            }
        }
        const qzsdk::SymbolID next = nextSection(section);
        return next != 0 ? getPageForSection(next).getPageStateSet() : nullptr;
    }
    // The first position must be above 0, since taking 1 from an unsigned 0 would wrap round.
    if (info && from.hasValidRange() && from.getFirstPid() > 0) {
        qzsdk::Position before;
        if (info->getPositionForPID(from.getFirstPid() - 1, before) == 0) {
            auto found = getPageSetAtPosition(before, link);
            if (found && found.get() != &from) return found;
        }
    }
    // Positions between sections lie on no page: the last page of the section before.
    const qzsdk::SymbolID previous = previousSection(section);
    std::shared_ptr<PageStateSet> cur =
        previous != 0 ? getPageForSection(previous).getPageStateSet() : nullptr;
    while (cur && !cur->isLastPageOfSection()) {
        auto next = cur->getNextPage(kStepWalk);
        // Stops at the last page that can be reached if the step gives nothing or leads into
        // another section, so the result stays in the previous section.
        if (!next || next->getSectionId() != cur->getSectionId()) break;
        cur = next;
    }
    return cur;
}

void DocRenderImpl::onPaginationChanged() {
    // Only the first report advances the key; more of them are ignored until showPage clears the
    // flag.
    if (paginationChanged_.exchange(true)) return;
    advanceGenerationKey();
}

void DocRenderImpl::onSectionPagesChanged(uint32_t sectionId) {
    (void)sectionId;
    // The next page shown is found again from the reading position; the first report since
    // then also forgets the records read from the file and builds the page index anew. The
    // report comes from the thread that lays the pages out, so the cached sections themselves
    // are dropped on the host thread by that next page shown.
    if (pagesChanged_.exchange(true)) return;
    // Comes before the index is rebuilt, so the rebuild does not meet the old records in memory.
    if (pageCache_) pageCache_->discardMemoryState();
    if (indexerBridge_) indexerBridge_->rebuildIndex();
}

// Drops the cached pages and the current page but leaves lastPosition_ alone, which is what lets
// refreshAfterLayoutChange find the place again. Settings may be null.
void DocRenderImpl::resetCaches(const std::shared_ptr<LayoutSettings>& settings,
                                bool closeViewers) {
    if (closeViewers) closeViewerChain();
    if (pageCache_) pageCache_->resetFor(settings.get());
    {
        // The current page and the cache's idea of the current section are cleared under one lock,
        // so that they don't disagree for other holders of pageLock_.
        std::lock_guard<std::recursive_mutex> lock(pageLock_);
        currentPage_.reset();
        if (pageCache_) pageCache_->setCurrentSection(0);
    }
    if (editingHelper_) {
        // Null settings are passed on with a hash of 0.
        editingHelper_->onLayoutSettingsChanged(settings.get(), settings ? settings->hash(true) : 0);
    }
}

// Drops the pages, goes back to the last reading position and carries the old page's view over to
// the new one. With notify off the observers get neither the notices before the jump nor those
// after it. Does nothing when no page is shown.
void DocRenderImpl::refreshAfterLayoutChange(bool notify, bool dropSettings) {
    const DocumentPage before = getCurrentPage();
    if (before.isEmpty()) return;
    std::shared_ptr<PageStateSet> old = before.getPageStateSet();
    // The laid-out page is held, so that its view goes over to the page that replaces it.
    std::shared_ptr<RenderDocPage> held;
    if (old && old->getLoadState() == PageStateSet::kLoaded) held = before.getRenderDocPage();
    {
        // resetCaches takes pageLock_ again inside; this works because the mutex is recursive.
        std::lock_guard<std::recursive_mutex> lock(pageLock_);
        resetCaches(dropSettings ? nullptr : getLayoutSettings(), false);
    }
    // Both values are saved because goToPositionInternal switches the panel view off and writes
    // lastPosition_; they are put back after it, whether or not it succeeded.
    const qzsdk::Position position = lastPosition_;
    const bool panelView = panelViewActive_;
    NavHandlers* list = handlers();
    if (notify && list != nullptr) {
        flushDeferredNotification();
        list->onBeforeJump(before);
        list->onBeforeGoToPosition(position);
    }
    const bool ok = goToPositionInternal(position);
    if (notify) finishNavigation(ok, before);
    setPanelViewActive(panelView);
    lastPosition_ = position;
    const DocumentPage current = getCurrentPage();
    std::shared_ptr<PageStateSet> now = current.getPageStateSet();
    // The view goes over only if the old page was laid out and a different page set has taken its
    // place.
    if (held && now && old != now) {
        std::lock_guard<std::recursive_mutex> lock(pageLock_);
        if (now->adoptViewState(*old) || panelViewActive_) finishPageRender(false);
    }
    if (!current.isEmpty() && !current.isSelectionDisabled()) refreshSelections();
    tellViewerOfParentPage();
}

// Returns true only when the order in use has a different name from before, the case in which the
// reading position is checked again and the selection reset.
bool DocRenderImpl::selectReadingOrder(const LayoutSettings& settings) {
    const qzsdk::SymbolID wanted =
        settings.readingOrderSet ? settings.readingOrder : qzsdk::qzSymbol("default");
    const qzsdk::SymbolID current = readingOrder_ ? readingOrder_->getName() : 0;
    // The order already in use is kept without asking the book.
    if (readingOrder_ && wanted == current) return false;
    qzsdk::IDigitalBook* book = getDigitalBook();
    std::shared_ptr<qzsdk::IBookContent> content;
    std::shared_ptr<qzsdk::IReadingOrder> order;
    if (book == nullptr || book->getBookContent(content) != 0 || !content ||
        content->getReadingOrder(wanted, order) != 0 || !order) {
        // A renderer without a reading order takes the book's default one.
        if (!readingOrder_ && content && content->getDefaultReadingOrder(order) == 0 && order) {
            readingOrder_ = order;
            defaultSection_ = readingOrder_->getSection(0);
        }
        // False even when the default order was just taken.
        return false;
    }
    readingOrder_ = order;
    defaultSection_ = readingOrder_->getSection(0);
    // The book may answer a request with an order that bears the current name; it is stored, but
    // the position and the selection stay.
    if (order->getName() == current) return false;
    // Has to follow the assignment above, because it compares the position with the name of
    // readingOrder_.
    switchReadingOrderPosition();
    {
        // The selection follows the positions of the new order.
        std::lock_guard<std::mutex> lock(selectionLock_);
        if (selectionHandler_) selectionHandler_->resetForDocChange();
    }
    return true;
}

// Keeps lastPosition_ if the order found to contain it is the new one; otherwise reading starts
// again at the first section's first page.
void DocRenderImpl::switchReadingOrderPosition() {
    auto info = bookPositionInfo(getDigitalBook());
    qzsdk::SymbolID holder = 0;
    const qzsdk::SymbolID name = readingOrder_ ? readingOrder_->getName() : 0;
    if (info && info->findReadingOrderContaining(lastPosition_, holder) == 0 && holder == name) {
        return;
    }
    if (isLogLevelEnabled(2)) {
        std::printf("QZ-ERROR:   Failed to find equivalent position for UID %d in target reading "
                    "order %d. Returning first position of first section instead.\n",
                    static_cast<int>(lastPosition_.getElementID()), static_cast<int>(name));
    }
    lastPosition_ = getPageAtSectionIndex(0).firstPosition();
}

void DocRenderImpl::onSectionDropped(qzsdk::SymbolID sectionId) {
    if (!pageCache_) return;
    // Looked up without creating, so dropping an unknown section doesn't make an entry for it. The
    // pages are untracked before the section is released, while the entry can still be reached.
    if (auto entry = pageCache_->getSectionPageCache(sectionId, false)) untrackPages(entry->firstPage);
    if (!pageCache_->releaseSection(sectionId)) return;
    std::lock_guard<std::recursive_mutex> lock(pageLock_);
    // The shown page is cleared only if it belongs to the dropped section; otherwise it stays
    // current.
    if (!currentPage_.isEmpty() && currentPage_.getSectionID() == sectionId) {
        currentPage_.reset();
        pageCache_->setCurrentSection(0);
    }
}

void DocRenderImpl::releasePageLayouts(const std::shared_ptr<PageStateSet>& first) {
    // The pages can be laid out again from their records.
    for (auto set = first; set; set = set->getNextPage(PageStateSet::NavCachedLink)) {
        // Only sets that are loaded are touched, and the walk keeps to cached links, so releasing
        // does not lay out more pages.
        if (set->getLoadState() == PageStateSet::kLoaded) set->unload();
    }
}

void DocRenderImpl::endHostBusy(bool flag) {
    // The mark is cleared even when there is nothing to tell the page that was left.
    hostBusy_ = false;
    const DocumentPage current = getCurrentPage();
    if (!flag || current.isEmpty()) return;
    // The page the reader came from: one ordinary step against the last turn.
    const DocumentPage left = DocumentPage::steppedCopy(current, false, !lastTurnForward_);
    if (auto set = left.getPageStateSet()) set->setShown(false, true);
}

void DocRenderImpl::setPanelViewActive(bool on) {
    // Setting the same state twice sends no second notice.
    if (panelViewActive_ == on) return;
    panelViewActive_ = on;
    if (NavHandlers* list = handlers()) {
        if (on) {
            list->onPanelViewStarted();
        } else {
            list->onPanelViewEnded();
        }
    }
}

DocumentPage DocRenderImpl::getCurrentPage() const {
    // The page is copied under the lock, so a caller works on its own DocumentPage even if another
    // one is shown meanwhile.
    std::lock_guard<std::recursive_mutex> lock(pageLock_);
    return currentPage_;
}

// Showing and stepping.

bool DocRenderImpl::showPage(DocumentPage page, int kind, int flags) {
    // The step that the turns, jumps and section changes here end in: it skips blank pages, makes
    // the page current, marks it shown and finishes the render. An empty page is refused before
    // any state changes.
    if (page.isEmpty()) return false;
    std::unique_lock<std::recursive_mutex> lock(pageLock_);
    // Bit 0 of flags asks for the page being left to be marked as not shown.
    if (!currentPage_.isEmpty() && (flags & 1) != 0) {
        currentPage_.getPageStateSet()->setShown(false, true);
    }
    // Blank pages are passed over only while editing is off, so that an editor can reach them.
    if (!editingEnabled_) {
        std::shared_ptr<PageStateSet> state = page.getPageStateSet();
        // A jump has no direction, so the nearest page that is not blank will do; a turn keeps
        // going the way it was headed.
        if (kind == kShowJump) {
            state = PageStateSet::findNearestNonBlank(state, kStepSkipBlank);
        } else {
            const bool forward = kind == kShowForward;
            while (state && state->isBlank()) {
                state = forward ? state->nextPage(kStepSkipBlank)
                                : state->previousPage(kStepSkipBlank).lock();
            }
        }
        // When the pages that way are all blank, state is null. With a page already shown this
        // empties page and the call fails below; with none shown the blank page is kept, so there
        // is something to show.
        if (!currentPage_.isEmpty() || state) page.setPageStateSet(state, true);
    }
    if (page.isEmpty()) return false;
    updateBackLinkOnShow(page);
    currentPage_ = page;
    if (pageCache_) pageCache_->setCurrentSection(currentPage_.getSectionID());
    // A jump counts as a forward move, both here and in the setShown call that follows.
    lastNavForward_ = kind == kShowForward || kind == kShowJump;
    currentPage_.getPageStateSet()->setShown(true, lastNavForward_);
    keepPageLoaded(currentPage_.getPageStateSet());
    scrollNavigatorOnShow(currentPage_, kind);
    currentPage_.getPageStateSet()->setRenderIncomplete(false);
    // Released before the render is finished and the layout is refreshed, so that work does not
    // run under this call's hold on the lock.
    lock.unlock();
    finishPageRender(true);
    // The flag is cleared before the refresh. The refresh comes back through showPage, which then
    // finds it false and doesn't start another one.
    if (pagesChanged_.exchange(false)) {
        refreshAfterLayoutChange(false, true);
        if (pageCache_) pageCache_->discardMemoryState();
        if (indexerBridge_) indexerBridge_->rebuildIndex();
    }
    if (paginationChanged_.exchange(false)) advanceGenerationKey();
    return true;
}

// Moves one page from a copy of the current page and shows the result, sending no notices;
// turnPage adds those.
bool DocRenderImpl::stepPage(bool stepAcross, bool forward, int flags) {
    DocumentPage copy = getCurrentPage();
    if (copy.isEmpty()) {
        // With no page shown, a step back has nowhere to start from, while a step forward starts
        // from the first section.
        if (!forward) return false;
        copy = getPageAtSectionIndex(0);
        if (copy.isEmpty()) return false;
    }
    std::shared_ptr<PageStateSet> before = copy.getPageStateSet();
    std::shared_ptr<PageStateSet> target =
        forward ? before->getNextPage(stepAcross ? kStepAcross : kStepTurn)
                : before->getPreviousPage(stepAcross ? kStepAcross : kStepTurn).lock();
    // A step that ends on the same page counts as failed, so the reader is told rather than shown
    // the page again.
    if (!target || target == before) return false;
    copy.setPageStateSet(target, true);
    if (!showPage(copy, forward ? kShowForward : kShowBackward, flags)) return false;
    // Recorded only after the page was shown; endHostBusy uses it to find the page that was left.
    lastTurnForward_ = forward;
    return true;
}

bool DocRenderImpl::turnPage(bool stepAcross, bool forward, bool quiet, int flags,
                             bool leavePanel) {
    // A viewer open over the page turns its own pages.
    if (const std::shared_ptr<DocRenderImpl> viewer = activeViewer_) {
        // The whole turn goes to the viewer, so this renderer sends no notices and keeps its page.
        return viewer->turnPage(stepAcross, forward, quiet, flags, leavePanel);
    }
    cancelPendingPreloads();
    // A page-shown notice still held back is sent first, so observers get it before the notices of
    // this turn.
    flushDeferredNotification();
    const DocumentPage before = getCurrentPage();
    NavHandlers* list = handlers();
    // quiet holds back only the notice before the turn; the ones after it and the failure notice
    // are still sent.
    if (!quiet && list != nullptr) {
        if (forward) {
            list->onBeforeTurnForward(before);
        } else {
            list->onBeforeTurnBackward(before);
        }
    }
    if (leavePanel && panelViewExitHolds(before)) setPanelViewActive(false);
    if (stepPage(stepAcross, forward, flags)) {
        afterNavigation(before, forward ? kShowForward : kShowBackward);
        // Comes after the notices, and only for a turn that succeeded.
        preloadAfterTurn(forward);
        return true;
    }
    if (list != nullptr) list->onNavigationFailed();
    return false;
}

// Goes to the first page of the neighbouring section. Open viewers are closed and preloads
// cancelled before the target is known, so this happens even if there turns out to be none.
bool DocRenderImpl::stepSection(bool forward) {
    closeViewerChain();
    DocumentPage copy = getCurrentPage();
    cancelPendingPreloads();
    if (copy.isEmpty()) {
        if (!forward) return false;
        copy = getPageAtSectionIndex(0);
    }
    flushDeferredNotification();
    const DocumentPage before = getCurrentPage();
    NavHandlers* list = handlers();
    if (list != nullptr) list->onBeforeJump(forward ? before : copy);
    const qzsdk::SymbolID own = copy.getSectionID();
    const qzsdk::SymbolID target = forward ? nextSection(own) : previousSection(own);
    // At either end of the order the target is 0, which gives an empty page and leads to the
    // failure notice.
    DocumentPage page = target != 0 ? getPageForSection(target) : DocumentPage();
    // The direction matters here only for skipping blank pages; observers are told of a jump.
    if (!page.isEmpty() && showPage(page, forward ? kShowForward : kShowBackward, 1)) {
        afterNavigation(before, kShowJump);
        return true;
    }
    if (list != nullptr) list->onNavigationFailed();
    return false;
}

// The part shared by goToPosition and refreshAfterLayoutChange: finds and shows the page, and
// leaves notices and viewers to the caller.
bool DocRenderImpl::goToPositionInternal(const qzsdk::Position& position) {
    qzsdk::Position lookup = position;
    // A point offset is replaced by 0 for the lookup, so the page is found by the element's start;
    // the exact position is still given to showPosition.
    if (position.getElementOffset().kind() == qzsdk::ElementOffset::Point) {
        lookup = qzsdk::Position(position.getElementID(), qzsdk::ElementOffset::scalar(0));
    }
    DocumentPage page = getPageAtPosition(lookup);
    if (page.isEmpty()) {
        // A position that can't be found leaves the shown page alone. Only when nothing is shown
        // does the default section stand in.
        if (!getCurrentPage().isEmpty()) return false;
        page = getPageForSection(defaultSection_);
    }
    page.showPosition(position);
    if (panelViewActive_) setPanelViewActive(false);
    if (!showPage(page, kShowJump, 1)) return false;
    // Written only after success, so a failed jump keeps the old reading position.
    lastPosition_ = position;
    return true;
}

// Notifications.

void DocRenderImpl::afterNavigation(const DocumentPage& before, int kind) {
    // The page is fitted before the observers are told, so they see it at its final scale.
    fitPageToViewport(getCurrentPage(false).getRenderDocPage().get());
    indexerFollowPage();
    // Two notices follow each move: first the kind of move, then that the page is shown.
    notifyNavigation(before, kind);
    const DocumentPage current = getCurrentPage();
    if (current.isSelectionDisabled()) {
        // A page with selection disabled has its page-shown notice held back. It is stored with
        // the page that was left and goes out with the next flushDeferredNotification().
        std::lock_guard<std::mutex> lock(deferred_.lock);
        deferred_.pending = true;
        deferred_.previous = before;
        deferred_.kind = kNotifyPageShown;
        return;
    }
    notifyNavigation(before, kNotifyPageShown);
}

void DocRenderImpl::finishNavigation(bool ok, const DocumentPage& before) {
    if (ok) {
        // Used for jumps only; turnPage and stepSection call afterNavigation themselves.
        afterNavigation(before, kShowJump);
    } else if (NavHandlers* list = handlers()) {
        list->onNavigationFailed();
    }
}

// Tells the observers, with the current page read at the moment of sending; a deferred notice
// therefore pairs the stored earlier page with the page shown now.
void DocRenderImpl::notifyNavigation(const DocumentPage& before, int kind) {
    NavHandlers* list = handlers();
    if (list == nullptr) return;
    const DocumentPage current = getCurrentPage();
    switch (kind) {
        case 0: list->onTurnedForward(before, current); break;
        case 1: list->onTurnedBackward(before, current); break;
        case 2: list->onJumped(before, current); break;
        case 3: list->onRelaidOut(before, current); break;
        case 4: list->onPageShown(before, current); break;
        default: break;
    }
}

void DocRenderImpl::flushDeferredNotification() {
    DocumentPage previous;
    int kind = 0;
    {
        std::lock_guard<std::mutex> lock(deferred_.lock);
        // Taking the flag with exchange means that a stored notice is sent once, even if two
        // callers flush at the same time.
        if (!deferred_.pending.exchange(false)) return;
        previous = deferred_.previous;
        kind = deferred_.kind;
    }
    // Sent after the lock is released, so an observer that navigates from its handler can take the
    // lock again.
    notifyNavigation(previous, kind);
}

// Navigation operations.

bool DocRenderImpl::goToFirstPage() { return goToSectionIndex(0); }

bool DocRenderImpl::goToSection(qzsdk::SymbolID sectionId) {
    return guardedNavigation([&] {
        closeViewerChain();
        cancelPendingPreloads();
        flushDeferredNotification();
        // Read after the flush, since an observer may have moved the page in answer to it.
        const DocumentPage before = getCurrentPage();
        if (NavHandlers* list = handlers()) list->onBeforeJump(before);
        // An unknown section gives an empty page; showPage refuses it and finishNavigation reports
        // the failure.
        DocumentPage page = getPageForSection(sectionId);
        if (panelViewActive_) setPanelViewActive(false);
        const bool ok = showPage(page, kShowJump, 1);
        finishNavigation(ok, before);
        return ok;
    });
}

bool DocRenderImpl::goToSectionIndex(int index) { return goToSection(sectionAt(index)); }

// Rebuilds the render state and goes back to the same section, not to the exact page. Returns the
// page that was shown before the refresh.
DocumentPage DocRenderImpl::refreshPage() {
    const DocumentPage copy = getCurrentPage();
    // The index is taken before the reset and survives it as a plain number; -1 means there is
    // nothing to go back to.
    const int index = copy.isEmpty() ? -1 : sectionIndex(copy.getSectionID());
    // The rendered page is held so that its pan and zoom can go over to its replacement.
    const std::shared_ptr<RenderDocPage> rendered =
        copy.isEmpty() ? nullptr : copy.getRenderDocPage();
    resetRenderState();
    if (index >= 0) {
        // The book may have fewer sections after the reset: index 7 with 5 sections left goes to
        // index 4, the last one.
        if (static_cast<unsigned>(index) >= sectionCount()) {
            if (sectionCount() > 0) {
                goToSectionIndex(static_cast<int>(sectionCount()) - 1);
            } else if (isLogLevelEnabled(2)) {
                std::printf("QZ-ERROR:   There is no section to go after refresh: "
                            "currentSectionIndex=%d\n",
                            index);
            }
        } else {
            goToSectionIndex(index);
            const DocumentPage now = getCurrentPage();
            const std::shared_ptr<RenderDocPage> fresh =
                now.isEmpty() ? nullptr : now.getRenderDocPage();
            // Needs both pages laid out; otherwise the new one starts with its own pan and zoom.
            if (rendered && fresh) ContainerUtils::updatePanZoom(fresh.get(), rendered.get());
        }
    }
    tellViewerOfParentPage();
    return copy;
}

void DocRenderImpl::tellViewerOfParentPage() {
    if (activeViewer_) activeViewer_->onParentPageChanged(getCurrentPage(true).getPageStateSet());
}

bool DocRenderImpl::goToNextPage(bool stepAcross, bool notifyLeave) {
    return guardedNavigation(
        [&] { return turnPage(stepAcross, true, false, notifyLeave ? 1 : 0, true); });
}

bool DocRenderImpl::goToPreviousPage(bool stepAcross, bool notifyLeave) {
    return guardedNavigation(
        [&] { return turnPage(stepAcross, false, false, notifyLeave ? 1 : 0, true); });
}

// Moves by the smallest step there is and stops at the first level that can move; a page turn is
// the last resort.
bool DocRenderImpl::stepPanel(bool forward) {
    return guardedNavigation([&] {
        DocumentPage current = getCurrentPage();
        // The page's own panel stops come first, then the set's sub-pages, then the pages.
        if (!current.isEmpty() && (forward ? current.nextPanel() : current.previousPanel())) {
            return true;
        }
        if (panelViewActive_ && !current.isEmpty()) {
            // The sub-page moves and the render is finished under one hold of pageLock_, so the
            // page can't be changed in between by another holder.
            std::lock_guard<std::recursive_mutex> lock(pageLock_);
            if (current.getPageStateSet()->moveToAdjacentSubPage(forward, true)) {
                finishPageRender(true);
                return true;
            }
        }
        // The last argument keeps the panel view on over the turn, unlike goToNextPage and
        // goToPreviousPage, which allow it to end.
        return turnPage(true, forward, false, 1, false);
    });
}

bool DocRenderImpl::nextPanel() { return stepPanel(true); }

bool DocRenderImpl::previousPanel() { return stepPanel(false); }

bool DocRenderImpl::goToNextSection() {
    return guardedNavigation([&] { return stepSection(true); });
}

bool DocRenderImpl::goToPreviousSection() {
    return guardedNavigation([&] { return stepSection(false); });
}

bool DocRenderImpl::goToPosition(const qzsdk::Position& position) {
    return guardedNavigation([&] {
        closeViewerChain();
        cancelPendingPreloads();
        const DocumentPage before = getCurrentPage();
        flushDeferredNotification();
        // Both notices go out before the page is looked up, so observers hear of the attempt even
        // if it fails.
        if (NavHandlers* list = handlers()) {
            list->onBeforeJump(before);
            list->onBeforeGoToPosition(position);
        }
        const bool ok = goToPositionInternal(position);
        finishNavigation(ok, before);
        return ok;
    });
}

// Like goToPosition, but starts from a position id and sends no notice of a target position.
bool DocRenderImpl::goToPositionId(uint32_t id) {
    return guardedNavigation([&] {
        closeViewerChain();
        cancelPendingPreloads();
        flushDeferredNotification();
        const DocumentPage before = getCurrentPage();
        if (NavHandlers* list = handlers()) list->onBeforeJump(before);
        DocumentPage page = getPageForPositionId(id);
        // The panel view is left only if a page was found, so a bad id doesn't end it.
        if (!page.isEmpty() && panelViewActive_) setPanelViewActive(false);
        const bool ok = showPage(page, kShowJump, 1);
        finishNavigation(ok, before);
        return ok;
    });
}

}  // namespace qz
