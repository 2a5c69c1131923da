// What the plug-in entry needs of ICU's plug-in loader. The ICU of this system is built without
// plug-in loading, so these are declared here and taken weakly: an ICU with plug-ins provides
// them, and the library still loads into a process whose ICU has none.
#pragma once

#include <unicode/utypes.h>

#include <cstdint>

extern "C" {

typedef struct UPlugData UPlugData;
typedef uint32_t UPlugTokenReturn;
typedef enum { UPLUG_REASON_QUERY = 0, UPLUG_REASON_LOAD = 1, UPLUG_REASON_UNLOAD = 2 } UPlugReason;
typedef enum {
    UPLUG_LEVEL_INVALID = 0,
    UPLUG_LEVEL_UNKNOWN = 1,
    UPLUG_LEVEL_LOW = 2,
    UPLUG_LEVEL_HIGH = 3
} UPlugLevel;

#define UPLUG_TOKEN 0x54762486

const char* uplug_getConfiguration(UPlugData* data) __attribute__((weak));
void uplug_setPlugName(UPlugData* data, const char* name) __attribute__((weak));
void uplug_setPlugLevel(UPlugData* data, UPlugLevel level) __attribute__((weak));
const char* uplug_getPlugName(UPlugData* data) __attribute__((weak));

UPlugTokenReturn ZHSegmenterBIPlugin(UPlugData* data, UPlugReason reason, UErrorCode* status);
}
