#include "concurrent/SubmittedTasksQueue.h"

#include <cstdint>

namespace pndk::concurrent {

SubmittedTasksQueue::SubmittedTasksQueue(std::shared_ptr<TaskRankingStrategy> strategy)
    : strategy_(std::move(strategy)) {}

SubmittedTasksQueue::~SubmittedTasksQueue() {
    close();
}

std::shared_ptr<TaskHandle> SubmittedTasksQueue::addTask(std::shared_ptr<SubmittedTask> task) {
    if (!task || isClosed()) return nullptr;
    auto handle = std::make_shared<TaskHandle>(SubmittedTask::provideProxy(task));
    task->setHandle(handle);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Tested again under the lock: a submission must not land in a queue that close()
        // has already emptied, where nothing would ever end it.
        if (closed_.load()) return nullptr;
        tasks_.push_front(std::move(task));
    }
    // Signalled after the unlock so the woken worker does not block again on the mutex; the
    // worker tests for work under the mutex before it sleeps, so the signal cannot be missed.
    condition_.notify_one();
    return handle;
}

std::shared_ptr<SubmittedTask> SubmittedTasksQueue::getNextTask() {
    if (isClosed()) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    std::shared_ptr<SubmittedTask> best;
    std::int64_t bestScore = 0;
    for (const auto& entry : tasks_) {
        // Summed in 64 bits: a rank near the ceiling plus an age index cannot wrap.
        const std::int64_t score =
            static_cast<std::int64_t>(entry->getRank()) + entry->getAgeIndex();
        if (!best || score > bestScore) {
            best = entry;
            bestScore = score;
        }
        if (strategy_) strategy_->updateRank(entry.get());
    }
    if (best) tasks_.remove(best);
    return best;
}

void SubmittedTasksQueue::close() {
    if (isClosed()) return;
    std::forward_list<std::shared_ptr<SubmittedTask>> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_.load()) return;
        closed_.store(true);
        dropped.swap(tasks_);
        condition_.notify_all();
    }
    // Outside the queue's lock: ending a submission takes its own mutex.
    for (const auto& task : dropped) task->finishWithoutRunning();
}

bool SubmittedTasksQueue::isEmpty() {
    std::lock_guard<std::mutex> lock(mutex_);
    return tasks_.empty();
}

bool SubmittedTasksQueue::waitForTask(const std::atomic<int>& stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    condition_.wait(lock, [&] { return closed_.load() || !tasks_.empty() || stop.load() != 0; });
    return !closed_.load();
}

void SubmittedTasksQueue::wakeAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    condition_.notify_all();
}

}  // namespace pndk::concurrent
