// Tests of the reading order wrapper: repeated sections, indexes outside the order, and an
// empty order and title.
#include <gtest/gtest.h>

#include "model/ReadingOrderWrapper.h"

namespace qzsdk {
namespace {

// Searches, inserts into and removes from a list of section symbols in which a section may occur
// more than once. A lookup that finds nothing gives 0, and removing an absent section gives 13.
// The symbols are plain distinct numbers, since no symbol table is involved.
constexpr SymbolID a = 900, b = 901, c = 902, x = 903;

TEST(ReadingOrderWrapper, RepeatedSectionsAreFoundFromTheirOwnEnd) {
    // The next section is sought from the first `a` and the previous one from the last, so both
    // give `b`.
    ReadingOrderWrapper order(qzSymbol("default"), {}, {a, b, a});
    EXPECT_EQ(order.getNextSection(a), b);
    EXPECT_EQ(order.getPreviousSection(a), b);
    EXPECT_EQ(order.getSectionIndex(a), 0);
    EXPECT_EQ(order.getNextSection(c), 0u);
    EXPECT_EQ(order.getPreviousSection(c), 0u);
    EXPECT_EQ(order.removeSection(a), 0);
    EXPECT_EQ(order.getSections(), (std::vector<SymbolID>{b, a}));
    EXPECT_EQ(order.removeSection(c), 13);
}

TEST(ReadingOrderWrapper, IndexesOutsideTheOrder) {
    ReadingOrderWrapper order(1000, qzds::ImmutableString("T", 1), {a, b, c});
    struct Case {
        int index;
        SymbolID expected;
    } cases[] = {{-1, 0}, {0, a}, {2, c}, {3, 0}, {99, 0}};
    for (auto const& tc : cases) EXPECT_EQ(order.getSection(tc.index), tc.expected) << tc.index;

    // Positions 99 and -1 both append; 1 inserts before `b`.
    EXPECT_EQ(order.insertSection(x, 99), 0);
    EXPECT_EQ(order.insertSection(x, -1), 0);
    EXPECT_EQ(order.insertSection(x, 1), 0);
    EXPECT_EQ(order.getSections(), (std::vector<SymbolID>{a, x, b, c, x, x}));
    EXPECT_EQ(order.getSectionCount(), 6u);
    EXPECT_EQ(order.getNextSection(x), b);
    EXPECT_EQ(order.getNextSection(c), x);
}

TEST(ReadingOrderWrapper, EmptyOrderAndTitle) {
    ReadingOrderWrapper order(0, {}, {});
    EXPECT_EQ(order.getFirstSection(), 0u);
    EXPECT_EQ(order.getSectionCount(), 0u);
    // Starts non-empty to show that an empty title overwrites it.
    qzds::ImmutableString title("old", 3);
    EXPECT_EQ(order.getTitle(title), 0);
    EXPECT_EQ(title.length(), 0u);
}

}  // namespace
}  // namespace qzsdk
