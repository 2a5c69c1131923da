// Tests of element offsets, positions, position ranges and position sets.
#include "qzsdk/Position.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace qzsdk {
namespace {

ElementOffset S(std::uint32_t v) {
    return ElementOffset::scalar(v);
}

// Takes any number of bytes, so the tests can build lengths that fit neither a scalar nor a point.
ElementOffset raw(std::vector<std::uint8_t> bytes) {
    return ElementOffset(ElementOffset::Raw,
                         ElementOffset::OffsetStorage(bytes.data(), bytes.size()));
}

TEST(QzsdkElementOffset, PointsAreFixedPoint) {
    ElementOffset p(1.5, 2.25);
    std::uint32_t words[2];
    ASSERT_EQ(p.storage().size(), 8u);
    std::memcpy(words, p.storage().data(), 8);
    EXPECT_EQ(words[0], 0x00018000u);
    EXPECT_EQ(words[1], 0x00024000u);
    double x = 0, y = 0;
    ASSERT_TRUE(p.asPoint(x, y));
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(y, 2.25);
    EXPECT_FALSE(S(3).asPoint(x, y));
    // value() answers 0 for a point, so a 0 alone doesn't prove that the offset is a scalar.
    EXPECT_EQ(p.value(), 0u);
}

TEST(QzsdkElementOffset, ValueAndValidLength) {
    std::uint32_t seven = 7;
    // The two pointers select the vector's iterator constructor, which copies the four bytes of
    // seven in the machine's own byte order.
    ElementOffset raw4 =
        raw({reinterpret_cast<std::uint8_t*>(&seven), reinterpret_cast<std::uint8_t*>(&seven) + 4});
    EXPECT_EQ(S(7).value(), 7u);
    EXPECT_EQ(raw4.value(), 7u);
    // A length of zero or of no bytes isn't valid. In a range it stands for the whole element, as
    // the range test below shows.
    EXPECT_FALSE(S(0).isValidLength());
    EXPECT_TRUE(S(1).isValidLength());
    EXPECT_FALSE(raw({}).isValidLength());
    EXPECT_TRUE(raw({1, 2, 3}).isValidLength());
    // Empty storage has no buffer, so its size must be checked before its data is read.
    EXPECT_EQ(raw({}).storage().data(), nullptr);
}

TEST(QzsdkElementOffset, LiesWithinAndOrder) {
    // The end is exclusive: start 3 with length 2 covers 3 and 4 but not 5.
    EXPECT_TRUE(S(4).liesWithin(S(3), S(2)));
    EXPECT_FALSE(S(5).liesWithin(S(3), S(2)));
    EXPECT_FALSE(S(2).liesWithin(S(3), S(2)));
    EXPECT_TRUE(ElementOffset(2, 2).liesWithin(ElementOffset(1, 1), ElementOffset(2, 2)));
    // Both coordinates must fit: y is inside, but x lies left of the start.
    EXPECT_FALSE(ElementOffset(0.5, 2).liesWithin(ElementOffset(1, 1), ElementOffset(2, 2)));
    EXPECT_FALSE(S(4).liesWithin(ElementOffset(1, 1), S(2)));  // not comparable
    // Ranges that reach past 2^32 do not wrap round to small offsets.
    EXPECT_FALSE(S(1).liesWithin(S(0xFFFFFFF0u), S(0x20)));
    // Start plus length is 0x100000010 and doesn't fit in 32 bits. A wrapped end of 0x10 would
    // shut out this offset, which does lie in the range.
    EXPECT_TRUE(S(0xFFFFFFF8u).liesWithin(S(0xFFFFFFF0u), S(0x20)));
    EXPECT_TRUE(S(1) < S(2));
    EXPECT_FALSE(S(2) < S(1));
    // Points are ordered by y first and by x only when y is equal, so the larger x doesn't count
    // here.
    EXPECT_TRUE(ElementOffset(5, 1) < ElementOffset(1, 2));
}

// Passes false for the strict flag, which would otherwise refuse some values. A failed creation is
// recorded by the expectation, and the default offset is still returned.
ElementOffset complexOf(qzds::PropertyValue const& value) {
    ElementOffset out;
    EXPECT_EQ(ElementOffset::createComplexElementOffset(out, value, false), 0);
    return out;
}

ElementOffset complexList(std::vector<int> const& items) {
    std::vector<qzds::PropertyValue> values(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        values[i].createInt(items[i], qzds::PropertyValue::none);
    qzds::PropertyValue list;
    list.createList(values);
    return complexOf(list);
}

ElementOffset complexText(std::string const& text) {
    qzds::PropertyValue value;
    value.createString(text.c_str(), static_cast<int>(text.size()));
    return complexOf(value);
}

// Offsets listed in their order: every pair must compare the way the list says, or a map keyed
// by offsets files different offsets under one key.
TEST(QzsdkElementOffset, OrderIsStrictOverEveryKind) {
    // Raw bytes of other lengths come first, then scalars, points and complex values. The points
    // rise by y and then x, hence (1, 2) before (5, 3). Lists compare item by item, with a prefix
    // before the longer list, and stand before text.
    const std::vector<ElementOffset> ordered = {
        raw({}),
        raw({1, 2, 3}),
        raw({1, 2, 4}),
        S(1),
        S(2),
        ElementOffset(0, 1),
        ElementOffset(0, 2),
        ElementOffset(1, 2),
        ElementOffset(5, 3),
        complexList({1}),
        complexList({1, 2}),
        complexList({1, 3}),
        complexList({2, 0}),
        complexText("a"),
        complexText("b"),
    };
    // Compares all 225 pairs in both directions, including each offset with itself, which must not
    // be less than itself.
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        for (std::size_t j = 0; j < ordered.size(); ++j) {
            EXPECT_EQ(ordered[i] < ordered[j], i < j) << i << " < " << j;
        }
    }
    // Raw bytes of a scalar's or a point's length sit with them, next to their equals.
    std::uint32_t const seven = 7;
    auto const raw7 = raw({reinterpret_cast<std::uint8_t const*>(&seven),
                           reinterpret_cast<std::uint8_t const*>(&seven) + 4});
    EXPECT_TRUE(raw7 == S(7));
    // Neither is less than the other, so a map treats the two as one key, in agreement with their
    // equality.
    EXPECT_FALSE(raw7 < S(7));
    EXPECT_FALSE(S(7) < raw7);
    EXPECT_TRUE(S(6) < raw7);
    EXPECT_TRUE(raw7 < S(8));
}

TEST(QzsdkElementOffset, MapKeepsComplexOffsetsApart) {
    std::map<ElementOffset, int> byOffset;
    byOffset[complexList({1, 2})] = 1;
    byOffset[complexList({3, 4})] = 2;
    byOffset[complexText("x")] = 3;
    // A plain 0 beside the complex keys would collide with any of them that were ordered as if its
    // value were 0.
    byOffset[S(0)] = 4;
    ASSERT_EQ(byOffset.size(), 4u);
    EXPECT_EQ(byOffset.at(complexList({1, 2})), 1);
    EXPECT_EQ(byOffset.at(complexList({3, 4})), 2);
    EXPECT_EQ(byOffset.at(complexText("x")), 3);
    EXPECT_EQ(byOffset.count(complexList({5})), 0u);
}

TEST(QzsdkElementOffset, MergeRanges) {
    // Ranges merge when they overlap or touch. 10+5 ends at 15, so 15+3 joins it to 10+8, while
    // 16+3 leaves a gap. On the other side 8+2 reaches 10 and gives 8+7, but 8+1 stops short. 11+1
    // already lies inside, which counts as merged with nothing changed.
    struct Case {
        std::uint32_t s1, l1, s2, l2;
        bool merged;
        std::uint32_t s, l;
    } cases[] = {
        {10, 5, 15, 3, true, 10, 8},
        {10, 5, 16, 3, false, 10, 5},
        {10, 5, 8, 1, false, 10, 5},
        {10, 5, 8, 2, true, 8, 7},
        {10, 5, 11, 1, true, 10, 5},
        // A range past the last offset is not merged into a wrapped length.
        {0xFFFFFFF0u, 8, 0xFFFFFFF4u, 0x20, false, 0xFFFFFFF0u, 8},
    };
    for (auto const& c : cases) {
        // Start and length are both input and result. After a refused merge they must still hold
        // the first range.
        ElementOffset start = S(c.s1), length = S(c.l1);
        EXPECT_EQ(ElementOffset().mergeRanges(start, length, S(c.s2), S(c.l2)), c.merged)
            << c.s2 << "+" << c.l2;
        EXPECT_EQ(start.value(), c.s);
        EXPECT_EQ(length.value(), c.l);
    }
    ElementOffset p = ElementOffset(1, 1), pl = ElementOffset(1, 1);
    // Point ranges aren't merged, not even with an identical one.
    EXPECT_FALSE(ElementOffset().mergeRanges(p, pl, ElementOffset(1, 1), ElementOffset(1, 1)));
}

TEST(QzsdkElementOffset, EqualityAndCopies) {
    EXPECT_EQ(S(3), S(3));
    EXPECT_NE(S(3), S(4));
    // The kind counts as well as the number: a scalar 3 isn't the point (3, 0).
    EXPECT_NE(S(3), ElementOffset(3, 0));
    std::uint32_t three = 3;
    EXPECT_EQ(S(3), raw({reinterpret_cast<std::uint8_t*>(&three),
                         reinterpret_cast<std::uint8_t*>(&three) + 4}));
    ElementOffset bytes = raw({1, 2, 3});
    ElementOffset copy = bytes;
    EXPECT_EQ(copy, bytes);
    // A copy has its own buffer, so the two can be changed or destroyed independently.
    EXPECT_NE(copy.storage().data(), bytes.storage().data());
    copy.swap(bytes);
    EXPECT_EQ(copy, bytes);
}

TEST(QzsdkElementOffset, ComplexOffsets) {
    ElementOffset out;
    qzds::PropertyValue number;
    // A number becomes a plain scalar with its fraction cut off, not rounded: 7.9 gives 7.
    number.createFloat(7.9f, qzds::PropertyValue::none);
    ASSERT_EQ(ElementOffset::createComplexElementOffset(out, number, true), 0);
    EXPECT_EQ(out.kind(), ElementOffset::Scalar);
    EXPECT_EQ(out.value(), 7u);

    qzds::PropertyValue symbol;
    symbol.createSymbol(42);
    ASSERT_EQ(ElementOffset::createComplexElementOffset(out, symbol, true), 0);
    EXPECT_EQ(out.kind(), ElementOffset::Complex);
    ElementOffset same;
    ElementOffset::createComplexElementOffset(same, symbol, false);
    EXPECT_EQ(out, same);
    // A symbol stays complex, so its id 42 isn't confused with offset 42.
    EXPECT_NE(out, S(42));

    qzds::PropertyValue map;
    map.createPropertyList(std::make_shared<qzds::PropertyList>());
    ElementOffset before = S(1);
    // In strict mode a property map is refused and the output offset keeps its old value. The same
    // map is accepted below with the flag off.
    EXPECT_EQ(ElementOffset::createComplexElementOffset(before, map, true),
              static_cast<int>(0x81000001u));
    EXPECT_EQ(before, S(1));
    EXPECT_EQ(ElementOffset::createComplexElementOffset(before, map, false), 0);
}

TEST(QzsdkPosition, PropertiesAreCheckedAndShared) {
    Position p(5, S(2));
    qzds::PropertyValue map;
    map.createPropertyList(std::make_shared<qzds::PropertyList>());
    // The refused value still leaves a property list behind, but an empty one.
    EXPECT_EQ(p.setProperty(3, map), 38);
    ASSERT_NE(p.getProperties(), nullptr);
    EXPECT_TRUE(p.getProperties()->getProperties().empty());

    qzds::PropertyValue v;
    v.createInt(9, qzds::PropertyValue::none);
    EXPECT_EQ(p.setProperty(17, v), 0);
    Position copy = p;
    // The copied position points to the very same property list, not to a duplicate of it.
    EXPECT_EQ(copy.getProperties(), p.getProperties());
    // Equality looks at element and offset alone: the copy carries property 17, the fresh position
    // has no properties, and they still compare equal.
    EXPECT_EQ(copy, Position(5, S(2)));
    EXPECT_NE(copy, Position(5, S(3)));

    PositionPropertyList list;
    // Id 21 is refused for reading as well as for writing, while 17 was accepted above.
    EXPECT_EQ(list.setProperty(21, v), static_cast<int>(0x81000001u));
    EXPECT_FALSE(list.hasProperty(21));
    qzds::PropertyValue out;
    EXPECT_EQ(list.getProperty(21, out), static_cast<int>(0x81000001u));
    // Nested position property lists are valid; other maps inside lists are not.
    qzds::PropertyValue nested;
    nested.createPropertyList(std::make_shared<PositionPropertyList>());
    EXPECT_EQ(list.setProperty(1, nested), 0);
    qzds::PropertyValue bad;
    // The check looks inside lists, so a plain map can't slip in as an item.
    bad.createList({map});
    EXPECT_EQ(list.setProperty(2, bad), static_cast<int>(0x81000001u));
}

TEST(QzsdkPositionRange, ContainsAndWholeElement) {
    // Covers offsets 10 to 14 of element 1. The same offset in another element doesn't count.
    PositionRange r(Position(1, S(10)), S(5));
    EXPECT_TRUE(r.contains(Position(1, S(14))));
    EXPECT_FALSE(r.contains(Position(1, S(15))));
    EXPECT_FALSE(r.contains(Position(2, S(12))));
    // A zero length means the whole element, so even offset 999 is inside.
    PositionRange whole(Position(1, S(0)), S(0));
    EXPECT_TRUE(whole.contains(Position(1, S(999))));
    EXPECT_TRUE(r.mergeWith(whole));
    // Merging with the whole element makes the range whole too, which shows as a length that is no
    // longer valid.
    EXPECT_FALSE(r.getLength().isValidLength());
}

TEST(QzsdkPositionSet, AddMergesWithTheFirstOnly) {
    __PositionSet set;
    set.add(PositionRange(Position(7, S(10)), S(5)));
    set.add(PositionRange(Position(7, S(30)), S(5)));
    // 14+20 ends at 34 and joins 10+5 into 10+24. It also overlaps 30+5, but that entry stays as
    // it is, so the ranges of one element may overlap and lengths can't simply be summed.
    set.add(PositionRange(Position(7, S(14)), S(20)));
    std::vector<std::pair<std::uint32_t, std::uint32_t>> got;
    auto [b, e] = set.equal_range(7);
    for (auto it = b; it != e; ++it)
        got.push_back({it->second.first.value(), it->second.second.value()});
    EXPECT_EQ(got, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{10, 24}, {30, 5}}));
    EXPECT_TRUE(set.contains(Position(7, S(33))));
    EXPECT_FALSE(set.contains(Position(7, S(35))));
}

TEST(QzsdkPositionSet, IntersectionRemovalAndFirst) {
    __PositionSet set;
    // An empty set answers element 0, offset 0 instead of reporting an error.
    EXPECT_EQ(set.first(), Position(0, S(0)));
    set.add(PositionRange(Position(9, S(10)), S(5)));
    set.add(PositionRange(Position(9, S(30)), S(5)));
    set.add(PositionRange(Position(3, S(1)), S(1)));
    std::pair<int, int> out{-1, -1};
    // The result spans from the first hit to the last: 12 lies in 10+5 and 31 in 30+5, so the
    // answer is 12 to 31 although the gap between them isn't in the set.
    EXPECT_EQ(set.intersection(9, 12, 31, out), 0);
    EXPECT_EQ(out, (std::pair<int, int>{12, 31}));
    // 15 to 29 is exactly that gap. The call answers 13 and resets the output to zeros.
    EXPECT_EQ(set.intersection(9, 15, 29, out), 13);
    EXPECT_EQ(out, (std::pair<int, int>{0, 0}));
    // The first position is that of the lowest element id, not of the range added first.
    EXPECT_EQ(set.first(), Position(3, S(1)));

    __PositionSet one;
    one.add(PositionRange(Position(4, S(10)), S(5)));
    // Cuts from the end: length 5 less 3 leaves 2. Cutting 0 changes nothing, and cutting 5 from
    // the remaining 2 removes the range instead of wrapping below zero.
    one.removeLastLength(4, 3);
    EXPECT_EQ(one.equal_range(4).first->second.second.value(), 2u);
    one.removeLastLength(4, 0);
    EXPECT_EQ(one.size(), 1u);
    one.removeLastLength(4, 5);
    EXPECT_EQ(one.size(), 0u);
    __PositionSet all;
    all.addAll(set);
    EXPECT_EQ(all.size(), 3u);
}

TEST(QzsdkPosition, VersionPairToInt) {
    EXPECT_EQ(versionPairToInt({1, 1}), 1);
    // Raising the first number by one adds 16, so 1 becomes 17.
    EXPECT_EQ(versionPairToInt({2, 1}), 17);
}

}  // namespace
}  // namespace qzsdk
