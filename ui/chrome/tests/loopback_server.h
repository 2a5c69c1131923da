// A loopback HTTP server for the page host's tests: it answers every request with one page and
// counts the requests it got.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>

namespace pagehosttest {

// Serves until it is destroyed.
class LoopbackServer {
  public:
    explicit LoopbackServer(std::string page) : page_(std::move(page)) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port is left at 0, so the system picks a free one and getsockname reads it back. If
        // any step fails, port_ stays 0.
        struct sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(fd_, 8) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port_ = ntohs(address.sin_port);
        // Started last, once fd_ is listening. Clients that connect before the first accept wait
        // in the backlog.
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        // Shutting the socket down makes the blocked accept fail, which ends serve. The descriptor
        // is closed only after the join, so the thread never uses a number already given to
        // something else.
        shutdown(fd_, SHUT_RDWR);
        thread_.join();
        close(fd_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    int requests() const { return requests_; }

  private:
    void serve() {
        while (true) {
            int conn = accept(fd_, nullptr, nullptr);
            if (conn < 0) return;
            // Counted on connection, before anything is read, so even a client that sends nothing
            // shows up in requests().
            ++requests_;
            char buffer[4096];
            (void)recv(conn, buffer, sizeof buffer, 0);
            std::string answer = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                 std::to_string(page_.size()) + "\r\nConnection: close\r\n\r\n" +
                                 page_;
            (void)send(conn, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(conn);
        }
    }
    std::string page_;
    int fd_ = -1;
    int port_ = 0;
    // Written by the serving thread and read by the test's.
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace pagehosttest
