// The table content's structure walk: column entries from column_format and from the first
// rows, feature flags kept in the layout data, and the registration of every cell's borders
// with the first-row, last-row and last-column flags and row spans.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "model/Structure.h"
#include "qz/render/kinds/TableContent.h"
#include "qz/render/content/tests/StyleTestSupport.h"
#include "qz/render/kinds/TableCache.h"
#include "qzsdk/PropertyList.h"

namespace qz {
namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using StructurePtr = std::shared_ptr<qzsdk::IStructure>;

// Sets up the property tables before it touches a property, so a test can build nodes without a
// fixture. Children are appended in list order, and that order gives the rows and cells their grid
// positions.
StructurePtr tableNode(const char* type, std::initializer_list<StructurePtr> children = {}) {
    testing::initPropertyTables();
    auto s = std::make_shared<qzsdk::Structure>(nullptr, 0);
    s->getPropertyList()->setProperty(qzSymbol("type"), testing::symbol(type));
    for (const StructurePtr& child : children) s->appendChild(child);
    return s;
}

// Forms the property names from the side, so "top" sets border_style_top, border_weight_top and
// border_color_top. The side has to be spelled as in those names.
void setBorder(const StructurePtr& s, const char* side, float width) {
    auto& list = *s->getPropertyList();
    const std::string name(side);
    list.setProperty(testing::symbol("border_style_" + name).getPayload(),
                     testing::symbol("solid"));
    list.setProperty(testing::symbol("border_weight_" + name).getPayload(), testing::px(width));
    list.setProperty(testing::symbol("border_color_" + name).getPayload(),
                     PropertyValue::fromUnsignedInt(0));
}

// All four sides get the same width, so neighbouring cells both offer a border for the line
// between them. Tests that need to tell which one won give one cell a different width.
StructurePtr cellWithSides(float width) {
    auto cell = tableNode("container");
    for (const char* side : {"top", "right", "bottom", "left"}) setBorder(cell, side, width);
    return cell;
}

StructurePtr rowOf(int cells, float width = 1) {
    auto row = tableNode("table_row");
    for (int i = 0; i < cells; ++i) row->appendChild(cellWithSides(width));
    return row;
}

// Only attaches the style and the structure; each test runs the step it checks itself. The style
// is shared, not copied here, so a test that keeps its pointer can still change the list
// afterwards.
std::unique_ptr<TableContent> tableOver(const StructurePtr& table,
                                        std::shared_ptr<RenderPropertyList> style = nullptr) {
    auto content = std::make_unique<TableContent>(style ? style : testing::newList());
    content->setStructure(table);
    return content;
}

// Edge 0 runs from the vertex along the row to the next column line, so a table of two columns has
// such edges at columns 0 and 1 only. A missing vertex reads as no line.
bool horizontalAt(const __TableCellData& grid, int row, int column) {
    CellVertex v;
    return grid.findVertex(row, column, v) && v.hasEdge(0);
}

// Edge 1 runs from the vertex down to the next row line, so the vertices on the table's bottom
// line have none.
bool verticalAt(const __TableCellData& grid, int row, int column) {
    CellVertex v;
    return grid.findVertex(row, column, v) && v.hasEdge(1);
}

TEST(TableContent, ColumnsFromTheFormat) {
    auto style = testing::newList();
    auto spanning = qzsdk::createNewPropertyList(nullptr);
    // One format entry stands for three columns here: columns 0 to 2 come from it and column 3
    // from the plain entry after it, four in all.
    spanning->setProperty(qzSymbol("column_span"), PropertyValue::fromInt(3, PropertyValue::px));
    testing::set(*style, qzSymbol("column_format"),
                 PropertyValue::fromList(
                     {PropertyValue::fromPropertyList(spanning),
                      PropertyValue::fromPropertyList(qzsdk::createNewPropertyList(nullptr))}));
    auto table = tableOver(tableNode("table"), style);
    table->buildColumnsFromFormat();
    ASSERT_EQ(table->getColumnCount(), 4u);
    EXPECT_TRUE(table->getColumn(0).isFirstColumn());
    EXPECT_FALSE(table->getColumn(1).isFirstColumn());
    // Compares pointers, not contents: the columns of one spanning entry share a single style
    // object, while the next entry has its own.
    EXPECT_EQ(table->getColumn(0).getStyle(), table->getColumn(2).getStyle());
    EXPECT_NE(table->getColumn(2).getStyle(), table->getColumn(3).getStyle());
    table->ensureColumn(100000);  // capped at the column limit
    EXPECT_EQ(table->getColumnCount(), 1000u);
}

TEST(TableContent, ImportantCellsSkipWhatIsNoPairOfNumbers) {
    auto style = testing::newList();
    auto pair = [](int row, int column) {
        return PropertyValue::fromList({PropertyValue::fromInt(row, PropertyValue::px),
                                        PropertyValue::fromInt(column, PropertyValue::px)});
    };
    // Two of the four entries are usable. The symbol is no list and the third entry holds one
    // number instead of two; both are passed over without ending the read, so the pair after them
    // still arrives.
    testing::set(*style, qzSymbol("important_cells"),
                 PropertyValue::fromList({pair(0, 3), testing::symbol("none"),
                                          PropertyValue::fromList({testing::px(1)}), pair(5, 1)}));
    auto table = tableOver(tableNode("table"), style);
    // The vector starts with a stale pair to show that reading replaces the contents and does not
    // add to them.
    std::vector<std::pair<int32_t, int32_t>> cells{{9, 9}};
    table->readImportantCells(cells);
    EXPECT_EQ(cells, (std::vector<std::pair<int32_t, int32_t>>{{0, 3}, {5, 1}}));
    // A style without the property empties the vector as well, so the pairs read before do not
    // linger.
    auto plain = tableOver(tableNode("table"));
    plain->readImportantCells(cells);
    EXPECT_TRUE(cells.empty());
}

TEST(TableContent, FeatureFlagsAreKeptOnceComputed) {
    auto style = testing::newList();
    testing::set(*style, qzSymbol("qz.table_features"),
                 PropertyValue::fromList({testing::symbol("scale_fit")}));
    auto table = tableOver(tableNode("table"), style);
    // Reads the field directly, because asking through hasFeature would already compute the flags.
    EXPECT_EQ(table->getLayoutData()->features, kTableFeaturesNotComputed);
    EXPECT_TRUE(table->hasFeature(kTableScaleFit));
    // The whole flag word is stored, not just the bit asked for: the single symbol scale_fit sets
    // two bits, 0x20 and 0x08.
    EXPECT_EQ(table->getLayoutData()->features, 0x28u);
    // Removing the property from the shared style has no effect any more, as the stored word
    // answers first. Code that changes the features of a table already asked cannot rely on the
    // style alone.
    testing::set(*style, qzSymbol("qz.table_features"), PropertyValue::Unset);
    EXPECT_EQ(table->getFeatureFlags(), 0x28u);
}

TEST(TableContent, BorderWalkFlagsFirstAndLastRowsOfTheTable) {
    // A header of one row and a body of three, two cells each.
    auto table = tableNode("table", {tableNode("header", {rowOf(2)}),
                                     tableNode("body", {rowOf(2), rowOf(2), rowOf(2)})});
    auto style = testing::newList();
    auto content = tableOver(table, style);
    // The result tells whether the data was there already: false means this call did the walk,
    // true that it found the grid in the layout data. The grid may be read only after this.
    EXPECT_FALSE(content->generateTableBorderCollapsingData(nullptr));
    EXPECT_TRUE(content->generateTableBorderCollapsingData(nullptr));  // made once
    const __TableCellData& grid = *content->getLayoutData()->cellData;
    ASSERT_EQ(content->getColumnCount(), 2u);
    // Rows count on across sections: one header row and three body rows make four rows, hence five
    // horizontal lines, 0 to 4.
    for (int row = 0; row <= 4; ++row) {
        for (int column = 0; column < 2; ++column) {
            EXPECT_TRUE(horizontalAt(grid, row, column)) << row << " " << column;
        }
    }
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column <= 2; ++column) {
            EXPECT_TRUE(verticalAt(grid, row, column)) << row << " " << column;
        }
    }
    EXPECT_FALSE(verticalAt(grid, 4, 0));
    EXPECT_FALSE(content->markSimpleTable());
    // This table is asked without a border walk before it, so the answer does not depend on the
    // grid having been made.
    EXPECT_TRUE(tableOver(tableNode("table", {tableNode("body", {rowOf(3)})}))->markSimpleTable());
}

TEST(TableContent, ColumnsComeFromTheFirstRowOfEachSection) {
    // Header two cells, body first row three: a third column. A fourth cell later is dropped.
    auto table = tableNode(
        "table", {tableNode("header", {rowOf(2)}), tableNode("body", {rowOf(3), rowOf(4, 5)})});
    auto content = tableOver(table);
    content->generateTableBorderCollapsingData(nullptr);
    const __TableCellData& grid = *content->getLayoutData()->cellData;
    // The header gives two columns and the body's first row raises that to three. The body's
    // second row is not a first row, so its four cells add no column.
    EXPECT_EQ(content->getColumnCount(), 3u);
    EXPECT_TRUE(verticalAt(grid, 2, 3));
    EXPECT_FLOAT_EQ(grid.getColumnLineWidth(3), 5.0f);  // the third cell's right border
    EXPECT_FALSE(verticalAt(grid, 2, 4));               // the fourth cell is not registered
}

TEST(TableContent, RowSpansMoveLaterCellsAlong) {
    auto spanning = cellWithSides(1);
    spanning->getPropertyList()->setProperty(qzSymbol("table_row_span"),
                                             PropertyValue::fromInt(2, PropertyValue::px));
    auto first = tableNode("table_row", {cellWithSides(1), spanning, cellWithSides(1)});
    // Only two cells are given, since the spanning cell above already takes column 1 of this row.
    // The width 3 marks the second cell's borders among the others of width 1.
    auto second = tableNode("table_row", {cellWithSides(1), cellWithSides(3)});
    auto content = tableOver(tableNode("table", {tableNode("body", {first, second})}));
    content->generateTableBorderCollapsingData(nullptr);
    const __TableCellData& grid = *content->getLayoutData()->cellData;
    EXPECT_EQ(content->getColumnCount(), 3u);
    // Row 1's second cell starts at column 2: its 3-pixel left border stands on line 2.
    CellVertex v;
    ASSERT_TRUE(grid.findVertex(1, 2, v));
    EXPECT_FLOAT_EQ(v.getEdgeWidth(1), 3.0f);
    // The spanning cell's sides run down both rows; no line crosses it between them.
    EXPECT_TRUE(verticalAt(grid, 1, 1));
    // Vertex (1, 1) lies on the line between the two rows, inside the span, so a horizontal edge
    // here would cut the spanning cell in two.
    EXPECT_FALSE(horizontalAt(grid, 1, 1));
    EXPECT_TRUE(content->getCellGrid().isOccupied(1, 1));
}

TEST(TableContent, TheTableCacheSparesTheWalkAndTheMeasuring) {
    auto table = tableNode("table", {tableNode("body", {rowOf(2)})});
    TableCache cache;
    // An empty grid is enough, because the test recognises it by its pointer and never reads a
    // border from it.
    auto cached = std::make_shared<__TableCellData>();
    auto first = tableOver(table);
    // The cache is keyed by element id, so the second content must carry the same 77 to find what
    // is stored for the first.
    Container::setElementId(first.get(), 77);
    bool cutShort = false;
    EXPECT_FALSE(first->restoreColumnsFromStatistics(&cache, cutShort));
    EXPECT_FALSE(first->generateTableBorderCollapsingData(nullptr, &cache));  // walked
    cache.putCellData(77, cached);
    IntrinsicWidths measured;
    measured.maxContentWidth = 120;
    // Three columns are stored although the table's row has two cells, so a count of three later
    // can only come from the cache. The trailing true is the cut-short mark that the restore hands
    // back.
    cache.putStatistics(77, TableStatistics{{measured, measured, measured}, true});

    auto second = tableOver(table);
    Container::setElementId(second.get(), 77);
    EXPECT_TRUE(second->generateTableBorderCollapsingData(nullptr, &cache));
    EXPECT_EQ(second->getLayoutData()->cellData, cached);
    // Makes one column before the restore, to check that restoring fills in widths around an
    // existing column and keeps its style object instead of replacing it.
    second->ensureColumn(0);
    const auto style = second->getColumn(0).getStyle();
    ASSERT_TRUE(second->restoreColumnsFromStatistics(&cache, cutShort));
    EXPECT_TRUE(cutShort);
    ASSERT_EQ(second->getColumnCount(), 3u);  // two styles made fresh
    EXPECT_EQ(second->getColumn(0).getStyle(), style);
    EXPECT_TRUE(second->getColumn(0).isFirstColumn());
    EXPECT_FLOAT_EQ(second->getColumn(2).getIntrinsicWidths().maxContentWidth, 120);
}

}  // namespace
}  // namespace qz
