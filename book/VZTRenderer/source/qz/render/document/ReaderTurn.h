// The reader's turn: while a thread lays out a page the reader waits for, the indexer's workers
// hold between two steps, so that the page gets the cores and the caches to itself; they go on
// as soon as no such layout runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace qz {

class ReaderTurn {
  public:
    // Marks a layout the reader waits for, from construction to destruction (nests).
    class Scope {
      public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // Whether some thread lays out a page the reader waits for.
    static bool busy() { return active_.load() != 0; }
    // Waits while the reader has its turn, until `interrupted` answers true (asked under the
    // turn's lock whenever a waiter is woken). False when the wait was interrupted.
    static bool waitForTurn(const std::function<bool()>& interrupted);
    // Wakes the waiters to look at what interrupts them again (a pause, a stop, a cancel).
    static void wakeWaiters();
    // How many threads wait in waitForTurn now.
    static int32_t waiting() { return waiting_.load(); }

  private:
    static void leave();

    static inline std::atomic<int32_t> active_{0};
    static inline std::atomic<int32_t> waiting_{0};
    static std::mutex& lock();
    static std::condition_variable& changed();
};

}  // namespace qz
