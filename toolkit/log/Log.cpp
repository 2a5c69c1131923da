// Logging: the current level, the formatting of log lines and their hand-over to the
// handlers.
#include "log/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "log/LogRegistry.h"

namespace pndk::log {
namespace {

// Holds the process-wide log settings and turns a printf-style call into one finished line. log()
// tests the level before formatting, expands the caller's format, adds the tag and level name, and
// hands the line to detail::dispatchLogLine on the calling thread. The two settings are
// independent atomics that order no other data, so relaxed access is enough.
std::atomic<int> g_level{ERROR};
std::atomic<bool> g_depsDebuggable{false};

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
using CString = std::unique_ptr<char, FreeDeleter>;

}  // namespace

const char* logLevelToName(LogLevel level) {
    switch (static_cast<int>(level)) {
        case DISABLED:
            return "DISABLED";
        case CRITICAL:
            return "CRITICAL";
        case ERROR:
            return "ERROR";
        case WARNING:
            return "WARNING";
        case INFO:
            return "INFO";
        case DEBUG:
            return "DEBUG";
        case VERBOSE:
            return "VERBOSE";
        default:
            return "UNKNOWN";
    }
}

void setLogLevel(LogLevel level) {
    g_level.store(level, std::memory_order_relaxed);
}

LogLevel getLogLevel() {
    return static_cast<LogLevel>(g_level.load(std::memory_order_relaxed));
}

void setDepsDebuggable(bool value) {
    g_depsDebuggable.store(value, std::memory_order_relaxed);
}

bool getDepsDebuggable() {
    return g_depsDebuggable.load(std::memory_order_relaxed);
}

void log(LogLevel level, const char* tag, const char* format, ...) {
    const int current = g_level.load(std::memory_order_relaxed);
    // With the level at 2, a message of 3 is dropped and one of 2 or -3 passes. Level 0 needs its
    // own test, because 0 > 0 and -3 > 0 are both false.
    if (current == DISABLED || static_cast<int>(level) > current) return;
    if (format == nullptr) return;

    char* raw = nullptr;
    va_list args;
    va_start(args, format);
    const int formatted = ::vasprintf(&raw, format, args);
    va_end(args);
    // After a failure the pointer's content is undefined, so the function returns before a CString
    // can take it and free it.
    if (formatted < 0) return;
    CString message(raw);

    raw = nullptr;
    if (::asprintf(&raw, "[%s:%s] %s", tag != nullptr ? tag : "", logLevelToName(level),
                   message.get()) < 0) {
        return;
    }
    CString line(raw);
    message.reset();

    detail::dispatchLogLine(line.get(), level);
}

}  // namespace pndk::log
