// Thread tests of the line logger and the instance counters: whole lines and exact counts
// under contention.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "qzdebug/InstanceCounter.h"
#include "qzdebug/LineLogger.h"

using namespace qzdebug;

namespace {

std::atomic<int> goodLines{0};
std::atomic<int> badLines{0};

void check(LogLine* line, void*) {
    static std::regex const layout(R"(^\d\d-\d\d \d\d:\d\d:\d\d\.\d\d\d +\d+ +\d+ W t line \d+$)");
    std::string text(line->start, line->textEnd);
    (std::regex_match(text, layout) ? goodLines : badLines)++;
}

}  // namespace

// Every thread formats its own lines; the shared time cache must hand each a sound time.
TEST(LoggerContention, ThreadsLogWholeLines) {
    LogSink sink{0xFFFF, nullptr, check};
    unsigned int width = 16;
    Logger logger{&width, &sink};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) logMessage(logger, 4, "t", "line %d", t * 1000 + i);
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(goodLines.load(), 2400);
    EXPECT_EQ(badLines.load(), 0);
}

TEST(CounterContention, CountsStayExact) {
    std::shared_ptr<ComponentClassMetricTracker> tracker;
    createTrackers(tracker);
    DebugClassInstanceCounter* slot = nullptr;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            tracker->registerCounter("Shared", &slot);
            DebugClassInstanceCounter* counter = nullptr;
            // Read the slot under the same lock that wrote it: register again (a no-op).
            tracker->registerCounter("Shared", &slot);
            counter = slot;
            for (int i = 0; i < 1000; ++i) {
                counter->increment();
                counter->decrement();
            }
            counter->increment();
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(tracker->counterCount(), 1u);
    EXPECT_EQ(slot->current(), 8);
    EXPECT_EQ(slot->total(), 8008);
    EXPECT_LE(slot->peak(), 8 + 8);
}
