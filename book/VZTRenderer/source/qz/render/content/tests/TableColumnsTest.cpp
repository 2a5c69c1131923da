// Table structure: feature flags, the cell grid and pending row spans, column entries and their
// formulas, cell width samples, and the settling of column widths on worked cases.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "qz/render/kinds/ColumnWidths.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/kinds/TableColumnEntry.h"
#include "qz/render/kinds/TableLayoutData.h"
#include "qz/render/content/tests/StyleTestSupport.h"
#include "qzsdk/PropertyList.h"

namespace qz {
namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using testing::newList;
using testing::px;
using testing::set;
using testing::symbol;

// Pins the arithmetic that gives table columns their widths, on small tables that can be worked by
// hand. Feature words become flags, the grid and the samples gather what cells measured, and
// column entries turn those measurements into minimums and maximums. The width functions then
// distribute, grow, shrink, stack or scale the columns to the room available. Many cases build
// their input with makeColumn and measured, and since the width functions change columns in place,
// a test that needs the same start twice builds the columns again.
PropertyValue featureList(std::initializer_list<const char*> words) {
    std::vector<PropertyValue> values;
    for (const char* w : words) values.push_back(symbol(w));
    return PropertyValue::fromList(values);
}

TEST(TableFeatures, FlagsFromTheFeatureList) {
    const struct {
        PropertyValue features;
        bool hasWidth;
        uint32_t expected;
    } cases[] = {
        {featureList({"pan_zoom", "scale_fit"}), false, 0x2d},
        {featureList({"scale_fit", "none", "pan_zoom"}), false, 0},
        {PropertyValue::Unset, false, 0x20},
        {symbol("pan_zoom"), false, 0x20},  // not a list
        {featureList({"qz.disable_adaptive_layout"}), false, 0x20},
        {featureList({"qz.disable_adaptive_layout"}), true, 0x3c},
        {featureList({"qz.disable_stacking"}), false, 0x64},
        {featureList({"qz.sorting", "qz.disable_repeated_headers", "solid"}), false, 0x22},
    };
    // Bit 0x20 is the default and stays set in every result but one: "none" gives 0 wherever it
    // stands in the list. "solid" is a word of the vocabulary but no table feature, so it adds
    // nothing. Disabling adaptive layout adds 0x1c, and does so only when the table has a width.
    for (const auto& c : cases) {
        EXPECT_EQ(readTableFeatures(c.features, c.hasWidth), c.expected);
    }
    // This overload takes both inputs from the style: the 300 px width there stands for hasWidth,
    // hence 0x3c and not 0x20.
    auto style = newList();
    set(*style, qzSymbol("qz.table_features"), featureList({"qz.disable_adaptive_layout"}));
    set(*style, qzSymbol("width"), px(300));
    EXPECT_EQ(readTableFeatures(OrientedPropertyList(style)), 0x3cu);
}

TEST(TableLayoutData, CellGridOccupancyAndWidthRecords) {
    TableCellGrid grid;
    IntrinsicWidths w;
    w.maxContentWidth = 40;
    w.isEmpty = false;
    // The arguments run first column, column count, first row, row count. isOccupied takes the
    // column and then the row, and reports only rows a cell reaches from above: row 1 here, but
    // not row 0 where the cell starts.
    grid.addWidths(1, 1, 0, 2, w, false);  // a cell of row 0 spanning two rows in column 1
    EXPECT_FALSE(grid.isOccupied(1, 0));
    EXPECT_TRUE(grid.isOccupied(1, 1));
    EXPECT_FALSE(grid.isOccupied(1, 2));
    EXPECT_FALSE(grid.isOccupied(0, 1));
    w.maxContentWidth = 90;
    grid.addWidths(1, 1, 3, 1, w, true);
    grid.addWidths(0, 2, 3, 1, w, true);
    // Three calls leave two records, because both cells that cover just column 1 share one. The
    // last column of a record is inclusive: two columns from 0 end at 0 + 2 - 1 = 1.
    ASSERT_EQ(grid.widthRecords().size(), 2u);
    EXPECT_FLOAT_EQ(grid.widthRecords()[0].widths.maxContentWidth, 90);
    EXPECT_EQ(grid.widthRecords()[0].empty, 0);
    EXPECT_EQ(grid.widthRecords()[1].last, 1u);
    // Records and occupancy are dropped together, so a new measuring does not meet spans of the
    // old one.
    grid.resetMeasuring();
    EXPECT_TRUE(grid.widthRecords().empty());
    EXPECT_FALSE(grid.isOccupied(1, 1));
}

TEST(TableLayoutData, PendingRowSpans) {
    TableLayoutEnhancementData data;
    EXPECT_EQ(data.features, kTableFeaturesNotComputed);
    EXPECT_FLOAT_EQ(data.scale, 1.0f);
    data.setSpan(3, 4, std::make_shared<qzsdk::Position>(), nullptr);
    // The list is indexed by column, so a span in column 3 makes it four entries long.
    ASSERT_EQ(data.pendingRowSpans.size(), 4u);
    EXPECT_EQ(data.pendingRowSpans[3].remainingRows, 4);
    // The 9 and the null positions are ignored while a span is running in the column; the call
    // only takes the remaining rows from 4 to 3.
    data.setSpan(3, 9, nullptr, nullptr);  // a running span counts down instead
    EXPECT_EQ(data.pendingRowSpans[3].remainingRows, 3);
    data.setSpan(1, 2, std::make_shared<qzsdk::Position>(), nullptr);
    data.clearSpan(3);
    data.countUp(7);  // past the end: nothing
    // Compacting drops finished entries from the end only. Column 1 still has a span, so the
    // unused entry of column 0 stays in front of it and the size is 2.
    data.compactSpans();
    ASSERT_EQ(data.pendingRowSpans.size(), 2u);
    // Two steps take the span of column 1 from 2 to 0, after which compacting can empty the list.
    data.countDown(1);
    data.countDown(1);
    data.compactSpans();
    EXPECT_TRUE(data.pendingRowSpans.empty());
    data.setSpan(100000, 2, nullptr, nullptr);  // beyond the column limit: refused
    EXPECT_TRUE(data.pendingRowSpans.empty());
}

// A width of 0 stands for a column whose width is not set yet, which the distribution cases rely
// on.
TableColumnEntry makeColumn(float width, const IntrinsicWidths& widths = {}, uint32_t features = 0,
                            bool first = false, bool last = false) {
    return TableColumnEntry(TableColumnEntry::Builder()
                                .withStyle(newList())
                                .withWidth(width)
                                .withIntrinsicWidths(widths)
                                .withFeatureFlags(features)
                                .withFirstColumn(first)
                                .withLastColumn(last));
}

// The widths are marked as not empty even when both are 0, so a column can count as measured and
// still ask for no room.
IntrinsicWidths measured(float hardMin, float maxContent, float boxExtra = 0) {
    IntrinsicWidths w;
    w.hardMinWidth = hardMin;
    w.maxContentWidth = maxContent;
    w.boxExtra = boxExtra;
    w.isEmpty = false;
    return w;
}

TEST(TableColumnEntry, FormulasOfOneColumn) {
    TableColumnEntry plain = makeColumn(0, measured(0, 0), 0, true);
    // The reference is 12 * 11.93 = 143.16. That gives a base width of about 13.77, a padding of
    // floor(5.506) = 5 per side and a cap of 357.9.
    const float s = plain.scaledReference();
    EXPECT_FLOAT_EQ(s, 12.0f * 11.93f);  // no section: the 12-point reference
    EXPECT_FLOAT_EQ(plain.baseWidth(), s * 2.5f / 26.0f);
    EXPECT_FLOAT_EQ(plain.leftPadding(), 0.0f);  // first column without pan and zoom
    EXPECT_FLOAT_EQ(plain.rightPadding(), std::floor(s / 26.0f));
    EXPECT_FLOAT_EQ(plain.referenceCap(), s * 2.5f);
    TableColumnEntry zoomed = makeColumn(0, measured(0, 0), kTablePanZoom, true, true);
    // With pan and zoom the outer sides are padded as well, so a column that is both first and
    // last gets 5 + 5 = 10.
    EXPECT_FLOAT_EQ(zoomed.sidePaddings(), 2 * std::floor(s / 26.0f));

    auto fixedStyle = newList();
    set(*fixedStyle, qzSymbol("width"), px(120));
    TableColumnEntry fixed(TableColumnEntry::Builder().withStyle(fixedStyle));
    // resolveWidth also records the style's width as the fixed width of the entry. A style without
    // a width resolves to 0 and leaves the column without a fixed one.
    EXPECT_FLOAT_EQ(fixed.resolveWidth(MeasureContext(), true), 120.0f);
    EXPECT_FLOAT_EQ(fixed.getFixedWidth(), 120.0f);
    EXPECT_FLOAT_EQ(plain.resolveWidth(MeasureContext(), true), 0.0f);
    EXPECT_FALSE(plain.hasFixedWidth());

    // Minimums and maximums from the measured widths.
    IntrinsicWidths w = measured(30, 200, 8);
    w.lineExtra = 2;
    w.samples = {10, 20, 40, 50, 60, 70, 80, 90, 100, 110};
    TableColumnEntry column = makeColumn(150, w);
    // Mode 1 gives the hard minimum of 30, while mode 0 gives the sampled 110 plus lineExtra 2.
    // The maximum is 200 + 8 + 2 = 210. At a width of 150 the column is 60 short of it, so it has
    // no surplus and wishes for those 60, plus whatever its side paddings exceed the boxExtra of
    // 8.
    EXPECT_FLOAT_EQ(column.minimumWidth(1), 30);
    EXPECT_FLOAT_EQ(column.sampledMinimum(), 110);  // the sample at 0.9
    EXPECT_FLOAT_EQ(column.minimumWidth(0), 112);
    EXPECT_FLOAT_EQ(column.maximumWidth(), 210);
    EXPECT_FLOAT_EQ(column.surplus(), 0);
    EXPECT_TRUE(column.wantsMore());
    EXPECT_FLOAT_EQ(column.wish(), 60 + std::max(0.0f, column.sidePaddings() - 8));
    column.shiftSamples(5);
    EXPECT_FLOAT_EQ(column.sampledMinimum(), 115);
}

TEST(CellWidthSamples, ImportantCellsAndSummary) {
    CellWidthSamples samples;
    samples.add(2, 1, measured(0, 80), 3, 0.9f);
    samples.add(2, 1, measured(0, 120), 7, 0.9f);
    samples.add(0, 1, measured(0, 0), 1, 0.9f);  // nothing above 0: no important cell
    samples.add(0, 2, measured(15, 10), 4, 0.9f);
    std::set<std::pair<int32_t, int32_t>> important;
    samples.collectImportantCells(important);
    // Pairs hold the row first and then the column. In column 2 the cell of row 7, 120 wide, wins
    // over the one of row 3, 80 wide.
    EXPECT_EQ(important, (std::set<std::pair<int32_t, int32_t>>{{4, 0}, {7, 2}}));

    std::vector<TableColumnEntry> columns;
    auto style = newList();
    set(*style, qzSymbol("column_span"), PropertyValue::fromInt(2, PropertyValue::px));
    columns.emplace_back(TableColumnEntry::Builder().withStyle(style).withEmpty(true));
    const auto summary = buildTableSummary(samples, columns);
    std::vector<PropertyValue> format;
    ASSERT_TRUE(summary->getProperty(qzSymbol("column_format")).asListCopy(format));
    ASSERT_EQ(format.size(), 1u);
    const auto first = format[0].asPropertyList();
    // The list has one entry per column, so the span of 2 in the source style must not be carried
    // over, or a single entry would speak for two columns.
    EXPECT_TRUE(first->getProperty(qzSymbol("column_span")).isUnset());
    EXPECT_TRUE(first->getProperty(qzSymbol("is_empty")).asBool());
    std::vector<PropertyValue> cells;
    ASSERT_TRUE(summary->getProperty(qzSymbol("important_cells")).asListCopy(cells));
    EXPECT_EQ(cells.size(), 2u);
}

float totalWidth(const TableColumns& columns) {
    float sum = 0;
    for (const auto& c : columns) sum += c.getWidth();
    return sum;
}

TEST(ColumnWidths, DistributionWorkedCases) {
    {  // every width set and the sum within [minimum, available]: nothing moves
        TableColumns columns{makeColumn(100, measured(0, 0)), makeColumn(200, measured(0, 0))};
        // The arguments after the columns are the available width, the minimum width and an extra
        // per column. The sum of 300 lies between 250 and 400.
        distributeColumnWidths(columns, 400, 250, 0);
        EXPECT_FLOAT_EQ(columns[0].getWidth(), 100);
        EXPECT_FLOAT_EQ(columns[1].getWidth(), 200);
    }
    {  // the minimums do not fit: every column at its minimum + 1
        TableColumns columns{makeColumn(0, measured(150, 300)), makeColumn(0, measured(90, 100))};
        // The minimums alone need 240 of the 200 available. The columns then end at 242 and
        // overflow, as going below a minimum is not allowed.
        distributeColumnWidths(columns, 200, 0, 1);
        EXPECT_FLOAT_EQ(columns[0].getWidth(), 151);
        EXPECT_FLOAT_EQ(columns[1].getWidth(), 91);
    }
    {  // unset columns start at their maximum + 1 and are shrunk in one group onto the width
        TableColumns columns{makeColumn(0, measured(0, 99)), makeColumn(0, measured(0, 199)),
                             makeColumn(0, measured(0, 299))};
        // The starting widths are 100, 200 and 300, together 600. One factor of 450 / 600 = 0.75
        // brings them to 75, 150 and 225.
        distributeColumnWidths(columns, 450, 0, 1);
        EXPECT_FLOAT_EQ(columns[0].getWidth(), 75);
        EXPECT_FLOAT_EQ(columns[1].getWidth(), 150);
        EXPECT_FLOAT_EQ(columns[2].getWidth(), 225);
    }
}

TEST(ColumnWidths, GrowingPassesWhatAFixedColumnDoesNotTake) {
    auto fixedStyle = newList();
    set(*fixedStyle, qzSymbol("width"), px(60));
    TableColumns columns;
    columns.emplace_back(TableColumnEntry::Builder().withStyle(fixedStyle));
    // Called for what it records: growing has to know the fixed width of 60 to stop there.
    columns[0].resolveWidth(MeasureContext(), true);
    columns[0].setWidth(50);  // ten short of its fixed width
    columns.push_back(makeColumn(50));
    columns.push_back(makeColumn(50));
    // The widths add up to 150, so 90 are to be handed out. The fixed column takes 10 of its equal
    // share of 30, and the other 80 go to the two free columns, 40 each: 60 + 90 + 90 = 240.
    growColumnsTo(columns, 240);
    EXPECT_FLOAT_EQ(columns[0].getWidth(), 60);
    EXPECT_FLOAT_EQ(columns[1].getWidth(), 90);
    EXPECT_FLOAT_EQ(columns[2].getWidth(), 90);
}

TEST(ColumnWidths, ShrinkingInRounds) {
    // Several groups: the widest group is scaled by no less than 0.45 per round; the columns
    // end on the available width and above their minimums.
    TableColumns columns{makeColumn(1000, measured(10, 0)), makeColumn(100, measured(10, 0)),
                         makeColumn(20, measured(10, 0))};
    // 1120 is the present total and 60 the target. One common factor of 60 / 1120 would bring the
    // 20 down to about 1, far below its minimum of 10, which is why the shrinking has to go in
    // rounds.
    shrinkColumnsByRatio(columns, 1120, 60, 1);
    EXPECT_NEAR(totalWidth(columns), 60, 1.0f);
    for (const auto& c : columns) EXPECT_GE(c.getWidth(), 10);
    // A column that started wider must not end up narrower; the small allowance covers float
    // rounding.
    EXPECT_GT(columns[1].getWidth(), columns[2].getWidth() - 0.001f);

    // Columns already at their minimums have nothing to give: they keep their widths.
    TableColumns atMinimum{makeColumn(10, measured(10, 0)), makeColumn(10, measured(10, 0))};
    shrinkColumnsByRatio(atMinimum, 20, 5, 1);
    EXPECT_FLOAT_EQ(atMinimum[0].getWidth(), 10);
    EXPECT_FLOAT_EQ(atMinimum[1].getWidth(), 10);
    // Shrinking does not raise a column to its minimum either: one that starts at 5 under a
    // minimum of 10 stays at 5.
    TableColumns belowMinimum{makeColumn(5, measured(10, 0))};
    shrinkColumnsByRatio(belowMinimum, 5, 1, 1);
    EXPECT_FLOAT_EQ(belowMinimum[0].getWidth(), 5);
}

TEST(ColumnWidths, StackingAndFit) {
    // Two columns whose sampled minimums exceed their widths.
    IntrinsicWidths wide = measured(0, 500);
    wide.samples = {400};
    TableColumns two{makeColumn(200, wide), makeColumn(200, wide)};
    // The sampled minimums ask for 2 * 400 = 800 where 400 are available.
    EXPECT_TRUE(needsStacking(two, 400));
    EXPECT_TRUE(adjustColumnsAdaptively(two, 400, 0, 0x20, 0));
    // Fresh columns, so that nothing the first call did to the widths carries over and the flags
    // are the only difference.
    TableColumns again{makeColumn(200, wide), makeColumn(200, wide)};
    EXPECT_FALSE(adjustColumnsAdaptively(
        again, 400, 0, readTableFeatures(featureList({"qz.disable_stacking"}), false), 0));
    TableColumns four{makeColumn(200, wide), makeColumn(200, wide), makeColumn(200, wide),
                      makeColumn(200, wide)};
    // Four columns are not stacked even with far less room, so the answer depends on the number of
    // columns and not just on the lack of width.
    EXPECT_FALSE(needsStacking(four, 100));
    // Narrow columns that fit side by side are not stacked.
    TableColumns fitting{makeColumn(100, measured(0, 90)), makeColumn(100, measured(0, 90))};
    EXPECT_FALSE(needsStacking(fitting, 400));
    // The sum of 200 fits 200 exactly. At 150 it fits only with kTableScaleFit, because the table
    // can then be scaled down.
    EXPECT_TRUE(fitsWidth(fitting, 0, false, 200));
    EXPECT_FALSE(fitsWidth(fitting, 0, false, 150));
    EXPECT_TRUE(fitsWidth(fitting, kTableScaleFit, false, 150));
}

TEST(ColumnWidths, TotalWidthAndScaleToFit) {
    TableColumns columns{makeColumn(700.6f), makeColumn(500.9f)};
    float scale = 1.0f;
    // Widths are cut to whole numbers one by one before they are added: 700 + 500 = 1200, whereas
    // cutting the sum of 1201.5 would give 1201. The scale is 800 / 1200.
    EXPECT_FLOAT_EQ(computeTotalWidthAndScale(columns, kTableScaleFit, 800, 0, scale), 1200);
    EXPECT_NEAR(scale, 0.6667f, 1e-4);
    TableColumns narrow{makeColumn(500)};
    scale = 1.0f;
    // Scaling works downwards only: a table of 500 in a room of 800 keeps a scale of 1.
    computeTotalWidthAndScale(narrow, kTableScaleFit, 800, 0, scale);
    EXPECT_FLOAT_EQ(scale, 1.0f);
    TableColumns none{makeColumn(0)};
    scale = 1.0f;
    EXPECT_FLOAT_EQ(computeTotalWidthAndScale(none, kTableScaleFit, 800, 0, scale), 0);
    EXPECT_FLOAT_EQ(scale, 1.0f);  // no width to scale by

    __TableCellData cells;
    // Published widths are the whole ones: column 1, counted from 0, was built with 500.9 and is
    // stored as 500.
    publishColumnWidths(columns, cells);
    EXPECT_FLOAT_EQ(cells.getColumnWidth(1), 500);
}

TEST(ColumnWidths, FallbackWidthsAfterACutShortMeasuring) {
    auto table = newList();
    set(*table, qzSymbol("fallback_width"), px(600));
    auto halfStyle = newList();
    set(*halfStyle, qzSymbol("fallback_width"), testing::pct(50));
    TableColumns columns;
    columns.emplace_back(TableColumnEntry::Builder().withStyle(halfStyle));
    columns.push_back(makeColumn(0));
    columns.push_back(makeColumn(80));
    float total = 0;
    // The column's 50 percent is taken of the table's 600, not of the 1000 available. Columns
    // without a fallback of their own keep their widths, and the total is the table's 600, not the
    // 380 the columns add up to.
    ASSERT_TRUE(applyFallbackWidths(columns, OrientedPropertyList(table), 1000, total));
    EXPECT_FLOAT_EQ(total, 600);
    EXPECT_FLOAT_EQ(columns[0].getWidth(), 300);
    EXPECT_FLOAT_EQ(columns[1].getWidth(), 0);
    EXPECT_FLOAT_EQ(columns[2].getWidth(), 80);
    // Without a fallback width on the table, or without columns, the call returns false, and the
    // caller has to find the widths another way.
    EXPECT_FALSE(applyFallbackWidths(columns, OrientedPropertyList(newList()), 1000, total));
    TableColumns empty;
    EXPECT_FALSE(applyFallbackWidths(empty, OrientedPropertyList(table), 1000, total));
}

TEST(ColumnWidths, SpanningCellsSpreadWhatTheirColumnsLack) {
    TableCellGrid grid;
    grid.addWidths(0, 1, 0, 1, measured(20, 50), false);
    grid.addWidths(1, 1, 0, 1, measured(20, 50), false);
    grid.addWidths(0, 2, 1, 1, measured(30, 200), false);  // needs 200 of the two's 100
    TableColumns columns;
    // The columns start out empty, and the spreading asks for them by index through this callback,
    // which appends plain entries until that index exists.
    auto ensure = [&columns](size_t index) {
        while (columns.size() <= index) {
            columns.push_back(TableColumnEntry(TableColumnEntry::Builder().withStyle(newList())));
        }
    };
    // The single cells bring each column to 50. The spanning cell lacks 200 - 100 = 100, which is
    // split evenly and makes both columns 100.
    spreadSpanningWidths(grid, columns, ensure, 0);
    ASSERT_EQ(columns.size(), 2u);
    // The spreading uses up the records, so they cannot be read from the grid afterwards.
    EXPECT_TRUE(grid.widthRecords().empty());
    for (const auto& c : columns) {
        EXPECT_FALSE(c.isEmpty());
        EXPECT_FLOAT_EQ(c.getIntrinsicWidths().maxContentWidth, 100);
        EXPECT_FLOAT_EQ(c.getIntrinsicWidths().hardMinWidth, 20);  // 40 already holds 30
    }
}

}  // namespace
}  // namespace qz
