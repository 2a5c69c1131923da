// The live page index: sections with their pages, the page holding a position id, truncation
// after edits, the section list over the reading order, and the snapshot.
#include "qz/render/document/PageIndex.h"

#include <stdexcept>

#include "model/ReadingOrderWrapper.h"
#include "qz/render/document/PageIndexPage.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/base/RenderLog.h"

namespace qz::Layout {

namespace {

// How far on each side of the candidate page the exact search looks.
constexpr int32_t kContainingWindow = 6;

}  // namespace

// Holds the page index of a document for one set of layout settings: a list of sections, each with
// its pages in reading order. Pages are numbered from 0 and can be added at both ends, so pages
// put in front get negative indexes and existing numbers never shift. A page index also carries
// the layout key, which keeps numbers of different layouts apart. Sections and document guard
// their lists with their own locks, and DocumentIndex copies the numbers out so that readers need
// no lock afterwards.
PageOrder comparePageIndexes(const IPageIndex& first, const IPageIndex& second) {
    if (first.isValid() && second.isValid()) {
        if (first == second) return Same;
        return first < second ? Before : After;
    }
    if (first.isValid()) return OnlyFirstValid;
    return second.isValid() ? OnlySecondValid : NeitherValid;
}

// Equal settings must give equal keys, since IndexedDocument::getPage() rejects an index whose key
// differs from its own.
uint64_t layoutKeyOf(const LayoutSettings& settings) {
    return static_cast<uint64_t>(settings.hash(true));
}

// Sections.

IndexedSection::IndexedSection(std::shared_ptr<const LayoutSettings> settings,
                               uint32_t sectionIndex, uint32_t sectionId)
    : IndexedSection(settings, settings ? layoutKeyOf(*settings) : 0, sectionIndex, sectionId) {}

// Takes a key worked out beforehand, so that a document hashes its settings once and not again for
// each section.
IndexedSection::IndexedSection(std::shared_ptr<const LayoutSettings> settings, uint64_t layoutKey,
                               uint32_t sectionIndex, uint32_t sectionId)
    : settings_(std::move(settings)),
      layoutKey_(layoutKey),
      sectionIndex_(sectionIndex),
      sectionId_(sectionId) {}

IndexedSection::~IndexedSection() = default;

int32_t IndexedSection::getState() const {
    // State has a lock of its own and its accessors never take pagesLock_. That is why
    // truncateFrom() may call setState() while holding pagesLock_.
    std::lock_guard<std::mutex> lock(stateLock_);
    return state_;
}

void IndexedSection::setState(int32_t state) {
    std::lock_guard<std::mutex> lock(stateLock_);
    state_ = state;
}

void IndexedSection::setInUse(bool inUse) {
    std::lock_guard<std::mutex> lock(stateLock_);
    inUse_ = inUse;
}

bool IndexedSection::isInUse() const {
    std::lock_guard<std::mutex> lock(stateLock_);
    return inUse_;
}

int32_t IndexedSection::getFirstPageIndex() const {
    std::lock_guard<std::recursive_mutex> lock(pagesLock_);
    return firstIndexLocked();
}

int32_t IndexedSection::getLastPageIndex() const {
    std::lock_guard<std::recursive_mutex> lock(pagesLock_);
    if (pages_.empty()) return firstIndexLocked();
    // With 5 pages, 2 of them in front of index 0, the slots 0 to 4 hold the indexes -2 to 2, and
    // 5 - 2 - 1 = 2 is the last. An empty section answers its first index here too, so the page
    // count is what tells it from one with a single page.
    return static_cast<int32_t>(pages_.size()) - pagesBefore_ - 1;
}

uint32_t IndexedSection::getPageCount() const {
    std::lock_guard<std::recursive_mutex> lock(pagesLock_);
    return static_cast<uint32_t>(pages_.size());
}

uint32_t IndexedSection::getSectionIndex() const {
    std::lock_guard<std::recursive_mutex> lock(pagesLock_);
    return sectionIndex_;
}

void IndexedSection::setSectionIndex(uint32_t index) {
    std::lock_guard<std::recursive_mutex> lock(pagesLock_);
    sectionIndex_ = index;
    // Pages store the section index they were made with, so each one is updated and then notified.
    // Otherwise their own indexes would lead to the wrong section after a reordering.
    for (const PagePtr& page : pages_) {
        if (auto* indexed = dynamic_cast<IndexedPage*>(page.get())) indexed->setSectionIndex(index);
        page->onSectionIndexChanged(index);
    }
}

// The caller holds pagesLock_. Adding pagesBefore_ turns an index into a slot: with 2 pages in
// front, index -2 is slot 0 and index 0 is slot 2. The sum is 64 bits wide so that an extreme
// index cannot overflow, and indexes outside the section give null.
IndexedSection::PagePtr IndexedSection::pageAtLocked(int32_t pageIndex) const {
    const int64_t at = static_cast<int64_t>(pageIndex) + pagesBefore_;
    if (at < 0 || at >= static_cast<int64_t>(pages_.size())) return nullptr;
    return pages_[static_cast<size_t>(at)];
}

IndexedSection::PagePtr IndexedSection::getPage(int32_t pageIndex) const {
    std::lock_guard<std::recursive_mutex> lock(pagesLock_);
    return pageAtLocked(pageIndex);
}

IndexedSection::PagePtr IndexedSection::getPage(const IPageIndex& index) const {
    return index.isValid() ? getPage(index.pageIndex) : nullptr;
}

void IndexedSection::readPageSpan(int32_t& first, int32_t& last, uint32_t& count) const {
    std::lock_guard<std::recursive_mutex> lock(pagesLock_);
    // The getters lock again, which works because pagesLock_ is recursive. Holding it across all
    // three makes first, last and count describe the same moment.
    first = getFirstPageIndex();
    last = getLastPageIndex();
    count = getPageCount();
}

std::vector<IndexedSection::PagePtr> IndexedSection::getPages() const {
    std::lock_guard<std::recursive_mutex> lock(pagesLock_);
    return pages_;
}

IndexedSection::PagePtr IndexedSection::getPageContaining(uint32_t positionId) const {
    std::lock_guard<std::recursive_mutex> lock(pagesLock_);
    if (pages_.empty()) return nullptr;
    PagePtr candidate;
    for (const PagePtr& page : pages_) {
        // Stops at the first page that ends at or after the id or starts beyond it. With pages
        // 10-19 and 25-30, id 22 falls in the gap and makes the second page the candidate, which
        // the exact search below then checks.
        if (positionId < page->getFirstPositionId() || positionId <= page->getLastPositionId()) {
            candidate = page;
            break;
        }
    }
    if (!candidate) {
        PagePtr last = pages_.back();
        // The id lies past the end of each page's range, so only the last page is asked, and a
        // miss here is an ordinary null without a log entry.
        return last->containsPositionId(positionId) ? last : nullptr;
    }
    const int32_t k = candidate->getIndex().pageIndex;
    // Looks at the candidate k first, then at k + 1, k - 1, k + 2, k - 2 and so on up to 5 pages
    // away. Slots outside the section give null and are passed over.
    for (int32_t i = 0; i < kContainingWindow; ++i) {
        if (PagePtr page = pageAtLocked(k + i); page && page->containsPositionId(positionId)) {
            return page;
        }
        if (i == 0) continue;
        if (PagePtr page = pageAtLocked(k - i); page && page->containsPositionId(positionId)) {
            return page;
        }
    }
    logErrorf("IndexedSection::getPageContaining could not find indexed page at %u", positionId);
    return nullptr;
}

IndexedSection::PagePtr IndexedSection::makePage(int32_t pageIndex,
                                                 const std::shared_ptr<PageStateSet>& pageState,
                                                 const std::shared_ptr<SectionPageCache>& pageCache) {
    // Both kinds of page get the same index, built from layout key, section index and page number;
    // the settings only decide which class is made.
    const IPageIndex index{layoutKey_, sectionIndex_, pageIndex};
    if (settings_ && settings_->switchH) {
        return std::make_shared<EditablePage>(settings_, index, pageState, sectionId_, pageCache);
    }
    return std::make_shared<IndexedPage>(settings_, index, pageState, sectionId_, pageCache);
}

IndexedSection::PagePtr IndexedSection::appendPage(
    const std::shared_ptr<PageStateSet>& pageState,
    const std::shared_ptr<SectionPageCache>& pageCache) {
    std::lock_guard<std::recursive_mutex> lock(pagesLock_);
    // The page has to be made before the duplicate test, which needs its first position id. Its
    // index follows the last one: 5 pages with 2 in front give index 3.
    PagePtr page =
        makePage(static_cast<int32_t>(pages_.size()) - pagesBefore_, pageState, pageCache);
    // A page the section already ends with is not indexed twice (0: a page without positions).
    if (!pages_.empty() && page->getFirstPositionId() != 0 &&
        pages_.back()->getFirstPositionId() == page->getFirstPositionId()) {
        logErrorf("IndexedSection::appendPage: page at %u is indexed already",
                  page->getFirstPositionId());
        // The caller gets the page already indexed, and the new one is dropped, so the returned
        // page need not hold the state set passed in.
        return pages_.back();
    }
    pages_.push_back(page);
    return page;
}

IndexedSection::PagePtr IndexedSection::prependPage(
    const std::shared_ptr<PageStateSet>& pageState,
    const std::shared_ptr<SectionPageCache>& pageCache) {
    std::lock_guard<std::recursive_mutex> lock(pagesLock_);
    // The first page put in front gets index -1, the next one -2, and so on.
    PagePtr page = makePage(-(pagesBefore_ + 1), pageState, pageCache);
    // A page the section already starts with is not indexed twice.
    if (!pages_.empty() && page->getFirstPositionId() != 0 &&
        pages_.front()->getFirstPositionId() == page->getFirstPositionId()) {
        logErrorf("IndexedSection::prependPage: page at %u is indexed already",
                  page->getFirstPositionId());
        return pages_.front();
    }
    // The count grows together with the insertion at slot 0, under one lock. If only one of them
    // happened, pageAtLocked() would return the neighbour of each page asked for.
    ++pagesBefore_;
    pages_.insert(pages_.begin(), page);
    return page;
}

void IndexedSection::rebindPage(const PagePtr& page,
                                const std::shared_ptr<PageStateSet>& pageState) {
    if (auto* indexed = dynamic_cast<IndexedPage*>(page.get())) indexed->rebind(pageState);
}

void IndexedSection::reset() {
    // The state lock is released again before pagesLock_ is taken, so the two are not nested here.
    setState(NotIndexed);
    std::lock_guard<std::recursive_mutex> lock(pagesLock_);
    pages_.clear();
    // With no pages in front, the next appended page starts again at index 0.
    pagesBefore_ = 0;
}

void IndexedSection::truncateFrom(uint32_t positionId, bool dropPrevious) {
    std::lock_guard<std::recursive_mutex> lock(pagesLock_);
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (!pages_[i]->containsPositionId(positionId)) continue;
        // Everything from the cut on is dropped, including later pages. With indexes -2 to 2 and
        // the position in slot 3, dropPrevious cuts at slot 2: the pages -2 and -1 stay, and the
        // next append gets 2 - 2 = 0. On the first page there is no previous one to drop.
        const size_t cut = dropPrevious && i > 0 ? i - 1 : i;
        pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(cut), pages_.end());
        // The pages kept are found under their stored indexes: the count of pages before
        // index 0 stays, and the next appended page follows the last one kept.
        if (pages_.empty()) pagesBefore_ = 0;
        break;
    }
    setState(pages_.empty() ? NotIndexed : Partial);
}

// Documents.

IndexedDocument::IndexedDocument(std::shared_ptr<const LayoutSettings> settings)
    : settings_(std::move(settings)), layoutKey_(settings_ ? layoutKeyOf(*settings_) : 0) {}

IndexedDocument::~IndexedDocument() = default;

bool IndexedDocument::isIndexing() const {
    std::lock_guard<std::mutex> lock(indexingLock_);
    return indexing_;
}

void IndexedDocument::setIndexing(bool indexing) {
    std::lock_guard<std::mutex> lock(indexingLock_);
    indexing_ = indexing;
    // Starting to index makes the cached total stale; stopping needs no change, since no total is
    // cached while indexing runs.
    if (indexing) cachedTotalValid_ = false;
}

uint32_t IndexedDocument::getPageCount() const {
    // The locks are taken in the order indexingLock_, sectionsLock_, then each section's
    // pagesLock_. Code that needs several of them has to keep this order to avoid a deadlock.
    std::lock_guard<std::mutex> indexing(indexingLock_);
    std::lock_guard<std::mutex> list(sectionsLock_);
    if (cachedTotalValid_) return cachedTotal_;
    uint32_t total = 0;
    for (const SectionPtr& section : sections_) total += section->getPageCount();
    // While indexing runs, sections are still growing, so the sum is returned but not kept.
    if (!indexing_) {
        cachedTotal_ = total;
        cachedTotalValid_ = true;
    }
    return total;
}

uint64_t IndexedDocument::getLayoutKey() const {
    return layoutKey_;
}

uint32_t IndexedDocument::getSectionCount() const {
    std::lock_guard<std::mutex> lock(sectionsLock_);
    return static_cast<uint32_t>(sections_.size());
}

const ISectionIndex& IndexedDocument::getSection(uint32_t index) const {
    // The list is written by other threads: it is read under its lock.
    std::lock_guard<std::mutex> lock(sectionsLock_);
    // An index past the end throws std::out_of_range here, whereas getSectionAt() answers null.
    return *sections_.at(index);
}

IndexedDocument::SectionList IndexedDocument::getSections() const {
    std::lock_guard<std::mutex> lock(sectionsLock_);
    // The copy shares ownership of the sections, so a caller can walk it without the lock while
    // the document's list is replaced.
    return sections_;
}

IndexedDocument::SectionPtr IndexedDocument::getSectionAt(uint32_t index) const {
    std::lock_guard<std::mutex> lock(sectionsLock_);
    return index < sections_.size() ? sections_[index] : nullptr;
}

IndexedDocument::SectionPtr IndexedDocument::findSectionById(uint32_t sectionId) const {
    std::lock_guard<std::mutex> lock(sectionsLock_);
    for (const SectionPtr& section : sections_) {
        if (section->getSectionId() == sectionId) return section;
    }
    return nullptr;
}

std::shared_ptr<IPage> IndexedDocument::getPage(const IPageIndex& index) const {
    // Page numbers mean something only within one layout, so an index made under other settings is
    // refused instead of finding some unrelated page.
    if (!index.isValid() || index.layoutKey != getLayoutKey()) return nullptr;
    SectionPtr section = getSectionAt(index.sectionIndex);
    return section ? section->getPage(index.pageIndex) : nullptr;
}

void IndexedDocument::rebuildSections(qzsdk::IReadingOrder& order) {
    const unsigned count = order.getSectionCount();
    SectionList made;
    made.reserve(count);
    for (unsigned n = 0; n < count; ++n) {
        const uint32_t id = order.getSection(static_cast<int>(n));
        // Sections are matched by id, so one that only moved keeps its pages. If the list holds
        // ids 7 and 9 and the order now says 9, 12, then 9 moves to index 0 with its pages, 12
        // starts empty and 7 is dropped.
        SectionPtr section = findSectionById(id);
        if (section) {
            section->setSectionIndex(n);
        } else {
            section = std::make_shared<IndexedSection>(settings_, layoutKey_, n, id);
        }
        made.push_back(std::move(section));
    }
    replaceSections(std::move(made));
}

void IndexedDocument::resetSection(uint32_t index) {
    std::lock_guard<std::mutex> lock(sectionsLock_);
    if (index >= sections_.size()) return;
    // Puts a new, empty section with the same id in place instead of emptying the old one, so
    // whoever still holds the old section keeps its pages.
    sections_[index] = std::make_shared<IndexedSection>(settings_, layoutKey_, index,
                                                        sections_[index]->getSectionId());
}

void IndexedDocument::replaceSections(SectionList sections) {
    std::lock_guard<std::mutex> lock(sectionsLock_);
    // After the swap the parameter holds the old list. It is destroyed after the lock guard, so
    // old sections are released outside the lock.
    sections_.swap(sections);
}

// The snapshot.

DocumentIndex::DocumentIndex(const IndexedDocument& document)
    : layoutKey_(document.getLayoutKey()),
      indexing_(document.isIndexing()),
      pageCount_(document.getPageCount()) {
    // Working on a copy of the list means sectionsLock_ is not held while each section's own locks
    // are taken.
    const IndexedDocument::SectionList sections = document.getSections();
    sections_.reserve(sections.size());
    for (const auto& section : sections) {
        const int32_t state = section->getState();
        int32_t first = 0;
        int32_t last = 0;
        uint32_t count = 0;
        // First, last and count are read under one lock and so agree with each other; the state is
        // read separately and may be slightly older.
        section->readPageSpan(first, last, count);
        sections_.emplace_back(state, first, last, count);
    }
}

}  // namespace qz::Layout
