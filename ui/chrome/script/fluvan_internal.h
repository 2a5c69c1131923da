// Private helpers of the chrome library: log lines, performance marks and idle scheduling.
#pragma once

#include <plog.h>
#include <stdint.h>
#include <sys/time.h>

#include <glib.h>

#include <string>

#include "fluvan.h"

namespace fluvan {

// A wall-clock mark for the performance log (nullptr when the perf bit is off), and its end:
// "P def:fluvan:<label> -- delay=<ms>:Perf Log".
using PerfMark = struct timeval;
inline PerfMark* prvPerfMarkStart() {
    return jsutilsPerfMarkStart();
}
inline void prvPerfMarkEnd(PerfMark* mark, const char* label) {
    jsutilsPerfMarkEnd(mark, label);
}

// Registers the logging library's conversions 'O' and 'P' when it provides all three calls.
void registerObfuscatingConversions();

// Schedules an action on the GTK main loop at priority 100; the action owns data.
void scheduleAction(GSourceFunc action, gpointer data);

// A script number as a 32-bit integer: truncated toward zero, clamped; NaN gives 0.
int32_t truncToInt32(double number);

// The path to open for a fixed device path (under the test root in test builds).
std::string qzDevicePathOf(const char* path);

// The text itself when a verbose bit is set, else a fixed redaction mark.
const char* privateText(const char* text);

// The web settings of a page, as JSON for pagehost_set_settings, in the order they are set;
// the developer extras are set (off) only when asked.
std::string pageSettings(bool developerExtras);

}  // namespace fluvan
