// A table cell: the box a row makes around one cell's content. It lays its content out, sizes
// itself to it, hides an empty cell's box when asked, leaves room for a collapsed bottom border,
// aligns its content vertically and is cut when a page ends inside it.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "qz/render/kinds/CollapsedBorders.h"
#include "qz/render/layout/IntrinsicWidths.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerVisitor.h"
#include "qz/render/kinds/ButtonContainer.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

class __AbstractCanvas;
class ContentFlowIterator;
struct TableLayoutEnhancementData;

// One collapsed border segment of a table cell: where it starts, its direction and length,
// and how it is drawn.
struct CollapsedBorderSegment {
    float x = 0.0f;
    float y = 0.0f;
    bool horizontal = true;
    float length = 0.0f;
    float width = 0.0f;
    uint32_t color = 0;
    qzsdk::SymbolID style = 0;
};

// The cell's place in its table's grid: rows [firstRow, endRow), columns [firstColumn,
// endColumn).
struct CellGridRect {
    int32_t firstRow = 0;
    int32_t firstColumn = 0;
    int32_t endRow = 1;
    int32_t endColumn = 1;
};

class TableCell : public Container {
  public:
    // Edge flags of a cell: first column, first row on the page, last column, last row.
    static constexpr uint8_t kFirstColumn = 1;
    static constexpr uint8_t kFirstRow = 2;
    static constexpr uint8_t kLastColumn = 4;
    static constexpr uint8_t kLastRow = 8;

    explicit TableCell(std::shared_ptr<const RenderPropertyList> style);
    TableCell(std::shared_ptr<const RenderPropertyList> style, const CellGridRect& rect,
              uint8_t edgeFlags, std::shared_ptr<const __TableCellData> cellData,
              std::shared_ptr<const CellBorderPainter::RowHeights> rowHeights);
    ~TableCell() override;
    int getContentType() const override { return 11; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }

    // Lays the content (the last child) out in the cell's content box and sizes the cell to it.
    LayoutResult doLayout(const std::shared_ptr<LayoutContext>& context,
                          const std::shared_ptr<ContentFlowIterator>& flow) override;
    void performLayout(BoxLayoutOutcome& outcome, float width, float height, int mode) override;
    // Both positions carry the cell's (row, column) as a coordinate pair.
    qzsdk::Position getStartPosition() const override;
    qzsdk::Position getEndPosition() const override;
    // Aligns the content vertically inside the cell; false without content.
    bool alignContent();

    std::pair<uint32_t, uint32_t> getGridIndex() const { return gridIndex_; }
    void setGridIndex(uint32_t row, uint32_t column) { gridIndex_ = {row, column}; }
    int getQuarterTurns() const { return quarterTurns_; }
    void setQuarterTurns(int turns) { quarterTurns_ = turns & 3; }
    Container* getContent() const;
    uint8_t getEdgeFlags() const { return edgeFlags_; }
    void setEdgeFlags(uint8_t bits) { edgeFlags_ |= bits; }
    void clearEdgeFlags(uint8_t bits) { edgeFlags_ &= static_cast<uint8_t>(~bits); }
    // table_row_span and table_column_span of the cell's style: whole numbers, at least 1.
    int32_t rowSpan() const;
    bool hasRowSpan() const { return rowSpan() > 1; }
    int32_t columnSpan() const;
    bool isContinuing() const { return continuing_; }
    void setContinuing(bool on) { continuing_ = on; }
    // The page ends inside the cell: its bottom side is split and takes no margin or border.
    void cutAtPageEnd();
    // The cell is split on each side its content is split on.
    void copySideSplits(const Container& content);
    const CellGridRect& getGridRect() const { return gridRect_; }
    const CellBorderPainter& getBorderPainter() const { return painter_; }
    // The flow a cell's (or caption's) content is laid out from, the flow over the cells
    // standing at its structure: a text content reads its own paragraphs (from where an earlier
    // page left them), any other content the structure's children.
    static std::shared_ptr<ContentFlowIterator> contentFlowFor(
        ContentFlowIterator& cells, const Container& content,
        const TableLayoutEnhancementData* resume = nullptr);
    // Sizes a content laid out in a tall box down to its children: it ends below the last one.
    static void fitContentHeight(Container& content);
    // The margin-box width the row placed the cell with.
    float getStoredWidth() const { return storedWidth_; }
    void setStoredWidth(float width) { storedWidth_ = width; }

    // Where a cell that spans rows was made from: the flow over its row's cells standing at
    // it, the flow over the table's rows standing at its row, and the flow of its content.
    struct SpanFlows {
        std::shared_ptr<ContentFlowIterator> cell;
        std::shared_ptr<ContentFlowIterator> row;
        std::shared_ptr<ContentFlowIterator> content;
    };
    SpanFlows& spanFlows() { return spanFlows_; }
    const SpanFlows& spanFlows() const { return spanFlows_; }

    // The segments of the collapsed borders the cell draws, in its margin box (those set, else
    // those of the table's collapsed-border grid); empty for separate borders.
    std::vector<CollapsedBorderSegment> getCollapsedBorderSegments() const;
    // Draws the cell's collapsed borders, the canvas standing at the cell's margin box.
    void drawCollapsedBorders(__AbstractCanvas& canvas) const;
    bool collapsesBorders() const;
    void setCollapsedBorderSegments(std::vector<CollapsedBorderSegment> segments) {
        collapsedBorders_ = std::move(segments);
    }

  private:
    void hideEmptyCell(const Container& content);

    bool continuing_ = false;
    CellBorderPainter painter_;
    CellGridRect gridRect_;
    std::pair<uint32_t, uint32_t> gridIndex_{0, 0};
    int quarterTurns_ = 0;
    uint8_t edgeFlags_ = 0;
    float storedWidth_ = 0.0f;
    IntrinsicWidths widths_;
    std::vector<CollapsedBorderSegment> collapsedBorders_;
    SpanFlows spanFlows_;
};

// The button that opens a table viewer; it knows the table it belongs to (not owned).
class TableViewerButton : public ButtonContainer {
  public:
    using ButtonContainer::ButtonContainer;
    ~TableViewerButton() override = default;
    int getContentType() const override { return 16; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
    int getButtonKind() const override { return 1; }

    void setTable(const Container* table) { table_ = table; }
    // The element id of the button's table; 0 when it has none.
    qzsdk::ElementID getTableElementId() const { return table_ ? table_->getElementId() : 0; }

  private:
    const Container* table_ = nullptr;
};

// The page button of a table affordance: it leads to a position of the book.
class TableAffordancePageButton : public ButtonContainer {
  public:
    using ButtonContainer::ButtonContainer;
    ~TableAffordancePageButton() override = default;
    int getContentType() const override { return 17; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
    int getButtonKind() const override { return 2; }

    const qzsdk::Position& getTargetPosition() const { return target_; }
    void setTargetPosition(const qzsdk::Position& position) { target_ = position; }

  private:
    qzsdk::Position target_;
};

}  // namespace qz
