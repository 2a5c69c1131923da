// Tests of ranges and value sets: constraining, merging, union, inversion, subtraction and
// intersection.
#include <gtest/gtest.h>

#include <sstream>

#include "qzds/ValueSet.h"

using namespace qzds;

namespace {

// Builds the set through add, one range at a time, so the ranges may be given unsorted or
// overlapping. The sets it returns are only as right as add is.
ValueSet setOf(std::initializer_list<Range> ranges) {
    ValueSet set;
    for (Range const& r : ranges) {
        ValueSet one(r.first, r.last);
        set.add(one);
    }
    return set;
}

// Comparing printed text checks order and bounds together and makes failures readable; an empty
// set prints as nothing.
std::string valueSetText(ValueSet const& set) {
    std::ostringstream out;
    out << set;
    return out.str();
}

}  // namespace

// Both ends belong to the range, and first above last means empty. The first two cases guard the
// arithmetic at the limits: 0xFFFFFFFF + 1 would wrap to 0 and 0 - 1 to 0xFFFFFFFF, and either
// would leave [0, 10] untouched instead of empty.
TEST(Range, ConstrainEdges) {
    struct Case {
        Range start;
        Range::Comparator comparator;
        std::uint32_t value;
        Range expected;
        bool empty;
    } cases[] = {
        {{0, 10}, Range::kGreater, 0xFFFFFFFF, {0xFFFFFFFF, 0xFFFFFFFE}, true},
        {{0, 10}, Range::kLess, 0, {1, 0}, true},
        {{0, 10}, Range::kGreater, 3, {4, 10}, false},
        {{0, 10}, Range::kGreaterEqual, 3, {3, 10}, false},
        {{0, 10}, Range::kLess, 3, {0, 2}, false},
        {{0, 10}, Range::kLessEqual, 3, {0, 3}, false},
        {{0, 10}, Range::kEqual, 3, {3, 3}, false},
        {{0, 10}, Range::kEqual, 30, {30, 10}, true},
        {{5, 1}, Range::kGreater, 2, {5, 1}, true},
    };
    for (auto const& c : cases) {
        Range r = c.start;
        r.constrain(c.comparator, c.value);
        EXPECT_EQ(r.isEmpty(), c.empty);
        // For an empty result the bounds matter only in the two wrapping cases; elsewhere being
        // empty is enough.
        if (!c.empty || c.value == 0 || c.value == 0xFFFFFFFF) {
            EXPECT_EQ(r.first, c.expected.first);
            EXPECT_EQ(r.last, c.expected.last);
        }
    }
}

TEST(Range, MergeAndIntersection) {
    Range a(0, 5);
    // Merging needs a shared value: 5 and 6 are neighbours but not common, so a stays [0, 5]. The
    // next range shares 5 and widens it to [0, 9].
    EXPECT_FALSE(a.merge(Range(6, 9)));  // touching only
    EXPECT_TRUE(a.merge(Range(5, 9)));
    EXPECT_EQ(a, Range(0, 9));
    EXPECT_EQ(Range(0, 3).intersection(Range(5, 9)).isEmpty(), true);
    EXPECT_EQ(Range(3, 1), Range(9, 2));  // empty ranges are equal
    EXPECT_EQ(Range(0, 9).intersection(Range(1, 0)), Range::empty());
}

// In the first case [10, 12] overlaps [11, 20] and grows to [10, 20], behind [0, 5]. In the third,
// [1, 8] bridges two ranges into one. Neighbours such as [0, 5] and [6, 7] stay apart, and an
// empty range adds nothing.
TEST(ValueSet, UnionKeepsRangesSortedAndMerged) {
    struct Case {
        ValueSet a, b;
        char const* expected;
    } cases[] = {
        {ValueSet(10, 12), setOf({{0, 5}, {11, 20}}), "[0, 5], [10, 20]"},
        {ValueSet(0, 5), setOf({{3, 4}, {10, 12}}), "[0, 5], [10, 12]"},
        {setOf({{0, 2}, {8, 9}}), setOf({{1, 8}}), "[0, 9]"},
        {ValueSet(0, 5), ValueSet(6, 7), "[0, 5], [6, 7]"},
        {ValueSet(), ValueSet(4, 2), ""},
    };
    for (auto const& c : cases) {
        ValueSet a = c.a;
        a.add(c.b);
        EXPECT_EQ(valueSetText(a), c.expected);
    }
}

TEST(ValueSet, InvertSubtractIntersect) {
    // The last range reaches the largest value, so inversion must add nothing after it; going on
    // from 0xFFFFFFFF + 1 would wrap to 0.
    ValueSet s = setOf({{0, 9}, {20, 0xFFFFFFFF}});
    s.invert();
    EXPECT_EQ(valueSetText(s), "[10, 19]");
    ValueSet e;
    e.invert();
    EXPECT_EQ(valueSetText(e), "[0, 4294967295]");
    // The full set has 2^32 values, one more than 32 bits can hold, so the count needs a wider
    // type.
    EXPECT_EQ(e.getCardinality(), 4294967296ull);
    ValueSet middle(5, 8);
    middle.invert();
    EXPECT_EQ(valueSetText(middle), "[0, 4], [9, 4294967295]");

    ValueSet a = setOf({{0, 10}, {20, 30}});
    ValueSet b = setOf({{5, 25}});
    EXPECT_EQ(valueSetText(ValueSet(a)), "[0, 10], [20, 30]");
    ValueSet both = a;
    both.intersect(b);
    EXPECT_EQ(valueSetText(both), "[5, 10], [20, 25]");
    ValueSet wide = setOf({{0, 100}});
    wide.intersect(setOf({{1, 2}, {4, 5}, {200, 300}}));
    EXPECT_EQ(valueSetText(wide), "[1, 2], [4, 5]");
    // Subtracting [5, 25] cuts the tail of the first range and the head of the second, leaving 5 +
    // 5 = 10 values.
    ValueSet minus = a;
    minus.subtract(b);
    EXPECT_EQ(valueSetText(minus), "[0, 4], [26, 30]");
    EXPECT_EQ(minus.getCardinality(), 10u);
}

TEST(ValueSet, ConstrainPurgesAndResets) {
    ValueSet s = setOf({{0, 5}, {10, 20}});
    // A range that ends up empty is removed from the set: [0, 5] has nothing above 7 and must not
    // show up in the text, while [10, 20] passes unchanged.
    s.constrain(Range::kGreater, 7);
    EXPECT_EQ(valueSetText(s), "[10, 20]");
    s.constrain(Range::kLess, 10);
    EXPECT_EQ(valueSetText(s), "");
    ValueSet t(1, 2);
    EXPECT_FALSE(t == s);
    t.reset();
    EXPECT_TRUE(t == s);
}
