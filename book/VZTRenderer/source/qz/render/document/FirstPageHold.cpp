// The hold on a renderer's indexing until its first page is out: opening it and waiting on it.
#include "qz/render/document/FirstPageHold.h"

#include <algorithm>

namespace qz {

void FirstPageHold::open() {
    if (isOpen()) return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (open_.load(std::memory_order_relaxed)) return;
        open_.store(true, std::memory_order_release);
    }
    changed_.notify_all();
}

bool FirstPageHold::wait(const std::function<bool()>& interrupted) {
    const auto end = std::chrono::steady_clock::now() + longestWait_;
    std::unique_lock<std::mutex> guard(lock_);
    while (!open_.load(std::memory_order_acquire) && !interrupted()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) break;
        changed_.wait_until(guard, std::min(end, now + kLookEvery));
    }
    return open_.load(std::memory_order_acquire);
}

void FirstPageHold::wake() {
    {
        // Taken so that a waiter between its check and its wait does not miss the change.
        std::lock_guard<std::mutex> guard(lock_);
    }
    changed_.notify_all();
}

}  // namespace qz
