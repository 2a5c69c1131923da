// Log lines of the word-break plug-in, through the process log mask.
#pragma once

#include "plog.h"

#define cjk_crit(format, ...) plog_crit(format, ##__VA_ARGS__)
#define cjk_error(format, ...) plog_error(format, ##__VA_ARGS__)
#define cjk_info(format, ...) plog_info(format, ##__VA_ARGS__)
#define cjk_debug(format, ...) plog_debug(0, format, ##__VA_ARGS__)
