// The hold on indexing until the reader's first page is out: a held supervisor neither launches
// its workers nor asks for work until the hold opens, answers a pause, a cancel, a reset and a
// stop meanwhile, and starts anyway once the hold's longest wait has passed.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "WorkTestSupport.h"
#include "qz/render/document/FirstPageHold.h"
#include "qz/render/document/MultiThreadSupervisor.h"
#include "qz/render/document/ReaderTurn.h"

namespace {

using namespace std::chrono_literals;
using worktest::eventually;
using worktest::QueueProvider;
using worktest::StepItem;

// A supervisor of two workers held by a hold that only the test opens.
class HeldSupervisor : public testing::Test {
  protected:
    void SetUp() override {
        item = std::make_shared<StepItem>("short", 3);
        provider.add(item);
        supervisor.holdFor(hold);
    }

    QueueProvider provider;
    std::shared_ptr<StepItem> item;
    std::shared_ptr<qz::FirstPageHold> hold = std::make_shared<qz::FirstPageHold>(false, 10min);
    qz::MultiThreadSupervisor supervisor{&provider, 2};
};

TEST_F(HeldSupervisor, StartsItsWorkOnlyOnceTheHoldOpens) {
    supervisor.start();
    EXPECT_TRUE(supervisor.isRunning());
    EXPECT_FALSE(supervisor.needsRestart());
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(provider.calls.load(), 0);
    EXPECT_EQ(item->stepsRun.load(), 0);
    hold->open();
    hold->open();  // opening again changes nothing
    EXPECT_TRUE(eventually([&] { return item->stepsRun.load() == 3; }));
    supervisor.stop();
}

// The reader's thread opens the hold in the middle of its turn without waking anyone: the
// supervisor sees it at its next look, and starts once the turn is over.
TEST_F(HeldSupervisor, AHoldOpenedWithoutWakingIsSeenAfterTheReadersTurn) {
    supervisor.start();
    {
        const qz::ReaderTurn::Scope turn;
        hold->openWithoutWaking();
        EXPECT_TRUE(hold->isOpen());
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(provider.calls.load(), 0);
    }
    EXPECT_TRUE(eventually([&] { return item->stepsRun.load() == 3; }));
    supervisor.stop();
}

// What a host asks before the reader's first page is out is kept for when the workers start.
TEST_F(HeldSupervisor, APauseBeforeTheHoldOpensHoldsTheWorkersUntilResumed) {
    supervisor.start();
    supervisor.pause(true);
    hold->open();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(item->stepsRun.load(), 0);
    supervisor.doWork();  // resumes
    EXPECT_TRUE(eventually([&] { return item->stepsRun.load() == 3; }));
    supervisor.stop();
}

TEST_F(HeldSupervisor, ACancelOrResetBeforeTheHoldOpensIsKept) {
    auto other = std::make_shared<StepItem>("other", 2);
    provider.add(other);
    supervisor.start();
    supervisor.cancel({item}, true);
    supervisor.reset();
    hold->open();
    EXPECT_TRUE(eventually([&] { return other->stepsRun.load() == 2; }));
    EXPECT_EQ(item->stepsRun.load(), 0);
    EXPECT_TRUE(item->isCancelled());
    supervisor.stop();
}

TEST_F(HeldSupervisor, AStopEndsTheWaitAtOnce) {
    supervisor.start();
    const auto before = std::chrono::steady_clock::now();
    supervisor.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1min);
    EXPECT_TRUE(supervisor.needsRestart());
    EXPECT_EQ(provider.calls.load(), 0);
    EXPECT_EQ(item->stepsRun.load(), 0);
}

// A host that never shows a page still gets its work done.
TEST(FirstPageHold, AHoldThatNeverOpensLetsTheWorkStartAfterItsLongestWait) {
    QueueProvider provider;
    auto item = std::make_shared<StepItem>("short", 3);
    provider.add(item);
    auto hold = std::make_shared<qz::FirstPageHold>(false, 10ms);
    qz::MultiThreadSupervisor supervisor(&provider, 2);
    supervisor.holdFor(hold);
    supervisor.start();
    EXPECT_TRUE(eventually([&] { return item->stepsRun.load() == 3; }));
    EXPECT_FALSE(hold->isOpen());
    supervisor.stop();

    // A wait returns at once on an open hold, and when interrupted.
    EXPECT_TRUE(qz::FirstPageHold(true, 10min).wait([] { return false; }));
    qz::FirstPageHold closed(false, 10min);
    EXPECT_FALSE(closed.wait([] { return true; }));
}

}  // namespace
