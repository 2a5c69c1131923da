// Test helpers for fetching: RIFF/WAVE clips in memory and a small HTTP server on 127.0.0.1.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <cstdint>
#include <string>
#include <thread>

namespace speechtest {

// A mono 16-bit clip of a repeating ramp.
inline std::string wav_bytes(uint32_t rate, int samples) {
    std::string b = "RIFF";
    // Both helpers append the low byte first by shifting, so the bytes do not depend on the host's
    // order.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i)); };
    auto u16 = [&](uint16_t v) { b += static_cast<char>(v); b += static_cast<char>(v >> 8); };
    // The RIFF size leaves out the 8 bytes up to and including this field: 100 samples give 36 +
    // 200 = 236.
    u32(static_cast<uint32_t>(36 + 2 * samples));
    b += "WAVEfmt ";
    u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
    b += "data";
    u32(static_cast<uint32_t>(2 * samples));
    // The ramp runs from 0 to 6000 and starts again every 7 samples, well within 16 bits.
    for (int i = 0; i < samples; ++i) u16(static_cast<uint16_t>(1000 * (i % 7)));
    return b;
}

// Serves fixed bodies on 127.0.0.1 to a bounded number of requests; "/redirect" answers with a
// redirect to a file URL.
class LocalServer {
public:
    // The port is left at 0, so the system picks a free one and getsockname reads it back for
    // url(). Listening starts before the constructor returns, so a client can connect even if the
    // thread has not reached accept yet.
    explicit LocalServer(std::string body) : body_(std::move(body)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        listen(fd_, 8);
        thread_ = std::thread([this] { serve(); });
    }
    // stop_ is set first, then the shutdown wakes a waiting accept so that serve returns. The join
    // has to finish before the members that the thread uses are destroyed.
    ~LocalServer() {
        stop_ = true;
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    std::string url(const char* path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // The head of the last request served.
    std::string last_request() {
        std::lock_guard<std::mutex> lock(mutex_);
        return last_;
    }

private:
    void serve() {
        for (int i = 0; i < 20 && !stop_; ++i) {
            const int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            char buf[4096];
            // A single read counts as the whole request, up to 4095 bytes; an error or a closed
            // connection gives an empty string.
            const ssize_t n = read(c, buf, sizeof buf - 1);
            const std::string request(buf, n > 0 ? static_cast<size_t>(n) : 0);
            {
                // Stored before the reply is written, so a client that has its answer finds its
                // own request in last_request().
                std::lock_guard<std::mutex> lock(mutex_);
                last_ = request;
            }
            std::string reply;
            if (request.find("GET /redirect") == 0)
                reply = "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n"
                        "Connection: close\r\n\r\n";
            else
                reply = "HTTP/1.1 200 OK\r\nContent-Type: audio/wav\r\nContent-Length: " +
                        std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
            (void)!write(c, reply.data(), reply.size());
            close(c);
        }
    }
    std::string body_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string last_;
    std::thread thread_;
};


}  // namespace speechtest
