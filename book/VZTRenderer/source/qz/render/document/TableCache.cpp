// The document's table cache: cell grids and column statistics by table element id.
#include "qz/render/document/TableCache.h"

#include <map>
#include <utility>

namespace qz {

namespace {

using TableCacheKey = std::pair<const void*, uint64_t>;

std::mutex& tableCacheRegistryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<TableCacheKey, std::weak_ptr<TableCache>>& tableCacheRegistry() {
    static std::map<TableCacheKey, std::weak_ptr<TableCache>> registry;
    return registry;
}

}  // namespace

// One lock covers both the search and the insertion, so two threads asking for the same key cannot
// each make a cache. The registry holds weak pointers and so keeps no cache alive by itself.
std::shared_ptr<TableCache> TableCache::get(const void* document, uint64_t settingsHash,
                                            bool create) {
    std::lock_guard<std::mutex> lock(tableCacheRegistryMutex());
    auto& registry = tableCacheRegistry();
    const TableCacheKey key{document, settingsHash};
    const auto it = registry.find(key);
    if (it != registry.end()) {
        // An expired entry counts as absent; with create set, it is overwritten below.
        if (auto live = it->second.lock()) return live;
    }
    if (!create) return nullptr;
    // The deleter takes the registry mutex, which is not recursive, so the last holder must not
    // let go while holding it. The inner block ends that lock before the cache is deleted.
    std::shared_ptr<TableCache> cache(new TableCache(), [key](TableCache* gone) {
        {
            std::lock_guard<std::mutex> eraseLock(tableCacheRegistryMutex());
            auto& entries = tableCacheRegistry();
            const auto at = entries.find(key);
            // A newer cache may have taken the key while this one was dying.
            if (at != entries.end() && at->second.expired()) entries.erase(at);
        }
        delete gone;
    });
    registry[key] = cache;
    return cache;
}

bool TableCache::remove(qzsdk::ElementID table, int kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Erasing by key returns 0 or 1, which tells whether there was an entry.
    if (kind == 0) return statistics_.erase(table) != 0;
    if (kind == 1) return cellData_.erase(table) != 0;
    return false;
}

void TableCache::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    statistics_.clear();
    cellData_.clear();
}

// The pointer is copied under the lock, so a caller keeps its grid after remove or clear. The lock
// does not cover the grid's own contents.
std::shared_ptr<__TableCellData> TableCache::getCellData(qzsdk::ElementID table) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = cellData_.find(table);
    return it == cellData_.end() ? nullptr : it->second;
}

void TableCache::putCellData(qzsdk::ElementID table, std::shared_ptr<__TableCellData> data) {
    std::lock_guard<std::mutex> lock(mutex_);
    cellData_[table] = std::move(data);
}

// Returns a copy, which later puts leave unchanged.
std::optional<TableStatistics> TableCache::getStatistics(qzsdk::ElementID table) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = statistics_.find(table);
    if (it == statistics_.end()) return std::nullopt;
    return it->second;
}

void TableCache::putStatistics(qzsdk::ElementID table, TableStatistics statistics) {
    std::lock_guard<std::mutex> lock(mutex_);
    statistics_[table] = std::move(statistics);
}

}  // namespace qz
