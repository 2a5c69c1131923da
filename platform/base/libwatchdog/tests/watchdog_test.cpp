// The monitor ends an idle process, and activity keeps it alive.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <watchdog.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Runs body in a child process; answers the signal that ended it (0 for a normal exit) and the
// seconds it lived.
std::pair<int, double> inChild(void (*body)()) {
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return {WIFSIGNALED(status) ? WTERMSIG(status) : 0, seconds};
}

TEST(Watchdog, AnIdleProcessIsEnded) {
    auto [signal, seconds] = inChild([] {
        if (initialize("idle-daemon", 1) != 0) _exit(3);
        if (initialize("again", 1) != -1) _exit(4);
        decrementProcessActivity();
        decrementProcessActivity();  // stays at 0
        sleep(60);                   // kept alive until the watchdog ends it
    });
    EXPECT_EQ(signal, SIGTERM);
    EXPECT_LT(seconds, 30.0);  // only a hang reaches this
}

TEST(Watchdog, ActivityKeepsTheProcessAlive) {
    auto [signal, seconds] = inChild([] {
        if (initialize("busy-daemon", 1) != 0) _exit(3);
        sleep(2);  // still busy from the start, for longer than the watchdog's period
        decrementProcessActivity();
        incrementProcessActivity();
        sleep(2);  // busy again for a period
    });
    EXPECT_EQ(signal, 0);
    EXPECT_GE(seconds, 4.0);
    EXPECT_EQ(initialize(nullptr, 1), -1);
}

}  // namespace
