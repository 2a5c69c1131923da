// The WAN abstraction layer's log writer and its mask words.
#include "vmod_log.h"

#include <stdarg.h>
#include <stdio.h>
#include <syslog.h>

#include "wanmodem/wabs.h"

extern "C" {
uint32_t gVeskModuleLogMask = 0;
int gLogDebugMode = 0;
}

namespace wanmodem {

namespace {
int priorityOf(uint32_t bit) {
    if (bit & kModErrorBit) return LOG_ERR;
    if (bit & kModWarnBit) return LOG_WARNING;
    if (bit & kModInfoBit) return LOG_NOTICE;
    return LOG_DEBUG;
}
}  // namespace

bool modEnabled(uint32_t bit) {
    return (__atomic_load_n(&gVeskModuleLogMask, __ATOMIC_RELAXED) & bit) != 0;
}

void modLog(uint32_t bit, const char* format, ...) {
    if (!modEnabled(bit)) return;
    va_list args;
    va_start(args, format);
    vsyslog(priorityOf(bit), format, args);
    va_end(args);
}

void modDebug(uint32_t bit, const char* function, const char* module, int line, const char* format,
              ...) {
    if (!modEnabled(bit)) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    syslog(LOG_DEBUG, "%s (%s:%s:%d)", text, function, module, line);
}

}  // namespace wanmodem
