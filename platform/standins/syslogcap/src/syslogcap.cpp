// Replaces openlog, syslog, vsyslog and closelog for the test program that links it.
#include "syslogcap.h"

#include <stdarg.h>
#include <syslog.h>

#include <cstdio>
#include <deque>
#include <mutex>

namespace syslogcap {
namespace {

// Takes over the C library's log calls and keeps their text in memory. The plain and _chk logging
// functions pass their arguments to record, which formats the line and stores it with what openlog
// last left in this shared state. The readers hand out copies, so a caller's result does not
// change while others log.
struct State {
    std::mutex mutex;
    std::deque<Line> lines;  // the last kKeptLines lines
    std::string ident;
    int option = 0;
    int facility = LOG_USER;
};

State& state() {
    // Allocated once and not deleted, so code that logs during static destruction still finds a
    // live mutex and queue.
    static State* s = new State;
    return *s;
}

void record(int priority, const char* format, va_list args) {
    va_list copy;
    // Measuring uses up a va_list, so the first pass works on a copy and args stays fresh for the
    // second.
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    // For "abc" n is 3 and the size passed is 4: the terminator lands on the string's own.
    if (n > 0) vsnprintf(text.data(), text.size() + 1, format, args);
    State& s = state();
    std::lock_guard lock(s.mutex);
    Line line;
    line.priority = priority;
    line.facility = s.facility;
    line.ident = s.ident;
    line.option = s.option;
    line.text = std::move(text);
    if (s.lines.size() == kKeptLines) s.lines.pop_front();
    s.lines.push_back(std::move(line));
}

}  // namespace

std::vector<Line> lines() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return std::vector<Line>(s.lines.begin(), s.lines.end());
}

std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const Line& l : lines()) out.push_back(l.text);
    return out;
}

void clear() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // The identity from openlog stays, so later lines still carry it.
    s.lines.clear();
}

}  // namespace syslogcap

using syslogcap::record;
using syslogcap::state;

extern "C" {

void openlog(const char* ident, int option, int facility) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.ident = ident ? ident : "";
    s.option = option;
    s.facility = facility;
}

void closelog(void) {}

void vsyslog(int priority, const char* format, va_list args) {
    record(priority, format, args);
}

void syslog(int priority, const char* format, ...) {
    va_list args;
    va_start(args, format);
    record(priority, format, args);
    va_end(args);
}

// glibc's fortified headers turn syslog calls into this one; the unnamed flag is ignored.
void __syslog_chk(int priority, int, const char* format, ...) {
    va_list args;
    va_start(args, format);
    record(priority, format, args);
    va_end(args);
}

void __vsyslog_chk(int priority, int, const char* format, va_list args) {
    record(priority, format, args);
}

}  // extern "C"
