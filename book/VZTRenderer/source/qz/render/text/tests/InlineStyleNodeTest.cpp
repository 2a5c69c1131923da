// Inline style nodes: building the element tree, splitting elements at a line end, inset sums
// on lines of either direction, nested baseline shifts, and the per-line segment cache filled
// from several threads.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "RunFixture.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/render/text/RunSymbols.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/TextSymbols.h"

namespace qz {
namespace {

using qzsdk::qzSymbol;
using testing::px;
using testing::symbol;

// Ranges of nodes and runs include both ends: [2, 8] covers seven characters, and a node (5, 5)
// covers exactly one.
class InlineStyleNodeTest : public testing::RunFixture {
  protected:
    std::shared_ptr<InlineStyleNode> root(uint32_t end) {
        return std::make_shared<InlineStyleNode>(0, end, style(), 0, false, true, false, 0);
    }
    // The three insets differ (2, 3 and 1), so a sum shows by its value which side it came from.
    std::shared_ptr<RenderPropertyList> boxed() {
        auto s = style();
        s->setProperty(runsym::kPaddingLeft, px(2), false);
        s->setProperty(runsym::kPaddingRight, px(3), false);
        s->setProperty(runsym::kPaddingTop, px(1), false);
        return s;
    }
};

TEST_F(InlineStyleNodeTest, TreeBuildingAndRunLookup) {
    auto r = root(20);
    r->insert(2, 8, style(), false, false);
    r->insert(0, 10, style(), false, false);  // no adoption: a sibling
    ASSERT_EQ(r->children.size(), 2u);
    // [3, 4] fits inside both siblings, [2, 8] and [0, 10]. The earlier one in the child list
    // takes it, so the order of insertion decides where a nested element lands.
    r->insert(3, 4, style(), true, false);  // inside [2, 8]
    ASSERT_EQ(r->children[0]->children.size(), 1u);
    EXPECT_EQ(r->children[0]->children[0]->parent, r->children[0].get());

    // Adoption is the opposite of the plain insert above: [0, 10] takes over the [2, 8] already
    // under the root, which is left with one child instead of two.
    auto outer = std::make_shared<InlineStyleNode>(0, 10, style(), 0, false, false, false, 0);
    auto adopting = root(20);
    adopting->insert(2, 8, style(), false, false);
    adopting->insertAdopting(outer);
    ASSERT_EQ(adopting->children.size(), 1u);
    ASSERT_EQ(outer->children.size(), 1u);
    EXPECT_EQ(outer->children[0]->start, 2u);
    EXPECT_EQ(outer->children[0]->end, 8u);

    // 21 characters, indexes 0 to 20, match the inclusive end of the root.
    paragraph(U"0123456789abcdefghijk");
    const TextRun five = run(style(), 5, 5);
    const TextRun fiveSix = run(style(), 5, 6);
    InlineStyleNode point(5, 5, style(), 0, false, false, false, 0);
    EXPECT_TRUE(point.containsRun(five));
    EXPECT_FALSE(point.containsRun(fiveSix));
    const TextRun inner = run(style(), 3, 4);
    EXPECT_EQ(r->findNodeForRun(inner, false), r->children[0]->children[0].get());
    EXPECT_EQ(r->findNodeForRun(inner, true), r->children[0]->children[0].get());  // boundary
    // [5, 6] lies within [2, 8] but touches neither its start nor its end. With the boundary flag
    // set no element qualifies and the lookup falls back to the root; without it, the element
    // around the run is returned.
    EXPECT_EQ(r->findNodeForRun(run(style(), 5, 6), true), r.get());
    EXPECT_EQ(r->findNodeForRun(run(style(), 5, 6), false), r->children[0].get());
}

TEST_F(InlineStyleNodeTest, SplittingOpensTheCutSides) {
    auto element = std::make_shared<InlineStyleNode>(2, 8, boxed(), 0, false, false, false, 0);
    auto r = root(20);
    // The element itself is never a child of the root; only its two pieces are inserted. The cut
    // position stays with the first piece, so 4 gives [2, 4] and [5, 8].
    r->reinsertSplit(*element, 4);
    ASSERT_EQ(r->children.size(), 2u);
    const auto& head = *r->children[0];
    const auto& tail = *r->children[1];
    EXPECT_EQ(head.start, 2u);
    EXPECT_EQ(head.end, 4u);
    EXPECT_EQ(tail.start, 5u);
    EXPECT_EQ(tail.end, 8u);
    paragraph(U"0123456789");
    // Each run spans its whole piece, so both side edges are in reach and a zero can only come
    // from the side opened by the cut. No line is passed, so visual order plays no part.
    const TextRun headRun = run(head.style, 2, 4);
    const TextRun tailRun = run(tail.style, 5, 8);
    EXPECT_FLOAT_EQ(head.sumInlineProperty(runsym::kPaddingLeft, headRun, nullptr), 2);
    EXPECT_FLOAT_EQ(head.sumInlineProperty(runsym::kPaddingRight, headRun, nullptr), 0);
    EXPECT_FLOAT_EQ(tail.sumInlineProperty(runsym::kPaddingLeft, tailRun, nullptr), 0);
    EXPECT_FLOAT_EQ(tail.sumInlineProperty(runsym::kPaddingRight, tailRun, nullptr), 3);
    // The original keeps its sides.
    EXPECT_FLOAT_EQ(
        element->sumInlineProperty(runsym::kPaddingRight, run(element->style, 2, 8), nullptr), 3);
}

TEST_F(InlineStyleNodeTest, InsetSumsCountSideEdgesWhereTheElementBeginsOnTheLine) {
    paragraph(U"abcdefghij");
    auto r = root(9);
    r->insert(2, 7, boxed(), false, false);
    InlineStyleNode& element = *r->children[0];
    struct Case {
        bool rightToLeft;
        // Indexes into the runs in the order they were appended, listed as they appear across the
        // line.
        std::vector<int32_t> order;
        size_t runIndex;
        // The side insets belong to one run each, while the top inset counts in full on both runs
        // of the element.
        float left, right, top;
    } cases[] = {
        // Runs [0,1] [2,4] [5,7] [8,9]; the element is runs 1 and 2.
        {false, {0, 1, 2, 3}, 1, 2, 0, 1},
        {false, {0, 1, 2, 3}, 2, 0, 3, 1},
        // Right to left: the element's start (its left side's edge) lies at its end.
        {true, {3, 2, 1, 0}, 2, 2, 0, 1},
        {true, {3, 2, 1, 0}, 1, 0, 3, 1},
    };
    for (const Case& c : cases) {
        TextLine line(nullptr, style(), 0, 8, 0, 0);
        line.firstChar = 0;
        line.lastChar = 9;
        line.paragraphRightToLeft = c.rightToLeft ? 1 : 0;
        for (auto [a, b] : {std::pair{0, 1}, {2, 4}, {5, 7}, {8, 9}})
            line.appendRun(run(style(), a, b));
        // The order names runs by index, so it is set once all four have been appended.
        line.setVisualOrder(c.order);
        const TextRun& tested = line.getRuns()[c.runIndex];
        EXPECT_FLOAT_EQ(element.sumInlineProperty(runsym::kPaddingLeft, tested, &line), c.left)
            << c.rightToLeft << c.runIndex;
        EXPECT_FLOAT_EQ(element.sumInlineProperty(runsym::kPaddingRight, tested, &line), c.right)
            << c.rightToLeft << c.runIndex;
        EXPECT_FLOAT_EQ(element.sumInlineProperty(runsym::kPaddingTop, tested, &line), c.top);
        EXPECT_EQ(r->sumInlineProperty(runsym::kPaddingTop, tested, &line), 0);  // the root
    }
}

TEST_F(InlineStyleNodeTest, NestedBaselineShiftsAddUp) {
    auto r = root(20);
    auto sub = style();
    sub->setProperty(textsym::kBaselineStyle, symbol(qzSymbol("subscript")), false);
    r->insert(0, 10, sub, false, false);
    auto sup = style(12);
    sup->setProperty(textsym::kBaselineStyle, symbol(textsym::kSuperscript), false);
    r->children[0]->insert(2, 4, sup, false, false);
    InlineStyleNode& subscript = *r->children[0];
    InlineStyleNode& superscript = *subscript.children[0];
    const auto paragraphFont = r->style->getFontInfo().getFontInstance();
    const auto subscriptFont = subscript.style->getFontInfo().getFontInstance();
    ASSERT_TRUE(paragraphFont && subscriptFont);
    // A shift is measured in the font of the enclosing node: the subscript uses the paragraph's
    // font, and the superscript inside it uses the subscript's font, not that of its own
    // style(12). The nested result is the sum of both steps.
    const float down = paragraphFont->getBaselineShift(2);
    EXPECT_FLOAT_EQ(subscript.getBaselineShift(), down);
    EXPECT_FLOAT_EQ(superscript.getBaselineShift(), down + subscriptFont->getBaselineShift(1));
    EXPECT_EQ(r->getBaselineShift(), 0);
}

TEST_F(InlineStyleNodeTest, SegmentsAreCachedPerLineRangeUnderALock) {
    paragraph(U"abcdefghij");
    auto r = root(9);
    r->insert(2, 7, boxed(), false, false);
    InlineStyleNode& element = *r->children[0];
    TextLine line(nullptr, style(), 0, 8, 0, 0);
    line.firstChar = 0;
    line.lastChar = 9;
    // [8, 9] is appended before [5, 7], so the element owns runs 1 and 3 with a foreign run
    // between them.
    for (auto [a, b] : {std::pair{0, 1}, {2, 4}, {8, 9}, {5, 7}})
        line.appendRun(run(style(), a, b));
    line.setSize(100, 30);
    // Visual order splits the element into two pieces around run 2.
    line.setVisualOrder({0, 1, 2, 3});
    // Sized before the threads start, so each thread writes its own slot and no reallocation moves
    // them. The element's cache is what the threads share.
    std::vector<InlineStyleNode::LineSegments> seen(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t) {
        // The index is captured by value because the loop changes it; the element, line and
        // results are captured by reference and must outlive the threads.
        threads.emplace_back([&, t] { seen[t] = element.getLineSegments(line); });
    }
    // Joining comes before the results are read, since until then a slot may still be being
    // written.
    for (std::thread& t : threads) t.join();
    for (const auto& s : seen) {
        ASSERT_EQ(s.groups.size(), 2u);
        EXPECT_EQ(s.groups[0], std::vector<int>{1});
        EXPECT_EQ(s.groups[1], std::vector<int>{3});
        // Run 3 is last in visual order, so the element reaches the line's end; run 0 comes before
        // its first piece, so it does not reach the start.
        EXPECT_EQ(s.endsLine, 1);
        EXPECT_EQ(s.startsLine, 0);
        EXPECT_TRUE(equalEdges(s.rects[0], seen[0].rects[0]));
    }
    // A line laid out again over the same range gets the stored groups.
    TextLine again(nullptr, style(), 0, 8, 0, 0);
    // This line has no runs, so two groups can only come from the cache. The character range finds
    // the entry, not the line object, and the stored groups are returned even though the content
    // differs.
    again.firstChar = 0;
    again.lastChar = 9;
    EXPECT_EQ(element.getLineSegments(again).groups.size(), 2u);
}

TEST_F(InlineStyleNodeTest, ColoursAndRectangleEdges) {
    // A zero alpha byte is read as opaque, so 0x00000000 becomes solid black; a nonzero alpha such
    // as 0x80 is kept.
    EXPECT_EQ(static_cast<uint32_t>(Color(0x00000000u)), 0xFF000000u);
    EXPECT_EQ(static_cast<uint32_t>(Color(0x00FF0000u)), 0xFFFF0000u);
    EXPECT_EQ(static_cast<uint32_t>(Color(0x80FF0000u)), 0x80FF0000u);
    // Edges are compared, not origin and size: x 10 with width -10 spans 0 to 10, and y 5 with
    // height -5 spans 0 to 5, the same box as the first.
    EXPECT_TRUE(equalEdges(Rectangle{0, 0, 10, 5}, Rectangle{10, 5, -10, -5}));
    EXPECT_FALSE(equalEdges(Rectangle{0, 0, 10, 5}, Rectangle{0, 0, 10, 6}));
}

}  // namespace
}  // namespace qz
