// The search API of a database book: criteria, searches through the property indexes of a
// namespace, and the dropping of indexes, under the book's one index mutex.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>

#include "search/IndexManager.h"
#include "search/SearchCriteria.h"
#include "search/SearchResult.h"

namespace qzsdk {
class ICondition;
class IDBStorage;
class IVZTObject;
}  // namespace qzsdk

namespace qzsdk {

class ISearchManager {
  public:
    virtual int search(std::shared_ptr<ISearchCriteria> const&, std::shared_ptr<ISearchResult>&) {
        return 15;
    }
    virtual int search(std::string const& nameSpace,
                       std::shared_ptr<ISearchCriteria> const& criteria,
                       std::shared_ptr<ISearchResult>& result) = 0;
    virtual int createIndex(std::string const& nameSpace, std::string const& indexName,
                            ElementTypeExt const& property) = 0;
    virtual int dropIndex(std::string const& nameSpace, std::string const& indexName) = 0;
    virtual int getNewSearchCriteria(std::shared_ptr<ISearchCriteria>&) { return 15; }
    virtual ~ISearchManager() = default;
};

class SearchManager : public ISearchManager {
  public:
    // `indexMutex` belongs to the book and is shared by all its search managers.
    SearchManager(IDigitalBook* book, std::mutex* indexMutex)
        : book_(book), indexManager_(std::make_shared<IndexManager>(book)), mutex_(indexMutex) {}
    // With the index manager the book shares among its search managers, used under the same
    // mutex.
    SearchManager(IDigitalBook* book, std::mutex* indexMutex,
                  std::shared_ptr<IndexManager> indexManager)
        : book_(book), indexManager_(std::move(indexManager)), mutex_(indexMutex) {}

    // The whole book: the objects of the object cache (1 when the book has none), then the
    // stored fragments, through the type index when it answers every constraint, else each
    // object tested; a story line that keeps its structures inline is tested as its
    // structure tree.
    int search(std::shared_ptr<ISearchCriteria> const& criteria,
               std::shared_ptr<ISearchResult>& result) override;
    // Through the namespace's indexes only: 34 for a bad namespace, 13 when a constraint has
    // no index.
    int search(std::string const& nameSpace, std::shared_ptr<ISearchCriteria> const& criteria,
               std::shared_ptr<ISearchResult>& result) override;
    // Indexes the property over every object of the book; 13 when it has none.
    int createIndex(std::string const& nameSpace, std::string const& indexName,
                    ElementTypeExt const& property) override;
    int dropIndex(std::string const& nameSpace, std::string const& indexName) override;
    int getNewSearchCriteria(std::shared_ptr<ISearchCriteria>& out) override;

  private:
    int runSearch(std::string const& nameSpace, ISearchCriteria& criteria, bool indexOnly,
                  bool descend, std::shared_ptr<ISearchResult>& result);
    int addCandidates(std::vector<std::string> const& ids, unsigned limit, SearchResult& result);
    // Tests the cached objects; their id texts go into `scanned`.
    int scanCachedObjects(Constraints const& constraints, unsigned limit, SearchResult& result,
                          std::unordered_set<std::string>& scanned);
    // Loads and tests each candidate.
    int matchCandidates(IDBStorage& database, std::vector<std::string> const& ids,
                        Constraints const& constraints, unsigned limit, bool descend,
                        SearchResult& result, std::unordered_set<std::string> const& scanned);
    // 0 with `matches`, or 38 for a malformed condition.
    int matchConstraints(IVZTObject& object, std::string const& type, std::string const& id,
                         Constraints const& constraints, bool& matches);
    int matchCondition(IVZTObject& object, std::string const& type, std::string const& id,
                       ICondition const& condition, bool& matches);
    // Tests one object (its own id and type) and adds it when it matches.
    int matchObject(IVZTObject& object, Constraints const& constraints, SearchResult& result);
    int matchTree(IVZTObject& structure, Constraints const& constraints, SearchResult& result);
    bool valuesEqual(PropertyValue const& a, PropertyValue const& b);

    IDigitalBook* book_;
    std::shared_ptr<IndexManager> indexManager_;
    std::mutex* mutex_;
};

}  // namespace qzsdk
