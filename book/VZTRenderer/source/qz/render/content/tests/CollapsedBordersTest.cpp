// Collapsed borders: which border wins a shared edge, what registering a cell's sides puts in
// the grid, and the segments and corners a cell draws.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qz/render/kinds/CollapsedBorders.h"
#include "qz/render/content/tests/StyleTestSupport.h"

namespace qz {
namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using testing::newList;
using testing::px;
using testing::set;
using testing::symbol;

CellEdge edgeOf(float width, const char* style, int32_t origin) {
    return CellEdge{0xff000000u, width, symbol(style).getPayload(), true, origin};
}

TEST(CollapsedBorders, ConflictResolution) {
    const struct {
        CellEdge held, newcomer;
        bool newcomerWins;
    } cases[] = {
        {edgeOf(1, "double", kEdgeFromCell), edgeOf(2, "dotted", kEdgeFromTable), true},
        {edgeOf(2, "dotted", kEdgeFromTable), edgeOf(1, "double", kEdgeFromCell), false},
        {edgeOf(1, "solid", kEdgeFromCell), edgeOf(1, "double", kEdgeFromCell), true},
        {edgeOf(1, "solid", kEdgeFromCell), edgeOf(1, "dashed", kEdgeFromCell), false},
        {edgeOf(1, "ridge", kEdgeFromCell), edgeOf(1, "outset", kEdgeFromCell), false},
        {edgeOf(1, "inset", kEdgeFromCell), edgeOf(1, "thin_thick", kEdgeFromCell), false},
        {edgeOf(1, "solid", kEdgeFromRow), edgeOf(1, "solid", kEdgeFromCell), true},
        {edgeOf(1, "solid", kEdgeFromRow), edgeOf(1, "solid", kEdgeFromTable), false},
        {edgeOf(1, "solid", kEdgeFromCell), edgeOf(1, "solid", kEdgeFromCell), false},  // order
    };
    for (const auto& c : cases) {
        const CellEdge& winner = resolveBorderConflict(c.held, c.newcomer);
        EXPECT_EQ(&winner == &c.newcomer, c.newcomerWins)
            << qzsdk::qzSymbolText(c.held.style) << " " << c.held.width << " against "
            << qzsdk::qzSymbolText(c.newcomer.style) << " " << c.newcomer.width;
    }
    EXPECT_EQ(borderStyleRank(qzSymbol("none")), 1);
    EXPECT_EQ(borderStyleRank(qzSymbol("auto")), 0);
}

void setSide(RenderPropertyList& list, const char* side, const char* style, float width,
             PropertyValue color = PropertyValue::fromUnsignedInt(0x000000)) {
    const std::string s(side);
    set(list, symbol("border_style_" + s).getPayload(), symbol(style));
    set(list, symbol("border_weight_" + s).getPayload(), px(width));
    set(list, symbol("border_color_" + s).getPayload(), color);
}

// A table list, a row list below it and cells below the row.
struct TableLists {
    std::shared_ptr<RenderPropertyList> table = newList();
    std::shared_ptr<RenderPropertyList> row = newList();
    TableLists() { row->setParent(table); }
    std::shared_ptr<RenderPropertyList> cell() {
        auto c = newList();
        c->setParent(row);
        return c;
    }
};

TEST(CollapsedBorders, RegisteringCellsKeepsTheStrongerEdge) {
    TableLists t;
    auto left = t.cell();
    auto right = t.cell();
    setSide(*left, "right", "solid", 2, PropertyValue::fromUnsignedInt(0x110000));
    setSide(*right, "left", "solid", 2, PropertyValue::fromUnsignedInt(0x220000));
    setSide(*right, "top", "dotted", 3);
    setSide(*t.row, "top", "double", 3);  // ties with the cell's top: double ranks higher
    setSide(*t.table, "left", "solid", 5);
    __TableCellData grid;
    grid.registerCellBorders(0, 0, left, 0, t.row, 0x1 | 0x2);
    grid.registerCellBorders(0, 1, right, 0, t.row, 0x2 | 0x4);

    CellVertex v;
    ASSERT_TRUE(grid.findVertex(0, 1, v));
    EXPECT_EQ(v.getEdge(1).color, 0xff110000u);  // equal borders: the first registered wins
    EXPECT_EQ(v.getEdge(1).origin, kEdgeFromCell);
    EXPECT_EQ(v.getEdge(0).style, qzSymbol("double"));
    EXPECT_EQ(v.getEdge(0).origin, kEdgeFromRow);
    ASSERT_TRUE(grid.findVertex(0, 0, v));
    EXPECT_FLOAT_EQ(v.getEdgeWidth(1), 5.0f);  // the table's wider left border
    EXPECT_EQ(v.getEdge(1).origin, kEdgeFromTable);
    EXPECT_EQ(v.getEdge(0).style, qzSymbol("double"));  // the row's top runs over every cell
    EXPECT_FLOAT_EQ(grid.getColumnLineWidth(0), 5.0f);
    EXPECT_FLOAT_EQ(grid.getColumnLineWidth(1), 2.0f);
    EXPECT_FLOAT_EQ(grid.getRowLineWidth(0), 3.0f);
    EXPECT_FALSE(grid.findVertex(1, 0, v));  // no bottom borders anywhere
}

TEST(CollapsedBorders, InvisibleBordersRegisterNothing) {
    TableLists t;
    auto a = t.cell();
    auto b = t.cell();
    setSide(*a, "right", "none", 4);
    setSide(*b, "left", "solid", 4, PropertyValue::fromSymbol(qzSymbol("none")));
    setSide(*t.row, "top", "solid", 1);
    auto c = t.cell();
    setSide(*c, "top", "solid", 2);
    set(*c, qzSymbol("border_weight_top"), testing::pct(50));  // percent draws as 3 points
    __TableCellData grid;
    grid.registerCellBorders(0, 0, a, 0, t.row, 0);
    grid.registerCellBorders(0, 1, b, 0, t.row, 0);
    grid.registerCellBorders(0, 2, c, 0, t.row, 0);
    CellVertex v;
    EXPECT_FALSE(grid.findVertex(0, 1, v) && v.hasEdge(1));
    ASSERT_TRUE(grid.findVertex(0, 0, v));
    EXPECT_FLOAT_EQ(v.getEdgeWidth(0), 1.0f);  // the row's weaker top stands
    ASSERT_TRUE(grid.findVertex(0, 2, v));
    EXPECT_FLOAT_EQ(v.getEdgeWidth(0), 3.0f);  // 3 points at 72 dots per inch
}

TEST(CollapsedBorders, SpansAreCappedAndRegisterEveryLine) {
    TableLists t;
    auto cell = t.cell();
    setSide(*cell, "left", "solid", 1);
    setSide(*cell, "bottom", "solid", 1);
    set(*cell, qzSymbol("table_row_span"), PropertyValue::fromInt(2000000000, PropertyValue::px));
    set(*cell, qzSymbol("table_column_span"), PropertyValue::fromInt(3, PropertyValue::px));
    __TableCellData grid;
    grid.registerCellBorders(0, 0, cell, 0, t.row, 0);
    CellVertex v;
    EXPECT_TRUE(grid.findVertex(65533, 0, v));
    EXPECT_FALSE(grid.findVertex(65534, 0, v) && v.hasEdge(1));
    EXPECT_TRUE(grid.findVertex(65534, 2, v) && v.hasEdge(0));
}

std::string segmentsText(const std::vector<BorderSegment>& segments) {
    std::string out;
    for (const BorderSegment& s : segments) {
        char line[96];
        std::snprintf(line, sizeof line, "%c %g,%g len %g w %g\n", s.horizontal ? 'H' : 'V', s.x,
                      s.y, s.length, s.thickness);
        out += line;
    }
    return out;
}

// Two cells side by side in one row, every border 2 px solid, columns 50 wide, the row 20 high.
struct TwoCellTable {
    TableLists t;
    std::shared_ptr<__TableCellData> grid = std::make_shared<__TableCellData>();
    std::shared_ptr<CellBorderPainter::RowHeights> heights =
        std::make_shared<CellBorderPainter::RowHeights>();
    std::shared_ptr<RenderPropertyList> cells[2] = {t.cell(), t.cell()};
    TwoCellTable() {
        for (auto& cell : cells) {
            for (const char* side : {"top", "left", "right", "bottom"})
                setSide(*cell, side, "solid", 2);
        }
        grid->registerCellBorders(0, 0, cells[0], 0, t.row, 0x1 | 0x2 | 0x8);
        grid->registerCellBorders(0, 1, cells[1], 0, t.row, 0x2 | 0x4 | 0x8);
        grid->setColumnWidth(0, 50.7f);
        grid->setColumnWidth(1, 50);
        (*heights)[0] = 20;
    }
    std::string segments(int column, uint8_t flags, uint32_t split = 0) {
        CellBorderPainter painter(heights, grid, 0, column, 1, column + 1);
        std::vector<BorderSegment> out;
        painter.collectBorderSegments(out, split, flags, *cells[column]);
        return segmentsText(out);
    }
};

TEST(CollapsedBorders, CellsDrawEachEdgeAndCornerOnce) {
    TwoCellTable table;
    EXPECT_FLOAT_EQ(table.grid->getColumnWidth(0), 50.0f);
    // The left cell: top with its first corner, left side below the corner, bottom with its
    // corners; the corner at its right end belongs to the right cell's bottom edge.
    EXPECT_EQ(table.segments(0, 0x1 | 0x2 | 0x8),
              "H 0,0 len 2 w 2\n"
              "H 2,0 len 48 w 2\n"
              "V 0,2 len 16 w 2\n"
              "V 0,18 len 0 w 2\n"
              "H 0,18 len 2 w 2\n"
              "H 2,18 len 48 w 2\n");
    // The right cell also draws its right side; its corners start with the stubs of the edges
    // arriving from the left and from above (of no length here, where all lines are equal),
    // and the bottom-right corner comes with its bottom side.
    EXPECT_EQ(table.segments(1, 0x2 | 0x4 | 0x8),
              "H 0,0 len 0 w 2\n"
              "H 0,0 len 2 w 2\n"
              "H 2,0 len 46 w 2\n"
              "V 0,2 len 16 w 2\n"
              "H 48,0 len 0 w 2\n"
              "H 48,0 len 2 w 2\n"
              "V 48,2 len 16 w 2\n"
              "V 0,18 len 0 w 2\n"
              "H 0,18 len 0 w 2\n"
              "H 0,18 len 2 w 2\n"
              "H 2,18 len 46 w 2\n"
              "V 48,18 len 0 w 2\n"
              "H 48,18 len 0 w 2\n"
              "H 48,18 len 2 w 2\n");
    // Continued from the page before: no top side and no first corner on the left.
    EXPECT_EQ(table.segments(0, 0x1 | 0x2 | 0x8, 4),
              "V 0,0 len 18 w 2\n"
              "V 0,18 len 0 w 2\n"
              "H 0,18 len 2 w 2\n"
              "H 2,18 len 48 w 2\n");
}

TEST(CollapsedBorders, MemoryEstimateIsCachedUntilTheGridChanges) {
    TwoCellTable table;
    const uint32_t first = table.grid->estimateMemoryUsage();
    EXPECT_GT(first, 0u);
    EXPECT_EQ(table.grid->estimateMemoryUsage(), first);
    for (int c = 2; c < 40; ++c) table.grid->setColumnWidth(c, 10);
    EXPECT_GT(table.grid->estimateMemoryUsage(), first);
}

}  // namespace
}  // namespace qz
