// The layout context that pagination hands to a page's containers answers from the section's
// layout state while it lives: its cancel flag, its spanning-borders byte, its per-element
// tables; and nothing once the state is gone.
#include "qz/render/document/LayoutStateContext.h"
#include "qz/render/document/tests/PaginationFixture.h"

namespace pagetest {
namespace {

TEST(LayoutStateContext, AnswersFromTheStateWhileItLives) {
    struct Case {
        const char* what;
        bool cancelled;
        uint8_t spanningByte;
        bool alive;
        bool hasState, pending, spanning;
    } cases[] = {
        {"a fresh state", false, 0, true, true, false, false},
        {"a cancelled state", true, 0, true, true, true, false},
        {"spanning borders on", false, 1, true, true, false, true},
        {"a state that is gone", true, 1, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto state = qz::LayoutState::create(nullptr);
        if (c.cancelled) state->cancel();
        state->getStateBytes()[5] = c.spanningByte;
        qz::LayoutStateContext context(state);
        if (!c.alive) state.reset();
        EXPECT_EQ(context.hasLayoutState(), c.hasState);
        EXPECT_EQ(context.isPending(), c.pending);
        EXPECT_EQ(context.spanningBordersSwitch(), c.spanning);
        EXPECT_FALSE(context.pageSize().has_value());
        EXPECT_TRUE(context.canGrowWidth());
        EXPECT_TRUE(context.canGrowHeight());
    }
}

TEST(LayoutStateContext, RemovingAnElementForgetsItsExtentAndItsPairs) {
    auto state = qz::LayoutState::create(nullptr);
    state->setElementExtent(7, 120.0f);
    state->setElementExtent(8, 60.0f);
    state->addElementPair(7, 9);
    state->addElementPair(8, 9);
    qz::LayoutStateContext context(state);
    context.removeElement(7);
    float extent = 0;
    uint8_t continued = 0;
    EXPECT_FALSE(state->findElementExtent(7, extent, continued));
    EXPECT_TRUE(state->findElementExtent(8, extent, continued));
    EXPECT_EQ(state->getElementPairs().count(7), 0u);
    EXPECT_EQ(state->getElementPairs().count(8), 1u);
    EXPECT_FALSE(context.relayoutRequested());
    context.requestRelayout();
    EXPECT_TRUE(context.relayoutRequested());
}

// The text of a page laid out by the pagination gets a context over the paginating state.
TEST_F(PaginationTest, APagesContainersLayOutWithAContextOverTheirState) {
    openTextBook(storyBookText(generatedStory(10)));
    const auto section = sectionAt(sectionNames().at(0), 600, 800);
    auto state = newState(section);
    FlowTextStandIn::lastContext.reset();
    ASSERT_NE(state->paginateNextPage(), nullptr);
    const std::shared_ptr<qz::LayoutContext> context = FlowTextStandIn::lastContext;
    FlowTextStandIn::lastContext.reset();
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(context->hasLayoutState());
    EXPECT_FALSE(context->isPending());
    state->cancel();
    EXPECT_TRUE(context->isPending());
}

}  // namespace
}  // namespace pagetest
