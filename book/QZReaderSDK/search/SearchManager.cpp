#include "search/SearchManager.h"

#include "model/VZTIdBase.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "storage/IDBStorage.h"
#include "storage/SearchTerm.h"

namespace qzsdk {

namespace {
constexpr int kNotFound = 13;
constexpr int kNotOffered = 15;
constexpr int kNotDatabase = 19;
constexpr int kBadName = 34;
constexpr int kMissing = 38;

std::unique_lock<std::mutex> lockOf(std::mutex* mutex) {
    return mutex ? std::unique_lock<std::mutex>(*mutex) : std::unique_lock<std::mutex>();
}
}  // namespace

int SearchManager::getNewSearchCriteria(std::shared_ptr<ISearchCriteria>& out) {
    out = std::make_shared<SearchCriteria>(book_);
    return 0;
}

int SearchManager::search(std::shared_ptr<ISearchCriteria> const& criteria,
                          std::shared_ptr<ISearchResult>& result) {
    if (!criteria) return kMissing;
    auto lock = lockOf(mutex_);
    return runSearch("", *criteria, false, result);
}

int SearchManager::search(std::string const& nameSpace,
                          std::shared_ptr<ISearchCriteria> const& criteria,
                          std::shared_ptr<ISearchResult>& result) {
    if (!isIndexNamespace(nameSpace)) return kBadName;
    if (!criteria) return kMissing;
    auto lock = lockOf(mutex_);
    return runSearch(nameSpace, *criteria, true, result);
}

int SearchManager::createIndex(std::string const&, std::string const&, ElementTypeExt const&) {
    return kNotOffered;
}

int SearchManager::dropIndex(std::string const& nameSpace, std::string const& indexName) {
    auto lock = lockOf(mutex_);
    return indexManager_->dropIndex(nameSpace, indexName);
}

int SearchManager::addCandidates(std::vector<std::string> const& ids, unsigned limit,
                                 SearchResult& result) {
    ISymbolTable* table = book_->getSymbolTable();
    if (table == nullptr) return 1;
    for (auto const& id : ids) {
        if (limit != SearchCriteria::kNoLimit && static_cast<unsigned>(result.size()) >= limit)
            break;
        SymbolID symbol = table->stringToSymbol(id.c_str(), static_cast<int>(id.size()));
        if (symbol == 0) continue;
        result.add(std::make_shared<VZTIdBase>(symbol, book_));
    }
    return 0;
}

int SearchManager::runSearch(std::string const& nameSpace, ISearchCriteria& criteria,
                             bool indexOnly, std::shared_ptr<ISearchResult>& out) {
    auto result = std::make_shared<SearchResult>();
    out = result;
    Constraints constraints;
    if (int rc = criteria.asPropertyVector(constraints); rc != 0) return rc;
    unsigned limit = criteria.getResultLimit();
    std::shared_ptr<IDBStorage> database;
    if (int rc = book_->getDatabaseStorage(database); rc != 0) return rc == 15 ? kNotDatabase : rc;
    if (!database) return kNotDatabase;
    bool pending = false;
    if (!indexOnly) {
        if (int rc = database->hasStagedChanges(pending); rc != 0)
            return dbStorageResultToError(rc);
    }
    std::vector<IndexQuery> queries;
    bool allIndexed = false;
    if (int rc = indexManager_->resolveLookups(nameSpace, constraints, queries, allIndexed);
        rc != 0) {
        return rc;
    }
    if (indexOnly && !allIndexed) return kNotFound;
    // Objects that only loading and testing would tell apart are not searched here.
    if (!allIndexed || queries.empty()) return kNotOffered;
    std::vector<SearchTerm> terms;
    for (auto const& query : queries) {
        terms.push_back(
            {static_cast<eMatchCriteria>(query.matchCriteria), query.value, query.index});
    }
    for (int view : pending ? std::vector<int>{0, 1} : std::vector<int>{2}) {
        std::vector<std::string> ids;
        if (int rc = database->search(view, terms, limit, ids); rc != 0) {
            return dbStorageResultToError(rc);
        }
        if (int rc = addCandidates(ids, limit, *result); rc != 0) return rc;
    }
    return 0;
}

}  // namespace qzsdk
