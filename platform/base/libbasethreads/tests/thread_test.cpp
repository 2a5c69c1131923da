// Starting, cancelling and joining threads (cancellation is outside the race checker's reach).
#include <basethreads.h>
#include <gtest/gtest.h>

#include <atomic>

#include "TestWait.h"

namespace {

class Counter : public Thread {
  public:
    std::atomic<int> loops{0};
    void run() override {
        for (;;) {
            ++loops;
            nanosleep(0, 1000000);
        }
    }
};

class Quick : public Thread {
  public:
    void run() override {}
};

TEST(Threads, StartRunCancelAndJoin) {
    Counter counter;
    EXPECT_FALSE(counter.is_running());
    counter.start();
    EXPECT_TRUE(testwait::until([&] { return counter.loops > 3; }));
    EXPECT_TRUE(counter.is_running());
    counter.cancel();
    EXPECT_EQ(counter.last_error(), 0);
    counter.join();
    EXPECT_FALSE(counter.is_running());
    Quick quick;
    quick.start();
    quick.join();
    EXPECT_FALSE(quick.is_running());
    Thread::join(0);
    Thread::join(Thread::current_id());  // never waits for itself
}

}  // namespace
