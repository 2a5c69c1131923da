// The persistent page cache: reading, checking and indexing the pagination cache file, the
// kept pages of each section, and writing the file back.
#include "qz/render/document/PersistentPageCache.h"

#include <cstdio>

#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/PageRecord.h"
#include "qz/render/document/PageRecordCodec.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/PaginationCacheFile_generated.h"
#include "qz/render/document/PersistentCache.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/layout/DocumentPage.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/base/RenderLog.h"
#include "qz/render/layout/SDKUtils.h"
#include "qzsdk/IDigitalBook.h"

namespace qz {

namespace fb = flatbuffers;

// Returns false and leaves out untouched when the metadatum is absent, is not a string or has no
// text. Callers turn that false into an empty optional, so a book without an asset id stays
// distinct from one that has it. The text is copied by its stated length, so out does not depend
// on the string table afterwards.
bool getAssetId(qzsdk::IDigitalBook* book, std::string& out) {
    qzsdk::PropertyValue value;
    if (!SDKUtils::getTitleMetadatum(book, "asset_id", value) || !value.isString()) return false;
    const qzds::ImmutableString text = value.asString(book->getStringTable());
    if (text.cstring() == nullptr) return false;
    out.assign(text.cstring(), text.length());
    return true;
}

// Without a renderer the translator is still created, with a null symbol table and no sections, so
// the result is never a null pointer. The section ids are passed in the renderer's own order,
// index 0 first.
std::shared_ptr<PageCacheIdTranslator> makeIdTranslator(DocRenderImpl* renderer) {
    std::vector<qzsdk::SymbolID> sections;
    qzsdk::IDigitalBook* book = renderer != nullptr ? renderer->getDigitalBook() : nullptr;
    if (renderer != nullptr) {
        for (unsigned i = 0; i < renderer->sectionCount(); ++i) {
            sections.push_back(renderer->sectionAt(static_cast<int>(i)));
        }
    }
    return std::make_shared<PageCacheIdTranslator>(
        book != nullptr ? book->getSymbolTable() : nullptr, std::move(sections));
}

// PersistentSectionData

PersistentSectionData::PersistentSectionData(uint32_t sectionId, uint32_t number, Bytes bytes,
                                             const pgnc::SectionEntry* pending)
    : sectionId_(sectionId), number_(number), bytes_(std::move(bytes)), pending_(pending) {}

size_t PersistentSectionData::pageCount() {
    std::lock_guard<std::mutex> lock(pagesLock_);
    return pages_.size();
}

// An empty section fails both tests and is therefore never written to the file. With one or two
// pages the answer is true as soon as one of them has a record key; with three or more the keys
// are not looked at.
bool PersistentSectionData::isWorthKeeping() {
    std::lock_guard<std::mutex> lock(pagesLock_);
    if (pages_.size() >= 3) return true;
    for (const auto& page : pages_) {
        if (!page->hasNoRecordKey()) return true;
    }
    return false;
}

// Follows the cached links from the entry's first page and skips sets whose record is missing or
// has no snapshot, so the list can be shorter than the chain. An entry without usable records
// empties the section. The list is built before pagesLock_ is taken, which is then held only for
// the exchange in setRecords.
void PersistentSectionData::setPages(const SectionPageCacheData& entry) {
    std::vector<std::shared_ptr<PageRecord>> records;
    for (auto set = entry.firstPage; set; set = set->getNextPage(PageStateSet::NavCachedLink)) {
        auto record = set->getPageRecord();
        if (record && record->hasSnapshot()) records.push_back(std::move(record));
    }
    setRecords(std::move(records));
}

void PersistentSectionData::setRecords(std::vector<std::shared_ptr<PageRecord>> records) {
    std::lock_guard<std::mutex> lock(pagesLock_);
    pages_ = std::move(records);
}

// The vector is a copy, so the caller can walk it without the lock while setRecords replaces the
// pages. The records themselves are shared with this section.
std::vector<std::shared_ptr<PageRecord>> PersistentSectionData::getRecords() {
    std::lock_guard<std::mutex> lock(pagesLock_);
    return pages_;
}

uint32_t PersistentSectionData::buildPageEntries(fb::FlatBufferBuilder& builder,
                                                 const PageCacheIdTranslator& ids,
                                                 uint32_t referenceOrigin, bool keepAll) {
    std::vector<fb::Offset<pgnc::PageEntry>> written;
    {
        std::lock_guard<std::mutex> lock(pagesLock_);
        for (const auto& page : pages_) {
            // With a reference origin of 7, pages with keys 0 and 7 are written and one with key 9
            // is dropped unless keepAll is set. With a reference origin of 0 only pages with key 0
            // remain.
            const uint32_t origin = page->getRecordKey();
            if (keepAll || origin == 0 || origin == referenceOrigin) {
                written.emplace_back(encodePageRecord(*page, builder, ids));
            }
        }
    }
    // FlatBuffers cannot nest objects under construction, so the pages are finished first, then
    // their vector, then the section table that refers to it. The returned offset has a meaning
    // only within this builder.
    const auto pages = builder.CreateVector(written);
    return pgnc::CreateSectionEntry(builder, number_, pages).o;
}

// decodeLock_ is held for the whole decode, so a second caller waits and then finds pending_ null
// and the pages in place. The locks are taken in the order decodeLock_, then pagesLock_ (inside
// setRecords); code that takes both must keep that order to avoid a deadlock.
void PersistentSectionData::ensureDecoded(const PageCacheIdTranslator& ids) {
    std::lock_guard<std::mutex> decodeLock(decodeLock_);
    if (pending_ != nullptr) decodePages(ids);
}

void PersistentSectionData::decodePages(const PageCacheIdTranslator& ids) {
    std::vector<std::shared_ptr<PageRecord>> records;
    if (pending_->pages() != nullptr) {
        for (const pgnc::PageEntry* page : *pending_->pages()) {
            auto record = std::make_shared<PageRecord>();
            // A page that cannot be read back leaves a gap: the section is laid out anew.
            if (page == nullptr || !decodePageRecord(*page, ids, *record) ||
                record->sectionRef != sectionId_) {
                records.clear();
                break;
            }
            records.push_back(std::move(record));
        }
    }
    setRecords(std::move(records));
    pending_ = nullptr;
    // pending_ points into these bytes, so it is cleared before the reference is given up. The
    // buffer itself lives on while the cache or a section not yet decoded still holds it.
    bytes_.reset();
}

std::shared_ptr<RenderDocSection> PersistentSectionData::createRenderSection(
    DocRenderImpl* renderer) const {
    return makeRenderSection(renderer, sectionId_);
}

// Works on decoded pages only and does not decode by itself, so the section should come from
// findSection, which decodes first. For records A, B and C the entry's first page is A, A and B
// are linked both ways, then B and C, and all three sets share one render section.
SectionPageCacheData PersistentSectionData::buildCacheData(DocRenderImpl* renderer) {
    SectionPageCacheData entry;
    std::lock_guard<std::mutex> lock(pagesLock_);
    if (pages_.empty()) return entry;
    auto section = createRenderSection(renderer);
    if (!section) return entry;
    std::shared_ptr<PageStateSet> previous;
    for (const auto& record : pages_) {
        auto set = PageStateSet::createFromRecord(record, section);
        set->setRenderer(renderer);
        if (previous) {
            previous->setNext(set);
            set->setPrevious(previous);
        } else {
            entry.firstPage = set;
        }
        previous = set;
    }
    // The section is moved into the entry only after the loop, because every page state set is
    // created with it.
    entry.section = std::move(section);
    entry.sectionId = sectionId_;
    return entry;
}

// PersistentPageCache

PersistentPageCache::PersistentPageCache(DocRenderImpl* renderer,
                                         std::shared_ptr<const PageCacheIdTranslator> ids)
    : renderer_(renderer), ids_(std::move(ids)) {}

namespace {

// The generated accessors follow offsets stored in the bytes without checking bounds, so a buffer
// has to pass here before GetPaginationCacheFile is used on it.
bool verifyCacheFile(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 8) return false;
    fb::Verifier verifier(bytes.data(), bytes.size());
    return pgnc::VerifyPaginationCacheFileBuffer(verifier);
}

}  // namespace

// The result is never null: a file that cannot be read gives an empty cache that can be filled and
// written later. persist::readFile has already unwrapped an LZPC file, so fromBytes sees plain
// FlatBuffers bytes in either case.
std::shared_ptr<PersistentPageCache> PersistentPageCache::readFile(
    const std::string& path, DocRenderImpl* renderer,
    std::shared_ptr<const PageCacheIdTranslator> ids, bool& mismatch) {
    mismatch = false;
    std::unique_ptr<uint8_t[]> data;
    uint32_t length = 0;
    if (!persist::readFile(path, data, length)) {
        return std::make_shared<PersistentPageCache>(renderer, std::move(ids));
    }
    std::optional<std::string> assetId;
    std::string id;
    if (renderer != nullptr && getAssetId(renderer->getDigitalBook(), id)) assetId = id;
    return fromBytes(std::vector<uint8_t>(data.get(), data.get() + length), assetId, renderer,
                     std::move(ids), mismatch);
}

// The checks run in a fixed order: structure, then book, then index. A damaged file therefore
// returns an empty cache with mismatch still false, and only a well-formed file of another book
// sets it.
std::shared_ptr<PersistentPageCache> PersistentPageCache::fromBytes(
    std::vector<uint8_t> bytes, const std::optional<std::string>& assetId, DocRenderImpl* renderer,
    std::shared_ptr<const PageCacheIdTranslator> ids, bool& mismatch) {
    mismatch = false;
    auto cache = std::make_shared<PersistentPageCache>(renderer, std::move(ids));
    if (!verifyCacheFile(bytes)) return cache;
    // The file must name the same book. A book without an asset id never writes one, so a
    // file that names an asset id belongs to another book and its ids mean nothing here.
    const auto* stored = pgnc::GetPaginationCacheFile(bytes.data())->asset_id();
    // Two equal ids match, and so do two absent ones. An id on one side only, or two different
    // ids, is a mismatch.
    const bool sameBook = assetId ? stored != nullptr && stored->string_view() == *assetId
                                  : stored == nullptr;
    if (!sameBook) {
        mismatch = true;
        return cache;
    }
    // The bytes become shared and const because each indexed section keeps a raw pointer into
    // them; the buffer must neither move nor change while such a pointer is in use.
    cache->bytes_ = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    if (!cache->indexSections()) {
        if (isLogLevelEnabled(2)) std::puts("QZ-ERROR:   Invalid page cache file.");
        cache->bytes_.reset();
    }
    return cache;
}

// Only builds the index: each section gets a pointer to its table, and its pages stay encoded
// until ensureDecoded. A file without a section list is valid and gives an empty index. If a
// section occurs twice, the later entry replaces the earlier one.
bool PersistentPageCache::indexSections() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    sections_.clear();
    if (!bytes_ || !verifyCacheFile(*bytes_) || !ids_) return false;
    const auto* file = pgnc::GetPaginationCacheFile(bytes_->data());
    if (file->sections() == nullptr) return true;
    for (const pgnc::SectionEntry* entry : *file->sections()) {
        if (entry == nullptr) continue;
        const uint32_t sectionId = ids_->getSectionIdForNumber(entry->section());
        // A section the book does not have cannot be restored.
        if (sectionId == 0) continue;
        sections_[sectionId] =
            std::make_shared<PersistentSectionData>(sectionId, entry->section(), bytes_, entry);
    }
    return true;
}

bool PersistentPageCache::hasBuffer() const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return bytes_ != nullptr;
}

// lock_ guards only the lookup. Decoding runs after its release, so a long decode does not block
// other users of the cache, and the shared pointer keeps the section alive meanwhile.
std::shared_ptr<PersistentSectionData> PersistentPageCache::findSection(uint32_t sectionId) {
    std::shared_ptr<PersistentSectionData> found;
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        auto it = sections_.find(sectionId);
        if (it == sections_.end()) return nullptr;
        found = it->second;
    }
    if (ids_) found->ensureDecoded(*ids_);
    return found;
}

void PersistentPageCache::storeSection(const SectionPageCacheData& entry) {
    if (!ids_) return;
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // The subscript creates an empty slot for an unknown section, which is why the slot is erased
    // again below when the id has no section number. Otherwise a null entry would stay in the map
    // and be dereferenced by buildSectionEntries.
    std::shared_ptr<PersistentSectionData>& data = sections_[entry.sectionId];
    if (data) {
        // Pages still pending from the file are decoded before they are replaced. If they stayed
        // pending, the next ensureDecoded would overwrite the newly stored pages with the old
        // ones.
        data->ensureDecoded(*ids_);
    } else {
        const int64_t number = ids_->getSectionNumberForId(entry.sectionId);
        if (number < 0) {
            sections_.erase(entry.sectionId);
            return;
        }
        data = std::make_shared<PersistentSectionData>(
            entry.sectionId, static_cast<uint32_t>(number), nullptr, nullptr);
    }
    data->setPages(entry);
}

// The ids come in ascending order, as the map keeps them, and are a snapshot that later calls to
// storeSection do not change.
std::vector<uint32_t> PersistentPageCache::getSectionIds() const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    std::vector<uint32_t> ids;
    for (const auto& entry : sections_) ids.push_back(entry.first);
    return ids;
}

std::vector<uint8_t> PersistentPageCache::buildSectionEntries(const WriteContext& context) {
    fb::FlatBufferBuilder builder(1024);
    std::vector<fb::Offset<pgnc::SectionEntry>> written;
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        if (!ids_) return {};
        // Sections in the order of their stored numbers.
        std::map<uint32_t, std::shared_ptr<PersistentSectionData>> byNumber;
        for (const auto& [id, data] : sections_) {
            // The file is rebuilt from page records rather than copied from the old bytes, so even
            // sections nobody has asked for must be decoded here.
            data->ensureDecoded(*ids_);
            byNumber[data->getNumber()] = data;
        }
        for (const auto& [number, data] : byNumber) {
            if (!data->isWorthKeeping()) continue;
            // Only the section on display is compared with the current pagination's origin. The
            // others get 0, so without keepAll just their pages with key 0 are written.
            const uint32_t origin =
                data->getSectionId() == context.currentSection ? context.currentOrigin : 0;
            written.emplace_back(data->buildPageEntries(builder, *ids_, origin, context.keepAll));
        }
    }
    if (written.empty()) return {};
    const auto version = builder.CreateString(kPaginationCacheVersion);
    // Without an asset id the offset stays null and the field is left out of the table. fromBytes
    // then reads it as a null pointer, which matches a book that has no id either.
    fb::Offset<fb::String> asset;
    if (context.assetId) asset = builder.CreateString(*context.assetId);
    const auto sections = builder.CreateVector(written);
    pgnc::FinishPaginationCacheFileBuffer(
        builder, pgnc::CreatePaginationCacheFile(builder, sections, asset, version));
    return std::vector<uint8_t>(builder.GetBufferPointer(),
                                builder.GetBufferPointer() + builder.GetSize());
}

// The context keeps its defaults, section 0 and origin 0, when there is no renderer or the current
// page has no state set.
bool PersistentPageCache::writeFile(const std::string& path, bool compress) {
    WriteContext context;
    if (renderer_ != nullptr) {
        const DocumentPage current = renderer_->getCurrentPage();
        if (auto set = current.getPageStateSet()) {
            context.currentSection = set->getSectionId();
            context.currentOrigin = set->getPaginationOrigin();
        }
        // The one flag the cache key leaves out asks for every page to be kept.
        if (auto settings = renderer_->getLayoutSettings()) {
            context.keepAll = settings->startIndexingNearFocus;
        }
        std::string id;
        if (getAssetId(renderer_->getDigitalBook(), id)) context.assetId = id;
    }
    const std::vector<uint8_t> bytes = buildSectionEntries(context);
    // No bytes means that no section qualified. This counts as success, and a file already at the
    // path is left as it is.
    if (bytes.empty()) return true;
    return persist::writeFile(path, bytes.data(), static_cast<uint32_t>(bytes.size()), compress);
}

}  // namespace qz
