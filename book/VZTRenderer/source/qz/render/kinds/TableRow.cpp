// Table rows: making the cells of a row, placing them in the table's columns, row heights with
// cells that span rows, measuring cells for the column widths, and the row at a page end.
#include "qz/render/kinds/TableRow.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/Structure.h"
#include "qz/render/content/ContentLog.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/kinds/TableCell.h"
#include "qz/render/kinds/TableContent.h"
#include "qz/render/kinds/TableLayoutData.h"
#include "qz/render/kinds/TableLimits.h"
#include "qz/render/layout/LayoutPolicies.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/tables/LayoutConstants.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

constexpr qzsdk::SymbolID kRowTableType = qzSymbol("table");
constexpr qzsdk::SymbolID kRowTableRowType = qzSymbol("table_row");
constexpr qzsdk::PropertyName kRowFillColor = qzSymbol("fill_color");
constexpr qzsdk::PropertyName kRowBorderStyleBottom = qzSymbol("border_style_bottom");
constexpr float kRowMeasureHeight = 10000.0f;
constexpr qzsdk::SymbolID kRowHeader = qzSymbol("header");
constexpr qzsdk::PropertyName kRowMarginTop = qzSymbol("margin_top");
constexpr qzsdk::PropertyName kRowMarginRight = qzSymbol("margin_right");
constexpr qzsdk::PropertyName kRowMarginBottom = qzSymbol("margin_bottom");
constexpr qzsdk::PropertyName kRowMarginLeft = qzSymbol("margin_left");
constexpr qzsdk::PropertyName kRowBorderWeightTop = qzSymbol("border_weight_top");
constexpr qzsdk::PropertyName kRowBorderWeightRight = qzSymbol("border_weight_right");
constexpr qzsdk::PropertyName kRowBorderWeightBottom = qzSymbol("border_weight_bottom");
constexpr qzsdk::PropertyName kRowBorderWeightLeft = qzSymbol("border_weight_left");
// Bit of the table's feature flags that, when set, keeps createCell from fitting a cell's paddings
// to its column.
constexpr uint32_t kRowAdaptiveOff = 0x10;
constexpr qzsdk::PropertyName kRowPaddingLeft = qzSymbol("padding_left");
constexpr qzsdk::PropertyName kRowPaddingRight = qzSymbol("padding_right");
constexpr qzsdk::PropertyName kRowPaddingBottom = qzSymbol("padding_bottom");
constexpr qzsdk::PropertyName kRowSpacingVertical = qzSymbol("border_spacing_vertical");
constexpr qzsdk::PropertyName kRowSpacingHorizontal = qzSymbol("border_spacing_horizontal");

constexpr qzsdk::PropertyName kRowBorderShorthands[] = {
    qzSymbol("border_weight"), qzSymbol("border_style"), qzSymbol("border_color")};

PropertyValue rowPixels(float value) {
    return PropertyValue::fromFloat(value, PropertyValue::px);
}

bool rowIsTableRow(const std::shared_ptr<qzsdk::IStructure>& s) {
    return s && s->getType() == kRowTableRowType;
}

// The margin-box height of a cell in its row.
float rowCellHeight(const TableCell& cell, const Container& row) {
    return cell.getMarginRect(&row, true).height;
}

}  // namespace

TableRow::TableRow(std::shared_ptr<const RenderPropertyList> style) : Container(std::move(style)) {}

TableRow::~TableRow() = default;

Container* TableRow::create(const std::shared_ptr<const RenderPropertyList>& style) {
    return new TableRow(style);
}

// Moves column_ past grid columns that row spans from earlier rows cover in this row. With column
// widths 100, 50 and 50, column_ at 1 and columns 1 and 2 covered, column_ becomes 3 and cursorX_
// at least 200. Callers run it before the first cell and again after each cell they place.
void TableRow::skipOccupiedColumns() {
    if (!table_) return;
    const TableCellGrid& grid = table_->getCellGrid();
    const uint32_t limit = static_cast<uint32_t>(kMaxTableColumns);
    bool skipped = false;
    // The limit ends the walk at kMaxTableColumns even if the grid were to report each column as
    // occupied.
    while (column_ < limit && grid.isOccupied(column_, static_cast<uint32_t>(index_))) {
        ++column_;
        skipped = true;
    }
    if (!skipped) return;
    // The next cell starts where the column it goes to starts.
    float x = 0.0f;
    for (uint32_t c = 0; c < column_; ++c) x += table_->getColumnWidth(c);
    // The cursor never moves back here: if the cells already placed reach further than the sum of
    // the column widths, the next cell still starts after them.
    cursorX_ = std::max(cursorX_, x);
}

void TableRow::applyCollapsedBoxSides(const OrientedPropertyList& cell, const CellGridRect& rect,
                                      uint8_t edgeFlags, const __TableCellData* grid) const {
    for (const qzsdk::PropertyName side : {kRowMarginTop, kRowMarginRight, kRowMarginBottom,
                                           kRowMarginLeft}) {
        cell.setProperty(side, rowPixels(0.0f), true);
    }
    // Without a grid the margins are still zeroed, but the border weights stay as the cell had
    // them.
    if (!grid) return;
    // The cell's border box takes the lines of the collapsed grid it draws.
    const bool last = edgeFlags & TableCell::kLastColumn;
    const bool bottom = edgeFlags & TableCell::kLastRow;
    cell.setProperty(kRowBorderWeightLeft,
                     rowPixels(grid->getColumnLineWidth(rect.firstColumn)), true);
    cell.setProperty(kRowBorderWeightTop, rowPixels(grid->getRowLineWidth(rect.firstRow)), true);
    cell.setProperty(kRowBorderWeightRight,
                     rowPixels(last ? grid->getColumnLineWidth(rect.endColumn) : 0.0f), true);
    cell.setProperty(kRowBorderWeightBottom,
                     rowPixels(bottom ? grid->getRowLineWidth(rect.endRow) : 0.0f), true);
}

// Fits the left and right paddings of a cell into the room its column has for them, while trying
// to keep the column's own paddings. The lengths are first fitted to the room, then compared with
// the column's: t is the sum of what the cell's sides lack. If t is 0 the second, tighter fit
// stands; otherwise both sides are set anew from the values read before it.
void TableRow::applyAdaptivePaddings(OrientedPropertyList& cell,
                                     const TableColumnEntry& column) const {
    const MeasureContext measure(getPropertyList(), getWidth());
    const float room = column.paddingRoom();
    // A negative stored offset becomes the least left padding of the same size, so -12 gives 12.
    // Otherwise the minimum is the smallest positive float, which is just above zero.
    const float leftMinimum = column.getStoredMinOffset() < 0.0f
                                  ? -column.getStoredMinOffset()
                                  : std::numeric_limits<float>::min();
    const std::vector<qzsdk::PropertyName> sides{kRowPaddingLeft, kRowPaddingRight};
    const std::vector<float> minimums{leftMinimum, std::numeric_limits<float>::min()};
    fitLengthsInto(sides, measure, cell, room, minimums);
    const float g = asMeasure(cell.getProperty(kRowPaddingLeft), measure);
    const float l = asMeasure(cell.getProperty(kRowPaddingRight), measure);
    const float m = column.leftPadding();
    const float o = column.rightPadding();
    const float t = std::max(0.0f, m - g) + std::max(0.0f, o - l);
    fitLengthsInto(sides, measure, cell, room - t - 2.0f, minimums);
    if (t > 0.0f) {
        // The column's own paddings come first; what a side lacks it borrows from the room
        // left over, then from the other side.
        float a = g - m;
        float b = l - o;
        float slack = room - g - l - 1.0f;
        const auto borrow = [&slack](float& own, float& other) {
            if (own >= 0.0f) return;
            const float fromSlack = std::min(-own, std::max(0.0f, slack));
            own += fromSlack;
            slack -= fromSlack;
            const float fromOther = std::min(-own, std::max(0.0f, other));
            own += fromOther;
            other -= fromOther;
        };
        // The left side borrows first, so it is served first when the slack is too small for both.
        borrow(a, b);
        borrow(b, a);
        cell.setProperty(kRowPaddingLeft, rowPixels(m + a), true);
        cell.setProperty(kRowPaddingRight, rowPixels(o + b), true);
    }
    // A cell keeps a little room under its last line.
    const float reference = cell.getPropertyList()
                                ? cell.getPropertyList()->getFontInfo().getScaledReferenceSize()
                                : 0.0f;
    // A reference size of 52 asks for at least 1 pixel of bottom padding. Without a property list
    // the reference is 0, and a padding of zero or more stays as it is.
    const float bottom = reference * 0.5f / 26.0f;
    if (asMeasure(cell.getProperty(kRowPaddingBottom), measure) < bottom) {
        cell.setProperty(kRowPaddingBottom, rowPixels(bottom), true);
    }
}

// Turns the row's border spacing into cell margins for tables that do not collapse borders. A cell
// carries the gap on its right and below it; the left gap goes to the first column and the top gap
// to a row that is first on its page. Neighbours therefore do not both add the gap between them.
void TableRow::applyBorderSpacing(const OrientedPropertyList& cell, uint8_t edgeFlags) const {
    const MeasureContext measure(getPropertyList(), getWidth());
    const OrientedPropertyList& own = getOrientedProperties();
    const float v = asMeasure(own.getProperty(kRowSpacingVertical), measure);
    const float h = asMeasure(own.getProperty(kRowSpacingHorizontal), measure);
    if (v > 0.0f) {
        cell.setProperty(kRowMarginBottom, rowPixels(v), true);
        const auto state = table_->getRowsLayoutState();
        const bool fourthByte = state && state->getStateBytes()[3] != 0;
        // A row that is first on its page goes without the top gap only when the state's fourth
        // byte is set, the table starts after its first row, and the row does not continue a split
        // one. A missing state counts as an unset byte.
        if (firstOnPage_ && (!fourthByte || !table_->startsAfterFirstRow() || continuesSplitRow_)) {
            cell.setProperty(kRowMarginTop, rowPixels(v), true);
        }
    }
    if (h > 0.0f) {
        cell.setProperty(kRowMarginRight, rowPixels(h), true);
        if (edgeFlags & TableCell::kFirstColumn) cell.setProperty(kRowMarginLeft, rowPixels(h), true);
    }
}

float TableRow::spanWidth(uint32_t column, int32_t columnSpan) const {
    const size_t count = table_->getColumnCount();
    const size_t end = std::min(count, static_cast<size_t>(column) + columnSpan);
    // With a total width of 100 and two earlier cells stored 33 wide each, the last cell starts at
    // 66 and gets 34. A cursor already past the total width gives 0, not a negative width.
    if (end >= count) {
        // The last cell of a row takes what is left, so rounding collects in it.
        return std::max(0.0f, std::floor(table_->getTotalWidth() - cursorX_));
    }
    float width = 0.0f;
    for (size_t c = column; c < end; ++c) width += table_->getColumnWidth(c);
    return width;
}

// Wraps content in a new TableCell at column_ and adds it to the row. The cell gets its own
// property list, whose parent is the row's, and takes the box properties over from the content.
// The row owns the cell; the returned pointer is valid until releaseChild takes the cell out
// again.
TableCell* TableRow::createCell(std::unique_ptr<Container> content, uint8_t edgeFlags,
                                int32_t rowSpan, int32_t columnSpan, bool adaptive) {
    auto cellStyle = std::make_shared<RenderPropertyList>(getDigitalBook());
    const auto contentStyle =
        std::const_pointer_cast<RenderPropertyList>(content->getPropertyList());
    const OrientedPropertyList cellView(cellStyle);
    if (contentStyle) {
        // A row background paints its cells.
        if (!contentStyle->getProperties() ||
            contentStyle->getProperties()->getProperty(kRowFillColor).isUnset()) {
            // The row's fill is used only if the content sets none. It is read from the row for
            // each cell, so it must still be set there while cells are being made.
            const PropertyValue rowFill = getOrientedProperties().getProperty(kRowFillColor);
            if (!rowFill.isUnset()) cellView.setProperty(kRowFillColor, rowFill, true);
        }
        // This changes the content's own list in place: the box properties leave it for the cell,
        // so that margins, borders and paddings do not apply to both boxes.
        cellView.moveProperties(*contentStyle, tableCellBoxProperties().data(), true);
    }
    cellStyle->setParent(std::const_pointer_cast<RenderPropertyList>(getPropertyList()));
    // The end values are exclusive: row 2 with a span of 3 gives firstRow 2 and endRow 5.
    CellGridRect rect;
    rect.firstRow = index_;
    rect.endRow = index_ + rowSpan;
    rect.firstColumn = static_cast<int32_t>(column_);
    rect.endColumn = static_cast<int32_t>(column_) + columnSpan;
    const auto& data = table_->getLayoutData();
    if (table_->collapsesBorders()) {
        // A header cell draws the line under it.
        if (kind_ == kRowHeader) edgeFlags |= TableCell::kLastRow;
        applyCollapsedBoxSides(cellView, rect, edgeFlags, data ? data->cellData.get() : nullptr);
    } else {
        applyBorderSpacing(cellView, edgeFlags);
    }
    // A column beyond the table's count, or one with no data, leaves the paddings as the book gave
    // them.
    if (adaptive && !(table_->getFeatureFlags() & kRowAdaptiveOff) &&
        column_ < table_->getColumnCount() && !table_->getColumn(column_).isEmpty()) {
        OrientedPropertyList paddings(cellStyle);
        applyAdaptivePaddings(paddings, table_->getColumn(column_));
    }
    auto cell = std::make_unique<TableCell>(
        cellStyle, rect, edgeFlags, data ? data->cellData : nullptr, table_->getRowHeights());
    // A cell's positions are (row, column) pairs of its table.
    Container::setElementId(cell.get(), table_->getElementId());
    cell->applyProperties(this, nullptr);
    content->applyProperties(cell.get(), nullptr);
    // The plain pointer is taken before the move, since content is null once the cell has adopted
    // it. The cell's properties are applied before the content's, which are resolved with the cell
    // as their parent.
    Container* placedContent = content.get();
    cell->adoptChild(std::move(content));
    placedContent->setParent(cell.get());
    return static_cast<TableCell*>(adoptChild(std::move(cell)));
}

// Makes one cell at column_, lays its content out and moves column_ and cursorX_ past it. On false
// the cell has been released, the result says that it does not fit, and slots_ and column_ are as
// before. A rowsLeft above 0 marks a cell carried over from an earlier page and replaces the span
// read from the book.
bool TableRow::layoutCell(LayoutResult& result, const ContextPtr& context,
                          std::unique_ptr<Container> content, const FlowPtr& flow, float height,
                          bool lastCell, const FlowPtr& cellAt, int32_t rowsLeft) {
    cursorX_ = std::floor(cursorX_);
    const CellSpan span = readCellSpan(OrientedPropertyList(content->getPropertyList()));
    const int32_t columns = static_cast<int32_t>(table_->getColumnCount());
    // The span is cut at the table's last column: in a table of 4 columns, a span of 5 at column 3
    // becomes 1. The inner max keeps the upper bound at 1 or more even if no columns are left.
    const int32_t columnSpan =
        std::clamp(span.columns, 1, std::max(1, columns - static_cast<int32_t>(column_)));
    // A row span never reaches past the table's last row; a span carried over from an
    // earlier page covers the rows it has left.
    const int32_t tableRowsLeft = std::max(1, table_->getTableRowCount() - index_);
    // In a table of 10 rows, a span of 5 that starts at row 8 becomes 2.
    const int32_t rowSpan = std::clamp(rowsLeft > 0 ? rowsLeft : span.rows, 1, tableRowsLeft);
    uint8_t edges = firstOnPage_ ? TableCell::kFirstRow : 0;
    if (column_ == 0) edges |= TableCell::kFirstColumn;
    if (lastCell || static_cast<int32_t>(column_) + columnSpan >= columns) {
        edges |= TableCell::kLastColumn;
    }
    const float width = spanWidth(column_, columnSpan);
    TableCell* cell = createCell(std::move(content), edges, rowSpan, columnSpan, true);
    const BoxLayoutOutcome outcome =
        cell->layout(width, height, Container::getContentRectSize(this, width, height), context, 0,
                     Rectangle{}, flow.get());
    LayoutResult own = cell->doLayout(context, flow);
    const bool placedNothing = own.isEmpty() || own.hasStatus(LayoutResult::kDoesNotFit);
    // In a row that continues a split one, a cell may have nothing left to show while its
    // neighbours do. It is kept as an empty box, and its own result is not merged below, so its
    // status does not reach the row.
    if (placedNothing && !continuesSplitRow_) {
        result.mergeIntrinsicWidths(own.getIntrinsicWidths());
        result.setStatus(LayoutResult::kDoesNotFit, true);
        releaseChild(cell);
        return false;
    }
    cell->setPositionOffset(cursorX_, 0.0f);
    cell->finishLayout(own, context, &outcome);
    if (own.hasStatus(LayoutResult::kContinues)) cell->setContinuing(true);
    if (continuesSplitRow_) cell->setSideSplit(BoxEdges::kTop);
    if (!placedNothing) result.merge(own);
    const float w = std::floor(cell->getMarginRect(this, true).width);
    cell->setStoredWidth(w);
    cursorX_ += w;
    // cells_ gets one entry per column covered, while slots_ gets one per cell. Loops that size or
    // align cells go over slots_, or a wide cell would be handled more than once.
    for (int32_t i = 0; i < columnSpan; ++i) cells_.push_back(cell);
    slots_.push_back(CellSlot{cell, flow});
    // A carried cell with a single row left has a rowSpan of 1 but is registered too, so that
    // computeRowHeight sizes it through spanningCells when its last row is done.
    if (rowSpan > 1 || rowsLeft > 0) {
        cell->spanFlows().cell = cellAt;
        cell->spanFlows().content = flow;
        auto& spanning = table_->spanningCells();
        auto& carried = table_->carriedHeights();
        // The cell is entered under its first column only. The carried height starts at 0 and
        // grows by the height of each row the span passes.
        if (spanning.size() <= column_) spanning.resize(column_ + 1, nullptr);
        if (carried.size() <= column_) carried.resize(column_ + 1, 0.0f);
        spanning[column_] = cell;
        carried[column_] = 0.0f;
        for (int32_t c = 0; c < columnSpan; ++c) {
            // The grid marks each column covered, which is what makes skipOccupiedColumns in the
            // rows below step over this cell.
            table_->getCellGrid().markRowSpan(column_ + c, static_cast<uint32_t>(index_),
                                              static_cast<uint32_t>(rowSpan));
        }
    }
    column_ += static_cast<uint32_t>(columnSpan);
    return true;
}

// Takes the next cell from the flow and moves the flow on. An empty result means that nothing
// could be built there, and the caller goes on to the next one. The content's flow is made while
// the built container is still held by the iterator.
TableRow::QueuedCell TableRow::queueNextCell(const FlowPtr& cells) {
    QueuedCell queued;
    Container* built = cells->resolveContainer(this);
    if (!built) {
        cells->next();
        return queued;
    }
    queued.contentFlow = TableCell::contentFlowFor(*cells, *built, table_->getLayoutData().get());
    queued.content = cells->takeContainer();
    // Where a cell spanning rows was made from, should the page end inside its span.
    if (queued.content &&
        readCellSpan(OrientedPropertyList(queued.content->getPropertyList())).rows > 1) {
        // Cloned before next(), while the iterator still stands at this cell; afterwards the copy
        // would lead to the cell that follows.
        queued.cellAt = cells->clone();
    }
    cells->next();
    return queued;
}

bool TableRow::layoutCells(LayoutResult& result, const ContextPtr& context, const FlowPtr& cells,
                           float height) {
    const auto state = cells->getOwner();
    const size_t columns = table_->getColumnCount();
    skipOccupiedColumns();
    while (!cells->isAtEnd(true, true)) {
        if (state && state->isCancelled()) {
            result.setStatus(LayoutResult::kCancelled, true);
            return false;
        }
        if (column_ >= columns) break;  // cells past the table's columns are left out
        QueuedCell next = queueNextCell(cells);
        if (!next.content) continue;
        // queueNextCell has already moved the flow on, so being at the end here means that this
        // cell is the row's last one. It then counts as the last column even when columns stay
        // free to its right.
        if (!layoutCell(result, context, std::move(next.content), next.contentFlow, height,
                        cells->isAtEnd(true, true), next.cellAt, 0)) {
            return false;
        }
        skipOccupiedColumns();
    }
    // A row background is painted by its cells.
    getOrientedProperties().unsetProperty(kRowFillColor);
    for (const CellSlot& slot : slots_) split_ = split_ || slot.cell->isContinuing();
    return true;
}

// Lays the row out with its cells side by side, starting from a clean state so that it can be
// called again. It places the cells, settles the height, aligns the contents and stores the height
// in the table. False means that the row is not placed: no table or flow, a cancelled layout, a
// cell that does not fit, or nothing at all to show.
bool TableRow::layoutRow(LayoutResult& result, const ContextPtr& context, const FlowPtr& cells,
                         float height) {
    cells_.clear();
    slots_.clear();
    cursorX_ = 0.0f;
    column_ = 0;
    split_ = false;
    rowHeight_ = 0.0f;
    // The floor of 0.1 keeps a zero or negative inherited scale from wiping out lengths that are
    // multiplied by it.
    scale_ = std::max(0.1f, getParent() ? getParent()->getInheritedScale() : 1.0f);
    if (!table_ || !cells) return false;
    const auto state = cells->getOwner();
    if (!layoutCells(result, context, cells, height)) return false;
    if (result.isEmpty() && slots_.empty()) return false;
    // The height comes before the alignment, since contents are aligned within the final cell
    // size. layoutCells must have set split_ by now, as it decides which cells count for the
    // height.
    computeRowHeight(false);
    alignCells(false);
    if (continuesSplitRow_ && table_->getLayoutData()) {
        for (const CellSlot& slot : slots_) {
            const Container* content = slot.cell->getContent();
            if (!content) continue;
            // The positions that brought the content here are used up. They are erased before
            // resumeCellFlows stores the new ones under the same kind of key, or a cell that goes
            // on would lose its place.
            table_->getLayoutData()->resumeFlows.erase(content->getElementId());
            // What the content kept for the next page is done with once it ends here.
            if (!slot.cell->isContinuing() && state)
                state->dropFlowIterators(content->getStructure());
        }
    }
    if (split_) {
        result.setStatus(LayoutResult::kContinues, true);
        resumeCellFlows();
    }
    table_->setRowHeight(static_cast<uint32_t>(index_), rowHeight_);
    return true;
}

// Rebuilds a cell whose row span was cut at the end of an earlier page. This row then serves only
// as the cell's holder, with the cell as its single slot, and the cell takes part in the heights
// of the rows that follow through spanningCells. Returns null if there is nothing to resume or the
// cell cannot be placed.
TableCell* TableRow::continueSpanningCell(LayoutResult& result, const ContextPtr& context,
                                          const PendingRowSpan& span, uint32_t column,
                                          float height) {
    cells_.clear();
    slots_.clear();
    split_ = false;
    rowHeight_ = 0.0f;
    spanHolder_ = true;
    continuesSplitRow_ = true;
    scale_ = std::max(0.1f, getParent() ? getParent()->getInheritedScale() : 1.0f);
    if (!table_ || !span.resumeIterator || span.remainingRows <= 0) return nullptr;
    column_ = column;
    cursorX_ = 0.0f;
    // No cells are placed before this one, so its position comes from the widths of the columns to
    // its left.
    for (uint32_t c = 0; c < column; ++c) cursorX_ += table_->getColumnWidth(c);
    // Work goes on in a copy, because the stored iterator must keep standing at the cell: it is
    // handed to layoutCell as cellAt, for the case that the span is cut by yet another page.
    const FlowPtr cells = span.resumeIterator->clone();
    Container* built = cells->resolveContainer(this);
    if (!built) return nullptr;
    const auto& data = table_->getLayoutData();
    const FlowPtr contentFlow = TableCell::contentFlowFor(*cells, *built, data.get());
    std::unique_ptr<Container> content = cells->takeContainer();
    const size_t columns = table_->getColumnCount();
    if (!content || !layoutCell(result, context, std::move(content), contentFlow, height,
                                column + span.columnSpan >= columns, span.resumeIterator,
                                span.remainingRows)) {
        return nullptr;
    }
    TableCell* cell = slots_.back().cell;
    // The row where the cell began is known from the record. With it set, noteRowFlow leaves this
    // cell alone and does not replace it with a later row.
    cell->spanFlows().row = span.rowIterator;
    if (const Container* shown = cell->getContent(); shown && data) {
        data->resumeFlows.erase(shown->getElementId());
        const auto state = cells->getOwner();
        if (!cell->isContinuing() && state) state->dropFlowIterators(shown->getStructure());
    }
    // The cell stands beside the rows that follow; the holder takes no height of its own.
    setSize(std::floor(std::max(cursorX_, table_->getTotalWidth())), 0.0f);
    return cell;
}

// Used for stacked tables, where the cells of a row go below one another; for other tables it
// returns an empty result, and layoutRow does the work. column_ restarts at 0 because
// onChildLayoutStarted counts it up child by child.
LayoutResult TableRow::doLayout(const ContextPtr& context, const FlowPtr& flow) {
    if (!flow || !table_ || !table_->isStacked()) return LayoutResult();
    column_ = 0;
    scale_ = std::max(0.1f, getParent() ? getParent()->getInheritedScale() : 1.0f);
    const OrientedPropertyList& view = getOrientedProperties();
    for (const qzsdk::PropertyName name : kRowBorderShorthands) view.unsetProperty(name);
    LayoutResult result;
    VerticalLayoutPolicy policy;
    policy.layout(result, context, *this, flow, std::round(getWidth()), std::round(getHeight()),
                  true);
    split_ = result.hasStatus(LayoutResult::kContinues);
    return result;
}

// Turns a cell of a stacked table into a plain block before it is laid out: it inherits from its
// column, loses its borders, is aligned to the start side and is indented by its column number.
// Outside stacked tables the base class decides.
bool TableRow::onChildLayoutStarted(Container* child) {
    if (!child || !table_ || !table_->isStacked()) return Container::onChildLayoutStarted(child);
    const uint32_t column = column_;
    const OrientedPropertyList& cell = child->getOrientedProperties();
    column_ += static_cast<uint32_t>(readCellSpan(cell).columns);
    if (column < table_->getColumnCount()) {
        if (const auto& columnStyle = table_->getColumn(column).getStyle()) {
            // The column's style is cloned because its parent is about to change, and the original
            // belongs to the column. Lookup then goes from the cell to the column copy and on to
            // the row.
            auto parent = columnStyle->clone(false);
            parent->setParent(std::const_pointer_cast<RenderPropertyList>(getPropertyList()));
            if (const auto& own = child->getPropertyList()) {
                std::const_pointer_cast<RenderPropertyList>(own)->setParent(parent);
            }
        }
    }
    for (const qzsdk::PropertyName name : kRowBorderShorthands) cell.unsetProperty(name);
    for (int side = 0; side < 4; ++side) {
        child->getMutableBorder().setSide(side, 0.0f, BoxEdges::kSet | BoxEdges::kPixels);
    }
    const PropertyValue bidi = table_->getOrientedProperties().getProperty(qzSymbol("bidi_direction"));
    const bool rtl = bidi.isSymbol() && bidi.getPayload() == qzSymbol("rtl");
    const PropertyValue start =
        PropertyValue::fromSymbol(rtl ? qzSymbol("right") : qzSymbol("left"));
    const PropertyValue align = cell.getProperty(qzSymbol("text_alignment"));
    // An alignment that is unset or justified is left alone; others, such as centred, give way to
    // the start side.
    if (!align.isUnset() && !(align.isSymbol() && align.getPayload() == qzSymbol("justify"))) {
        cell.setProperty(qzSymbol("text_alignment"), start, true);
    }
    cell.setProperty(qzSymbol("box_align"), start, true);
    cell.setProperty(qzSymbol("qz.vertical_align"), PropertyValue::fromSymbol(qzSymbol("top")),
                     true);
    const float em = asMeasure(PropertyValue::fromFloat(1.0f, PropertyValue::em),
                               MeasureContext(getPropertyList(), getWidth()));
    // With a scale of 1 and an em of 16 pixels, column 2 is indented by 64 pixels and gets a top
    // margin of 8. The first cell of the table's first row gets no top margin.
    const float indent = std::round(scale_ * 2.0f * em * static_cast<float>(column));
    const float top = column == 0 && index_ == 0 ? 0.0f : scale_ * 0.5f * em;
    BoxEdges& margin = child->getMutableMargin();
    margin.setSide(BoxEdges::kTop, top, BoxEdges::kSet | BoxEdges::kPixels);
    margin.setSide(rtl ? BoxEdges::kRight : BoxEdges::kLeft, indent,
                   BoxEdges::kSet | BoxEdges::kPixels);
    return true;
}

// Remembers for each new row-spanning cell which row it came from. The copy keeps the position
// that rows has at this call, so the call belongs before rows moves on. It is made only when a
// cell needs it, and is shared by all cells of the row that do.
void TableRow::noteRowFlow(const FlowPtr& rows) {
    FlowPtr at;
    for (const CellSlot& slot : slots_) {
        TableCell::SpanFlows& flows = slot.cell->spanFlows();
        if (!flows.cell || flows.row) continue;
        if (!at) at = rows->clone();
        flows.row = at;
    }
}

// Records what the next page needs to go on with a spanning cell: the rows left, the iterators for
// its row and cell, its column span and the flow of its content. continueSpanningCell reads the
// record there.
void TableRow::updatePendingSpans(size_t column, TableCell& cell) {
    const auto& data = table_->getLayoutData();
    if (!data) return;
    // A row cut at the page is made again on the next one, with its own cells.
    if (split_ && cell.getParent() == this) return;
    // With endRow 6 and index_ 3, a finished row leaves 2 rows. If row 3 is split it appears again
    // on the next page, so 3 are left.
    const int32_t left = cell.getGridRect().endRow - (index_ + (split_ ? 0 : 1));
    const TableCell::SpanFlows& flows = cell.spanFlows();
    if (left <= 0 || !flows.cell || !flows.row) return;
    data->clearSpan(column);
    data->setSpan(column, left, nullptr, flows.cell);
    if (column >= data->pendingRowSpans.size()) return;
    PendingRowSpan& record = data->pendingRowSpans[column];
    // setSpan takes neither the row iterator nor the column span, so they are written to the
    // record after it has been set.
    record.rowIterator = flows.row;
    record.columnSpan = static_cast<uint32_t>(
        std::max(1, cell.getGridRect().endColumn - cell.getGridRect().firstColumn));
    const Container* content = cell.getContent();
    if (content && flows.content) data->resumeFlows[content->getElementId()] = flows.content;
}

void TableRow::resumeCellFlows() {
    const auto& data = table_->getLayoutData();
    if (!data) return;
    // Each cell's content goes on (or stays finished) where this page left it.
    for (const CellSlot& slot : slots_) {
        const Container* content = slot.cell->getContent();
        if (content && slot.flow) data->resumeFlows[content->getElementId()] = slot.flow;
    }
}

// Counts the current row as well, so 1 means that the span ends in this row. With endRow 5 and
// index_ 4 the answer is 1, and past the end it is 0.
uint32_t TableRow::remainingRows(const TableCell& cell) const {
    const int32_t left = cell.getGridRect().endRow - index_;
    return left > 0 ? static_cast<uint32_t>(left) : 0u;
}

// Finds the row's height, then stretches the cells to it. Say a cell 100 high spans two rows, and
// the first row came out 40 high, which is carried. If the second row's own cells need 30, the
// span still asks for 100 - 40 = 60, so the row becomes 60 and the spanning cell gets 60 + 40. A
// split row, or force, closes the open spans here as if they ended in this row.
void TableRow::computeRowHeight(bool force) {
    auto& spanning = table_->spanningCells();
    auto& carried = table_->carriedHeights();
    float height = 0.0f;
    for (const CellSlot& slot : slots_) {
        // A cell that begins here and spans more rows is left out, since the rows below can still
        // give it room. In a split row they come on another page, so it counts in full.
        if (slot.cell->getGridRect().endRow - slot.cell->getGridRect().firstRow == 1 || split_ ||
            force) {
            height = std::max(height, rowCellHeight(*slot.cell, *this));
        }
    }
    // Cells of earlier rows whose span ends here need what the rows before did not give them.
    for (size_t c = 0; c < spanning.size(); ++c) {
        TableCell* cell = spanning[c];
        if (!cell || (remainingRows(*cell) != 1 && !split_ && !force)) continue;
        height = std::max(height, rowCellHeight(*cell, *cell->getParent()) - carried[c]);
    }
    const float top = getMarginTop();
    // Works out the height from rounded edges, so it is a whole number: a top margin of 0.6 and a
    // height of 20.5 give 21 - 1 = 20.
    rowHeight_ = std::floor(top + height) - std::round(top);
    for (size_t c = 0; c < spanning.size(); ++c) {
        TableCell* cell = spanning[c];
        if (!cell) continue;
        // The span goes on below, so this row's height is added to what the cell has already been
        // given, and its size stays open.
        if (remainingRows(*cell) > 1 && !split_ && !force) {
            carried[c] += rowHeight_;
            continue;
        }
        // The part of the margin box that lies outside the cell's own height. It is taken off
        // because the row's height covers margins too: with margins of 4 in all, a row of 50 gives
        // a cell height of 46.
        const float extra = rowCellHeight(*cell, *cell->getParent()) - cell->getHeight();
        cell->setSize(std::floor(cell->getWidth()), rowHeight_ + carried[c] - extra);
        // Clearing the entry keeps later rows from sizing this cell again and frees the column for
        // a new span.
        spanning[c] = nullptr;
        carried[c] = 0.0f;
    }
    for (const CellSlot& slot : slots_) {
        TableCell& cell = *slot.cell;
        // Cells with more rows are sized through the spanning list above, either in this row or in
        // a later one.
        if (cell.getGridRect().endRow - cell.getGridRect().firstRow != 1) continue;
        const float extra = rowCellHeight(cell, *this) - cell.getHeight();
        cell.setSize(std::floor(cell.getWidth()), rowHeight_ - extra);
        if (split_) cell.setSideSplit(BoxEdges::kBottom);
    }
    setSize(std::floor(std::max(cursorX_, table_->getTotalWidth())), rowHeight_);
}

void TableRow::alignCells(bool multiRowOnly) {
    for (const CellSlot& slot : slots_) {
        if (multiRowOnly && !slot.cell->hasRowSpan()) continue;
        slot.cell->alignContent();
    }
}

// Closes the spans still open when no more rows follow, either on this page (pageSplit) or in the
// table. Each such cell ends with the rows placed so far and is then marked as lying in the last
// row.
void TableRow::finishRow(bool pageSplit) {
    if (!table_) return;
    auto& spanning = table_->spanningCells();
    auto& carried = table_->carriedHeights();
    bool changed = false;
    for (size_t c = 0; c < spanning.size(); ++c) {
        TableCell* cell = spanning[c];
        if (!cell) continue;
        // A span cut by the page ends with the rows placed here.
        if (pageSplit) updatePendingSpans(c, *cell);
        const float extra = rowCellHeight(*cell, *cell->getParent()) - cell->getHeight();
        // For a row that is not split, carried already includes the row's height, so it is taken
        // off before it is added again. With 90 carried and a row of 30, the cell gets 60 + 30
        // less its margins.
        const float placed = carried[c] - (split_ ? 0.0f : rowHeight_);
        cell->setSize(std::floor(cell->getWidth()), std::max(0.0f, placed + rowHeight_ - extra));
        cell->cutAtPageEnd();
        cell->setEdgeFlags(TableCell::kLastRow);
        spanning[c] = nullptr;
        carried[c] = 0.0f;
        changed = true;
    }
    for (const CellSlot& slot : slots_) {
        // At a page end the row's own cells are not the table's last ones, so they are marked only
        // if the table ends here.
        if (!pageSplit) slot.cell->setEdgeFlags(TableCell::kLastRow);
        if (split_) slot.cell->cutAtPageEnd();
    }
    if (changed) alignCells(true);
}

// True if the row or one of its cells sets a bottom border style other than none. A style that is
// not set does not count as a border.
bool TableRow::hasBottomBorder() const {
    constexpr qzsdk::SymbolID none = qzSymbol("none");
    auto drawsBottom = [](const Container& c) {
        const PropertyValue v = c.getOrientedProperties().getProperty(kRowBorderStyleBottom);
        return v.isSymbol() && v.getPayload() != none;
    };
    if (drawsBottom(*this)) return true;
    for (const CellSlot& slot : slots_) {
        if (drawsBottom(*slot.cell)) return true;
    }
    return false;
}

// Lays out the cells of a row only to learn how wide they want to be. Each measured cell is made,
// laid out in the full row width, recorded in out and in the summary, and released again, so none
// of them stays in the row. Row spans are still marked, because the cells of later rows depend on
// them for their column numbers.
void TableRow::measureCells(const ContextPtr& context, const FlowPtr& cells,
                            std::vector<MeasuredCell>& out, uint32_t& measuredCount,
                            uint32_t limit, const ImportantCells* important,
                            size_t* importantCursor, CellWidthSamples* summary) {
    column_ = 0;
    cursorX_ = 0.0f;
    if (!table_ || !cells) return;
    // However measuring of the row ends, its spans have passed one row.
    struct SpanCountDown {
        TableRow* row;
        ~SpanCountDown() { row->countDownMeasuredSpans(); }
    } countDown{this};
    skipOccupiedColumns();
    // At least 1, so that the edge test below works while the table does not know its columns yet.
    // The checks for a count of 0 further down then let the row run to its last cell.
    const size_t columns = std::max<size_t>(1, table_->getColumnCount());
    const float sampleAt = table_->hasFeature(kTablePanZoom) ? 1.0f : 0.9f;
    while (!cells->isAtEnd(true, true)) {
        if (limit != 0 && measuredCount > limit) return;
        Container* built = cells->resolveContainer(this);
        const FlowPtr flow =
            built ? TableCell::contentFlowFor(*cells, *built, table_->getLayoutData().get())
                  : nullptr;
        std::unique_ptr<Container> content = cells->takeContainer();
        cells->next();
        if (!content) continue;
        const CellSpan span = readCellSpan(OrientedPropertyList(content->getPropertyList()));
        const int32_t rowSpan =
            std::clamp(span.rows, 1, std::max(1, table_->getTableRowCount() - index_));
        // With a list of important cells, only those are measured. The cursor moves on only when
        // its pair matches, so the pairs must be in order of row, then column; one that lies
        // behind would hold up those after it. Once the list is used up there is nothing left to
        // measure.
        if (important && importantCursor && !important->empty()) {
            if (*importantCursor >= important->size()) return;
            const auto& next = (*important)[*importantCursor];
            if (next.first != index_ || next.second != static_cast<int32_t>(column_)) {
                // A cell that does not matter still covers the rows it spans.
                markSpanOccupancy(rowSpan, span.columns);
                column_ += static_cast<uint32_t>(span.columns);
                if (column_ >= columns && table_->getColumnCount() != 0) return;
                skipOccupiedColumns();
                continue;
            }
            ++*importantCursor;
        }
        ++measuredCount;
        // Measured in the row's whole width, so the widest line shows what the cell wants.
        const float width = std::max(1.0f, std::floor(getWidth()));
        // The column's place decides which of the collapsed grid's lines the cell holds.
        uint8_t edges = firstOnPage_ ? TableCell::kFirstRow : 0;
        if (column_ == 0) edges |= TableCell::kFirstColumn;
        if (column_ + static_cast<uint32_t>(span.columns) >= columns) edges |= TableCell::kLastColumn;
        TableCell* cell = createCell(std::move(content), edges, rowSpan, span.columns);
        cell->layout(width, kRowMeasureHeight,
                     Container::getContentRectSize(this, width, kRowMeasureHeight), context, 0,
                     Rectangle{}, flow.get());
        const LayoutResult own = cell->doLayout(context, flow);
        MeasuredCell measured;
        measured.column = column_;
        measured.columnSpan = static_cast<uint32_t>(span.columns);
        measured.row = static_cast<uint32_t>(std::max(0, index_));
        measured.rowSpan = static_cast<uint32_t>(rowSpan);
        if (Container* inner = cell->getContent()) {
            measured.widths = inner->computeIntrinsicWidths(
                cell, MeasureContext(inner->getPropertyList(), width), 0);
        }
        measured.widths.merge(own.getIntrinsicWidths());
        // A paragraph's measure can fall short of the lines laid out from it, and a column
        // narrower than its widest line breaks that line's words: the lines count too.
        if (const Container* inner = cell->getContent()) {
            float right = 0.0f;
            for (const Container* line : inner->getChildren()) {
                if (line) right = std::max(right, line->getMarginRect(inner, true).right());
            }
            if (right > 0.0f) {
                // The right edge of the widest line does not include the content's own space on
                // that side. With a right edge of 80.2 and a padding of 4 the width becomes 84.2,
                // rounded up to 85 so that the line still fits.
                const float lines = right + inner->getPaddingRight() + inner->getBorderRight() +
                                    inner->getMarginRight();
                measured.widths.maxContentWidth =
                    std::max(measured.widths.maxContentWidth, std::ceil(lines));
            }
        }
        // A cell that shows something makes its column a column with content.
        const Container* shown = cell->getContent();
        measured.widths.setEmptyStructure(!shown || shown->getChildren().empty());
        IntrinsicWidths& w = measured.widths;
        // The cell's margins and borders are added to the maximum here, while the paddings are
        // kept apart in boxExtra.
        w.maxContentWidth += cell->getMarginLeft() + cell->getMarginRight() +
                             cell->getBorderLeft() + cell->getBorderRight();
        // A minimum of zero stays zero, so a cell without content does not ask for a pixel.
        if (w.minContentWidth != 0.0f) w.minContentWidth += 1.0f;
        const TableColumnEntry& entry = table_->getColumn(column_);
        // For each side the larger of the cell's and the column's padding counts, plus 1 pixel.
        // Cell paddings of 4 and 8 against column paddings of 10 and 6 give 10 + 1 + 8 = 19.
        w.boxExtra = std::max(cell->getPaddingLeft(), entry.leftPadding()) + 1.0f +
                     std::max(cell->getPaddingRight(), entry.rightPadding());
        if (summary) {
            summary->add(static_cast<int32_t>(column_), span.columns, w, std::max(0, index_),
                         sampleAt);
        }
        out.push_back(std::move(measured));
        // Takes the cell out of the row and destroys it at the end of this pass, so whatever is
        // needed from it must have been read by now.
        std::unique_ptr<Container> gone = releaseChild(cell);
        // Marked before column_ moves on, since the marks start at column_.
        markSpanOccupancy(rowSpan, span.columns);
        column_ += static_cast<uint32_t>(span.columns);
        if (column_ >= columns && table_->getColumnCount() != 0) return;
        skipOccupiedColumns();
    }
}

// Marks the columns from column_ on as covered for the rows below; a cell of one row covers none.
// The pending span gets no iterators, because measuring needs the row counts but never resumes a
// cell. The count includes the present row, which countDownMeasuredSpans takes off when the row
// ends.
void TableRow::markSpanOccupancy(int32_t rowSpan, int32_t columnSpan) {
    if (rowSpan <= 1) return;
    TableLayoutEnhancementData* data = table_->getLayoutData().get();
    for (int32_t c = 0; c < columnSpan; ++c) {
        table_->getCellGrid().markRowSpan(column_ + c, static_cast<uint32_t>(index_),
                                          static_cast<uint32_t>(rowSpan));
        if (data) data->setSpan(column_ + c, rowSpan, nullptr, nullptr);
    }
}

void TableRow::countDownMeasuredSpans() {
    TableLayoutEnhancementData* data = table_ ? table_->getLayoutData().get() : nullptr;
    if (!data) return;
    for (size_t i = 0; i < data->pendingRowSpans.size(); ++i) {
        // Spans with no rows left are not counted down further, so a count cannot drop below zero.
        if (data->pendingRowSpans[i].remainingRows > 0) data->countDown(i);
    }
    // Kept outside the loop, which walks the same list by index.
    data->compactSpans();
}

// Counts the columns and rows of a table from its structure, without laying it out, and returns
// them in that order. Rows are counted over all sections, but columns come from the first row
// alone, as the sum of its column spans. A structure that is not a table gives 0 and 0.
std::pair<int32_t, int32_t> getTableShape(qzsdk::IStructure& structure) {
    if (structure.getType() != kRowTableType) return {0, 0};
    int32_t rows = 0;
    int32_t columns = 0;
    bool first = true;
    for (const auto& section : structure.getChildList()) {
        if (!section) continue;
        for (const auto& row : section->getChildList()) {
            if (!rowIsTableRow(row)) continue;
            if (rows < kMaxTableRows) ++rows;
            if (!first) continue;
            first = false;
            for (const auto& cell : row->getChildList()) {
                if (!cell || !cell->getPropertyList()) {
                    // A cell without properties counts as one column, while a null entry counts as
                    // none.
                    if (cell) columns = std::min(kMaxTableColumns, columns + 1);
                    continue;
                }
                const PropertyValue v =
                    cell->getPropertyList()->getProperty(qzSymbol("table_column_span"));
                // A fractional span is cut towards zero, so 2.7 counts as 2. A value of 0.5
                // becomes 0, which clampSpan raises to 1.
                const int64_t span =
                    v.isNumber() ? static_cast<int64_t>(v.isFloat() ? v.asFloat() : v.asInt()) : 1;
                // Both terms are at most kMaxTableColumns, so the sum cannot overflow before it is
                // capped.
                columns = std::min<int32_t>(kMaxTableColumns,
                                            columns + clampSpan(span, kMaxTableColumns));
            }
        }
    }
    return {columns, rows};
}

}  // namespace qz
