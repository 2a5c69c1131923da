// The ranking strategies of the task queue: strict priority, and no-starve.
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
