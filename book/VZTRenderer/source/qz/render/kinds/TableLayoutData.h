// The layout state of one table that outlives a page: its feature flags, column entries,
// collapsed-border grid, header position, row spans continuing past a page and layout flags;
// the cell grid of width records and row-span occupancy that measuring fills; and the reading
// of the table's feature list.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "qz/render/kinds/CollapsedBorders.h"
#include "qz/render/kinds/TableColumnEntry.h"
#include "qz/render/layout/IntrinsicWidths.h"
#include "qzsdk/Position.h"
#include "qzsdk/PropertyValue.h"

namespace qz {

class ContentFlowIterator;
class OrientedPropertyList;

// A preset of the column made from column_format at the same index.
struct TableColumnPreset {
    float width = 0.0f;
    uint32_t extra = 0;
    uint8_t empty = 0;
    float storedBoxExtra = 0.0f;
    float storedMinOffset = 0.0f;
};

// A cell whose row span continues on the next page, by grid column.
struct PendingRowSpan {
    int32_t remainingRows = 0;
    std::shared_ptr<qzsdk::Position> cellPosition;
    std::shared_ptr<ContentFlowIterator> resumeIterator;
    // The flow over the rows standing at the row the cell starts in.
    std::shared_ptr<ContentFlowIterator> rowIterator;
    uint32_t columnSpan = 1;
    bool isEmpty() const { return remainingRows == 0; }
};

struct TableLayoutEnhancementData {
    std::shared_ptr<__TableCellData> cellData;
    uint32_t features = kTableFeaturesNotComputed;
    std::vector<TableColumnEntry> columns;
    std::vector<TableColumnPreset> columnPresets;
    std::shared_ptr<ContentFlowIterator> headerPosition;
    std::vector<PendingRowSpan> pendingRowSpans;
    int32_t nextRowIndex = 0;
    int32_t stackedChildContinues = 0;
    float scale = 1.0f;
    uint8_t repeatHeaders = 1;
    uint8_t rowContinues = 0;
    uint8_t stacked = 0;
    uint8_t needsRefresh = 0;
    uint8_t simpleTable = 0;
    // Whether the table can go on from this data: cleared on a copy kept without its flows.
    uint8_t usable = 1;
    // Where the contents of a row cut at a page end go on, by content element id.
    std::map<qzsdk::ElementID, std::shared_ptr<ContentFlowIterator>> resumeFlows;

    // Operations on the pending row spans, by column index (out-of-range indexes change
    // nothing, except setSpan, which grows the list up to the table's column limit).
    void countDown(size_t i);
    void countUp(size_t i);
    void clearSpan(size_t i);
    void setSpan(size_t i, int32_t rows, std::shared_ptr<qzsdk::Position> cellPosition,
                 std::shared_ptr<ContentFlowIterator> resumeIterator);
    // Releases the positions of empty records and cuts the list after the last record with
    // rows left.
    void compactSpans();
};

// The feature flags of a table style's qz.table_features: 0x20 without a list; otherwise 0x20
// with each element's bits, none clearing them all and ending the walk. hasWidth tells whether
// the table's style sets a width (qz.disable_adaptive_layout counts only then).
uint32_t readTableFeatures(const qzsdk::PropertyValue& features, bool hasWidth);
uint32_t readTableFeatures(const OrientedPropertyList& tableStyle);

// The width records and row-span occupancy of one table's measuring.
class TableCellGrid {
  public:
    struct WidthRecord {
        IntrinsicWidths widths;
        uint32_t first = 0;
        uint32_t last = 0;
        uint8_t empty = 0;
    };

    bool isOccupied(uint32_t column, uint32_t row) const;
    void markRowSpan(uint32_t column, uint32_t row, uint32_t rowSpan);
    void addWidths(uint32_t firstColumn, uint32_t columnSpan, uint32_t row, uint32_t rowSpan,
                   const IntrinsicWidths& widths, bool emptyFlag);
    void resetMeasuring();

    std::vector<WidthRecord>& widthRecords() { return records_; }
    const std::vector<WidthRecord>& widthRecords() const { return records_; }

  private:
    std::vector<WidthRecord> records_;
    std::map<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>> occupancy_;
};

}  // namespace qz
