// Error lines of style resolution, gated by the renderer's log level.
#include "qz/render/content/ContentLog.h"

#include <cstdarg>
#include <cstdio>

#include "qz/base/RenderLog.h"

namespace qz {

bool isContentLogEnabled(int level) {
    return isLogLevelEnabled(level);
}

void logContentError(const char* format, ...) {
    if (!isContentLogEnabled(2)) return;
    std::fputs("QZ-ERROR:   ", stdout);
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

}  // namespace qz
