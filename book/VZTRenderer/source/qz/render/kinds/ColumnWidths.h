// Settling a table's column widths from what its cells measured: spreading the needs of cells
// that span columns, fallback widths when measuring was cut short, distributing the available
// width (growing columns, or shrinking the widest in rounds), the adaptive adjustment with its
// stacking decision, and the table's total width and scale-to-fit factor.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "qz/render/kinds/TableColumnEntry.h"
#include "qz/render/kinds/TableLayoutData.h"

namespace qz {

class MeasureContext;
class OrientedPropertyList;

using TableColumns = std::vector<TableColumnEntry>;
// Makes sure the table has column entries up to the index.
using EnsureColumn = std::function<void(size_t index)>;

// Merges one-column width records into their columns and raises the columns under each wider
// record by an even share of what they lack; all records are removed.
void spreadSpanningWidths(TableCellGrid& grid, TableColumns& columns,
                          const EnsureColumn& ensureColumn, uint32_t features);

// After a cut-short measuring: the table's fallback_width (against the reference width) becomes
// its total width, and every column without a width takes its own fallback_width against that
// total. False when there are no columns or the table has no fallback_width.
bool applyFallbackWidths(TableColumns& columns, const OrientedPropertyList& tableStyle,
                         float referenceWidth, float& totalWidth);

void distributeColumnWidths(TableColumns& columns, float available, float minimumTotal, int mode);
void growColumnsTo(TableColumns& columns, float target);
void shrinkColumnsByRatio(TableColumns& columns, float total, float available, int mode);
// Shrinks every column so that the widest one ends at 2.5 × its scaled reference size.
void capColumnsToReference(TableColumns& columns);
bool needsStacking(const TableColumns& columns, float available);
bool fitsWidth(const TableColumns& columns, uint32_t features, bool stacked, float available);

// The adjustment run unless adaptive layout is off: excess given back, surplus given to the
// columns that want more, the reference cap outside normal layout (layoutMode not 0), room for
// gutters, growth to the table's minimum, then the stacking decision. True when the table is
// to be stacked.
bool adjustColumnsAdaptively(TableColumns& columns, float available, float minimumTotal,
                             uint32_t features, int layoutMode);

void storeColumnExtras(TableColumns& columns);
// The sum of the floored widths of the first count columns.
float sumColumnWidths(const TableColumns& columns, size_t count);
// The table's total width (floored sum of floored widths); with scale_fit the scale becomes
// (available − non-content width) / total, at most 1.
float computeTotalWidthAndScale(TableColumns& columns, uint32_t features, float availableWidth,
                                float nonContentWidth, float& scale);
void publishColumnWidths(const TableColumns& columns, __TableCellData& cellData);

}  // namespace qz
