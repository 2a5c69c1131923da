// The gate of error lines: the process-wide log level, the debug flag word and error lines.
#include "qz/base/RenderLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace qz {

namespace {

constexpr int kUnsetLevel = -1;
constexpr int kDefaultLevel = 2;
constexpr int kErrorLevel = 2;
constexpr unsigned kHighestLevel = 6;
constexpr char kErrorPrefix[] = "QZ-ERROR:   ";

std::atomic<int> gLogLevel{kUnsetLevel};

}  // namespace

bool isLogLevelEnabled(int level) {
    int stored = gLogLevel.load(std::memory_order_relaxed);
    // While unset, the level counts as 2, so levels up to 2 are enabled and 3 is not.
    if (stored == kUnsetLevel) stored = kDefaultLevel;
    return stored >= level;
}

void setLogLevel(int level) {
    // The cast turns negative levels into huge numbers, so this one comparison refuses both -1 and
    // 7.
    if (static_cast<unsigned>(level) <= kHighestLevel) {
        gLogLevel.store(level, std::memory_order_relaxed);
    }
}

bool isDebugFlagEnabled(uint32_t bits) {
    // 0xE2 has the bits 128, 64, 32 and 2 set: 32 gives true, 256 false.
    return (kDebugFlagWord & bits) != 0;
}

void logError(const char* text) {
    if (!isLogLevelEnabled(kErrorLevel)) return;
    std::printf("%s%s\n", kErrorPrefix, text);
}

void logErrorf(const char* format, ...) {
    if (!isLogLevelEnabled(kErrorLevel)) return;
    va_list args;
    va_start(args, format);
    va_list again;
    // Measuring uses up args, so the second formatting pass needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length >= 0) {
        // The extra character leaves room for the terminator vsnprintf writes; the resize below
        // drops it again.
        std::string text(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<size_t>(length));
        logError(text.c_str());
    }
    va_end(again);
}

}  // namespace qz
