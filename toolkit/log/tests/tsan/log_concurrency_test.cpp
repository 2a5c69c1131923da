// Thread tests of logging: handlers and the level changed while threads log.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ToolkitTestSupport.h"
#include "log/Log.h"
#include "log/LogHandlers.h"

namespace pl = pndk::log;

namespace {

// Handlers are added and replaced while other threads log: no line is torn, none is lost by
// the handler that stays registered throughout, and nothing crashes.
TEST(LogConcurrency, HandlersChangeWhileThreadsLog) {
    toolkit_test::TempDir dir;
    toolkit_test::LogCapture capture(pl::INFO);
    constexpr int kThreads = 6;
    constexpr int kLines = 300;
    std::atomic<bool> go{false};
    std::vector<std::thread> loggers;
    for (int t = 0; t < kThreads; ++t) {
        loggers.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kLines; ++i) pl::log(pl::INFO, "Stress", "thread %d line %d", t, i);
        });
    }
    std::thread registrar([&] {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < 40; ++i) {
            const std::string name = dir / ("h" + std::to_string(i % 4) + ".log");
            pl::addLogHandler(pl::LogHandlerType::FILE, name.c_str());
        }
    });
    go.store(true);
    for (auto& t : loggers) t.join();
    registrar.join();

    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    for (const auto& line : lines) ASSERT_EQ(line.rfind("[Stress:INFO] thread ", 0), 0u) << line;
}

TEST(LogConcurrency, LevelChangesRaceWithLogging) {
    toolkit_test::LogCapture capture(pl::ERROR);
    std::atomic<bool> stop{false};
    std::thread flipper([&] {
        for (int i = 0; i < 2000; ++i) pl::setLogLevel(i % 2 ? pl::VERBOSE : pl::ERROR);
        stop.store(true);
    });
    int logged = 0;
    while (!stop.load()) {
        pl::log(pl::DEBUG, "Flip", "n %d", logged);
        ++logged;
    }
    flipper.join();
    EXPECT_LE(capture.lines().size(), static_cast<std::size_t>(logged));
}

}  // namespace
