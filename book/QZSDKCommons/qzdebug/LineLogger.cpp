// One diagnostic line per call: local time, process and thread id, level letter, tags,
// source location, message and an optional hex dump, handed to a replaceable sink.
#include "qzdebug/LineLogger.h"

#include <sys/syscall.h>
#include <sys/time.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace qzdebug {

namespace {

// Builds a line in a stack buffer and passes it to the sink's writer. The logMessage and logDump
// variants all end in vlogLine, which has writePrefix add the parts the sink's flags ask for,
// formats the message behind them and calls the sink; writeDump then reuses the buffer for the hex
// lines. The default logger reads the globals below, and setHexDumpWidth, setDefaultSink and
// routeToCallback change them without a lock, so they must run before threads log.
unsigned int defaultWidth = 32;
LogSink defaultSink{0xFFFF, nullptr, writeToStandardError};
// Points to the two globals instead of copying them, so later set-up calls take effect through it.
Logger const theDefaultLogger{&defaultWidth, &defaultSink};
std::atomic<char const*> processTag{nullptr};
LogCallback routedCallback = nullptr;

// ---- the local time of the last second seen, shared lock-free by every logging thread

constexpr std::uint32_t kReaders = 0x3FFFFFFFu;
constexpr std::uint32_t kStale = 1u << 30;
constexpr std::uint32_t kWriter = 1u << 31;

// The low 30 bits count readers, bit 30 marks the cache as stale and bit 31 marks a writer.
// cachedSecond and cachedTime may be touched only while holding a reader count or the writer bit.
// The initial stale bit keeps readers out until the first fill.
std::atomic<std::uint32_t> timeState{kStale};
time_t cachedSecond = 0;
struct tm cachedTime;

bool cachedLocalTime(time_t second, struct tm& out) {
    std::uint32_t state = timeState.load(std::memory_order_acquire);
    // Never waits: a stale cache, a writer or a full reader count ends the loop and the caller
    // converts the time itself. A failed exchange reloads state, so the conditions are tested
    // again.
    while ((state & (kStale | kWriter)) == 0 && (state & kReaders) != kReaders) {
        if (timeState.compare_exchange_weak(state, state + 1, std::memory_order_acquire)) {
            bool hit = cachedSecond == second;
            if (hit) out = cachedTime;
            // Must follow the copy, because a writer may overwrite the cache once the reader count
            // is zero.
            timeState.fetch_sub(1, std::memory_order_release);
            return hit;
        }
    }
    return false;
}

void localTime(time_t second, struct tm& out) {
    if (cachedLocalTime(second, out)) return;
    // Turns new readers away; those already inside finish their copy.
    timeState.fetch_or(kStale, std::memory_order_acq_rel);
    localtime_r(&second, &out);
    std::uint32_t expected = kStale;
    // Succeeds only if the state is exactly kStale, meaning no reader and no other writer.
    // Otherwise the cache stays as it is, and out is still right because it was converted
    // separately.
    if (timeState.compare_exchange_strong(expected, kStale | kWriter, std::memory_order_acquire)) {
        cachedSecond = second;
        cachedTime = out;
        // Clears the stale and writer bits together, after both cache fields are written.
        timeState.store(0, std::memory_order_release);
    }
}

// ---- bounded writing into the line buffer

struct Cursor {
    char* at;
    char* end;

    // At the end of the buffer characters are dropped, so callers need not measure and a long line
    // is cut.
    void put(char c) {
        if (at < end) *at++ = c;
    }
    void put(char const* text) {
        if (text == nullptr) return;
        while (*text != '\0' && at < end) *at++ = *text++;
    }
    // Decimal digits right-aligned to width with the fill; a negative value's '-' goes
    // before the digits for a blank fill and before the zeros for a '0' fill.
    void number(long long value, int width, char fill) {
        char digits[24];
        int n = 0;
        // Negating in unsigned arithmetic also works for the smallest long long, whose positive
        // value doesn't fit the signed type.
        unsigned long long magnitude =
            value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
        // Runs at least once, so 0 gives the digit '0'.
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        // The sign counts towards the width: -5 at width 4 gives "-005" with a '0' fill and "  -5"
        // with a blank fill.
        int used = n + (value < 0 ? 1 : 0);
        if (value < 0 && fill == '0') put('-');
        for (int i = used; i < width; ++i) put(fill);
        if (value < 0 && fill != '0') put('-');
        while (n > 0) put(digits[--n]);
    }
};

char const* baseName(char const* path) {
    char const* name = path;
    for (char const* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') name = p + 1;
    }
    return name;
}

void writePrefix(Cursor& out, std::uint32_t flags, int level, char const* tag,
                 LogLocation const* where) {
    if (flags & kLogTime) {
        struct timeval now;
        gettimeofday(&now, nullptr);
        struct tm local;
        localTime(now.tv_sec, local);
        out.number(local.tm_mon + 1, 2, '0');
        out.put('-');
        out.number(local.tm_mday, 2, '0');
        out.put(' ');
        out.number(local.tm_hour, 2, '0');
        out.put(':');
        out.number(local.tm_min, 2, '0');
        out.put(':');
        out.number(local.tm_sec, 2, '0');
        out.put('.');
        // Whole milliseconds, cut and not rounded: 45678 microseconds give "045".
        out.number(now.tv_usec / 1000, 3, '0');
        out.put(' ');
        out.number(getpid(), 5, ' ');
        out.put(' ');
        out.number(static_cast<long long>(syscall(SYS_gettid)), 5, ' ');
        out.put(' ');
        out.put(levelLetter(level));
        out.put(' ');
    }
    if (flags & kLogTags) {
        // Comparing positions shows whether anything was written: "app" and "net" give "app.net ",
        // one tag alone gets no dot, and no tags leave no blank.
        char* before = out.at;
        char const* process = processTag.load(std::memory_order_acquire);
        out.put(process);
        bool wroteProcess = out.at != before;
        if (tag != nullptr && *tag != '\0') {
            if (wroteProcess) out.put('.');
            out.put(tag);
        }
        if (out.at != before) out.put(' ');
    }
    if ((flags & kLogLocation) && where != nullptr) {
        out.put(where->function);
        out.put('@');
        out.put(where->file != nullptr ? baseName(where->file) : nullptr);
        out.put(':');
        out.number(where->line, 0, ' ');
        out.put(' ');
    }
}

// Writes each dump line over the message area, so the prefix in front of it is repeated without
// being formatted again.
void writeDump(Logger const& logger, int level, char* start, char* message, char* bufferEnd,
               unsigned char const* bytes, std::size_t length) {
    unsigned int width = logger.hexDumpWidth != nullptr ? *logger.hexDumpWidth : 32;
    if (width == 0) return;
    // Two hex digits per byte, two blanks and one character per byte: width 32 needs 64 + 2 + 32 =
    // 98. If that doesn't fit behind the prefix, the dump is left out entirely.
    std::size_t lineLength = 2 * static_cast<std::size_t>(width) + 2 + width;
    if (static_cast<std::size_t>(bufferEnd - message) < lineLength) return;
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t offset = 0; offset < length; offset += width) {
        // The last line may be shorter: 40 bytes at width 32 give 32 and 8. Padding the hex part
        // keeps the character column aligned.
        std::size_t n = std::min<std::size_t>(width, length - offset);
        Cursor out{message, bufferEnd};
        for (std::size_t i = 0; i < n; ++i) {
            out.put(kHex[bytes[offset + i] >> 4]);
            out.put(kHex[bytes[offset + i] & 0xF]);
        }
        while (out.at < message + 2 * width + 2) out.put(' ');
        for (std::size_t i = 0; i < n; ++i) {
            unsigned char c = bytes[offset + i];
            out.put(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
        }
        LogLine line{level, start, bufferEnd, out.at};
        logger.sink->writeLine(&line, logger.sink->userData);
    }
}

// Adapts the sink's writer signature to a LogCallback by unpacking the line.
void routedWriter(LogLine* line, void* userData) {
    if (routedCallback != nullptr)
        routedCallback(line->level, line->start, line->textEnd, userData);
}

}  // namespace

Logger const& defaultLogger() {
    return theDefaultLogger;
}

char levelLetter(int level) {
    static constexpr char kLetters[] = "-0+VDIWEF0123456789abcdef";
    if (level < 1 || level > 6) return '?';
    // Levels 1 to 6 pick indexes 3 to 8, the letters VDIWEF; level 4 gives index 6, 'W'.
    return kLetters[level + 2];
}

void vlogLine(Logger const& logger, int level, char const* tag, LogLocation const* where,
              void const* dump, std::size_t dumpLength, char const* format, va_list args) {
    if (logger.sink == nullptr || logger.sink->writeLine == nullptr) return;
    std::uint32_t flags = logger.sink->flags;
    char buffer[kLogLineMax + 1];  // one byte of room for a sink's terminator
    char* bufferEnd = buffer + kLogLineMax;
    Cursor out{buffer, bufferEnd};
    writePrefix(out, flags, level, tag, where);
    char* message = out.at;
    if ((flags & kLogMessage) && format != nullptr) {
        std::size_t room = static_cast<std::size_t>(bufferEnd - out.at);
        // room + 1 lets the terminator use the spare byte. The result is the length the whole text
        // would have had, so it is limited to room before out.at moves; a negative result adds
        // nothing.
        int written = std::vsnprintf(out.at, room + 1, format, args);
        if (written > 0) out.at += std::min<std::size_t>(static_cast<std::size_t>(written), room);
    }
    LogLine line{level, buffer, bufferEnd, out.at};
    logger.sink->writeLine(&line, logger.sink->userData);
    if ((flags & kLogMessage) && dump != nullptr && dumpLength != 0) {
        writeDump(logger, level, buffer, message, bufferEnd,
                  static_cast<unsigned char const*>(dump), dumpLength);
    }
}

// A macro because va_start has to run in the variadic function itself and name its last fixed
// parameter.
#define QZ_LOG_FORWARD(logger, level, tag, where, data, length, format)  \
    do {                                                                 \
        va_list args;                                                    \
        va_start(args, format);                                          \
        vlogLine(logger, level, tag, where, data, length, format, args); \
        va_end(args);                                                    \
    } while (0)

void logMessage(int level, char const* tag, char const* format, ...) {
    QZ_LOG_FORWARD(theDefaultLogger, level, tag, nullptr, nullptr, 0, format);
}

void logMessage(Logger const& logger, int level, char const* tag, char const* format, ...) {
    QZ_LOG_FORWARD(logger, level, tag, nullptr, nullptr, 0, format);
}

void logMessageAt(int level, char const* tag, LogLocation const& where, char const* format, ...) {
    QZ_LOG_FORWARD(theDefaultLogger, level, tag, &where, nullptr, 0, format);
}

void logMessageAt(Logger const& logger, int level, char const* tag, LogLocation const& where,
                  char const* format, ...) {
    QZ_LOG_FORWARD(logger, level, tag, &where, nullptr, 0, format);
}

void logDump(int level, char const* tag, void const* data, std::size_t length, char const* format,
             ...) {
    QZ_LOG_FORWARD(theDefaultLogger, level, tag, nullptr, data, length, format);
}

void logDump(Logger const& logger, int level, char const* tag, void const* data, std::size_t length,
             char const* format, ...) {
    QZ_LOG_FORWARD(logger, level, tag, nullptr, data, length, format);
}

void logDumpAt(int level, char const* tag, LogLocation const& where, void const* data,
               std::size_t length, char const* format, ...) {
    QZ_LOG_FORWARD(theDefaultLogger, level, tag, &where, data, length, format);
}

void logDumpAt(Logger const& logger, int level, char const* tag, LogLocation const& where,
               void const* data, std::size_t length, char const* format, ...) {
    QZ_LOG_FORWARD(logger, level, tag, &where, data, length, format);
}

#undef QZ_LOG_FORWARD

// Keeps only the pointer, so the text must stay valid while lines are logged. Null leaves the
// process tag out.
void setProcessTag(char const* tag) {
    processTag.store(tag, std::memory_order_release);
}

// Width 0 turns hex dumps off for the default logger.
void setHexDumpWidth(unsigned int width) {
    defaultWidth = width;
}

void setDefaultSink(std::uint32_t flags, void* userData, LogWriter writer) {
    defaultSink = LogSink{flags, userData, writer};
}

void routeToCallback(std::uint32_t flags, void* userData, LogCallback callback) {
    routedCallback = callback;
    setDefaultSink(flags, userData, routedWriter);
}

void writeToStandardError(LogLine* line, void*) {
    if (line == nullptr) return;
    *line->textEnd = '\n';
    // The extra 1 is the line feed just stored at textEnd.
    ssize_t ignored =
        ::write(2, line->start, static_cast<std::size_t>(line->textEnd - line->start) + 1);
    (void)ignored;
}

// Has the LogCallback signature, so it is installed with routeToCallback and not with
// setDefaultSink. Levels outside 1 to 6 are dropped.
void writeToSyslog(int level, char* start, char* textEnd, void*) {
    int priority;
    switch (level) {
        case 1:
        case 2:
            priority = LOG_DEBUG;
            break;
        case 3:
            priority = LOG_INFO;
            break;
        case 4:
            priority = LOG_WARNING;
            break;
        case 5:
            priority = LOG_ERR;
            break;
        case 6:
            priority = LOG_EMERG;
            break;
        default:
            return;
    }
    *textEnd = '\0';
    // The line is passed as an argument because it may contain percent signs.
    syslog(priority, "%s", start);
}

}  // namespace qzdebug
