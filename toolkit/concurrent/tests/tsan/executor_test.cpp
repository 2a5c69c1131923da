// Behaviour of executors and their worker threads.
#include <dirent.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TaskTestSupport.h"
#include "TestWait.h"
#include "ToolkitTestSupport.h"
#include "concurrent/TaskExecutor.h"
#include "concurrent/TaskExecutorImpl.h"

using namespace toolkit_test;
using pndk::concurrent::getHighestPriorityTaskExecutor;
using pndk::concurrent::getNoStarveTaskExecutor;
using pndk::concurrent::HighestPriorityTaskRankingStrategy;
using pndk::concurrent::S_NUM_TASK_EXECUTOR_THREADS;
using pndk::concurrent::SubmittedTasksQueue;
using pndk::concurrent::TaskExecutor;
using pndk::concurrent::TaskExecutorImpl;

namespace {

// The queue is built apart from the executor, so that a test can keep it and watch it close.
std::shared_ptr<SubmittedTasksQueue> strictQueue() {
    return std::make_shared<SubmittedTasksQueue>(
        std::make_shared<HighestPriorityTaskRankingStrategy>());
}

// Waits until the process has no more than `expected` threads again; a detached thread cannot
// be joined, so this is the only way to see it end.
bool threadCountReaches(std::size_t expected) {
    // Accepts a lower count too, since unrelated threads may end in the meantime.
    return testwait::until([expected] { return threadCount() <= expected; });
}

// The ids of this process's threads.
std::set<std::string> threadIdsNow() {
    std::set<std::string> ids;
    // Linux lists one directory for each thread of the process here, named after its id. If the
    // listing cannot be opened, the set stays empty.
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(dir)) {
            // Skips the entries "." and "..", since thread ids consist of digits only.
            if (e->d_name[0] != '.') ids.insert(e->d_name);
        }
        ::closedir(dir);
    }
    return ids;
}

// Whether every listed thread sleeps in the kernel (a thread that watches and yields runs).
bool allSleeping(const std::vector<std::string>& ids) {
    for (const auto& id : ids) {
        // A thread that has ended has no such file. The line then stays empty, no parenthesis is
        // found, and the answer is false.
        std::ifstream stat("/proc/self/task/" + id + "/stat");
        std::string line;
        std::getline(stat, line);
        // The name stands in parentheses and may itself contain spaces or a closing parenthesis,
        // so the last one in the line marks its end. The state letter follows after a space: in
        // "12 (a b) S" the parenthesis is at 7 and the letter at 9.
        const auto nameEnd = line.rfind(')');
        if (nameEnd == std::string::npos || nameEnd + 2 >= line.size()) return false;
        // S is an interruptible sleep, the state of a thread blocked on a condition. A running
        // thread shows R.
        if (line[nameEnd + 2] != 'S') return false;
    }
    return true;
}

std::shared_ptr<TaskExecutorImpl> executorWith(unsigned int threads) {
    return std::make_shared<TaskExecutorImpl>(threads, strictQueue());
}

Result succeed() {
    return Result::SUCCESS;
}

TEST(TaskExecutor, WorkerCountIsCappedAtTwelve) {
    // Requests up to 12 are met exactly, and 13 or 100 still give 12. Zero is allowed and starts
    // no thread.
    const std::pair<unsigned int, std::size_t> cases[] = {{0, 0},   {1, 1},   {3, 3},
                                                          {12, 12}, {13, 12}, {100, 12}};
    for (const auto& [asked, started] : cases) {
        SCOPED_TRACE(asked);
        // Taken anew for each case, so that the check depends only on the threads this executor
        // adds.
        const std::size_t before = threadCount();
        {
            auto executor = executorWith(asked);
            // Compared without waiting: all workers exist when the constructor returns.
            EXPECT_EQ(threadCount(), before + started);
        }
        // A joined thread can linger in the listing for a moment after the join returns.
        EXPECT_TRUE(threadCountReaches(before));
    }
}

TEST(TaskExecutor, WithoutWorkersSubmissionsWait) {
    // With no workers nothing ever takes a task, so the submission stays in the queue and in its
    // first state for as long as the executor lives.
    auto executor = executorWith(0);
    EXPECT_TRUE(executor->isIdle());
    auto handle = executor->submitTask(succeed, TaskPriority::LOW, nullptr, "waits");
    ASSERT_NE(handle, nullptr);
    EXPECT_FALSE(executor->isIdle());
    EXPECT_EQ(handle->getState(), State::UNSCHEDULED);
    // Destroying the executor cancels what is still queued. The handle outlives it and reports
    // that end.
    executor.reset();
    EXPECT_EQ(handle->getState(), State::CANCELLED);
    EXPECT_EQ(handle->getResult(), Result::CANCELLED);
}

TEST(TaskExecutor, NothingToRunGivesAnEmptyHandle) {
    auto executor = executorWith(0);
    // No task and no callback means there is nothing to do, so no submission is made and the queue
    // stays empty. A null task that comes with a callback is accepted, as a later test shows.
    EXPECT_EQ(executor->submitTask(std::shared_ptr<Task>(), TaskPriority::LOW, nullptr), nullptr);
    EXPECT_EQ(executor->submitTask(SubmittedTask::Function(), TaskPriority::LOW, nullptr, "x"),
              nullptr);
    EXPECT_TRUE(executor->isIdle());
}

TEST(TaskExecutor, WithoutAQueueNothingIsAccepted) {
    // Workers are asked for but have no queue to serve. Submissions are refused with a null
    // handle, and destroying the executor must still come to an end.
    auto executor = std::make_shared<TaskExecutorImpl>(2, nullptr);
    EXPECT_EQ(executor->submitTask(succeed, TaskPriority::LOW, nullptr, "none"), nullptr);
    EXPECT_TRUE(executor->isIdle());
    EXPECT_TRUE(completesWithin([&] { executor.reset(); }));
}

TEST(TaskExecutor, RunsWorkThenCallbackOnTheWorker) {
    // Two workers, so that finding work and callback on the same thread is a property of the
    // executor and not the only possibility.
    auto executor = executorWith(2);
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id ranOn;
    std::thread::id calledBackOn;
    bool executedBeforeCallback = false;
    auto work = std::make_shared<ScriptedTask>(std::vector<Result>{Result::SUCCESS},
                                               [&](int) { ranOn = std::this_thread::get_id(); });
    Counter callbacks;
    auto handle = executor->submitTask(work, TaskPriority::MEDIUM, [&](std::shared_ptr<Task> t) {
        calledBackOn = std::this_thread::get_id();
        executedBeforeCallback = work->calls() == 1 && t == work;
        // Counted last: the test thread reads the plain variables set above once it has seen this
        // count.
        callbacks.add();
    });
    // Waiting on the handle alone would not be enough, because the task is signalled as finished
    // before its callback is called.
    ASSERT_TRUE(callbacks.waitFor(1));
    handle->waitForCompletion();
    EXPECT_EQ(handle->getState(), State::DONE);
    EXPECT_EQ(handle->getResult(), Result::SUCCESS);
    EXPECT_NE(ranOn, caller);
    EXPECT_EQ(calledBackOn, ranOn);
    EXPECT_TRUE(executedBeforeCallback);
}

// The work of a function submission outlives the submission, the executor and its worker
// thread when the callback keeps it.
TEST(TaskExecutor, KeptFunctionTaskOutlivesTheExecutor) {
    // Declared outside the inner block, so that they are still there when the executor and its
    // worker are gone.
    std::shared_ptr<Task> kept;
    std::atomic<int> runs{0};
    std::shared_ptr<TaskHandle> handle;
    {
        auto executor = executorWith(1);
        Counter callbacks;
        handle = executor->submitTask(
            [&runs] {
                runs.fetch_add(1);
                return Result::SUCCESS;
            },
            TaskPriority::LOW,
            [&](std::shared_ptr<Task> task) {
                kept = std::move(task);
                callbacks.add();
            },
            "kept");
        ASSERT_TRUE(callbacks.waitFor(1));
        handle->waitForCompletion();
    }
    ASSERT_TRUE(kept);
    EXPECT_STREQ(kept->name(), "kept");
    // Runs the function on the test thread, after the worker has been joined. With the earlier run
    // that makes two.
    EXPECT_EQ(kept->execute(), Result::SUCCESS);
    EXPECT_EQ(runs.load(), 2);
    EXPECT_EQ(handle->getState(), State::DONE);
    // Letting go of the task and the handle must also work now that the executor is gone.
    kept.reset();
    handle.reset();
}

TEST(TaskExecutor, NullTaskWithCallbackEndsAndCallsBack) {
    auto executor = executorWith(1);
    Counter callbacks;
    // Starts non-null, so that null afterwards shows that the callback really received a null
    // task.
    std::shared_ptr<Task> seen =
        std::make_shared<ScriptedTask>(std::vector<Result>{Result::SUCCESS});
    auto handle = executor->submitTask(std::shared_ptr<Task>(), TaskPriority::LOW,
                                       [&](std::shared_ptr<Task> t) {
                                           seen = t;
                                           callbacks.add();
                                       });
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(callbacks.waitFor(1));
    EXPECT_EQ(seen, nullptr);
    // Can be read without waiting on the handle, because the run ends before the callback is
    // called.
    EXPECT_EQ(handle->getState(), State::DONE);
}

TEST(TaskExecutor, CancelledWhileQueuedIsNeverRun) {
    auto executor = executorWith(1);
    Gate gate;
    auto blocker = executor->submitTask(
        [&] {
            gate.pass();
            return Result::SUCCESS;
        },
        TaskPriority::HIGHEST, nullptr, "blocker");
    // The only worker is now busy, so the next submission is certain to be still queued when it is
    // cancelled.
    ASSERT_TRUE(gate.waitForArrivals(1));

    auto work = std::make_shared<ScriptedTask>(std::vector<Result>{Result::SUCCESS});
    std::atomic<int> callbacks{0};
    auto handle = executor->submitTask(work, TaskPriority::LOW,
                                       [&](std::shared_ptr<Task>) { callbacks.fetch_add(1); });
    handle->cancel();
    // The state changes at once, while the worker is still held and has not touched the task.
    EXPECT_EQ(handle->getState(), State::CANCELLED);
    gate.open();
    ASSERT_TRUE(completesWithin([handle] { handle->waitForCompletion(); }));
    EXPECT_EQ(handle->getResult(), Result::CANCELLED);
    EXPECT_EQ(work->calls(), 0);
    blocker->waitForCompletion();
    executor.reset();  // joins the worker, so every callback has had its chance
    // A task cancelled in the queue gets no callback. One cancelled after its run began does get
    // it.
    EXPECT_EQ(callbacks.load(), 0);
}

TEST(TaskExecutor, IdleWhileTheOnlyTaskRuns) {
    auto executor = executorWith(1);
    Gate gate;
    auto handle = executor->submitTask(
        [&] {
            gate.pass();
            return Result::SUCCESS;
        },
        TaskPriority::MEDIUM, nullptr, "running");
    // Before this point the task might still be waiting in the queue, and the executor would then
    // not count as idle.
    ASSERT_TRUE(gate.waitForArrivals(1));
    // Idle means that nothing is waiting in the queue. A task being run does not count against it.
    EXPECT_TRUE(executor->isIdle());
    EXPECT_EQ(handle->getState(), State::EXECUTING);
    gate.open();
    handle->waitForCompletion();
}

TEST(TaskExecutor, EverySleepingWorkerWakesForItsOwnSubmission) {
    constexpr int kWorkers = 4;
    threadCount();  // any helper thread of the runtime is started by now
    const std::set<std::string> before = threadIdsNow();
    auto executor = executorWith(kWorkers);
    std::vector<std::string> workers;
    // The workers are found by comparing the threads before and after: whatever is new belongs to
    // the executor. The count is checked next, because an empty list would pass as all asleep.
    for (const auto& id : threadIdsNow()) {
        if (!before.count(id)) workers.push_back(id);
    }
    ASSERT_EQ(workers.size(), static_cast<std::size_t>(kWorkers));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Every idle worker has stopped watching and gone to sleep.
        ASSERT_TRUE(testwait::until([&] { return allSleeping(workers); }));
        // Each task holds its worker until all have arrived: only if every submission woke a
        // worker of its own do they all arrive.
        Gate gate;
        // A new gate for each round, which starts closed and with no arrivals counted.
        std::vector<std::shared_ptr<TaskHandle>> handles;
        for (int i = 0; i < kWorkers; ++i) {
            handles.push_back(executor->submitTask(
                [&gate] {
                    gate.pass();
                    return Result::SUCCESS;
                },
                TaskPriority::MEDIUM, nullptr, "held"));
        }
        // Does not stop the test on failure, because the gate still has to be opened. Otherwise
        // the tasks held there would keep the executor's destructor waiting for its workers.
        EXPECT_TRUE(gate.waitForArrivals(kWorkers));
        gate.open();
        for (const auto& handle : handles) handle->waitForCompletion();
    }
}

TEST(TaskExecutor, FutureAskedForBeforeOrAfterTheEndBecomesReady) {
    auto executor = executorWith(1);
    Gate gate;
    // Built by hand and queued directly, because the future is asked of the submission itself,
    // while submitTask() gives back only a handle.
    auto early = std::make_shared<SubmittedTask>(
        [&gate] {
            gate.pass();
            return Result::SUCCESS;
        },
        TaskPriority::LOW, nullptr, "early");
    auto late = std::make_shared<SubmittedTask>(succeed, TaskPriority::LOW, nullptr, "late");
    auto earlyHandle = executor->addSubmittedTaskToQueue(early);
    auto lateHandle = executor->addSubmittedTaskToQueue(late);
    const std::shared_future<bool> before = early->getFuture();
    ASSERT_TRUE(gate.waitForArrivals(1));
    // The task is held at the gate, so a wait of zero length has to time out.
    EXPECT_EQ(before.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    gate.open();
    EXPECT_TRUE(before.get());
    lateHandle->waitForCompletion();
    // Asked for only after the task has ended, and ready at once: the signal is kept for later
    // callers.
    EXPECT_EQ(late->getFuture().wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(earlyHandle->getState(), State::DONE);
}

std::string threadName(pthread_t thread) {
    // Linux limits a thread name to 16 bytes including the terminating zero, so 15 characters can
    // be seen.
    char name[16] = {};
    pthread_getname_np(thread, name, sizeof name);
    return name;
}

TEST(TaskExecutor, WorkerTakesTheTaskNameAndKeepsIt) {
    auto executor = executorWith(1);
    struct Case {
        const char* given;
        const char* expected;
    };
    // A null name becomes "unnamed". The last name has 23 characters and is cut to its first 15.
    const Case cases[] = {
        {nullptr, "unnamed"},
        {"indexer", "indexer"},
        {"a-much-longer-task-name", "a-much-longer-t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Written by the worker and read here after the wait. The thread id stays valid because
        // the executor, and with it the worker, lives through the whole loop.
        pthread_t worker{};
        std::string inside;
        auto handle = executor->submitTask(
            [&] {
                worker = pthread_self();
                inside = threadName(worker);
                return Result::SUCCESS;
            },
            TaskPriority::LOW, nullptr, c.given);
        handle->waitForCompletion();
        EXPECT_EQ(inside, c.expected);
        // Read from outside after the task has ended: the worker keeps the name and does not go
        // back to an earlier one.
        EXPECT_EQ(threadName(worker), c.expected);
    }
}

TEST(TaskExecutor, ShutdownFinishesRunningTasksAndCancelsQueuedOnes) {
    // Opened before the executor is built, so that it also catches the lines logged as the workers
    // start.
    LogCapture capture(pndk::log::INFO);
    auto queue = strictQueue();
    auto executor = std::make_shared<TaskExecutorImpl>(2, queue);
    Gate gate;
    std::vector<std::shared_ptr<TaskHandle>> running;
    for (int i = 0; i < 2; ++i) {
        running.push_back(executor->submitTask(
            [&] {
                gate.pass();
                return Result::SUCCESS;
            },
            TaskPriority::HIGHEST, nullptr, "running"));
    }
    // Both workers are held, so the five tasks added next are sure to stay in the queue.
    ASSERT_TRUE(gate.waitForArrivals(2));
    std::vector<std::shared_ptr<TaskHandle>> queued;
    for (int i = 0; i < 5; ++i) {
        queued.push_back(executor->submitTask(succeed, TaskPriority::LOW, nullptr, "queued"));
    }
    std::thread opener([&] {
        // The running tasks are let go once the destructor has closed the queue, so the
        // queued ones can no longer be picked up.
        EXPECT_TRUE(testwait::until([&] { return queue->isClosed(); }));
        gate.open();
    });
    // Blocks until the held tasks have finished, which is why the gate has to be opened from
    // another thread.
    executor.reset();
    opener.join();
    for (const auto& h : running) {
        EXPECT_EQ(h->getState(), State::DONE);
        EXPECT_EQ(h->getResult(), Result::SUCCESS);
    }
    for (const auto& h : queued) {
        EXPECT_EQ(h->getState(), State::CANCELLED);
        EXPECT_EQ(h->getResult(), Result::CANCELLED);
        EXPECT_TRUE(completesWithin([h] { h->waitForCompletion(); }));
    }
    // One line for each of the two workers. The executor has joined them by now, so the closing
    // lines are complete as well.
    EXPECT_EQ(capture.count("Starting task executor worker thread."), 2u);
    EXPECT_EQ(capture.count("Terminating task executor worker thread."), 2u);
}

TEST(TaskExecutorWorker, StopsWhenToldWhileTheQueueStaysOpen) {
    LogCapture capture(pndk::log::INFO);
    auto queue = strictQueue();
    // Used without an executor, so that the worker can be stopped while its queue stays open. In
    // an executor's shutdown the queue is closed first.
    auto worker = std::make_shared<pndk::concurrent::TaskExecutorWorker>(queue);
    worker->start();
    auto handle = queue->addTask(
        std::make_shared<SubmittedTask>(succeed, TaskPriority::LOW, nullptr, "before stop"));
    handle->waitForCompletion();
    // The worker now sleeps on an open queue; terminate() must wake it to be able to join.
    EXPECT_TRUE(completesWithin([&] { worker->terminate(); }));
    // A second call must do nothing: the closing line is logged once only.
    worker->terminate();
    EXPECT_FALSE(queue->isClosed());
    EXPECT_EQ(capture.count("Terminating task executor worker thread."), 1u);
    // Destroying a worker that has already been stopped must work too.
    worker.reset();
}

TEST(TaskExecutor, DestroyedFromItsOwnWorker) {
    const std::size_t before = threadCount();
    Counter done;
    {
        auto executor = std::make_shared<TaskExecutorImpl>(2, strictQueue());
        // A second owner, which the task itself lets go of on the worker thread.
        std::shared_ptr<TaskExecutor> last = executor;
        auto handle = executor->submitTask(
            [&last] {
                last.reset();  // the last reference: the executor is destroyed right here
                return Result::SUCCESS;
            },
            TaskPriority::MEDIUM, [&](std::shared_ptr<Task>) { done.add(); }, "self-destroy");
        // Gives up the test's own reference, so that the one in last can be the final one. A
        // thread cannot join itself, so an executor destroyed on its own worker has to let that
        // thread finish alone.
        executor.reset();
        // Counted by the callback: the worker must complete the run and the callback even though
        // its executor has gone in the middle of the task.
        ASSERT_TRUE(done.waitFor(1));
        handle->waitForCompletion();
        EXPECT_EQ(handle->getResult(), Result::SUCCESS);
        EXPECT_EQ(last, nullptr);
    }
    EXPECT_TRUE(threadCountReaches(before));
}

TEST(ProcessWideExecutors, OnePerKindBuiltOnceAndLoggedEveryCall) {
    LogCapture capture(pndk::log::INFO);
    // Sized in advance, with each caller writing only its own slot, so the threads need no lock.
    std::vector<std::shared_ptr<TaskExecutor>> strict(4);
    std::vector<std::shared_ptr<TaskExecutor>> noStarve(4);
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i) {
        // Several threads ask for both executors at the same time, so the first use, which builds
        // them, can be contested.
        callers.emplace_back([&, i] {
            strict[i] = getHighestPriorityTaskExecutor();
            noStarve[i] = getNoStarveTaskExecutor();
        });
    }
    for (auto& t : callers) t.join();
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(strict[i], nullptr);
        EXPECT_EQ(strict[i], strict[0]);
        EXPECT_EQ(noStarve[i], noStarve[0]);
    }
    EXPECT_NE(strict[0], noStarve[0]);
    EXPECT_EQ(S_NUM_TASK_EXECUTOR_THREADS, 1u);
    // Four calls give four lines although the executor is built only once: the line belongs to the
    // call, not to the construction.
    EXPECT_EQ(capture.count("[TaskExecutors::getHighestPriorityTaskExecutor():INFO] "
                            "HighestPriorityTaskExecutor Number of executor threads - 1"),
              4u);
    EXPECT_EQ(capture.count("[TaskExecutors::getNoStarveTaskExecutor():INFO] NoStarveTaskExecutor "
                            "Number of executor threads - 1"),
              4u);
}

TEST(ProcessWideExecutors, RunSubmittedWork) {
    for (const auto& executor : {getHighestPriorityTaskExecutor(), getNoStarveTaskExecutor()}) {
        // The function refers to this local counter, so the wait below must come before the end of
        // the loop body.
        std::atomic<int> ran{0};
        auto handle = executor->submitTask(
            [&] {
                ran.fetch_add(1);
                return Result::SUCCESS;
            },
            TaskPriority::LOW, nullptr, nullptr);
        ASSERT_NE(handle, nullptr);
        handle->waitForCompletion();
        EXPECT_EQ(ran.load(), 1);
        EXPECT_EQ(handle->getResult(), Result::SUCCESS);
    }
}

}  // namespace

namespace {

// A handle whose submission is already gone when its wait is called: the wait returns at
// once, and what the task wrote is then visible to the caller. The submission's end is
// watched without ordering anything (an expired weak pointer is a relaxed read), so only the
// wait can order the task's write before the read here.
TEST(TaskHandleWait, AfterTheSubmissionIsGoneSeesWhatTheTaskWrote) {
    // One way to obtain a handle for a submission, with the name shown when a check on it fails.
    struct Way {
        const char* name;
        std::function<std::shared_ptr<TaskHandle>(const std::shared_ptr<SubmittedTask>&)> handle;
    };
    const std::vector<Way> ways = {
        {"queue's handle",
         [](const std::shared_ptr<SubmittedTask>& task) {
             SubmittedTasksQueue queue(std::make_shared<HighestPriorityTaskRankingStrategy>());
             auto handle = queue.addTask(task);
             // Takes the task out again, so that the queue holds no reference that would keep the
             // submission alive past its run.
             EXPECT_EQ(queue.getNextTask(), task);
             return handle;
         }},
        {"handle on a proxy, set on the submission",
         [](const std::shared_ptr<SubmittedTask>& task) {
             auto handle = std::make_shared<TaskHandle>(SubmittedTask::provideProxy(task));
             // Makes the handle known to the submission, which can then pass its changes on to it.
             task->setHandle(handle);
             return handle;
         }},
        {"handle on a proxy alone",
         [](const std::shared_ptr<SubmittedTask>& task) {
             // The submission does not know this handle, so all that the handle learns has to come
             // through the proxy.
             return std::make_shared<TaskHandle>(SubmittedTask::provideProxy(task));
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        for (int round = 0; round < 20; ++round) {
            // A plain int on purpose: reading it is free of a data race only if the wait orders
            // the worker's write before it.
            int written = 0;
            auto task = std::make_shared<SubmittedTask>(
                [&written] {
                    written = 42;
                    return Result::SUCCESS;
                },
                TaskPriority::LOW, nullptr, "writer");
            const auto handle = way.handle(task);
            const std::weak_ptr<SubmittedTask> watch = task;
            // The closure becomes the only owner, so the submission ends on the worker when held
            // is reset. It is mutable because that reset changes the captured pointer.
            std::thread worker([held = std::move(task)]() mutable {
                held->execute();
                held->performCallback();
                held.reset();
            });
            EXPECT_TRUE(testwait::untilStepping([&] { return watch.expired(); },
                                                [] { std::this_thread::yield(); }));
            handle->waitForCompletion();
            EXPECT_EQ(written, 42);
            // Joined only after the read. A join orders the worker's write by itself, and placed
            // earlier it would hide a wait that fails to do so.
            worker.join();
        }
    }
}

}  // namespace
