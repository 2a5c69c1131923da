// The launch timer: a timer file the timer's thread waits on, set for the earliest pending
// launch, and the launches run once they are due.
#include "qz/render/document/LaunchTimer.h"

#include <pthread.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <utility>
#include <vector>

#include "qz/base/RenderLog.h"

namespace qz {

namespace {

// The timer file's setting for a point of the steady clock (the monotonic clock), or none.
itimerspec settingFor(LaunchTimer::Clock::time_point due) {
    itimerspec setting{};
    if (due == LaunchTimer::Clock::time_point::max()) return setting;  // disarmed
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch()).count();
    // A zero setting would disarm: a time already past goes off at once.
    const long long positive = ns > 0 ? ns : 1;
    setting.it_value.tv_sec = static_cast<time_t>(positive / 1000000000LL);
    setting.it_value.tv_nsec = static_cast<long>(positive % 1000000000LL);
    return setting;
}

}  // namespace

LaunchTimer& LaunchTimer::indexing() {
    // Kept for the process's life: launches may still be pending while statics go away.
    static auto* timer = new LaunchTimer();
    return *timer;
}

LaunchTimer::LaunchTimer() : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC)) {
    if (fd_ < 0) {
        logErrorf("LaunchTimer: no timer (errno %d): launches run at once", errno);
        return;
    }
    thread_ = std::thread(&LaunchTimer::threadMain, this);
}

LaunchTimer::~LaunchTimer() {
    if (fd_ < 0) return;
    {
        std::lock_guard<std::mutex> lock(lock_);
        closing_ = true;
        pending_.clear();
        arm(Clock::time_point::min());  // goes off at once
    }
    thread_.join();
    close(fd_);
}

void LaunchTimer::arm(Clock::time_point due) {
    const itimerspec setting = settingFor(due);
    if (timerfd_settime(fd_, TFD_TIMER_ABSTIME, &setting, nullptr) != 0) {
        logErrorf("LaunchTimer: the timer could not be set (errno %d)", errno);
    }
    armed_ = due;
}

uint64_t LaunchTimer::schedule(Clock::time_point due, std::function<void()>&& launch,
                               std::function<bool()> ready, Clock::duration lookEvery) {
    if (fd_ < 0) return 0;
    std::lock_guard<std::mutex> lock(lock_);
    if (closing_) return 0;
    const uint64_t id = ++lastId_;
    Pending pending{due, std::move(launch), std::move(ready), lookEvery};
    if (pending.ready) pending.nextLook = Clock::now() + lookEvery;
    const Clock::time_point wanted = pending.wanted();
    pending_.emplace(id, std::move(pending));
    if (wanted < armed_) arm(wanted);
    return id;
}

std::function<void()> LaunchTimer::take(uint64_t id) {
    std::lock_guard<std::mutex> lock(lock_);
    const auto found = pending_.find(id);
    if (found == pending_.end()) return nullptr;
    std::function<void()> launch = std::move(found->second.launch);
    pending_.erase(found);
    // Nothing left to launch: the thread is not woken for nothing.
    if (pending_.empty() && armed_ != Clock::time_point::max()) arm(Clock::time_point::max());
    return launch;
}

size_t LaunchTimer::pendingCount() {
    std::lock_guard<std::mutex> lock(lock_);
    return pending_.size();
}

std::vector<std::function<void()>> LaunchTimer::takeDue() {
    // Each launch taken with the time it fell due (a ready one: now); a thread that wakes late
    // finds several, and they run in that order, those of one time in the order scheduled.
    std::vector<std::pair<Clock::time_point, std::function<void()>>> taken;
    const Clock::time_point now = Clock::now();
    Clock::time_point next = Clock::time_point::max();
    for (auto it = pending_.begin(); it != pending_.end();) {
        Pending& pending = it->second;
        const bool looks = pending.ready && pending.nextLook <= now;
        if (pending.due <= now || (looks && pending.ready())) {
            taken.emplace_back(pending.due <= now ? pending.due : now, std::move(pending.launch));
            it = pending_.erase(it);
            continue;
        }
        if (looks) pending.nextLook = now + pending.lookEvery;
        if (pending.wanted() < next) next = pending.wanted();
        ++it;
    }
    // The setting that went off is spent; the next launch or look sets it again.
    armed_ = Clock::time_point::max();
    if (next != Clock::time_point::max()) arm(next);
    std::stable_sort(taken.begin(), taken.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::function<void()>> due;
    due.reserve(taken.size());
    for (auto& launch : taken) due.push_back(std::move(launch.second));
    return due;
}

void LaunchTimer::threadMain() {
    pthread_setname_np(pthread_self(), "Launch timer");
    for (;;) {
        uint64_t expirations = 0;
        const ssize_t got = read(fd_, &expirations, sizeof expirations);
        if (got < 0 && errno != EINTR && errno != EAGAIN) {
            logErrorf("LaunchTimer: the timer failed (errno %d)", errno);
            return;
        }
        std::vector<std::function<void()>> due;
        {
            std::lock_guard<std::mutex> lock(lock_);
            if (closing_) return;
            due = takeDue();
        }
        for (const auto& launch : due) {
            try {
                launch();
            } catch (const std::exception& e) {
                logErrorf("LaunchTimer: a launch failed: %s", e.what());
            } catch (...) {
                logError("LaunchTimer: a launch failed");
            }
        }
    }
}

}  // namespace qz
