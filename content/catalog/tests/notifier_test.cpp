// The "updated" notifier on a clock the test moves: the first change is told at once, changes
// within the delay after a notice wait for one notice when it ends.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "ccat_internal.h"

namespace {

std::atomic<int64_t> g_notifierMicros{1000000000};
std::atomic<int> g_notices{0};

int64_t testClockMicros(bool* ok) {
    *ok = true;
    return g_notifierMicros.load();
}

void countNotice(SipcHandleStruct*, const char*, SipcEventHandleStruct*, void*) {
    ++g_notices;
}

// Waits for a condition with a bound no healthy run comes near.
bool notifierEventually(const std::function<bool()>& holds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!holds()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(ChangeNotifier, ChangesWithinTheDelayWaitForOneNoticeWhenItEnds) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The notifier's thread runs for the life of the process, as the service's does.
    auto* notifier = new ccat::ChangeNotifier;
    notifier->readFd = fds[0];
    notifier->handle = SipcOpen("com.vexo33.notifiertest");
    SipcHandleStruct* listener = SipcOpen("com.vexo33.notifierlistener");
    SipcSubscribeExt(listener, "com.vexo33.notifiertest", "updated", countNotice, nullptr);
    notifier->clockMicros = testClockMicros;
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, nullptr, ccat::changeNotifierMain, notifier), 0);
    pthread_detach(thread);
    auto change = [&] { ASSERT_EQ(write(fds[1], "X", 1), 1); };
    auto taken = [&] {
        int unread = -1;
        return ioctl(fds[0], FIONREAD, &unread) == 0 && unread == 0;
    };

    change();
    ASSERT_TRUE(notifierEventually([] { return g_notices.load() == 1; }));
    // Three more changes while the clock stands: read, and held back.
    change();
    change();
    change();
    ASSERT_TRUE(notifierEventually(taken));
    g_notifierMicros += 2999999;
    EXPECT_EQ(g_notices.load(), 1);
    // The delay (3 s) ends: one notice for the three, without a further change.
    g_notifierMicros += 1;
    ASSERT_TRUE(notifierEventually([] { return g_notices.load() >= 2; }));
    EXPECT_EQ(g_notices.load(), 2);
    // Long after, a change is told at once again.
    g_notifierMicros += 60000000;
    change();
    ASSERT_TRUE(notifierEventually([] { return g_notices.load() >= 3; }));
    EXPECT_EQ(g_notices.load(), 3);
    SipcClose(listener);
}

}  // namespace
