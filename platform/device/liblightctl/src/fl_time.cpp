// Time helpers of the fades and the exported interpolation (compiled alone: a file that
// includes <math.h> sees the standard library's lerp).
#include <time.h>

#include "lightctl.h"

extern "C" {

// Measures and waits in milliseconds for the fades, on the monotonic clock so that a change of the
// wall clock cannot stretch or cut an interval, and interpolates between two points.
int getBaseTime(struct timespec* out) {
    return clock_gettime(CLOCK_MONOTONIC, out);
}

double getTimeMs(const struct timespec* base) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative and the sum still holds: from 1.9 s to 2.1 s is 1000 -
    // 800 = 200 ms.
    return static_cast<double>(now.tv_sec - base->tv_sec) * 1000.0 +
           static_cast<double>(now.tv_nsec - base->tv_nsec) / 1000000.0;
}

void ms_to_nano(struct timespec* out, int ms) {
    out->tv_sec = ms / 1000;
    out->tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
}

int ms_to_abs_mono(struct timespec* out, int ms) {
    if (clock_gettime(CLOCK_MONOTONIC, out) != 0) return -1;
    out->tv_sec += ms / 1000;
    out->tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    // A valid timespec needs less than a full second here: 10.8 s plus 300 ms carries to 11 s and
    // 100000000 ns.
    if (out->tv_nsec >= 1000000000L) {
        out->tv_sec += out->tv_nsec / 1000000000L;
        out->tv_nsec %= 1000000000L;
    }
    return 0;
}

int do_nanosleep(const struct timespec* interval) {
    // A signal that cuts the sleep short gives 0, like a null interval.
    return interval && nanosleep(interval, nullptr) == 0 ? 1 : 0;
}

int do_ms_to_nanosleep(int ms) {
    struct timespec interval;
    ms_to_nano(&interval, ms < 0 ? 0 : ms);
    return do_nanosleep(&interval);
}

// The upper point comes first and x1 must differ from x0. The offset is truncated towards zero:
// lerp(1, 3, 0, 10, 0) is 3.
int lerp(double x, double x1, double x0, int y1, int y0) {
    return y0 + static_cast<int>((static_cast<double>(y1) - y0) / (x1 - x0) * (x - x0));
}

}  // extern "C"
