// Logging: log levels, the current level, and the calls that write log lines.
#pragma once

namespace pndk::log {

// Smaller is more severe. The current level is the most verbose one still written; 0 turns
// logging off. Any integer may be stored and logged with.
enum LogLevel : int {
    DISABLED = 0,
    CRITICAL = 1,
    ERROR = 2,
    WARNING = 3,
    INFO = 4,
    DEBUG = 5,
    VERBOSE = 6,
};

const char* logLevelToName(LogLevel level);

void setLogLevel(LogLevel level);
LogLevel getLogLevel();

// A flag for client libraries to consult; nothing here reads it.
void setDepsDebuggable(bool value);
bool getDepsDebuggable();

// Formats "[<tag>:<level name>] <message>" once and hands it to the built-in system-log
// handler, then to every registered handler. A line below the level costs one comparison.
void log(LogLevel level, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace pndk::log
