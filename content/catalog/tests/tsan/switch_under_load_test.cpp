// Requests on the endpoint's worker threads while the host switches profiles: every request is
// either served or turned away with "DB Re-Initializing", never served from a half-swapped
// catalog.
#include <arpa/inet.h>
#include <contentcatalog.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "TestWait.h"
#include "catalog_fixture.h"
#include "catalog_host.h"

namespace {

std::string query(int port, const std::string& token) {
    const char* const everyTitle =
        "{\"type\":\"QueryRequest\",\"resultType\":\"indexer\",\"noCount\":true}";
    return ccattest::exchange(
        port, ccattest::postRequest("/query", everyTitle, "AuthToken: " + token + "\r\n"));
}

// Waits until `served` reaches `count`.
bool servedAgain(const std::atomic<int>& served, int count) {
    return testwait::until([&] { return served.load() >= count; });
}

const char* const kSwitchToken = "tsan-token-0123456789";

// The service starts once and runs until the process ends; a repeated run of the test uses it.
struct RunningCatalog {
    std::string root;
    int port = 0;
    CatalogContext* context = nullptr;
};

const RunningCatalog& runningCatalog() {
    static const RunningCatalog running = [] {
        RunningCatalog started;
        started.root = ccattest::makeDeviceRoot(kSwitchToken);
        ccattest::removeRootAtExit(started.root);
        started.port = ccattest::freePort();
        setenv("CCAT_TEST_PORT", std::to_string(started.port).c_str(), 1);
        started.context = run_ccat();
        return started;
    }();
    return running;
}

TEST(CatalogSwitchUnderLoad, RequestsAreServedOrTurnedAway) {
    const std::string token = kSwitchToken;
    const RunningCatalog& running = runningCatalog();
    const std::string& root = running.root;
    const int port = running.port;
    CatalogContext* context = running.context;
    ASSERT_NE(context, nullptr);
    // Each run's catalogs carry its number, so no run meets another's files.
    static int run = 0;
    const std::string prefix = root + "/var/local/cc/r" + std::to_string(++run) + "p";
    std::atomic<bool> stop{false};
    std::atomic<int> served{0}, refused{0}, other{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 3; ++i)
        clients.emplace_back([&] {
            while (!stop.load()) {
                std::string reply = query(port, token);
                if (reply.rfind("HTTP/1.1 200 OK", 0) == 0)
                    ++served;
                else if (reply.find("DB Re-Initializing") != std::string::npos)
                    ++refused;
                else
                    ++other;
            }
        });
    for (int i = 0; i < 4; ++i) {
        const std::string aside = prefix + std::to_string(i) + ".db";
        const std::string fresh = prefix + std::to_string(i + 1) + ".db";
        EXPECT_EQ(re_init_db_data(context, aside.c_str(), fresh.c_str(), "p"), 0);
        // The clients are served from the new catalog before the next switch.
        EXPECT_TRUE(servedAgain(served, served.load() + 3));
    }
    stop = true;
    for (auto& t : clients) t.join();
    EXPECT_GT(served.load(), 0);
    EXPECT_EQ(other.load(), 0);
}

}  // namespace
