// The read-mostly lock: per-slot read counts and the writer's flag.
#include "storage/ReadMostlyMutex.h"

#include <thread>

namespace qzsdk {

namespace {
std::atomic<std::size_t> nextThread{0};
// The calling thread's slot plus one; 0 until it first asks. Zero-initialised, so reading
// it needs no per-thread initialisation check.
thread_local std::size_t slotPlusOne = 0;

// Called on every lock and unlock: kept inside this file, so it is not called through the
// library's symbol table.
std::size_t slotOfThisThread() {
    std::size_t slot = slotPlusOne;
    if (slot == 0) {
        slot = nextThread.fetch_add(1, std::memory_order_relaxed) % ReadMostlyMutex::kSlots + 1;
        slotPlusOne = slot;
    }
    return slot - 1;
}
}  // namespace

std::size_t ReadMostlyMutex::threadSlot() {
    return slotOfThisThread();
}

void ReadMostlyMutex::lock_shared() {
    std::atomic<unsigned>& readers = slots_[slotOfThisThread()].readers;
    for (;;) {
        // The count goes up before the flag is read, and the writer raises the flag before
        // reading the counts: one of the two always sees the other.
        readers.fetch_add(1, std::memory_order_seq_cst);
        if (!writing_.load(std::memory_order_seq_cst)) return;
        readers.fetch_sub(1, std::memory_order_release);
        writing_.wait(true, std::memory_order_acquire);
    }
}

void ReadMostlyMutex::unlock_shared() {
    slots_[slotOfThisThread()].readers.fetch_sub(1, std::memory_order_release);
}

void ReadMostlyMutex::lock() {
    writers_.lock();
    writing_.store(true, std::memory_order_seq_cst);
    for (Slot& slot : slots_) {
        // Read holds are short; a writer is rare and can afford to give way while they end.
        while (slot.readers.load(std::memory_order_acquire) != 0) std::this_thread::yield();
    }
}

void ReadMostlyMutex::unlock() {
    writing_.store(false, std::memory_order_release);
    writing_.notify_all();
    writers_.unlock();
}

}  // namespace qzsdk
