// The metrics request interface's log: level filter, console colours, system-log lines.
#include "dozorodedir_message.h"

#include <syslog.h>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<int> g_currentLevel{3};
std::atomic<int> g_toSystemLog{0};

struct LevelStyle {
    int priority;
    const char* systemLogFormat;
    const char* colour;
};

const LevelStyle kLevelStyles[] = {
    {LOG_NOTICE, "I dozorodedir:%s:[%f]: ***** %s *****\n:", "\033[41m"},
    {LOG_ERR, "E dozorodedir:%s:[%f]: %s\n:", "\033[31m"},
    {LOG_WARNING, "W dozorodedir:%s:[%f]: %s\n:", "\033[33m"},
    {LOG_NOTICE, "I dozorodedir:%s:[%f]: %s\n:", "\033[32m"},
    {LOG_DEBUG, "D dozorodedir:%s:[%f]: %s\n:", ""},
};

int clampLevel(MSG_T level) {
    return std::clamp(level, 0, 4);
}

double elapsedSeconds() {
    return timer ? g_timer_elapsed(timer, nullptr) : 0.0;
}

void toSystemLog(int level, const char* tag, const char* text) {
    const LevelStyle& style = kLevelStyles[level];
    syslog(style.priority, style.systemLogFormat, tag ? tag : "", elapsedSeconds(), text);
}

}  // namespace

extern "C" {

void dozorodedir_message_v(MSG_T level, const char* tag, const char* format, va_list args) {
    int clamped = clampLevel(level);
    if (clamped > g_currentLevel.load() || !format) return;
    gchar* text = g_strdup_vprintf(format, args);
    if (clamped == 1) toSystemLog(1, tag, text);
    if (g_toSystemLog.load() != 0) {
        toSystemLog(clamped, tag, text);
    } else {
        const char* colour = kLevelStyles[clamped].colour;
        if (timer)
            g_print("[%f]%s: %s%s\033[0m\n", elapsedSeconds(), tag ? tag : "", colour, text);
        else
            g_print("%s: %s%s\033[0m\n", tag ? tag : "", colour, text);
    }
    g_free(text);
}

void dozorodedir_message(MSG_T level, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    dozorodedir_message_v(level, tag, format, args);
    va_end(args);
}

void dozorodedir_message_set_level(MSG_T level) {
    g_currentLevel.store(clampLevel(level));
}

void dozorodedir_message_2_log(int on) {
    g_toSystemLog.store(on);
}

}  // extern "C"
