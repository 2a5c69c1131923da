#pragma once

#include <atomic>
#include <condition_variable>
#include <forward_list>
#include <memory>
#include <mutex>

#include "concurrent/SubmittedTask.h"
#include "concurrent/TaskHandle.h"
#include "concurrent/TaskRankingStrategy.h"

namespace pndk::concurrent {

// The waiting submissions of one executor. Each hand-out scans them all: the highest rank
// plus age index wins, and the strategy updates every waiting rank on the way. The workers
// of the executor sleep on this queue.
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

    // Sleeps until a submission waits, the queue closes or `stop` is set; the test and the
    // wait are one hold of the mutex, so no wake-up is missed. False once closed.
    bool waitForTask(const std::atomic<int>& stop);
    // Wakes every sleeping worker so it can look at its stop flag.
    void wakeAll();

  private:
    std::forward_list<std::shared_ptr<SubmittedTask>> tasks_;
    std::mutex mutex_;
    std::condition_variable condition_;
    std::shared_ptr<TaskRankingStrategy> strategy_;
    std::atomic<bool> closed_{false};
};

}  // namespace pndk::concurrent
