// Jobs launched at a set time, or at the first of regular looks at which they are ready, by a
// thread that sleeps on a timer: whoever schedules a launch makes one system call on its own core
// and wakes no other thread, and readiness is a flag the timer's thread looks at, so a reader's
// thread can let the indexer launch after its page without a system call or a wake.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace qz {

class LaunchTimer {
  public:
    using Clock = std::chrono::steady_clock;

    // The process's timer for the indexers' launches, made on first use and kept for the
    // process's life.
    static LaunchTimer& indexing();

    // Starts the timer's thread (parked until the first launch is due).
    LaunchTimer();
    // Ends the thread; launches still pending never run.
    ~LaunchTimer();
    LaunchTimer(const LaunchTimer&) = delete;
    LaunchTimer& operator=(const LaunchTimer&) = delete;

    // Has `launch` run on the timer's thread once `due` has come, or earlier at the first look
    // at which `ready` answers true (looks every `lookEvery`, asked under the timer's lock: keep
    // it short). The answer names the launch for take; 0 when no timer could be made, and
    // `launch` is left to the caller.
    uint64_t schedule(Clock::time_point due, std::function<void()>&& launch,
                      std::function<bool()> ready = nullptr, Clock::duration lookEvery = {});
    // Takes a pending launch back: the job, or nothing when it has run, runs or was taken. No
    // look at its readiness begins once this returns.
    std::function<void()> take(uint64_t id);
    size_t pendingCount();

  private:
    struct Pending {
        Clock::time_point due;
        std::function<void()> launch;
        std::function<bool()> ready;
        Clock::duration lookEvery{};
        Clock::time_point nextLook = Clock::time_point::max();
        // When the timer must go off next for this launch.
        Clock::time_point wanted() const { return nextLook < due ? nextLook : due; }
    };

    void threadMain();
    // Under the lock: sets the timer to go off at `due` (never when it is Clock's end).
    void arm(Clock::time_point due);
    // Under the lock: the launches due or ready by now, taken out, and the timer set for the
    // next one.
    std::vector<std::function<void()>> takeDue();

    int fd_ = -1;
    std::mutex lock_;
    std::map<uint64_t, Pending> pending_;
    uint64_t lastId_ = 0;
    Clock::time_point armed_ = Clock::time_point::max();
    bool closing_ = false;
    std::thread thread_;
};

}  // namespace qz
