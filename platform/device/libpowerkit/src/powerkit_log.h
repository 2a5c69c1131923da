// Log lines of the power utilities; trace lines end with the function, the source and the line.
#pragma once

#include <plog.h>

#define POWERKIT_TRACE(source, format, ...) \
    plog_debug(0, "def:" format " (%s:%s:%d)", ##__VA_ARGS__, __func__, source, __LINE__)
