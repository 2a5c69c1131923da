// Cell spans read from a book, clamped to what a table holds.
#include "qz/render/kinds/TableLimits.h"

#include <algorithm>
#include <atomic>

#include "qz/render/content/OrientedPropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

int32_t clampSpan(int64_t value, int32_t limit) {
    // The clamp runs in 64 bits before the narrowing cast, so 5000000000 becomes the limit instead
    // of wrapping. Zero and negative values become 1. The limit has to be at least 1, as
    // std::clamp needs ordered bounds.
    return static_cast<int32_t>(std::clamp<int64_t>(value, 1, limit));
}

CellSpan readCellSpan(const OrientedPropertyList& cell) {
    const qzsdk::PropertyValue rows = cell.getProperty(qzsdk::qzSymbol("table_row_span"));
    const qzsdk::PropertyValue columns = cell.getProperty(qzsdk::qzSymbol("table_column_span"));
    CellSpan span;
    // A value that is not a number leaves the default span of 1.
    if (rows.isNumber()) span.rows = clampSpan(rows.asInt(), kMaxTableRows);
    if (columns.isNumber()) span.columns = clampSpan(columns.asInt(), kMaxTableColumns);
    return span;
}

namespace {
std::atomic<uint32_t> gTableMeasureCellLimit{0};
}  // namespace

uint32_t getTableMeasureCellLimit() {
    return gTableMeasureCellLimit.load();
}

void setTableMeasureCellLimit(uint32_t limit) {
    gTableMeasureCellLimit.store(limit);
}

}  // namespace qz
