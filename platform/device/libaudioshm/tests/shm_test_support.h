// Helpers of the shared-memory tests: unique object names, log checks and a forked peer.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <syslogcap.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>

#include "TestWait.h"

extern uint32_t g_vexo33_log_mask;

// The tests' hang guard in milliseconds, for the waits that take their bound as a number.
inline constexpr int kShmGuardMs =
    static_cast<int>(std::chrono::milliseconds(testwait::kHangGuard).count());

inline std::string shmTestName(const std::string& tag) {
    static int counter = 0;
    return "/qz_shmtest_" + tag + "_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

inline bool shmLogged(const std::string& part) {
    for (const auto& t : syslogcap::texts())
        if (t.find(part) != std::string::npos) return true;
    return false;
}

// Runs body in a child process; its result is the child's exit status (0 for success).
inline int shmRunPeer(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// A recognisable 16-bit audio sample for position i.
inline int16_t shmTestSample(uint32_t i) {
    return static_cast<int16_t>((i * 7919u) & 0x7fff);
}
