// The hand-out count a queue keeps for the submissions whose ranks it derives.
#pragma once

#include <atomic>
#include <cstdint>

namespace pndk::concurrent {

// Counts the hand-outs of one queue. A submission that waits in a queue whose strategy
// doubles every waiting rank keeps its rank at a base count; its current rank follows from
// how far the count has moved since. Clocks are taken from and given back to a process-wide
// store and never freed, so a reader that still holds a clock's address after its queue is
// gone reads a live counter (and then finds the submission's rank word changed).
class RankClock {
  public:
    static RankClock* take();
    static void giveBack(RankClock* clock) noexcept;

    std::uint64_t now() const { return handOuts_.load(std::memory_order_acquire); }
    // Written only under the owning queue's mutex. Readers take any count from the base of
    // a rank on, so the new count needs no ordering beyond its own publication.
    void tick() {
        handOuts_.store(handOuts_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

  private:
    RankClock() = default;

    std::atomic<std::uint64_t> handOuts_{0};
    RankClock* nextFree_ = nullptr;
};

}  // namespace pndk::concurrent
