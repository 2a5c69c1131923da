// Layout results: initial state, clear, the merge rule, copies and measured widths.
#include <gtest/gtest.h>

#include "qz/render/layout/LayoutResult.h"

using qz::LayoutResult;

namespace {

// Builds layout results by hand, without a document or page, and checks what they hold after being
// cleared, merged, copied or assigned. Each test fills a result through its setters, applies one
// of these operations and reads the outcome back. The helper supplies one-range position sets for
// the keyed table, whose sets can be shared between results, while a result's own position list
// stays separate.
qzsdk::__PositionSet rangeSet(qzsdk::ElementID id, uint32_t start, uint32_t length) {
    qzsdk::__PositionSet s;
    s.add(qzsdk::PositionRange(qzsdk::Position(id, qzsdk::ElementOffset::scalar(start)),
                               qzsdk::ElementOffset::scalar(length)));
    return s;
}

}  // namespace

TEST(LayoutResultTest, NewResultAndClear) {
    LayoutResult r;
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(r.getStatus(), LayoutResult::kStatus6);
    EXPECT_EQ(r.getUpperCount(), 1u);
    EXPECT_EQ(r.getLowerCount(), 1u);

    r.setStatus(LayoutResult::kContinues | LayoutResult::kDoesNotFit | LayoutResult::kForcedBreak |
                    LayoutResult::kCancelled,
                true);
    r.addElementRange(4, 10, true);
    r.addElementRange(5, 10, false);
    r.addKeyedPositions(3, rangeSet(9, 0, 2));
    r.mergeIntrinsicWidths(qz::IntrinsicWidths());
    r.addName(qzds::ImmutableString("a", 1));
    EXPECT_FALSE(r.isEmpty());
    // Clearing drops kContinues and kDoesNotFit but keeps kForcedBreak and kCancelled. The keyed
    // set for 3 also survives, and it does not stop isEmpty from answering true.
    r.clear();
    EXPECT_TRUE(r.isEmpty());
    EXPECT_TRUE(r.getNames().empty());
    EXPECT_EQ(r.getStatus(),
              LayoutResult::kStatus6 | LayoutResult::kForcedBreak | LayoutResult::kCancelled);
    EXPECT_EQ(r.getKeyedPositions().size(), 1u);
    // Results without widths of their own hand out one common default object, so a different
    // address shows that the merged widths outlive the clear.
    EXPECT_NE(&r.getIntrinsicWidths(), &LayoutResult().getIntrinsicWidths());
}

TEST(LayoutResultTest, MergeRuleOfEachStatusBitAndTheCounters) {
    struct Case {
        uint32_t target, other, expected;
    };
    using R = LayoutResult;
    const Case cases[] = {
        {R::kDoesNotFit, 0, 0},  // taken from the other
        {0, R::kContinues, R::kContinues},
        {R::kCancelled, 0, R::kCancelled},  // or-ed: never cleared
        {0, R::kForcedBreak | R::kStatus10, R::kForcedBreak | R::kStatus10},
        {R::kStatus3 | R::kStatus8, 0, R::kStatus3 | R::kStatus8},  // kept
        {0, R::kStatus3 | R::kStatus9, 0},
        {R::kStatus6, 0, 0},
    };
    for (const Case& c : cases) {
        R a, b;
        // A new result already carries kStatus6, so every bit is switched off first; otherwise it
        // would leak into the expected values.
        a.setStatus(~0u, false);
        b.setStatus(~0u, false);
        a.setStatus(c.target, true);
        b.setStatus(c.other, true);
        a.merge(b);
        EXPECT_EQ(a.getStatus(), c.expected) << std::hex << c.target << " <- " << c.other;
    }
    R a, b;
    b.setUpperCount(3);
    b.setLowerCount(2);
    b.setValue(-5);
    // The upper count rises from 1 to 3, while the lower stays at 1 although the other result has
    // 2.
    a.merge(b);
    EXPECT_EQ(a.getUpperCount(), 3u);
    EXPECT_EQ(a.getLowerCount(), 1u);
    EXPECT_EQ(a.getValue(), -5);
}

TEST(LayoutResultTest, MergeSharesAbsentKeyedSetsAndCopiesDoNotSharePositions) {
    LayoutResult source, target;
    source.addKeyedPositions(7, rangeSet(1, 0, 5));
    source.addElementRangeAlways(2, 3);
    source.setFlag(LayoutResult::kPaddingSplitAfter, true);
    target.merge(source);
    EXPECT_TRUE(target.hasFlag(LayoutResult::kPaddingSplitAfter));
    // The target had no set for key 7, so the merge gave it the source's own set. This second
    // range therefore shows up in the source too: 1 + 1 = 2.
    target.addKeyedPositions(7, rangeSet(8, 0, 1));
    EXPECT_EQ(source.getKeyedPositions().at(7)->size(), 2u);  // one shared set

    LayoutResult copy(source);
    copy.addElementRangeAlways(9, 1);
    EXPECT_EQ(source.getPositions()->size(), 1u);
    EXPECT_EQ(copy.getKeyedPositions().at(7), source.getKeyedPositions().at(7));
    LayoutResult assigned;
    assigned = copy;
    EXPECT_EQ(assigned.getPositions()->size(), 2u);
    EXPECT_NE(assigned.getPositions(), copy.getPositions());
}

TEST(LayoutResultTest, LaidOutLengthAndWidths) {
    LayoutResult r;
    r.addElementRangeAlways(1, 10);
    r.addElementRangeAlways(2, 5);
    EXPECT_EQ(r.laidOutLengthExcluding({}), 15u);
    EXPECT_EQ(r.laidOutLengthExcluding({2}), 10u);
    EXPECT_EQ(r.laidOutLengthExcluding({1, 2}), 0u);
    // Takes 4 off the 10 recorded for element 1; with element 2 left out, 6 remain.
    r.removeLastLength(1, 4);
    EXPECT_EQ(r.laidOutLengthExcluding({2}), 6u);

    LayoutResult none;
    EXPECT_EQ(&none.getIntrinsicWidths(), &LayoutResult().getIntrinsicWidths());
    qz::IntrinsicWidths w;
    w.setWidth(0, 30);
    w.setEmptyStructure(false);
    none.mergeIntrinsicWidths(w);
    qz::IntrinsicWidths v;
    v.setWidth(0, 10);
    v.setWidth(1, 50);
    // The larger width wins for each kind: the minimum stays 30 against 10, and the preferred
    // width becomes 50.
    none.mergeIntrinsicWidths(v);
    EXPECT_FLOAT_EQ(none.getIntrinsicWidths().getMinimumWidth(), 30);
    EXPECT_FLOAT_EQ(none.getIntrinsicWidths().getPreferredWidth(), 50);
    EXPECT_FALSE(none.getIntrinsicWidths().isEmptyStructure());
}
