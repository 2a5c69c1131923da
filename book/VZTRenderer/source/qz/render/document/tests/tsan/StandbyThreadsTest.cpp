// Standby threads: a job runs on an idle thread when there is one and on a new thread when
// there is none, waiting for a job returns only after it ended, a throwing job leaves its
// thread usable, finished threads beyond the kept number end, and a pool going away ends its
// threads; indexers started one after another make no new threads.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "WorkTestSupport.h"
#include "qz/render/document/MultiThreadSupervisor.h"
#include "qz/render/document/StandbyThreads.h"

namespace {

using namespace std::chrono_literals;
using worktest::eventually;
using worktest::QueueProvider;
using worktest::StepItem;

size_t processThreads() {
    size_t count = 0;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return 0;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] != '.') ++count;
    }
    closedir(dir);
    return count;
}

// How many of the listed threads are still in the process.
size_t livingThreads(const std::vector<pid_t>& ids) {
    size_t count = 0;
    for (pid_t id : ids) {
        if (access(("/proc/self/task/" + std::to_string(id)).c_str(), F_OK) == 0) ++count;
    }
    return count;
}

std::thread::id runAndWait(qz::StandbyThreads& threads) {
    std::thread::id ranOn;
    threads.run([&] { ranOn = std::this_thread::get_id(); })->wait();
    return ranOn;
}

TEST(StandbyThreads, JobsOneAfterAnotherShareOneThread) {
    qz::StandbyThreads threads(0, 4);
    const auto first = runAndWait(threads);
    EXPECT_NE(first, std::this_thread::get_id());
    ASSERT_TRUE(eventually([&] { return threads.idleCount() == 1; }));
    EXPECT_EQ(runAndWait(threads), first);
    EXPECT_EQ(runAndWait(threads), first);
}

TEST(StandbyThreads, JobsAtOnceRunOnThreadsOfTheirOwn) {
    qz::StandbyThreads threads(0, 4);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> running{0};
    auto hold = [&] {
        ++running;
        released.wait();
    };
    auto a = threads.run(hold);
    auto b = threads.run(hold);
    auto c = threads.run(hold);
    // Each waits for the release, so only three threads let all three run.
    ASSERT_TRUE(eventually([&] { return running.load() == 3; }));
    EXPECT_FALSE(a->finished());
    release.set_value();
    a->wait();
    b->wait();
    c->wait();
    EXPECT_TRUE(a->finished() && b->finished() && c->finished());
    EXPECT_TRUE(eventually([&] { return threads.idleCount() == 3; }));
}

TEST(StandbyThreads, WaitReturnsAfterTheJobAndWhatItHeld) {
    qz::StandbyThreads threads(0, 2);
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    std::atomic<bool> ended{false}, started{false};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto job = threads.run([kept = std::move(held), &ended, &started, released] {
        started = true;
        released.wait();
        ended = *kept == 7;
    });
    // The job runs and holds what it was given until the test lets it go.
    ASSERT_TRUE(eventually([&] { return started.load(); }));
    EXPECT_FALSE(job->finished());
    EXPECT_FALSE(watch.expired());
    release.set_value();
    job->wait();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(watch.expired());
}

TEST(StandbyThreads, AThrowingJobEndsAndItsThreadGoesOn) {
    qz::StandbyThreads threads(0, 2);
    std::thread::id threw;
    threads
        .run([&] {
            threw = std::this_thread::get_id();
            throw std::runtime_error("no page");
        })
        ->wait();
    ASSERT_TRUE(eventually([&] { return threads.idleCount() == 1; }));
    EXPECT_EQ(runAndWait(threads), threw);
}

TEST(StandbyThreads, KeepsNoMoreIdleThreadsThanAskedAndEndsThemAtTheEnd) {
    // The pool's own threads are watched by their ids, so threads an earlier pool let go
    // that are still leaving the process do not count.
    std::mutex idsLock;
    std::vector<pid_t> ids;
    {
        qz::StandbyThreads threads(0, 1);
        threads.prepare(3);
        EXPECT_EQ(threads.idleCount(), 1u);
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        auto hold = [&] {
            {
                std::lock_guard<std::mutex> guard(idsLock);
                ids.push_back(gettid());
            }
            released.wait();
        };
        auto a = threads.run(hold);
        auto b = threads.run(hold);
        // Both jobs run at once: the prepared thread and one more are all the pool has.
        ASSERT_TRUE(eventually([&] {
            std::lock_guard<std::mutex> guard(idsLock);
            return ids.size() == 2;
        }));
        EXPECT_NE(ids[0], ids[1]);
        release.set_value();
        a->wait();
        b->wait();
        // One of the two goes back to standby, the other ends.
        ASSERT_TRUE(eventually([&] { return livingThreads(ids) == 1; }));
        EXPECT_EQ(threads.idleCount(), 1u);
    }
    EXPECT_TRUE(eventually([&] { return livingThreads(ids) == 0; }));
}

TEST(StandbyThreads, SupervisorsStartedOneAfterAnotherMakeNoNewThreads) {
    auto runOnce = [] {
        QueueProvider provider;
        auto item = std::make_shared<StepItem>("item", 3);
        provider.add(item);
        qz::MultiThreadSupervisor supervisor(&provider, 2);
        supervisor.start();
        EXPECT_TRUE(eventually([&] { return item->isDone(); }));
        supervisor.stop();
    };
    runOnce();
    // The threads of the first are back on standby once it stopped; the next ones take them.
    EXPECT_GE(qz::StandbyThreads::indexing().idleCount(), 3u);
    const size_t threads = processThreads();
    runOnce();
    runOnce();
    EXPECT_LE(processThreads(), threads);
}

}  // namespace
