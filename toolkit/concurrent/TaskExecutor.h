// The task executor interface: runs submitted work on worker threads, highest rank first.
#pragma once

#include <functional>
#include <memory>

#include "concurrent/Executable.h"
#include "concurrent/TaskHandle.h"

namespace pndk::concurrent {

// Runs submitted work on worker threads, highest rank first, and calls each submission's
// completion callback on the worker after the work.
class TaskExecutor {
  public:
    using Callback = std::function<void(std::shared_ptr<Task>)>;

    virtual ~TaskExecutor() = default;
    // An empty handle when there is neither a task nor a callback, or the executor is
    // shutting down.
    virtual std::shared_ptr<TaskHandle> submitTask(const std::shared_ptr<Task>& task,
                                                   TaskPriority priority,
                                                   const Callback& callback) = 0;
    // `name` is kept as a pointer (it may be null) and must outlive the task.
    virtual std::shared_ptr<TaskHandle> submitTask(
        const std::function<Executable::Result()>& function, TaskPriority priority,
        const Callback& callback, const char* name) = 0;
    // No submission waits in the queue; running ones do not count.
    virtual bool isIdle() = 0;
};

// Worker threads of each process-wide executor.
extern const unsigned int S_NUM_TASK_EXECUTOR_THREADS;

// The process-wide executor whose ranks stay as the priorities set them.
std::shared_ptr<TaskExecutor> getHighestPriorityTaskExecutor();
// The process-wide executor whose waiting ranks grow at each hand-out.
std::shared_ptr<TaskExecutor> getNoStarveTaskExecutor();

}  // namespace pndk::concurrent
