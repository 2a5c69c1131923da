// The renderer's pages of each section it has laid out: per section, its render context and the
// first page state set, from which the section's chain of pages hangs. Sections far from the
// page being read are evicted into the persistent page cache, which is loaded from and saved to
// the book's pagination cache file, and restored from there without layout.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qzsdk/Position.h"

namespace qzsdk {
class __PositionSet;
}

namespace qz {

class DocRenderImpl;
class LayoutSettings;
class PageCacheIdTranslator;
class PageStateSet;
class PersistentPageCache;
class RenderDocSection;

// The name of the pagination cache folder inside the document's cache directory.
inline constexpr const char* kPaginationCacheFolder = ".pagination.cache";

// The render context of a section of the renderer's book; null when the book has no such
// section.
std::shared_ptr<RenderDocSection> makeRenderSection(DocRenderImpl* renderer, uint32_t sectionId);

// One section's entry of the section page cache. An entry with pin count 0 may be evicted; a
// placeholder only carries a pin and has no pages yet.
struct SectionPageCacheEntry {
    std::shared_ptr<RenderDocSection> section;
    uint32_t sectionId = 0;
    unsigned pinCount = 0;
    bool placeholder = false;
    std::shared_ptr<PageStateSet> firstPage;
    // The thread that added the entry, which lays its pages out.
    std::thread::id maker;
};

// Lays a section out when the cache is asked for one it neither holds nor can restore: the
// renderer's preloader does it. The answer is the laid-out section's entry (no section when it
// could not be laid out); the cache adds it.
class SectionLayoutRequester {
  public:
    virtual ~SectionLayoutRequester() = default;
    virtual SectionPageCacheEntry layoutSection(DocRenderImpl* renderer, uint32_t sectionId) = 0;
};

class SectionPageCache : public std::enable_shared_from_this<SectionPageCache> {
  public:
    using Entry = SectionPageCacheEntry;

    // With persistence off no file is ever read or written.
    static std::shared_ptr<SectionPageCache> create(DocRenderImpl* renderer, bool persistent);
    SectionPageCache(DocRenderImpl* renderer, bool persistent);
    ~SectionPageCache();
    SectionPageCache(const SectionPageCache&) = delete;
    SectionPageCache& operator=(const SectionPageCache&) = delete;

    DocRenderImpl* getRenderer() const { return renderer_; }

    // The pagination cache file.
    void setCacheDirectory(const std::string& directory);
    void settingsChanged(const LayoutSettings* settings);
    // Writes the file; false when it was due and could not be written.
    bool save();
    void discardPersistent();
    std::string getFilePath() const;
    std::shared_ptr<PersistentPageCache> getPersistentCache() const;

    // Sections.
    std::shared_ptr<RenderDocSection> getSection(uint32_t sectionId, bool restoreOrLayout);
    std::shared_ptr<PageStateSet> getFirstPageState(
        const std::shared_ptr<RenderDocSection>& section, bool layOutIfMissing);
    std::shared_ptr<PageStateSet> paginateFrom(const std::shared_ptr<RenderDocSection>& section,
                                               const qzsdk::Position& start, int flags,
                                               const qzsdk::Position& reference);
    void addSection(const Entry& entry, bool replace);
    bool removeSection(uint32_t sectionId, bool drop);
    void pinSection(uint32_t sectionId);
    void unpinSection(uint32_t sectionId);
    bool restoreFromPersistent(uint32_t sectionId);
    // Runs the function on a copy of every entry, in queue order, without the cache's lock.
    void forEachSection(const std::function<void(const Entry&)>& function);
    void compactAllPages();
    // Every page whose positions meet the set (every page for null) is drawn again.
    void invalidateRenderingCache(const std::shared_ptr<qzsdk::__PositionSet>& positions);
    // The pages drop their decoration maps; the next drawing collects them anew.
    void invalidateDecorationMap();
    size_t entryCount() const;

    // Who lays out a section that getSection needs; without one (null) the section's render
    // context is made at once on the calling thread.
    void setSectionLayoutRequester(std::shared_ptr<SectionLayoutRequester> requester);
    // The renderer tells the cache the section of the page it shows (0: none); eviction keeps
    // the sections near it. The cache never asks the renderer, whose page lock is taken before
    // the cache's.
    void setCurrentSection(uint32_t sectionId);

    // What the renderer's navigation uses: the section's entry, restored from the persistent
    // cache or made with the section's render context when create is set (the entry is shared
    // with the queue while it is cached); its first page, laid out when missing and asked; a
    // page laid out from a start position; dropping a section's pages; dropping every entry.
    std::shared_ptr<Entry> getSectionPageCache(uint32_t sectionId, bool create);
    std::shared_ptr<PageStateSet> getFirstPageState(Entry& entry, bool create);
    std::shared_ptr<PageStateSet> layoutPageFrom(Entry& entry, const qzsdk::Position& start);
    bool releaseSection(uint32_t sectionId);
    void reset();
    // Drops every entry. With settings, the cache takes them (saving the pages of the old ones)
    // and keeps the records read for them; without, it forgets every record read as well.
    void resetFor(const LayoutSettings* settings);
    // Forgets the records read from the file (the file stays). Safe from any thread: when
    // another thread holds the cache, they are forgotten at the cache's next use of them.
    void discardMemoryState();

  private:
    using EntryPtr = std::shared_ptr<Entry>;
    // An evicted section's context and pages, until the thread that made them lets them go.
    struct LeftPages {
        std::shared_ptr<RenderDocSection> section;
        std::shared_ptr<PageStateSet> firstPage;
        std::thread::id maker;
    };
    EntryPtr findEntry(uint32_t sectionId) const;
    void evict();
    void evictEntry(Entry& entry);
    // Under the lock: the evicted pages the calling thread made, and the oldest past the
    // limit, into `letGo`, which the caller lets go of once it has left the lock.
    void takeLeftPages(std::vector<LeftPages>& letGo);
    void persistSection(const Entry& entry);
    int64_t currentSectionNumber() const;
    void loadFile(const std::string& folder);
    Entry requestSectionLayout(uint32_t sectionId);
    void applyPendingDiscard() const;
    // Links the page into the cached chain from first, after the last page that ends before
    // the page begins.
    static void linkPageAfter(const std::shared_ptr<PageStateSet>& first,
                              const std::shared_ptr<PageStateSet>& page);

    mutable std::recursive_mutex lock_;
    std::deque<EntryPtr> entries_;
    // Pages of a section are many small blocks from the allocator arena of the thread that
    // laid them out. Freed by another thread, each goes back to that arena under its lock,
    // which the maker, laying out its next section meanwhile, takes for every block of its
    // own: an evicted section made elsewhere waits (at most kLeftSections do) for its maker's
    // next added section instead.
    static constexpr size_t kLeftSections = 2;
    std::vector<LeftPages> left_;
    uint32_t lookupId_ = 0;
    bool lookupActive_ = false;
    uint64_t settingsHash_ = 0;
    std::string folderPath_;
    std::string filePath_;
    // Mutable: a discard asked for from another thread lands at the next lookup.
    mutable std::shared_ptr<PersistentPageCache> persistent_;
    mutable std::atomic<bool> discardPending_{false};
    std::shared_ptr<const PageCacheIdTranslator> ids_;
    bool persistentEnabled_;
    uint32_t lastAddedId_ = 0;
    std::atomic<uint32_t> currentSectionId_{0};
    std::shared_ptr<SectionLayoutRequester> layoutRequester_;
    DocRenderImpl* renderer_;
};

using SectionPageCacheData = SectionPageCache::Entry;

}  // namespace qz
