// A submission to a task executor and the links by which queues take it in.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

#include "concurrent/Executable.h"
#include "concurrent/RankClock.h"
#include "concurrent/SmallMutex.h"
#include "concurrent/TaskHandle.h"

namespace pndk::concurrent {

class SubmittedTask;

// A link of a queue's intake list. Every submission carries one, used while it waits to be
// ordered by the first queue it is in; a queue makes another for a submission that is queued
// again while it waits.
// The submission's own link is told apart from a made one by its address.
struct QueueLink {
    QueueLink* next = nullptr;
    // A link the same thread made a few links before this one, most likely further along the
    // same list: the queue asks for its line ahead while it follows `next`. Only a hint; it
    // may be gone by then and is never followed.
    const QueueLink* ahead = nullptr;
    // Holds the submission until the queue orders it.
    std::shared_ptr<SubmittedTask> task;
};

// The record an executor keeps for one submission: the work, its priority and rank, its
// state and result, the completion signal, the completion callback and a weak link to the
// caller's handle. The queue holds it while it waits and a worker while it runs.
class SubmittedTask {
  public:
    using Callback = std::function<void(std::shared_ptr<Task>)>;
    using Function = std::function<Executable::Result()>;

    // Work given as a function. The name pointer is kept as given (it may be null) and must
    // outlive the task.
    class LambdaFunctionTask : public Task {
      public:
        LambdaFunctionTask(const Function& function, const char* name);
        Executable::Result execute() override;
        const char* name() const override { return name_; }

      private:
        Function function_;
        const char* name_;
    };

    // The largest rank a submission can hold.
    static constexpr std::uint32_t HIGHEST_CURRENT_RANK_VALUE = 2147483647u;

    SubmittedTask(std::shared_ptr<Task> task, TaskPriority priority, Callback callback);
    SubmittedTask(const Function& function, TaskPriority priority, Callback callback,
                  const char* name);
    virtual ~SubmittedTask();
    SubmittedTask(const SubmittedTask&) = delete;
    SubmittedTask& operator=(const SubmittedTask&) = delete;

    static std::shared_ptr<SubmittedTaskProxy> provideProxy(
        const std::weak_ptr<SubmittedTask>& task);

    void setHandle(const std::shared_ptr<TaskHandle>& handle);
    std::weak_ptr<TaskHandle> getHandle() const;

    // The task's name; "Null Task" without a task. May be null for function tasks.
    const char* taskName() const;

    // Falls by one with every submission made in the process, so older ones are larger.
    std::uint32_t getUniqueIndex() const { return static_cast<std::uint32_t>(ageIndex_); }
    // The same index without the 32-bit wrap; it keeps ordering submissions by age after
    // 2^31 of them.
    std::int64_t getAgeIndex() const { return ageIndex_; }

    virtual TaskPriority getPriority() const;
    // Stores the priority and resets the rank to its initial rank.
    void setPriority(TaskPriority priority);
    virtual std::uint32_t getRank() const;
    // Stores the rank, kept within [initial rank of the priority, 2147483647].
    void setRank(const std::uint32_t& rank);
    // Counts the rank and priority changes made in the process other than by a queue's own
    // hand-outs. A queue that keeps its submissions ordered re-reads their ranks when it moves.
    static std::uint64_t rankEdits();

    Executable::State getState() const;
    Executable::Result getResult() const;
    bool isCancelled() const;
    virtual void setState(Executable::State state);
    virtual void setResult(Executable::Result result);
    void updateTaskState(Executable::State state);

    // The cancellation asked for through a handle: it takes effect unless the submission has
    // already ended (DONE or CANCELLED), so a finished run keeps its state.
    void cancel();

    static bool isFinishedResult(Executable::Result result);

    // Runs the work on the calling worker thread and sets the completion signal. A
    // cancellation that arrives before the run starts is honoured: the work is not called.
    Executable::Result execute();
    // True once execute() has entered EXECUTING, i.e. the work was (or is being) run.
    bool hasStarted() const;
    // Runs the completion callback; nothing escapes.
    void performCallback();
    void handleAndLogUnknownException(std::exception_ptr exception, bool storeOnHandle);

    // Ends a submission that will never run (cancelled while queued, or dropped by a
    // closing queue): state and result CANCELLED and every waiter released. Does nothing to
    // one whose completion signal is already set.
    void finishWithoutRunning();

    // Sets the completion signal; a second call throws std::future_error.
    void setPromiseValue();
    // The completion signal. It may be obtained any number of times, and any number of
    // threads may wait on it. The promise behind it is made on the first request.
    std::shared_future<bool> getFuture() const;
    // Returns once the completion signal is set, without making a future.
    void waitForCompletion() const;

  private:
    friend class SubmittedTasksQueue;

    // A new handle for `task`, set as its handle; it reaches the submission without a proxy.
    static std::shared_ptr<TaskHandle> attachNewHandle(const std::shared_ptr<SubmittedTask>& task);
    // Counts a rank edit without making one: every queue then orders its entries afresh.
    static void countRankEdit();
    // setRank without counting an edit: the queue uses it for the ranks it changes itself.
    void storeRank(std::uint32_t rank);
    // Lets `clock` drive the rank from here on: every tick doubles it, up to the ceiling.
    // Returns false, and changes nothing, when another queue's clock drives it already.
    // `rank` receives the rank as it stands. Called under the queue's mutex.
    bool attachRankClock(const RankClock* clock, std::uint32_t& rank);
    // Stores the rank as it stands and stops `clock` driving it; nothing if another clock
    // (or none) drives it. Called under the queue's mutex.
    void detachRankClock(const RankClock* clock);
    // The rank `word` stands for, read consistently with the clock that drives it (`driver`,
    // null when none): `word` becomes the word the answer belongs to.
    std::uint32_t readRank(std::uint64_t& word, const RankClock*& driver) const;
    SubmittedTask(std::int64_t ageIndex, TaskPriority priority, Callback callback);
    void pushToHandle(bool pushState, bool pushResult);  // caller holds mutex_
    // Logs the move into `state` at the INFO level.
    void logMove(Executable::State state) const;
    // Marks the submission complete, fulfils a future already handed out and wakes every
    // waiter. Called once, after the final state and result are stored.
    void signalCompletion();
    // Marks the completion signal as taken; false if it was already. Caller holds mutex_.
    bool claimPromise();
    static std::int64_t takeAgeIndex();
    // The signal a proxy keeps; made on the first request.
    std::shared_ptr<const std::atomic<int>> provideEndSignal();
    // Asks for the lines of the work and of the handle that the run will touch.
    void prefetchParts() const;

    // The fields are ordered by who reads them when. First, on the cache line it shares with
    // the shared pointer's counts, what a queue reads when it orders a new submission: the
    // intake link, the age index and the rank. The hand-out then touches one line of a
    // record the submitter has just written.
    //
    // The intake link for a queue that finds queueEntries_ at 0; free again by the time the
    // count is back at 0.
    QueueLink queueLink_;
    const std::int64_t ageIndex_;
    // The rank: bits 0-30 hold it; with bit 31 set, rankClock_ drives it, and bits 32-63 hold
    // the clock's count (low 32 bits) at which it had that value. A queue that doubles every
    // waiting rank at each hand-out then never writes here per hand-out: the current rank is
    // the stored one doubled once per tick since, up to the ceiling.
    std::atomic<std::uint64_t> rankWord_;
    // The clock of the last queue that drove the rank; read only while bit 31 is set. Stored
    // before that bit, so a reader that sees the bit finds the clock (or a later one, and then
    // a changed word).
    std::atomic<const RankClock*> rankClock_{nullptr};
    // How many queue entries refer to this submission: counted up when a queue links it, down
    // under that queue's mutex when the entry leaves.
    std::atomic<std::uint32_t> queueEntries_{0};
    std::atomic<TaskPriority> priority_;
    // Written under mutex_, so each change is one step with the handle's copy; read without it.
    std::atomic<Executable::State> state_{Executable::State::UNSCHEDULED};
    std::atomic<Executable::Result> result_{Executable::Result::PENDING};
    // 1 once the completion signal is set; waiters sleep on it.
    std::atomic<int> completed_{0};
    // Threads asleep (or about to sleep) on completed_. The completion wakes them only when
    // there are any: the standard wake-up shares its count of sleepers among many addresses,
    // so it would otherwise make a system call whenever an unrelated thread sleeps on an
    // address that shares this one's slot.
    mutable std::atomic<int> sleepers_{0};
    mutable SmallMutex mutex_;
    std::atomic<bool> started_{false};
    // The completion signal has been claimed; written under mutex_ only.
    std::atomic<bool> promiseSet_{false};
    // A future was asked for: the completion then also takes the mutex to fulfil it.
    mutable std::atomic<bool> futureRequested_{false};
    // The promise has been given its value; guarded by mutex_.
    mutable bool promiseFulfilled_ = false;
    // Where the handle's record starts, kept only to ask for its line ahead of a run; never
    // followed (the handle may be gone). Beside task_, on the line the queue has read when it
    // ordered the submission.
    std::atomic<const void*> handleAddress_{nullptr};
    std::shared_ptr<Task> task_;
    std::weak_ptr<TaskHandle> handle_;
    Callback callback_;
    // Set once the completion signal is, for proxies that outlive the submission: a proxy
    // whose submission is gone reads it, so what the work did is visible to its caller. Made
    // with the first proxy; guarded by mutex_.
    std::shared_ptr<std::atomic<int>> endSignal_;
    std::atomic<bool> proxied_{false};
    // Made only when someone asks for a future; most submissions are never waited on that
    // way. Both guarded by mutex_.
    mutable std::unique_ptr<std::promise<bool>> promise_;
    mutable std::shared_future<bool> future_;
};

}  // namespace pndk::concurrent
