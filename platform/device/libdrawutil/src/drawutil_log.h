// Log lines of the drawing utilities.
#pragma once

#include <plog.h>

// Logs a refused argument and gives the result for it (22).
inline int drawutilBadArgs(const char* function, const char* condition) {
    plog_error("%s:BAD_ARGS::argument is not valid, require %s", function, condition);
    return 22;
}

// Logs a Pango object that could not be made and gives the result for it (12).
inline int drawutilMissingObject(const char* function, const char* object) {
    plog_error("%s:DOES_NOT_EXIST:object=%s:", function, object);
    return 12;
}
