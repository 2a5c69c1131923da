// Many threads using the bus library at once: property calls, events, and handles coming and
// going, in-process and over a private bus.
#include <gtest/gtest.h>
#include <sipc.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestWait.h"
#include "private_bus.h"

namespace {

std::atomic<int> g_gets{0};

// The sum of the event parameters the listener has received, and the wait for it.
std::mutex g_eventsLock;
std::condition_variable g_eventsChanged;
int g_events = 0;

SipcStatus countGet(SipcHandleStruct*, const char*, int* value, void*) {
    *value = ++g_gets;
    return sipcErrNone;
}

void countEvent(SipcHandleStruct*, const char*, SipcEventHandleStruct* event, void*) {
    int v = 0;
    if (SipcGetIntParam(event, &v) != sipcErrNone) return;
    {
        std::lock_guard<std::mutex> hold(g_eventsLock);
        g_events += v;
    }
    g_eventsChanged.notify_all();
}

void hammer(bool overBus) {
    std::unique_ptr<sipc_testing::PrivateBus> bus;
    if (overBus) bus = std::make_unique<sipc_testing::PrivateBus>();
    g_gets = 0;
    {
        std::lock_guard<std::mutex> hold(g_eventsLock);
        g_events = 0;
    }
    SipcHandleStruct* server = SipcOpen("com.vexo33.counter");
    ASSERT_NE(server, nullptr);
    ASSERT_EQ(SipcRegisterIntProperty(server, "n", countGet, nullptr, nullptr), 0u);
    SipcHandleStruct* listener = SipcOpen("com.vexo33.listener");
    ASSERT_EQ(SipcSubscribeExt(listener, "com.vexo33.counter", "tick", countEvent, nullptr), 0u);

    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            SipcHandleStruct* client = SipcOpenNoName();
            std::string own = "com.vexo33.churn" + std::to_string(t);
            for (int i = 0; i < kRounds; ++i) {
                int v = 0;
                if (SipcGetIntProperty(client, "com.vexo33.counter", "n", &v) != 0) ++failures;
                if (SipcCreateAndSendEventWithParameters(server, "tick", "%d", 1) != 0) ++failures;
                SipcHandleStruct* churn = SipcOpen(own.c_str());
                if (!churn) ++failures;
                SipcClose(churn);
            }
            SipcClose(client);
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(g_gets.load(), kThreads * kRounds);
    {
        std::unique_lock<std::mutex> hold(g_eventsLock);
        EXPECT_TRUE(
            testwait::on(g_eventsChanged, hold, [] { return g_events >= kThreads * kRounds; }))
            << g_events << " events arrived";
        EXPECT_EQ(g_events, kThreads * kRounds);
    }
    SipcClose(listener);
    SipcClose(server);
}

}  // namespace

TEST(BusConcurrency, InProcess) {
    hammer(false);
}

TEST(BusConcurrency, OverThePrivateBus) {
    hammer(true);
}

// GLib and GIO are not built with the race checker: the memory calls they make (their slice
// allocator clearing a block its worker thread hands back) carry no synchronisation it can see.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libglib-2.0.so.0\ncalled_from_lib:libgobject-2.0.so.0\n"
           "called_from_lib:libgio-2.0.so.0\n";
}
