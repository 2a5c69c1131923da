// The persistent page cache: the kept pages of sections as page records, loaded from the
// book's pagination cache file (decoded section by section on first use), filled by the
// section page cache as it evicts sections, and written back to the file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "qz/render/document/SectionPageCache.h"

namespace flatbuffers {
class FlatBufferBuilder;
}  // namespace flatbuffers

namespace qzsdk {
class IDigitalBook;
}  // namespace qzsdk

namespace qz {

namespace pgnc {
struct SectionEntry;
}  // namespace pgnc

class PageCacheIdTranslator;
struct PageRecord;

// The renderer's version text stored in every file.
inline constexpr const char* kPaginationCacheVersion = "1.20.35260.0";

// The book's asset id: the "asset_id" of its "pruvet_title_metadata" fragment, as text.
bool getAssetId(qzsdk::IDigitalBook* book, std::string& out);
// The renderer's translator of section, symbol and element ids.
std::shared_ptr<PageCacheIdTranslator> makeIdTranslator(DocRenderImpl* renderer);

class PersistentSectionData {
  public:
    using Bytes = std::shared_ptr<const std::vector<uint8_t>>;
    // pending points into bytes (held here) and is decoded on first use; null for none.
    PersistentSectionData(uint32_t sectionId, uint32_t number, Bytes bytes,
                          const pgnc::SectionEntry* pending);

    uint32_t getSectionId() const { return sectionId_; }
    uint32_t getNumber() const { return number_; }
    size_t pageCount();
    // Three or more pages, or one of the first three from a pagination that began elsewhere.
    bool isWorthKeeping();
    // Replaces the pages by the records of the entry's chain that have a restore point.
    void setPages(const SectionPageCacheData& entry);
    void setRecords(std::vector<std::shared_ptr<PageRecord>> records);
    std::vector<std::shared_ptr<PageRecord>> getRecords();
    // The section's table in the builder (its raw offset); pages of another pagination than
    // the reference origin are left out unless keepAll is set.
    uint32_t buildPageEntries(flatbuffers::FlatBufferBuilder& builder,
                              const PageCacheIdTranslator& ids, uint32_t referenceOrigin,
                              bool keepAll);
    // Decodes the pending pages once (decodePages). A section with a page that cannot be read
    // back keeps no pages.
    void ensureDecoded(const PageCacheIdTranslator& ids);
    // The section's render context from the renderer's book, layout settings and render
    // state; null when the book has no such section.
    std::shared_ptr<RenderDocSection> createRenderSection(DocRenderImpl* renderer) const;
    // The section's entry of page state sets made from the records (not laid out); empty (no
    // first page) when there are no pages or the book has no such section.
    SectionPageCacheData buildCacheData(DocRenderImpl* renderer);

  private:
    // Replaces the pages by the records of the pending table; the caller holds decodeLock_.
    void decodePages(const PageCacheIdTranslator& ids);

    const uint32_t sectionId_;
    const uint32_t number_;
    std::mutex pagesLock_;
    std::vector<std::shared_ptr<PageRecord>> pages_;
    std::mutex decodeLock_;
    Bytes bytes_;
    const pgnc::SectionEntry* pending_;
};

class PersistentPageCache {
  public:
    // What the writer needs of the renderer.
    struct WriteContext {
        uint32_t currentSection = 0;
        uint32_t currentOrigin = 0;
        bool keepAll = false;
        std::optional<std::string> assetId;
    };

    // An empty cache.
    PersistentPageCache(DocRenderImpl* renderer, std::shared_ptr<const PageCacheIdTranslator> ids);

    // The file's cache, or an empty one when the file is missing, unreadable, damaged or of
    // another book; mismatch is set only in the last case.
    static std::shared_ptr<PersistentPageCache> readFile(
        const std::string& path, DocRenderImpl* renderer,
        std::shared_ptr<const PageCacheIdTranslator> ids, bool& mismatch);
    // The same checks over plain file bytes, for a book of the given asset id (none: only a
    // file that names no asset id is accepted).
    static std::shared_ptr<PersistentPageCache> fromBytes(
        std::vector<uint8_t> bytes, const std::optional<std::string>& assetId,
        DocRenderImpl* renderer, std::shared_ptr<const PageCacheIdTranslator> ids, bool& mismatch);
    // Writes the qualifying sections (compressed when asked); true when nothing had to be
    // written or the file was written whole.
    bool writeFile(const std::string& path, bool compress);
    // The file's bytes; empty when no section qualifies.
    std::vector<uint8_t> buildSectionEntries(const WriteContext& context);

    bool hasBuffer() const;
    std::shared_ptr<PersistentSectionData> findSection(uint32_t sectionId);
    void storeSection(const SectionPageCacheData& entry);
    std::vector<uint32_t> getSectionIds() const;
    const std::shared_ptr<const PageCacheIdTranslator>& getIdTranslator() const { return ids_; }

  private:
    bool indexSections();

    DocRenderImpl* renderer_;
    std::shared_ptr<const PageCacheIdTranslator> ids_;
    PersistentSectionData::Bytes bytes_;
    std::map<uint32_t, std::shared_ptr<PersistentSectionData>> sections_;
    mutable std::recursive_mutex lock_;
};

}  // namespace qz
