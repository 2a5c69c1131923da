// Index tasks: a section's pages found, laid out when missing, and added to the page index
// forwards and backwards, a page per direction and step.
#include "qz/render/document/IndexTask.h"

#include "model/IBookPositionInfo.h"
#include "qz/render/document/IndexerState.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/PageIndex.h"
#include "qz/render/document/PageIndexPage.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/document/SectionPageCache.h"
#include "qz/base/RenderLog.h"

namespace qz {

using Layout::IndexedSection;

// Index work items.

IndexWorkItem::IndexWorkItem(std::shared_ptr<DocumentIndexerState> state, Priority priority)
    : WorkItem(priority), state_(std::move(state)) {}

// Does one step per call and answers whether another call is needed. begin() runs on every call,
// so an override must guard its own one-time work. The check before step() ends a task that has
// nothing to do or was cancelled; after false the item has been through finish().
bool IndexWorkItem::run() {
    begin();
    if (isFinished()) {
        finish();
        return false;
    }
    step();
    if (!isFinished()) return true;
    finish();
    return false;
}

void IndexWorkItem::release() {
    state_.reset();
}

IndexSingleSectionWorkItem::IndexSingleSectionWorkItem(
    std::shared_ptr<DocumentIndexerState> state, std::shared_ptr<IndexedSection> section,
    Priority priority)
    : IndexWorkItem(std::move(state), priority), section_(std::move(section)) {
    // The lock is looked up by section id, so it has to be fetched here while the state is held;
    // release() drops the state.
    if (state_ && section_) workLock_ = state_->sectionWorkLock(section_->getSectionId());
    if (state_) cache_ = state_->getPageCache();
}

// Covers an item dropped before it finished: the section is still unpinned. After release() the
// function is empty and nothing runs twice.
IndexSingleSectionWorkItem::~IndexSingleSectionWorkItem() {
    if (endOfUse_) endOfUse_();
}

bool IndexSingleSectionWorkItem::run() {
    // The local copy keeps the mutex alive until the guard has unlocked it. The lock covers one
    // step, not the whole task, so another holder can get in between two steps.
    std::shared_ptr<std::mutex> lock = workLock_;
    if (!lock) return IndexWorkItem::run();
    std::lock_guard<std::mutex> guard(*lock);
    return IndexWorkItem::run();
}

void IndexSingleSectionWorkItem::installEndOfUse(std::function<void()> function) {
    // A function already installed is run before it is replaced, so an earlier pin is not left
    // without its unpin.
    if (endOfUse_) endOfUse_();
    endOfUse_ = std::move(function);
}

void IndexSingleSectionWorkItem::initializeSectionUsage() {
    if (!state_ || !section_) return;
    auto cache = cache_;
    const uint32_t id = section_->getSectionId();
    cache->pinSection(id);
    section_->setInUse(true);
    // The end-of-use function holds the cache strongly, because it must still unpin after the
    // state is gone, but the section weakly, so that a waiting function does not keep the section
    // alive.
    std::weak_ptr<IndexedSection> section = section_;
    installEndOfUse([cache, id, section] {
        cache->unpinSection(id);
        if (auto held = section.lock()) held->setInUse(false);
    });
}

void IndexSingleSectionWorkItem::release() {
    if (endOfUse_) {
        // Moved out and cleared before the call, so neither a second release nor the destructor
        // runs it again. It runs while section_ still holds the section, so its weak reference can
        // be locked.
        auto function = std::move(endOfUse_);
        endOfUse_ = nullptr;
        function();
    }
    section_.reset();
    IndexWorkItem::release();
}

// The plain section task.

IndexSectionTask::IndexSectionTask(std::shared_ptr<DocumentIndexerState> state,
                                   std::shared_ptr<IndexedSection> section, Priority priority,
                                   const qzsdk::Position& start, const qzsdk::Position& end)
    : IndexSingleSectionWorkItem(std::move(state), std::move(section), priority),
      start_(start),
      end_(end) {}

std::shared_ptr<Layout::IPage> IndexSectionTask::append(const SetPtr& page) {
    auto made = section_->appendPage(page, cache_);
    return made;
}

std::shared_ptr<Layout::IPage> IndexSectionTask::prepend(const SetPtr& page) {
    return section_->prependPage(page, cache_);
}

// The state while pages before the indexed ones are still missing. Like the two methods below, it
// reads the opposite cursor at the moment of the call, so that cursor must be up to date first.
int32_t IndexSectionTask::stateWithBackward() const {
    return forward_ ? Layout::InProgress : Layout::EndReached;
}

int32_t IndexSectionTask::stateAtBeginning() const {
    return forward_ ? Layout::BeginningReached : Layout::Complete;
}

int32_t IndexSectionTask::stateAtEnd() const {
    return backward_ ? Layout::EndReached : Layout::Complete;
}

// For an index that holds just this page: a page that is both first and last makes the section
// complete, one that is neither leaves both directions open.
void IndexSectionTask::setStateByEnds(const SetPtr& page) {
    const bool first = isSectionFirstPage(page);
    const bool last = isSectionLastPage(page);
    if (first && last) {
        section_->setState(Layout::Complete);
    } else if (first) {
        section_->setState(Layout::BeginningReached);
    } else if (last) {
        section_->setState(Layout::EndReached);
    } else {
        section_->setState(Layout::InProgress);
    }
}

bool IndexSectionTask::isSectionLastPage(const SetPtr& page) {
    auto record = page ? page->getPageRecord() : nullptr;
    return record && record->isLastPageOfSection();
}

bool IndexSectionTask::isSectionFirstPage(const SetPtr& page) {
    // Compares objects, not positions: a page laid out separately from the same place is not the
    // first page. With no first page in the cache the answer is false.
    return page && page == sectionFirstPage(false);
}

IndexSectionTask::SetPtr IndexSectionTask::sectionFirstPage(bool layOut) {
    auto cache = cache_;
    const uint32_t id = section_->getSectionId();
    auto entry = cache->getSectionPageCache(id, false);
    if (entry && entry->firstPage) return entry->firstPage;
    if (!layOut) return nullptr;
    auto section = entry && entry->section ? entry->section : state_->makeSection(id);
    if (!section) {
        logErrorf("Unable to create RenderDocSection for section (index=%zu, id=%u)",
                  static_cast<size_t>(section_->getSectionIndex()), id);
        // begin() looks for this state and drops both cursors, so the task ends without walking.
        section_->setState(Layout::Failed);
        return nullptr;
    }
    auto layout = LayoutState::create(section, section->getBook());
    auto first = PageStateSet::fromPaginated(layout->paginateNextPage(), layout);
    if (!first) return nullptr;
    first->setRenderer(nullptr);
    SectionPageCache::Entry made;
    made.section = section;
    made.sectionId = id;
    made.firstPage = first;
    // Later calls find this same object through the cache, which isSectionFirstPage relies on when
    // it compares pointers.
    cache->addSection(made, true);
    return first;
}

// Lays out one page starting at the position, with a layout state of its own. The page is not
// entered in the section cache here, so callers that want the section's own chain search that
// first.
IndexSectionTask::SetPtr IndexSectionTask::layOutFrom(const qzsdk::Position& position) {
    const uint32_t id = section_->getSectionId();
    auto entry = cache_->getSectionPageCache(id, false);
    auto section = entry && entry->section ? entry->section : state_->makeSection(id);
    if (!section) return nullptr;
    auto layout = LayoutState::create(section, section->getBook());
    if (!layout->startPaginationAtPosition(position)) return nullptr;
    auto made = PageStateSet::fromPaginated(layout->paginateNextPage(), layout);
    if (made) made->setRenderer(nullptr);
    return made;
}

IndexSectionTask::SetPtr IndexSectionTask::findSectionStartPage() {
    if (start_.getElementID() == 0) return sectionFirstPage(true);
    // The start page is part of the section's own chain when it holds the start position.
    unsigned pid = 0;
    auto info = state_->getPositionInfo();
    if (info && info->getPIDForPosition(start_, pid) == 0) {
        if (auto cached = findPageContaining(start_, pid, false)) return cached;
    }
    return layOutFrom(start_);
}

// Goes from the section's last position to its id and then to the page holding it. Null when a
// lookup fails; the caller then falls back on the plain task's start.
IndexSectionTask::SetPtr IndexSectionTask::findSectionEndPage() {
    auto info = state_->getPositionInfo();
    qzsdk::Position last;
    unsigned pid = 0;
    if (!info || info->getLastPositionForSection(section_->getSectionId(), last) != 0 ||
        info->getPIDForPosition(last, pid) != 0) {
        return nullptr;
    }
    return findPageContaining(last, pid, true);
}

IndexSectionTask::SetPtr IndexSectionTask::findPageContaining(const qzsdk::Position& position,
                                                              uint32_t positionId, bool layOut) {
    if (SetPtr first = sectionFirstPage(false)) {
        auto section = first->getSectionContext();
        // Held for the whole walk along the links and let go at the end of this block, before any
        // new layout starts.
        std::unique_lock<std::recursive_mutex> chain;
        if (section) chain = std::unique_lock<std::recursive_mutex>(section->getChainLock());
        for (SetPtr cursor = first; cursor;
             cursor = cursor->getNextPage(PageStateSet::NavCachedLink)) {
            auto record = cursor->getPageRecord();
            // Pages without valid ids are stepped over. Both ends belong to the page: with pages
            // of 100 to 149 and 150 to 199, id 150 finds the second.
            if (record && record->positionIdsValid != 0 && record->startPositionId <= positionId &&
                positionId <= record->endPositionId) {
                return cursor;
            }
        }
    }
    return layOut ? layOutFrom(position) : nullptr;
}

IndexSectionTask::SetPtr IndexSectionTask::pageBefore(const SetPtr& page) {
    auto info = state_->getPositionInfo();
    if (!info || !page || isSectionFirstPage(page)) return nullptr;
    auto record = page->getPageRecord();
    if (!record || record->hasNoRecordKey()) return nullptr;
    qzsdk::Position before;
    // The record key serves as the position id where the page's record starts, so the page before
    // holds the id one lower: from key 500 the search is for id 499.
    if (info->getPositionForPID(record->recordKey - 1, before) != 0) return nullptr;
    return findPageContaining(before, record->recordKey - 1, true);
}

// Null both for an index without such a page and for an indexed page whose laid-out state is gone;
// forwardStart tells the two apart by the page count.
IndexSectionTask::SetPtr IndexSectionTask::pageStateAt(int32_t pageIndex) {
    auto page = section_->getPage(pageIndex);
    return page ? page->getPageState() : nullptr;
}

IndexSectionTask::SetPtr IndexSectionTask::nextPageState(const SetPtr& page) {
    if (!page) return nullptr;
    SetPtr next = page->generateNextPage();
    if (next) {
        next->setRenderer(nullptr);
        if (!next->getLayoutSettings()) next->setLayoutSettings(page->getLayoutSettings());
    }
    return next;
}

void IndexSectionTask::initializeFocusSection() {
    const CachedPosition focus = state_->getFocus();
    // The focus page is taken from the pages already laid out from the section's beginning;
    // otherwise the section is indexed from its beginning like any other.
    SetPtr page = findPageContaining(focus.position, focus.positionId, false);
    // Returning here leaves the section's state alone, and begin() goes on with the usual starts.
    if (!page || focus.resolved || isCancelled()) return;
    SetPtr shown = PageStateSet::findNearestNonBlank(page, 0);
    // No page with content was found, so the section is complete without any page, and begin()
    // skips both directions.
    if (!shown) {
        section_->setState(Layout::Complete);
        return;
    }
    auto made = append(shown);
    setStateByEnds(shown);
    state_->getCallbacks()->notifyPageIndexed(made->getIndex());
}

// Indexes the pages behind the given one that share its record key, and returns the earliest
// reached as the new backward cursor, or null at the section's first page. With keys 300, 500,
// 500, 500 and a start at the last, two pages are prepended and the first of key 500 is returned,
// ready for a search below 500. The given page itself is not added.
IndexSectionTask::SetPtr IndexSectionTask::walkBack(SetPtr page) {
    if (isCancelled()) return page;
    if (isSectionFirstPage(page)) return nullptr;
    const uint32_t origin = page->getPageRecord()->recordKey;
    SetPtr current = page;
    while (true) {
        SetPtr previous = current->getPreviousPage(PageStateSet::NavCachedLink).lock();
        if (!previous || previous->getPageRecord()->recordKey != origin || isCancelled()) {
            return current;
        }
        const bool first = isSectionFirstPage(previous);
        if (first) section_->setState(stateAtBeginning());
        // A blank page gets no index entry, but the walk goes on through it.
        if (!previous->isBlank()) {
            auto made = prepend(previous);
            state_->getCallbacks()->notifyPageIndexed(made->getIndex());
        }
        if (first) return nullptr;
        current = previous;
    }
}

IndexSectionTask::SetPtr IndexSectionTask::backwardStart() {
    SetPtr page = pageStateAt(section_->getFirstPageIndex());
    return page && !isSectionFirstPage(page) ? page : nullptr;
}

IndexSectionTask::SetPtr IndexSectionTask::forwardStart() {
    if (section_->getPageCount() != 0 && !pageStateAt(section_->getLastPageIndex())) {
        // The pages the index kept are no longer laid out here (evicted, or dropped after an
        // edit): the section is indexed again from its beginning.
        section_->reset();
        if (!isCancelled()) state_->getCallbacks()->notifySectionReset(section_->getSectionIndex());
    }
    if (section_->getPageCount() == 0) {
        SetPtr page = findSectionStartPage();
        // A blank start page is not indexed but is still returned as the cursor, so the next step
        // goes on from it.
        if (!page || isCancelled() || page->isBlank()) return page;
        auto made = append(page);
        const bool last = isSectionLastPage(page);
        section_->setState(last ? Layout::Complete : Layout::BeginningReached);
        // The news goes out after the state is set, so a listener that reads the section sees the
        // new state.
        state_->getCallbacks()->notifyPageIndexed(made->getIndex());
        return last ? nullptr : page;
    }
    SetPtr page = pageStateAt(section_->getLastPageIndex());
    return isSectionLastPage(page) ? nullptr : page;
}

// Prepares the walk for a backward cursor whose preceding pages are not known: pages are generated
// forwards from the start and kept in pending_ until they meet the cursor.
void IndexSectionTask::beginBackwardWalk() {
    walk_ = findSectionStartPage();
    pending_.clear();
    if (walk_) pending_.push_back(walk_);
}

void IndexSectionTask::backwardStep() {
    walk_ = nextPageState(walk_);
    const uint32_t target = backward_ ? backward_->getPageRecord()->startPositionId : 0;
    // The walk also ends when a page starts at or past the cursor without being the same object.
    // For a cursor starting at id 900, pages starting at 0, 300 and 600 are collected over several
    // steps; the one at 900 stops the walk, and then 600, 300 and 0 are prepended in a single
    // step.
    const bool arrived =
        !walk_ || walk_ == backward_ || walk_->getPageRecord()->startPositionId >= target;
    if (!arrived) {
        pending_.push_back(walk_);
        return;
    }
    // The pages from the beginning up to the backward cursor go in, the nearest first.
    size_t remaining = pending_.size();
    for (auto it = pending_.rbegin(); it != pending_.rend() && !isCancelled(); ++it) {
        --remaining;
        if ((*it)->isBlank()) continue;
        // Zero remaining means the page nearest the beginning. Whether this completes the section
        // depends on forward_, which forwardStep may have cleared earlier in the same step.
        if (remaining == 0) section_->setState(stateAtBeginning());
        auto made = prepend(*it);
        state_->getCallbacks()->notifyPageIndexed(made->getIndex());
    }
    pending_.clear();
    backward_.reset();
    walk_.reset();
}

void IndexSectionTask::begin() {
    // A task cancelled before its start takes no pin and no cursors, so run() finds it finished at
    // once.
    if (isCancelled()) started_ = true;
    if (started_) return;
    initializeSectionUsage();
    const CachedPosition focus = state_->getFocus();
    bool complete = false;
    if (focus.sectionId != 0 && focus.sectionId == section_->getSectionId()) {
        initializeFocusSection();
        complete = section_->isComplete();
    }
    if (!complete) {
        backward_ = backwardStart();
        forward_ = forwardStart();
        // Tested before any other state is set, since the assignments below would overwrite the
        // failure.
        if (section_->getState() == Layout::Failed) {
            backward_.reset();
            forward_.reset();
        } else {
            if (backward_) {
                section_->setState(stateWithBackward());
                // Uses up the pages linked behind the cursor first; what is left over needs the
                // longer walk from the start.
                backward_ = walkBack(backward_);
            }
            if (backward_) {
                beginBackwardWalk();
                section_->setState(stateWithBackward());
            } else {
                section_->setState(stateAtBeginning());
            }
        }
    }
    started_ = true;
}

void IndexSectionTask::forwardStep() {
    SetPtr old = forward_;
    SetPtr next = nextPageState(old);
    forward_ = next;
    if (!next) {
        // Reached when the last page was blank and so was passed without ending the walk below;
        // the end is recorded here instead.
        if (isSectionLastPage(old)) section_->setState(stateAtEnd());
        return;
    }
    if (isCancelled() || next->isBlank()) return;
    auto made = append(next);
    if (isSectionLastPage(next)) {
        // Clearing the cursor at the last page saves a further step that would generate nothing.
        forward_.reset();
        section_->setState(stateAtEnd());
    }
    state_->getCallbacks()->notifyPageIndexed(made->getIndex());
}

void IndexSectionTask::step() {
    if (forward_ && !isCancelled()) forwardStep();
    // Cancellation is asked again, as it may have come while the forward page was laid out.
    if (backward_ && !isCancelled()) backwardStep();
}

bool IndexSectionTask::isFinished() {
    if (backward_ || forward_) return isCancelled();
    return true;
}

void IndexSectionTask::finish() {
    // The news must come before release(), which drops both the section and the state. A cancelled
    // task stays silent even when its section is complete.
    if (section_ && state_ && section_->isComplete() && !isCancelled()) {
        state_->getCallbacks()->notifySectionIndexed(section_->getSectionIndex());
    }
    release();
}

void IndexSectionTask::release() {
    // The task lets go of its pages before the base class unpins the section.
    backward_.reset();
    forward_.reset();
    walk_.reset();
    pending_.clear();
    IndexSingleSectionWorkItem::release();
}

// Starting near the focus.

void StartNearFocusPositionIndexSectionTask::begin() {
    // The flags must stand before the base begin(), which calls the overridden starts that read
    // them. With the focus in section 5, section 3 is indexed backwards from its end and section 7
    // forwards from its beginning; without a focus, sections go forwards.
    if (!started_ && state_ && section_) {
        auto focus = state_->getFocusSection();
        focusSection_ = focus && focus->getSectionId() == section_->getSectionId();
        beforeFocus_ = focus && !focusSection_ &&
                       section_->getSectionIndex() < focus->getSectionIndex();
    }
    IndexSectionTask::begin();
}

IndexSectionTask::SetPtr StartNearFocusPositionIndexSectionTask::restartAt(const SetPtr& page,
                                                                          bool fromEnd) {
    // Read before the reset, so that listeners hear of a reset just when there were pages to lose.
    const uint32_t hadPages = section_->getPageCount();
    section_->reset();
    if (hadPages != 0 && !isCancelled()) {
        state_->getCallbacks()->notifySectionReset(section_->getSectionIndex());
    }
    if (!page->isBlank() && !isCancelled()) {
        auto made = append(page);
        // Asks about the end opposite to the one started from: a page reaching both ends completes
        // the section at once.
        const bool other = fromEnd ? isSectionFirstPage(page) : isSectionLastPage(page);
        section_->setState(other     ? Layout::Complete
                           : fromEnd ? Layout::EndReached
                                     : Layout::BeginningReached);
        state_->getCallbacks()->notifyPageIndexed(made->getIndex());
    }
    return page;
}

IndexSectionTask::SetPtr StartNearFocusPositionIndexSectionTask::backwardStart() {
    if (focusSection_ || !beforeFocus_) {
        return focusSection_ ? IndexSectionTask::backwardStart() : nullptr;
    }
    // An index that already reaches the section's end is extended from its first page; otherwise
    // it is thrown away and begun anew from the end page.
    if (isSectionLastPage(pageStateAt(section_->getLastPageIndex()))) {
        return IndexSectionTask::backwardStart();
    }
    SetPtr end = findSectionEndPage();
    if (!end) return IndexSectionTask::backwardStart();
    restartAt(end, true);
    return isSectionFirstPage(end) ? nullptr : end;
}

IndexSectionTask::SetPtr StartNearFocusPositionIndexSectionTask::forwardStart() {
    if (focusSection_) return IndexSectionTask::forwardStart();
    if (beforeFocus_) return nullptr;
    SetPtr first = pageStateAt(section_->getFirstPageIndex());
    // Pages that already start at the section's beginning are kept and extended. Any others are
    // dropped, so that the index grows from the start page without a gap.
    if (section_->getPageCount() == 0 || isSectionFirstPage(first)) {
        return IndexSectionTask::forwardStart();
    }
    SetPtr start = findSectionStartPage();
    if (!start) return IndexSectionTask::forwardStart();
    restartAt(start, false);
    return isSectionLastPage(start) ? nullptr : start;
}

// Looks up the preceding page directly by position id instead of generating the section from its
// start, so each step can index a page right away.
void StartNearFocusPositionIndexSectionTask::backwardStep() {
    SetPtr before = pageBefore(backward_);
    // The lookup can land on the same page again, which would stall the walk; the cached link then
    // leads back instead.
    if (before == backward_) before = backward_->getPreviousPage(PageStateSet::NavCachedLink).lock();
    backward_ = before;
    // With no page before, the backward direction ends and the section's state stays as it was.
    if (!before) return;
    if (!before->isBlank() && !isCancelled()) {
        auto made = prepend(before);
        if (isSectionFirstPage(before)) {
            section_->setState(forward_ ? Layout::BeginningReached : Layout::Complete);
            backward_.reset();
        }
        state_->getCallbacks()->notifyPageIndexed(made->getIndex());
    }
    // Takes in the pages sharing this page's record key, so the next lookup starts from the
    // earliest of them; null at the first page ends the direction.
    if (backward_ && !isCancelled()) backward_ = walkBack(backward_);
}

}  // namespace qz
