// A table row: it turns each cell structure of its row into a table cell, places the cells in
// the table's columns (skipping columns that a cell of an earlier row still covers), sizes
// them to the row's height or to the rows they span, notes when a cell goes on on the next
// page, and measures its cells for the column widths.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "qz/render/layout/IntrinsicWidths.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerVisitor.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {
class IStructure;
}

namespace qz {

class CellWidthSamples;
class ContentFlowIterator;
class OrientedPropertyList;
class TableColumnEntry;
struct PendingRowSpan;
class TableCell;
class __TableCellData;
struct CellGridRect;
class TableContent;

// What measuring a row's cells gives: every measured cell's columns, rows and widths.
struct MeasuredCell {
    uint32_t column = 0;
    uint32_t columnSpan = 1;
    uint32_t row = 0;
    uint32_t rowSpan = 1;
    IntrinsicWidths widths;
};

class TableRow : public Container {
  public:
    using FlowPtr = std::shared_ptr<ContentFlowIterator>;
    using ContextPtr = std::shared_ptr<LayoutContext>;

    explicit TableRow(std::shared_ptr<const RenderPropertyList> style);
    ~TableRow() override;
    static Container* create(const std::shared_ptr<const RenderPropertyList>& style);
    int getContentType() const override { return 12; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
    // In a stacked table: the row's cells laid out one under the other, each indented by its
    // column; otherwise nothing (the table content lays the row out with layoutRow).
    LayoutResult doLayout(const ContextPtr& context, const FlowPtr& flow) override;
    bool onChildLayoutStarted(Container* child) override;

    // Makes, places and lays out the row's cells from the flow over its cell structures within
    // the height; false when the row placed nothing (result status 4) or was cancelled.
    bool layoutRow(LayoutResult& result, const ContextPtr& context, const FlowPtr& cells,
                   float height);
    // Lays each cell out in its column (in a tall box) and reports its widths; stops after the
    // cell limit when one is given (0 for none). The count of measured cells grows.
    // With important cells given (row, column pairs in reading order), only those are
    // measured; the cursor moves past each one measured.
    using ImportantCells = std::vector<std::pair<int32_t, int32_t>>;
    // A cell spanning rows holds its column's pending span while measuring goes down the
    // rows; each time the row's measuring ends (the cell limit stops it, or its cells run out)
    // the running spans count down by one. With samples given, every measured cell's widths
    // are recorded for the table's summary.
    void measureCells(const ContextPtr& context, const FlowPtr& cells,
                      std::vector<MeasuredCell>& out, uint32_t& measuredCount, uint32_t limit,
                      const ImportantCells* important = nullptr, size_t* importantCursor = nullptr,
                      CellWidthSamples* summary = nullptr);
    // The page ends at this row: cells that span further rows are cut, and so are the cells of
    // a row that goes on on the next page.
    void finishRow(bool pageSplit);
    // Makes the row the holder of a cell whose row span goes on from an earlier page: the cell
    // is laid out at its column from where that page left it and covers the rows it has left.
    // Null when nothing could be made.
    TableCell* continueSpanningCell(LayoutResult& result, const ContextPtr& context,
                                    const PendingRowSpan& span, uint32_t column, float height);
    bool isSpanHolder() const { return spanHolder_; }
    // Tells the row's cells that span rows where the flow over the rows stands at this row.
    void noteRowFlow(const FlowPtr& rows);
    // The row's or any of its cells' bottom border is drawn.
    bool hasBottomBorder() const;
    // The rows of the cell's span from this row on, this row included.
    uint32_t remainingRows(const TableCell& cell) const;

    void setTable(TableContent* table) { table_ = table; }
    TableContent* getTable() const { return table_; }
    int32_t getIndex() const { return index_; }
    void setIndex(int32_t index) { index_ = index; }
    qzsdk::SymbolID getKind() const { return kind_; }
    void setKind(qzsdk::SymbolID kind) { kind_ = kind; }
    bool continuesSplitRow() const { return continuesSplitRow_; }
    void setContinuesSplitRow(bool on) { continuesSplitRow_ = on; }
    bool isFirstOnPage() const { return firstOnPage_; }
    void setFirstOnPage(bool on) { firstOnPage_ = on; }
    bool followsHeader() const { return followsHeader_; }
    void setFollowsHeader(bool on) { followsHeader_ = on; }
    bool isSplit() const { return split_; }
    float getRowHeight() const { return rowHeight_; }
    // One entry per grid column the row's own cells cover, in column order.
    const std::vector<TableCell*>& getCells() const { return cells_; }

  private:
    struct CellSlot {
        TableCell* cell = nullptr;
        FlowPtr flow;
    };
    // A cell's content container, the flow its content is laid out with, and where the cell
    // was made from when it spans rows.
    struct QueuedCell {
        std::unique_ptr<Container> content;
        FlowPtr contentFlow;
        FlowPtr cellAt;
    };
    TableCell* createCell(std::unique_ptr<Container> content, uint8_t edgeFlags, int32_t rowSpan,
                          int32_t columnSpan, bool adaptive = false);
    // The content for the flow's current structure (none when it builds no container); the
    // flow moves past the structure.
    QueuedCell queueNextCell(const FlowPtr& cells);
    // Lays out the row's cells from the flow, column by column; false when the layout was
    // cancelled or a cell could not be placed.
    bool layoutCells(LayoutResult& result, const ContextPtr& context, const FlowPtr& cells,
                     float height);
    // Fits the cell's side paddings into the column's room for them, the column's own
    // paddings first, and keeps a little padding under the cell.
    void applyAdaptivePaddings(OrientedPropertyList& cell, const TableColumnEntry& column) const;
    float spanWidth(uint32_t column, int32_t columnSpan) const;
    // With collapsed borders: no margins, and the grid's line widths as the cell's borders.
    void applyCollapsedBoxSides(const OrientedPropertyList& cell, const CellGridRect& rect,
                                uint8_t edgeFlags, const __TableCellData* grid) const;
    // Separate borders: the row's border spacing as the cell's margins.
    void applyBorderSpacing(const OrientedPropertyList& cell, uint8_t edgeFlags) const;
    // rowsLeft, when not 0, is the rows a cell carried over from an earlier page still spans.
    bool layoutCell(LayoutResult& result, const ContextPtr& context,
                    std::unique_ptr<Container> content, const FlowPtr& flow, float height,
                    bool lastCell, const FlowPtr& cellAt, int32_t rowsLeft);
    void skipOccupiedColumns();
    void markSpanOccupancy(int32_t rowSpan, int32_t columnSpan);
    // Measuring of the row is over: the spans still running have one row fewer to go.
    void countDownMeasuredSpans();
    void computeRowHeight(bool force);
    void alignCells(bool multiRowOnly);
    // Records where each cell's content goes on on the next page.
    void resumeCellFlows();
    // The page ends inside the cell's span: the rows it has left go to the next page.
    void updatePendingSpans(size_t column, TableCell& cell);

    std::vector<TableCell*> cells_;
    std::vector<CellSlot> slots_;
    TableContent* table_ = nullptr;
    float cursorX_ = 0.0f;
    float rowHeight_ = 0.0f;
    float scale_ = 1.0f;
    uint32_t column_ = 0;
    int32_t index_ = 0;
    qzsdk::SymbolID kind_ = qzsdk::qzSymbol("table_row");
    bool continuesSplitRow_ = false;
    bool firstOnPage_ = false;
    bool followsHeader_ = false;
    bool split_ = false;
    bool spanHolder_ = false;
};

// The columns (sum of the first row's column spans) and rows (table_row structures of the
// table's sections) of a table structure; (0, 0) for any other structure.
std::pair<int32_t, int32_t> getTableShape(qzsdk::IStructure& structure);

}  // namespace qz
