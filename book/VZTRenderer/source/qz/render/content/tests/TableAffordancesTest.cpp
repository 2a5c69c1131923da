// The table container's affordance rules and geometry, the side margin it gives its table
// content, and the table cell's spans, cut at a page end, positions and alignment.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "qz/render/kinds/TableCell.h"
#include "qz/render/kinds/TableColumnEntry.h"
#include "qz/render/kinds/TableContainer.h"
#include "qz/render/kinds/TableContent.h"
#include "qz/render/content/tests/StyleTestSupport.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {
namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// Drives table containers and cells directly, with hand-made property lists instead of a laid-out
// book, and compares the results with worked numbers. The container tests go from the flags that
// decide which affordances appear, through their pixel geometry, to the side margin passed on to
// the table content. The cell tests cover spans read from the style, the state after a cut at a
// page end, and alignment in a column without width. Order matters in several of them: geometry is
// initialised before a child layout starts, and properties are applied before a cell is cut.
TEST(TableAffordances, FlagsFollowTheSettingsFeaturesModeAndViewer) {
    const struct {
        bool enabled;
        uint32_t features;
        int mode;
        bool viewer;
        bool stateByte;
        uint32_t flags;
    } cases[] = {
        {true, kTablePanZoom | kTableNoStacking, 0, true, false, 15},
        {true, kTablePanZoom, 0, false, false, 3},  // no reserved bar without the viewer
        {true, kTablePanZoom, 0, true, true, 4},    // the third state byte leaves the closing bar
        {false, kTablePanZoom, 0, true, false, 0},
        {true, kTableHeadersNotRepeated, 0, true, false, 0},  // no pan and zoom
        {true, kTablePanZoom, 1, true, false, 0},             // indexing and components
    };
    // A disabled setting, a missing kTablePanZoom or a mode of 1 is enough on its own to give 0,
    // even with the viewer present.
    for (const auto& c : cases) {
        EXPECT_EQ(
            TableContainer::affordanceFlags(c.enabled, c.features, c.mode, c.viewer, c.stateByte),
            c.flags)
            << c.enabled << " " << c.features << " " << c.mode << " " << c.viewer;
    }
}

TEST(TableAffordances, GeometryAndPageButtonsStandRightAligned) {
    LayoutSettings settings;
    settings.dpi = 144;
    TableContainer table(testing::newList());
    table.initAffordanceGeometry(settings);
    const AffordanceGeometry& g = table.getAffordanceGeometry();
    double button = 0;
    // At 144 dpi a point is two pixels, so the button is about 24.48 pixels high and the gap, a
    // twentieth of that, about 1.22.
    ASSERT_TRUE(settings.toPixels(static_cast<double>(12.24f), button, SettingUnit::Points));
    EXPECT_FLOAT_EQ(g.buttonHeight, static_cast<float>(button));
    EXPECT_FLOAT_EQ(g.gap, g.buttonHeight / 20.0f);
    EXPECT_FLOAT_EQ(g.barHeight, g.buttonHeight + g.lineWidth + g.gap);
    // The top eight bits of the line colour must stay clear.
    EXPECT_EQ(g.lineColour & 0xff000000u, 0u);

    TableAffordanceBottom bar(testing::newList());
    bar.setSize(300, 20);
    // With a width of 20 on a bar of 300 the buttons start at 214, 244 and 274. They stand 1.5
    // widths apart, and the last one ends at 294, which leaves 0.3 widths free at the right edge.
    const float w = 20;
    EXPECT_FLOAT_EQ(bar.pageButtonX(w, 0), 300 - 4.3f * w);
    EXPECT_FLOAT_EQ(bar.pageButtonX(w, 1), 300 - 2.8f * w);
    EXPECT_FLOAT_EQ(bar.pageButtonX(w, 2), 300 - 1.3f * w);
}

// A parent whose content is shown at twice its size.
class ScaledParent : public Container {
  public:
    using Container::Container;
    // A factor other than 1 makes repeated scaling visible: applied again at the second or third
    // start, it would move the margin away from 6.
    float getInheritedFactor() const override { return 2.0f; }
};

TEST(TableAffordances, TheSideMarginIsScaledOnceHoweverOftenTheContentStarts) {
    LayoutSettings settings;  // 72 dpi: points are pixels
    ScaledParent parent(testing::newList());
    auto table = std::make_unique<TableContainer>(testing::newList());
    // The table holds a plain pointer to its parent, which is declared first and so outlives it.
    table->setParent(&parent);
    table->initAffordanceGeometry(settings);
    TableContent content(testing::newList());
    for (int layout = 0; layout < 3; ++layout) {
        EXPECT_TRUE(table->onChildLayoutStarted(&content));
        EXPECT_FLOAT_EQ(table->getAffordanceGeometry().sideMargin, 6.0f) << "layout " << layout;
        EXPECT_FLOAT_EQ(content.getMutableMargin().getRawSide(BoxEdges::kLeft), 6.0f);
        EXPECT_FLOAT_EQ(content.getMutableMargin().getRawSide(BoxEdges::kRight), 6.0f);
    }
}

TEST(TableCellTest, SpansAreWholeNumbersOfAtLeastOne) {
    const struct {
        PropertyValue value;
        int32_t span;
    } cases[] = {
        {PropertyValue::fromFloat(2.7f, PropertyValue::em), 2},
        {PropertyValue::fromInt(0, PropertyValue::px), 1},
        {PropertyValue::fromInt(-3, PropertyValue::px), 1},
        {PropertyValue::fromInt(4, PropertyValue::px), 4},
        {PropertyValue(), 1},
    };
    // The fraction is cut off, not rounded (2.7 gives 2), and the unit plays no part. Zero and
    // negative values are raised to 1, so a cell covers at least its own row and column.
    for (const auto& c : cases) {
        auto style = testing::newList();
        // An unset value is left out of the list, so the last case tests a cell whose style lacks
        // both properties.
        if (!c.value.isUnset()) {
            testing::set(*style, qzSymbol("table_row_span"), c.value);
            testing::set(*style, qzSymbol("table_column_span"), c.value);
        }
        TableCell cell(style);
        EXPECT_EQ(cell.rowSpan(), c.span);
        EXPECT_EQ(cell.columnSpan(), c.span);
        EXPECT_EQ(cell.hasRowSpan(), c.span > 1);
    }
}

TEST(TableCellTest, ACutCellEndsAtThePageAndKeepsItsGridPosition) {
    auto style = testing::newList();
    testing::set(*style, qzSymbol("margin_bottom"), testing::px(5));
    testing::set(*style, qzSymbol("border_weight_bottom"), testing::px(2));
    testing::set(*style, qzSymbol("border_style_bottom"), testing::symbol("solid"));
    CellGridRect rect;
    rect.firstRow = 3;
    rect.firstColumn = 1;
    rect.endRow = 5;
    rect.endColumn = 2;
    TableCell cell(style, rect, TableCell::kFirstColumn, nullptr, nullptr);
    // The style is applied before the cut, so the zero margin and border below are the work of the
    // cut and not of a style that was never read.
    cell.applyProperties(nullptr, nullptr);
    cell.cutAtPageEnd();
    EXPECT_TRUE(cell.isContinuing());
    EXPECT_TRUE(cell.isSideSplit(BoxEdges::kBottom));
    EXPECT_EQ(cell.getMarginBottom(), 0.0f);
    EXPECT_EQ(cell.getBorderBottom(), 0.0f);
    // Both positions are built from firstRow 3 and firstColumn 1. The end position does not use
    // endRow 5 or endColumn 2, and the cut changes neither.
    for (const qzsdk::Position& p : {cell.getStartPosition(), cell.getEndPosition()}) {
        EXPECT_EQ(p.getElementOffset(), qzsdk::ElementOffset(3.0, 1.0));
    }
    cell.setEdgeFlags(TableCell::kLastColumn);
    cell.clearEdgeFlags(TableCell::kFirstColumn);
    EXPECT_EQ(cell.getEdgeFlags(), TableCell::kLastColumn);
}

TEST(TableCellTest, ACellOfAColumnWithoutWidthIsNotAligned) {
    TableCell cell(testing::newList());
    auto* content = cell.adoptChild(std::make_unique<StandardContainer>(testing::newList()));
    content->setSize(10, 10);
    content->setPositionOffset(0, 0);
    // With a width of 0 there is nothing to align in, so alignContent reports false. The child
    // must keep a finite position and is not moved down inside the 40-high cell either.
    cell.setSize(0, 40);
    EXPECT_FALSE(cell.alignContent());
    const Rectangle at = content->getMarginRect(&cell, true);
    EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y));
    EXPECT_EQ(at.y, 0.0f);
}

}  // namespace
}  // namespace qz
