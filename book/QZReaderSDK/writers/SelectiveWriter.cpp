// Writing chosen objects of a database book: every id is found first, then the objects are
// written in one transaction and marked saved once it commits.
#include "writers/SelectiveWriter.h"

#include <unordered_map>
#include <utility>

#include "dbwrite/DatabaseBookSaver.h"
#include "dbwrite/InteractiveElements.h"
#include "model/DigitalBook.h"
#include "model/IVZTObject.h"
#include "model/ObjectCache.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/ResultCodes.h"
#include "storage/IDBStorage.h"
#include "storage/TDXStorage.h"

namespace qzsdk {

namespace {

// Saves a chosen set of objects in two phases. Resolving turns the listed symbols and names into
// targets without writing anything, so a missing or unknown id ends the call before a transaction
// begins. The targets then go through one DatabaseBookSaver in order, followed by the symbol
// table, the commit and the manifest. Clearing an object's changed state is queued through
// afterCommit rather than done at once, so a failed run leaves the objects marked as changed.
constexpr int kNoTransactions = 10;
constexpr int kStoreNotFound = 14;
constexpr int kStoreError = 3;

}  // namespace

SelectiveWriter::SelectiveWriter(DigitalBook& book, std::vector<SymbolID> ids,
                                 std::vector<std::string> names, int binary)
    : book_(book), ids_(std::move(ids)), names_(std::move(names)), binary_(binary) {}

SelectiveWriter::~SelectiveWriter() = default;

int SelectiveWriter::resolveText(DatabaseBookSaver& saver, std::string const& text, SymbolID symbol,
                                 std::shared_ptr<ICoreObject> const& cached,
                                 std::vector<Target>& targets) {
    // Entries from the name list arrive with symbol 0 and are looked up here, because the
    // book-level test works on symbols.
    if (symbol == 0) symbol = book_.getSymbolTable()->stringToSymbol(text.c_str(), -1);
    // This test comes before the cache checks, so a book-level id is written as a fragment even
    // when the cache holds an object under the same text.
    if (DatabaseBookSaver::isBookLevelFragment(symbol)) {
        targets.push_back({Kind::BookLevel, text, symbol, nullptr});
        return 0;
    }
    if (std::dynamic_pointer_cast<IVZTObject>(cached)) {
        targets.push_back({Kind::ModelObject, text, 0, cached});
        return 0;
    }
    if (std::dynamic_pointer_cast<IInteractiveElement>(cached)) {
        targets.push_back({Kind::Element, text, 0, cached});
        return 0;
    }
    // Only stored: nothing to write, but the id is the book's.
    std::shared_ptr<IFragment> fragment;
    int rc = saver.database()->getFragment(text.c_str(), fragment);
    if (rc == 0) return 0;
    // Both of these codes count as an unknown id and are recorded for unknownIds. Any other code
    // is a storage failure and is translated instead.
    if (rc == kStoreNotFound || rc == kStoreError) {
        unknown_.push_back(text);
        return kUnknownId;
    }
    return dbStorageResultToError(rc);
}

int SelectiveWriter::resolve(DatabaseBookSaver& saver, std::vector<Target>& targets) {
    ISymbolTable* table = book_.getSymbolTable();
    if (!table) return kNotDatabaseBook;
    // The listed id texts, each once, in their order; symbols the table lacks are unknown.
    std::vector<std::pair<std::string, SymbolID>> listed;
    // The keys remove duplicates across both lists, and the values later receive the cached
    // objects. A text given both as a symbol and as a name is listed once, with its symbol,
    // because the symbols are read first.
    std::unordered_map<std::string, std::shared_ptr<ICoreObject>> cached;
    for (SymbolID id : ids_) {
        if (id == 0) return kMissingId;
        std::string text = table->getSymbolString(id);
        if (text.empty()) {
            // Appended rather than "#" + ...: GCC 12 warns falsely (-Wrestrict) on that form.
            std::string tag = "#";
            tag += std::to_string(id);
            unknown_.push_back(std::move(tag));
        } else if (cached.emplace(text, nullptr).second) {
            // The map made its own copy of the text for its key, so moving the text out here
            // leaves the key intact.
            listed.emplace_back(std::move(text), id);
        }
    }
    for (std::string const& name : names_) {
        if (name.empty()) return kMissingId;
        if (cached.emplace(name, nullptr).second) listed.emplace_back(name, 0);
    }
    // One walk over the cache finds the listed objects it holds.
    std::shared_ptr<ObjectCache> cache;
    if (book_.getObjectCache(cache) == 0 && cache) {
        // The view is held in a local so that whatever it owns lives through the loop. A temporary
        // dereferenced in the range expression would be destroyed too early before C++23.
        auto view = cache->getIterableObjectMap();
        for (auto const& [key, object] : *view) {
            if (auto it = cached.find(key); it != cached.end()) it->second = object;
        }
    }
    int result = unknown_.empty() ? 0 : kUnknownId;
    // The loop goes on after an unknown id so that one call reports them all. If three entries
    // give 13, a storage failure and 13, the result is the storage failure.
    for (auto const& [text, symbol] : listed) {
        int rc = resolveText(saver, text, symbol, cached[text], targets);
        // A failure of the storage outweighs unknown ids.
        if (rc != 0 && (result == 0 || (result == kUnknownId && rc != kUnknownId))) result = rc;
    }
    return result;
}

int SelectiveWriter::writeModelObject(DatabaseBookSaver& saver, Target const& target) {
    auto object = std::dynamic_pointer_cast<IVZTObject>(target.object);
    std::shared_ptr<VZTObjectInfo> info;
    // The info is fetched before the change check, so an object without info fails even when it is
    // unchanged.
    if (int rc = object->getObjectInfo(info); rc != 0) return rc;
    if (!info) return kNotDatabaseBook;
    if (object->isUnchanged()) return 0;
    if (object->isDeleted()) {
        int rc = saver.storage()->deleteObject(info->id);
        // A deleted object that the storage does not hold is already in the wanted state, so
        // not-found is accepted and still counted as a deletion.
        if (rc != 0 && rc != result::kNotFound) return rc;
        ++deleted_;
        return 0;
    }
    if (int rc = saver.storeObject(*object, info, false); rc != 0) return rc;
    ++written_;
    // The callback captures the shared pointer, which keeps the object alive until it runs.
    saver.afterCommit([object] { object->clearState(); });
    return 0;
}

int SelectiveWriter::writeElement(DatabaseBookSaver& saver, Target const& target) {
    auto element = std::dynamic_pointer_cast<IInteractiveElement>(target.object);
    IEContent* content = element->getContent();
    if (!content) return kNotDatabaseBook;
    if (element->isUnchanged()) return 0;
    // Changed and deleted elements both go through storeElement; the branch below only picks the
    // counter and whether the state is cleared later.
    if (int rc = content->storeElement(element); rc != 0) return rc;
    if (element->isDeleted()) {
        ++deleted_;
    } else {
        ++written_;
        saver.afterCommit([element] { element->clearState(); });
    }
    return 0;
}

int SelectiveWriter::writeTarget(DatabaseBookSaver& saver, Target const& target) {
    switch (target.kind) {
        case Kind::BookLevel: {
            int rc = saver.writeBookLevelFragment(target.bookLevel);
            if (rc == 0) ++written_;
            return rc;
        }
        case Kind::ModelObject:
            return writeModelObject(saver, target);
        case Kind::Element:
            return writeElement(saver, target);
    }
    return kNotDatabaseBook;
}

int SelectiveWriter::write() {
    unknown_.clear();
    written_ = deleted_ = 0;
    DatabaseBookSaver saver(book_, binary_);
    if (int rc = saver.prepare(); rc != 0) return rc;
    std::vector<Target> targets;
    if (int rc = resolve(saver, targets); rc != 0) return rc;
    // Ids that are only stored give no target, so a list made of them succeeds without a
    // transaction or a manifest write.
    if (targets.empty()) return 0;

    auto const& database = saver.database();
    int begun = database->beginTransaction();
    if (begun != 0 && begun != kNoTransactions) return dbStorageResultToError(begun);
    // Only a transaction begun here is committed or rolled back here. With kNoTransactions the
    // writes go ahead without one.
    bool const owns = begun == 0;
    int rc = 0;
    for (Target const& target : targets) {
        if ((rc = writeTarget(saver, target)) != 0) break;
    }
    // The symbol table is stored before the commit, so its failure takes the same path as a failed
    // fragment.
    if (rc == 0) rc = saver.storeSymbolTable();
    if (rc != 0) {
        if (owns) database->rollbackTransaction();
        saver.abandon();
        written_ = deleted_ = 0;
        return rc;
    }
    if (owns) {
        if (int committed = database->commitTransaction(); committed != 0) {
            saver.abandon();
            written_ = deleted_ = 0;
            return dbStorageResultToError(committed);
        }
    }
    // From here the fragments are in the storage. A manifest failure is still returned, but the
    // counts stay and nothing is rolled back.
    saver.committed();
    return saver.writeManifest();
}

}  // namespace qzsdk
