// The timer service: order, counts, periods and unregistering while a job runs; and threads.
#include <basethreads.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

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

bool waitFor(const std::function<bool()>& done, int ms = 3000) {
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

TEST(Timer, EqualExpiriesRunInRegistrationOrder) {
    Log log;
    std::vector<Tagged> tags;
    for (int i = 0; i < 5; ++i) tags.push_back({&log, i});
    struct timespec when;
    struct timespec rel = {0, 50000000};
    reltime_to_abs(&rel, &when);
    TimerManager manager;
    for (auto& t : tags) manager.RegisterAbs(&when, record, &t, nullptr, 5);  // runs once
    manager.start();
    ASSERT_TRUE(waitFor([&] { return log.size() == 5; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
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
    ASSERT_TRUE(waitFor([&] {
        auto t = log.tags();
        return std::count(t.begin(), t.end(), 3) == 3;
    }));
    EXPECT_TRUE(waitFor([&] { return !manager.Registered(a); }));
    manager.Unregister(b);
    EXPECT_FALSE(manager.Registered(b));
    std::vector<Clock::time_point> times;
    size_t forevers = 0;
    {
        std::lock_guard<std::mutex> lock(log.mutex);
        for (auto& r : log.runs) {
            if (r.first == 3) times.push_back(r.second);
            if (r.first == -1) ++forevers;
            EXPECT_NE(r.first, 0);
        }
    }
    EXPECT_GE(forevers, 5u);
    ASSERT_EQ(times.size(), 3u);
    auto ms = [](Clock::duration d) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    };
    EXPECT_GE(ms(times[0] - start), 95);
    EXPECT_GE(ms(times[1] - times[0]), 95);
    EXPECT_GE(ms(times[2] - times[1]), 95);
    size_t after = log.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(log.size(), after);
    EXPECT_THROW(manager.Register(10UL, nullptr, nullptr, 1), Exception);
    EXPECT_THROW(manager.Register(10UL, record, &none, -2), Exception);
}

struct Slow {
    std::atomic<int> runs{0};
    std::atomic<bool> inside{false};
    std::atomic<bool> finished{false};
};

void slowJob(void* data) {
    auto* s = static_cast<Slow*>(data);
    s->inside = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ++s->runs;
    s->finished = true;
    s->inside = false;
}

TEST(Timer, UnregisterWaitsForARunningJob) {
    Slow slow;
    TimerManager manager;
    manager.start();
    uint32_t id = manager.Register(10UL, slowJob, &slow, -1);
    ASSERT_TRUE(waitFor([&] { return slow.inside.load(); }));
    EXPECT_TRUE(manager.Registered(id));
    manager.Unregister(id);
    EXPECT_TRUE(slow.finished);
    EXPECT_FALSE(slow.inside);
    int runs = slow.runs;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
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
    EXPECT_TRUE(waitFor([&] { return log.size() == 1; }));
}

class SelfDeleting : public Thread {
  public:
    std::atomic<bool>* done;
    void run() override {
        *done = true;
        delete this;
    }
};

TEST(Threads, AThreadMayDeleteItsOwnObject) {
    std::atomic<bool> done{false};
    auto* t = new SelfDeleting;
    t->done = &done;
    t->start();
    EXPECT_TRUE(waitFor([&] { return done.load(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace
