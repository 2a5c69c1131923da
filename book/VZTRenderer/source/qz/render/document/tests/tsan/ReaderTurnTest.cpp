// The reader's turn: the indexer's workers hold between two steps while a page the reader waits
// for is laid out, answer a pause, a cancel and a stop meanwhile, and go on afterwards.
#include <gtest/gtest.h>

#include <thread>

#include "WorkTestSupport.h"
#include "qz/render/document/MultiThreadSupervisor.h"
#include "qz/render/document/ReaderTurn.h"

namespace {

using namespace std::chrono_literals;
using worktest::eventually;
using worktest::QueueProvider;
using worktest::StepItem;

int stepsOf(const std::vector<std::shared_ptr<StepItem>>& items) {
    int steps = 0;
    for (const auto& i : items) steps += i->stepsRun;
    return steps;
}

bool noneInStep(const std::vector<std::shared_ptr<StepItem>>& items) {
    for (const auto& i : items) {
        if (i->inStep) return false;
    }
    return true;
}

// Two workers stepping long items.
class ReaderTurnHold : public testing::Test {
  protected:
    // Adds the items and waits until the first two have taken a step each.
    void startLongItems(int count) {
        for (int i = 0; i < count; ++i) {
            items.push_back(std::make_shared<StepItem>("long" + std::to_string(i), 100000, 100us));
            provider.add(items.back());
        }
        supervisor.start();
        ASSERT_TRUE(eventually([&] { return items[0]->stepsRun > 0 && items[1]->stepsRun > 0; }));
    }

    QueueProvider provider;
    std::vector<std::shared_ptr<StepItem>> items;
    qz::MultiThreadSupervisor supervisor{&provider, 2};
};

TEST_F(ReaderTurnHold, WorkersHoldWhileTheReaderHasItsTurnAndGoOnAfter) {
    startLongItems(2);
    {
        const qz::ReaderTurn::Scope outer;
        {
            const qz::ReaderTurn::Scope nested;  // turns nest: the outer one still holds
        }
        EXPECT_TRUE(qz::ReaderTurn::busy());
        // A step that began before the turn may still end; then both workers wait for the
        // turn, and none is in a step.
        ASSERT_TRUE(eventually([&] { return qz::ReaderTurn::waiting() == 2; }));
        const int held = stepsOf(items);
        EXPECT_TRUE(noneInStep(items));
        EXPECT_EQ(qz::ReaderTurn::waiting(), 2);
        EXPECT_EQ(stepsOf(items), held);
    }
    EXPECT_FALSE(qz::ReaderTurn::busy());
    const int after = stepsOf(items);
    EXPECT_TRUE(eventually([&] { return stepsOf(items) > after + 4; }));
    supervisor.stop();
}

// What the reader's thread may ask of the indexer while it has its turn is answered at once:
// a pause with wait, a cancel with wait, a reset, and a stop.
TEST_F(ReaderTurnHold, PauseCancelResetAndStopAreAnsweredDuringTheTurn) {
    startLongItems(3);
    const qz::ReaderTurn::Scope turn;
    supervisor.pause(true);
    EXPECT_TRUE(noneInStep(items));
    supervisor.doWork();  // resumed, yet still held for the reader
    supervisor.cancel({items[0]}, true);
    EXPECT_TRUE(items[0]->isCancelled() || items[0]->isDone());
    EXPECT_FALSE(items[0]->inStep);
    supervisor.reset();
    supervisor.stop();
    for (const auto& i : items) EXPECT_FALSE(i->inStep);
}

// A worker given a new item while it holds takes it up and holds again; nothing is lost.
TEST(ReaderTurn, ItemsHandedOutDuringTheTurnRunAfterIt) {
    QueueProvider provider;
    qz::MultiThreadSupervisor supervisor(&provider, 2);
    supervisor.start();
    // The loop has made its workers and asked for work once: it waits for no turn.
    ASSERT_TRUE(eventually([&] { return provider.calls.load() > 0; }));
    std::vector<std::shared_ptr<StepItem>> items;
    {
        const qz::ReaderTurn::Scope turn;
        for (int i = 0; i < 4; ++i) {
            items.push_back(std::make_shared<StepItem>("short" + std::to_string(i), 3));
            provider.add(items.back());
        }
        supervisor.wakeUp();
        // Both workers were handed an item and wait for the turn before its first step.
        ASSERT_TRUE(eventually([&] { return qz::ReaderTurn::waiting() == 2; }));
        EXPECT_EQ(stepsOf(items), 0);
    }
    EXPECT_TRUE(eventually([&] { return stepsOf(items) == 12; }));
    supervisor.stop();
}

// Started while the reader has its turn, the supervisor neither launches its workers nor asks
// for work until the turn ends; a stop meanwhile ends it at once.
TEST(ReaderTurn, ASupervisorStartedDuringTheTurnBeginsAfterIt) {
    QueueProvider provider;
    auto item = std::make_shared<StepItem>("short", 3);
    provider.add(item);
    qz::MultiThreadSupervisor supervisor(&provider, 2);
    {
        const qz::ReaderTurn::Scope turn;
        supervisor.start();
        EXPECT_TRUE(supervisor.isRunning());
        // The loop waits for the turn before it makes its workers or asks for work.
        ASSERT_TRUE(eventually([&] { return qz::ReaderTurn::waiting() == 1; }));
        EXPECT_EQ(provider.calls.load(), 0);
        EXPECT_EQ(item->stepsRun, 0);
    }
    EXPECT_TRUE(eventually([&] { return item->stepsRun == 3; }));
    supervisor.stop();

    QueueProvider idle;
    qz::MultiThreadSupervisor stopped(&idle, 2);
    const qz::ReaderTurn::Scope turn;
    stopped.start();
    stopped.stop();
    EXPECT_EQ(idle.calls.load(), 0);
}

}  // namespace
