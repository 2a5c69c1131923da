// Private helpers of the chrome library: log lines, performance marks and idle scheduling.
#pragma once

#include <plog.h>
#include <stdint.h>
#include <sys/time.h>

#include <glib.h>

#include <string>

namespace fluvan {

// A wall-clock mark for the performance log; nullptr when the perf bit is off.
struct PerfMark {
    struct timeval start;
};

// Starts a mark only when the log mask has the perf bit.
PerfMark* prvPerfMarkStart();
// Writes "P def:fluvan:<label> -- delay=<ms>:Perf Log" and frees the mark.
void prvPerfMarkEnd(PerfMark* mark, const char* label);

// Schedules an action on the GTK main loop at priority 100; the action owns data.
void scheduleAction(GSourceFunc action, gpointer data);

// A script number as a 32-bit integer: truncated toward zero, clamped; NaN gives 0.
int32_t truncToInt32(double number);

// The path to open for a fixed device path (under the test root in test builds).
std::string qzDevicePathOf(const char* path);

// The text itself when a verbose bit is set, else a fixed redaction mark.
const char* privateText(const char* text);

}  // namespace fluvan
