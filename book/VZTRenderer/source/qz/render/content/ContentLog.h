// The error lines of style resolution: "QZ-ERROR:   " lines on standard output, printed only
// while the renderer's log level lets level 2 through.
#pragma once

namespace qz {

bool isContentLogEnabled(int level);
// Prints "QZ-ERROR:   " and the formatted text when level 2 is enabled.
void logContentError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qz
