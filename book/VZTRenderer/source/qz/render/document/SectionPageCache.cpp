// The section page cache: its queue of section entries, pins and eviction into the persistent
// page cache, restoring sections from there, and the pagination cache file's place, loading and
// saving.
#include "qz/render/document/SectionPageCache.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/PageRecordCodec.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/PersistentCache.h"
#include "qz/render/document/PersistentPageCache.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/layout/DocumentPage.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/base/RenderLog.h"
#include "qz/render/tree/PageQueries.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"

namespace qz {

// Keeps the laid-out sections of a document as a queue of entries in memory and moves those far
// from the current section into a persistent page cache, whose file is named after the hash of the
// layout settings. A lookup tries the entries, then the persistent cache, and then has the section
// made. New entries pass through addSection, which also runs the eviction. The queue, the paths
// and the persistent cache share one recursive lock, because methods that hold it call others that
// take it again. makeRenderSection supplies the section object, or null when the renderer,
// document, book or section cannot be reached.
std::shared_ptr<RenderDocSection> makeRenderSection(DocRenderImpl* renderer, uint32_t sectionId) {
    IDocument* document = renderer != nullptr ? renderer->getDocument() : nullptr;
    std::shared_ptr<qzsdk::IDigitalBook> book =
        document != nullptr ? document->getSharedDigitalBook() : nullptr;
    std::shared_ptr<qzsdk::IBookContent> content;
    std::shared_ptr<qzsdk::IDocSection> docSection;
    // The order matters: each call fills the pointer that the next test relies on, and an answer
    // of 0 means success.
    if (!book || book->getBookContent(content) != 0 || !content ||
        content->getDocSection(docSection, sectionId) != 0 || !docSection) {
        return nullptr;
    }
    // The renderer cannot be null here, since a book was found through it.
    auto section = std::make_shared<RenderDocSection>(renderer, book, renderer->getLayoutSettings(),
                                                      renderer->getRenderProperties(), docSection);
    section->attachRenderer(true, renderer->getLayoutSettings(), nullptr);
    return section;
}

namespace {

uint64_t settingsHashOf(const DocRenderImpl* renderer) {
    auto settings = renderer != nullptr ? renderer->getLayoutSettings() : nullptr;
    // 0 stands for "no settings", and settingsChanged relies on it to skip saving.
    return settings ? settings->hash(true) : 0;
}

std::string hexName(uint64_t hash) {
    // A 64-bit value takes at most 16 hex digits and the terminator. Leading zeros are left out,
    // so 0x1f becomes "1f".
    char name[24];
    std::snprintf(name, sizeof name, "%llx", static_cast<unsigned long long>(hash));
    return name;
}

// Every regular file of the folder goes.
void emptyCacheFolder(const std::string& folder) {
    std::error_code error;
    // Failures are swallowed: a folder that cannot be opened simply gives nothing to walk. The
    // link test is needed because is_regular_file follows links; links and subfolders stay.
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        if (item.is_regular_file(error) && !item.is_symlink(error)) {
            std::filesystem::remove(item.path(), error);
        }
    }
}

}  // namespace

std::shared_ptr<SectionPageCache> SectionPageCache::create(DocRenderImpl* renderer,
                                                           bool persistent) {
    auto cache = std::make_shared<SectionPageCache>(renderer, persistent);
    IDocument* document = renderer != nullptr ? renderer->getDocument() : nullptr;
    // The directory is set after construction, when the settings hash that names the file is
    // already known.
    if (document != nullptr) cache->setCacheDirectory(document->getPaginationCacheDirectory());
    return cache;
}

SectionPageCache::SectionPageCache(DocRenderImpl* renderer, bool persistent)
    : settingsHash_(settingsHashOf(renderer)),
      ids_(makeIdTranslator(renderer)),
      persistentEnabled_(persistent),
      renderer_(renderer) {}

// Saving is the renderer's call: a destructor never writes files.
SectionPageCache::~SectionPageCache() = default;

// The cache file.

void SectionPageCache::setCacheDirectory(const std::string& directory) {
    // With persistence off, persistent_ stays null for the life of the cache, and evicted sections
    // are simply let go.
    if (!persistentEnabled_) return;
    // Readers of the paths and the persistent cache hold the same lock.
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (directory.empty()) {
        // Without a directory the persistent cache still takes evicted sections, but it has no
        // file to be saved to.
        persistent_ = std::make_shared<PersistentPageCache>(renderer_, ids_);
        folderPath_.clear();
        filePath_.clear();
        return;
    }
    const std::string folder =
        persist::createCacheFolder(directory.c_str(), kPaginationCacheFolder);
    const std::string file = persist::joinPath(folder, hexName(settingsHash_).c_str());
    // For an unchanged path the loaded cache stays; reading the file again would lose the sections
    // stored since.
    if (persistent_ && persist::samePath(file, filePath_)) return;
    folderPath_ = folder;
    filePath_ = file;
    loadFile(folder);
}

void SectionPageCache::loadFile(const std::string& folder) {
    bool mismatch = false;
    persistent_ = PersistentPageCache::readFile(filePath_, renderer_, ids_, mismatch);
    // A mismatch clears the whole folder, including the files kept for other settings.
    if (mismatch) emptyCacheFolder(folder);
}

void SectionPageCache::settingsChanged(const LayoutSettings* settings) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (settings == nullptr) {
        // Without settings the entries go unsaved, and the hash of 0 keeps the next change from
        // saving under a name that no longer applies.
        settingsHash_ = 0;
        entries_.clear();
        return;
    }
    const uint64_t hash = settings->hash(true);
    if (hash == settingsHash_) return;
    // Saving comes first, while the hash, the file path and the entries still belong together.
    // Once the hash has changed, setCacheDirectory works out another file name and loads that
    // file.
    if (settingsHash_ != 0) save();
    settingsHash_ = hash;
    entries_.clear();
    IDocument* document = renderer_ != nullptr ? renderer_->getDocument() : nullptr;
    setCacheDirectory(document != nullptr ? document->getPaginationCacheDirectory()
                                          : std::string());
}

bool SectionPageCache::save() {
    std::shared_ptr<PersistentPageCache> persistent;
    std::string file;
    std::string folder;
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        // A discard that is still waiting is carried out first, so that pages already reported as
        // stale are not written to the file.
        applyPendingDiscard();
        // Having nothing to write counts as success.
        if (!persist::isSet(filePath_) || !persistent_) return true;
        for (const EntryPtr& entry : entries_) persistSection(*entry);
        // The pointer and the paths are copied so that the file can be written after this lock is
        // given up; the shared pointer keeps the cache alive even if persistent_ is replaced
        // meanwhile.
        persistent = persistent_;
        file = filePath_;
        folder = folderPath_;
    }
    if (!persistent->writeFile(file, true)) return false;
    // Pruning waits for a successful write, so a failed one leaves the older files in place.
    persist::pruneCacheFolder(folder, 1);
    return true;
}

void SectionPageCache::discardPersistent() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!folderPath_.empty()) emptyCacheFolder(folderPath_);
    // A new object takes the place of the old one; whoever still holds the old pointer can go on
    // reading it.
    if (persistentEnabled_) persistent_ = std::make_shared<PersistentPageCache>(renderer_, ids_);
}

std::string SectionPageCache::getFilePath() const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return filePath_;
}

std::shared_ptr<PersistentPageCache> SectionPageCache::getPersistentCache() const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // Every reader gets the cache through here or under the same lock, so a waiting discard takes
    // effect before old pages can be handed out.
    applyPendingDiscard();
    return persistent_;
}

// Entries.

SectionPageCache::EntryPtr SectionPageCache::findEntry(uint32_t sectionId) const {
    // Takes no lock: the callers hold it already.
    for (const EntryPtr& entry : entries_) {
        if (entry->sectionId == sectionId) return entry;
    }
    return nullptr;
}

size_t SectionPageCache::entryCount() const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return entries_.size();
}

void SectionPageCache::persistSection(const Entry& entry) {
    // A waiting discard has to come before the store, or it would later throw away the section
    // stored here.
    applyPendingDiscard();
    if (!persistent_) return;
    if (isLogLevelEnabled(2)) std::printf("QZ-ERROR:   SPC sectionEvicted %u\n", entry.sectionId);
    persistent_->storeSection(entry);
}

void SectionPageCache::addSection(const Entry& entry, bool replace) {
    std::vector<LeftPages> letGo;  // let go of after the lock
    std::lock_guard<std::recursive_mutex> lock(lock_);
    EntryPtr existing = findEntry(entry.sectionId);
    // An entry that already has its section stays as it is unless replace is set; a placeholder is
    // filled either way.
    if (existing && (replace || existing->placeholder)) {
        // The pins belong to the users of the section, not to its contents, so they survive the
        // replacement. A placeholder pinned twice still has 2 pins after it is filled from an
        // entry with 0.
        const unsigned pins = existing->pinCount;
        *existing = entry;
        existing->pinCount = pins;
        // The making thread is remembered because takeLeftPages hands evicted pages back to that
        // thread.
        existing->maker = std::this_thread::get_id();
    }
    if (entry.firstPage) entry.firstPage->setRenderer(renderer_);
    // evict spares this id, so a new section is not thrown out by its own arrival. A pinned one
    // needs no such protection.
    if ((existing ? existing->pinCount : entry.pinCount) == 0) lastAddedId_ = entry.sectionId;
    if (!existing) {
        // The newest entry goes to the front; evict counts on this order when no current section
        // is known.
        entries_.push_front(std::make_shared<Entry>(entry));
        entries_.front()->maker = std::this_thread::get_id();
    }
    evict();
    // The evicted pages move into letGo, which was declared before the lock and is therefore
    // destroyed after it is released. Their destructors then do not run under the cache's lock.
    takeLeftPages(letGo);
}

void SectionPageCache::takeLeftPages(std::vector<LeftPages>& letGo) {
    const std::thread::id self = std::this_thread::get_id();
    for (auto it = left_.begin(); it != left_.end();) {
        // What another thread made stays in the list until that thread adds a section itself.
        if (it->maker != self) {
            ++it;
            continue;
        }
        letGo.push_back(std::move(*it));
        it = left_.erase(it);
    }
    // The list has a limit, in case a making thread never comes back; beyond it the oldest pages
    // are let go by whichever thread is here.
    while (left_.size() > kLeftSections) {
        letGo.push_back(std::move(left_.front()));
        left_.erase(left_.begin());
    }
}

void SectionPageCache::setCurrentSection(uint32_t sectionId) {
    // Stored without the lock and without evicting; the new value counts from the next addSection
    // on.
    currentSectionId_.store(sectionId);
}

int64_t SectionPageCache::currentSectionNumber() const {
    const uint32_t current = currentSectionId_.load();
    // -1 means that no place in the book is known, and evict then measures by queue position.
    if (current == 0 || !ids_) return -1;
    return ids_->getSectionNumberForId(current);
}

void SectionPageCache::evictEntry(Entry& entry) {
    if (renderer_ != nullptr && entry.firstPage) renderer_->releasePageLayouts(entry.firstPage);
    // Storing comes before the members are moved out, because it reads the id and the pages from
    // the entry.
    persistSection(entry);
    if (entry.section || entry.firstPage) {
        left_.push_back({std::move(entry.section), std::move(entry.firstPage), entry.maker});
    }
    entry.section.reset();
    entry.firstPage.reset();
    // The entry itself stays in the queue, since evict is still iterating over it. With the id at
    // 0, a search for the section no longer finds it.
    entry.sectionId = 0;
}

void SectionPageCache::evict() {
    const int64_t reference = currentSectionNumber();
    size_t unpinned = 0;
    for (const EntryPtr& entry : entries_) unpinned += entry->pinCount == 0;
    // The limit widens with a fuller queue. With the current section at number 20, section 23 is
    // at distance 3: it stays when 11 entries are unpinned and goes when there are 10.
    const int64_t allowed = unpinned > 10 ? 3 : 2;
    int64_t counter = 0;
    for (const EntryPtr& entry : entries_) {
        if (entry->pinCount != 0) continue;
        // The section being looked up is spared too, so that getSection still finds it after an
        // eviction set off by its own restoring.
        const bool spared =
            entry->sectionId == lastAddedId_ || (lookupActive_ && entry->sectionId == lookupId_);
        const int64_t number = ids_ ? ids_->getSectionNumberForId(entry->sectionId) : -1;
        // Without a current section the distance is the place among the unpinned entries. With
        // five of them, places 0 to 2 stay, and 3 and 4 go unless spared.
        const int64_t distance = reference < 0 ? counter : std::llabs(number - reference);
        if (!spared && distance > allowed) evictEntry(*entry);
        ++counter;
    }
    // Removes the entries emptied above, along with placeholders that are no longer pinned.
    std::erase_if(entries_,
                  [](const EntryPtr& entry) { return !entry->section && entry->pinCount == 0; });
}

bool SectionPageCache::removeSection(uint32_t sectionId, bool drop) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    EntryPtr entry = findEntry(sectionId);
    // A pinned section cannot be removed; the caller gets the same false as for an unknown one.
    if (!entry || entry->pinCount != 0) return false;
    if (renderer_ != nullptr && entry->firstPage) renderer_->releasePageLayouts(entry->firstPage);
    // Dropping skips the store, but a copy that the persistent cache already holds remains and can
    // be restored later.
    if (drop) {
        entry->section.reset();
        entry->firstPage.reset();
    } else {
        persistSection(*entry);
    }
    std::erase(entries_, entry);
    return true;
}

void SectionPageCache::pinSection(uint32_t sectionId) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (EntryPtr entry = findEntry(sectionId)) {
        ++entry->pinCount;
        return;
    }
    // A section can be pinned before it exists. The placeholder only carries the count, and
    // lookups treat it as missing until addSection fills it.
    auto placeholder = std::make_shared<Entry>();
    placeholder->sectionId = sectionId;
    placeholder->pinCount = 1;
    placeholder->placeholder = true;
    entries_.push_front(std::move(placeholder));
}

void SectionPageCache::unpinSection(uint32_t sectionId) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    EntryPtr entry = findEntry(sectionId);
    // The count never falls below 0. Losing the last pin evicts nothing by itself; that waits for
    // the next addSection.
    if (entry && entry->pinCount > 0) --entry->pinCount;
}

bool SectionPageCache::restoreFromPersistent(uint32_t sectionId) {
    std::shared_ptr<PersistentPageCache> persistent = getPersistentCache();
    if (!persistent) return false;
    std::shared_ptr<PersistentSectionData> data = persistent->findSection(sectionId);
    if (!data) return false;
    Entry entry = data->buildCacheData(renderer_);
    // Stored data that yields no first page counts as not found, so the caller goes on to a fresh
    // layout.
    if (!entry.firstPage) return false;
    addSection(entry, true);
    return true;
}

std::shared_ptr<RenderDocSection> SectionPageCache::getSection(uint32_t sectionId,
                                                               bool restoreOrLayout) {
    std::unique_lock<std::recursive_mutex> lock(lock_);
    // Marks the id as being looked up for as long as this call runs, which keeps evict from
    // removing it between the adding and the final search.
    lookupId_ = sectionId;
    lookupActive_ = true;
    EntryPtr entry = findEntry(sectionId);
    if ((!entry || entry->placeholder) && !restoreFromPersistent(sectionId) && restoreOrLayout) {
        lock.unlock();
        Entry made = requestSectionLayout(sectionId);
        lock.lock();
        if (made.section) {
            made.sectionId = sectionId;
            made.placeholder = false;
            made.pinCount = 0;
            // Added without replacing: if the section arrived from elsewhere in the meantime, that
            // entry wins and the one made here is dropped.
            addSection(made, false);
        }
    }
    // Searched again because restoring or adding may have changed the queue since the first
    // search.
    entry = findEntry(sectionId);
    std::shared_ptr<RenderDocSection> result;
    if (entry && !entry->placeholder) {
        // An entry can hold pages without a section object; it is made on first demand and kept in
        // the entry.
        if (!entry->section) entry->section = makeRenderSection(renderer_, sectionId);
        result = entry->section;
    }
    lookupActive_ = false;
    return result;
}

void SectionPageCache::setSectionLayoutRequester(
    std::shared_ptr<SectionLayoutRequester> requester) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    layoutRequester_ = std::move(requester);
}

SectionPageCache::Entry SectionPageCache::requestSectionLayout(uint32_t sectionId) {
    std::shared_ptr<SectionLayoutRequester> requester;
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        requester = layoutRequester_;
    }
    // The requester was copied under the lock, so it stays alive during the call even if another
    // is set. Without one, only the section object is made, and its pages are laid out later on
    // demand.
    if (requester) return requester->layoutSection(renderer_, sectionId);
    Entry made;
    made.section = makeRenderSection(renderer_, sectionId);
    made.sectionId = sectionId;
    return made;
}

std::shared_ptr<PageStateSet> SectionPageCache::getFirstPageState(
    const std::shared_ptr<RenderDocSection>& section, bool layOutIfMissing) {
    if (!section) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(lock_);
    const uint32_t sectionId = section->getSectionName();
    // The lock is held from this search to the adding below, so two threads do not lay out the
    // same first page side by side.
    if (EntryPtr entry = findEntry(sectionId); entry && entry->firstPage) return entry->firstPage;
    if (!layOutIfMissing) return nullptr;
    auto state = LayoutState::create(section, section->getBook());
    auto first = PageStateSet::fromPaginated(state->paginateNextPage(), state);
    // A first page that cannot be built is not cached, so a later call tries again.
    if (!first || !first->getPage(true)) return nullptr;
    first->setLayoutState(state);
    first->setLayoutSettings(section->getLayoutSettings());
    Entry made;
    made.section = first->getSectionContext() ? first->getSectionContext() : section;
    made.sectionId = sectionId;
    made.firstPage = first;
    // Replaces an entry that has its section but no pages yet, while its pins are kept.
    addSection(made, true);
    return first;
}

std::shared_ptr<PageStateSet> SectionPageCache::paginateFrom(
    const std::shared_ptr<RenderDocSection>& section, const qzsdk::Position& start, int flags,
    const qzsdk::Position& reference) {
    if (!section) return nullptr;
    // The layout runs before this method takes the lock, which it needs only to link or add the
    // finished page.
    auto state = LayoutState::create(section, section->getBook());
    state->setStartPosition(reference);
    if (!state->startPaginationAtPosition(start)) return nullptr;
    auto made = PageStateSet::fromPaginated(state->paginateNextPage(), state);
    // A state whose page cannot be built is returned as it is and stays out of the cache.
    if (!made || !made->getPage(true)) return made;
    made->setRenderer(renderer_);
    made->setLayoutState(state);
    made->setLayoutSettings(section->getLayoutSettings());
    std::lock_guard<std::recursive_mutex> lock(lock_);
    const uint32_t sectionId = section->getSectionName();
    EntryPtr entry = findEntry(sectionId);
    // With bit 1 set, the page joins the chain of a section whose first page is cached.
    if (entry && entry->firstPage && (flags & 1) != 0) {
        linkPageAfter(entry->firstPage, made);
    } else if ((!entry || !entry->firstPage) && flags != 0 && start != qzsdk::Position() &&
               reference != qzsdk::Position()) {
        // Here the page starts the entry's chain, although it may lie in the middle of the
        // section. That takes flags and two positions that differ from the default one.
        Entry added;
        added.section = section;
        added.sectionId = sectionId;
        added.firstPage = made;
        addSection(added, true);
    }
    return made;
}

void SectionPageCache::linkPageAfter(const std::shared_ptr<PageStateSet>& first,
                                     const std::shared_ptr<PageStateSet>& page) {
    // After the last cached page that ends before the new page begins.
    auto after = first;
    // Follows only links that are already cached, so nothing is laid out here. With pages ending
    // at 99, 199 and 399, a new page that starts at 250 goes in after the one ending at 199. The
    // first page itself is not tested.
    while (auto next = after->getNextPage(PageStateSet::NavCachedLink)) {
        if (next->getLastPid() >= page->getFirstPid()) break;
        after = next;
    }
    after->insertAfter(page, true);
}

void SectionPageCache::forEachSection(const std::function<void(const Entry&)>& function) {
    std::vector<Entry> copies;
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        // The entries are copied so that the function runs after this lock is given up. The copies
        // share the pages and keep them alive even if a section is evicted meanwhile.
        for (const EntryPtr& entry : entries_) copies.push_back(*entry);
    }
    for (const Entry& entry : copies) function(entry);
}

void SectionPageCache::compactAllPages() {
    forEachSection([](const Entry& entry) {
        // The page states stay linked in their chain; only what they have loaded is given up.
        for (auto set = entry.firstPage; set; set = set->getNextPage(PageStateSet::NavCachedLink)) {
            set->unload();
        }
    });
}

void SectionPageCache::invalidateRenderingCache(
    const std::shared_ptr<qzsdk::__PositionSet>& positions) {
    forEachSection([&positions](const Entry& entry) {
        for (auto set = entry.firstPage; set; set = set->getNextPage(PageStateSet::NavCachedLink)) {
            // Without a position set the test is skipped, and all cached pages are marked for
            // rendering again.
            if (positions && !PositionSetUtils::intersects(set->getPositionSet().get(),
                                                            positions.get())) {
                continue;
            }
            set->setRendered(false);
        }
    });
}

void SectionPageCache::invalidateDecorationMap() {
    forEachSection([](const Entry& entry) {
        for (auto set = entry.firstPage; set; set = set->getNextPage(PageStateSet::NavCachedLink)) {
            // A page that is not built holds no map.
            if (auto page = set->getPage(false)) page->releaseDecorationMap();
        }
    });
}

// The renderer's navigation.

std::shared_ptr<SectionPageCache::Entry> SectionPageCache::getSectionPageCache(uint32_t sectionId,
                                                                               bool create) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // The caller shares the entry with the cache. Eviction empties an entry rather than just
    // unlinking it, so one that is kept for longer needs a pin.
    if (EntryPtr entry = findEntry(sectionId); entry && !entry->placeholder) return entry;
    if (restoreFromPersistent(sectionId)) return findEntry(sectionId);
    if (!create) return nullptr;
    if (!getSection(sectionId, true)) return nullptr;
    return findEntry(sectionId);
}

std::shared_ptr<PageStateSet> SectionPageCache::getFirstPageState(Entry& entry, bool create) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // With create off, or without a section to lay out, the answer is whatever the entry holds,
    // which may be null.
    if (entry.firstPage || !create || !entry.section) return entry.firstPage;
    auto state = LayoutState::create(entry.section, entry.section->getBook());
    // Set directly in the caller's entry and not through addSection, so this evicts nothing.
    entry.firstPage = PageStateSet::fromPaginated(state->paginateNextPage(), state);
    if (entry.firstPage) entry.firstPage->setRenderer(renderer_);
    return entry.firstPage;
}

std::shared_ptr<PageStateSet> SectionPageCache::layoutPageFrom(Entry& entry,
                                                               const qzsdk::Position& start) {
    if (!entry.section) return nullptr;
    auto state = LayoutState::create(entry.section, entry.section->getBook());
    // The page made from here goes only to the caller; neither the entry nor its chain learns of
    // it.
    if (!state->startPaginationAtPosition(start)) return nullptr;
    auto set = PageStateSet::fromPaginated(state->paginateNextPage(), state);
    if (set) set->setRenderer(renderer_);
    return set;
}

bool SectionPageCache::releaseSection(uint32_t sectionId) {
    return removeSection(sectionId, true);
}

void SectionPageCache::reset() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    auto settings = renderer_ != nullptr ? renderer_->getLayoutSettings() : nullptr;
    // Changed settings need the save under the old name, which settingsChanged does; simply
    // clearing would lose those pages.
    if (settings && settings->hash(true) != settingsHash_) {
        // Pages laid out under the old settings are kept under the old file name.
        settingsChanged(settings.get());
        return;
    }
    entries_.clear();
    // The kept pages may no longer match the book's layout.
    if (persistent_) persistent_ = std::make_shared<PersistentPageCache>(renderer_, ids_);
}

void SectionPageCache::resetFor(const LayoutSettings* settings) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (settings == nullptr) {
        // reset may take the path of changed settings and load another file, so the entries and
        // the persistent cache are emptied again afterwards.
        reset();
        entries_.clear();
        if (persistent_) persistent_ = std::make_shared<PersistentPageCache>(renderer_, ids_);
        return;
    }
    if (settings->hash(true) != settingsHash_) {
        settingsChanged(settings);
        return;
    }
    // Under equal settings only the entries in memory go, whereas reset empties the persistent
    // cache as well.
    entries_.clear();
}

void SectionPageCache::discardMemoryState() {
    // The flag is raised before the lock is tried. If another thread holds the lock, the discard
    // is left to the next call that runs applyPendingDiscard.
    discardPending_.store(true);
    // The report may come from a thread that holds a section's chain while another holds the
    // cache: never wait here.
    std::unique_lock<std::recursive_mutex> lock(lock_, std::try_to_lock);
    if (lock.owns_lock()) applyPendingDiscard();
}

void SectionPageCache::applyPendingDiscard() const {
    // Reading and clearing the flag in one step makes each report count once. The caller holds the
    // lock, and the entries in memory are left alone.
    if (!discardPending_.exchange(false)) return;
    if (persistent_) persistent_ = std::make_shared<PersistentPageCache>(renderer_, ids_);
}

}  // namespace qz
