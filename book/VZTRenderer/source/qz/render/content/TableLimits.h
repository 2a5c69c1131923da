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

// A row or column count from a book value clamped to [1, limit].
int32_t clampSpan(int64_t value, int32_t limit);

}  // namespace qz
