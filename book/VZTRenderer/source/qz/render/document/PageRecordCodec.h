// The stored form of page records in the pagination cache file: the ids' stored numbers and
// text forms, restored structure-iterator data, and the encoding and decoding of one page
// record with the layout state it starts from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/StructureIteratorData.h"
#include "qzsdk/SymbolIDs.h"

namespace flatbuffers {
class FlatBufferBuilder;
}  // namespace flatbuffers

namespace qzsdk {
class ISymbolTable;
}  // namespace qzsdk

namespace qz {

namespace pgnc {
struct PageEntry;
struct IteratorEntry;
}  // namespace pgnc

struct PageRecord;

// Turns in-memory ids into what the file stores and back. Sections are stored as their index in
// the reading order; symbols as their text in the book's symbol table; element ids as decimal
// text. Stored values come from outside: every lookup back may fail.
class PageCacheIdTranslator {
  public:
    PageCacheIdTranslator(qzsdk::ISymbolTable* symbols, std::vector<qzsdk::SymbolID> sections)
        : symbols_(symbols), sections_(std::move(sections)) {}
    virtual ~PageCacheIdTranslator() = default;

    // -1 when the section is not in the reading order.
    int64_t getSectionNumberForId(uint32_t sectionId) const;
    // 0 when the number names no section.
    uint32_t getSectionIdForNumber(uint32_t number) const;
    // Empty when the symbol has no text.
    virtual std::string symbolText(qzsdk::SymbolID id) const;
    // 0 when the text is no symbol of the book.
    virtual qzsdk::SymbolID symbolFor(std::string_view text) const;
    static std::string elementText(uint32_t id);
    // False unless the text is a decimal number that fits 32 bits.
    static bool elementFor(std::string_view text, uint32_t& id);

  private:
    qzsdk::ISymbolTable* symbols_;
    std::vector<qzsdk::SymbolID> sections_;
};

// Structure-iterator data read back from the cache file, or copied from another iterator's.
class DeserializedIteratorData : public qzsdk::IStructureIteratorData {
  public:
    explicit DeserializedIteratorData(const qzsdk::IStructureIteratorData& other);
    DeserializedIteratorData(qzsdk::SymbolID story, qzsdk::ElementID element, int offset,
                             bool onlyText, unsigned structureIndex, unsigned paragraphIndex,
                             bool atEnd)
        : story_(story),
          element_(element),
          offset_(offset),
          onlyText_(onlyText),
          structureIndex_(structureIndex),
          paragraphIndex_(paragraphIndex),
          atEnd_(atEnd) {}

    qzsdk::SymbolID getStoryName() const override { return story_; }
    qzsdk::ElementID getElementId() const override { return element_; }
    int getCharacterOffset() const override { return offset_; }
    bool hasOnlyTextContent() const override { return onlyText_; }
    unsigned getStructureIndex() const override { return structureIndex_; }
    unsigned getParagraphIndex() const override { return paragraphIndex_; }
    bool isAtEnd() const override { return atEnd_; }
    bool isIdFromProperty() const override { return false; }

  private:
    qzsdk::SymbolID story_;
    qzsdk::ElementID element_;
    int offset_;
    bool onlyText_;
    unsigned structureIndex_;
    unsigned paragraphIndex_;
    bool atEnd_;
};

// Writes the record's page entry; answers its offset in the builder (as a raw offset).
uint32_t encodePageRecord(const PageRecord& record, flatbuffers::FlatBufferBuilder& builder,
                          const PageCacheIdTranslator& ids);
// Fills the record from a verified page entry. False when a part the writer always stores is
// missing, or a stored id or position cannot be read back: the record is then unusable.
bool decodePageRecord(const pgnc::PageEntry& entry, const PageCacheIdTranslator& ids,
                      PageRecord& record);

}  // namespace qz
