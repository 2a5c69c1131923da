// What the web-application runtime provides to the framework libraries, for test programs: the
// application id and the device's JSON convenience calls.
#include <cjson/cJSON.h>
#include <stdbool.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "webapp_testhost.h"
#include "webapputil/DeviceJson.h"

extern "C" {

const char* APP_ID = "com.vexo33.webapptest";

cJSON* cJSON_Parse_File(const char* path, int) {
    if (path == nullptr) return nullptr;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return nullptr;
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    std::fclose(file);
    return cJSON_Parse(text.c_str());
}

const char* cJSON_GetStringItem(cJSON* object, const char* name, bool* found) {
    cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    bool ok = cJSON_IsString(item);
    if (found != nullptr) *found = ok;
    return ok ? item->valuestring : nullptr;
}

double cJSON_GetDoubleItem(cJSON* object, const char* name, bool* found) {
    cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    bool ok = cJSON_IsNumber(item);
    if (found != nullptr) *found = ok;
    return ok ? item->valuedouble : 0.0;
}

bool cJSON_GetBoolItem(cJSON* object, const char* name, bool* found) {
    cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    bool ok = cJSON_IsBool(item);
    if (found != nullptr) *found = ok;
    return ok && cJSON_IsTrue(item);
}
}

// The runtime's process log mask word; tests set the levels they look at.
extern "C" {
uint32_t g_vexo33_log_mask = 0;
}

namespace {
int screenDpi = 300;
bool screenDpiExists = true;
}  // namespace

void webapp_testhost::setScreenDpi(int dpi, bool exists) {
    screenDpi = dpi;
    screenDpiExists = exists;
}

// The device-capability call as the runtime provides it: only the screen's dots per inch.
extern "C" int devcap_get_int(const char* group, const char* key, int* status) {
    bool known = screenDpiExists && group != nullptr && key != nullptr &&
                 std::string(group) == "screen" && std::string(key) == "dpi";
    if (status != nullptr) *status = known ? 0 : 2;
    return known ? screenDpi : 0;
}
