// Requests to the catalog's loopback endpoint: one HTTP/1.1 POST per request, with the session
// token in "AuthToken". The port is 9101; SCANCLIENT_CATALOG_PORT moves it (tests).
#include "catalog_post.h"

#include <civetweb.h>
#include <deviceutil.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kCatalogHost = "127.0.0.1";
constexpr const char* kCatalogUri = "http://127.0.0.1:9101/";
constexpr int kCatalogPort = 9101;
constexpr int kReplyTimeoutMs = 60000;
constexpr size_t kReplyLimit = 64 * 1024 * 1024;

int catalogPort() {
    const char* text = getenv("SCANCLIENT_CATALOG_PORT");
    if (!text || !*text) return kCatalogPort;
    char* end = nullptr;
    const long port = strtol(text, &end, 10);
    return *end == '\0' && port > 0 && port < 65536 ? static_cast<int>(port) : kCatalogPort;
}

struct ConnectionCloser {
    void operator()(mg_connection* connection) const { mg_close_connection(connection); }
};
using Connection = std::unique_ptr<mg_connection, ConnectionCloser>;

struct TokenFree {
    void operator()(char* text) const { free(text); }
};

bool sendRequest(mg_connection* connection, const std::string& path, const std::string& body,
                 const char* token) {
    const int head = mg_printf(connection,
                               "POST %s HTTP/1.1\r\nHost: %s\r\nAuthToken: %s\r\n"
                               "Content-Type: application/json\r\nContent-Length: %zu\r\n"
                               "Connection: close\r\n\r\n",
                               path.c_str(), kCatalogHost, token, body.size());
    return head > 0 && (body.empty() || mg_write(connection, body.data(), body.size()) > 0);
}

std::optional<std::string> readReply(mg_connection* connection) {
    std::string reply;
    char buffer[8192];
    for (int n; (n = mg_read(connection, buffer, sizeof buffer)) > 0;) {
        reply.append(buffer, static_cast<size_t>(n));
        if (reply.size() > kReplyLimit) return std::nullopt;
    }
    return reply;
}

}  // namespace

namespace scanclient {

std::optional<std::string> postToCatalog(const std::string& path, const std::string& body) {
    std::unique_ptr<char, TokenFree> token(get_vexo33_session_token());
    if (!token) return std::nullopt;
    static const unsigned initialised = mg_init_library(0);
    (void)initialised;
    char error[256] = "";
    Connection connection(mg_connect_client(kCatalogHost, catalogPort(), 0, error, sizeof error));
    if (!connection || !sendRequest(connection.get(), path, body, token.get())) return std::nullopt;
    if (mg_get_response(connection.get(), error, sizeof error, kReplyTimeoutMs) < 0)
        return std::nullopt;
    const mg_response_info* info = mg_get_response_info(connection.get());
    if (!info || info->status_code < 200 || info->status_code > 299) return std::nullopt;
    return readReply(connection.get());
}

std::optional<std::string> catalogPathOf(const char* uri) {
    const size_t length = strlen(kCatalogUri);
    if (!uri || strncmp(uri, kCatalogUri, length) != 0) return std::nullopt;
    return std::string(uri + length - 1);
}

}  // namespace scanclient
