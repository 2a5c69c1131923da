// The task executor over a pool of worker threads sharing one queue of submissions.
#include "concurrent/TaskExecutorImpl.h"

#include <algorithm>

#include "concurrent/RecycledBlocks.h"

namespace pndk::concurrent {

TaskExecutorImpl::TaskExecutorImpl(unsigned int numberOfThreads,
                                   const std::shared_ptr<SubmittedTasksQueue>& queue)
    : queue_(queue) {
    // If starting a worker throws, the workers already made are stopped by their
    // destructors, which wake them from the queue before joining.
    const unsigned int count = std::min(numberOfThreads, kMaxWorkers);
    for (unsigned int i = 0; i < count; ++i) {
        auto worker = std::make_shared<TaskExecutorWorker>(queue_);
        // This executor holds the queue until every worker is joined.
        worker->keptQueue_ = queue_.get();
        worker->start();
        workers_.push_front(std::move(worker));
    }
}

TaskExecutorImpl::~TaskExecutorImpl() {
    if (queue_) queue_->close();
    for (const auto& worker : workers_) {
        std::shared_ptr<TaskExecutorWorker> held = worker;
        held->terminate();
    }
    workers_.clear();
    queue_.reset();
}

std::shared_ptr<TaskHandle> TaskExecutorImpl::submitTask(const std::shared_ptr<Task>& task,
                                                         TaskPriority priority,
                                                         const Callback& callback) {
    if (!task && !callback) return nullptr;
    if (!queue_) return nullptr;
    return queue_->addTask(std::allocate_shared<SubmittedTask>(RecyclingAllocator<SubmittedTask>(),
                                                               task, priority, callback));
}

std::shared_ptr<TaskHandle> TaskExecutorImpl::submitTask(
    const std::function<Executable::Result()>& function, TaskPriority priority,
    const Callback& callback, const char* name) {
    if (!function && !callback) return nullptr;
    if (!queue_) return nullptr;
    return queue_->addTask(std::allocate_shared<SubmittedTask>(RecyclingAllocator<SubmittedTask>(),
                                                               function, priority, callback, name));
}

std::shared_ptr<TaskHandle> TaskExecutorImpl::addSubmittedTaskToQueue(
    const std::shared_ptr<SubmittedTask>& submitted) {
    return queue_ ? queue_->addTask(submitted) : nullptr;
}

bool TaskExecutorImpl::isIdle() {
    return !queue_ || queue_->isEmpty();
}

}  // namespace pndk::concurrent
