// The caller's handle on one submission, reaching it through weak pointers.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "concurrent/Executable.h"
#include "concurrent/SmallMutex.h"

namespace pndk::concurrent {

class SubmittedTask;

// The caller's reach into one submission. Each function holds its own weak pointer to it,
// so the submission never depends on the handle being alive, nor the reverse.
struct SubmittedTaskProxy {
    std::function<Executable::State()> getState;
    std::function<Executable::Result()> getResult;
    std::function<void(TaskPriority)> updatePriority;
    std::function<void()> cancel;
    std::function<void()> waitForCompletion;
};

// What a submitter holds. The state, result and exception are pushed here by the
// submission and keep their last values after it is gone.
class TaskHandle {
  public:
    explicit TaskHandle(const std::shared_ptr<SubmittedTaskProxy>& proxy);
    virtual ~TaskHandle();
    TaskHandle(const TaskHandle&) = delete;
    TaskHandle& operator=(const TaskHandle&) = delete;

    void updatePriority(TaskPriority priority);
    // Asks the submission to stop: a queued one is never run, a running one sees it at its
    // next check. No effect once it has finished.
    void cancel();
    // Returns once the submission has ended (done, cancelled or dropped). Any number of
    // threads may wait at once.
    void waitForCompletion();

    Executable::State getState() const { return state_.load(); }
    Executable::Result getResult() const { return result_.load(); }
    bool isDone() const;

    void setState(Executable::State state) { state_.store(state); }
    void setResult(Executable::Result result) { result_.store(result); }

    std::exception_ptr getException() const;
    void setException(const std::exception_ptr& exception);

  private:
    friend class SubmittedTask;  // links the handles a queue makes

    // First, on the cache line of the shared pointer's counts: what the running submission
    // writes, so a run touches one line of the handle.
    std::atomic<Executable::State> state_;
    std::atomic<Executable::Result> result_;
    std::shared_ptr<SubmittedTaskProxy> proxy_;
    // A handle made by a queue reaches its submission through this link instead of a proxy.
    std::weak_ptr<SubmittedTask> submission_;
    mutable SmallMutex exceptionMutex_;
    std::exception_ptr exception_;
};

}  // namespace pndk::concurrent
