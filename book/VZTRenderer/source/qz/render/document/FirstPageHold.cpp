// The hold on a renderer's indexing until its first page is out: the launches that wait for it,
// run by the launch timer at its first look after the hold opened or once its longest wait has
// passed, or at once by a host that opens it.
#include "qz/render/document/FirstPageHold.h"

#include <algorithm>
#include <utility>

#include "qz/render/document/LaunchTimer.h"

namespace qz {

FirstPageHold::FirstPageHold(bool open, std::chrono::milliseconds longestWait, LaunchTimer* timer)
    : longestWait_(longestWait),
      timer_(timer != nullptr ? *timer : LaunchTimer::indexing()),
      open_(open) {}

void FirstPageHold::open() {
    if (isOpen()) return;
    std::vector<uint64_t> waiting;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (open_.load(std::memory_order_relaxed)) return;
        open_.store(true, std::memory_order_release);
        waiting = std::exchange(waiting_, {});
    }
    for (const uint64_t id : waiting) {
        if (const std::function<void()> launch = timer_.take(id)) launch();
    }
}

void FirstPageHold::openWithoutWaking() {
    if (isOpen()) return;
    std::lock_guard<std::mutex> guard(lock_);
    open_.store(true, std::memory_order_release);
}

uint64_t FirstPageHold::launchWhenOpen(std::function<void()> launch) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!open_.load(std::memory_order_relaxed)) {
            const uint64_t id = timer_.schedule(
                LaunchTimer::Clock::now() + longestWait_, std::move(launch),
                [this] { return isOpen(); }, kLookForOpening);
            if (id != 0) {
                waiting_.push_back(id);
                return id;
            }
        }
    }
    launch();
    return 0;
}

bool FirstPageHold::withdraw(uint64_t id) {
    if (id == 0) return false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), id), waiting_.end());
    }
    return static_cast<bool>(timer_.take(id));
}

}  // namespace qz
