// Position conditions solved into PID sets agree with a scan over every PID; templates
// take the PIDs their conditions give them; PID lookups over section map entries.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "../../fragments/tests/support/TestBook.h"
#include "positions/PositionConditions.h"

namespace qzsdk {
namespace {

using fragtest::TestBook;

// Small enough to check every PID from 0 to 9 by brute force, yet leaving room on both sides of
// the compared values.
constexpr std::uint32_t kMax = 9;

PropertyValue op(SymbolID symbol) {
    return PropertyValue::fromSymbol(symbol);
}
PropertyValue number(int value) {
    return PropertyValue::fromInt(value, PropertyValue::px);
}
// The operand that stands for the PID being tested. Alone it holds for every PID, as the first
// case below shows.
PropertyValue const kPosition = PropertyValue::fromSymbol(183);

// Builds (operator a b) or (operator a) into `node`; a null function leaves the slot a
// leaf of `value`.
struct Term {
    PropertyValue value;
    std::function<void(Condition&)> build;
};
Term leaf(PropertyValue value) {
    return {value, nullptr};
}
// The operands are captured by value, so a term can be stored in the case table and built later.
// The operator is pushed first and the operands follow in order: node(296, {leaf(kPosition),
// leaf(number(5))}) becomes 296, 183, 5. Nested terms build themselves into the new expression
// slot.
Term node(SymbolID symbol, std::vector<Term> operands) {
    return {PropertyValue::Unset, [symbol, operands](Condition& into) {
                into.pushParameter(op(symbol));
                for (Term const& term : operands) {
                    if (term.build) {
                        term.build(*into.pushNewExpression());
                    } else {
                        into.pushParameter(term.value);
                    }
                }
            }};
}

// Clips the solution to 0 to kMax and drops empty ranges, so that it can be compared with the
// scan. The marker 7777 lies outside that range and cannot be mistaken for a solution; an empty
// result means solved, but with no matching PID.
std::vector<qzds::Range> solved(Term const& term, AnchorConditionContext* context) {
    // A leaf becomes a condition made of its value, while a node starts from an empty condition
    // and fills it.
    auto condition =
        term.build ? std::make_unique<Condition>() : std::make_unique<Condition>(term.value);
    if (term.build) term.build(*condition);
    ValueSetPtr set = solvePositionCondition(condition.get(), kMax, context);
    if (!set) return {{7777, 7777}};  // marks "cannot be solved"
    set->intersect(qzds::ValueSet(0, kMax));
    set->purgeEmptyRanges();
    return set->ranges();
}

// The PIDs where the comparison holds, by brute force.
std::vector<qzds::Range> scan(std::function<bool(std::uint32_t)> holds) {
    qzds::ValueSet out;
    for (std::uint32_t pid = 0; pid <= kMax; ++pid) {
        if (holds(pid)) out.add(qzds::ValueSet(pid, pid));
    }
    // Touching single values join into runs.
    std::vector<qzds::Range> joined;
    for (qzds::Range const& r : out.ranges()) {
        // Ranges include both ends, so two of them touch when one starts right after the other
        // ends: 5 to 5 and 6 to 6 become 5 to 6. This relies on ascending order.
        if (!joined.empty() && joined.back().last + 1 == r.first) {
            joined.back().last = r.last;
        } else {
            joined.push_back(r);
        }
    }
    return joined;
}

// Applies the same joining to the solver's ranges, so a solution split as 0 to 3 and 4 to 9 counts
// as equal to 0 to 9.
std::vector<qzds::Range> joined(std::vector<qzds::Range> ranges) {
    std::vector<qzds::Range> out;
    for (qzds::Range const& r : ranges) {
        if (!out.empty() && out.back().last + 1 == r.first) {
            out.back().last = r.last;
        } else {
            out.push_back(r);
        }
    }
    return out;
}

TEST(PositionConditions, SolutionsMatchAScanOverEveryPid) {
    TestBook book;
    std::vector<PIDMapEntry> map{{0, 1, 0}};
    // The context receives the address of the map, so the map is declared first and outlives it.
    AnchorConditionContext context(&book, &map);
    struct Case {
        char const* name;
        Term term;
        std::function<bool(std::uint32_t)> holds;
    };
    // The comparisons put the position on either side: "5 <" must be turned round into PIDs above
    // 5, and "3 >=" into PIDs up to 3. For "> 5.9" the answer is 6 to 9; rounding the number up to
    // 6 would lose PID 6. "or" gives two separate runs, 0 to 1 and 8 to 9, and "not" of a
    // condition that holds everywhere is an empty set, which still counts as solved.
    std::vector<Case> const cases{
        {"position", leaf(kPosition), [](std::uint32_t) { return true; }},
        {"> 5", node(296, {leaf(kPosition), leaf(number(5))}), [](auto p) { return p > 5; }},
        {"5 <", node(298, {leaf(number(5)), leaf(kPosition)}), [](auto p) { return p > 5; }},
        {">= 3", node(297, {leaf(kPosition), leaf(number(3))}), [](auto p) { return p >= 3; }},
        {"3 >=", node(297, {leaf(number(3)), leaf(kPosition)}), [](auto p) { return p <= 3; }},
        {"<= 4", node(299, {leaf(kPosition), leaf(number(4))}), [](auto p) { return p <= 4; }},
        {"== 4", node(294, {leaf(kPosition), leaf(number(4))}), [](auto p) { return p == 4; }},
        {"!= 7", node(295, {leaf(kPosition), leaf(number(7))}), [](auto p) { return p != 7; }},
        {"> 5.9",
         node(296, {leaf(kPosition), leaf(PropertyValue::fromFloat(5.9f, PropertyValue::px))}),
         [](auto p) { return p > 5; }},
        {"not", node(293, {leaf(kPosition)}), [](auto) { return false; }},
        {"and",
         node(292, {node(297, {leaf(kPosition), leaf(number(2))}),
                    node(298, {leaf(kPosition), leaf(number(5))})}),
         [](auto p) { return p >= 2 && p < 5; }},
        {"or",
         node(291, {node(298, {leaf(kPosition), leaf(number(2))}),
                    node(296, {leaf(kPosition), leaf(number(7))})}),
         [](auto p) { return p < 2 || p > 7; }},
        {"and true",
         node(292, {node(296, {leaf(kPosition), leaf(number(6))}), leaf(PropertyValue::True)}),
         [](auto p) { return p > 6; }},
        {"or true",
         node(291, {node(296, {leaf(kPosition), leaf(number(6))}), leaf(PropertyValue::True)}),
         [](auto) { return true; }},
        {"and false",
         node(292, {node(296, {leaf(kPosition), leaf(number(6))}), leaf(PropertyValue::False)}),
         [](auto) { return false; }},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(joined(solved(c.term, &context)), scan(c.holds)) << c.name;
    }
    // What cannot be solved.
    std::vector<qzds::Range> const unsolvable{{7777, 7777}};
    // A comparison needs the position on exactly one side; with it on both or on neither there is
    // no set to derive. In the third case a plain number stands where "and" needs a condition, and
    // that makes the whole term unsolvable.
    EXPECT_EQ(solved(node(296, {leaf(kPosition), leaf(kPosition)}), &context), unsolvable);
    EXPECT_EQ(solved(node(296, {leaf(number(1)), leaf(number(2))}), &context), unsolvable);
    EXPECT_EQ(solved(node(292, {node(296, {leaf(kPosition), leaf(number(6))}), leaf(number(1))}),
                     &context),
              unsolvable);
    // An anchor the book does not know gives no PID to compare with.
    EXPECT_EQ(solved(node(296, {leaf(kPosition), node(266, {leaf(op(book.symbol("nowhere")))})}),
                     &context),
              unsolvable);
}

TEST(PositionConditions, TemplatesTakeThePidsLeftToThem) {
    // A missing condition counts as one that does not mention the position.
    EXPECT_TRUE(mentionsPosition(nullptr) == false);
    std::vector<std::shared_ptr<IConditionalLayout>> none;
    EXPECT_EQ(classifyTemplates(none), 58);
    std::vector<TemplateRange> ranges;
    // An empty list of templates succeeds with no ranges, and no context is needed for it.
    ASSERT_EQ(selectTemplateRanges(none, nullptr, kMax, ranges), 0);
    EXPECT_TRUE(ranges.empty());
}

TEST(PositionConditions, PidsAndPositionsOverSectionEntries) {
    // Element 1: PIDs 1 to 5 from offset 0; element 2 (embedded) at PID 6; element 1 again
    // from offset 5 at PID 7 to 9; element 3 at 10.
    std::vector<PIDMapEntry> const map{{1, 1, 0}, {6, 2, 0}, {7, 1, 5}, {10, 3, 0}};
    struct Case {
        ElementID element;
        std::uint32_t offset;
        int code;
        std::uint32_t pid;
    };
    // The third number is the expected result code and the last the PID. Offset 5 of element 1 is
    // PID 7, because PID 6 belongs to the embedded element 2. Offset 8 would be PID 10, where
    // element 3 begins, so it fails, as does offset 1 of element 2. The last entry has no
    // successor to limit it, so offset 4 of element 3 gives 14.
    for (Case c :
         {Case{1, 0, 0, 1}, Case{1, 4, 0, 5}, Case{1, 5, 0, 7}, Case{1, 7, 0, 9}, Case{1, 8, 10, 0},
          Case{2, 0, 0, 6}, Case{2, 1, 10, 0}, Case{3, 4, 0, 14}, Case{9, 0, 10, 0}}) {
        std::uint32_t pid = 0;
        EXPECT_EQ(positionToPID(map, Position(c.element, ElementOffset::scalar(c.offset)), pid),
                  c.code)
            << c.element << "/" << c.offset;
        // The PID is compared only on success; for a failure the code alone counts.
        if (c.code == 0) {
            EXPECT_EQ(pid, c.pid) << c.element << "/" << c.offset;
        }
    }
    // Every PID of the map comes back from its position.
    for (std::uint32_t pid = 1; pid <= 10; ++pid) {
        Position position;
        ASSERT_EQ(pidToPosition(map, pid, position), 0) << pid;
        std::uint32_t back = 0;
        ASSERT_EQ(positionToPID(map, position, back), 0) << pid;
        EXPECT_EQ(back, pid);
    }
    Position position;
    // PID 0 lies before the first entry, which starts at 1; an empty map fails in the same way.
    EXPECT_EQ(pidToPosition(map, 0, position), 10);
    EXPECT_EQ(pidToPosition({}, 3, position), 10);
    ASSERT_EQ(pidToPosition(map, 3, position), 0);
    // PID 3 falls in the entry that starts at PID 1 with offset 0, so the offset is 3 - 1 + 0 = 2.
    EXPECT_EQ(position, Position(1, ElementOffset::scalar(2)));
}

}  // namespace
}  // namespace qzsdk
