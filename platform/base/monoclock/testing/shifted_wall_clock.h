// A wall clock set forward or back for one thread of a test, as a user or the network sets it
// while a wait runs. The program's clock_gettime moves that thread's wall-clock readings; the
// monotonic clock, and what the kernel measures, stay true.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "TestWait.h"

namespace monoclock_testing {

// When the clock is set: before the code under test first reads it (its deadline is then taken
// on the set clock), or right after that first reading (the deadline stays, the readings that
// check it move).
enum class SetWhen { BeforeFirstReading, AfterFirstReading };

// While alive, moves the calling thread's wall-clock readings by `shift`.
class ShiftedWallClock {
  public:
    ShiftedWallClock(std::chrono::seconds shift, SetWhen when);
    ~ShiftedWallClock();
    ShiftedWallClock(const ShiftedWallClock&) = delete;
    ShiftedWallClock& operator=(const ShiftedWallClock&) = delete;
};

struct ClockSetting {
    const char* name;
    std::chrono::seconds shift;
    SetWhen when;
};

// An hour forward and an hour back, each before and after the first reading.
const std::vector<ClockSetting>& hourSettings();

struct ShiftedRun {
    int result = 0;
    std::chrono::milliseconds took{0};
    bool hung = false;  // still waiting at the guard, and ended by `unblock`
};

// Runs `wait` on a thread of its own with the wall clock set as `setting` says. A wait still
// running after `guard` is ended by `unblock` (the data or room it waits for arriving); one that
// still runs a guard later ends the program with a failure.
ShiftedRun runWithClockSet(const ClockSetting& setting, const std::function<int()>& wait,
                           const std::function<void()>& unblock,
                           std::chrono::seconds guard = testwait::kHangGuard);

}  // namespace monoclock_testing
