#include "concurrent/TaskRankingStrategy.h"

#include <cstdint>

#include "concurrent/SubmittedTask.h"

namespace pndk::concurrent {

void HighestPriorityTaskRankingStrategy::updateRank(SubmittedTask*) {}

void NoStarveTaskRankingStrategy::updateRank(SubmittedTask* task) {
    if (task == nullptr) return;
    task->setRank(nextRank(task->getRank()));
}

}  // namespace pndk::concurrent
