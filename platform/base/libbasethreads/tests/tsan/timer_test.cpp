// The timer service: order, counts, periods and unregistering while a job runs; and threads.
#include <basethreads.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "TestWait.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Log {
    std::mutex mutex;
    std::vector<std::pair<int, Clock::time_point>> runs;
    void add(int tag) {
        std::lock_guard<std::mutex> lock(mutex);
        runs.emplace_back(tag, Clock::now());
    }
    std::vector<int> tags() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<int> out;
        for (auto& r : runs) out.push_back(r.first);
        return out;
    }
    size_t size() {
        std::lock_guard<std::mutex> lock(mutex);
        return runs.size();
    }
};

struct Tagged {
    Log* log;
    int tag;
};

void record(void* data) {
    auto* t = static_cast<Tagged*>(data);
    t->log->add(t->tag);
}

// Registers a job due at once and waits until it has run: whatever the timer had due before it
// has run by then.
bool timerWentRound(TimerManager& manager) {
    std::atomic<bool> ran{false};
    manager.Register(
        1UL, [](void* data) { static_cast<std::atomic<bool>*>(data)->store(true); }, &ran, 1);
    return testwait::until([&] { return ran.load(); });
}

TEST(Timer, EqualExpiriesRunInRegistrationOrder) {
    Log log;
    std::vector<Tagged> tags;
    for (int i = 0; i < 5; ++i) tags.push_back({&log, i});
    struct timespec when;
    struct timespec rel = {0, 50000000};
    reltime_to_abs(&rel, &when);
    TimerManager manager;
    std::vector<uint32_t> ids;
    for (auto& t : tags) ids.push_back(manager.RegisterAbs(&when, record, &t, nullptr, 5));  // once
    manager.start();
    ASSERT_TRUE(testwait::until([&] { return log.size() == 5; }));
    // A job is registered until its run has ended; a job no longer registered never runs again.
    ASSERT_TRUE(testwait::until([&] {
        return std::none_of(ids.begin(), ids.end(),
                            [&](uint32_t id) { return manager.Registered(id); });
    }));
    EXPECT_EQ(log.tags(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(Timer, CountsAndPeriods) {
    Log log;
    Tagged three{&log, 3}, forever{&log, -1}, none{&log, 0};
    TimerManager manager;
    manager.start();
    auto start = Clock::now();
    uint32_t a = manager.Register(100UL, record, &three, 3);
    uint32_t b = manager.Register(30UL, record, &forever, -1);
    uint32_t c = manager.Register(10UL, record, &none, 0);
    EXPECT_NE(c, 0u);
    EXPECT_FALSE(manager.Registered(c));
    EXPECT_TRUE(manager.Registered(a));
    // The job without a count repeats until it is unregistered: its runs are waited for, not
    // expected at a rate.
    auto runsOf = [&log](int tag) {
        auto t = log.tags();
        return std::count(t.begin(), t.end(), tag);
    };
    ASSERT_TRUE(testwait::until([&] { return runsOf(3) == 3 && runsOf(-1) >= 5; }));
    EXPECT_TRUE(testwait::until([&] { return !manager.Registered(a); }));
    manager.Unregister(b);
    EXPECT_FALSE(manager.Registered(b));
    std::vector<Clock::time_point> times;
    {
        std::lock_guard<std::mutex> lock(log.mutex);
        for (auto& r : log.runs) {
            if (r.first == 3) times.push_back(r.second);
            EXPECT_NE(r.first, 0);
        }
    }
    ASSERT_EQ(times.size(), 3u);
    auto ms = [](Clock::duration d) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    };
    EXPECT_GE(ms(times[0] - start), 95);
    EXPECT_GE(ms(times[1] - times[0]), 95);
    EXPECT_GE(ms(times[2] - times[1]), 95);
    // Runs counted between two marks, the unregistering and a later job's run (the timer went
    // round its list): none of the three.
    size_t after = log.size();
    EXPECT_FALSE(manager.Registered(a) || manager.Registered(b) || manager.Registered(c));
    ASSERT_TRUE(timerWentRound(manager));
    EXPECT_EQ(log.size(), after);
    EXPECT_THROW(manager.Register(10UL, nullptr, nullptr, 1), Exception);
    EXPECT_THROW(manager.Register(10UL, record, &none, -2), Exception);
}

// A job that stays in its run until the test lets it go.
struct Slow {
    std::atomic<int> runs{0};
    std::atomic<bool> inside{false};
    std::atomic<bool> finished{false};
    std::mutex gateLock;
    std::condition_variable gateChanged;
    bool open = false;
    void letGo() {
        std::lock_guard<std::mutex> lock(gateLock);
        open = true;
        gateChanged.notify_all();
    }
};

void slowJob(void* data) {
    auto* s = static_cast<Slow*>(data);
    s->inside = true;
    {
        std::unique_lock<std::mutex> lock(s->gateLock);
        testwait::on(s->gateChanged, lock, [&] { return s->open; });
    }
    ++s->runs;
    s->finished = true;
    s->inside = false;
}

TEST(Timer, UnregisterWaitsForARunningJob) {
    Slow slow;
    TimerManager manager;
    manager.start();
    uint32_t id = manager.Register(10UL, slowJob, &slow, -1);
    ASSERT_TRUE(testwait::until([&] { return slow.inside.load(); }));
    EXPECT_TRUE(manager.Registered(id));
    // The job is let go only once the unregistering has begun; it returns after the job ended.
    std::atomic<bool> unregistering{false};
    std::thread releaser([&] {
        testwait::until([&] { return unregistering.load(); });
        slow.letGo();
    });
    unregistering = true;
    manager.Unregister(id);
    EXPECT_TRUE(slow.finished);
    EXPECT_FALSE(slow.inside);
    releaser.join();
    int runs = slow.runs;
    EXPECT_FALSE(manager.Registered(id));
    ASSERT_TRUE(timerWentRound(manager));
    EXPECT_EQ(slow.runs, runs);
}

TEST(Timer, CallbacksMayRegisterOtherJobs) {
    Log log;
    Tagged inner{&log, 2};
    TimerManager manager;
    struct Outer {
        TimerManager* manager;
        Tagged* inner;
    } outer{&manager, &inner};
    manager.start();
    manager.Register(
        10UL,
        [](void* data) {
            auto* o = static_cast<Outer*>(data);
            o->manager->Register(10UL, record, o->inner, 1);
        },
        &outer, 1);
    EXPECT_TRUE(testwait::until([&] { return log.size() == 1; }));
}

class SelfDeleting : public Thread {
  public:
    std::atomic<bool>* done;
    std::atomic<bool>* deleted;
    ~SelfDeleting() override { *deleted = true; }
    void run() override {
        *done = true;
        delete this;
    }
};

TEST(Threads, AThreadMayDeleteItsOwnObject) {
    std::atomic<bool> done{false};
    std::atomic<bool> deleted{false};
    auto* t = new SelfDeleting;
    t->done = &done;
    t->deleted = &deleted;
    t->start();
    EXPECT_TRUE(testwait::until([&] { return done.load(); }));
    EXPECT_TRUE(testwait::until([&] { return deleted.load(); }));
}

}  // namespace
