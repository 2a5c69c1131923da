// Writes chosen objects of a database book into its storage, leaving every other edit in
// memory: listed model objects and interactive elements of the object cache and the
// book-level fragments, all in one transaction.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/VZTObjectInfo.h"
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

class DatabaseBookSaver;
class DigitalBook;
class ICoreObject;

class SelectiveWriter {
  public:
    static constexpr int kNotDatabaseBook = result::kFailed;
    static constexpr int kUnknownId = result::kNotFound;
    static constexpr int kMissingId = result::kMissingArgument;

    // `ids` and `names` name the objects, as symbols of the book and as id texts; `binary`
    // chooses binary Ion over Ion text for what is written.
    SelectiveWriter(DigitalBook& book, std::vector<SymbolID> ids, std::vector<std::string> names,
                    int binary);
    ~SelectiveWriter();
    SelectiveWriter(SelectiveWriter const&) = delete;
    SelectiveWriter& operator=(SelectiveWriter const&) = delete;

    // Writes every listed object that has something to write: a changed cached object as it
    // is now (its fragment deleted when it is marked deleted), a book-level fragment afresh.
    // A listed object without changes, cached or only stored, is left as stored.
    // 0 on success; 1 when the book is not a database book; 17 for a zero id or an empty
    // name; 13 when an id names nothing of the book (see `unknownIds`); nothing is written
    // in those cases. Any later failure rolls the writes back and leaves every listed object
    // marked as changed. The objects written are marked saved once the writes commit.
    int write();

    // The ids of the last `write` that name nothing, as texts ("#<number>" for a symbol the
    // book's table does not know).
    std::vector<std::string> const& unknownIds() const { return unknown_; }
    // How many fragments the last `write` stored and deleted.
    std::size_t writtenCount() const { return written_; }
    std::size_t deletedCount() const { return deleted_; }

  private:
    enum class Kind { BookLevel, ModelObject, Element };
    struct Target {
        Kind kind;
        std::string text;
        SymbolID bookLevel = 0;
        std::shared_ptr<ICoreObject> object;
    };

    // Finds every listed id; 0, 13 or 17, or a failure of the storage.
    int resolve(DatabaseBookSaver& saver, std::vector<Target>& targets);
    // One id text, with the cached object of that id if any: what it names, or 13.
    int resolveText(DatabaseBookSaver& saver, std::string const& text, SymbolID symbol,
                    std::shared_ptr<ICoreObject> const& cached, std::vector<Target>& targets);
    int writeTarget(DatabaseBookSaver& saver, Target const& target);
    int writeModelObject(DatabaseBookSaver& saver, Target const& target);
    int writeElement(DatabaseBookSaver& saver, Target const& target);

    DigitalBook& book_;
    std::vector<SymbolID> ids_;
    std::vector<std::string> names_;
    int binary_;
    std::vector<std::string> unknown_;
    std::size_t written_ = 0;
    std::size_t deleted_ = 0;
};

}  // namespace qzsdk
