// The document's table cache: cell grids and column statistics by table element id.
#include "qz/render/document/TableCache.h"

#include <utility>

namespace qz {

std::shared_ptr<__TableCellData> TableCache::getCellData(qzsdk::ElementID table) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = cellData_.find(table);
    return it == cellData_.end() ? nullptr : it->second;
}

void TableCache::putCellData(qzsdk::ElementID table, std::shared_ptr<__TableCellData> data) {
    std::lock_guard<std::mutex> lock(mutex_);
    cellData_[table] = std::move(data);
}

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
