// Monotonic time values and their texts, the dirty-memory tracker, and small helpers.
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <new>
#include <stdexcept>

#include "basethreads.h"
#include "check.h"

const MonotonicTime MonotonicNever = {0x7fffffff, 0x7fffffff};
MemTrack MemTracker;

namespace {

struct timespec monotonicNow() {
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        checkCall(errno, "clock_gettime(CLOCK_MONOTONIC, &ts)");
    return ts;
}

struct tm localOf(const MonotonicTime& t) {
    time_t wall = time(nullptr) + (t.seconds - monotonicNow().tv_sec);
    struct tm parts;
    localtime_r(&wall, &parts);
    return parts;
}

}  // namespace

const char* MonotonicTime::dayName(int weekday) {
    static const char* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    return weekday >= 0 && weekday <= 6 ? names[weekday] : "BogusDay";
}

std::string MonotonicTime::str() const {
    if (isNever()) return "{never}";
    struct tm p = localOf(*this);
    char text[64];
    snprintf(text, sizeof text, "%04d/%02d/%02d-%s-%02d.%02d.%02d.", p.tm_year + 1900, p.tm_mon + 1,
             p.tm_mday, dayName(p.tm_wday), p.tm_hour, p.tm_min, p.tm_sec);
    return text;
}

std::string MonotonicTime::strCompact() const {
    struct tm p = localOf(*this);
    char text[64];
    std::string out;
    if (seconds < monotonicNow().tv_sec - 72000) {
        snprintf(text, sizeof text, "%02d/%02d ", p.tm_mon + 1, p.tm_mday);
        out = text;
    }
    snprintf(text, sizeof text, "%02d%02d%02d.%02ld", p.tm_hour, p.tm_min, p.tm_sec,
             nanoseconds / 10000000);
    return out + text;
}

MemTrack::MemTrack() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex_, &attr);
    pthread_mutexattr_destroy(&attr);
}

MemTrack::~MemTrack() {
    pthread_mutex_destroy(&mutex_);
}

unsigned long MemTrack::dirty() {
    pthread_mutex_lock(&mutex_);
    if (path_.empty()) path_ = "/proc/" + std::to_string(getpid()) + "/smaps";
    FILE* f = fopen(path_.c_str(), "r");
    pthread_mutex_unlock(&mutex_);
    if (!f) return 0;
    unsigned long rss = 0, sharedClean = 0, privateClean = 0;
    char line[200];
    while (fgets(line, sizeof line, f)) {
        unsigned value = 0;
        if (sscanf(line, "Rss: %u kB", &value) == 1)
            rss += value;
        else if (sscanf(line, "Shared_Clean: %u kB", &value) == 1)
            sharedClean += value;
        else if (sscanf(line, "Private_Clean: %u kB", &value) == 1)
            privateClean += value;
    }
    fclose(f);
    return rss - sharedClean - privateClean;
}

void MemTrack::setCallback(ChangeCallback callback) {
    pthread_mutex_lock(&mutex_);
    callback_ = callback;
    pthread_mutex_unlock(&mutex_);
}

void MemTrack::onDirtyChanged(long a, long b, const char* text) {
    pthread_mutex_lock(&mutex_);
    if (callback_) callback_(text, b, label_.c_str(), first_, second_, a);
    pthread_mutex_unlock(&mutex_);
}

std::string hexlify(const unsigned char* bytes, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * length);
    for (size_t i = 0; i < length; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

namespace {

int nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::runtime_error("unhexlify: invalid data");
}

}  // namespace

void unhexlify(const char* text, size_t length, unsigned char* output) {
    if (!text || length == 0 || length % 2) throw std::runtime_error("invalid arg");
    for (size_t i = 0; i < length; i += 2)
        output[i / 2] = static_cast<unsigned char>(nibble(text[i]) << 4 | nibble(text[i + 1]));
}

std::string unhexlify(const std::string& text) {
    size_t bytes = text.size() / 2;
    if (bytes == 0) return std::string();
    std::string out;
    for (;;) {
        try {
            out.resize(bytes);
            break;
        } catch (const std::bad_alloc&) {
            bytes /= 2;
            if (bytes == 0) return std::string();
        }
    }
    unhexlify(text.data(), 2 * bytes, reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

bool match_any(const char* text, int count, ...) {
    va_list args;
    va_start(args, count);
    bool found = false;
    for (int i = 0; i < count; ++i) {
        const char* candidate = va_arg(args, const char*);
        if (!found && text && candidate && strcmp(text, candidate) == 0) found = true;
    }
    va_end(args);
    return found;
}

void reltime_to_abs(const struct timespec* relative, struct timespec* absolute) {
    struct timespec ts = monotonicNow();
    absolute->tv_sec = ts.tv_sec + relative->tv_sec;
    absolute->tv_nsec = ts.tv_nsec + relative->tv_nsec;
    absolute->tv_sec += absolute->tv_nsec / 1000000000L;
    absolute->tv_nsec %= 1000000000L;
}

void msectime_to_ts(unsigned long milliseconds, struct timespec* time) {
    time->tv_sec = static_cast<time_t>(milliseconds / 1000);
    time->tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
}

int timespec_subtract(const struct timespec* a, const struct timespec* b, struct timespec* result) {
    time_t seconds = a->tv_sec - b->tv_sec;
    long nanoseconds = a->tv_nsec - b->tv_nsec;
    if (nanoseconds < 0) {
        seconds -= 1;
        nanoseconds += 1000000000L;
    }
    result->tv_sec = seconds;
    result->tv_nsec = nanoseconds;
    return seconds < 0 ? 1 : 0;
}
