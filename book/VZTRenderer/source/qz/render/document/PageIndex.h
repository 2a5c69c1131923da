// The page index of one pagination of a book: per section of the reading order, the pages it
// has in order and the book positions each page covers, filled page by page in the background
// and read by the reader's thread; and the immutable snapshot of it handed to callers.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace qzsdk {
class IReadingOrder;
}

namespace qz {

class IContentLayoutParams;
class LayoutSettings;
class PageStateSet;
class SectionPageCache;
class SnippetGenerator;

namespace Layout {

// The name of one indexed page: the layout key of the index that made it (0: no page), the
// section's place in the reading order and the page's place in its section. A key of 0 with
// the other fields filled names a page that is not indexed yet.
struct IPageIndex {
    uint64_t layoutKey = 0;
    uint32_t sectionIndex = 0;
    int32_t pageIndex = 0;

    bool isValid() const { return layoutKey != 0; }
    bool operator==(const IPageIndex& other) const {
        return isValid() && other.isValid() && layoutKey == other.layoutKey &&
               sectionIndex == other.sectionIndex && pageIndex == other.pageIndex;
    }
    // An invalid index comes before every valid one; valid ones go by section, then page.
    bool operator<(const IPageIndex& other) const {
        if (!other.isValid()) return false;
        if (!isValid()) return true;
        if (sectionIndex != other.sectionIndex) return sectionIndex < other.sectionIndex;
        return pageIndex < other.pageIndex;
    }
};

enum PageOrder : int32_t {
    OnlySecondValid = 0,
    OnlyFirstValid = 1,
    NeitherValid = 2,
    Before = 3,
    After = 4,
    Same = 5,
};

// The order of two page indexes.
PageOrder comparePageIndexes(const IPageIndex& first, const IPageIndex& second);

// The layout key of an index over these settings: their cache-key hash in the lower 32 bits.
uint64_t layoutKeyOf(const LayoutSettings& settings);

enum SectionIndexState : int32_t {
    NotIndexed = 0,
    Partial = 1,
    EndReached = 2,
    BeginningReached = 3,
    InProgress = 4,
    Complete = 5,
    Failed = 6,
};

class ISectionIndex {
  public:
    virtual ~ISectionIndex() = default;
    virtual int32_t getState() const = 0;
    virtual int32_t getFirstPageIndex() const = 0;
    virtual int32_t getLastPageIndex() const = 0;
    virtual uint32_t getPageCount() const = 0;
};

class IDocumentIndex {
  public:
    virtual ~IDocumentIndex() = default;
    virtual bool isIndexing() const = 0;
    virtual uint32_t getPageCount() const = 0;
    virtual uint64_t getLayoutKey() const = 0;
    virtual uint32_t getSectionCount() const = 0;
    // The section at a reading-order index; std::out_of_range past the end.
    virtual const ISectionIndex& getSection(uint32_t index) const = 0;
};

class IPage;

// The indexed pages of one section of the reading order.
class IndexedSection : public ISectionIndex {
  public:
    using PagePtr = std::shared_ptr<IPage>;

    IndexedSection(std::shared_ptr<const LayoutSettings> settings, uint32_t sectionIndex,
                   uint32_t sectionId);
    // As above, with the settings' layout key already worked out: every section of a document
    // shares its document's.
    IndexedSection(std::shared_ptr<const LayoutSettings> settings, uint64_t layoutKey,
                   uint32_t sectionIndex, uint32_t sectionId);
    ~IndexedSection() override;
    IndexedSection(const IndexedSection&) = delete;
    IndexedSection& operator=(const IndexedSection&) = delete;

    int32_t getState() const override;
    int32_t getFirstPageIndex() const override;
    int32_t getLastPageIndex() const override;
    uint32_t getPageCount() const override;

    void setState(int32_t state);
    bool isComplete() const { return getState() == Complete; }
    void setInUse(bool inUse);
    bool isInUse() const;
    const std::shared_ptr<const LayoutSettings>& getLayoutSettings() const { return settings_; }
    uint64_t getLayoutKey() const { return layoutKey_; }
    uint32_t getSectionIndex() const;
    uint32_t getSectionId() const { return sectionId_; }
    // The new place in the reading order, written into every page's index too.
    void setSectionIndex(uint32_t index);

    PagePtr getPage(int32_t pageIndex) const;
    PagePtr getPage(const IPageIndex& index) const;
    // The indexed page holding the position id; null when none does.
    PagePtr getPageContaining(uint32_t positionId) const;
    PagePtr appendPage(const std::shared_ptr<PageStateSet>& pageState,
                       const std::shared_ptr<SectionPageCache>& pageCache);
    PagePtr prependPage(const std::shared_ptr<PageStateSet>& pageState,
                        const std::shared_ptr<SectionPageCache>& pageCache);
    // Lets an indexed page refer to another page state.
    void rebindPage(const PagePtr& page, const std::shared_ptr<PageStateSet>& pageState);
    // No pages, state NotIndexed.
    void reset();
    // Content from the position id on changed: the page holding it (and with dropPrevious the
    // one before it) and every later page are dropped.
    void truncateFrom(uint32_t positionId, bool dropPrevious);
    // A copy of the page list, in order.
    std::vector<PagePtr> getPages() const;
    // The first and last page index and the page count, read together.
    void readPageSpan(int32_t& first, int32_t& last, uint32_t& count) const;

  private:
    PagePtr makePage(int32_t pageIndex, const std::shared_ptr<PageStateSet>& pageState,
                     const std::shared_ptr<SectionPageCache>& pageCache);
    int32_t firstIndexLocked() const { return -pagesBefore_; }
    PagePtr pageAtLocked(int32_t pageIndex) const;

    std::shared_ptr<const LayoutSettings> settings_;
    uint64_t layoutKey_;
    uint32_t sectionIndex_;
    const uint32_t sectionId_;
    mutable std::recursive_mutex pagesLock_;
    std::vector<PagePtr> pages_;
    int32_t pagesBefore_ = 0;
    mutable std::mutex stateLock_;
    bool inUse_ = false;
    int32_t state_ = NotIndexed;
};

// The live page index of one pagination of a book.
class IndexedDocument : public IDocumentIndex {
  public:
    using SectionPtr = std::shared_ptr<IndexedSection>;
    using SectionList = std::vector<SectionPtr>;

    // An empty index over the settings (shared with its sections).
    explicit IndexedDocument(std::shared_ptr<const LayoutSettings> settings);
    // The first pass: the walker's pages in reading order, section by section, until the
    // parameters' page limit; every section it reaches is complete.
    IndexedDocument(std::shared_ptr<const LayoutSettings> settings, SnippetGenerator& walker,
                    const std::shared_ptr<SectionPageCache>& pageCache,
                    const IContentLayoutParams& params);
    ~IndexedDocument() override;
    IndexedDocument(const IndexedDocument&) = delete;
    IndexedDocument& operator=(const IndexedDocument&) = delete;

    bool isIndexing() const override;
    uint32_t getPageCount() const override;
    uint64_t getLayoutKey() const override;
    uint32_t getSectionCount() const override;
    const ISectionIndex& getSection(uint32_t index) const override;
    virtual SectionList getSections() const;

    void setIndexing(bool indexing);
    SectionPtr getSectionAt(uint32_t index) const;
    SectionPtr findSectionById(uint32_t sectionId) const;
    std::shared_ptr<IPage> getPage(const IPageIndex& index) const;
    // One section per reading-order place: known sections keep their pages.
    void rebuildSections(qzsdk::IReadingOrder& order);
    // An empty section of the same id takes the place of the section at the index.
    void resetSection(uint32_t index);
    // Installs a section list made elsewhere (the first indexing pass).
    void replaceSections(SectionList sections);
    const std::shared_ptr<const LayoutSettings>& getLayoutSettings() const { return settings_; }

  private:
    std::shared_ptr<const LayoutSettings> settings_;
    uint64_t layoutKey_;
    mutable std::mutex indexingLock_;
    bool indexing_ = false;
    mutable uint32_t cachedTotal_ = 0;
    mutable bool cachedTotalValid_ = false;
    mutable std::mutex sectionsLock_;
    SectionList sections_;
};

// Four values copied from one indexed section.
class SectionIndex : public ISectionIndex {
  public:
    SectionIndex(int32_t state, int32_t first, int32_t last, uint32_t count)
        : state_(state), first_(first), last_(last), count_(count) {}
    int32_t getState() const override { return state_; }
    int32_t getFirstPageIndex() const override { return first_; }
    int32_t getLastPageIndex() const override { return last_; }
    uint32_t getPageCount() const override { return count_; }

  private:
    int32_t state_;
    int32_t first_;
    int32_t last_;
    uint32_t count_;
};

// A snapshot of an index, owned by whoever asked for it.
class DocumentIndex : public IDocumentIndex {
  public:
    explicit DocumentIndex(const IndexedDocument& document);
    bool isIndexing() const override { return indexing_; }
    uint32_t getPageCount() const override { return pageCount_; }
    uint64_t getLayoutKey() const override { return layoutKey_; }
    uint32_t getSectionCount() const override {
        return static_cast<uint32_t>(sections_.size());
    }
    const ISectionIndex& getSection(uint32_t index) const override { return sections_.at(index); }

  private:
    uint64_t layoutKey_;
    bool indexing_;
    uint32_t pageCount_;
    std::vector<SectionIndex> sections_;
};

}  // namespace Layout
}  // namespace qz
