// The columns of a text content: grid strings, column counts and widths from the settings
// (a grid of several narrow columns ends its reduction), bands placed in columns, lines
// refused at the column bottom, columns mirrored right to left for floats, the divided-parent
// test, and a band narrowed by floats on both sides.
#include <gtest/gtest.h>

#include <memory>

#include "model/Paragraph.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/text/TextExclusions.h"
#include "qz/render/text/TextFlowRegions.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/tests/RunFixture.h"
#include "qzsdk/PropertyList.h"

namespace qz {
namespace {

using qzsdk::qzSymbol;
using testing::px;
using testing::symbol;
using testing::text;

std::shared_ptr<RenderPropertyList> plainStyle() {
    return std::make_shared<RenderPropertyList>(static_cast<const qzsdk::IDigitalBook*>(nullptr));
}

TEST(TextFlowRegions, GridStrings) {
    struct Case {
        const char* text;
        bool valid;
        int32_t columns, units, lead, trail;
    } cases[] = {
        {"b333a", true, 3, 3, 2, 1}, {"3333", true, 4, 3, 0, 0}, {"222222", true, 5, 2, 0, 0},
        {"c", true, 0, 0, 3, 0},     {"", false, 0, 0, 0, 0},    {"000", false, 0, 0, 0, 0},
        {" 2 ", true, 1, 2, 0, 0},   {"2a3", true, 1, 2, 0, 1},
    };
    for (const Case& c : cases) {
        ColumnParams p;
        EXPECT_EQ(TextFlowRegions::parseGridSystem(c.text, p), c.valid) << c.text;
        EXPECT_EQ(p.gridColumns, c.columns) << c.text;
        EXPECT_EQ(p.gridUnits, c.units) << c.text;
        EXPECT_EQ(p.gridLead, c.lead) << c.text;
        EXPECT_EQ(p.gridTrail, c.trail) << c.text;
    }
}

// Outside a section the reference size is 12 px: units at least 132.15 px wide, columns at
// least 77.09 (two columns at most) and split beyond 176.2.
TEST(TextFlowRegions, ColumnCountsAndWidths) {
    qzsdk::__PropertyList::initialize();
    struct Case {
        const char* grid;  // null: none
        float available;
        bool allowed, enabled, forced;
        int32_t columnCount;  // 0: none set
        int32_t count, span;
    } cases[] = {
        {nullptr, 600, true, false, false, 0, 1, 4},   // columns off: one, finer units
        {nullptr, 600, true, true, true, 0, 2, 2},     // forced: two of two units
        {nullptr, 600, true, true, true, 1, 1, 4},     // column_count 1
        {nullptr, 600, false, true, true, 0, 1, 4},    // not allowed
        {nullptr, 150, true, true, true, 0, 1, 1},     // too narrow for two
        {"3333", 2000, true, false, false, 0, 4, 3},   // wide: four columns of three units
        {"3333", 600, true, false, false, 0, 4, 1},    // narrow: the reduction ends
        {"333333", 300, true, false, false, 0, 2, 1},  // very narrow: fewer columns
        {"b333a", 300, true, false, false, 0, 1, 2},
    };
    for (const Case& c : cases) {
        auto style = plainStyle();
        if (c.grid) style->setProperty(qzSymbol("grid_system"), text(c.grid), false);
        if (c.columnCount) {
            style->setProperty(
                qzSymbol("column_count"),
                qzsdk::PropertyValue::fromInt(c.columnCount, qzsdk::PropertyValue::px), false);
        }
        LayoutSettings settings;
        settings.columnsEnabled = c.enabled;
        settings.columnsForced = c.forced;
        ColumnParams p;
        p.available = c.available;
        TextFlowRegions::computeColumns(p, *style, c.allowed, settings);
        const std::string label =
            std::string(c.grid ? c.grid : "-") + " " + std::to_string(c.available);
        EXPECT_EQ(p.count, c.count) << label;
        EXPECT_EQ(p.span, c.span) << label;
        EXPECT_NEAR(
            p.columnWidth() * static_cast<float>(p.count) + p.gap * static_cast<float>(p.count - 1),
            c.available, 0.01f + (c.grid ? c.available : 0))
            << label;
        EXPECT_GT(p.unitWidth, 0) << label;
    }
}

class ColumnContentTest : public testing::RunFixture {
  protected:
    std::unique_ptr<TextContent> content(const std::shared_ptr<RenderPropertyList>& s, float width,
                                         float height) {
        auto c = TextContent::create(s);
        c->setSize(width, height);
        return c;
    }

    // The content's columns set up for the style with columns forced on: two of them.
    static TextFlowRegions& forcedColumns(TextContent& c,
                                          const std::shared_ptr<RenderPropertyList>& s) {
        LayoutSettings settings;
        settings.columnsEnabled = true;
        settings.columnsForced = true;
        TextFlowRegions& regions = c.getColumnLayoutRegions();
        regions.prepare(s, c.getWidth(), false);
        regions.setupColumns(s, &settings, false);
        return regions;
    }

    // A line of the height in the next band from the column on, placed as the content's next
    // child: addFootnoteOrFloat's answer (a refused line is deleted).
    static int placeLine(TextContent& c, const std::shared_ptr<RenderPropertyList>& s,
                         int32_t column, float height) {
        TextFlowRegions& regions = c.getColumnLayoutRegions();
        text::LineSlot band;
        band.columnIndex = column;
        if (!regions.placeLineBox(band, height, 0, false)) return 0;
        auto line = std::make_unique<TextLine>(s);
        line->placeInSlot(band, false, false);
        const int placed = regions.addFootnoteOrFloat(*line, false, c.lastChildIndex + 1, false);
        if (placed == 0) return 0;
        line.release();  // the content owns it
        ++c.lastChildIndex;
        return placed;
    }
};

TEST_F(ColumnContentTest, BandsAndLinesInColumns) {
    auto s = style(12);
    auto c = content(s, 600, 100);
    TextFlowRegions& regions = forcedColumns(*c, s);
    ASSERT_EQ(regions.getColumnCount(), 2);
    EXPECT_FALSE(regions.isLastColumn());

    // A band that does not fit in the first column goes to the second; with stay it stays.
    text::LineSlot slot;
    EXPECT_TRUE(regions.placeLineBox(slot, 40, 0, false));
    EXPECT_EQ(slot.columnIndex, 0);
    text::LineSlot low;
    low.spaceBefore = 70;
    EXPECT_TRUE(regions.placeLineBox(low, 40, 0, false));
    EXPECT_EQ(low.columnIndex, 1);
    EXPECT_FLOAT_EQ(low.y, 0);  // the space before counts in the first column tried only
    text::LineSlot stay;
    stay.spaceBefore = 70;
    EXPECT_TRUE(regions.placeLineBox(stay, 40, 0, true));
    EXPECT_EQ(stay.columnIndex, 0);
    EXPECT_FLOAT_EQ(stay.y, 70);
    text::LineSlot none;
    none.columnIndex = 1;
    EXPECT_FALSE(regions.placeLineBox(none, 140, 0, false));
    EXPECT_EQ(none.width, 0);

    // Lines fill the first column to its limit; the one that would pass it is refused.
    int placed = 0;
    for (int i = 0; i < 4; ++i) {
        auto* line = new TextLine(s);
        text::LineSlot band;
        ASSERT_TRUE(regions.placeLineBox(band, 30, 0, false));
        band.columnIndex = 0;
        band.y = regions.columns()[0].usedHeight;
        line->placeInSlot(band, false, false);
        if (regions.addFootnoteOrFloat(*line, false, c->lastChildIndex + 1, false) == 0) {
            delete line;
            continue;
        }
        ++c->lastChildIndex;
        ++placed;
    }
    EXPECT_EQ(placed, 3);
    EXPECT_FLOAT_EQ(regions.columns()[0].usedHeight, 90);
    EXPECT_EQ(regions.firstChild(), c->getChildren(false)[0]);
    // Taking the last line back lowers the column to the line before it.
    Container* last = regions.takeBackLastChild(0);
    ASSERT_EQ(last, c->getChildren(false)[2]);
    EXPECT_FLOAT_EQ(regions.columns()[0].usedHeight, 60);
    // The fourth band went to the second column, which is the last; closing it fills it.
    EXPECT_EQ(regions.currentColumn(), 1);
    EXPECT_TRUE(regions.isLastColumn());
    regions.closeColumn();
    EXPECT_EQ(regions.currentColumn(), 1);
    EXPECT_FLOAT_EQ(regions.columns()[1].usedHeight, 100);
}

TEST_F(ColumnContentTest, DashedRulesAndFloatsOfAColumn) {
    auto s = style(12);
    s->setProperty(qzSymbol("column_rule_style"), symbol(qzSymbol("dashed")), false);
    auto c = content(s, 600, 100);
    TextFlowRegions& regions = forcedColumns(*c, s);
    ASSERT_EQ(regions.getColumnCount(), 2);
    // A float in the second column joins it, and is taken back from it.
    auto* box = new TextLine(s);
    box->setPositionOffset(regions.columns()[1].x + 10, 0);
    c->addChild(box);
    regions.registerFloat(box, 0, 0);
    ASSERT_EQ(regions.columns()[1].floats.size(), 1u);
    regions.reattachFloats();
    ASSERT_EQ(regions.columns()[1].floats.size(), 1u);
    EXPECT_EQ(regions.takeBackLastFloat(1), box);
    EXPECT_TRUE(regions.columns()[1].floats.empty());
    EXPECT_EQ(regions.takeBackLastFloat(1), nullptr);
    // A line in each column: the second gets a dashed rule.
    for (int column = 0; column < 2; ++column) ASSERT_EQ(placeLine(*c, s, column, 30), 1);
    regions.finishColumns(false);
    ASSERT_EQ(regions.separatorLines().size(), 1u);
    EXPECT_FALSE(regions.allSeparatorsPlain());
    EXPECT_FALSE(c->hasPlainBorders());
}

TEST_F(ColumnContentTest, ABlockBandBelowTheFloatsItClears) {
    auto s = style(12);
    auto c = content(s, 400, 300);
    TextFlowRegions& regions = c->getColumnLayoutRegions();
    regions.prepare(s, 400, false);
    regions.setupColumns(s, nullptr, false);
    ASSERT_EQ(placeLine(*c, s, 0, 20), 1);
    // A left float from the top down to y 100, 150 wide.
    auto floatStyle = style(12);
    TextContent floatBox(floatStyle);
    ShapeEdge edge;
    edge.height = 100;
    edge.leftTop = edge.leftBottom = -1000;
    edge.rightTop = edge.rightBottom = 150;
    edge.extra = 0x1;
    c->addEdges({edge}, &floatBox);

    struct Case {
        const char* what;
        qzsdk::SymbolID clear;
        float neededWidth;
        bool widthGiven;
        bool found;
        float y;
        float x;
    } cases[] = {
        {"beside the float", 0, 100, true, true, 20, 150},
        {"clearing it", qzSymbol("left"), 100, true, true, 100, 0},
        {"too wide beside it", 0, 300, true, true, 100, 0},
        {"wider than the column", 0, 500, true, false, 0, 0},
    };
    for (const Case& k : cases) {
        auto block = style(12);
        if (k.clear != 0) block->setProperty(qzSymbol("qz.float_clear"), symbol(k.clear), false);
        text::LineSlot slot;
        const bool found =
            regions.findLineSpace(slot, block, k.neededWidth, 10, 400, k.widthGiven, true, false);
        EXPECT_EQ(found, k.found) << k.what;
        if (!k.found) {
            EXPECT_EQ(slot.width, 0) << k.what;
            continue;
        }
        EXPECT_NEAR(slot.y, k.y, 0.01f) << k.what;
        EXPECT_NEAR(slot.x, k.x, 0.01f) << k.what;
        EXPECT_EQ(slot.columnIndex, 0) << k.what;
    }
}

TEST_F(ColumnContentTest, TrailingLinesTakenBack) {
    auto s = style(12);
    auto c = content(s, 400, 300);
    TextFlowRegions& regions = c->getColumnLayoutRegions();
    regions.prepare(s, 400, false);
    regions.setupColumns(s, nullptr, false);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(placeLine(*c, s, 0, 30), 1);
    int32_t count = 2;
    // A line of no paragraph covers its one character.
    EXPECT_EQ(regions.removeTrailingLines(count, 0), 2u);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(c->getChildren().size(), 2u);
    EXPECT_EQ(c->getChildren(false)[2], nullptr);
    EXPECT_FLOAT_EQ(regions.columns()[0].usedHeight, 60);
    // A line taller than the limit stays.
    count = 1;
    EXPECT_EQ(regions.removeTrailingLines(count, 10), 0u);
    EXPECT_EQ(count, 0);
    // A column that ends with a float gives nothing back.
    auto* box = new TextLine(s);
    c->addChild(box);
    regions.registerFloat(box, 60, c->lastChildIndex + 5);
    count = 1;
    EXPECT_EQ(regions.removeTrailingLines(count, 0), 0u);
    EXPECT_EQ(c->getChildren().size(), 3u);
}

TEST_F(ColumnContentTest, FloatsAnchoredInLinesTakenBackGoWithThem) {
    // Lines of one paragraph (element 77) of 10 characters each; floats anchored in the
    // second and third lines were placed before the lines' own indices.
    auto s = style(12);
    auto c = content(s, 400, 300);
    TextFlowRegions& regions = c->getColumnLayoutRegions();
    regions.prepare(s, 400, false);
    regions.setupColumns(s, nullptr, false);
    auto model = std::make_shared<qzsdk::__Paragraph>(0, qzsdk::createNewPropertyList(nullptr), 77);
    auto paragraph = std::make_shared<RenderParagraph>(model, nullptr);
    for (uint32_t i = 0; i < 4; ++i) {
        ASSERT_EQ(placeLine(*c, s, 0, 30), 1);
        auto* line = static_cast<TextLine*>(c->getChildren(false).back());
        line->paragraph = paragraph;
        line->firstChar = 10 * i;
        line->lastChar = 10 * i + 9;
    }
    auto* early = new TextLine(s);
    auto* late = new TextLine(s);
    c->addChild(early);
    c->addChild(late);
    // Their own indices lie below the lines', out of order with them.
    regions.registerFloat(early, 0, 0, 77, 15);
    regions.registerFloat(late, 0, 1, 77, 25);
    PageLayoutState page;
    int32_t count = 1;
    // The last line holds no anchor: the floats stay.
    EXPECT_EQ(regions.removeTrailingLines(count, 0, &page), 10u);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(regions.columns()[0].floats.size(), 2u);
    EXPECT_EQ(page.takenBackCharacters, 10u);
    EXPECT_EQ(page.takenBackChildren, 1);
    // The third line anchors `late`, which goes with it.
    count = 1;
    EXPECT_EQ(regions.removeTrailingLines(count, 0, &page), 10u);
    ASSERT_EQ(regions.columns()[0].floats.size(), 1u);
    EXPECT_EQ(regions.columns()[0].floats[0].container, early);
    EXPECT_EQ(regions.columns()[0].floats[0].index, 0);
    EXPECT_EQ(page.takenBackCharacters, 20u);
    EXPECT_EQ(page.takenBackChildren, 2);
    // The float anchored in the removed line is gone from the content.
    const auto& kids = c->getChildren();
    EXPECT_EQ(std::find(kids.begin(), kids.end(), late), kids.end());
    EXPECT_NE(std::find(kids.begin(), kids.end(), early), kids.end());
    // Two lines at once: the second line's float goes too.
    count = 2;
    EXPECT_EQ(regions.removeTrailingLines(count, 0, &page), 20u);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(regions.columns()[0].floats.empty());
    EXPECT_EQ(c->getChildren().size(), 0u);
    EXPECT_EQ(page.takenBackChildren, 4);
}

TEST_F(ColumnContentTest, LinesKeepTheirPlaceInAContentWithPadding) {
    // The columns count from the content box: padding moves the box, not the lines in it.
    auto s = style(12);
    auto c = content(s, 400, 100);
    c->getMutablePadding().setSide(BoxEdges::kTop, 50, BoxEdges::kSet);
    c->getMutablePadding().setSide(BoxEdges::kLeft, 20, BoxEdges::kSet);
    TextFlowRegions& regions = c->getColumnLayoutRegions();
    regions.prepare(s, 400, false);
    regions.setupColumns(s, nullptr, false);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(placeLine(*c, s, 0, 30), 1) << i;
        const Container* line = c->getChildren(false)[static_cast<size_t>(i)];
        EXPECT_FLOAT_EQ(line->getPositionOffsets().getNumber(BoxEdges::kTop),
                        30.0f * static_cast<float>(i));
    }
    EXPECT_FLOAT_EQ(regions.columns()[0].usedHeight, 90);
    EXPECT_FLOAT_EQ(regions.finishColumns(false), 90);
}

TEST_F(ColumnContentTest, RightToLeftColumnsAndFloatRectangles) {
    // Three columns of four units; the first column filled is the rightmost.
    auto s = style(12);
    s->setProperty(qzSymbol("grid_system"), text("444"), false);
    s->setProperty(qzSymbol("bidi_direction"), symbol(qzSymbol("rtl")), false);
    auto c = content(s, 1800, 500);
    TextFlowRegions& regions = c->getColumnLayoutRegions();
    regions.prepare(s, 1800, false);
    regions.setupColumns(s, nullptr, false);
    ASSERT_EQ(regions.getColumnCount(), 3);
    EXPECT_GT(regions.columns()[0].x, regions.columns()[2].x);

    auto floatStyle = plainStyle();
    bool fitted = true;
    FloatMargins margins{};
    const Rectangle first = regions.floatRect(*floatStyle, false, fitted, margins);
    const Rectangle next = regions.floatRect(*floatStyle, true, fitted, margins);
    const float step = regions.params().step();
    // One unit at the start of the current column, then of the column after it.
    EXPECT_NEAR(first.x, regions.columns()[0].x, 0.01f);
    EXPECT_NEAR(next.x, regions.columns()[1].x, 0.01f);
    EXPECT_NEAR(first.width, step - regions.params().gap, 0.01f);
    EXPECT_FLOAT_EQ(margins[2], regions.params().gap);
    EXPECT_FLOAT_EQ(first.height, 500);
    // A float with its own width keeps it.
    floatStyle->setProperty(qzSymbol("width"), px(250), false);
    EXPECT_FLOAT_EQ(regions.floatRect(*floatStyle, false, fitted, margins).width, 250);
}

TEST_F(ColumnContentTest, AContentDividedBeforeIsNotInsideADividedContent) {
    LayoutSettings settings;
    settings.columnsEnabled = true;
    settings.columnsForced = true;
    auto s = style(12);
    auto outer = content(s, 600, 400);
    TextFlowRegions& regions = outer->getColumnLayoutRegions();
    regions.prepare(s, 600, false);
    regions.setupColumns(s, &settings, false);
    ASSERT_EQ(regions.getColumnCount(), 2);
    // A text content inside it may not be divided.
    auto* inner = new TextContent(s);
    inner->setSize(200, 100);
    outer->addChild(inner);
    inner->getColumnLayoutRegions().prepare(s, 200, false);
    EXPECT_FALSE(inner->getColumnLayoutRegions().columnsAllowed());
    // Its own next pass may divide it again.
    regions.finishColumns(false);
    regions.prepare(s, 600, false);
    EXPECT_TRUE(regions.columnsAllowed());
}

TEST(TextExclusions, ABandBetweenTwoFloatsTakesTheLargerNarrowing) {
    text::LineSlot slot;
    slot.x = 0;
    slot.y = 10;
    slot.width = 300;
    slot.height = 20;
    // A left float up to x 100 and a right float from x 220.
    std::vector<ShapeEdge> edges(2);
    edges[0] = ShapeEdge{0, 100, -1000, -1000, 100, 100};
    edges[0].extra = 0x1;
    edges[1] = ShapeEdge{0, 100, 220, 220, 1000, 1000};
    edges[1].extra = 0x2;
    ASSERT_TRUE(text::narrowBand(slot, edges));
    EXPECT_NEAR(slot.x, 100, 0.01f);
    EXPECT_NEAR(slot.width, 120, 0.01f);
    EXPECT_EQ(slot.exclusions.size(), 2u);
    // An edge below the band leaves it alone.
    text::LineSlot clear;
    clear.y = 200;
    clear.width = 300;
    clear.height = 20;
    EXPECT_FALSE(text::narrowBand(clear, edges));
    EXPECT_FLOAT_EQ(clear.width, 300);
}

}  // namespace
}  // namespace qz
