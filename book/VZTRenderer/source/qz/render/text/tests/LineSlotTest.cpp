// Line slots: continuing from a line, narrowing by exclusions, insets, float sides, the title
// test, and the search for the next band around floats and columns.
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "qz/render/text/LineSlot.h"
#include "qz/render/text/TextFrame.h"

namespace qz::text {
namespace {

constexpr qzsdk::SymbolID kLeft = qzsdk::qzSymbol("left");
constexpr qzsdk::SymbolID kRight = qzsdk::qzSymbol("right");
constexpr qzsdk::SymbolID kBoth = qzsdk::qzSymbol("both");
constexpr qzsdk::SymbolID kNone = qzsdk::qzSymbol("none");

TEST(LineSlot, EmptySlotAndContinuingFromALine) {
    const LineSlot empty;
    EXPECT_EQ(empty.x, 0);
    EXPECT_EQ(empty.y, 100000.0f);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 1.0f);
    EXPECT_EQ(empty.columnIndex, -1);
    EXPECT_TRUE(empty.isEmpty());

    LineSlot s;
    s.leftInset = 4;
    s.rightInset = 5;
    LaidOutLine line;
    line.columnIndex = 2;
    line.borderBox = Rectangle{10, 50, 300, -20};  // a negative height raises y
    line.marginTop = 3.4f;
    line.marginBottom = 7.6f;
    line.state = 0x3;
    line.hyphenHistory = 0b101;
    continueLineSlot(s, line);
    EXPECT_EQ(s.columnIndex, 2);
    EXPECT_EQ(s.x, 10);
    EXPECT_EQ(s.y, 30);
    EXPECT_EQ(s.width, 300);
    EXPECT_EQ(s.height, 20);
    EXPECT_EQ(s.leftInset, 0);
    EXPECT_EQ(s.rightInset, 0);
    EXPECT_EQ(s.topMargin, 3);
    EXPECT_EQ(s.spaceAfter, 8);
    EXPECT_EQ(s.narrowed, 1);
    EXPECT_EQ(s.hyphenHistory, 0b101);
}

TEST(LineSlot, NarrowingByRectanglesAndPaths) {
    struct Case {
        Rectangle obstacle;
        bool changed;
        float x, width, leftInset, rightInset;
    } cases[] = {
        {{0, 0, 40, 100}, true, 40, 160, 40, 0},   // float on the left
        {{160, 0, 40, 100}, true, 0, 160, 0, 40},  // float on the right
        {{0, 200, 40, 100}, false, 0, 200, 0, 0},  // below the band
        {{-50, 0, 30, 100}, false, 0, 200, 0, 0},  // beside the band
        {{0, 0, 200, 100}, true, 0, 0, 0, 200},    // covers it all
    };
    for (const Case& c : cases) {
        LineSlot s;
        s.x = 0;
        s.y = 10;
        s.width = 200;
        s.height = 20;
        EXPECT_EQ(narrowSlot(s, c.obstacle, 0), c.changed);
        EXPECT_EQ(s.narrowed, c.changed ? 1 : 0);
        EXPECT_FLOAT_EQ(s.x, c.x);
        EXPECT_FLOAT_EQ(s.width, c.width);
        EXPECT_FLOAT_EQ(s.leftInset, c.leftInset);
        EXPECT_FLOAT_EQ(s.rightInset, c.rightInset);
    }

    // A path of two edge bands: a left float and, further down, a right one.
    const ShapeEdge path[] = {{0, 30, 0, 0, 50, 50, 0}, {30, 30, 170, 170, 200, 200, 0}};
    LineSlot s;
    s.x = 0;
    s.y = 10;
    s.width = 200;
    s.height = 40;
    EXPECT_TRUE(narrowSlotByPath(s, path, 0));
    EXPECT_EQ(s.narrowed, 1);
    EXPECT_FLOAT_EQ(s.x, 50);
    EXPECT_FLOAT_EQ(s.x + s.width, 170);
    EXPECT_FLOAT_EQ(s.leftInset, 50);
    EXPECT_FLOAT_EQ(s.rightInset, 30);
    LineSlot clear;
    clear.x = 0;
    clear.y = 100;
    clear.width = 200;
    clear.height = 10;
    EXPECT_FALSE(narrowSlotByPath(clear, path, 0));
    EXPECT_EQ(clear.narrowed, 0);
}

TEST(LineSlot, InsetsCountMarginsBeyondWhatExclusionsTook) {
    struct Case {
        float leftInset, rightInset, start, end, startMargin, endMargin;
        float x, width;
    } cases[] = {
        {0, 0, 5, 6, 10, 12, 15, 200 - 33},
        {20, 0, 0, 0, 10, 0, 0, 200},   // the float took more than the margin
        {4, 0, 0, 0, 10, 0, 6, 194},    // only the margin beyond the inset counts
        {20, 0, 0, 0, -8, 0, -8, 208},  // a negative margin counts fully
        {0, 30, 0, 2, 0, 40, 0, 188},
    };
    for (const Case& c : cases) {
        LineSlot s;
        s.x = 0;
        s.width = 200;
        s.leftInset = c.leftInset;
        s.rightInset = c.rightInset;
        applySlotInsets(s, c.start, c.end, c.startMargin, c.endMargin);
        EXPECT_FLOAT_EQ(s.x, c.x);
        EXPECT_FLOAT_EQ(s.width, c.width);
    }
}

TEST(LineSlot, FloatSidesTitleTestAndCounterGuard) {
    const std::vector<uint32_t> leftOnly = {0x1 | 0x10};
    const std::vector<uint32_t> rightOnly = {0x2};
    EXPECT_TRUE(hasFloatOnSide(leftOnly, kLeft));
    EXPECT_FALSE(hasFloatOnSide(leftOnly, kRight));
    EXPECT_TRUE(hasFloatOnSide(leftOnly, kBoth));
    EXPECT_TRUE(hasFloatOnSide(rightOnly, kBoth));
    EXPECT_FALSE(hasFloatOnSide(rightOnly, kNone));
    EXPECT_FALSE(hasFloatOnSide({}, kBoth));

    struct Case {
        float width;
        int32_t length;
        float size, body;
        bool title;
    } cases[] = {
        // 600 px at 16 px reference hold 600 / 190.88 × 26 ≈ 81.7 characters a line.
        {600, 40, 24, 16, true},    {600, 245, 24, 16, true},  // 3.0 lines
        {600, 246, 24, 16, false},                             // just over three lines
        {600, 40, 21, 16, false},                              // larger, but below 1.35 times
        {600, 40, 21.6f, 16, true},                            // exactly 1.35 times
        {600, 40, 16, 16, false},   {0, 40, 24, 16, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isLikelyTitle(c.width, c.length, c.size, c.body, 16), c.title)
            << c.length << " " << c.size;
    }

    struct Counters {
        float a = 1;
        float b = 2;
    } counters;
    {
        CounterGuard<Counters> guard(counters, &Counters::a, &Counters::b, 10, 20);
        EXPECT_EQ(counters.a, 11);
        EXPECT_EQ(counters.b, 22);
    }
    EXPECT_EQ(counters.a, 1);
    EXPECT_EQ(counters.b, 2);
}

// One column 300 wide and 1000 high, filled from the top; exclusions are floats given as
// rectangles with their flags.
class FakeColumns : public LineSlotPlacement {
  public:
    struct Float {
        Rectangle rect;
        uint32_t flags;
    };
    std::vector<Float> floats;
    float columnHeight = 1000;
    bool holdsChild = false;
    bool forced = false;
    bool stripRule = false;
    std::vector<bool> stays;
    int placements = 0;

    bool columnsHoldChild() const override { return holdsChild; }
    bool columnHasNoFootnotes(int32_t) const override { return true; }
    float getFootnoteSpacing() const override { return 12; }
    bool placeLineBox(LineSlot& slot, float height, float offset, bool stay) override {
        ++placements;
        stays.push_back(stay);
        const float top = (slot.columnIndex < 0 ? 0 : slot.y + slot.height) + offset;
        if (top + height > columnHeight && !stay) {
            slot.width = 0;
            return false;
        }
        slot.columnIndex = 0;
        slot.x = 0;
        slot.y = top;
        slot.width = 300;
        slot.height = height;
        slot.leftInset = slot.rightInset = 0;
        return true;
    }
    bool fitTextForced() const override { return forced; }
    bool wrapsText() const override { return true; }
    Point contentBoxOffset() const override { return Point{5, 5}; }
    bool narrowByExclusions(LineSlot& slot, std::vector<uint32_t>& flags) override {
        bool narrowed = false;
        for (const Float& f : floats) {
            if (narrowSlot(slot, f.rect, 0)) {
                narrowed = true;
                flags.push_back(f.flags);
            }
        }
        return narrowed;
    }
    bool centreFloatsAsBlocks(const LineSlot&) const override { return stripRule; }
};

TEST(NextLineSlot, MovesDownPastNarrowBandsAndKeepsHyphenHistory) {
    FakeColumns columns;
    // A left float (in margin-box coordinates) down to y 105 leaves 100 px beside it.
    columns.floats.push_back({Rectangle{5, 5, 200, 100}, 0x1});
    LineSlot start;
    start.hyphenHistory = 0b10;
    const LineMeasure measure{20, 18};
    const LineSlot wide = findNextLineSlot(columns, start, measure, kNone, 150, false);
    ASSERT_FALSE(wide.isEmpty());
    EXPECT_GE(wide.y, 100);  // below the float's bottom
    EXPECT_EQ(wide.width, 300);
    EXPECT_EQ(wide.height, 20);
    EXPECT_EQ(wide.hyphenHistory, 0b100);
    EXPECT_EQ(columns.placements, 6);  // 0, 20, 40, 60, 80, 100

    // Narrow enough for the minimum: taken beside the float.
    const LineSlot beside = findNextLineSlot(columns, start, measure, kNone, 80, false);
    EXPECT_EQ(beside.y, 0);
    EXPECT_EQ(beside.narrowed, 1);
    EXPECT_FLOAT_EQ(beside.x, 200);
    EXPECT_FLOAT_EQ(beside.width, 100);
    EXPECT_FLOAT_EQ(beside.leftInset, 200);

    // Clearing the left side refuses the band beside the float, however wide it is.
    const LineSlot cleared = findNextLineSlot(columns, start, measure, kLeft, 80, false);
    EXPECT_GE(cleared.y, 100);
    EXPECT_EQ(cleared.width, 300);
    // Clearing the right side does not.
    EXPECT_EQ(findNextLineSlot(columns, start, measure, kRight, 80, false).y, 0);
    // When the floats beside a narrowed band are set as blocks, the band is refused whatever
    // the paragraph clears.
    columns.stripRule = true;
    const LineSlot stripped = findNextLineSlot(columns, start, measure, kNone, 80, false);
    EXPECT_GE(stripped.y, 100);
    EXPECT_EQ(stripped.width, 300);
    columns.stripRule = false;

    // Hyphen history after lines ending hyphenated, plain, hyphenated.
    LineSlot s;
    for (bool hyphenated : {true, false, true}) {
        s = findNextLineSlot(columns, s, measure, kNone, 0, false);
        s.markHyphenated(hyphenated);
    }
    EXPECT_EQ(s.hyphenHistory, 0b101);
    EXPECT_EQ(findNextLineSlot(columns, s, measure, kNone, 0, false).hyphenHistory, 0b1010);
}

TEST(NextLineSlot, NoRoomAndForcedPlacement) {
    FakeColumns columns;
    columns.columnHeight = 10;
    const LineSlot none =
        findNextLineSlot(columns, LineSlot{}, LineMeasure{20, 0}, kNone, 0, false);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(columns.placements, 1);
    // Forced: the first column takes it even though it does not fit ...
    EXPECT_FALSE(
        findNextLineSlot(columns, LineSlot{}, LineMeasure{20, 0}, kNone, 0, true).isEmpty());
    // ... but only while the columns hold nothing yet.
    columns.holdsChild = true;
    EXPECT_TRUE(
        findNextLineSlot(columns, LineSlot{}, LineMeasure{20, 0}, kNone, 0, true).isEmpty());
    columns.forced = true;
    EXPECT_FALSE(
        findNextLineSlot(columns, LineSlot{}, LineMeasure{20, 0}, kNone, 0, false).isEmpty());

    // A float that never ends and a line height of zero: no band, without looping.
    FakeColumns blocked;
    blocked.floats.push_back({Rectangle{5, 0, 250, 5000}, 0x1});
    EXPECT_TRUE(
        findNextLineSlot(blocked, LineSlot{}, LineMeasure{0, 10}, kNone, 100, false).isEmpty());
    // A line height below one pixel still moves the band down until the column ends.
    const LineSlot fraction =
        findNextLineSlot(blocked, LineSlot{}, LineMeasure{0.5f, 10}, kNone, 100, false);
    EXPECT_TRUE(fraction.isEmpty());
    EXPECT_LT(blocked.placements, 1100);

    // A float reaching far below in a content without an end: the search gives up.
    FakeColumns endless;
    endless.columnHeight = FLT_MAX;
    endless.floats.push_back({Rectangle{5, 0, 250, 1e30f}, 0x1});
    EXPECT_TRUE(
        findNextLineSlot(endless, LineSlot{}, LineMeasure{20, 20}, kNone, 100, false).isEmpty());

    const ShapeEdge edges[] = {{10, 40, 0, 0, 20, 20, 0}};
    EXPECT_TRUE(hasExclusionBelow(edges, 49));
    EXPECT_FALSE(hasExclusionBelow(edges, 50));

    // Two columns: the edge lies in the first (current) column only.
    const Rectangle current{0, 0, 100, 200};
    const Rectangle later[] = {Rectangle{120, 0, 100, 200}};
    EXPECT_TRUE(hasExclusionBelow(edges, current, later, 30, false));
    EXPECT_FALSE(hasExclusionBelow(edges, current, later, 60, false));
    EXPECT_TRUE(hasExclusionBelow(edges, current, later, 60, true));  // floats still pending
    const ShapeEdge inSecond[] = {{10, 40, 150, 150, 190, 190, 0}};
    EXPECT_TRUE(hasExclusionBelow(inSecond, current, later, 500, false));
}

}  // namespace
}  // namespace qz::text
