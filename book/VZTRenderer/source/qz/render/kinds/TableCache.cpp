// The document's table cache: cell grids and column statistics by table element id.
#include "qz/render/kinds/TableCache.h"

#include <algorithm>
#include <map>
#include <utility>

#include "qz/render/kinds/CollapsedBorders.h"
#include "qz/render/resources/CacheManager.h"

namespace qz {

namespace {

using TableCacheKey = std::pair<const void*, uint64_t>;

// Never destroyed: a cache held by an object that outlives this file's statics (a renderer
// kept until the program exits, say) still leaves the registry when it dies.
std::mutex& tableCacheRegistryMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::map<TableCacheKey, std::weak_ptr<TableCache>>& tableCacheRegistry() {
    static auto* registry = new std::map<TableCacheKey, std::weak_ptr<TableCache>>;
    return *registry;
}

}  // namespace

std::shared_ptr<TableCache> TableCache::get(const void* document, uint64_t settingsHash,
                                            bool create) {
    std::lock_guard<std::mutex> lock(tableCacheRegistryMutex());
    auto& registry = tableCacheRegistry();
    const TableCacheKey key{document, settingsHash};
    const auto it = registry.find(key);
    if (it != registry.end()) {
        if (auto live = it->second.lock()) return live;
    }
    if (!create) return nullptr;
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
    if (kind == 0) return statistics_.erase(table) != 0;
    if (kind == 1) return cellData_.erase(table) != 0;
    return false;
}

void TableCache::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    statistics_.clear();
    cellData_.clear();
}

template <>
bool TableCache::StatisticsProxy::getMemoryUsage(int32_t* primaryBytes, int32_t* secondaryBytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t bytes = data_.columns.size() * sizeof(IntrinsicWidths) + 16;
    if (primaryBytes) *primaryBytes = static_cast<int32_t>(std::min<size_t>(bytes, INT32_MAX));
    if (secondaryBytes) *secondaryBytes = 0;
    return true;
}

template <>
void TableCache::StatisticsProxy::release() {
    std::lock_guard<std::mutex> lock(mutex_);
    data_.cutShort = false;
    std::vector<IntrinsicWidths>().swap(data_.columns);
}

template <>
std::optional<TableStatistics> TableCache::StatisticsProxy::read() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (data_.columns.empty()) return std::nullopt;
    return data_;
}

template <>
bool TableCache::CellDataProxy::getMemoryUsage(int32_t* primaryBytes, int32_t* secondaryBytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint32_t bytes = data_ ? data_->estimateMemoryUsage() : 0;
    if (primaryBytes) *primaryBytes = static_cast<int32_t>(std::min<uint32_t>(bytes, INT32_MAX));
    if (secondaryBytes) *secondaryBytes = 0;
    return true;
}

template <>
void TableCache::CellDataProxy::release() {
    std::lock_guard<std::mutex> lock(mutex_);
    data_.reset();
}

template <>
std::optional<std::shared_ptr<__TableCellData>> TableCache::CellDataProxy::read() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!data_) return std::nullopt;
    return data_;
}

std::shared_ptr<__TableCellData> TableCache::getCellData(qzsdk::ElementID table) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = cellData_.find(table);
    if (it == cellData_.end()) return nullptr;
    std::optional<std::shared_ptr<__TableCellData>> data = it->second->read();
    if (!data) {
        // Released by the cache manager: the table computes it again.
        cellData_.erase(it);
        return nullptr;
    }
    return *data;
}

void TableCache::putCellData(qzsdk::ElementID table, std::shared_ptr<__TableCellData> data) {
    auto proxy = std::make_shared<CellDataProxy>(std::move(data));
    CacheManager::instance().addEntry(proxy);
    std::lock_guard<std::mutex> lock(mutex_);
    cellData_[table] = std::move(proxy);
}

std::optional<TableStatistics> TableCache::getStatistics(qzsdk::ElementID table) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = statistics_.find(table);
    if (it == statistics_.end()) return std::nullopt;
    std::optional<TableStatistics> statistics = it->second->read();
    if (!statistics) statistics_.erase(it);
    return statistics;
}

void TableCache::putStatistics(qzsdk::ElementID table, TableStatistics statistics) {
    auto proxy = std::make_shared<StatisticsProxy>(std::move(statistics));
    CacheManager::instance().addEntry(proxy);
    std::lock_guard<std::mutex> lock(mutex_);
    statistics_[table] = std::move(proxy);
}

}  // namespace qz
