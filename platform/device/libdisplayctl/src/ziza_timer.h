// Timers of the e-paper back end: a callback run on a thread of its own at a monotonic
// deadline, then every interval, until it declines or the timer is stopped.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class ZizaTimer {
  public:
    // fire runs on the timer's thread; returning false ends the timer. An interval of zero
    // fires once.
    ZizaTimer(std::function<bool()> fire, std::chrono::nanoseconds first,
              std::chrono::nanoseconds interval);
    ~ZizaTimer();
    ZizaTimer(const ZizaTimer&) = delete;
    ZizaTimer& operator=(const ZizaTimer&) = delete;

    // Wakes the thread without firing again and waits for it; a no-op once stopped.
    void stop();
    bool finished() const { return done_.load(); }
    int id() const { return id_; }

  private:
    void run(std::chrono::nanoseconds first, std::chrono::nanoseconds interval);

    std::function<bool()> fire_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::atomic<bool> done_{false};
    int id_;
    std::thread thread_;
};
