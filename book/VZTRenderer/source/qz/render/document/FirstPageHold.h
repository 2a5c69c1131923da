// What holds a renderer's background indexing back until the reader's first page is out: the
// supervisor's loop is launched, and so its workers started and the first index built, only
// once the hold opens, so that opening a book lays out its first page with the process to itself
// and the reader's thread wakes no other thread on the way.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace qz {

class LaunchTimer;

class FirstPageHold {
  public:
    // How long a launch waits at most by default: a host may index a book it never shows and
    // wait only for the listener's news.
    static constexpr std::chrono::milliseconds kLongestWait{100};
    // How often a launched supervisor looks whether the reader's turn is over.
    static constexpr std::chrono::milliseconds kLookEvery{1};
    // How often the launch timer looks whether the hold has opened: a launch runs at most this
    // long after the reader's first page is out.
    static constexpr std::chrono::milliseconds kLookForOpening{4};

    // Made open when nothing is to be waited for. The launches are timed by `timer` (the
    // process's indexing timer when null), which must outlive the hold.
    explicit FirstPageHold(bool open, std::chrono::milliseconds longestWait = kLongestWait,
                           LaunchTimer* timer = nullptr);
    FirstPageHold(const FirstPageHold&) = delete;
    FirstPageHold& operator=(const FirstPageHold&) = delete;

    // Opens the hold for good and runs the waiting launches on the caller's thread.
    void open();
    // Opens the hold for good; the waiting launches run at the launch timer's next look, so
    // that the reader's thread, in the middle of its turn, pays no wake and no system call.
    void openWithoutWaking();
    bool isOpen() const { return open_.load(std::memory_order_acquire); }
    // Runs `launch` once the hold opens or its longest wait has passed, whichever comes first;
    // at once on the caller's thread when the hold is open already (or no timer could be made).
    // The answer names a waiting launch for withdraw; 0 when it has run.
    uint64_t launchWhenOpen(std::function<void()> launch);
    // Takes back a waiting launch: true when it will never run, false when it has run or runs.
    bool withdraw(uint64_t id);

  private:
    const std::chrono::milliseconds longestWait_;
    LaunchTimer& timer_;
    std::mutex lock_;
    std::vector<uint64_t> waiting_;
    // Written under the lock, read without it.
    std::atomic<bool> open_;
};

}  // namespace qz
