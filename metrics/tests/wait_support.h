// Waiting for what other threads do, with a deadline.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace quickmetrics_testing {

inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace quickmetrics_testing
