// Property requests from several bus clients at once reach the chrome's main loop intact.
#include <fluvan.h>
#include <gtest/gtest.h>

#include "TestWaitGlib.h"

#include <string>
#include <thread>
#include <vector>

extern "C" {
uint32_t g_vexo33_log_mask = 0x0fff0000u;
}

namespace {

constexpr const char* kTsanService = "com.vexo33.fluvan.tsan";

TEST(MessagingThreads, ConcurrentRequestsAllArriveOnTheMainLoop) {
    fluvanCaseInit();
    initSipcInterface(kTsanService);
    FluvanCase* bar = fluvanCaseGetOrCreate("default_status_bar", 1);
    constexpr int kClients = 4;
    constexpr int kEach = 10;
    std::vector<std::thread> clients;
    for (int t = 0; t < kClients; ++t) {
        clients.emplace_back([t] {
            std::string name = "com.vexo33.tsanpeer" + std::to_string(t);
            SipcHandleStruct* h = SipcOpen(name.c_str());
            for (int i = 0; i < kEach; ++i) {
                std::string v = "{\"c\":" + std::to_string(t) + ",\"i\":" + std::to_string(i) + "}";
                SipcSetStringProperty(h, kTsanService, "activityIndicator", v.c_str());
            }
            SipcClose(h);
        });
    }
    testwait::pumping(
        [&] { return g_queue_get_length(bar->pendingClientParams) >= kClients * kEach; });
    for (auto& c : clients) c.join();
    testwait::drainMainContext();
    EXPECT_EQ(g_queue_get_length(bar->pendingClientParams), static_cast<guint>(kClients * kEach));
    cleanupSipcInterface();
    fluvanCaseCleanup();
}

}  // namespace

// GLib and GDK are not built with the race checker: a main-loop source made on the bus thread
// and run on the main thread carries no synchronisation it can see.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libglib-2.0.so.0\ncalled_from_lib:libgobject-2.0.so.0\n"
           "called_from_lib:libgdk-x11-2.0.so.0\n";
}
