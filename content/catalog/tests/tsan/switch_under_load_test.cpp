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

#include "catalog_fixture.h"

extern "C" {
void search(SearchBridgeRequest*, unsigned char*) {}
void free_search_jni_content(SearchBridgeRequest*) {}
void index_title(const char*, const char*, const char*, const char*, const char*, const char*, int,
                 unsigned char*) {}
void delete_title(const char*, unsigned char*) {}
char* get_unicode_normalized_metadata(const char*, const char*) {
    return nullptr;
}
char* unicode_normalized_words_for_search_term(const char*) {
    return nullptr;
}
void delete_downloaded_item(const char*, const char*, const char*, const char*, const char*,
                            const char*) {}
}

namespace {

int freePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

std::string query(int port, const std::string& token) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        const std::string request =
            "POST /query HTTP/1.1\r\nHost: x\r\nConnection: close\r\nAuthToken: " + token +
            "\r\nContent-Length: 0\r\n\r\n";
        (void)!send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[4096];
        for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, n);
    }
    close(fd);
    return reply;
}

TEST(CatalogSwitchUnderLoad, RequestsAreServedOrTurnedAway) {
    const std::string token = "tsan-token-0123456789";
    const std::string root = ccattest::makeDeviceRoot(token);
    const int port = freePort();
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
        usleep(50000);
    }
    stop = true;
    for (auto& t : clients) t.join();
    EXPECT_GT(served.load(), 0);
    EXPECT_EQ(other.load(), 0);
}

}  // namespace
