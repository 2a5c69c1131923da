// A private dbus-daemon for one test fixture; its address goes into SIPC_BUS_ADDRESS.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace sipc_testing {

class PrivateBus {
  public:
    PrivateBus();   // starts the daemon and points the bus transport at it
    ~PrivateBus();  // stops it and clears the address, so later handles are in-process
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return address_; }
    bool running() const { return pid_ > 0; }

  private:
    pid_t pid_ = -1;
    std::string dir_;
    std::string address_;
};

// Starts a program with arguments; returns its pid (the caller waits for it).
pid_t spawn(const std::string& program, const std::vector<std::string>& args);
// Waits for a pid; returns its exit status, or -1 after a timeout (the process is killed).
int waitExit(pid_t pid, int timeoutMs);
// The same, bounded only by the tests' hang guard.
int waitExit(pid_t pid);

// The thread id of this process's messaging thread, found by the name the bus library gives it;
// 0 while it has not started.
pid_t messagingThreadId();
// Whether a thread of this process sleeps on a lock (in the futex call), rather than running or
// waiting for input.
bool sleepsOnALock(pid_t tid);

}  // namespace sipc_testing
