// One diagnostic line per call: local time, process and thread id, level letter, tags,
// source location, message and an optional hex dump, handed to a replaceable sink.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace qzdebug {

// What a sink receives. The text is not terminated; the sink may write one byte at
// textEnd (the buffer keeps room for it).
struct LogLine {
    int level;
    char* start;
    char* bufferEnd;
    char* textEnd;
};

using LogWriter = void (*)(LogLine* line, void* userData);

enum LogFlags : std::uint32_t {
    kLogTime = 1,
    kLogTags = 2,
    kLogLocation = 4,
    kLogMessage = 8,  // the message and the hex dump
};

struct LogSink {
    std::uint32_t flags;
    void* userData;
    LogWriter writeLine;
};

struct Logger {
    unsigned int const* hexDumpWidth;  // bytes per dump line
    LogSink const* sink;
};

struct LogLocation {
    char const* function;
    char const* file;
    int line;
};

// Levels: 1 verbose, 2 debug, 3 info, 4 warning, 5 error, 6 fatal.
constexpr std::size_t kLogLineMax = 510;

Logger const& defaultLogger();
// The letter of a level; '?' for an unknown one.
char levelLetter(int level);

void vlogLine(Logger const& logger, int level, char const* tag, LogLocation const* where,
              void const* dump, std::size_t dumpLength, char const* format, va_list args);

void logMessage(int level, char const* tag, char const* format, ...)
    __attribute__((format(printf, 3, 4)));
void logMessage(Logger const& logger, int level, char const* tag, char const* format, ...)
    __attribute__((format(printf, 4, 5)));
void logMessageAt(int level, char const* tag, LogLocation const& where, char const* format, ...)
    __attribute__((format(printf, 4, 5)));
void logMessageAt(Logger const& logger, int level, char const* tag, LogLocation const& where,
                  char const* format, ...) __attribute__((format(printf, 5, 6)));
void logDump(int level, char const* tag, void const* data, std::size_t length,
             char const* format, ...) __attribute__((format(printf, 5, 6)));
void logDump(Logger const& logger, int level, char const* tag, void const* data,
             std::size_t length, char const* format, ...) __attribute__((format(printf, 6, 7)));
void logDumpAt(int level, char const* tag, LogLocation const& where, void const* data,
               std::size_t length, char const* format, ...) __attribute__((format(printf, 6, 7)));
void logDumpAt(Logger const& logger, int level, char const* tag, LogLocation const& where,
               void const* data, std::size_t length, char const* format, ...)
    __attribute__((format(printf, 7, 8)));

// Set-up (not to be called while other threads log).
void setProcessTag(char const* tag);
void setHexDumpWidth(unsigned int width);
void setDefaultSink(std::uint32_t flags, void* userData, LogWriter writer);
// A user callback receives (level, line start, end of text, user data).
using LogCallback = void (*)(int level, char* start, char* textEnd, void* userData);
void routeToCallback(std::uint32_t flags, void* userData, LogCallback callback);

// Writes the line and a line feed to file descriptor 2 in one write.
void writeToStandardError(LogLine* line, void* userData);
// A LogCallback that sends the line to syslog at the level's priority.
void writeToSyslog(int level, char* start, char* textEnd, void* userData);

}  // namespace qzdebug
