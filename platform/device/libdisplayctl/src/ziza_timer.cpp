// The back end's timer threads.
#include "ziza_timer.h"

namespace {
std::atomic<int> g_timerIds{1};
}

ZizaTimer::ZizaTimer(std::function<bool()> fire, std::chrono::nanoseconds first,
                     std::chrono::nanoseconds interval)
    : fire_(std::move(fire)), id_(g_timerIds++) {
    thread_ = std::thread([this, first, interval] { run(first, interval); });
}

ZizaTimer::~ZizaTimer() {
    stop();
}

void ZizaTimer::run(std::chrono::nanoseconds first, std::chrono::nanoseconds interval) {
    auto due = std::chrono::steady_clock::now() + first;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(lock_);
            // The predicate covers spurious wake-ups and a stop requested before the wait began.
            if (wake_.wait_until(hold, due, [this] { return stopping_; })) break;
        }
        // Runs with lock_ released, so the callback can call stop() without deadlocking.
        if (!fire_() || interval.count() == 0) break;
        // Counting from the previous deadline, not from now, keeps a slow callback from shifting
        // later ones.
        due += interval;
    }
    done_ = true;
}

void ZizaTimer::stop() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    // A thread cannot join itself, so a stop() from the callback only sets the flag.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}
