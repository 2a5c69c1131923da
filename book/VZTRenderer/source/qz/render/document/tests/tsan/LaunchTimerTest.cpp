// The launch timer: a launch runs on the timer's thread once it is due and not before, or at
// the first look at which it is ready, taken back it never runs, several run in the order they
// fall due, and a timer going away drops what is still pending.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "WorkTestSupport.h"
#include "qz/render/document/LaunchTimer.h"

namespace {

using namespace std::chrono_literals;
using TimerClock = qz::LaunchTimer::Clock;
using worktest::eventually;

TEST(LaunchTimer, RunsALaunchOnItsOwnThreadOnceItIsDue) {
    qz::LaunchTimer timer;
    std::atomic<bool> ran{false};
    std::thread::id ranOn;
    TimerClock::time_point ranAt;
    const auto due = TimerClock::now() + 30ms;
    EXPECT_NE(timer.schedule(due,
                             [&] {
                                 ranOn = std::this_thread::get_id();
                                 ranAt = TimerClock::now();
                                 ran = true;
                             }),
              0u);
    EXPECT_EQ(timer.pendingCount(), 1u);
    ASSERT_TRUE(eventually([&] { return ran.load(); }));
    EXPECT_GE(ranAt, due);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(timer.pendingCount(), 0u);
}

// A launch that waits for a flag runs at the first look after the flag is set, long before it
// is due; one taken back never runs, and its flag is no longer looked at.
TEST(LaunchTimer, AReadyLaunchRunsAtTheNextLookAndATakenOneNever) {
    qz::LaunchTimer timer;
    std::atomic<bool> flag{false};
    std::atomic<int> looks{0};
    std::atomic<int> early{0};
    std::atomic<int> late{0};
    auto ready = [&] {
        ++looks;
        return flag.load();
    };
    const uint64_t waiting = timer.schedule(
        TimerClock::now() + 10min, [&] { ++early; }, ready, 2ms);
    const uint64_t taken = timer.schedule(
        TimerClock::now() + 10ms, [&] { ++late; }, ready, 1ms);
    const auto launch = timer.take(taken);
    ASSERT_TRUE(launch);
    EXPECT_FALSE(timer.take(taken));
    ASSERT_TRUE(eventually([&] { return looks.load() >= 2; }));
    EXPECT_EQ(early.load(), 0);
    flag = true;
    ASSERT_TRUE(eventually([&] { return early.load() == 1; }));
    EXPECT_FALSE(timer.take(waiting));  // it has run
    const int looked = looks.load();
    // A launch of the test's own, due after the taken one was and after a look would have come:
    // the timer goes by due time, so what it was going to do before has been done once it runs.
    auto marked = std::make_shared<std::promise<void>>();
    std::future<void> markerRan = marked->get_future();
    timer.schedule(TimerClock::now() + 10ms, [marked] { marked->set_value(); });
    ASSERT_EQ(markerRan.wait_for(testwait::kHangGuard), std::future_status::ready);
    EXPECT_EQ(late.load(), 0);
    EXPECT_EQ(looks.load(), looked);  // nothing is looked at once nothing waits
    launch();                         // the taken job is the caller's to run
    EXPECT_EQ(late.load(), 1);
}

// The numbers launches note as they run, in that order.
class RunOrder {
  public:
    std::function<void()> note(int n) {
        return [this, n] {
            std::lock_guard<std::mutex> guard(lock_);
            order_.push_back(n);
        };
    }
    // Waits until `count` launches have run (taken launches run after they leave the pending
    // list) and gives their order.
    std::vector<int> after(size_t count) {
        eventually([&] {
            std::lock_guard<std::mutex> guard(lock_);
            return order_.size() >= count;
        });
        std::lock_guard<std::mutex> guard(lock_);
        return order_;
    }

  private:
    std::mutex lock_;
    std::vector<int> order_;
};

TEST(LaunchTimer, LaunchesRunInTheOrderTheyFallDue) {
    qz::LaunchTimer timer;
    RunOrder order;
    const auto now = TimerClock::now();
    timer.schedule(now + 40ms, order.note(3));
    timer.schedule(now + 10ms, order.note(1));
    timer.schedule(now + 25ms, order.note(2));
    EXPECT_EQ(order.after(3), (std::vector<int>{1, 2, 3}));
}

// A timer's thread that comes late finds several launches due at once: they run in the order
// they fell due, not in the order they were scheduled.
TEST(LaunchTimer, LaunchesFoundDueTogetherRunInTheOrderTheyFellDue) {
    qz::LaunchTimer timer;
    RunOrder order;
    // A launch holds the timer's thread until the others are all due.
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    timer.schedule(TimerClock::now(), [&] {
        holding = true;
        while (!release.load()) std::this_thread::yield();
    });
    ASSERT_TRUE(eventually([&] { return holding.load(); }));
    const auto now = TimerClock::now();
    timer.schedule(now - 10ms, order.note(3));
    timer.schedule(now - 40ms, order.note(1));
    timer.schedule(now - 25ms, order.note(2));
    timer.schedule(now - 10ms, order.note(4));
    release = true;
    EXPECT_EQ(order.after(4), (std::vector<int>{1, 2, 3, 4}));
}

TEST(LaunchTimer, ATimerGoingAwayDropsWhatIsPending) {
    std::atomic<int> runs{0};
    {
        qz::LaunchTimer timer;
        timer.schedule(TimerClock::now() + 10min, [&] { ++runs; });
        // A launch that throws leaves the timer's thread going.
        timer.schedule(TimerClock::now(), [] { throw std::runtime_error("no thread"); });
        timer.schedule(TimerClock::now() + 5ms, [&] { ++runs; });
        ASSERT_TRUE(eventually([&] { return runs.load() == 1; }));
    }
    EXPECT_EQ(runs.load(), 1);
}

}  // namespace
