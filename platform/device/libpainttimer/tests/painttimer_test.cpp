// Update timing from driver lines appended to the system log of a test root.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "TestWait.h"
#include "painttimer.h"

namespace {

// The fixture builds a temporary directory tree with a log and a debug switch and points the timer
// at it through QZ_TEST_ROOT. Each timing test starts a timer, may write driver-style lines to the
// log, waits until they are counted, and then reads the result with painttimer_get_end_time. The
// callback leaves its outcome in two atomics, which the tests read after that call. The report
// test at the end needs no such tree.
std::atomic<int> g_doneCalls{0};
std::atomic<int> g_doneResult{-100};
void timerDone(painttimer_record*, int result, painttimer_results*) {
    // The result is stored before the counter rises, so a reader that sees the new count also sees
    // its result.
    g_doneResult = result;
    ++g_doneCalls;
}

class PaintTimer : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/painttimer_XXXXXX";
        // mkdtemp fills in the X characters in place, so the name must be a writable array; root
        // keeps its own copy.
        root = mkdtemp(dir);
        setenv("QZ_TEST_ROOT", root.c_str(), 1);
        // mkdir creates one level at a time, so parents must come before their children in this
        // list.
        for (const char* d : {"/var", "/var/log", "/sys", "/sys/devices", "/sys/devices/platform",
                              "/sys/devices/platform/mxc_epdc_fb"})
            mkdir((root + d).c_str(), 0755);
        // This earlier entry uses marker 7, as the first test does; that test expects two updates
        // in all, so the entry must not be counted.
        std::ofstream(messages()) << "old line update end marker=7 end time=1\n";
        std::ofstream(debugSwitch()) << "0";
        g_doneCalls = 0;
    }
    void TearDown() override { (void)system(("rm -rf " + root).c_str()); }
    std::string messages() { return root + "/var/log/messages"; }
    std::string debugSwitch() { return root + "/sys/devices/platform/mxc_epdc_fb/mxc_epdc_debug"; }
    void append(const std::string& line) {
        // The temporary stream closes at the end of the statement, so the line has reached the
        // file before the test goes on.
        std::ofstream(messages(), std::ios::app) << line << "\n";
    }
    std::string switchValue() {
        std::ifstream in(debugSwitch());
        std::string v;
        in >> v;
        return v;
    }

    // Waits for the watcher to have counted the updates (it reads the log every 100 ms).
    static bool waitForUpdates(painttimer_record* t, int count) {
        return testwait::until(
            [&] { return __atomic_load_n(&t->results.total_updates, __ATOMIC_ACQUIRE) >= count; });
    }

    std::string root;
};

TEST_F(PaintTimer, FirstAndLastUpdatesAreTimedFromTheStartMarker) {
    painttimer_record* t = painttimer_start_timer(0, timerDone);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(switchValue(), "1");
    long long start = t->start_time;
    append("kernel: update start marker=7 x");
    // Marker 6 has no start line after the timer began, so its end at +100 must not become the
    // first update; that is marker 7 at +250.
    append("kernel: update end marker=6 end time=" + std::to_string(start + 100));
    append("kernel: update end marker=7 lut=3 end time=" + std::to_string(start + 250));
    append("kernel: update start marker=8");
    append("kernel: update end marker=8 end time=" + std::to_string(start + 400));
    ASSERT_TRUE(waitForUpdates(t, 2));
    painttimer_results r{};
    EXPECT_EQ(painttimer_get_end_time(t, &r), 0);
    EXPECT_EQ(r.first_update_ms, 250);
    EXPECT_EQ(r.finish_update_ms, 400);
    EXPECT_EQ(r.total_updates, 2);
    EXPECT_EQ(g_doneCalls, 1);
    painttimer_free(t);
    EXPECT_EQ(switchValue(), "0");
}

TEST_F(PaintTimer, RotatedLogIsReadFromItsBeginning) {
    painttimer_record* t = painttimer_start_timer(0, nullptr);
    ASSERT_NE(t, nullptr);
    long long start = t->start_time;
    std::string rotated = messages() + ".1";
    // The log is renamed away and a new file takes its name with both lines already in it, so
    // reading on from the old position would miss them.
    rename(messages().c_str(), rotated.c_str());
    std::ofstream(messages()) << "update start marker=3\nupdate end marker=3 end time="
                              << start + 70 << "\n";
    ASSERT_TRUE(waitForUpdates(t, 1));
    painttimer_results r{};
    EXPECT_EQ(painttimer_get_end_time(t, &r), 0);
    EXPECT_EQ(r.first_update_ms, 70);
    EXPECT_EQ(r.total_updates, 1);
    painttimer_free(t);
}

TEST_F(PaintTimer, TimedWatchEndsAfterQuietTimeout) {
    // The quiet time-out itself is what is measured here.
    auto begin = std::chrono::steady_clock::now();
    painttimer_record* t = painttimer_start_timer(1000, timerDone);
    ASSERT_NE(t, nullptr);
    // The fields start at 1, so the zero expected below shows that the call wrote the structure.
    painttimer_results r{1, 1, 1};
    EXPECT_EQ(painttimer_get_end_time(t, &r), 0);
    auto took = std::chrono::steady_clock::now() - begin;
    // The bound is 100 ms below the requested 1000 ms, which leaves room for timer granularity.
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_EQ(r.total_updates, 0);
    EXPECT_EQ(g_doneResult, 0);
    painttimer_free(t);
}

TEST_F(PaintTimer, MissingLogGivesATimerWithoutWatcher) {
    unlink(messages().c_str());
    painttimer_record* t = painttimer_start_timer(0, nullptr);
    // A missing log still yields a record that must be freed, but asking it for an end time gives
    // -1, while a null timer gives -22.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->running, 0);
    EXPECT_EQ(painttimer_get_end_time(t, nullptr), -1);
    painttimer_free(t);
    EXPECT_EQ(painttimer_get_end_time(nullptr, nullptr), -22);
}

TEST(PaintTimerReport, PerfLineNamesTheMeasurementTwice) {
    painttimer_results r{12, 340, 3};
    testing::internal::CaptureStdout();
    EXPECT_EQ(painttimer_log_perf_data(nullptr, "pageTurn", &r), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "pageTurn 0 INFO : PERF: pageTurn(ms) first_update_ms 12, finish_update_ms 340, "
              "total_updates 3\n\n");
}

}  // namespace
