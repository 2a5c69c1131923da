// How waiting submissions are ranked at each hand-out: strict priority, or ranks that rise
// while a submission waits so that none starves.
#pragma once

#include <cstdint>

namespace pndk::concurrent {

class SubmittedTask;

// Called by the queue on every waiting submission at each hand-out; may raise its rank.
class TaskRankingStrategy {
  public:
    virtual ~TaskRankingStrategy() = default;
    virtual void updateRank(SubmittedTask* task) = 0;
};

// Ranks stay as the priority set them: strict priority, oldest first among equals.
class HighestPriorityTaskRankingStrategy : public TaskRankingStrategy {
  public:
    void updateRank(SubmittedTask* task) override;
};

// Every waiting rank doubles at each hand-out (up to the ceiling), so a low priority
// overtakes newer high priorities after a bounded number of hand-outs.
class NoStarveTaskRankingStrategy : public TaskRankingStrategy {
  public:
    void updateRank(SubmittedTask* task) override;
    // The rank one hand-out gives a waiting submission of rank `rank`, before setRank's
    // bounds apply.
    static std::uint32_t nextRank(std::uint32_t rank) {
        const std::uint32_t doubled = rank * 2u;
        // A doubling that wrapped keeps the old rank; setRank caps it at the ceiling.
        return doubled < rank ? rank : doubled;
    }
};

}  // namespace pndk::concurrent
