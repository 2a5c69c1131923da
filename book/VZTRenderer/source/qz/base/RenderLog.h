// The process-wide gate of the renderer's error lines and its debug flag word.
#pragma once

#include <cstdint>

namespace qz {

// The log level: -1 (unset, counts as 2) or 0 to 6. Read and written from any thread.
bool isLogLevelEnabled(int level);
// Stores the level only when it lies in 0 to 6.
void setLogLevel(int level);

// The process-wide flag word that chooses between two ways of doing some tasks (32 selects the
// text wrapper's layer drawing, 256 the link debug colours). It holds kDebugFlagWord for the
// whole life of the process.
inline constexpr uint32_t kDebugFlagWord = 0xE2;
// Whether any of the bits is set in the flag word.
bool isDebugFlagEnabled(uint32_t bits);

// Writes "QZ-ERROR:   " and the text as one line on standard output when level 2 is enabled.
void logError(const char* text);
// printf-style; the format ends without a newline, which is added.
void logErrorf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qz
