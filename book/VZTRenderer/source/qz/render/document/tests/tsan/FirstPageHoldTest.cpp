// The hold on indexing until the reader's first page is out: a held supervisor neither launches
// its workers nor asks for work until the hold opens, answers a pause, a cancel, a reset and a
// stop meanwhile, and starts anyway once the hold's longest wait has passed; the launches that
// wait for a hold.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "WatchedSupervisor.h"
#include "WorkTestSupport.h"
#include "qz/render/document/FirstPageHold.h"
#include "qz/render/document/LaunchTimer.h"
#include "qz/render/document/MultiThreadSupervisor.h"
#include "qz/render/document/ReaderTurn.h"

namespace {

using namespace std::chrono_literals;
using worktest::eventually;
using worktest::QueueProvider;
using worktest::StepItem;
using worktest::WatchedSupervisor;

// Has the timer run a launch due now and waits for it: what the timer had to launch by now has
// been launched, or looked at and left waiting, by then.
bool timerCaughtUp(qz::LaunchTimer& timer) {
    for (int round = 0; round < 2; ++round) {  // the second round comes after the first's batch
        auto ran = std::make_shared<std::promise<void>>();
        std::future<void> done = ran->get_future();
        if (timer.schedule(qz::LaunchTimer::Clock::now(), [ran] { ran->set_value(); }) == 0)
            return false;
        if (done.wait_for(testwait::kHangGuard) != std::future_status::ready) return false;
    }
    return true;
}

// A supervisor of two workers held by a hold that only the test opens, launched by a timer of
// the test's own.
class HeldSupervisor : public testing::Test {
  protected:
    void SetUp() override {
        item = std::make_shared<StepItem>("short", 3);
        provider.add(item);
        supervisor.holdFor(hold);
    }

    qz::LaunchTimer timer;
    QueueProvider provider;
    std::shared_ptr<StepItem> item;
    std::shared_ptr<qz::FirstPageHold> hold =
        std::make_shared<qz::FirstPageHold>(false, 10min, &timer);
    WatchedSupervisor supervisor{&provider, 2};
};

TEST_F(HeldSupervisor, StartsItsWorkOnlyOnceTheHoldOpens) {
    supervisor.start();
    EXPECT_TRUE(supervisor.isRunning());
    EXPECT_FALSE(supervisor.needsRestart());
    // Its launch waits in the timer, which has looked and left it there: no loop runs.
    ASSERT_TRUE(timerCaughtUp(timer));
    EXPECT_EQ(timer.pendingCount(), 1u);
    EXPECT_EQ(provider.calls.load(), 0);
    EXPECT_EQ(item->stepsRun.load(), 0);
    hold->open();
    hold->open();  // opening again changes nothing
    EXPECT_TRUE(eventually([&] { return item->stepsRun.load() == 3; }));
    supervisor.stop();
}

// The reader's thread opens the hold in the middle of its turn without waking anyone: the
// launch timer launches the supervisor shortly after, which starts once the turn is over.
TEST_F(HeldSupervisor, AHoldOpenedWithoutWakingIsSeenAfterTheReadersTurn) {
    supervisor.start();
    {
        const qz::ReaderTurn::Scope turn;
        hold->openWithoutWaking();
        EXPECT_TRUE(hold->isOpen());
        // The timer has seen the opening and launched the loop, which waits for the turn.
        EXPECT_TRUE(eventually([&] { return timer.pendingCount() == 0; }));
        ASSERT_TRUE(timerCaughtUp(timer));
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
    // The loop has made both workers, paused: they take no step until resumed.
    EXPECT_TRUE(
        eventually([&] { return supervisor.allMadeAndIn(2, qz::WorkerState::Paused); }));
    EXPECT_EQ(item->stepsRun.load(), 0);
    supervisor.doWork();  // resumes
    EXPECT_TRUE(eventually([&] { return item->stepsRun.load() == 3; }));
    supervisor.stop();
}

// The loop makes the workers once launched: a pause or a resume while it makes them reaches
// them all, so the last word holds.
TEST_F(HeldSupervisor, PausesAndResumesAroundTheLaunchEndWithTheLastWord) {
    auto longer = std::make_shared<StepItem>("longer", 400, 1ms);
    provider.add(longer);
    supervisor.start();
    std::atomic<bool> opened{false};
    std::thread host([&] {
        for (int i = 0; i < 200 && !opened.load(); ++i) {
            supervisor.pause(false);
            supervisor.doWork();  // resumes
        }
        supervisor.pause(false);
    });
    hold->open();
    opened = true;
    host.join();
    // A step in progress ends, then each worker stands still until resumed.
    EXPECT_TRUE(
        eventually([&] { return supervisor.allMadeAndIn(2, qz::WorkerState::Paused); }))
        << "paused last: every worker pauses";
    const int stepped = longer->stepsRun.load();
    EXPECT_TRUE(supervisor.allMadeAndIn(2, qz::WorkerState::Paused));
    EXPECT_EQ(longer->stepsRun.load(), stepped) << "paused last: no worker steps on";
    supervisor.doWork();
    EXPECT_TRUE(eventually([&] { return longer->stepsRun.load() == 400; }));
    EXPECT_EQ(item->stepsRun.load(), 3);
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
    auto stopped = std::async(std::launch::async, [&] { supervisor.stop(); });
    EXPECT_EQ(stopped.wait_for(testwait::kHangGuard), std::future_status::ready);
    stopped.get();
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
}

// A stopped supervisor whose loop never ran leaves nothing behind for the hold to launch, and
// starts again, held as before, when asked.
TEST_F(HeldSupervisor, AStopWithdrawsTheLaunchAndAStartAfterItHoldsAgain) {
    supervisor.start();
    supervisor.stop();
    hold->open();
    // Nothing waits in the timer to start a loop.
    ASSERT_TRUE(timerCaughtUp(timer));
    EXPECT_EQ(timer.pendingCount(), 0u);
    EXPECT_EQ(provider.calls.load(), 0);
    EXPECT_TRUE(supervisor.needsRestart());

    auto again = std::make_shared<qz::FirstPageHold>(false, 10min, &timer);
    qz::MultiThreadSupervisor next(&provider, 2);
    next.holdFor(again);
    next.start();
    next.start();  // a second start changes nothing
    ASSERT_TRUE(timerCaughtUp(timer));
    EXPECT_EQ(timer.pendingCount(), 1u);
    EXPECT_EQ(provider.calls.load(), 0);
    again->openWithoutWaking();
    EXPECT_TRUE(eventually([&] { return item->stepsRun.load() == 3; }));
    next.stop();
    EXPECT_TRUE(next.needsRestart());
}

// Launches wait for the hold: run once on opening (on the opener's thread with open, on the
// timer's shortly after with openWithoutWaking), at once on an open hold, never once withdrawn.
TEST(FirstPageHold, LaunchesRunOnceWhenTheHoldOpens) {
    qz::LaunchTimer timer;
    std::atomic<int> runs{0};
    auto count = [&] { ++runs; };

    qz::FirstPageHold open(true, 10min, &timer);
    EXPECT_EQ(open.launchWhenOpen(count), 0u);
    EXPECT_EQ(runs.load(), 1);

    qz::FirstPageHold byHost(false, 10min, &timer);
    const uint64_t first = byHost.launchWhenOpen(count);
    const uint64_t withdrawn = byHost.launchWhenOpen(count);
    EXPECT_NE(first, 0u);
    EXPECT_TRUE(byHost.withdraw(withdrawn));
    EXPECT_FALSE(byHost.withdraw(withdrawn));
    ASSERT_TRUE(timerCaughtUp(timer));
    EXPECT_EQ(timer.pendingCount(), 1u);
    EXPECT_EQ(runs.load(), 1);
    byHost.open();
    EXPECT_EQ(runs.load(), 2);  // on this thread, before open returns
    byHost.open();
    EXPECT_FALSE(byHost.withdraw(first));

    qz::FirstPageHold byReader(false, 10min, &timer);
    byReader.launchWhenOpen(count);
    byReader.openWithoutWaking();
    EXPECT_TRUE(eventually([&] { return runs.load() == 3; }));
    EXPECT_EQ(timer.pendingCount(), 0u);
    ASSERT_TRUE(timerCaughtUp(timer));
    EXPECT_EQ(runs.load(), 3);
}

}  // namespace
