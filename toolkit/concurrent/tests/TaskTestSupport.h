// Helpers of the task executor tests: scripted tasks, submissions with handles, gates and
// counters to wait on with a bound.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

#include "TestWait.h"
#include "concurrent/SubmittedTask.h"
#include "concurrent/TaskHandle.h"

namespace pndk::concurrent {

// Readable values in test failure messages.
inline void PrintTo(Executable::State state, std::ostream* os) {
    *os << taskStateToName(state);
}
inline void PrintTo(Executable::Result result, std::ostream* os) {
    static const char* const names[] = {"PENDING", "SUCCESS", "FAILURE", "CANCELLED", "RUN_AGAIN"};
    const int value = static_cast<int>(result);
    if (value >= 1 && value <= 5) {
        *os << names[value - 1];
    } else {
        *os << "Result(" << value << ")";
    }
}

}  // namespace pndk::concurrent

namespace toolkit_test {

using pndk::concurrent::Executable;
using pndk::concurrent::SubmittedTask;
using pndk::concurrent::Task;
using pndk::concurrent::TaskHandle;
using pndk::concurrent::TaskPriority;
using State = Executable::State;
using Result = Executable::Result;

// A task that returns the scripted results in turn (the last one repeats) and runs a hook
// before each call.
class ScriptedTask : public Task {
  public:
    explicit ScriptedTask(std::vector<Result> results, std::function<void(int)> hook = {})
        : results_(std::move(results)), hook_(std::move(hook)) {}
    Result execute() override {
        const int call = calls_.fetch_add(1);
        if (hook_) hook_(call);
        return results_[std::min<std::size_t>(call, results_.size() - 1)];
    }
    const char* name() const override { return "scripted"; }
    int calls() const { return calls_.load(); }

  private:
    std::vector<Result> results_;
    std::function<void(int)> hook_;
    std::atomic<int> calls_{0};
};

// A submission with its handle, wired the way a queue wires them.
struct Submission {
    std::shared_ptr<SubmittedTask> task;
    std::shared_ptr<TaskHandle> handle;
};

inline Submission attachHandle(std::shared_ptr<SubmittedTask> task) {
    auto handle = std::make_shared<TaskHandle>(SubmittedTask::provideProxy(task));
    task->setHandle(handle);
    return {std::move(task), std::move(handle)};
}

// A one-shot gate: work() blocks on it until open(); wait for a number of arrivals with a
// bound instead of sleeping.
class Gate {
  public:
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }
    void pass() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++arrived_;
        cv_.notify_all();
        cv_.wait(lock, [&] { return open_; });
    }
    bool waitForArrivals(int n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return testwait::on(cv_, lock, [&] { return arrived_ >= n; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
    int arrived_ = 0;
};

// Counts events and lets a test wait, with a bound, until a number has been reached.
class Counter {
  public:
    void add() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++count_;
        cv_.notify_all();
    }
    bool waitFor(int n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return testwait::on(cv_, lock, [&] { return count_ >= n; });
    }
    int value() {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int count_ = 0;
};

}  // namespace toolkit_test
