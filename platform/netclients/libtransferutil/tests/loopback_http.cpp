// The loopback HTTP server of the tests.
#include "loopback_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace tmd_testing {

LoopbackHttp::LoopbackHttp(std::string body) : body_(std::move(body)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(listener_, 8);
    socklen_t len = sizeof addr;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
}

LoopbackHttp::~LoopbackHttp() {
    stop_ = true;
    shutdown(listener_, SHUT_RDWR);  // wakes the server's wait for a connection
    thread_.join();
    close(listener_);
}

std::string LoopbackHttp::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string LoopbackHttp::lastRequestBody() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastBody_;
}

void LoopbackHttp::serve() {
    while (!stop_) {
        pollfd pfd{listener_, POLLIN, 0};
        if (poll(&pfd, 1, -1) <= 0 || stop_) continue;
        int conn = accept(listener_, nullptr, nullptr);
        if (conn < 0) continue;
        std::string request;
        char buffer[4096];
        size_t headerEnd = std::string::npos;
        size_t wanted = 0;
        while (true) {
            ssize_t n = recv(conn, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<size_t>(n));
            if (headerEnd == std::string::npos) {
                headerEnd = request.find("\r\n\r\n");
                if (headerEnd == std::string::npos) continue;
                size_t at = request.find("Content-Length: ");
                wanted = at != std::string::npos && at < headerEnd
                             ? static_cast<size_t>(strtoul(request.c_str() + at + 16, nullptr, 10))
                             : 0;
            }
            if (request.size() >= headerEnd + 4 + wanted) break;
        }
        if (headerEnd != std::string::npos) {
            std::lock_guard<std::mutex> lock(mutex_);
            lastBody_ = request.substr(headerEnd + 4);
        }
        std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nETag: \"v1\"\r\n"
            "Content-Length: " +
            std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
        send(conn, reply.data(), reply.size(), MSG_NOSIGNAL);
        close(conn);
    }
}

}  // namespace tmd_testing
