// The waiting submissions of one executor: submitters link onto an intake list without the
// mutex; each hand-out orders the intake and gives out the highest rank.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "concurrent/DoublingEntries.h"
#include "concurrent/RankClock.h"
#include "concurrent/SettledEntries.h"
#include "concurrent/SubmittedTask.h"
#include "concurrent/TaskHandle.h"
#include "concurrent/TaskRankingStrategy.h"

namespace pndk::concurrent {

// The waiting submissions of one executor. Submitters only link a new submission onto an
// intake list, without the mutex; the hand-out, under the mutex, first moves the intake into
// order, so a submission counts as queued from the moment it is linked. At each hand-out
// the highest rank plus age index wins (the most recent insertion among equals), and the
// strategy then updates every waiting rank. The workers of the executor sleep on this queue.
//
// Submissions whose rank the strategy can no longer change are kept ordered (a sorted run
// plus a heap). Under the no-starve strategy, the plain submissions this queue alone holds
// have their ranks driven by the queue's count of hand-outs (no rank is rewritten per
// hand-out) and wait in groups of equal rank until they reach the ceiling; a hand-out looks
// at the groups from the top down and usually stops after one or two. So with either known
// strategy a hand-out costs O(log n) plus the number of rank groups it has to look at (at
// most the distinct ranks below the ceiling). What is walked at every hand-out is only what
// may change in ways the queue cannot foresee: derived submissions, submissions queued more
// than once, or every submission under a strategy of another kind.
class SubmittedTasksQueue {
  public:
    explicit SubmittedTasksQueue(std::shared_ptr<TaskRankingStrategy> strategy);
    virtual ~SubmittedTasksQueue();
    SubmittedTasksQueue(const SubmittedTasksQueue&) = delete;
    SubmittedTasksQueue& operator=(const SubmittedTasksQueue&) = delete;

    // Creates the submission's handle and queues it; an empty handle once closed.
    std::shared_ptr<TaskHandle> addTask(std::shared_ptr<SubmittedTask> task);
    // Removes and returns the winner; empty when closed or empty. Never waits.
    std::shared_ptr<SubmittedTask> getNextTask();
    // Closes for good. Every waiting submission ends as cancelled (its waiters are released)
    // and every sleeping worker wakes.
    void close();
    bool isClosed() const { return closed_.load(); }
    bool isEmpty();

    // Returns once a submission waits, the queue closes or `stop` is set: it first watches
    // for a few microseconds without sleeping, then sleeps. A sleeper counts itself before
    // its last look at the queue, so no wake-up is missed. False once closed.
    bool waitForTask(const std::atomic<int>& stop);
    // Wakes every sleeping worker so it can look at its stop flag.
    void wakeAll();

  private:
    using Entry = QueueEntry;
    // What the strategy does to ranks, decided once from its exact type.
    enum class StrategyKind { kKeepsRanks, kDoublesRanks, kOther };

    static std::int64_t scoreOf(const SubmittedTask& task);
    bool isSettled(const SubmittedTask& task) const;
    void place(Entry entry);
    // Orders every linked submission, oldest link first; caller holds mutex_.
    void drainIntake();
    // Ends everything waiting once the queue is closed; caller holds no lock.
    void dropAfterClose();
    bool hasWaiting() const;
    void rebuild();
    void updateRank(SubmittedTask& task);
    // Scores a walked entry as it stands, then applies one hand-out's rank update to it
    // through the submission's and the strategy's own functions, and notes whether it
    // settles. Returns the score before the update.
    std::int64_t walkOther(Entry& entry);
    // Drops `winner`'s entries from the walked ones and settles the `settling` entries the
    // walk has fixed.
    void settleMoving(const SubmittedTask* winner, std::size_t settling);
    // The same over every walked entry, wherever it stands.
    void sweepMoving(const SubmittedTask* winner);
    std::size_t movingCount() const { return moving_.size() - movingHead_; }
    std::vector<Entry> takeAll();
    // Stores the number of waiting entries for the lock-free tests; caller holds mutex_.
    void publishCount();
    bool readyToWake(const std::atomic<int>& stop) const;
    // Watches briefly for a reason to return from waitForTask; true if one came.
    bool spinForTask(const std::atomic<int>& stop) const;

    // Entries whose rank no hand-out changes.
    SettledEntries settled_;
    // Entries whose rank this queue's clock drives, below the ceiling.
    DoublingEntries doubling_;
    // The others, oldest insertion first, from movingHead_ on: the oldest settle first and,
    // among equals, win first, so they leave from the front without moving the rest.
    std::vector<Entry> moving_;
    std::size_t movingHead_ = 0;
    std::uint64_t nextOrder_ = 0;
    std::uint64_t seenRankEdits_ = 0;
    // Ticks at every hand-out; drives the ranks of the plain submissions this queue alone
    // holds under the doubling rule. Never null.
    RankClock* clock_;
    StrategyKind kind_;
    // settled_ plus moving_ entries, written under mutex_ and read without it.
    std::atomic<std::size_t> count_{0};
    std::mutex mutex_;
    std::condition_variable condition_;
    std::shared_ptr<TaskRankingStrategy> strategy_;
    // What submitters touch sits on cache lines of its own, apart from what every hand-out
    // writes. Newest link first.
    alignas(64) std::atomic<QueueLink*> intake_{nullptr};
    // Read by every submission, rarely written.
    alignas(64) std::atomic<bool> closed_{false};
    // Workers asleep on condition_; changed under mutex_. A worker counts itself before it
    // looks at the intake, and a submitter links before it reads the count, so either the
    // worker sees the link or the submitter sees the sleeper.
    std::atomic<int> sleepers_{0};
};

}  // namespace pndk::concurrent
