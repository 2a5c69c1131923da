// A wall clock set forward or back for one thread of a test, as a user or the network sets it
// while a wait runs. The program's clock_gettime moves that thread's wall-clock readings; the
// monotonic clock, and what the kernel measures, stay true.
#pragma once

#include <chrono>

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

}  // namespace monoclock_testing
