// The multi-thread supervisor with several workers: items run to the end on worker threads
// with their names, and pause, resume, reset, cancel, preemption and stop take effect between
// two steps, also while items run and when an item throws.
#include <dirent.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "WatchedSupervisor.h"
#include "WorkTestSupport.h"
#include "qz/render/document/MultiThreadSupervisor.h"

namespace {

using namespace std::chrono_literals;
using worktest::eventually;
using worktest::QueueProvider;
using worktest::StepItem;
using worktest::WatchedSupervisor;

std::set<std::string> threadNames() {
    std::set<std::string> names;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return names;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        names.insert(name);
    }
    closedir(dir);
    return names;
}

std::set<std::string> newNames(const std::set<std::string>& before) {
    std::set<std::string> out;
    for (const auto& n : threadNames()) {
        if (!before.count(n)) out.insert(n);
    }
    return out;
}

int workerNumber(const std::string& name) {
    return std::stoi(name.substr(7));
}

std::vector<std::shared_ptr<StepItem>> addItems(QueueProvider& provider, int count, int steps,
                                                std::chrono::microseconds stepTime = {}) {
    std::vector<std::shared_ptr<StepItem>> items;
    for (int i = 0; i < count; ++i) {
        items.push_back(std::make_shared<StepItem>("item" + std::to_string(i), steps, stepTime));
        provider.add(items.back());
    }
    return items;
}

bool allDone(const std::vector<std::shared_ptr<StepItem>>& items) {
    for (const auto& i : items) {
        if (!i->isDone()) return false;
    }
    return true;
}

TEST(MultiThreadSupervisor, RunsEveryItemOnNamedThreads) {
    QueueProvider provider;
    const auto items = addItems(provider, 6, 4);
    const auto before = threadNames();
    qz::MultiThreadSupervisor first(&provider, 2);
    EXPECT_FALSE(first.isRunning());
    first.start();
    EXPECT_TRUE(first.isRunning());  // at once, while the threads come up
    ASSERT_TRUE(eventually([&] { return allDone(items); }));
    for (const auto& i : items) EXPECT_EQ(i->stepsRun, 4);

    // A worker may find nothing left to do by the time its thread runs and names itself.
    std::set<std::string> names;
    ASSERT_TRUE(eventually([&] {
        names = newNames(before);
        return std::count_if(names.begin(), names.end(),
                             [](const std::string& n) { return n.rfind("Worker ", 0) == 0; }) == 2;
    }));
    ASSERT_EQ(names.size(), 3u);
    EXPECT_TRUE(names.count("Supervisor"));
    std::vector<int> numbers;
    for (const auto& n : names) {
        if (n.rfind("Worker ", 0) == 0) numbers.push_back(workerNumber(n));
    }
    ASSERT_EQ(numbers.size(), 2u);
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers[1], numbers[0] + 1);

    // A later supervisor continues the numbering.
    const auto beforeSecond = threadNames();
    QueueProvider none;
    qz::MultiThreadSupervisor second(&none, 2);
    second.start();
    const std::set<std::string> secondNames{"Worker " + std::to_string(numbers[1] + 1),
                                            "Worker " + std::to_string(numbers[1] + 2)};
    EXPECT_TRUE(eventually([&] {
        std::set<std::string> workers;
        for (const auto& n : newNames(beforeSecond)) {
            if (n.rfind("Worker ", 0) == 0) workers.insert(n);
        }
        return workers == secondNames;
    }));
    first.stop();
    second.stop();
}

// The name of the calling thread.
std::string ownThreadName() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

// A provider that notes which thread asks it for work.
class NamingProvider : public QueueProvider {
  public:
    void getWork(uint32_t count, qz::WorkItemList& out) override {
        {
            std::lock_guard<std::mutex> lock(m_namesLock);
            m_askers.push_back(ownThreadName());
        }
        QueueProvider::getWork(count, out);
    }
    std::vector<std::string> askers() {
        std::lock_guard<std::mutex> lock(m_namesLock);
        return m_askers;
    }

  private:
    std::mutex m_namesLock;
    std::vector<std::string> m_askers;
};

// The loop hands out the first items before its workers run; after that a worker whose item
// finished asks for its next one itself, without the loop's thread in between.
TEST(MultiThreadSupervisor, AFinishingWorkerTakesItsNextItemItself) {
    NamingProvider provider;
    const auto items = addItems(provider, 5, 2);
    qz::MultiThreadSupervisor supervisor(&provider, 1);
    supervisor.start();
    ASSERT_TRUE(eventually([&] { return allDone(items) && provider.askers().size() == 6; }));
    // Stopped before the askers are counted: an ask that should not come has come by then.
    supervisor.stop();
    const auto askers = provider.askers();
    ASSERT_EQ(askers.size(), 6u);  // the first hand-out and one after each item
    EXPECT_EQ(askers[0], "Supervisor");
    for (size_t i = 1; i < askers.size(); ++i) EXPECT_EQ(askers[i].rfind("Worker ", 0), 0u) << i;
    for (const auto& item : items) EXPECT_EQ(item->stepsRun, 2);
}

TEST(MultiThreadSupervisor, PauseWaitsForTheStepsInProgress) {
    QueueProvider provider;
    const auto items = addItems(provider, 3, 400, 300us);
    WatchedSupervisor supervisor(&provider, 3);
    supervisor.pause(true);  // never started: nothing to wait for
    EXPECT_FALSE(supervisor.isRunning());
    supervisor.start();
    ASSERT_TRUE(eventually([&] { return items[0]->stepsRun > 3 && items[2]->stepsRun > 3; }));

    supervisor.pause(true);
    int steps = 0;
    for (const auto& i : items) {
        EXPECT_FALSE(i->inStep);
        steps += i->stepsRun;
    }
    // Every worker stands at its pause point, where no step begins until it is resumed.
    EXPECT_TRUE(supervisor.allMadeAndIn(3, qz::WorkerState::Paused));
    int later = 0;
    for (const auto& i : items) later += i->stepsRun;
    EXPECT_EQ(later, steps);
    EXPECT_FALSE(allDone(items));

    supervisor.doWork();  // resumes
    ASSERT_TRUE(eventually([&] { return allDone(items); }));
    supervisor.stop();
}

TEST(MultiThreadSupervisor, StartingARunningSupervisorChangesNothing) {
    QueueProvider provider;
    qz::MultiThreadSupervisor supervisor(&provider, 2);
    supervisor.start();
    ASSERT_TRUE(eventually([&] { return provider.calls == 1; }));
    supervisor.start();
    EXPECT_EQ(provider.calls, 1);
    supervisor.wakeUp();
    ASSERT_TRUE(eventually([&] { return provider.calls == 2; }));
    // Stopped before counting: the second start asked for nothing and woke nobody, so the wake
    // was the only ask after the first.
    supervisor.stop();
    EXPECT_EQ(provider.calls, 2);
}

TEST(MultiThreadSupervisor, AThrowingItemFailsAloneAndTheWorkersGoOn) {
    QueueProvider provider;
    auto broken = std::make_shared<StepItem>("broken", 10, 0us, 3);
    provider.add(broken);
    const auto items = addItems(provider, 4, 5);
    qz::MultiThreadSupervisor supervisor(&provider, 2);
    testing::internal::CaptureStdout();
    supervisor.start();
    ASSERT_TRUE(eventually([&] { return allDone(items) && broken->isDone(); }));
    supervisor.stop();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(broken->isFailed());
    EXPECT_EQ(broken->stepsRun, 3);
    for (const auto& i : items) EXPECT_FALSE(i->isFailed());
}

TEST(MultiThreadSupervisor, ResetCancelsAndWaitsForTheWorkersToLetGo) {
    QueueProvider provider;
    const auto running = addItems(provider, 2, 100000, 200us);
    qz::MultiThreadSupervisor supervisor(&provider, 2);
    supervisor.start();
    ASSERT_TRUE(eventually([&] { return running[0]->stepsRun > 0 && running[1]->stepsRun > 0; }));
    supervisor.reset();
    auto next = std::make_shared<StepItem>("next", 3);
    std::atomic<bool> startedEarly{false};
    next->log = [&](const std::string&) {
        if (!allDone(running)) startedEarly = true;
    };
    provider.add(next);
    supervisor.wakeUp();  // whoever changes the work wakes the supervisor
    ASSERT_TRUE(eventually([&] { return allDone(running) && next->isDone(); }));
    for (const auto& i : running) {
        EXPECT_TRUE(i->isDone());
        EXPECT_LT(i->stepsRun, 100000);
    }
    EXPECT_EQ(next->stepsRun, 3);
    EXPECT_FALSE(startedEarly);  // nothing new before the old items were let go
    supervisor.stop();
}

// Short items keep the supervisor thread handing out work (and another thread keeps waking
// it) while the work is replaced and reset: a batch fetched before the reset must not
// outlive it, so no old item takes more than the step it was in.
TEST(MultiThreadSupervisor, ResetWhileDispatchingLeavesNoOldItemRunning) {
    for (int round = 0; round < 10; ++round) {
        QueueProvider provider;
        const auto old = addItems(provider, 200, 20, 20us);
        qz::MultiThreadSupervisor supervisor(&provider, 2);
        supervisor.start();
        std::atomic<bool> waking{true};
        std::atomic<int> wakes{0};
        std::thread waker([&] {
            while (waking) {
                supervisor.wakeUp();
                ++wakes;
                std::this_thread::yield();
            }
        });
        ASSERT_TRUE(eventually([&] { return old[3]->isDone(); }));
        for (const auto& i : old) provider.remove(i);
        supervisor.reset();
        std::vector<int> stepsAtReset;
        for (const auto& i : old) stepsAtReset.push_back(i->stepsRun);
        auto next = std::make_shared<StepItem>("next", 5);
        provider.add(next);
        const bool finished = eventually([&] { return next->isDone(); });
        // The loop is kept busy a little longer, so that a stale batch has its chance.
        const int wakesThen = wakes.load();
        EXPECT_TRUE(eventually([&] { return wakes.load() > wakesThen + 100; }));
        waking = false;
        waker.join();
        supervisor.stop();
        ASSERT_TRUE(finished) << "round " << round;
        for (size_t k = 0; k < old.size(); ++k) {
            EXPECT_LE(old[k]->stepsRun, stepsAtReset[k] + 1) << "round " << round << " item " << k;
        }
    }
}

TEST(MultiThreadSupervisor, CancelWithWaitReturnsOnceTheItemIsLetGo) {
    QueueProvider provider;
    const auto items = addItems(provider, 2, 100000, 200us);
    qz::MultiThreadSupervisor supervisor(&provider, 2);
    supervisor.cancel({}, true);  // nothing to do
    supervisor.start();
    ASSERT_TRUE(eventually([&] { return items[0]->stepsRun > 0 && items[1]->stepsRun > 0; }));
    supervisor.cancel({items[0]}, true);
    EXPECT_FALSE(items[0]->inStep);
    const int steps = items[0]->stepsRun;
    // The other item goes on; stopped before counting, the cancelled one took no step since.
    const int other = items[1]->stepsRun;
    EXPECT_TRUE(eventually([&] { return items[1]->stepsRun > other + 2; }));
    EXPECT_FALSE(items[1]->isCancelled());  // the stop cancels what is left
    supervisor.stop();
    EXPECT_EQ(items[0]->stepsRun, steps);
    EXPECT_TRUE(items[0]->isCancelled() || items[0]->isDone());
}

TEST(MultiThreadSupervisor, WorkersWithoutAnItemLetGoOfTheirOld) {
    QueueProvider provider;
    const auto items = addItems(provider, 2, 100000, 200us);
    WatchedSupervisor supervisor(&provider, 2);
    supervisor.start();
    ASSERT_TRUE(eventually([&] { return items[0]->stepsRun > 0 && items[1]->stepsRun > 0; }));
    provider.remove(items[1]);
    supervisor.wakeUp();
    // The worker that held it is left without an item and waits for one.
    ASSERT_TRUE(eventually([&] { return supervisor.countIn(qz::WorkerState::Idle) == 1; }));
    const int left = items[1]->stepsRun;
    EXPECT_FALSE(items[1]->isDone());  // preempted, not finished
    const int first = items[0]->stepsRun;
    ASSERT_TRUE(eventually([&] { return items[0]->stepsRun > first; }));
    EXPECT_EQ(items[1]->stepsRun, left);

    // Still wanted later: it comes back and goes on where it stopped.
    const int stoppedAt = items[1]->stepsRun;
    provider.add(items[1]);
    supervisor.wakeUp();
    ASSERT_TRUE(eventually([&] { return items[1]->stepsRun > stoppedAt; }));
    supervisor.stop();
}

TEST(MultiThreadSupervisor, StopWhileItemsRun) {
    QueueProvider provider;
    const auto items = addItems(provider, 3, 100000, 200us);
    WatchedSupervisor supervisor(&provider, 2);
    EXPECT_FALSE(supervisor.needsRestart());
    supervisor.start();
    ASSERT_TRUE(eventually([&] { return items[0]->stepsRun > 0; }));
    supervisor.pause(false);
    supervisor.stop();
    EXPECT_TRUE(supervisor.isRunning());
    EXPECT_TRUE(supervisor.needsRestart());
    supervisor.stop();  // nothing more to do
    const int steps = items[0]->stepsRun + items[1]->stepsRun + items[2]->stepsRun;
    // The stop waited for the workers' threads: none is left to step.
    EXPECT_TRUE(supervisor.allMadeAndIn(2, qz::WorkerState::Stopped));
    EXPECT_EQ(items[0]->stepsRun + items[1]->stepsRun + items[2]->stepsRun, steps);
    supervisor.pause(true);  // stopped workers answer at once
    supervisor.cancel({items[0]}, true);
}

TEST(MultiThreadSupervisor, DestroyedWhileRunning) {
    QueueProvider provider;
    const auto items = addItems(provider, 4, 100000, 100us);
    {
        qz::MultiThreadSupervisor supervisor(&provider, 3);
        supervisor.start();
        ASSERT_TRUE(eventually([&] { return items[0]->stepsRun > 0; }));
    }
    SUCCEED();
}

}  // namespace
