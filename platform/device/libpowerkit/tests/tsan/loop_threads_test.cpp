// The loop on its own thread while other threads add and remove timers and stop it.
#include <atomic>
#include <chrono>
#include <thread>

#include "powerkit_host.h"

namespace {

std::atomic<int> g_early{0}, g_removed{0}, g_late{0};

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
    ASSERT_EQ(loop_init(), 0);
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK);
    pthread_mutex_t mutex;
    pthread_mutex_init(&mutex, &attr);
    set_timer_mutex(&mutex);
    std::thread loop([] { loop_run(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // waiting without a limit
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(loop_add_timer(0, 10000, threadEarly, nullptr), 0);
    ASSERT_EQ(loop_add_timer(0, 50000, threadRemoved, nullptr), 0);
    ASSERT_EQ(loop_add_timer(0, 5000, threadReArm, nullptr), 0);
    EXPECT_EQ(loop_remove_timer(threadRemoved), threadRemoved);
    while (g_early == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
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
