// The dispatch of finished log lines to the platform handler and the registered handlers.
#pragma once

#include "log/Log.h"

namespace pndk::log::detail {

// Hands a finished line to the built-in platform handler, then to every registered handler.
// A handler that throws ends the dispatch of that line; nothing escapes.
void dispatchLogLine(const char* line, LogLevel level);

}  // namespace pndk::log::detail
