// Performance marks, private-text redaction and main-loop scheduling shared by the chrome.
#include <gdk/gdk.h>
#include <math.h>
#include <printf.h>
#include <stdio.h>
#include <testroot.h>

#include "fluvan_internal.h"

namespace fluvan {

void registerObfuscatingConversions() {
    if (&_printf_obfuscate == nullptr || &_printf_partial_obfuscate == nullptr ||
        &_printf_arg_info_size == nullptr)
        return;
    register_printf_specifier('O', _printf_obfuscate, _printf_arg_info_size);
    register_printf_specifier('P', _printf_partial_obfuscate, _printf_arg_info_size);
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

std::string pageSettings(bool developerExtras) {
    std::string settings =
        "{\"enable-scripts\":true,\"enable-plugins\":false,\"enable-page-cache\":false,"
        "\"enable-spell-checking\":false,\"enable-html5-database\":false,"
        "\"enable-html5-local-storage\":false,"
        "\"javascript-can-open-windows-automatically\":false,"
        "\"tab-key-cycles-through-elements\":false,\"auto-resize-window\":false,"
        "\"enable-java-applet\":false,\"zoom-step\":0.0,\"enable-default-context-menu\":false,"
        "\"enable-box-border-antialiasing\":false";
    if (developerExtras) settings += ",\"enable-developer-extras\":false";
    return settings + "}";
}

}  // namespace fluvan

extern "C" {

struct timeval* jsutilsPerfMarkStart(void) {
    if (!(g_vexo33_log_mask & PLOG_PERF)) return nullptr;
    auto* mark = g_new0(struct timeval, 1);
    if (gettimeofday(mark, nullptr) != 0) {
        plog_warn("def:fluvan::failed to get timeofday, cant mark time for perf log");
        puts("failed to get timeofday, cant mark time for perf log");
        g_free(mark);
        return nullptr;
    }
    return mark;
}

void jsutilsPerfMarkEnd(struct timeval* mark, const char* label) {
    if (!mark) return;
    struct timeval now {};
    if ((g_vexo33_log_mask & PLOG_PERF) && gettimeofday(&now, nullptr) == 0) {
        int delay = static_cast<int>((now.tv_sec - mark->tv_sec) * 1000 +
                                     (now.tv_usec - mark->tv_usec) / 1000);
        plog_perf("def:fluvan:%s -- delay=%d:Perf Log", label, delay);
    }
    g_free(mark);
}

}  // extern "C"
