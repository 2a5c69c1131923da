#pragma once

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
};

}  // namespace pndk::concurrent
