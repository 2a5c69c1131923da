// Adaptive layout state: modes, steps, entries and the image-or-table test.
#include <gtest/gtest.h>

#include "qz/render/kinds/ContentContainerKinds.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/AdaptiveLayoutState.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qzsdk/PropertyList.h"

using namespace qz;

namespace {

// Exercises the adaptive layout state and its entries directly, with no page being laid out. The
// tests make real containers with make, wrap them in entries with entryWith or by hand, and move
// those into the state, whose pending and placed collections they then inspect. Containers are
// built on a RenderPropertyList, so the fixture brackets each test with the set-up and tear-down
// of the property lists.
class AdaptiveLayoutStateTest : public ::testing::Test {
  protected:
    void SetUp() override { qzsdk::__PropertyList::initialize(); }
    void TearDown() override { qzsdk::__PropertyList::terminate(); }
};

template <typename K>
std::unique_ptr<K> make() {
    return std::make_unique<K>(std::make_shared<RenderPropertyList>(nullptr));
}

// The entry takes over the container. All entries made here share one position, so they can't be
// told apart by it.
AdaptiveLayoutEntry entryWith(std::unique_ptr<Container> c) {
    AdaptiveLayoutEntry e(qzsdk::Position(3, qzsdk::ElementOffset::scalar(4)));
    e.setContainer(std::move(c));
    return e;
}

}  // namespace

TEST_F(AdaptiveLayoutStateTest, ModesAndSteps) {
    AdaptiveLayoutState none(nullptr);
    EXPECT_EQ(none.getMode(), AdaptiveLayoutState::kModeOff);
    EXPECT_EQ(none.getAttempts(), 0);
    EXPECT_TRUE(none.isClosed());
    EXPECT_FALSE(none.step());  // drained, but the attempt counts
    EXPECT_EQ(none.getAttempts(), 1);

    auto settings = std::make_shared<LayoutSettings>();
    settings->adaptiveLayout = true;
    AdaptiveLayoutState s(settings);
    EXPECT_EQ(s.getMode(), AdaptiveLayoutState::kModeOn);
    s.reopen();
    s.pushPending(entryWith(make<ImageContent>()));
    s.addPlaced(entryWith(make<ImageContent>()));
    // With entries waiting, the first step succeeds, switches the mode off and empties both the
    // pending and the placed entries.
    EXPECT_TRUE(s.step());
    EXPECT_EQ(s.getMode(), AdaptiveLayoutState::kModeOff);
    EXPECT_FALSE(s.hasPending());
    EXPECT_TRUE(s.placedEntries().empty());
    // The mode returns to what the settings ask for, not to off, and the attempts start again from
    // 0.
    s.reset();
    EXPECT_EQ(s.getMode(), AdaptiveLayoutState::kModeOn);
    EXPECT_EQ(s.getAttempts(), 0);
}

TEST_F(AdaptiveLayoutStateTest, EntriesOwnTheirContainerUntilItIsHandedOver) {
    AdaptiveLayoutEntry e(qzsdk::Position(3, qzsdk::ElementOffset::scalar(4)));
    auto image = make<ImageContent>();
    image->setSize(30, 20);
    Container* raw = image.get();
    e.setContainer(std::move(image));
    e.setExtraHeight(5);
    EXPECT_EQ(e.getTarget(), raw);
    // The 20 high image plus the extra height of 5 gives 25; the width stays 30.
    EXPECT_EQ(e.getPlacedRect(), (Rectangle{0, 0, 30, 25}));
    std::unique_ptr<Container> handed = e.releaseContainer();
    EXPECT_EQ(handed.get(), raw);
    // The target is a plain pointer that outlives the hand-over, so it is valid only while the new
    // owner keeps the container.
    EXPECT_EQ(e.getTarget(), raw);
    e.setContainer(make<TableContent>());  // the old one is no longer the entry's to destroy
    AdaptiveLayoutState s(nullptr);
    s.reopen();
    s.pushPending(std::move(e));
    EXPECT_EQ(s.frontPending().getPosition(), qzsdk::Position(3, qzsdk::ElementOffset::scalar(4)));
    s.popPending();
    EXPECT_TRUE(s.isDrained() == false);  // reopened
}

TEST_F(AdaptiveLayoutStateTest, ImagesAndTablesOutsideTextLines) {
    auto line = make<TextLine>();
    line->adoptChild(make<ImageContent>());
    // The image inside a text line doesn't count.
    EXPECT_FALSE(containsImageOrTable({line.get()}));
    auto block = make<StandardContainer>();
    // The table sits two levels down, so the search has to descend through nested containers.
    block->adoptChild(make<StandardContainer>())->adoptChild(make<TableContent>());
    EXPECT_TRUE(containsImageOrTable({line.get(), block.get()}));
    EXPECT_FALSE(containsImageOrTable({}));
}
