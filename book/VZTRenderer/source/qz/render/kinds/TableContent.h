// The content of a table on a page. This holds what the table keeps across pages: its layout
// data (feature flags, column entries, collapsed-border grid, pending row spans), the cell grid
// that measuring fills and the row heights its cells draw borders with; and the walk over the
// table's rows and cells that registers every cell's borders in the collapsed-border grid.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "qz/render/kinds/CollapsedBorders.h"
#include "qz/render/layout/ContainerViewerConfig.h"
#include "qz/render/kinds/TableColumnEntry.h"
#include "qz/render/kinds/TableLayoutData.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/text/Scale2FitContainer.h"

namespace qzsdk {
class IStructure;
}

namespace qz {

class ContentFlowIterator;
class DocumentRender;
class ILayoutState;
class IPageRoot;
class LocationEvent;
class MeasureContext;
class RenderDocSection;
class TableCache;
class TableCell;
class TableRow;

class TableContent : public Scale2FitContainer {
  public:
    using StructureList = std::vector<std::shared_ptr<qzsdk::IStructure>>;
    // Column style → the render list holding only its border properties, made once per walk.
    using BorderWrappers =
        std::unordered_map<const RenderPropertyList*, std::shared_ptr<RenderPropertyList>>;

    explicit TableContent(std::shared_ptr<const RenderPropertyList> style);
    ~TableContent() override;
    int getContentType() const override { return 10; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }

    const std::shared_ptr<TableLayoutEnhancementData>& getLayoutData() const { return layoutData_; }
    void setLayoutData(std::shared_ptr<TableLayoutEnhancementData> data) {
        layoutData_ = std::move(data);
    }
    TableCellGrid& getCellGrid() { return cellGrid_; }
    const std::shared_ptr<CellBorderPainter::RowHeights>& getRowHeights() const {
        return rowHeights_;
    }

    // Feature flags: computed from qz.table_features when there is no layout data or its flags
    // are not computed yet (and then stored in the data).
    uint32_t getFeatureFlags() const;
    void updateFeatureFlags();
    bool hasFeature(uint32_t mask);
    bool isStacked() const { return layoutData_ && layoutData_->stacked != 0; }

    // Column entries (made with default styles up to the index; at most the table's column
    // limit).
    void ensureColumn(size_t index);
    TableColumnEntry& getColumn(size_t index);
    size_t getColumnCount() const { return layoutData_ ? layoutData_->columns.size() : 0; }
    // Column entries from the table style's column_format, and from the presets.
    void buildColumnsFromFormat();
    // Whether no style of table or column gives a width or minimum width and the table has at
    // most one row.
    bool markSimpleTable() const;

    // The (row, column) pairs of the table style's important_cells; elements that are not two
    // numbers are skipped.
    void readImportantCells(std::vector<std::pair<int32_t, int32_t>>& out) const;
    // The width the columns share: the table's maximum width when its style sets max_width,
    // else its content width; context becomes the measure of the table's style against the
    // available width less the table's own margins, borders and paddings.
    float getAvailableColumnSpace(MeasureContext& context) const;

    // Registers the borders of every cell of the table's structure in a new collapsed-border
    // grid; true when the layout data already had one or took it from the cache.
    bool generateTableBorderCollapsingData(const std::shared_ptr<RenderDocSection>& section,
                                           TableCache* cache = nullptr);
    bool loadCellDataFromCache(TableCache* cache);
    // Replaces the column entries by entries over the cached statistics of the table (keeping
    // the existing column styles); false when the cache has none.
    bool restoreColumnsFromStatistics(TableCache* cache, bool& cutShort);
    void collapseRowBorders(const StructureList& rows, size_t rowPosition, int32_t rowIndex,
                            const std::shared_ptr<RenderDocSection>& section,
                            const std::shared_ptr<RenderPropertyList>& rowStyle, uint8_t rowFlags,
                            BorderWrappers& wrappers, bool isFirstRow);

    // ---- Laying the table out on a page ----
    using FlowPtr = std::shared_ptr<ContentFlowIterator>;
    using ContextPtr = std::shared_ptr<LayoutContext>;

    // Lays the table's header, body and footer rows out from the flow over the table's
    // sections until the page is full; when rows remain, the layout data is handed to the
    // layout state for the page that continues the table.
    LayoutResult doLayout(const ContextPtr& context, const FlowPtr& flow) override;
    bool onChildLayoutStarted(Container* child) override;
    void applyProperties(Container* parent, const std::shared_ptr<RenderPropertyList>& style) override;
    void setAvailableSize(const AvailableSize& size, float stateHint) override;
    void performLayout(BoxLayoutOutcome& outcome, float width, float height, int mode) override;
    // A table is paginated as its page is, not scaled into one.
    std::shared_ptr<PaginationLayoutPolicy> getPaginationLayoutPolicy() const override {
        return Container::getPaginationLayoutPolicy();
    }
    // Makes the layout data (or takes the data an earlier page handed over): features, column
    // entries, collapsed borders and column widths.
    void createLayoutData(const std::shared_ptr<RenderDocSection>& section, const FlowPtr& flow);
    // The index of the row the flow over the table's sections stands at: the rows of the
    // table that come before it.
    static int32_t findStartRowIndex(ContentFlowIterator& flow);
    // Measures the cells (or takes the table cache's statistics) and settles the widths.
    // With samples given, each measured cell's widths are recorded for the table's summary.
    void computeColumnWidths(const std::shared_ptr<RenderDocSection>& section, const FlowPtr& flow,
                             TableCache* cache, CellWidthSamples* summary = nullptr);
    // Lays out the row the flow stands at for measuring and adds what each of its cells
    // measured to the cell grid; the count of measured cells grows.
    void measureRow(const FlowPtr& rows, int32_t rowIndex, uint32_t& measuredCells,
                    uint32_t limit, const std::vector<std::pair<int32_t, int32_t>>* important = nullptr,
                    size_t* importantCursor = nullptr, CellWidthSamples* summary = nullptr);

    // What rows read and write.
    float getColumnWidth(size_t index) const;
    float getTotalWidth() const { return totalWidth_; }
    float getScale() const { return layoutData_ ? layoutData_->scale : 1.0f; }
    // The width offered to the table as its rows see it: unscaled by the table's scale.
    float naturalWidth() const {
        const float scale = getScale();
        return scale > 0.0f ? getWidth() / scale : getWidth();
    }
    void setRowHeight(uint32_t row, float height);
    std::vector<float>& carriedHeights() { return carriedHeights_; }
    std::vector<TableCell*>& spanningCells() { return spanningCells_; }
    int32_t getTableRowCount() const { return tableRowCount_; }
    bool collapsesBorders() const;
    bool startsAfterFirstRow() const { return startsAfterFirstRow_; }
    bool isContinuing() const { return continuing_; }
    bool isPartial() const { return split_ || full_ || firstRowIndex_ != 0; }
    // The table's own bottom border is drawn, or its last row's when the table ends here.
    bool needsBottomLine() const;
    const LayoutResult& getResult() const { return result_; }
    TableRow* getCurrentRow() const { return currentRow_; }
    int32_t getFirstRowIndex() const { return firstRowIndex_; }
    uint32_t getHeaderRowCount() const { return headerRowCount_; }
    // The layout state of the page being laid out; null outside a layout.
    std::shared_ptr<ILayoutState> getRowsLayoutState() const { return rowsState_.lock(); }

    // ---- The table as it is shown ----
    // A table scaled to fit keeps the size it is shown at: the natural size times its scale;
    // its rows are drawn scaled by the same factor.
    void setSize(float width, float height) override;
    double getTotalScale() const override;
    GenericMatrix33<double> getTransformToParent(bool withPanZoom, bool flag) const override;
    // A stacked table has no border box of its own.
    void finishLayout(LayoutResult& result, const std::shared_ptr<LayoutContext>& context,
                      const BoxLayoutOutcome* outcome) override;
    // 1 for a table without a parent or shown in the zoomable viewer, else the parent's.
    float getLayoutScale() const;
    float getInheritedScale() const override { return getLayoutScale(); }
    // The spacing factor its rows and cells are laid out with: 1 without a parent or in the
    // zoomable viewer, else the parent's.
    float getInheritedFactor() const override;

    // ---- The table viewer ----
    // The page's renderer offers the table viewer.
    bool supportsComponentViewer() const;
    // A double tap or a pinch inside the table opens it in the table viewer when the page's
    // renderer offers one.
    EventResult hitTestComponent(const LocationEvent& event, const Point& point) override;
    // Opens the viewer on the table (only a table shown with pan and zoom); a pinch that does
    // not zoom counts as handled without opening, one that zooms out is not handled.
    bool openViewer(DocumentRender& renderer, const LocationEvent& event, int loadingMode);
    // How the table viewer is set up for a table on the page: four times the page's content
    // width to lay the table out in (its height, in vertical writing), text sizes from 10 to
    // 50 points, the table's own colours, and the table not scaled to fit; the area brought
    // into view is the cell at the position, when given.
    static std::unique_ptr<ContainerViewerConfig> getViewerConfig(
        const IPageRoot* page, const std::optional<qzsdk::Position>& position,
        bool withOpenClose, bool vertical);
    // The cell at a (row, column) position of the table, else its row, else the table itself;
    // null for a position of another element.
    Container* findChildAtPosition(const qzsdk::Position& position) override;

  private:
    TableLayoutEnhancementData& data();
    int quarterTurns() const;
    std::shared_ptr<RenderPropertyList> tableStyle() const;
    TableColumnEntry makeColumn(std::shared_ptr<RenderPropertyList> style, bool first) const;
    std::shared_ptr<RenderPropertyList> borderWrapperOf(const TableColumnEntry& column,
                                                        BorderWrappers& wrappers) const;

    std::shared_ptr<TableLayoutEnhancementData> layoutData_;
    TableCellGrid cellGrid_;
    std::shared_ptr<CellBorderPainter::RowHeights> rowHeights_;

    // The row flow of one page.
    void layoutHeader(const ContextPtr& context, const FlowPtr& it);
    // A stacked table: its rows lay their cells out one under the other.
    void prepareStacked();
    // Cells whose row spans go on from the page before stand beside the first rows again.
    void continuePendingSpans(const ContextPtr& context);
    void layoutSectionRows(const ContextPtr& context, const FlowPtr& rows, bool isBody,
                           qzsdk::SymbolID kind);
    TableRow* createRow(const FlowPtr& rows, qzsdk::SymbolID kind, FlowPtr& cells);
    void releaseRow(TableRow* row);
    void applySectionStyle(TableRow& row, const std::shared_ptr<qzsdk::IStructure>& section);
    void restoreSpans(const std::vector<TableCell*>& spanning, const std::vector<float>& carried);
    void placeRowAccounting(TableRow& row, const LayoutResult& rowResult, const FlowPtr& rows);
    // The row's border box at the table's natural size (its size when the table is scaled).
    Rectangle naturalBox(const Container& row) const;
    void finishRows(const FlowPtr& it);
    void handOver(const FlowPtr& it);
    void removeRows();
    void mirrorForRightToLeft();
    void dropOrphanHeader();

    LayoutResult result_;
    LayoutResult spanResult_;
    std::vector<float> carriedHeights_;
    std::vector<TableCell*> spanningCells_;
    TableRow* currentRow_ = nullptr;
    int32_t firstRowIndex_ = 0;
    int32_t tableRowCount_ = 0;
    float placedHeight_ = 0.0f;
    float remainingHeight_ = 0.0f;
    float availableHeight_ = 0.0f;
    float maxRowWidth_ = 0.0f;
    float totalWidth_ = 0.0f;
    bool continuing_ = false;
    bool startsAfterFirstRow_ = false;
    bool split_ = false;
    bool full_ = false;
    bool afterHeader_ = false;
    bool atOwnHeader_ = false;
    bool firstRowAfterHeaderPending_ = true;
    bool dataMade_ = false;
    bool spansContinued_ = false;
    uint32_t headerRowCount_ = 0;
    std::weak_ptr<ILayoutState> rowsState_;
};

}  // namespace qz
