// A reader-writer lock for data read on every fetch and changed rarely, whose readers do
// not write to a cache line that other threads' readers write to.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>

namespace qzsdk {

// Every thread counts its read holds in one of kSlots counters, each on its own cache line,
// chosen once per thread. Readers on different slots therefore never pass a cache line to
// each other, where a single shared counter would bounce between their cores on every lock
// and unlock. A writer raises its flag and waits until every slot has drained; readers that
// see the flag step back and wait for it to fall, so writers are not starved.
//
// Usable with std::shared_lock and std::unique_lock. A read hold is released by the thread
// that took it. Read holds are not recursive: a thread holding a read lock must not take it
// again while a writer may be waiting.
class ReadMostlyMutex {
  public:
    static constexpr std::size_t kSlots = 16;

    ReadMostlyMutex() = default;
    ReadMostlyMutex(ReadMostlyMutex const&) = delete;
    ReadMostlyMutex& operator=(ReadMostlyMutex const&) = delete;

    void lock_shared();
    void unlock_shared();
    void lock();
    void unlock();

    // The slot of the calling thread, fixed for its lifetime; threads are spread over the
    // slots in the order they first ask.
    static std::size_t threadSlot();

  private:
    struct alignas(64) Slot {
        std::atomic<unsigned> readers{0};
    };
    Slot slots_[kSlots];
    alignas(64) std::atomic<bool> writing_{false};
    // Serialises writers.
    std::mutex writers_;
};

}  // namespace qzsdk
