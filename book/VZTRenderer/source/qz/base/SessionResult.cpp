// Result codes: the exception message and throwIfError.
#include "qz/base/SessionResult.h"

#include <cstdio>
#include <string>

namespace qz {

namespace {

constexpr int kTagLimit = 250;

}  // namespace

std::string formatExceptionMessage(const char* tag, int line) {
    // Sized for the longest tag and line number, so the line number is never cut off.
    char buffer[kTagLimit + 16];
    std::snprintf(buffer, sizeof buffer, "%.*s:%d", kTagLimit, tag ? tag : "", line);
    return buffer;
}

void throwIfError(int code, const char* tag, int line) {
    if (code == 0) return;
    throw QZException(code, formatExceptionMessage(tag, line));
}

void throwIfFailed(int code, const char* tag, int line) {
    if (code == SessionResult::Success) return;
    throw QZException(code, formatExceptionMessage(tag, line));
}

}  // namespace qz
