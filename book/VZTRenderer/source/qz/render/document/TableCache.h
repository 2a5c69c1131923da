// What a document keeps of its tables between layouts with the same layout settings: each
// table's collapsed-border grid and the intrinsic widths measured for its columns, by the
// table's element id. Shared by the layouts of the document's threads under its own lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "qz/render/document/IntrinsicWidths.h"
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
    std::unordered_map<qzsdk::ElementID, std::shared_ptr<__TableCellData>> cellData_;
    std::unordered_map<qzsdk::ElementID, TableStatistics> statistics_;
};

}  // namespace qz
