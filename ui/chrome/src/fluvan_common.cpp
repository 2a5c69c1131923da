// Performance marks, private-text redaction and main-loop scheduling shared by the chrome.
#include <gdk/gdk.h>
#include <math.h>
#include <stdio.h>
#include <testroot.h>

#include "fluvan_internal.h"

namespace fluvan {

PerfMark* prvPerfMarkStart() {
    if (!(g_vexo33_log_mask & PLOG_PERF)) return nullptr;
    auto* mark = new PerfMark{};
    if (gettimeofday(&mark->start, nullptr) != 0) {
        plog_warn("def:fluvan::failed to get timeofday, cant mark time for perf log");
        puts("failed to get timeofday, cant mark time for perf log");
        delete mark;
        return nullptr;
    }
    return mark;
}

void prvPerfMarkEnd(PerfMark* mark, const char* label) {
    if (!mark) return;
    struct timeval now {};
    if (gettimeofday(&now, nullptr) == 0) {
        int delay = static_cast<int>((now.tv_sec - mark->start.tv_sec) * 1000 +
                                     (now.tv_usec - mark->start.tv_usec) / 1000);
        plog_perf("def:fluvan:%s -- delay=%d:Perf Log", label, delay);
    }
    delete mark;
}

void scheduleAction(GSourceFunc action, gpointer data) {
    gdk_threads_add_idle_full(100, action, data, nullptr);
}

int32_t truncToInt32(double number) {
    if (isnan(number)) return 0;
    double t = trunc(number);
    if (t >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    if (t <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    return static_cast<int32_t>(t);
}

std::string qzDevicePathOf(const char* path) {
    return qzDevicePath(path);
}

const char* privateText(const char* text) {
    if (g_vexo33_log_mask & PLOG_VERBOSE_BITS) return text ? text : "(null)";
    return " \xC2\xAF\\_(\xE3\x83\x84)_/\xC2\xAF ";
}

}  // namespace fluvan
