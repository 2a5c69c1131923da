// Indexed pages: their position-id ranges, their page state found again after eviction, and
// the editable form whose ids follow its positions.
#include "qz/render/document/PageIndexPage.h"

#include <iterator>

#include "model/IBookPositionInfo.h"
#include "qz/render/document/PageMetadata.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/document/SectionPageCache.h"
#include "qz/base/RenderLog.h"
#include "qzsdk/IDigitalBook.h"

namespace qz::Layout {

namespace {

// Ties an indexed page to the position ids it covers and to a page state held only by a weak link.
// Construction reads the ids from the page record and turns the position set into merged id
// ranges, which lookups search and rebuild when empty. Layout tree, metadata and content rectangle
// go through getPageState, which tries the weak link and then walks the section's cached chain for
// a record with matching ids. The editable form converts stored positions to ids on request and
// updates ranges and record when they moved. Neither pageLock_ nor rangesLock_ is held during the
// cache search.
constexpr uint32_t kContainerTreeDebugFlag = 0x20;

// A length counts as its scalar value; any other length as 1.
uint32_t rangeLengthOf(const qzsdk::ElementOffset& length) {
    if (length.kind() != qzsdk::ElementOffset().kind()) return 1;
    const uint32_t value = length.value();
    // Zero counts as 1 so that the inclusive end, start + length - 1, never falls before the
    // start.
    return value == 0 ? 1 : value;
}

}  // namespace

IndexedPage::IndexedPage(std::shared_ptr<const LayoutSettings> settings, const IPageIndex& index,
                         const std::shared_ptr<PageStateSet>& pageState, uint32_t sectionId,
                         std::shared_ptr<SectionPageCache> pageCache)
    : settings_(std::move(settings)),
      pageState_(pageState),
      index_(index),
      sectionId_(sectionId),
      pageCache_(std::move(pageCache)) {
    // Without a page state the ids stay 0 and the range map stays empty.
    if (!pageState) return;
    if (auto record = pageState->getPageRecord()) {
        layoutStartId_ = record->recordKey;
        firstId_ = record->startPositionId;
        lastId_ = record->endPositionId;
    }
    // The ranges are taken at once, while the page is laid out: lookups from the reader's
    // thread then never need the page state.
    buildRanges(*pageState);
}

IndexedPage::~IndexedPage() = default;

// Returns a copy made under the lock, because setSectionIndex can rewrite the section's place from
// another thread.
IPageIndex IndexedPage::getIndex() const {
    std::lock_guard<std::mutex> lock(pageLock_);
    return index_;
}

void IndexedPage::setSectionIndex(uint32_t sectionIndex) {
    std::lock_guard<std::mutex> lock(pageLock_);
    index_.sectionIndex = sectionIndex;
}

IPage::RangeMap IndexedPage::getPositionIdRanges() const {
    std::lock_guard<std::recursive_mutex> lock(rangesLock_);
    return ranges_;
}

void IndexedPage::clearRanges() {
    std::lock_guard<std::recursive_mutex> lock(rangesLock_);
    ranges_.clear();
}

std::shared_ptr<qzsdk::IBookPositionInfo> IndexedPage::positionInfoOf(
    PageStateSet& pageState) const {
    auto section = pageState.getSectionContext();
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    // A result of 0 means success here, as in the position conversions below; any other leaves the
    // caller with null.
    if (!section || !section->getBook() || section->getBook()->getBookPositionInfo(info) != 0) {
        return nullptr;
    }
    return info;
}

void IndexedPage::buildRanges(PageStateSet& pageState) {
    auto positions = pageState.getPositionSet();
    auto info = positionInfoOf(pageState);
    // Leaves the existing ranges untouched when there is nothing to build from.
    if (!positions || !info) return;
    pageState.markInUse(true);
    RangeMap pairs;
    for (const auto& [element, range] : positions->ranges()) {
        const uint32_t startOffset = range.first.value();
        // Both ends are inclusive: offset 5 with length 3 covers 5 to 7, so the end offset is 7.
        const uint32_t endOffset = startOffset + rangeLengthOf(range.second) - 1;
        unsigned start = 0;
        unsigned end = 0;
        if (info->getPIDForPosition(
                qzsdk::Position(element, qzsdk::ElementOffset::scalar(startOffset)), start) != 0 ||
            info->getPIDForPosition(
                qzsdk::Position(element, qzsdk::ElementOffset::scalar(endOffset)), end) != 0) {
            // An element range whose start or end has no id is left out; the others still count.
            continue;
        }
        auto [at, added] = pairs.emplace(start, end);
        // Of two ranges with the same start id, the longer one wins.
        if (!added && at->second < end) at->second = end;
    }
    RangeMap merged;
    for (const auto& [start, end] : pairs) {
        if (!merged.empty()) {
            auto last = std::prev(merged.end());
            // Overlapping and adjacent ranges become one: 10-14, 15-20 and 30-35 give 10-20 and
            // 30-35. The sum is done in 64 bits because adding 1 to the largest 32-bit id would
            // wrap to 0.
            if (static_cast<uint64_t>(start) <= static_cast<uint64_t>(last->second) + 1) {
                if (last->second < end) last->second = end;
                continue;
            }
        }
        merged.emplace(start, end);
    }
    pageState.markInUse(false);
    // The map is built outside the lock and swapped in whole, so a reader sees either the old
    // ranges or the new ones.
    std::lock_guard<std::recursive_mutex> lock(rangesLock_);
    ranges_.swap(merged);
}

bool IndexedPage::containsPositionId(uint32_t positionId) {
    bool empty = false;
    {
        std::lock_guard<std::recursive_mutex> lock(rangesLock_);
        empty = ranges_.empty();
    }
    // Ranges are empty after clearRanges or a construction that found none, and are rebuilt here
    // on demand. The lock is released first, since getPageState may search the cache.
    if (empty) {
        std::shared_ptr<PageStateSet> state = getPageState();
        if (!state) return false;
        buildRanges(*state);
    }
    std::lock_guard<std::recursive_mutex> lock(rangesLock_);
    // Finds the last range starting at or before the id. With 10-20 and 30-35, id 25 steps back
    // from 30 to 10 and fails on the end 20; id 5 has no range before it.
    auto at = ranges_.upper_bound(positionId);
    if (at == ranges_.begin()) return false;
    --at;
    return at->first <= positionId && positionId <= at->second;
}

std::shared_ptr<qzlayout::IContent> IndexedPage::getLayoutTree() {
    auto state = getPageState();
    return state ? state->getLayoutTree(true) : nullptr;
}

std::shared_ptr<PageMetadata> IndexedPage::retrieveMetadata() {
    {
        std::lock_guard<std::mutex> lock(pageLock_);
        if (metadata_) return metadata_;
    }
    auto state = getPageState();
    auto made = state ? buildPageMetadata(state) : nullptr;
    if (!made) made = std::make_shared<PageMetadata>();
    std::lock_guard<std::mutex> lock(pageLock_);
    // Metadata is built without the lock, so two threads may both make one; the first stored is
    // kept and returned to both. With no page state an empty object is stored, so the result is
    // never null.
    if (!metadata_) metadata_ = std::move(made);
    return metadata_;
}

Rectangle IndexedPage::getContentRect() {
    auto state = getPageState();
    return state ? state->getContentRect() : Rectangle();
}

PageOrder IndexedPage::compareTo(const IPage& other) const {
    // Each index is copied under its own page's lock, one after the other, so two pages compared
    // in opposite directions cannot block each other.
    return comparePageIndexes(getIndex(), other.getIndex());
}

std::shared_ptr<PageStateSet> IndexedPage::findCachedPageState(bool bothIds) {
    const IPageIndex index = getIndex();
    auto entry = pageCache_ ? pageCache_->getSectionPageCache(sectionId_, false) : nullptr;
    if (!entry || !entry->firstPage) {
        logErrorf("Unable to retrieve section (index=%zu, id=%u) from cache",
                  static_cast<size_t>(index.sectionIndex), sectionId_);
        return nullptr;
    }
    // These calls are virtual: an editable page searches by the ids its stored positions convert
    // to now.
    const uint32_t first = getFirstPositionId();
    const uint32_t last = getLastPositionId();
    // Links are written under the section's chain lock; the walk reads them under it.
    auto section = entry->firstPage->getSectionContext();
    std::unique_lock<std::recursive_mutex> chain;
    if (section) chain = std::unique_lock<std::recursive_mutex>(section->getChainLock());
    for (auto cursor = entry->firstPage; cursor;
         cursor = cursor->getNextPage(PageStateSet::NavCachedLink)) {
        auto record = cursor->getPageRecord();
        if (!record) continue;
        const bool firstSame = record->startPositionId == first;
        const bool lastSame = record->endPositionId == last;
        // For a page 100-180, a record 100-175 matches when one id is enough but not when both are
        // required.
        if (bothIds ? (firstSame && lastSame) : (firstSame || lastSame)) return cursor;
    }
    logErrorf("Indexed page not present in cache (index=%zu, id=%u): firstPID=%d, lastPID=%d",
              static_cast<size_t>(index.sectionIndex), sectionId_, static_cast<int>(first),
              static_cast<int>(last));
    return nullptr;
}

std::shared_ptr<PageStateSet> IndexedPage::getPageState() {
    {
        std::lock_guard<std::mutex> lock(pageLock_);
        if (auto alive = pageState_.lock()) return alive;
    }
    // Must run after pageLock_ is released: the search calls getIndex, which takes the same
    // non-recursive mutex. The state found is not stored in the weak link.
    return findCachedPageState(false);
}

void IndexedPage::rebind(const std::shared_ptr<PageStateSet>& pageState) {
    {
        std::lock_guard<std::mutex> lock(pageLock_);
        pageState_ = pageState;
        // A null state, or one without a record, leaves the old ids in place, so the page can
        // still be looked up in the cache by them.
        if (pageState && pageState->getPageRecord()) {
            firstId_ = pageState->getPageRecord()->startPositionId;
            lastId_ = pageState->getPageRecord()->endPositionId;
        }
    }
    // The old ranges belong to the previous state; the next containsPositionId builds new ones.
    clearRanges();
}

// The editable page.

EditablePage::EditablePage(std::shared_ptr<const LayoutSettings> settings, const IPageIndex& index,
                           const std::shared_ptr<PageStateSet>& pageState, uint32_t sectionId,
                           std::shared_ptr<SectionPageCache> pageCache)
    : IndexedPage(std::move(settings), index, pageState, sectionId, std::move(pageCache)) {
    if (!pageState) return;
    positionInfo_ = positionInfoOf(*pageState);
    if (!positionInfo_) return;
    qzsdk::Position first;
    qzsdk::Position last;
    // A position that cannot be converted stays default-constructed.
    if (positionInfo_->getPositionForPID(firstId_, first) == 0) first_ = first;
    if (positionInfo_->getPositionForPID(lastId_, last) == 0) last_ = last;
}

bool EditablePage::toId(const qzsdk::Position& position, uint32_t& id) {
    unsigned value = 0;
    // On failure the caller's id is left unchanged.
    if (!positionInfo_ || positionInfo_->getPIDForPosition(position, value) != 0) return false;
    id = value;
    return true;
}

uint32_t EditablePage::getFirstPositionId() {
    uint32_t id = 0;
    if (toId(first_, id)) return id;
    logErrorf("ConvertToPositionID failure (index=%zu, id=%u) from cache",
              static_cast<size_t>(getIndex().sectionIndex), sectionId_);
    return 0;
}

uint32_t EditablePage::getLastPositionId() {
    uint32_t id = 0;
    if (toId(last_, id)) return id;
    logErrorf("ConvertToPositionID failure (index=%zu, id=%u) from cache",
              static_cast<size_t>(getIndex().sectionIndex), sectionId_);
    return 0;
}

void EditablePage::refresh(PageStateSet& pageState) {
    uint32_t first = 0;
    uint32_t last = 0;
    if (!toId(first_, first) || !toId(last_, last)) return;
    // firstId_ and lastId_ hold the ids last applied, so unchanged ids cost no rebuild. If an
    // earlier insertion moves a page from 100-180 to 120-200, the ranges, the stored ids and the
    // record all change.
    if (first == firstId_ && last == lastId_) return;
    buildRanges(pageState);
    firstId_ = first;
    lastId_ = last;
    if (auto record = pageState.getPageRecord()) {
        // The record takes the new ids too, because findCachedPageState compares records with the
        // page's current ids.
        record->startPositionId = first;
        record->endPositionId = last;
    }
}

std::shared_ptr<PageStateSet> EditablePage::getPageState() {
    std::shared_ptr<PageStateSet> state;
    {
        std::lock_guard<std::mutex> lock(pageLock_);
        state = pageState_.lock();
    }
    // An evicted link is replaced only by a state matching both ids, stricter than the base class,
    // which accepts either.
    if (!state) state = findCachedPageState(true);
    if (state) refresh(*state);
    return state;
}

void EditablePage::onSectionIndexChanged(uint32_t sectionIndex) {
    (void)sectionIndex;
    // The ranges are dropped rather than shifted; the next containsPositionId rebuilds them
    // through the book's position info.
    clearRanges();
}

bool isLayoutTreeRenderingEnabled() {
    return !isDebugFlagEnabled(kContainerTreeDebugFlag);
}

}  // namespace qz::Layout
