// The "updated" notifier on a clock the test moves: the first change is told at once, changes
// within the delay after a notice wait for one notice when it ends, and a notifier told to stop
// ends.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <thread>

#include "TestWait.h"
#include "ccat_internal.h"

namespace {

std::atomic<int64_t> g_notifierMicros{1000000000};
// Every pass of the notifier over a pending change reads the clock twice: for its decision, then
// for the wait that follows a decision to hold the change. Idle, it reads nothing.
std::atomic<int> g_notifierClockReads{0};
std::atomic<int> g_notices{0};
std::atomic<int> g_noticeMarkers{0};

int64_t testClockMicros(bool* ok) {
    *ok = true;
    ++g_notifierClockReads;
    return g_notifierMicros.load();
}

void countNotice(SipcHandleStruct*, const char*, SipcEventHandleStruct*, void*) {
    ++g_notices;
}

void countNoticeMarker(SipcHandleStruct*, const char*, SipcEventHandleStruct*, void*) {
    ++g_noticeMarkers;
}

// Waits for a condition with a bound no healthy run comes near.
bool notifierEventually(const std::function<bool()>& holds) {
    return testwait::until(holds);
}

TEST(ChangeNotifier, ChangesWithinTheDelayWaitForOneNoticeWhenItEnds) {
    // Each run has a notifier and names of its own.
    static int run = 0;
    const std::string service = "com.vexo33.notifiertest" + std::to_string(++run);
    g_notices = 0;
    g_noticeMarkers = 0;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    auto* notifier = new ccat::ChangeNotifier;
    notifier->readFd = fds[0];
    notifier->handle = SipcOpen(service.c_str());
    SipcHandleStruct* markers = SipcOpen((service + "marker").c_str());
    SipcHandleStruct* listener = SipcOpen((service + "listener").c_str());
    ASSERT_NE(notifier->handle, nullptr);
    ASSERT_NE(markers, nullptr);
    SipcSubscribeExt(listener, service.c_str(), "updated", countNotice, nullptr);
    SipcSubscribeExt(listener, (service + "marker").c_str(), "marker", countNoticeMarker, nullptr);
    notifier->clockMicros = testClockMicros;
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, nullptr, ccat::changeNotifierMain, notifier), 0);
    // One write, read by the notifier in one go.
    auto change = [&](const char* notices) {
        ASSERT_EQ(write(fds[1], notices, strlen(notices)), static_cast<ssize_t>(strlen(notices)));
    };
    // Makes a change and waits until the notifier has decided to hold it (or, wrongly, told it).
    auto heldChange = [&](const char* notices) {
        const int reads = g_notifierClockReads.load();
        const int told = g_notices.load();
        change(notices);
        return notifierEventually([reads, told] {
            return g_notifierClockReads.load() >= reads + 2 || g_notices.load() > told;
        });
    };
    // The notices delivered so far: a marker sent now comes after every notice sent before.
    auto noticesSoFar = [&] {
        const int sent = g_noticeMarkers.load();
        SipcCreateAndSendEvent(markers, "marker");
        EXPECT_TRUE(notifierEventually([sent] { return g_noticeMarkers.load() > sent; }));
        return g_notices.load();
    };

    change("X");
    ASSERT_TRUE(notifierEventually([] { return g_notices.load() >= 1; }));
    // Three more changes while the clock stands: held back.
    ASSERT_TRUE(heldChange("XXX"));
    EXPECT_EQ(noticesSoFar(), 1);
    // A microsecond before the delay (3 s) ends: still held.
    g_notifierMicros += 2999999;
    ASSERT_TRUE(heldChange("X"));
    EXPECT_EQ(noticesSoFar(), 1);
    // The delay ends: one notice for all of them, without a further change.
    g_notifierMicros += 1;
    ASSERT_TRUE(notifierEventually([] { return g_notices.load() >= 2; }));
    EXPECT_EQ(noticesSoFar(), 2);
    // A change right after that notice waits for the next delay.
    ASSERT_TRUE(heldChange("X"));
    EXPECT_EQ(noticesSoFar(), 2);
    // Long after, a change is told at once again, together with the one held.
    g_notifierMicros += 60000000;
    change("X");
    ASSERT_TRUE(notifierEventually([] { return g_notices.load() >= 3; }));
    EXPECT_EQ(noticesSoFar(), 3);
    // Told to stop while it holds a change, the notifier ends at the next notice without
    // telling the change.
    ASSERT_TRUE(heldChange("X"));
    notifier->stopping.store(true);
    change("X");
    timespec guard{};
    clock_gettime(CLOCK_REALTIME, &guard);
    guard.tv_sec += 30;
    ASSERT_EQ(pthread_timedjoin_np(thread, nullptr, &guard), 0);
    EXPECT_EQ(noticesSoFar(), 3);
    SipcClose(listener);
    SipcClose(markers);
    SipcClose(notifier->handle);
    close(fds[0]);
    close(fds[1]);
    delete notifier;
}

}  // namespace
