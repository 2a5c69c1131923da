// The program's clock_gettime: true readings, but for the wall clock of a thread that holds a
// ShiftedWallClock.
#include "shifted_wall_clock.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace {

// Lets one thread see a wall clock set forward or back while other threads and the monotonic clock
// read true. ShiftedWallClock fills these thread-local values, clock_gettime consults them on each
// call, and the destructor ends the shift. runWithClockSet runs a wait under such a shift and
// times it from outside. The object must be created and destroyed on the thread whose clock it
// shifts.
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
    // One true reading lets a wait work out its deadline first and meet the changed clock only
    // afterwards.
    tTrueReadingsLeft = when == SetWhen::AfterFirstReading ? 1 : 0;
    tShifted = true;
}

ShiftedWallClock::~ShiftedWallClock() {
    tShifted = false;
}

const std::vector<ClockSetting>& hourSettings() {
    using std::chrono::hours;
    static const std::vector<ClockSetting> settings = {
        {"forward before the first reading", hours(1), SetWhen::BeforeFirstReading},
        {"back before the first reading", -hours(1), SetWhen::BeforeFirstReading},
        {"forward after the first reading", hours(1), SetWhen::AfterFirstReading},
        {"back after the first reading", -hours(1), SetWhen::AfterFirstReading},
    };
    return settings;
}

ShiftedRun runWithClockSet(const ClockSetting& setting, const std::function<int()>& wait,
                           const std::function<void()>& unblock, std::chrono::seconds guard) {
    std::promise<int> done;
    auto finished = done.get_future();
    const auto start = std::chrono::steady_clock::now();
    std::thread waiter([&] {
        // Built inside the waiter, since the shift applies only to the thread that makes it.
        ShiftedWallClock clock(setting.shift, setting.when);
        done.set_value(wait());
    });
    ShiftedRun run;
    if (finished.wait_for(guard) != std::future_status::ready) {
        run.hung = true;
        // Called from this thread to release a stuck wait, so its result can still be collected;
        // hung stays true.
        unblock();
        // A wait that not even that ends would hold the program for the hour it was set by.
        if (finished.wait_for(guard) != std::future_status::ready) {
            fprintf(stderr, "%s: the wait is still running; giving up\n", setting.name);
            // Ends the process at once, since the waiter can be neither joined nor destroyed while
            // it runs.
            std::_Exit(1);
        }
    }
    run.result = finished.get();
    // For a hung wait this includes the whole guard time.
    run.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    waiter.join();
    return run;
}

}  // namespace monoclock_testing

extern "C" int clock_gettime(clockid_t id, struct timespec* out) noexcept {
    // Asks the kernel directly, because calling clock_gettime here would call this function again.
    if (syscall(SYS_clock_gettime, id, out) != 0) return -1;
    if (!tShifted || !isWallClock(id)) return 0;
    // Only wall-clock readings use up the count. With an hour's shift after the first reading,
    // true times 100 and 101 read as 100 and 3701.
    if (tTrueReadingsLeft > 0)
        --tTrueReadingsLeft;
    else
        out->tv_sec += tShiftSeconds;
    return 0;
}
