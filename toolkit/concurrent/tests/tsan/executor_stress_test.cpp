// Many threads against one executor: producers, cancellers, waiters and a shutdown.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "TaskTestSupport.h"
#include "ToolkitTestSupport.h"
#include "concurrent/TaskExecutorImpl.h"

using namespace toolkit_test;
using pndk::concurrent::NoStarveTaskRankingStrategy;
using pndk::concurrent::SubmittedTasksQueue;
using pndk::concurrent::TaskExecutorImpl;

namespace {

// The caller gets only the executor. Tests that have to watch or close the queue build the two
// separately.
std::shared_ptr<TaskExecutorImpl> noStarveExecutor(unsigned int threads) {
    return std::make_shared<TaskExecutorImpl>(
        threads,
        std::make_shared<SubmittedTasksQueue>(std::make_shared<NoStarveTaskRankingStrategy>()));
}

// Cycles through the priorities 1 to 4 for i from zero up: 0 gives 1, 3 gives 4, and 4 gives 1
// again. The remainder of a negative i is zero or negative, so the value can go down to -2, which
// ranks like the lowest priority.
TaskPriority priorityFor(int i) {
    return static_cast<TaskPriority>(1 + i % 4);
}

TEST(ExecutorStress, ManyProducersEveryTaskRunsOnce) {
    constexpr int kProducers = 8;
    constexpr int kTasksEach = 250;
    auto executor = noStarveExecutor(4);
    // Sized once and never grown: atomics can be neither copied nor moved, so the vector could not
    // reallocate.
    std::vector<std::atomic<int>> runs(kProducers * kTasksEach);
    std::atomic<int> callbacks{0};
    // Each producer appends only to its own list, so no lock is needed. The main thread reads the
    // lists after joining the producers.
    std::vector<std::vector<std::shared_ptr<TaskHandle>>> handles(kProducers);
    // Holds the producers back until all threads exist, so that their submissions overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kTasksEach; ++i) {
                // Gives every task its own number from 0 to 1999: producer 3 with i = 7 gets 3 *
                // 250 + 7 = 757.
                const int id = p * kTasksEach + i;
                handles[p].push_back(executor->submitTask(
                    [&runs, id] {
                        runs[id].fetch_add(1);
                        return Result::SUCCESS;
                    },
                    priorityFor(id), [&](std::shared_ptr<Task>) { callbacks.fetch_add(1); },
                    "stress"));
            }
        });
    }
    go.store(true);
    for (auto& t : producers) t.join();
    // The end of a task is signalled before its callback is called, so these waits cover the work
    // but not the callbacks. Those are counted only after the executor is gone.
    ASSERT_TRUE(completesWithin([&] {
        for (auto& list : handles) {
            for (auto& h : list) h->waitForCompletion();
        }
    }));
    executor.reset();  // joins the workers: every callback has run
    for (int id = 0; id < kProducers * kTasksEach; ++id) ASSERT_EQ(runs[id].load(), 1) << id;
    EXPECT_EQ(callbacks.load(), kProducers * kTasksEach);
    for (auto& list : handles) {
        for (auto& h : list) {
            ASSERT_EQ(h->getState(), State::DONE);
            ASSERT_EQ(h->getResult(), Result::SUCCESS);
        }
    }
}

TEST(ExecutorStress, ShutdownWhileWaitersWait) {
    // The test keeps its own reference to the queue, to see it close during the shutdown and to
    // try it once more after the executor is gone.
    auto queue =
        std::make_shared<SubmittedTasksQueue>(std::make_shared<NoStarveTaskRankingStrategy>());
    auto executor = std::make_shared<TaskExecutorImpl>(2, queue);
    Gate gate;
    std::vector<std::shared_ptr<TaskHandle>> running;
    for (int i = 0; i < 2; ++i) {
        running.push_back(executor->submitTask(
            [&] {
                gate.pass();
                return Result::SUCCESS;
            },
            TaskPriority::HIGHEST, nullptr, "held"));
    }
    // Both workers are now held at the gate, so none of the tasks queued below can start before
    // the shutdown.
    ASSERT_TRUE(gate.waitForArrivals(2));
    std::vector<std::shared_ptr<TaskHandle>> queued;
    for (int i = 0; i < 40; ++i) {
        queued.push_back(executor->submitTask([] { return Result::SUCCESS; }, priorityFor(i),
                                              nullptr, "queued"));
    }

    // Eight waiters on five handles each, and two more on the same handle.
    std::vector<std::thread> waiters;
    std::atomic<int> returned{0};
    for (int w = 0; w < 8; ++w) {
        waiters.emplace_back([&, w] {
            // Splits the 40 handles into blocks of five: waiter 2 takes 10 to 14, and the last one
            // takes 35 to 39.
            for (int k = 0; k < 5; ++k) queued[w * 5 + k]->waitForCompletion();
            returned.fetch_add(1);
        });
    }
    // These two share a handle with the first waiter and with each other. Each also waits for a
    // running task, so they see both a cancelled and a finished ending. With the eight above that
    // makes ten returns.
    for (int w = 0; w < 2; ++w) {
        waiters.emplace_back([&] {
            queued[0]->waitForCompletion();
            running[0]->waitForCompletion();
            returned.fetch_add(1);
        });
    }

    // The destructor waits for workers that are held at the gate, so it needs a thread of its own.
    // Called on the main thread before the gate opens, it would block for good.
    std::thread destroyer([&] { executor.reset(); });
    // Opens the gate only once the queue is closed. Opened earlier, the freed workers could pick
    // up queued tasks, and some of those would end DONE instead of CANCELLED.
    std::thread opener([&] {
        while (!queue->isClosed()) std::this_thread::yield();
        gate.open();
    });
    ASSERT_TRUE(completesWithin([&] {
        destroyer.join();
        opener.join();
        for (auto& t : waiters) t.join();
    }));
    EXPECT_EQ(returned.load(), 10);
    for (const auto& h : running) EXPECT_EQ(h->getState(), State::DONE);
    for (const auto& h : queued) {
        EXPECT_EQ(h->getState(), State::CANCELLED);
        EXPECT_EQ(h->getResult(), Result::CANCELLED);
    }
    // A closed queue answers with a null handle, not with one that could never finish.
    EXPECT_EQ(queue->addTask(std::make_shared<SubmittedTask>([] { return Result::SUCCESS; },
                                                             TaskPriority::LOW, nullptr, "late")),
              nullptr);
}

TEST(ExecutorStress, CancellationsRaceWithExecution) {
    constexpr int kTasks = 1500;
    auto executor = noStarveExecutor(4);
    std::vector<std::atomic<int>> runs(kTasks);
    std::vector<std::atomic<int>> calledBack(kTasks);
    // Sized in advance, so the producer can fill one slot while the canceller uses another without
    // the vector ever moving its contents.
    std::vector<std::shared_ptr<TaskHandle>> handles(kTasks);
    std::atomic<int> submitted{0};

    std::thread producer([&] {
        for (int id = 0; id < kTasks; ++id) {
            handles[id] = executor->submitTask(
                [&runs, id] {
                    runs[id].fetch_add(1);
                    return Result::SUCCESS;
                },
                priorityFor(id),
                [&calledBack, id](std::shared_ptr<Task>) { calledBack[id].fetch_add(1); },
                "cancellable");
            // Stored after the handle is in its slot. A canceller that reads a value above id
            // therefore also sees the handle written for that id.
            submitted.store(id + 1);
        }
    });
    // Cancels the even ids only, which lets the checks below treat a cancelled odd id as an error.
    // Depending on timing, the cancel finds its task waiting, running or already finished.
    std::thread canceller([&] {
        for (int id = 0; id < kTasks; id += 2) {
            while (submitted.load() <= id) std::this_thread::yield();
            handles[id]->cancel();
        }
    });
    producer.join();
    canceller.join();
    ASSERT_TRUE(completesWithin([&] {
        for (auto& h : handles) h->waitForCompletion();
    }));
    // Joins the workers, so that the callback counts read below are final.
    executor.reset();

    int cancelledUnrun = 0;
    for (int id = 0; id < kTasks; ++id) {
        SCOPED_TRACE(id);
        const State state = handles[id]->getState();
        const Result result = handles[id]->getResult();
        ASSERT_LE(runs[id].load(), 1);
        ASSERT_LE(calledBack[id].load(), 1);
        // Covers the odd ids and those even ones whose cancel came too late: work and callback
        // have each run exactly once.
        if (state == State::DONE) {
            ASSERT_EQ(result, Result::SUCCESS);
            ASSERT_EQ(runs[id].load(), 1);
            ASSERT_EQ(calledBack[id].load(), 1);
        } else {
            ASSERT_EQ(state, State::CANCELLED);
            ASSERT_EQ(id % 2, 0);
            if (result == Result::CANCELLED) {
                // Cancelled before the work was called: while queued (no callback) or just
                // after the run began (the callback still follows the run).
                ASSERT_EQ(runs[id].load(), 0);
                ++cancelledUnrun;
            } else {
                // Cancelled while the work was being called: the result of the work is kept, and
                // the callback still follows.
                ASSERT_EQ(calledBack[id].load(), 1);
                ASSERT_EQ(result, Result::SUCCESS);
                ASSERT_EQ(runs[id].load(), 1);
            }
        }
    }
    // How many cancels came in time depends on scheduling, so the number is recorded with the test
    // result and not checked.
    RecordProperty("cancelled_unrun", cancelledUnrun);
}

TEST(ExecutorStress, NoWakeUpIsMissed) {
    // One worker, one task at a time: the worker sleeps between submissions, so every
    // submission must wake it.
    auto executor = noStarveExecutor(1);
    // A missed wake-up would leave the wait for that task hanging. The time limit turns this into
    // a failure.
    ASSERT_TRUE(completesWithin([&] {
        for (int i = 0; i < 3000; ++i) {
            auto handle = executor->submitTask([] { return Result::SUCCESS; }, TaskPriority::LOW,
                                               nullptr, "ping");
            handle->waitForCompletion();
        }
    }));
}

TEST(ExecutorStress, PriorityChangesWhileTasksWait) {
    auto executor = noStarveExecutor(2);
    std::vector<std::shared_ptr<TaskHandle>> handles;
    std::atomic<int> ran{0};
    for (int i = 0; i < 600; ++i) {
        handles.push_back(executor->submitTask(
            [&] {
                ran.fetch_add(1);
                return Result::SUCCESS;
            },
            priorityFor(i), nullptr, "shuffled"));
    }
    std::vector<std::thread> shufflers;
    for (int s = 0; s < 3; ++s) {
        shufflers.emplace_back([&, s] {
            // Fixed seeds make the choices of each thread repeatable, though not how the threads
            // interleave.
            std::mt19937 random(s);
            for (int k = 0; k < 2000; ++k) {
                // The handle list is complete by now and only read, so the threads can share it.
                // Some tasks will already have ended, and a change must then do no harm. The cast
                // can give a negative number, so priorities outside 1 to 4 occur here too.
                handles[random() % handles.size()]->updatePriority(
                    priorityFor(static_cast<int>(random())));
            }
        });
    }
    for (auto& t : shufflers) t.join();
    ASSERT_TRUE(completesWithin([&] {
        for (auto& h : handles) h->waitForCompletion();
    }));
    // Moving tasks around in the queue while workers take from it must neither lose a task nor run
    // one twice.
    EXPECT_EQ(ran.load(), 600);
}

TEST(ExecutorStress, QueueClosesWhileProducersSubmit) {
    // Producers keep submitting while the queue closes (the first step of an executor's
    // shutdown). Every handle they got ends, done or cancelled; none is left hanging.
    for (int round = 0; round < 20; ++round) {
        auto queue =
            std::make_shared<SubmittedTasksQueue>(std::make_shared<NoStarveTaskRankingStrategy>());
        auto executor = std::make_shared<TaskExecutorImpl>(2, queue);
        std::vector<std::shared_ptr<TaskHandle>> handles[3];
        std::atomic<int> started{0};
        std::vector<std::thread> producers;
        for (int p = 0; p < 3; ++p) {
            producers.emplace_back([&, p] {
                started.fetch_add(1);
                for (int i = 0; i < 50; ++i) {
                    auto h = executor->submitTask([] { return Result::SUCCESS; }, priorityFor(i),
                                                  nullptr, "churn");
                    // Once the queue is closed, a submission yields a null handle. Only accepted
                    // ones are collected, and each of those must end.
                    if (h) handles[p].push_back(h);
                }
            });
        }
        while (started.load() < 3) std::this_thread::yield();
        // The wait above makes sure that every producer has started, so the close can fall between
        // their submissions and not simply before the first one.
        queue->close();
        for (auto& t : producers) t.join();
        ASSERT_TRUE(completesWithin([&] {
            for (auto& list : handles) {
                for (auto& h : list) h->waitForCompletion();
            }
        }));
        executor.reset();
        for (auto& list : handles) {
            for (auto& h : list) ASSERT_TRUE(h->isDone());
        }
    }
}

}  // namespace

namespace {

// Ranks read from other threads while a queue hands out and queues again: a waiting rank only
// grows under the doubling rule, stays within its bounds, and a handed-out one keeps its
// last value.
TEST(ExecutorStress, RanksReadWhileTheQueueHandsOut) {
    constexpr std::uint32_t kCeiling = SubmittedTask::HIGHEST_CURRENT_RANK_VALUE;
    SubmittedTasksQueue queue(std::make_shared<NoStarveTaskRankingStrategy>());
    std::vector<std::shared_ptr<SubmittedTask>> watched;
    // Sixteen tasks of each priority, so the starting ranks range from 1 up to the ceiling itself.
    for (int i = 0; i < 64; ++i) {
        watched.push_back(std::make_shared<SubmittedTask>([] { return Result::SUCCESS; },
                                                          priorityFor(i), nullptr, "watched"));
        queue.addTask(watched.back());
    }
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            // Each reader keeps its own last-seen values, starting at 0, which is below any rank.
            std::vector<std::uint32_t> last(watched.size(), 0);
            while (!done.load()) {
                for (std::size_t i = 0; i < watched.size(); ++i) {
                    const std::uint32_t rank = watched[i]->getRank();
                    EXPECT_GE(rank, last[i]);
                    EXPECT_LE(rank, kCeiling);
                    last[i] = rank;
                }
            }
        });
    }
    // Each round adds one task and takes one, so the number waiting stays at 64 while the ranks
    // grow. The lowest rank, 1, reaches the ceiling after 31 doublings (2147483648, cut to
    // 2147483647), far fewer than the 2000 rounds.
    for (int round = 0; round < 2000; ++round) {
        queue.addTask(std::make_shared<SubmittedTask>([] { return Result::SUCCESS; },
                                                      TaskPriority::HIGHEST, nullptr, "newcomer"));
        queue.getNextTask();
    }
    done.store(true);
    for (auto& reader : readers) reader.join();
    // A task handed out keeps its last rank, so this also requires that no watched task was handed
    // out before it had reached the ceiling.
    for (const auto& task : watched) EXPECT_EQ(task->getRank(), kCeiling);
}

}  // namespace
