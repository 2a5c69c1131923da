// The program's clock_gettime: true readings, but for the wall clock of a thread that holds a
// ShiftedWallClock.
#include "shifted_wall_clock.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

thread_local bool tShifted = false;
thread_local long tShiftSeconds = 0;
thread_local long tTrueReadingsLeft = 0;

bool isWallClock(clockid_t id) {
    return id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE;
}

}  // namespace

namespace monoclock_testing {

ShiftedWallClock::ShiftedWallClock(std::chrono::seconds shift, SetWhen when) {
    tShiftSeconds = static_cast<long>(shift.count());
    tTrueReadingsLeft = when == SetWhen::AfterFirstReading ? 1 : 0;
    tShifted = true;
}

ShiftedWallClock::~ShiftedWallClock() {
    tShifted = false;
}

}  // namespace monoclock_testing

extern "C" int clock_gettime(clockid_t id, struct timespec* out) noexcept {
    if (syscall(SYS_clock_gettime, id, out) != 0) return -1;
    if (!tShifted || !isWallClock(id)) return 0;
    if (tTrueReadingsLeft > 0)
        --tTrueReadingsLeft;
    else
        out->tv_sec += tShiftSeconds;
    return 0;
}
