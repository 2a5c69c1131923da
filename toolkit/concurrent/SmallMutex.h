// A four-byte mutual-exclusion lock for records made once per submission.
#pragma once

#include <atomic>

namespace pndk::concurrent {

// Locks without a system call while uncontended; a waiter sleeps on the lock word itself.
// Meets the Lockable requirements, so std::lock_guard and std::unique_lock take it. It is
// a tenth of std::mutex's size, which keeps a submission's record to fewer cache lines.
class SmallMutex {
  public:
    SmallMutex() noexcept = default;
    SmallMutex(const SmallMutex&) = delete;
    SmallMutex& operator=(const SmallMutex&) = delete;

    void lock() noexcept {
        int expected = kFree;
        if (state_.compare_exchange_strong(expected, kLocked, std::memory_order_acquire,
                                           std::memory_order_relaxed)) {
            return;
        }
        lockContended();
    }
    bool try_lock() noexcept {
        int expected = kFree;
        return state_.compare_exchange_strong(expected, kLocked, std::memory_order_acquire,
                                              std::memory_order_relaxed);
    }
    void unlock() noexcept {
        if (state_.exchange(kFree, std::memory_order_release) == kWaited) state_.notify_one();
    }

  private:
    static constexpr int kFree = 0;
    static constexpr int kLocked = 1;
    // Locked, and someone may sleep on it: the unlock must wake one.
    static constexpr int kWaited = 2;

    void lockContended() noexcept {
        // Marked as waited on before every sleep, so the holder's unlock wakes a sleeper.
        while (state_.exchange(kWaited, std::memory_order_acquire) != kFree) {
            state_.wait(kWaited, std::memory_order_relaxed);
        }
    }

    std::atomic<int> state_{kFree};
};

}  // namespace pndk::concurrent
