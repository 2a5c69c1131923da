// The task executor over a pool of worker threads, and the worker threads themselves.
#pragma once

#include <array>
#include <atomic>
#include <forward_list>
#include <memory>
#include <optional>
#include <thread>

#include "concurrent/SubmittedTask.h"
#include "concurrent/SubmittedTasksQueue.h"
#include "concurrent/TaskExecutor.h"

namespace pndk::concurrent {

// A thread name as the system keeps it: at most 15 bytes and a terminating zero.
using ThreadName = std::array<char, 16>;

// One worker thread of an executor. It fetches from the queue until the queue closes or it
// is told to stop; a task in progress always finishes first.
class TaskExecutorWorker : public std::enable_shared_from_this<TaskExecutorWorker> {
  public:
    explicit TaskExecutorWorker(const std::shared_ptr<SubmittedTasksQueue>& queue);
    virtual ~TaskExecutorWorker();
    TaskExecutorWorker(const TaskExecutorWorker&) = delete;
    TaskExecutorWorker& operator=(const TaskExecutorWorker&) = delete;

    void start();
    void run();
    // Asks the thread to stop, wakes it if it sleeps on the queue, and joins it. Called on
    // the worker's own thread (a task dropping the last reference to its executor), it lets
    // the thread finish on its own instead.
    void terminate();

  private:
    friend class TaskExecutorImpl;

    void runTask(SubmittedTask& task);
    // The queue for this pass, or null once it is gone.
    SubmittedTasksQueue* lockQueue(std::shared_ptr<SubmittedTasksQueue>& held);

    std::thread thread_;
    std::shared_ptr<SubmittedTask> currentTask_;
    std::weak_ptr<SubmittedTasksQueue> queue_;
    std::atomic<int> terminateRequested_{0};
    // Set, before start(), by an executor that keeps the queue alive until this worker is
    // joined: the worker then reaches it directly instead of locking queue_ at every pass.
    SubmittedTasksQueue* keptQueue_ = nullptr;
    // The name the worker last gave its thread; none before the first task. Touched only by
    // the worker thread.
    std::optional<ThreadName> threadName_;
    // Set only when the worker is stopped from its own thread: the thread then owns the
    // worker and releases it as the very last thing it does.
    std::shared_ptr<TaskExecutorWorker> keepAlive_;
};

class TaskExecutorImpl : public TaskExecutor {
  public:
    // Starts min(numberOfThreads, 12) workers on `queue`.
    TaskExecutorImpl(unsigned int numberOfThreads,
                     const std::shared_ptr<SubmittedTasksQueue>& queue);
    // Closes the queue (waiting submissions end as cancelled), lets running tasks finish and
    // joins every worker.
    ~TaskExecutorImpl() override;

    std::shared_ptr<TaskHandle> submitTask(const std::shared_ptr<Task>& task, TaskPriority priority,
                                           const Callback& callback) override;
    std::shared_ptr<TaskHandle> submitTask(const std::function<Executable::Result()>& function,
                                           TaskPriority priority, const Callback& callback,
                                           const char* name) override;
    bool isIdle() override;

    std::shared_ptr<TaskHandle> addSubmittedTaskToQueue(
        const std::shared_ptr<SubmittedTask>& submitted);

    static constexpr unsigned int kMaxWorkers = 12;

  private:
    std::shared_ptr<SubmittedTasksQueue> queue_;
    std::forward_list<std::shared_ptr<TaskExecutorWorker>> workers_;
};

}  // namespace pndk::concurrent
