// Timed waits on the shared buffer and queue while the wall clock is set forward or back: they
// last the time asked for, neither stretched nor cut.
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "audioshm.h"
#include "shifted_wall_clock.h"
#include "shm_test_support.h"

namespace {

using monoclock_testing::SetWhen;
using monoclock_testing::ShiftedWallClock;
using std::chrono::hours;
using std::chrono::milliseconds;

constexpr int kWaitMs = 300;
constexpr auto kHangGuard = std::chrono::seconds(20);

struct ClockCase {
    const char* name;
    std::chrono::seconds shift;
    SetWhen when;
};

const ClockCase kClockCases[] = {
    {"forward before the deadline", hours(1), SetWhen::BeforeFirstReading},
    {"back before the deadline", -hours(1), SetWhen::BeforeFirstReading},
    {"forward after the deadline", hours(1), SetWhen::AfterFirstReading},
    {"back after the deadline", -hours(1), SetWhen::AfterFirstReading},
};

// Runs `wait` on a thread whose wall clock is set as the case says; gives how long it took. A
// wait that is still running at the guard is ended by `unblock` (data or room arriving).
milliseconds timeShifted(const ClockCase& c, const std::function<int()>& wait,
                         const std::function<void()>& unblock, int* result) {
    std::promise<int> done;
    auto finished = done.get_future();
    const auto start = std::chrono::steady_clock::now();
    std::thread waiter([&] {
        ShiftedWallClock clock(c.shift, c.when);
        done.set_value(wait());
    });
    if (finished.wait_for(kHangGuard) != std::future_status::ready) {
        ADD_FAILURE() << c.name << ": still waiting at the guard";
        unblock();
    }
    *result = finished.get();
    const auto took = std::chrono::steady_clock::now() - start;
    waiter.join();
    return std::chrono::duration_cast<milliseconds>(took);
}

class ShmClockFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        g_vexo33_log_mask = 0xfff0000;
        syslogcap::clear();
    }
};

TEST_F(ShmClockFixture, BufferReadWaitKeepsItsLength) {
    for (const ClockCase& c : kClockCases) {
        const std::string name = shmTestName("clockbuf");
        ASSERT_EQ(ShmbufCreate(name.c_str(), 4, 8), 0);
        ShmbufHandle* reader = ShmbufOpen(name.c_str(), SHMBUF_READER);
        ShmbufHandle* writer = ShmbufOpen(name.c_str(), SHMBUF_WRITER);
        ASSERT_TRUE(reader && writer);
        uint32_t out[2];
        int got = -1;
        const milliseconds took = timeShifted(
            c, [&] { return ShmbufReadWait(reader, out, 2, kWaitMs); },
            [&] {
                uint32_t msg[2] = {1, 2};
                ShmbufWrite(writer, msg, 2);
            },
            &got);
        EXPECT_EQ(got, 0) << c.name;
        EXPECT_GE(took.count(), kWaitMs) << c.name;
        ShmbufClose(writer);
        ShmbufClose(reader);
        ShmbufDelete(name.c_str());
    }
}

TEST_F(ShmClockFixture, QueueWriteWaitKeepsItsLength) {
    for (const ClockCase& c : kClockCases) {
        const std::string name = shmTestName("clockq");
        ASSERT_EQ(ShmQCreate(name.c_str(), 10), 0);
        CircQueue* q = ShmQOpen(name.c_str());
        ASSERT_NE(q, nullptr);
        ASSERT_EQ(ShmQWrite(q, "0123456789", 10), 10);
        int space = -1;
        const milliseconds took = timeShifted(
            c, [&] { return ShmQWaitForAvailWrite(q, 1, kWaitMs); },
            [&] {
                char byte;
                ShmQRead(q, &byte, 1, 1);
            },
            &space);
        EXPECT_EQ(space, 0) << c.name;
        EXPECT_GE(took.count(), kWaitMs) << c.name;
        ShmQClose(q);
        ShmQDelete(name.c_str());
    }
}

}  // namespace
