// A tiny HTTP server on 127.0.0.1 for the tests: answers every request with one fixed reply.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace tmd_testing {

class LoopbackHttp {
  public:
    // body: the reply body; every reply carries Content-Type text/plain and ETag "v1".
    explicit LoopbackHttp(std::string body);
    ~LoopbackHttp();
    LoopbackHttp(const LoopbackHttp&) = delete;
    LoopbackHttp& operator=(const LoopbackHttp&) = delete;

    std::string url(const std::string& path) const;
    // The body of the last request received (for uploads).
    std::string lastRequestBody();

  private:
    void serve();
    int listener_ = -1;
    int port_ = 0;
    std::string body_;
    std::string lastBody_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
};

}  // namespace tmd_testing
