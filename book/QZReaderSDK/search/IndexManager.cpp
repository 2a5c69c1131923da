// The property indexes of a database book: lists, drops and plans lookups through them. The
// index tables themselves belong to the database storage.
#include "search/IndexManager.h"

#include <typeinfo>

#include "model/IVZTObject.h"
#include "model/ObjectCache.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "model/VZTIdBase.h"
#include "model/VZTObjectInfo.h"
#include "qzsdk/Condition.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/ResultCodes.h"
#include "search/SearchResult.h"
#include "storage/IBookStorage.h"
#include "storage/IDBStorage.h"

namespace qzsdk {

namespace {

// The match criteria of a condition's optional third operand: an integer, or a float cut
// toward zero; 0 otherwise.
int criteriaOf(PropertyValue const& value) {
    if (value.isInteger()) return value.asInt();
    // A float 1.9 becomes 1, a prefix match. The number isn't checked against the range of the
    // enum here.
    if (value.isFloat()) return static_cast<int>(value.asFloat());
    return kMatchEqual;
}

}  // namespace

// Gives the text form in which index entries are written, lookups are phrased and conditions are
// compared, so those three must keep going through it. A failure leaves `out` as it was.
int propertyValueText(IDigitalBook& book, PropertyValue const& value, std::string& out) {
    std::uint32_t kind = value.getKind();
    if (kind == PropertyValue::kUnset) return result::kFailed;
    if (kind == PropertyValue::kSymbol || kind == PropertyValue::kBookSymbol) {
        ISymbolTable* table = book.getSymbolTable();
        if (table == nullptr) return result::kFailed;
        out = table->getSymbolString(value.getPayload());
        return 0;
    }
    if (kind == PropertyValue::kString || kind == PropertyValue::kInlineString) {
        int length = 0;
        char const* text = value.asRawString(book.getStringTable(), length);
        // The length is passed along with the pointer, so text with a zero byte isn't cut short. A
        // null pointer becomes an empty text.
        out.assign(text ? text : "", text ? static_cast<std::size_t>(length) : 0);
        return 0;
    }
    return result::kNotSupported;
}

// Copies the entries, so the caller's table stays good when the kept one is rebuilt. Entries
// already in `table` win over listed ones, as emplace doesn't overwrite.
int IndexManager::getIndexes(std::string const& nameSpace, IndexTable& table) {
    IndexTable const* known = nullptr;
    if (int rc = tableOf(nameSpace, known); rc != 0) return rc;
    for (auto const& [property, index] : *known) table.emplace(property, index);
    return 0;
}

// The result points at the static table or at `keptTable_`, so it holds only until a later call
// rebuilds the kept table. For a named namespace the storage is asked for its list on each call;
// what is saved is reading the properties and building the map.
int IndexManager::tableOf(std::string const& nameSpace, IndexTable const*& table) {
    // This case must come before the name check, because isIndexNamespace refuses an empty text.
    // It needs no storage and leaves the kept table alone.
    if (nameSpace.empty()) {
        static const IndexTable builtIn{
            {kTypeProperty,
             std::make_shared<IndexIdentifier>("", "fragment_properties", "element_type")}};
        table = &builtIn;
        return 0;
    }
    if (!isIndexNamespace(nameSpace)) return result::kInvalid;
    std::shared_ptr<IBookStorage> storage;
    if (int rc = book_->getBookStorage(storage); rc != 0) return rc;
    if (!storage) return result::kFailed;
    std::vector<std::shared_ptr<IIndexIdentifier>> indexes;
    if (int rc = storage->listPropertyIndexesFor(nameSpace, indexes); rc != 0) return rc;
    // Comparing the vectors compares the pointers, so the same index objects in the same order are
    // needed for the table to be used again. Equal names in new objects lead to a rebuild.
    if (!keptValid_ || keptNamespace_ != nameSpace || keptIndexes_ != indexes) {
        // Marked invalid before the table is touched: if makeTable fails halfway, the next call
        // builds it again and doesn't take a partial table for a whole one.
        keptValid_ = false;
        keptTable_.clear();
        bool ownKind = false;
        if (int rc = makeTable(indexes, keptTable_, ownKind); rc != 0) return rc;
        keptNamespace_ = nameSpace;
        keptIndexes_ = std::move(indexes);
        // Identifiers of a kind derived from ours are asked for their properties every time.
        keptValid_ = ownKind;
    }
    table = &keptTable_;
    return 0;
}

// Reads each identifier's property in this book and files the identifier under it. The first error
// ends the work and leaves the table partly filled, which tableOf allows for.
int IndexManager::makeTable(std::vector<std::shared_ptr<IIndexIdentifier>> const& indexes,
                            IndexTable& table, bool& ownKind) {
    ownKind = true;
    for (auto const& index : indexes) {
        // A null entry fails this cast too, so `*index` below is never a null dereference.
        if (!dynamic_cast<IndexIdentifier const*>(index.get())) return result::kFailed;
        IIndexIdentifier const& identifier = *index;
        // The cast above also accepts derived classes, while typeid asks for the exact class. One
        // derived identifier is enough to turn `ownKind` off for the whole list.
        ownKind = ownKind && typeid(identifier) == typeid(IndexIdentifier);
        ElementTypeExt property{};
        if (int rc = index->getProperty(book_, property); rc != 0) return rc;
        // When two indexes cover the same property, the one listed first stays.
        table.emplace(static_cast<std::uint32_t>(property), index);
    }
    return 0;
}

// Names, index list and storages are all obtained before the transaction starts, so an error up to
// there needs no rollback.
int IndexManager::dropIndex(std::string const& nameSpace, std::string const& indexName) {
    if (!isIndexNamespace(nameSpace) || !isIndexName(indexName)) return result::kInvalid;
    IndexTable table;
    if (int rc = getIndexes(nameSpace, table); rc != 0) return rc;
    std::shared_ptr<IDBStorage> database;
    // 15 from the book is turned into 19, the same answer as for a missing database; other errors
    // pass through.
    if (int rc = book_->getDatabaseStorage(database); rc != 0)
        return rc == 15 ? result::kNotPossible : rc;
    if (!database) return result::kNotPossible;
    std::shared_ptr<IBookStorage> storage;
    if (int rc = book_->getBookStorage(storage); rc != 0) return rc;
    if (int rc = database->beginTransaction(); rc != 0) return dbStorageResultToError(rc);
    for (auto const& [property, index] : table) {
        // The table is keyed by property, so the name has to be searched for entry by entry.
        if (index->getIndexName() != indexName) continue;
        if (int rc = storage->dropPropertyIndex(index); rc != 0) {
            // The caller gets the error of the drop, and the outcome of the rollback isn't looked
            // at.
            database->rollbackTransaction();
            return rc;
        }
        // One hit is enough, since checkNewIndex refuses a name that the namespace already holds.
        break;
    }
    return dbStorageResultToError(database->commitTransaction());
}

// Sorts the constraints into those an index of the namespace can answer and the rest. A plain
// constraint is an equality lookup on its own name; the conditions under the parameter list are
// taken apart one by one. `lookups` is added to, and `table` is the pointer from tableOf with its
// short life.
int IndexManager::planLookups(std::string const& nameSpace, Constraints const& constraints,
                              IndexTable const*& table, std::vector<IndexLookup>& lookups,
                              bool& allIndexed) {
    if (int rc = tableOf(nameSpace, table); rc != 0) return rc;
    // Without constraints there is nothing to look up, so the answer is false and runSearch goes
    // through the ids of the store instead.
    allIndexed = !constraints.empty();
    // A property without an index adds no lookup but clears `allIndexed`, which a later covered
    // property can't set again.
    auto plan = [&](int criteria, PropertyValue const& value, std::uint32_t property) {
        if (table->count(property)) {
            lookups.push_back({criteria, value, property});
        } else {
            allIndexed = false;
        }
    };
    for (auto const& [name, value] : constraints) {
        if (name != kParameterList) {
            plan(kMatchEqual, value, name);
            continue;
        }
        std::vector<PropertyValue> conditions;
        // The parameter list holds a bare condition when there is one and a list from the second
        // on, so both forms are brought into one vector.
        if (value.getKind() == PropertyValue::kCondition) {
            conditions.push_back(value);
        } else if (value.getKind() == PropertyValue::kList) {
            value.asListCopy(conditions);
        }
        for (auto const& entry : conditions) {
            ICondition const* condition = entry.asCondition();
            if (entry.getKind() != PropertyValue::kCondition || condition == nullptr) continue;
            auto const* operands = condition->getExpression();
            // A property and a value are the least a lookup needs. A shorter condition clears the
            // flag, so that the search tests it on the objects.
            if (operands == nullptr || operands->size() < 2 || !(*operands)[0] || !(*operands)[1]) {
                allIndexed = false;
                continue;
            }
            // The operands are property, value and optional criteria. The condition (159,
            // "storyline") has no third one and becomes the lookup {0, "storyline", 159}, which
            // the built-in type index covers.
            std::uint32_t property = (*operands)[0]->getValue().getPayload();
            int criteria = operands->size() > 2 && (*operands)[2]
                               ? criteriaOf((*operands)[2]->getValue())
                               : kMatchEqual;
            plan(criteria, (*operands)[1]->getValue(), property);
        }
    }
    return 0;
}

// Turns the planned lookups into queries whose values are texts. A value without a text form ends
// it with that error, and `queries` may then already hold earlier ones.
int IndexManager::resolveLookups(std::string const& nameSpace, Constraints const& constraints,
                                 std::vector<IndexQuery>& queries, bool& allIndexed) {
    IndexTable const* table = nullptr;
    std::vector<IndexLookup> lookups;
    if (int rc = planLookups(nameSpace, constraints, table, lookups, allIndexed); rc != 0) {
        return rc;
    }
    for (auto const& lookup : lookups) {
        // at() can't miss, because planLookups adds only properties found in this same table, and
        // nothing in between rebuilds it.
        auto const& index = table->at(lookup.property);
        std::string text;
        if (int rc = propertyValueText(*book_, lookup.value, text); rc != 0) return rc;
        if (index->getIndexName().empty() || text.empty()) continue;
        queries.push_back({lookup.matchCriteria, text, index});
    }
    return 0;
}

// The book is checked before the names, so a bad name in a book without a database gives 19 and
// not 34. `table` must be the current table of `nameSpace`.
int IndexManager::checkNewIndex(std::string const& nameSpace, std::string const& indexName,
                                ElementTypeExt const& property, IndexTable const& table) {
    std::shared_ptr<IDBStorage> database;
    if (int rc = book_->getDatabaseStorage(database); rc != 0)
        return rc == 15 ? result::kNotPossible : rc;
    if (!database) return result::kNotPossible;
    // A book with objects changed since they were saved has unsaved changes.
    std::shared_ptr<ObjectCache> cache;
    // The refusal applies only when a cache is there and reports a change; a book that gives no
    // cache passes.
    if (book_->getObjectCache(cache) == 0 && cache && !cache->allUnchanged())
        return result::kNotPossible;
    if (!isIndexNamespace(nameSpace) || !isIndexName(indexName) ||
        table.count(static_cast<std::uint32_t>(property))) {
        return result::kInvalid;
    }
    // The count above finds a taken property only. A taken name has to be looked for in the
    // values.
    for (auto const& [id, index] : table) {
        if (index->getIndexName() == indexName) return result::kInvalid;
    }
    return 0;
}

// Adds (text, id) pairs. A property that is missing or unset adds none and isn't an error. A list
// gives one pair for each element under the same id: for id "c1" and the values "a" and "b" the
// pairs are ("a", "c1") and ("b", "c1").
int IndexManager::indexObject(IVZTObject& object, std::string const& id,
                              ElementTypeExt const& property,
                              std::vector<std::pair<std::string, std::string>>& entries) {
    PropertyValue value;
    if (object.getProperty(static_cast<PropertyName>(property), value) != 0 || value.isUnset()) {
        return 0;
    }
    std::vector<PropertyValue> values;
    if (value.getKind() == PropertyValue::kList) {
        value.asListCopy(values);
    } else {
        values.push_back(value);
    }
    for (auto const& each : values) {
        std::string text;
        // One element without a text form fails the whole object, and through the callers the
        // creation of the index. This happens before any transaction is open.
        if (int rc = propertyValueText(*book_, each, text); rc != 0) return rc;
        entries.emplace_back(text, id);
    }
    return 0;
}

// Parents come before their children, and each structure is entered under its own id. The
// recursion goes as deep as the tree.
int IndexManager::indexTree(IStructure& structure, ElementTypeExt const& property, bool wholeTree,
                            std::vector<std::pair<std::string, std::string>>& entries) {
    std::shared_ptr<IVZTId> id;
    if (structure.getVZTId(id) != 0 || !id) return result::kFailed;
    std::string text;
    id->toString(text);
    if (int rc = indexObject(structure, text, property, entries); rc != 0) return rc;
    if (!wholeTree) return 0;
    for (auto const& child : structure.getChildList()) {
        if (!child) continue;
        if (int rc = indexTree(*child, property, true, entries); rc != 0) return rc;
    }
    return 0;
}

// Reads the result through its cursor, so the objects are used up afterwards. Each id is looked up
// in the database for its type, then loaded from the book and handed to indexObject or indexTree.
int IndexManager::collectEntries(ElementTypeExt const& property, ISearchResult& objects,
                                 std::vector<std::pair<std::string, std::string>>& entries) {
    std::shared_ptr<IDBStorage> database;
    if (int rc = book_->getDatabaseStorage(database); rc != 0 || !database)
        return result::kNotPossible;
    ISymbolTable* table = book_->getSymbolTable();
    if (table == nullptr) return result::kFailed;
    while (objects.hasNext()) {
        std::shared_ptr<ICoreObjectID> id;
        objects.next(id);
        auto const* vztId = dynamic_cast<VZTIdBase const*>(id.get());
        if (vztId == nullptr) return result::kFailed;
        std::string idText;
        vztId->toString(idText);
        std::vector<std::string> types;
        // An object for which the database has no type is passed over, while one that has a type
        // and can't be loaded is an error.
        if (database->getPropertyValues(idText.c_str(), 1, types) != 0 || types.empty()) continue;
        SymbolID type =
            table->stringToSymbol(types.front().c_str(), static_cast<int>(types.front().size()));
        std::shared_ptr<IVZTObject> object;
        if (int rc =
                book_->getObject(std::make_shared<VZTObjectInfo>(vztId->symbol(), type), object);
            rc != 0 || !object) {
            return rc != 0 ? rc : result::kFailed;
        }
        // A story line is indexed through its structure, or its whole structure tree when it
        // keeps its structures inline.
        if (types.front() == "storyline") {
            auto* story = dynamic_cast<IStoryLine*>(object.get());
            std::shared_ptr<IStructure> structure = story ? story->getStructure() : nullptr;
            if (!structure) return result::kFailed;
            if (int rc = indexTree(*structure, property, story->structuresInline(), entries);
                rc != 0) {
                return rc;
            }
            // The story line itself gets no entry; only its structures do.
            continue;
        }
        if (int rc = indexObject(*object, idText, property, entries); rc != 0) return rc;
    }
    return 0;
}

// First checks, then gathers all the entries, and only then opens the transaction, so the loading
// of objects happens outside it. A null `objects` makes an index without entries.
int IndexManager::createIndex(std::string const& nameSpace, std::string const& indexName,
                              ElementTypeExt const& property,
                              std::shared_ptr<ISearchResult> const& objects) {
    IndexTable table;
    // The table is read first because checkNewIndex needs it to see which names and properties are
    // taken.
    if (int rc = getIndexes(nameSpace, table); rc != 0) return rc;
    if (int rc = checkNewIndex(nameSpace, indexName, property, table); rc != 0) return rc;
    std::vector<std::pair<std::string, std::string>> entries;
    if (objects) {
        if (int rc = collectEntries(property, *objects, entries); rc != 0) return rc;
    }
    std::shared_ptr<IDBStorage> database;
    if (int rc = book_->getDatabaseStorage(database); rc != 0 || !database)
        return result::kNotPossible;
    std::shared_ptr<IBookStorage> storage;
    if (int rc = book_->getBookStorage(storage); rc != 0 || !storage)
        return rc != 0 ? rc : result::kFailed;
    ISymbolTable* symbols = book_->getSymbolTable();
    if (symbols == nullptr) return result::kFailed;
    auto index = std::make_shared<IndexIdentifier>(
        nameSpace, indexName, symbols->getSymbolString(static_cast<SymbolID>(property)));
    // From here on each failure has to roll back before it returns.
    if (int rc = database->beginTransaction(); rc != 0) return dbStorageResultToError(rc);
    if (storage->createPropertyIndex(index) != 0) {
        database->rollbackTransaction();
        return result::kFailed;
    }
    // Filling belongs to the same transaction as creating: when it fails, the rollback takes the
    // new index away too and none is left without its entries.
    if (int rc = storage->updatePropertyIndex(index, entries); rc != 0) {
        database->rollbackTransaction();
        return rc;
    }
    return dbStorageResultToError(database->commitTransaction());
}

}  // namespace qzsdk
