// The spans of table cells as the table code reads them: at least 1, and at most as many
// columns and rows as a table can hold, whatever a book gives.
#pragma once

#include <cstdint>

namespace qz {

class OrientedPropertyList;

inline constexpr int32_t kMaxTableColumns = 1000;
inline constexpr int32_t kMaxTableRows = 65534;

struct CellSpan {
    int32_t rows = 1;
    int32_t columns = 1;
};

// table_row_span and table_column_span of a cell's view (default 1, values below 1 count as 1),
// capped to the table limits.
CellSpan readCellSpan(const OrientedPropertyList& cell);

// Measuring a table's cells for its column widths stops once it has taken longer than the
// settings' time budget (this by default; 0 turns the time checks off) and measured more than
// kTableMeasureMinimumCells cells, and always after the hard limit.
inline constexpr int64_t kTableMeasureBudgetMs = 200;
inline constexpr uint32_t kTableMeasureMinimumCells = 80;
inline constexpr int64_t kTableMeasureHardLimitMs = 10000;

// The process-wide limit of cells measured per table; 0 (the start value) means no limit.
uint32_t getTableMeasureCellLimit();
void setTableMeasureCellLimit(uint32_t limit);

// A row or column count from a book value clamped to [1, limit].
int32_t clampSpan(int64_t value, int32_t limit);

}  // namespace qz
