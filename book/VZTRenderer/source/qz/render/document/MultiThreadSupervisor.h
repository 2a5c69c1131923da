// The supervisor that runs on a "Supervisor" thread with a fixed set of "Worker %d" threads,
// all taken from the process's standby threads: the supervisor thread starts the workers and
// hands out the provider's first items, and each worker steps its item until it is finished
// (then it hands out the next items itself), cancelled, paused or replaced. Every decision is
// taken between two steps.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "qz/render/document/FirstPageHold.h"
#include "qz/render/document/StandbyThreads.h"
#include "qz/render/document/Supervisor.h"

namespace qz {

class MultiThreadSupervisor;

enum class WorkerState : int32_t {
    Created = 0,
    Idle = 1,
    Running = 2,
    PauseRequested = 3,
    Paused = 4,
    StopRequested = 5,
    Stopped = 6,
};

class Worker {
  public:
    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    // Stops the thread when its owner has not.
    ~Worker();

    // Takes the next number of the process-wide worker counter; the worker takes items,
    // pauses and cancellations from here on and steps them once launched.
    void attach(MultiThreadSupervisor* supervisor);
    // Starts an attached worker on a standby thread, which steps the worker's assignment, if it
    // has one, as soon as it runs.
    void launch();
    // attach and launch.
    void start(MultiThreadSupervisor* supervisor);
    // Hands over an item (or nothing, which takes the worker off its item).
    void assign(std::shared_ptr<WorkItem> item);
    // As assign, unless the reset counter has moved on from `expected` (then nothing changes
    // and the answer is false). A reset counts before it cancels the workers' items, so an item
    // handed over here is either refused or cancelled by that reset.
    bool assignUnlessReset(std::shared_ptr<WorkItem> item, const std::atomic<uint64_t>& resets,
                           uint64_t expected);
    void clearAssignment();
    bool isBusy();
    std::shared_ptr<WorkItem> currentItem();
    void cancelCurrent();
    // The promise is set once the worker stands still between two steps.
    void pause(std::promise<bool> done);
    void resume();
    // Cancels the listed items the worker holds; the promise is set once it has let go.
    void cancelItems(const WorkItemList& items, std::promise<bool> done);
    void stop();

    int32_t number() const { return m_number; }
    WorkerState state();

  private:
    void threadMain();
    // Waits until there is something to run; false when the worker is asked to stop.
    bool waitForWork(std::unique_lock<std::mutex>& lock);
    // Steps the current item; true when it finished.
    bool stepCurrent(const std::shared_ptr<WorkItem>& item);
    // Whether the worker must stop holding for the reader: something to answer or a cancelled item.
    bool interruptsTurn(const WorkItem& item);
    void requestPause(std::promise<bool> done);
    // Under the worker's lock: cancels the listed items it holds; true when the promise waits
    // for the worker to let go of its current item, else it is set.
    bool releaseOrAwait(const WorkItemList& items, std::promise<bool>& done);
    // Under the worker lock: reaches the pause point and waits while paused.
    void pausePoint(std::unique_lock<std::mutex>& lock);
    void releasePauseWaiter();
    void releaseCancelWaiters();

    MultiThreadSupervisor* m_supervisor = nullptr;
    std::shared_ptr<StandbyJob> m_thread;
    int32_t m_number = -1;
    std::optional<std::promise<bool>> m_pausePromise;
    std::vector<std::promise<bool>> m_cancelWaiters;
    std::mutex m_lock;
    std::condition_variable m_wake;
    WorkerState m_state = WorkerState::Created;
    std::shared_ptr<WorkItem> m_current;
    std::shared_ptr<WorkItem> m_assigned;
    bool m_hasAssignment = false;
    bool m_running = false;
};

class MultiThreadSupervisor : public Supervisor {
  public:
    // The provider is not owned and must outlive the supervisor.
    MultiThreadSupervisor(WorkProvider* provider, uint32_t workerCount);
    // Stops the threads when the owner has not.
    ~MultiThreadSupervisor() override;

    void start() override;
    bool doWork() override;
    void pause(bool wait) override;
    void reset() override;
    void cancel(const WorkItemList& items, bool wait) override;
    void stop() override;
    bool isRunning() override;
    bool needsRestart() override;
    void wakeUp() override;
    // Called by a worker whose item finished, on its thread: the next items are handed out
    // there at once, the first to that worker, so that it goes on without waking the loop's
    // thread and waiting for it (the loop is woken instead when it is handing out work itself).
    void workerFinished(const Worker& worker);
    virtual std::shared_ptr<Worker> createWorker();
    // Before start: the supervisor's loop is launched, and so the workers started and the
    // provider first asked for work, only once the hold opens (or its longest wait has passed).
    void holdFor(std::shared_ptr<FirstPageHold> hold);

  private:
    void resume();
    // Hands the supervisor's loop to a standby thread, which makes and starts the workers: the
    // caller pays for waking one thread, not for any thread's start-up or the workers' making.
    // While the hold is closed the loop waits for it without a thread, and the caller wakes
    // nobody.
    void ensureStarted();
    // On the loop's thread: the workers made and attached, paused when the supervisor is.
    void makeWorkers();
    // Hands the loop to a standby thread; `done` ends with it (also when no thread takes it).
    void launchLoop(const std::shared_ptr<StandbyJob>& done);
    void supervisorMain();
    // What the loop does last: the workers' items cancelled and the workers stopped.
    void windDown();
    // Hands out work under the dispatch lock, on the loop's thread or a finishing worker's.
    void dispatch();
    // Under the dispatch lock. The first item goes to `first` when it is free: a worker that
    // runs rather than one whose thread may not run yet.
    void dispatchLocked(const Worker* first);
    // False when a reset made the provider's batch stale before it was handed out.
    bool dispatchOnce(const Worker* first);
    std::vector<std::shared_ptr<Worker>> workersSnapshot();

    WorkProvider* m_provider;
    std::shared_ptr<FirstPageHold> m_hold;
    bool m_wakeFlag = false;
    std::condition_variable m_wakeCondition;
    std::mutex m_wakeLock;
    // The supervisor's loop while it runs or waits for the hold, until stop has ended it.
    std::shared_ptr<StandbyJob> m_thread;
    // The loop's launch while it waits for the hold (0 once launched).
    uint64_t m_launch = 0;
    // One hand-out at a time: the provider's batch is matched against every worker's item.
    std::mutex m_dispatchLock;
    std::mutex m_workersLock;
    // Set by the first start and kept (under the workers' lock): the workers are made by the
    // loop, which may not have run yet.
    bool m_started = false;
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_resetPending{false};
    // Counts resets: a dispatch that overlaps one drops or cancels what it was handing out.
    std::atomic<uint64_t> m_resetCount{0};
    std::vector<std::shared_ptr<Worker>> m_workers;
    uint32_t m_workerCount;
};

}  // namespace qz
