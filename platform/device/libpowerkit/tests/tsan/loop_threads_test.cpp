// The loop on its own thread while other threads add and remove timers and stop it.
#include <atomic>
#include <chrono>
#include <thread>

#include "TestWait.h"
#include "powerkit_host.h"

namespace {

std::atomic<int> g_first{0}, g_early{0}, g_removed{0}, g_late{0}, g_last{0};

void threadFirst(void*) {
    ++g_first;
}
void threadLast(void*) {
    ++g_last;
}

void threadEarly(void*) {
    ++g_early;
}
void threadRemoved(void*) {
    ++g_removed;
}
void threadReArm(void*) {
    ++g_late;
    if (g_late < 3) loop_add_timer(0, 2000, threadReArm, nullptr);
}

TEST(LoopThreads, TimersFromOtherThreadsWhileTheLoopWaits) {
    for (auto* count : {&g_first, &g_early, &g_removed, &g_late, &g_last}) *count = 0;
    ASSERT_EQ(loop_init(), 0);
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK);
    pthread_mutex_t mutex;
    pthread_mutex_init(&mutex, &attr);
    set_timer_mutex(&mutex);
    std::thread loop([] { loop_run(); });
    // Once its first timer has run the loop has none left and waits without a limit.
    ASSERT_EQ(loop_add_timer(0, 1000, threadFirst, nullptr), 0);
    ASSERT_TRUE(testwait::until([] { return g_first == 1; }));
    ASSERT_EQ(loop_add_timer(0, 10000, threadEarly, nullptr), 0);
    ASSERT_EQ(loop_add_timer(0, 50000, threadRemoved, nullptr), 0);
    ASSERT_EQ(loop_add_timer(0, 5000, threadReArm, nullptr), 0);
    EXPECT_EQ(loop_remove_timer(threadRemoved), threadRemoved);
    // Timers run in the order they fall due: the removed one would have run before the last.
    ASSERT_EQ(loop_add_timer(0, 60000, threadLast, nullptr), 0);
    ASSERT_TRUE(testwait::until([] { return g_last == 1; }));
    loop_stop();
    loop.join();
    EXPECT_EQ(g_early.load(), 1);
    EXPECT_EQ(g_removed.load(), 0);
    EXPECT_EQ(g_late.load(), 3);
    SpipClose(g_hSigPipe);
    g_hSigPipe = nullptr;
    pthread_mutex_destroy(&mutex);
}

}  // namespace
