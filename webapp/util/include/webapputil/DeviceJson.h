/* The device's JSON convenience calls beyond cJSON, which the runtime process provides. */
#pragma once

#include <cjson/cJSON.h>
#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Reads and parses a file; null on failure. */
cJSON* cJSON_Parse_File(const char* path, int flags);
/* The member's value; *found tells whether the member exists with that type. */
const char* cJSON_GetStringItem(cJSON* object, const char* name, bool* found);
double cJSON_GetDoubleItem(cJSON* object, const char* name, bool* found);
bool cJSON_GetBoolItem(cJSON* object, const char* name, bool* found);

#ifdef __cplusplus
}
#endif
