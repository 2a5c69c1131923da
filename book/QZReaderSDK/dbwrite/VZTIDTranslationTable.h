// The object-id to element-id map of a book kept in a database storage: lookups ask the
// database, new mappings stay in memory until they are flushed into it; and the mapper that
// gives a book's objects new ids of the book's own generator.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "content/VZTIDToEIDMap.h"
#include "model/IDGenerator.h"
#include "storage/TDXStorage.h"

namespace qzsdk {

class IBookStorage;
class IDigitalBook;

class VZTIDTranslationTable : public VZTIDToEIDMap {
  public:
    // Element ids handed out here start above every id of the book's symbol table.
    static constexpr std::uint32_t kFirstElementId = 65536;

    explicit VZTIDTranslationTable(IBookStorage* storage);

    // The database's element id for the text, marked referenced; 13 when it has none (or for
    // another storage). The mappings held in memory are not asked.
    int find(std::string const& text, Entry& out) const override;
    // A text already held in memory keeps its id; otherwise a new one, kept in memory.
    int assign(std::string const& text, Entry& out) override;
    // The database's text of the element id; 13 when it has none.
    int findIdString(std::string& out, std::uint32_t id) const override;
    // The text of the element id, from memory or else from the database (then kept in
    // memory); null when neither has it.
    char const* idStringForEID(std::uint32_t id, unsigned* length);
    // Stores every in-memory mapping in the database, each text first passed through the
    // mapper when one is given: 0, the mapper's error, or 1 when a store fails.
    int flushToStorage(IFragmentIdMapper* mapper);

  private:
    std::shared_ptr<IDBStorage> database() const;

    IBookStorage* storage_;
};

// Replaces object-id texts by new ids "c<n>" of the book's generator, keeping the "-ad" and
// "-spm" suffixes that tie a fragment to its object; renames are stable.
class CustomVZTIDMapper : public IFragmentIdMapper {
  public:
    explicit CustomVZTIDMapper(IDigitalBook* book);
    // 38 without a book or id, 13 when the id was not renamed.
    int lookup(std::string const& oldId, std::string& newId);
    // 38 without a book or id; else 0, or the generator's error.
    int translate(std::string const& oldId, std::string& newId) override;

  private:
    int mapBaseId(std::string const& id, std::string& newId);

    IDigitalBook* book_;
    IDGenerator generator_;
    std::map<std::string, std::string> renames_;
    std::mutex mutex_;
};

}  // namespace qzsdk
