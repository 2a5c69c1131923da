// Submission-to-callback latency and throughput of the task executor, and the cost of one
// hand-out as the queue grows, beside std::async and a plain one-worker FIFO pool.
//
// Every side runs the same job body (one count of a completion) on one worker thread with the
// same producers. Per job the FIFO pool moves one std::function through a mutex-guarded deque;
// the executor also makes the submission record and the handle it returns (which the
// producer drops at once), ranks the submission and runs the work and its callback apart.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "concurrent/SubmittedTasksQueue.h"
#include "concurrent/TaskExecutorImpl.h"
#include "concurrent/TaskRankingStrategy.h"

namespace pc = pndk::concurrent;
using Result = pc::Executable::Result;

namespace {

// A plain pool: one worker taking jobs first in, first out.
class FifoPool {
  public:
    FifoPool() : worker_([this] { run(); }) {}
    ~FifoPool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        cv_.notify_one();
        worker_.join();
    }
    void submit(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        cv_.notify_one();
    }

  private:
    void run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                cv_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    bool stop_ = false;
    std::thread worker_;
};

// Counts completions; the producer side waits for a target count. The waiter is woken once,
// when the target is reached, not at every completion: a wake-up per completion would make
// whichever side finishes later pay a system call and a context switch per job.
class Completions {
  public:
    void add() {
        // Sequentially consistent on both sides: either this sees the waiter's target, or
        // the waiter's next read of the count sees this completion.
        if (count_.fetch_add(1) + 1 >= target_.load()) count_.notify_all();
    }
    void waitFor(long target) {
        target_.store(target);
        for (long seen = count_.load(); seen < target; seen = count_.load()) count_.wait(seen);
    }
    void reset() { count_.store(0); }

  private:
    std::atomic<long> count_{0};
    std::atomic<long> target_{0};
};

std::shared_ptr<pc::TaskExecutorImpl> makeExecutor(bool noStarve) {
    std::shared_ptr<pc::TaskRankingStrategy> strategy;
    if (noStarve) {
        strategy = std::make_shared<pc::NoStarveTaskRankingStrategy>();
    } else {
        strategy = std::make_shared<pc::HighestPriorityTaskRankingStrategy>();
    }
    return std::make_shared<pc::TaskExecutorImpl>(
        1, std::make_shared<pc::SubmittedTasksQueue>(strategy));
}

// The three ways of running a job and then a completion callback.
struct ExecutorRunner {
    explicit ExecutorRunner(bool noStarve) : executor(makeExecutor(noStarve)) {}
    void submit(Completions& done) {
        executor->submitTask([] { return Result::SUCCESS; }, pc::TaskPriority::LOW,
                             [&done](std::shared_ptr<pc::Task>) { done.add(); }, "bench");
    }
    std::shared_ptr<pc::TaskExecutorImpl> executor;
};

struct AsyncRunner {
    void submit(Completions& done) {
        auto future = std::async(std::launch::async, [&done] { done.add(); });
        std::lock_guard<std::mutex> lock(mutex);
        pending.push_back(std::move(future));
    }
    void drain() {
        std::lock_guard<std::mutex> lock(mutex);
        pending.clear();
    }
    std::mutex mutex;
    std::vector<std::future<void>> pending;
};

struct FifoRunner {
    void submit(Completions& done) {
        pool.submit([&done] { done.add(); });
    }
    FifoPool pool;
};

template <typename Runner>
void drainIfNeeded(Runner&) {}
template <>
void drainIfNeeded(AsyncRunner& runner) {
    runner.drain();
}

template <typename Runner, typename... Args>
void latency(benchmark::State& state, Args... args) {
    Runner runner(args...);
    Completions done;
    long target = 0;
    for (auto _ : state) {
        runner.submit(done);
        done.waitFor(++target);
        drainIfNeeded(runner);
    }
    state.SetItemsProcessed(state.iterations());
}

template <typename Runner, typename... Args>
void throughput(benchmark::State& state, Args... args) {
    const int producers = static_cast<int>(state.range(0));
    constexpr int kTasks = 2000;
    Runner runner(args...);
    Completions done;
    long target = 0;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p) {
            threads.emplace_back([&] {
                for (int i = 0; i < kTasks / producers; ++i) runner.submit(done);
            });
        }
        for (auto& t : threads) t.join();
        target += (kTasks / producers) * producers;
        done.waitFor(target);
        drainIfNeeded(runner);
    }
    state.SetItemsProcessed(state.iterations() * (kTasks / producers) * producers);
}

void BM_Latency_NoStarveExecutor(benchmark::State& s) {
    latency<ExecutorRunner>(s, true);
}
void BM_Latency_StrictExecutor(benchmark::State& s) {
    latency<ExecutorRunner>(s, false);
}
void BM_Latency_StdAsync(benchmark::State& s) {
    latency<AsyncRunner>(s);
}
void BM_Latency_FifoPool(benchmark::State& s) {
    latency<FifoRunner>(s);
}

void BM_Throughput_NoStarveExecutor(benchmark::State& s) {
    throughput<ExecutorRunner>(s, true);
}
void BM_Throughput_StrictExecutor(benchmark::State& s) {
    throughput<ExecutorRunner>(s, false);
}
void BM_Throughput_StdAsync(benchmark::State& s) {
    throughput<AsyncRunner>(s);
}
void BM_Throughput_FifoPool(benchmark::State& s) {
    throughput<FifoRunner>(s);
}

BENCHMARK(BM_Latency_NoStarveExecutor)->UseRealTime();
BENCHMARK(BM_Latency_StrictExecutor)->UseRealTime();
BENCHMARK(BM_Latency_StdAsync)->UseRealTime();
BENCHMARK(BM_Latency_FifoPool)->UseRealTime();
BENCHMARK(BM_Throughput_NoStarveExecutor)->Arg(1)->Arg(4)->UseRealTime();
BENCHMARK(BM_Throughput_StrictExecutor)->Arg(1)->Arg(4)->UseRealTime();
BENCHMARK(BM_Throughput_StdAsync)->Arg(1)->Arg(4)->UseRealTime();
BENCHMARK(BM_Throughput_FifoPool)->Arg(1)->Arg(4)->UseRealTime();

// One hand-out with the queue holding state.range(0) waiting submissions: a new submission
// is queued and the winner taken, so the size stays put. No worker runs.
void handOut(benchmark::State& state, bool noStarve) {
    std::shared_ptr<pc::TaskRankingStrategy> strategy;
    if (noStarve) {
        strategy = std::make_shared<pc::NoStarveTaskRankingStrategy>();
    } else {
        strategy = std::make_shared<pc::HighestPriorityTaskRankingStrategy>();
    }
    pc::SubmittedTasksQueue queue(strategy);
    const auto make = [](long i) {
        return std::make_shared<pc::SubmittedTask>([] { return Result::SUCCESS; },
                                                   static_cast<pc::TaskPriority>(1 + i % 4),
                                                   nullptr, "queued");
    };
    for (long i = 0; i < state.range(0); ++i) queue.addTask(make(i));
    long i = 0;
    for (auto _ : state) {
        queue.addTask(make(i++));
        benchmark::DoNotOptimize(queue.getNextTask());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_HandOut_NoStarveQueue(benchmark::State& s) {
    handOut(s, true);
}
void BM_HandOut_StrictQueue(benchmark::State& s) {
    handOut(s, false);
}

// The same step for the plain FIFO: push a job, pop the oldest. Each job is a shared record
// made afresh, with its work, a priority and a name, as the queue's submissions are, so both
// sides allocate alike and the difference is the ranking.
struct FifoJob {
    std::function<Result()> work;
    pc::TaskPriority priority;
    std::string name;
};

void BM_HandOut_FifoDeque(benchmark::State& state) {
    std::mutex mutex;
    std::deque<std::shared_ptr<FifoJob>> jobs;
    const auto make = [](long i) {
        return std::make_shared<FifoJob>(FifoJob{[] { return Result::SUCCESS; },
                                                 static_cast<pc::TaskPriority>(1 + i % 4),
                                                 "queued"});
    };
    for (long i = 0; i < state.range(0); ++i) jobs.push_back(make(i));
    long i = 0;
    for (auto _ : state) {
        std::lock_guard<std::mutex> lock(mutex);
        jobs.push_back(make(i++));
        std::shared_ptr<FifoJob> job = std::move(jobs.front());
        jobs.pop_front();
        benchmark::DoNotOptimize(job);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_HandOut_NoStarveQueue)->RangeMultiplier(8)->Range(8, 4096);
BENCHMARK(BM_HandOut_StrictQueue)->RangeMultiplier(8)->Range(8, 4096);
BENCHMARK(BM_HandOut_FifoDeque)->RangeMultiplier(8)->Range(8, 4096);

}  // namespace

BENCHMARK_MAIN();
