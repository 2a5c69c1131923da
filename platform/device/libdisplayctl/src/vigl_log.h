// Log lines of the display graphics layer, gated by its own mask word.
#pragma once

#include <syslog.h>

#include "vigl.h"

// Sends a line to syslog only if its bit is set in g_vigl_log_mask; arguments of a muted line are
// not evaluated. The do-while makes each macro one statement, usable in an unbraced if-else.
#define VIGL_LINE(bit, priority, format, ...)                                   \
    do {                                                                        \
        if (g_vigl_log_mask & (bit)) syslog((priority), format, ##__VA_ARGS__); \
    } while (0)

#define VIGL_D(format, ...) VIGL_LINE(0x8000u, LOG_DEBUG, "D vigl:dbug::" format, ##__VA_ARGS__)
#define VIGL_P(format, ...) VIGL_LINE(0x20u, LOG_DEBUG, "P vigl:perf::" format, ##__VA_ARGS__)
// The event is pasted between literals, so it must be one too.
#define VIGL_I(event, format, ...) \
    VIGL_LINE(0x800000u, LOG_NOTICE, "I vigl:" event "::" format, ##__VA_ARGS__)
#define VIGL_W(event, format, ...) \
    VIGL_LINE(0x1000000u, LOG_WARNING, "W vigl:" event "::" format, ##__VA_ARGS__)
#define VIGL_E(event, format, ...) \
    VIGL_LINE(0x2000000u, LOG_ERR, "E vigl:" event "::" format, ##__VA_ARGS__)
