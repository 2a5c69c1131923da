// The hand-out count a queue keeps for the submissions whose ranks it derives.
#include "concurrent/RankClock.h"

#include <mutex>

namespace pndk::concurrent {
namespace {

std::mutex g_clockStoreMutex;
RankClock* g_freeClocks = nullptr;

}  // namespace

RankClock* RankClock::take() {
    {
        std::lock_guard<std::mutex> lock(g_clockStoreMutex);
        if (RankClock* const clock = g_freeClocks) {
            g_freeClocks = clock->nextFree_;
            clock->nextFree_ = nullptr;
            return clock;
        }
    }
    return new RankClock();
}

void RankClock::giveBack(RankClock* clock) noexcept {
    if (clock == nullptr) return;
    std::lock_guard<std::mutex> lock(g_clockStoreMutex);
    clock->nextFree_ = g_freeClocks;
    g_freeClocks = clock;
}

}  // namespace pndk::concurrent
