// The search API of a database book: criteria, searches through the property indexes of a
// namespace, and the dropping of indexes, under the book's one index mutex.
#include "search/SearchManager.h"

#include <algorithm>
#include <span>

#include "model/AuxiliaryData.h"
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
#include "storage/IDBStorage.h"
#include "storage/SearchTerm.h"

namespace qzsdk {

namespace {

// Without a mutex the returned lock owns nothing, so the callers can hold it either way. They must
// keep it in a named variable, or it would be released at once.
std::unique_lock<std::mutex> lockOf(std::mutex* mutex) {
    return mutex ? std::unique_lock<std::mutex>(*mutex) : std::unique_lock<std::mutex>();
}
}  // namespace

int SearchManager::getNewSearchCriteria(std::shared_ptr<ISearchCriteria>& out) {
    out = std::make_shared<SearchCriteria>(book_);
    return 0;
}

// Searches the whole book: cached objects and staged changes count, story lines with inline
// structures are replaced by their structures when objects are tested, and constraints without an
// index are tested on the objects.
int SearchManager::search(std::shared_ptr<ISearchCriteria> const& criteria,
                          std::shared_ptr<ISearchResult>& result) {
    if (!criteria) return result::kUnusableInput;
    auto lock = lockOf(mutex_);
    return runSearch("", *criteria, false, true, result);
}

// Answers from the indexes of the namespace alone, over the stored view. When a constraint has no
// index there, the result is kNotFound and no scan is made.
int SearchManager::search(std::string const& nameSpace,
                          std::shared_ptr<ISearchCriteria> const& criteria,
                          std::shared_ptr<ISearchResult>& result) {
    if (!isIndexNamespace(nameSpace)) return result::kInvalid;
    if (!criteria) return result::kUnusableInput;
    auto lock = lockOf(mutex_);
    return runSearch(nameSpace, *criteria, true, false, result);
}

// Holds the lock over both the search and the creation. It calls runSearch and not search, because
// the mutex can't be locked twice by one thread.
int SearchManager::createIndex(std::string const& nameSpace, std::string const& indexName,
                               ElementTypeExt const& property) {
    auto lock = lockOf(mutex_);
    SearchCriteria everything(book_);
    std::shared_ptr<ISearchResult> objects;
    // No constraints means that each object matches. `descend` is false so that story lines come
    // out as themselves; collectEntries then goes down to their structures.
    if (int rc = runSearch("", everything, false, false, objects); rc != 0) return rc;
    if (!objects || objects->size() == 0) return result::kNotFound;
    return indexManager_->createIndex(nameSpace, indexName, property, objects);
}

int SearchManager::dropIndex(std::string const& nameSpace, std::string const& indexName) {
    auto lock = lockOf(mutex_);
    return indexManager_->dropIndex(nameSpace, indexName);
}

// `result` may already hold matches from the cache or an earlier view, and the limit counts them
// too. With a limit of 10 and 4 results present, at most 6 ids are added.
int SearchManager::addCandidates(std::vector<std::string> const& ids, unsigned limit,
                                 SearchResult& result) {
    ISymbolTable* table = book_->getSymbolTable();
    if (table == nullptr) return 1;
    for (auto const& id : ids) {
        if (limit != SearchCriteria::kNoLimit && static_cast<unsigned>(result.size()) >= limit)
            break;
        // Ids of the store are this book's objects, known to its table or not yet.
        SymbolID symbol = table->registerSymbol(id.c_str(), static_cast<int>(id.size()));
        if (symbol == 0) continue;
        result.add(std::make_shared<VZTIdBase>(symbol, book_));
    }
    return 0;
}

// The caller must hold the lock, since the index manager's kept table is used here. Cached objects
// are tested first; then the rest comes either from index lookups in the database or, when those
// can't cover everything, from testing the candidates one by one.
int SearchManager::runSearch(std::string const& nameSpace, ISearchCriteria& criteria,
                             bool indexOnly, bool descend, std::shared_ptr<ISearchResult>& out) {
    auto result = std::make_shared<SearchResult>();
    // Set before anything can fail, so after an error from here on the caller holds a result that
    // may be empty or partial.
    out = result;
    Constraints constraints;
    if (int rc = criteria.asPropertyVector(constraints); rc != 0) return rc;
    unsigned limit = criteria.getResultLimit();
    std::shared_ptr<IDBStorage> database;
    if (int rc = book_->getDatabaseStorage(database); rc != 0)
        return rc == result::kNotSupported ? result::kNotPossible : rc;
    if (!database) return result::kNotPossible;
    // The index list, the staged changes and the matches are read from one snapshot.
    DBReadScope reading(database);
    // Stays false for an index-only search, which therefore reads the stored view and never asks
    // about staged changes.
    bool pending = false;
    std::unordered_set<std::string> scanned;
    if (!indexOnly) {
        // The cache comes first because its objects are tested as they stand now. `scanned` then
        // keeps their stored forms out of the later steps.
        if (int rc = scanCachedObjects(constraints, limit, *result, scanned); rc != 0) return rc;
        if (int rc = database->hasStagedChanges(pending); rc != 0) {
            return dbStorageResultToError(rc);
        }
    }
    std::vector<IndexQuery> queries;
    bool allIndexed = false;
    if (int rc = indexManager_->resolveLookups(nameSpace, constraints, queries, allIndexed);
        rc != 0) {
        return rc;
    }
    // Partial cover isn't enough here: index lookups alone would leave the uncovered constraints
    // untested.
    if (indexOnly && !allIndexed) return result::kNotFound;
    // The staged and stored views when changes are staged, else the stored one.
    static constexpr int kViews[] = {0, 1, 2};
    // With staged changes the span covers the first two entries, views 0 and 1; otherwise it
    // covers only the third, view 2.
    const std::span<const int> views =
        pending ? std::span<const int>(kViews, 2) : std::span<const int>(kViews + 2, 1);
    // One uncovered constraint sends the whole search this way. With a type and a title asked for
    // in the empty namespace, only the type has an index, so each candidate is loaded and tested
    // for both.
    if (!allIndexed || queries.empty()) {
        for (int view : views) {
            std::vector<std::string> ids;
            if (int rc = database->getFragmentIdsOfKind(view, ids); rc != 0) {
                return dbStorageResultToError(rc);
            }
            if (int rc =
                    matchCandidates(*database, ids, constraints, limit, descend, *result, scanned);
                rc != 0) {
                return rc;
            }
        }
        return 0;
    }
    std::vector<SearchTerm> terms;
    terms.reserve(queries.size());
    for (auto& query : queries) {
        // The texts and index pointers are moved out, so `queries` must not be read after this
        // loop.
        terms.push_back({static_cast<eMatchCriteria>(query.matchCriteria), std::move(query.value),
                         std::move(query.index)});
    }
    for (int view : views) {
        std::vector<std::string> ids;
        if (int rc = database->search(view, terms, limit, ids); rc != 0) {
            return dbStorageResultToError(rc);
        }
        // The index knows only the saved form of a cached object. Leaving its id in would bring
        // back an object that no longer matches or is deleted, or repeat one already found.
        for (auto const& id : scanned)
            ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
        if (int rc = addCandidates(ids, limit, *result); rc != 0) return rc;
    }
    return 0;
}

// Strings are compared by their text, since the same text can be held as a table string or inline.
// Other kinds, or a string against a symbol, use the value's own comparison.
bool SearchManager::valuesEqual(PropertyValue const& a, PropertyValue const& b) {
    if (a.isString() && b.isString()) {
        std::string left, right;
        return propertyValueText(*book_, a, left) == 0 &&
               propertyValueText(*book_, b, right) == 0 && left == right;
    }
    return a == b;
}

// The first operand decides the form: type or id with two operands, auxiliary data with four, a
// property with three. A condition of the wrong shape is an error and ends the search, whereas an
// object that lacks the datum or property just doesn't match, with 0 returned.
int SearchManager::matchCondition(IVZTObject& object, std::string const& type,
                                  std::string const& id, ICondition const& condition,
                                  bool& matches) {
    constexpr std::uint32_t kIdProperty = 155, kTypeProperty = 159, kAuxiliaryData = 597;
    matches = false;
    auto const* operands = condition.getExpression();
    if (operands == nullptr || operands->empty() || !(*operands)[0]) return result::kUnusableInput;
    // Checked for all operands at once, so the branches below can use them by position after
    // testing only the count.
    for (ICondition const* operand : *operands) {
        if (operand == nullptr) return result::kUnusableInput;
    }
    std::uint32_t first = (*operands)[0]->getValue().getPayload();
    if (first == kTypeProperty || first == kIdProperty) {
        if (operands->size() != 2) return result::kUnusableInput;
        std::string wanted;
        if (propertyValueText(*book_, (*operands)[1]->getValue(), wanted) != 0) return 0;
        // Type and id are taken from the arguments and not from the object's properties, so the
        // caller must pass the texts that belong to this object.
        matches = wanted == (first == kTypeProperty ? type : id);
        return 0;
    }
    if (first == kAuxiliaryData) {
        if (operands->size() != 4) return result::kUnusableInput;
        std::string key;
        if (int rc = propertyValueText(*book_, (*operands)[2]->getValue(), key); rc != 0) return rc;
        // The second operand is the kind of auxiliary data. An object that has none of that kind
        // gives 0 here and doesn't match.
        SymbolID datum = object.getAuxiliaryDataId((*operands)[1]->getValue().getPayload());
        if (datum == 0) return 0;
        std::shared_ptr<IBookContent> content;
        if (int rc = book_->getBookContent(content); rc != 0) return rc;
        if (!content) return 1;
        ISymbolTable* table = book_->getSymbolTable();
        // The lookup doesn't register the id. Without a symbol table the owner is 0.
        SymbolID owner = table ? table->stringToSymbol(id.c_str(), static_cast<int>(id.size())) : 0;
        std::shared_ptr<IAuxiliaryData> data;
        if (content->getAuxiliaryData(data, datum, owner) != 0 || !data) return 0;
        PropertyValue value;
        if (data->getValue(key.c_str(), value) != 0) return 0;
        matches = value == (*operands)[3]->getValue();
        return 0;
    }
    if (operands->size() != 3) return result::kUnusableInput;
    PropertyValue criteriaValue = (*operands)[2]->getValue();
    int criteria =
        criteriaValue.isFloat() ? static_cast<int>(criteriaValue.asFloat()) : criteriaValue.asInt();
    // Must stay ahead of the switch, whose default branch takes whatever is left as a substring
    // match.
    if (criteria < kMatchEqual || criteria > kMatchContains) return result::kUnusableInput;
    PropertyValue value;
    if (object.getProperty(first, value) != 0) return 0;
    std::string have, wanted;
    // Both sides are compared as text, so a symbol can match a string of the same spelling. A
    // value without text, such as a number, doesn't match.
    if (propertyValueText(*book_, value, have) != 0 ||
        propertyValueText(*book_, (*operands)[1]->getValue(), wanted) != 0) {
        return 0;
    }
    switch (criteria) {
        case kMatchEqual:
            matches = have == wanted;
            break;
        case kMatchPrefix:
            // compare looks at no more than the first wanted.size() characters: "chapter" against
            // "chap" compares "chap" with "chap".
            matches = have.compare(0, wanted.size(), wanted) == 0 && have.size() >= wanted.size();
            break;
        case kMatchSuffix:
            // The size test has to come first. With a longer wanted text the subtraction would
            // wrap around and compare would throw. For "chapter" and "ter" it starts at 7 - 3 = 4.
            matches = have.size() >= wanted.size() &&
                      have.compare(have.size() - wanted.size(), wanted.size(), wanted) == 0;
            break;
        default:
            // An empty wanted text is found at position 0, so it matches each value that has a
            // text.
            matches = have.find(wanted) != std::string::npos;
            break;
    }
    return 0;
}

// All constraints must hold, and the first that fails settles the answer. With no constraints
// `matches` stays true, which createIndex relies on to get each object.
int SearchManager::matchConstraints(IVZTObject& object, std::string const& type,
                                    std::string const& id, Constraints const& constraints,
                                    bool& matches) {
    matches = true;
    for (auto const& [name, wanted] : constraints) {
        if (name != IndexManager::kParameterList) {
            PropertyValue value;
            // A property the object can't give counts as a mismatch and not as an error.
            if (object.getProperty(name, value) != 0 || !valuesEqual(value, wanted)) {
                matches = false;
                return 0;
            }
            continue;
        }
        std::vector<PropertyValue> conditions;
        if (wanted.getKind() == PropertyValue::kCondition) {
            conditions.push_back(wanted);
        } else if (wanted.getKind() != PropertyValue::kList || !wanted.asListCopy(conditions)) {
            matches = false;
            return 0;
        }
        for (auto const& entry : conditions) {
            ICondition const* condition = entry.asCondition();
            if (entry.getKind() != PropertyValue::kCondition || condition == nullptr) {
                matches = false;
                return 0;
            }
            bool holds = false;
            if (int rc = matchCondition(object, type, id, *condition, holds); rc != 0) return rc;
            if (!holds) {
                matches = false;
                return 0;
            }
        }
    }
    return 0;
}

// Tests the objects in memory and records which ids were handled. The caller must pass the same
// `scanned` set on, as it keeps those ids from being judged again by their stored form.
int SearchManager::scanCachedObjects(Constraints const& constraints, unsigned limit,
                                     SearchResult& result,
                                     std::unordered_set<std::string>& scanned) {
    std::shared_ptr<ObjectCache> cache;
    if (book_->getObjectCache(cache) != 0 || !cache) return 1;
    ISymbolTable* table = book_->getSymbolTable();
    if (table == nullptr) return 1;
    auto objects = cache->getIterableObjectMap();
    for (auto const& [id, core] : *objects) {
        // Stopping early leaves some ids out of `scanned`. That does no harm, because the result
        // is then full and the later steps stop at the same limit.
        if (limit != SearchCriteria::kNoLimit && static_cast<unsigned>(result.size()) >= limit)
            break;
        // Recorded before the tests on purpose: a deleted object, or one that no longer matches,
        // must also be kept from coming back through the store.
        scanned.insert(id);
        auto* object = dynamic_cast<IVZTObject*>(core.get());
        if (object == nullptr || core->isDeleted()) continue;
        std::string type = table->getSymbolString(object->getObjectType());
        bool matches = false;
        if (int rc = matchConstraints(*object, type, id, constraints, matches); rc != 0) return rc;
        SymbolID symbol = table->stringToSymbol(id.c_str(), static_cast<int>(id.size()));
        if (matches && symbol != 0) result.add(std::make_shared<VZTIdBase>(symbol, book_));
    }
    return 0;
}

// The slow path: each stored id is loaded as an object and tested against the full constraints.
// `scanned` is only read here.
int SearchManager::matchCandidates(IDBStorage& database, std::vector<std::string> const& ids,
                                   Constraints const& constraints, unsigned limit, bool descend,
                                   SearchResult& result,
                                   std::unordered_set<std::string> const& scanned) {
    ISymbolTable* table = book_->getSymbolTable();
    if (table == nullptr) return 1;
    for (auto const& id : ids) {
        if (limit != SearchCriteria::kNoLimit && static_cast<unsigned>(result.size()) >= limit)
            break;
        // A cached object was tested as it stands now; its stored form is older.
        if (scanned.count(id) != 0) continue;
        SymbolID symbol = table->registerSymbol(id.c_str(), static_cast<int>(id.size()));
        std::vector<std::string> types;
        // Loading needs the type as well as the id, so an id for which the store has no type can't
        // be tested and is passed over.
        if (symbol == 0 || database.getPropertyValues(id.c_str(), 1, types) != 0 || types.empty()) {
            continue;
        }
        SymbolID type =
            table->registerSymbol(types.front().c_str(), static_cast<int>(types.front().size()));
        std::shared_ptr<IVZTObject> object;
        // An object that can't be loaded is left out and the search goes on; only an error from
        // testing a condition ends it.
        if (type == 0 ||
            book_->getObject(std::make_shared<VZTObjectInfo>(symbol, type), object) != 0 ||
            !object) {
            continue;
        }
        // A story line that keeps its structures inline stands for its structure tree.
        if (descend && types.front() == "storyline") {
            auto* story = dynamic_cast<IStoryLine*>(object.get());
            std::shared_ptr<IStructure> structure = story ? story->getStructure() : nullptr;
            // The story line itself is then neither tested nor added. If it has no structure, or
            // doesn't keep them inline, it is tested below like other objects.
            if (story && story->structuresInline() && structure) {
                if (int rc = matchTree(*structure, constraints, result); rc != 0) return rc;
                continue;
            }
        }
        bool matches = false;
        if (int rc = matchConstraints(*object, types.front(), id, constraints, matches); rc != 0) {
            return rc;
        }
        if (matches) result.add(std::make_shared<VZTIdBase>(symbol, book_));
    }
    return 0;
}

// Used for structures reached through a story line, which come without a stored id or type text,
// so both are asked of the object. One that has no id is passed over with 0.
int SearchManager::matchObject(IVZTObject& object, Constraints const& constraints,
                               SearchResult& result) {
    ISymbolTable* table = book_->getSymbolTable();
    std::shared_ptr<IVZTId> id;
    if (table == nullptr || object.getVZTId(id) != 0 || !id) return 0;
    std::string idText;
    id->toString(idText);
    SymbolID symbol = 0;
    id->getSymbol(symbol);
    bool matches = false;
    if (int rc = matchConstraints(object, table->getSymbolString(object.getObjectType()), idText,
                                  constraints, matches);
        rc != 0) {
        return rc;
    }
    // A result needs a symbol to refer to the object by, so a match whose id gives symbol 0 isn't
    // added.
    if (matches && symbol != 0) result.add(std::make_shared<VZTIdBase>(symbol, book_));
    return 0;
}

// Each node is judged on its own: a child can match under a parent that doesn't, and both are
// added when both match. Parents come before their children in the result.
int SearchManager::matchTree(IVZTObject& structure, Constraints const& constraints,
                             SearchResult& result) {
    if (int rc = matchObject(structure, constraints, result); rc != 0) return rc;
    auto* node = dynamic_cast<IStructure*>(&structure);
    // Ends the descent at an object that isn't a structure, after it has been tested itself.
    if (node == nullptr) return 0;
    for (auto const& child : node->getChildList()) {
        if (!child) continue;
        if (int rc = matchTree(*child, constraints, result); rc != 0) return rc;
    }
    return 0;
}

}  // namespace qzsdk
