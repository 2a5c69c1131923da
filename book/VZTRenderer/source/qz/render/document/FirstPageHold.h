// What holds a renderer's background indexing back until the reader's first page is out: the
// supervisor neither starts its workers nor builds the first index before the hold opens, so
// that opening a book lays out its first page with the process to itself.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace qz {

class FirstPageHold {
  public:
    // How long a waiter waits at most by default: a host may index a book it never shows and
    // wait only for the listener's news.
    static constexpr std::chrono::milliseconds kLongestWait{100};
    // How often a waiter looks whether the hold was opened without waking it.
    static constexpr std::chrono::milliseconds kLookEvery{1};

    // Made open when nothing is to be waited for.
    explicit FirstPageHold(bool open, std::chrono::milliseconds longestWait = kLongestWait)
        : longestWait_(longestWait), open_(open) {}
    FirstPageHold(const FirstPageHold&) = delete;
    FirstPageHold& operator=(const FirstPageHold&) = delete;

    // Opens the hold for good and wakes whoever waits (nothing to pay once open).
    void open();
    // Opens the hold for good without waking anyone: the reader's thread, in the middle of its
    // turn, pays no wake; a waiter sees the hold open at its next look.
    void openWithoutWaking() { open_.store(true, std::memory_order_release); }
    bool isOpen() const { return open_.load(std::memory_order_acquire); }
    // Waits until the hold opens, the longest wait has passed or `interrupted` answers true
    // (asked under the hold's lock at every look and whenever a waiter is woken). True when the
    // hold opened.
    bool wait(const std::function<bool()>& interrupted);
    // Wakes the waiters to look at what interrupts them again.
    void wake();

  private:
    const std::chrono::milliseconds longestWait_;
    std::mutex lock_;
    std::condition_variable changed_;
    // Written under the lock, read without it where nobody waits.
    std::atomic<bool> open_;
};

}  // namespace qz
