// The text layout's reading position over a content flow: paragraphs and blocks walked by
// characters and items, moves back onto a paragraph left (over blocks and empty structures),
// steps back onto a block, pending floats handed to the flow, cancelled layouts and replaced
// paragraphs.
#include <gtest/gtest.h>

#include "model/Paragraph.h"
#include "model/StructureIterator.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/ContentFlowTextAdapter.h"
#include "qz/render/tree/tests/FlowFixture.h"

namespace {

using qz::ContentFlowTextAdapter;
using qztest::paragraph;
using qztest::structure;

class FlowTextAdapter : public qztest::FlowTest {
  protected:
    // "abc", a block, "de\r" and "fgh" (one structure), an empty text structure, "ij".
    std::shared_ptr<qz::ContentFlowIterator> story() {
        return flowOver({paragraph(1, "abc"), structure(2, "container"), paragraph(3, "de\rfgh"),
                         structure(4, "text"), paragraph(5, "ij")});
    }
    // Where the text stands: element and character index, or element 0 at a block.
    static std::pair<qzsdk::ElementID, uint32_t> at(ContentFlowTextAdapter& text) {
        uint32_t index = 0;
        const auto p = text.currentParagraph(index);
        return {p ? p->elementId() : 0u, p ? p->paragraph().getStart() + index : 0u};
    }
};

TEST_F(FlowTextAdapter, WalksParagraphsAndBlocksByCharactersAndItems) {
    ContentFlowTextAdapter text(story(), nullptr);
    EXPECT_EQ(text.getLayoutState(), state);
    EXPECT_FALSE(text.isPastStoryStart());
    uint32_t index = 9;
    const auto first = text.currentParagraph(index);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(index, 0u);
    text.advance(2);
    EXPECT_TRUE(text.isPastStoryStart());
    EXPECT_EQ(text.currentParagraph(index), first);  // the same paragraph, laid out on
    EXPECT_EQ(index, 2u);
    text.advance(1);
    EXPECT_EQ(at(text).first, 0u);
    ASSERT_NE(text.currentStructure(), nullptr);
    EXPECT_EQ(text.currentStructure()->getElementID(), 2u);
    text.skipItem();
    EXPECT_EQ(at(text), std::make_pair(qzsdk::ElementID{3}, 0u));
    text.skipItem();  // one paragraph of the structure, not the structure
    EXPECT_EQ(at(text), std::make_pair(qzsdk::ElementID{3}, 3u));
    text.advance(3);
    EXPECT_EQ(at(text).first, 0u);  // the empty text structure is an item of its own
    EXPECT_EQ(text.currentStructure()->getElementID(), 4u);
    text.skipItem();
    text.advance(1);
    EXPECT_EQ(at(text), std::make_pair(qzsdk::ElementID{5}, 1u));
    EXPECT_FALSE(text.isAtEnd());
    text.skipItem();
    EXPECT_TRUE(text.isExhausted());
    EXPECT_TRUE(text.isAtEnd());
    EXPECT_EQ(text.currentParagraph(index), nullptr);
    EXPECT_EQ(text.currentStructure(), nullptr);
}

// Lines taken back from the page's end give their characters back: the flow returns onto the
// paragraph they came from, with that many of its characters still to come, and lays it out
// on with the same paragraph.
TEST_F(FlowTextAdapter, MovesBackOntoTheParagraphTheCharactersCameFrom) {
    struct Case {
        const char* name;
        uint32_t forward;  // characters and items walked first, as advance and skipItem
        int skips;
        qzsdk::ElementID of;  // the paragraph given back to: element and start
        uint32_t ofStart;
        uint32_t back;
        std::pair<qzsdk::ElementID, uint32_t> expected;
    };
    const Case cases[] = {
        {"inside the paragraph", 2, 0, 1, 0, 2, {1, 0}},
        {"no further than its start", 2, 0, 1, 0, 5, {1, 0}},
        {"back over a block", 3, 1, 1, 0, 2, {1, 1}},
        {"into the structure's first paragraph", 3, 2, 3, 0, 1, {3, 2}},
        {"over an empty structure", 3, 4, 3, 3, 3, {3, 3}},
        {"from the story's end", 3, 6, 5, 0, 2, {5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto flow = story();
        ContentFlowTextAdapter text(flow, nullptr);
        std::shared_ptr<qz::RenderParagraph> given;
        auto remember = [&] {
            uint32_t index = 0;
            auto p = text.currentParagraph(index);
            if (p && p->elementId() == c.of && p->paragraph().getStart() == c.ofStart) given = p;
        };
        remember();
        text.advance(c.forward);
        remember();
        for (int i = 0; i < c.skips; ++i) {
            text.skipItem();
            remember();
        }
        ASSERT_NE(given, nullptr);
        text.moveBack(c.back, given);
        EXPECT_EQ(at(text), c.expected);
        uint32_t index = 0;
        EXPECT_EQ(text.currentParagraph(index), given);
    }
}

TEST_F(FlowTextAdapter, AParagraphNotBehindTheFlowLeavesItWhereItStands) {
    auto flow = story();
    ContentFlowTextAdapter text(flow, nullptr);
    text.advance(1);
    auto elsewhere = std::make_shared<qz::RenderParagraph>(
        std::make_shared<qzsdk::__Paragraph>(0, nullptr, 77), nullptr);
    text.moveBack(1, elsewhere);
    EXPECT_EQ(at(text), std::make_pair(qzsdk::ElementID{1}, 1u));
}

// A block laid out last and taken back: the flow steps back onto it, at its start.
TEST_F(FlowTextAdapter, StepsBackOntoTheItemBefore) {
    auto flow = story();
    ContentFlowTextAdapter text(flow, nullptr);
    text.advance(3);
    text.skipItem();  // past the block
    text.stepBack();
    EXPECT_EQ(at(text).first, 0u);
    EXPECT_EQ(text.currentStructure()->getElementID(), 2u);
    text.skipItem();
    text.skipItem();  // on "fgh": the item before is "de\r"
    text.stepBack();
    EXPECT_EQ(at(text), std::make_pair(qzsdk::ElementID{3}, 0u));
    while (!text.isExhausted()) text.skipItem();
    text.stepBack();
    EXPECT_EQ(at(text), std::make_pair(qzsdk::ElementID{5}, 0u));
}

// Floats waiting for the next page keep the flow open, through the flow's pending content.
TEST_F(FlowTextAdapter, PendingFloatsKeepTheFlowOpen) {
    std::shared_ptr<qzsdk::__StructureIterator> empty;
    qzsdk::__StructureIterator::getInstance(empty);
    auto flow = qz::ContentFlowIterator::ContentFlowIteratorAt(state, nullptr, empty, 0, true);
    {
        ContentFlowTextAdapter text(flow, nullptr);
        EXPECT_TRUE(text.floatsPending);
        EXPECT_TRUE(text.isExhausted());
        EXPECT_FALSE(text.isAtEnd());
        text.floatsPending = false;
        text.settle();
    }
    EXPECT_FALSE(flow->hasPendingContent());
    EXPECT_TRUE(flow->isAtEnd(true, true));
    ContentFlowTextAdapter again(flow, nullptr);
    again.floatsPending = true;
    again.settle();
    EXPECT_FALSE(flow->isAtEnd(true, true));
}

TEST_F(FlowTextAdapter, ACancelledLayoutStopsAsAPendingLoad) {
    ContentFlowTextAdapter text(story(), nullptr);
    EXPECT_FALSE(text.hasPendingLoad());
    state->cancel();
    EXPECT_TRUE(text.hasPendingLoad());
}

TEST_F(FlowTextAdapter, AReplacedParagraphStandsUntilTheFlowLeavesIt) {
    ContentFlowTextAdapter text(story(), nullptr);
    uint32_t index = 0;
    const auto original = text.currentParagraph(index);
    auto slice = std::make_shared<qz::RenderParagraph>(
        std::make_shared<qzsdk::__Paragraph>(0, nullptr, 1), nullptr);
    text.replaceParagraph(slice);
    EXPECT_EQ(text.currentParagraph(index), slice);
    text.advance(1);
    EXPECT_EQ(text.currentParagraph(index), slice);
    EXPECT_EQ(index, 1u);
    text.advance(2);
    text.skipItem();
    const auto next = text.currentParagraph(index);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->elementId(), 3u);
    text.moveBack(1, original);
    EXPECT_EQ(text.currentParagraph(index), original);
}

}  // namespace
