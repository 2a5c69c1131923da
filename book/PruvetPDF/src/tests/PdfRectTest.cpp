// Integer rectangles: union, overlaps, nearness, containment, order and the geometry text form.
#include <gtest/gtest.h>

#include <sstream>

#include "PdfRect.h"

namespace {

using PruvetPDF::Rect;

// A rectangle counts as empty as soon as one side is 0, even if the other is 10. An empty other
// leaves self alone, and an empty self takes over the other whole, so its own position (3, 3) does
// not stretch the result.
TEST(PdfRect, UniteTakesTheBoundingBoxAndSkipsEmptyRectangles) {
    struct Case {
        Rect self, other, expected;
    };
    const Case cases[] = {
        {Rect(0, 0, 10, 10), Rect(5, 5, 10, 10), Rect(0, 0, 15, 15)},
        {Rect(0, 0, 10, 10), Rect(50, 50, 0, 10), Rect(0, 0, 10, 10)},
        {Rect(3, 3, 0, 0), Rect(5, 6, 7, 8), Rect(5, 6, 7, 8)},
    };
    for (const Case& c : cases) {
        Rect r = c.self;
        r.unite(c.other);
        EXPECT_EQ(r, c.expected);
    }
}

TEST(PdfRect, OverlapNearnessInsideAndBefore) {
    Rect a(0, 0, 10, 10), b(5, 20, 10, 10), far(100, 100, 5, 5);
    // The shared stretch over the combined one: a covers 0 to 10 and b covers 5 to 15, so 5 of 15
    // units are common.
    EXPECT_DOUBLE_EQ(a.horizontalOverlap(b), 5.0 / 15.0);
    EXPECT_DOUBLE_EQ(a.verticalOverlap(b), 0.0);
    // The gap runs from 10 to 20. A tolerance of 4 is too small and 5 is enough, so the tolerance
    // is not simply compared with the whole gap.
    EXPECT_FALSE(a.isVerticallyNear(b, 4));
    EXPECT_TRUE(a.isVerticallyNear(b, 5));
    EXPECT_TRUE(a.isHorizontallyNear(b, 0));
    EXPECT_TRUE(Rect(2, 2, 5, 5).isInside(a, 0, 0));
    // Touching edges do not count as inside at tolerance 0, so a rectangle is not inside itself
    // until it is given 1.
    EXPECT_FALSE(a.isInside(a, 0, 0));
    EXPECT_TRUE(a.isInside(a, 1, 1));
    EXPECT_TRUE(a.isBefore(far, false));  // further left
    EXPECT_TRUE(far.isBefore(a, false));  // not on the same line
    Rect sameLine(20, 2, 10, 4);
    EXPECT_FALSE(sameLine.isBefore(Rect(0, 0, 10, 10), false));
    EXPECT_FALSE(sameLine.isBefore(Rect(0, 5, 10, 10), true));
    EXPECT_TRUE(Rect(20, 50, 10, 5).isBefore(Rect(0, 0, 10, 60), true));
}

TEST(PdfRect, ExtendVerticallyCountsMisses) {
    // The miss counter is shared by the whole process, so only its growth is checked.
    int before = PruvetPDF::getRectVerticalMisses();
    Rect r(0, 10, 5, 5);
    // Both ends move outwards: the top from 10 to 4 and the bottom from 15 to 30, giving a height
    // of 26.
    r.extendVertically(4, 30);
    EXPECT_EQ(r, Rect(0, 4, 5, 26));
    // Here the top lies below the bottom, which counts as a miss. The total of one also proves
    // that the valid call before it counted none.
    r.extendVertically(50, 2);
    EXPECT_EQ(PruvetPDF::getRectVerticalMisses(), before + 1);
}

TEST(PdfRect, GeometryTextRoundTrips) {
    struct Case {
        Rect rect;
        const char* text;
    };
    // The offset is left out when x is 0, even with y at 7.
    const Case cases[] = {
        {Rect(0, 0, 640, 480), "640x480"},
        {Rect(0, 7, 640, 480), "640x480"},
        {Rect(10, -20, 640, 480), "640x480+10-20"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        out << c.rect;
        EXPECT_EQ(out.str(), c.text);
    }
    Rect read;
    // The signs double as separators, so -20 needs no plus in front.
    std::istringstream in("640x480+10-20");
    in >> read;
    EXPECT_EQ(read, Rect(10, -20, 640, 480));
    std::istringstream bare("64x48");
    Rect small;
    bare >> small;
    EXPECT_EQ(small, Rect(0, 0, 64, 48));
}

}  // namespace
