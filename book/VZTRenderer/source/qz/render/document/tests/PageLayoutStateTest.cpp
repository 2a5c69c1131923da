// The page layout state: knockout containers give their outline to the page's region and take
// it back when they are destroyed, containers that are no knockouts add nothing, a reset for
// the next page empties the region and keeps the first content size.
#include <gtest/gtest.h>

#include <memory>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace {

std::unique_ptr<qz::StandardContainer> knockoutBox(float width, float height, bool knockout) {
    auto c = std::make_unique<qz::StandardContainer>(
        std::make_shared<qz::RenderPropertyList>(nullptr), qz::StandardContainer::kFixed);
    c->setSize(width, height);
    qz::Container::setKnockoutFlag(c.get(), knockout);
    return c;
}

TEST(PageLayoutState, KnockoutsComeAndGoWithTheirContainers) {
    auto page = knockoutBox(600, 800, false);
    auto state = std::make_unique<qz::PageLayoutState>();
    qz::Container* first = page->adoptChild(knockoutBox(100, 50, true));
    qz::Container* second = page->adoptChild(knockoutBox(200, 30, true));
    qz::Container* plain = page->adoptChild(knockoutBox(10, 10, false));
    state->addKnockoutContainer(first);
    state->addKnockoutContainer(second);
    state->addKnockoutContainer(first);  // once only
    state->addKnockoutContainer(plain);
    state->addKnockoutContainer(nullptr);
    EXPECT_EQ(state->getKnockoutContainers().size(), 2u);
    ASSERT_EQ(state->getKnockoutRegion().edges().size(), 2u);

    // The first one destroyed before the page: its edge leaves, the other stays.
    page->removeChildrenIf([first](const qz::Container* c) { return c == first; }, true);
    EXPECT_EQ(state->getKnockoutContainers(), std::vector<qz::Container*>{second});
    ASSERT_EQ(state->getKnockoutRegion().edges().size(), 1u);
    EXPECT_FLOAT_EQ(state->getKnockoutRegion().edges()[0].rightTop -
                        state->getKnockoutRegion().edges()[0].leftTop,
                    200);

    state->firstContentWidth = 600;
    state->hasFirstContentSize = true;
    state->ellipsisOverflow = true;
    state->resetForPage();
    EXPECT_TRUE(state->getKnockoutRegion().empty());
    EXPECT_TRUE(state->getKnockoutContainers().empty());
    EXPECT_FALSE(state->ellipsisOverflow);
    EXPECT_TRUE(state->hasFirstContentSize);
    EXPECT_FLOAT_EQ(state->firstContentWidth, 600);

    // A knockout destroyed after the page layout state is gone: nothing happens.
    state->addKnockoutContainer(second);
    state.reset();
    page.reset();
}

}  // namespace
