// Finds the fragments of a database book that nothing reaches from the book's roots, counts
// them, and removes them with their media files.
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace qzsdk {

class DigitalBook;
class IDBStorage;

class GarbageCollector {
  public:
    // `storeMutex` is the book's lock that also guards its saves and exports.
    GarbageCollector(DigitalBook& book, std::mutex& storeMutex);

    // 1 when the book is not a database book, 19 when its database is not a local SQLite
    // database; the first failure otherwise.
    int countUnreferencedFragments(int& count);
    // Keeps the roots and `keep` with everything they reach; the rest goes.
    int collectGarbage(std::vector<std::string> const& keep);

  private:
    int database(std::shared_ptr<IDBStorage>& out);
    // The ids that are roots whatever the stored edges say.
    int rootIds(std::vector<std::string>& out, bool withSectionDependencies);
    int buildDependencyEdges(IDBStorage& db);
    int markReachableFromRoots(IDBStorage& db, std::vector<std::string> const& names,
                               std::set<std::string>& reachable);
    int dropUnreachableFromCache(std::set<std::string> const& reachable);
    int sweepUnreachable(IDBStorage& db, std::set<std::string> const& reachable);

    DigitalBook& book_;
    std::mutex& storeMutex_;
};

}  // namespace qzsdk
