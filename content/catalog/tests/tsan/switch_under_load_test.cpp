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
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "catalog_fixture.h"
#include "catalog_host.h"

namespace {

std::string query(int port, const std::string& token) {
    const char* const everyTitle =
        "{\"type\":\"QueryRequest\",\"resultType\":\"indexer\",\"noCount\":true}";
    return ccattest::exchange(
        port, ccattest::postRequest("/query", everyTitle, "AuthToken: " + token + "\r\n"));
}

// Waits until `served` reaches `count`, with a bound that only a hang reaches.
bool servedAgain(const std::atomic<int>& served, int count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (served.load() < count) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(CatalogSwitchUnderLoad, RequestsAreServedOrTurnedAway) {
    const std::string token = "tsan-token-0123456789";
    const std::string root = ccattest::makeDeviceRoot(token);
    // The service runs until the process ends.
    ccattest::removeRootAtExit(root);
    const int port = ccattest::freePort();
    setenv("CCAT_TEST_PORT", std::to_string(port).c_str(), 1);
    CatalogContext* context = run_ccat();
    ASSERT_NE(context, nullptr);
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
        const std::string aside = root + "/var/local/cc/p" + std::to_string(i) + ".db";
        const std::string fresh = root + "/var/local/cc/p" + std::to_string(i + 1) + ".db";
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
