// The content of a table on a page. This holds what the table keeps across pages: its layout
// data (feature flags, column entries, collapsed-border grid, pending row spans), the cell grid
// that measuring fills and the row heights its cells draw borders with; and the walk over the
// table's rows and cells that registers every cell's borders in the collapsed-border grid.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "qz/render/content/CollapsedBorders.h"
#include "qz/render/content/TableColumnEntry.h"
#include "qz/render/content/TableLayoutData.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qzsdk {
class IStructure;
}

namespace qz {

class MeasureContext;
class RenderDocSection;
class TableCache;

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
};

}  // namespace qz
