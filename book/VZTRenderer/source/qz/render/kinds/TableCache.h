// What a document keeps of its tables between layouts with the same layout settings: each
// table's collapsed-border grid and the intrinsic widths measured for its columns, by the
// table's element id. Shared by the layouts of the document's threads under its own lock; the
// cache manager may release any entry's data, which is then measured again.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "qz/render/layout/IntrinsicWidths.h"
#include "qz/render/resources/Proxy.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

class __TableCellData;

// The widths measured for a table's columns, and whether measuring was cut short.
struct TableStatistics {
    std::vector<IntrinsicWidths> columns;
    bool cutShort = false;
};

class TableCache {
  public:
    // One entry of the cache, whose data the cache manager may release at any time; a
    // released entry reads as missing.
    template <class T>
    class TableDataProxy : public Proxy {
      public:
        explicit TableDataProxy(T data) : data_(std::move(data)) {}
        // Table data is never the first to go.
        float getLastUse() override { return std::numeric_limits<float>::max(); }
        bool getMemoryUsage(int32_t* primaryBytes, int32_t* secondaryBytes) override;
        void release() override;
        // A copy of the data; empty once released.
        std::optional<T> read() const;

      private:
        mutable std::mutex mutex_;
        T data_;
    };
    using StatisticsProxy = TableDataProxy<TableStatistics>;
    using CellDataProxy = TableDataProxy<std::shared_ptr<__TableCellData>>;

    // The cache of the document for the layout-settings hash: the live one, or (with create)
    // a new one that leaves the registry when its last holder lets it go; empty otherwise.
    static std::shared_ptr<TableCache> get(const void* document, uint64_t settingsHash,
                                           bool create);

    std::shared_ptr<__TableCellData> getCellData(qzsdk::ElementID table) const;
    void putCellData(qzsdk::ElementID table, std::shared_ptr<__TableCellData> data);
    std::optional<TableStatistics> getStatistics(qzsdk::ElementID table) const;
    void putStatistics(qzsdk::ElementID table, TableStatistics statistics);
    // Removes the table's statistics (kind 0) or cell data (kind 1); false when there was
    // none, or for another kind.
    bool remove(qzsdk::ElementID table, int kind);
    void clear();

  private:
    mutable std::mutex mutex_;
    mutable std::unordered_map<qzsdk::ElementID, std::shared_ptr<CellDataProxy>> cellData_;
    mutable std::unordered_map<qzsdk::ElementID, std::shared_ptr<StatisticsProxy>> statistics_;
};

// The two kinds of entry, defined with the cache.
template <>
bool TableCache::StatisticsProxy::getMemoryUsage(int32_t* primaryBytes, int32_t* secondaryBytes);
template <>
void TableCache::StatisticsProxy::release();
template <>
std::optional<TableStatistics> TableCache::StatisticsProxy::read() const;
template <>
bool TableCache::CellDataProxy::getMemoryUsage(int32_t* primaryBytes, int32_t* secondaryBytes);
template <>
void TableCache::CellDataProxy::release();
template <>
std::optional<std::shared_ptr<__TableCellData>> TableCache::CellDataProxy::read() const;

}  // namespace qz
