#include "concurrent/TaskRankingStrategy.h"

#include <cstdint>

#include "concurrent/SubmittedTask.h"

namespace pndk::concurrent {

void HighestPriorityTaskRankingStrategy::updateRank(SubmittedTask*) {}

void NoStarveTaskRankingStrategy::updateRank(SubmittedTask* task) {
    if (task == nullptr) return;
    const std::uint32_t rank = task->getRank();
    const std::uint32_t doubled = rank * 2u;
    // A doubling that wrapped keeps the old rank; setRank caps it at the ceiling.
    task->setRank(doubled < rank ? rank : doubled);
}

}  // namespace pndk::concurrent
