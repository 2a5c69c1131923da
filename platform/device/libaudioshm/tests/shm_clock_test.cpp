// Timed waits on the shared buffer and queue while the wall clock is set forward or back: they
// last the time asked for, neither stretched nor cut.
#include "audioshm.h"
#include "shifted_wall_clock.h"
#include "shm_test_support.h"

namespace {

using monoclock_testing::hourSettings;
using monoclock_testing::runWithClockSet;

// Starts a timed wait that nothing satisfies, has the wall clock changed around it, and checks
// that the wait still times out with 0 after no less than kWaitMs. Each clock setting gets a fresh
// object under a new name. The second callback supplies what the wait lacks, so a result of 0 also
// shows that the callback did not end it.
constexpr int kWaitMs = 300;

class ShmClockFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        g_vexo33_log_mask = 0xfff0000;
        syslogcap::clear();
    }
};

TEST_F(ShmClockFixture, BufferReadWaitKeepsItsLength) {
    for (const auto& setting : hourSettings()) {
        const std::string name = shmTestName("clockbuf");
        ASSERT_EQ(ShmbufCreate(name.c_str(), 4, 8), 0);
        ShmbufHandle* reader = ShmbufOpen(name.c_str(), SHMBUF_READER);
        ShmbufHandle* writer = ShmbufOpen(name.c_str(), SHMBUF_WRITER);
        ASSERT_TRUE(reader && writer);
        uint32_t out[2];
        // Two messages are asked for and none has been written, so only the timeout can end this
        // wait.
        const auto run = runWithClockSet(
            setting, [&] { return ShmbufReadWait(reader, out, 2, kWaitMs); },
            [&] {
                uint32_t msg[2] = {1, 2};
                ShmbufWrite(writer, msg, 2);
            });
        EXPECT_FALSE(run.hung) << setting.name;
        EXPECT_EQ(run.result, 0) << setting.name;
        // A deadline kept in wall-clock time would expire early once the clock is set forward.
        EXPECT_GE(run.took.count(), kWaitMs) << setting.name;
        ShmbufClose(writer);
        ShmbufClose(reader);
        ShmbufDelete(name.c_str());
    }
}

TEST_F(ShmClockFixture, QueueWriteWaitKeepsItsLength) {
    for (const auto& setting : hourSettings()) {
        const std::string name = shmTestName("clockq");
        ASSERT_EQ(ShmQCreate(name.c_str(), 10), 0);
        CircQueue* q = ShmQOpen(name.c_str());
        ASSERT_NE(q, nullptr);
        // Filling all 10 bytes leaves no room, so waiting for a single byte has to run out its
        // time.
        ASSERT_EQ(ShmQWrite(q, "0123456789", 10), 10);
        const auto run = runWithClockSet(
            setting, [&] { return ShmQWaitForAvailWrite(q, 1, kWaitMs); },
            [&] {
                char byte;
                ShmQRead(q, &byte, 1, 1);
            });
        EXPECT_FALSE(run.hung) << setting.name;
        EXPECT_EQ(run.result, 0) << setting.name;
        EXPECT_GE(run.took.count(), kWaitMs) << setting.name;
        ShmQClose(q);
        ShmQDelete(name.c_str());
    }
}

}  // namespace
