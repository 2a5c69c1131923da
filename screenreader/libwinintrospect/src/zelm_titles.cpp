// Window title hints, nice names, backend kinds, request ids and the text and JSON helpers.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <plog.h>

#include "zelm.h"
#include "zelm_internal.h"

namespace {

const char* hint(const cJSON* hints, const char* key) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(hints, key);
    return cJSON_IsString(v) ? v->valuestring : nullptr;
}

bool startsWith(const char* text, const char* prefix) {
    return text && strncmp(text, prefix, strlen(prefix)) == 0;
}

char* copyOrNull(const char* text) {
    return text ? strdup(text) : nullptr;
}

const char* niceNameRule(const cJSON* hints) {
    const char* kind = hint(hints, "L");
    if (!kind || !hint(hints, "N")) return nullptr;
    if (const char* a = hint(hints, "A")) return a;
    if (strcmp(kind, "SS") == 0 && hint(hints, "ID")) return hint(hints, "ID");
    if (const char* f = hint(hints, "FLUVAN")) return f;
    if (strcmp(kind, "C") == 0 || strcmp(kind, "KB") == 0) return hint(hints, "N");
    if (strcmp(kind, "D") == 0 && hint(hints, "CD")) return hint(hints, "N");
    if (strcmp(kind, "D") == 0 && hint(hints, "ATFID")) return hint(hints, "ATFID");
    const char* id = hint(hints, "ID");
    if (strcmp(kind, "A") == 0 && id && strlen(id) >= 5 && startsWith(id, "com.")) return id;
    return hint(hints, "QueryId");
}

char* titleHint(const char* title, const char* key) {
    cJSON* hints = parseWindowTitle(title);
    char* out = copyOrNull(hint(hints, key));
    cJSON_Delete(hints);
    return out;
}

int systemWindowKind(const char* title, char** service) {
    char* zelm = getZELMValue(title);
    int kind = ZELM_BACKEND_FLUVAN;
    if (zelm && strcmp(zelm, "CVM") == 0) {
        kind = ZELM_BACKEND_BRIDGE;
        *service = strdup("com.vexo33.ZELMBridge");
    } else if (startsWith(zelm, "com.vexo33.")) {
        kind = ZELM_BACKEND_SYSTEM_APP;
        *service = strdup(zelm);
    } else {
        plog_error(
            "E def:getZELMBackendLayer:invalid ZELM value for system window:windowTitle=%s, "
            "ZELM=%s",
            title, zelm ? zelm : "(null)");
        *service = strdup("com.vexo33.fluvan");
    }
    free(zelm);
    return kind;
}

struct FixedApp {
    const char* appId;
    int kind;
    const char* service;
};
const FixedApp kFixedApps[] = {
    {"com.vexo33.tovu", ZELM_BACKEND_TOVU, "com.vexo33.tovu"},
    {"com.vexo33.qzff", ZELM_BACKEND_QZFF, "com.vexo33.qzff"},
    {"com.vexo33.browser", ZELM_BACKEND_BROWSER, "com.vexo33.browser"},
    {"persistant.app", ZELM_BACKEND_BRIDGE, "com.vexo33.ZELMBridge"},
};

}  // namespace

extern "C" {

int strCompare(const char* a, const char* b) {
    if (!a || !b) return a == b ? 0 : 1;
    for (;;) {
        if (!*a || !*b) return (*a || *b) ? 1 : 0;
        while (*a == '_' || *a == '-') ++a;
        while (*b == '_' || *b == '-') ++b;
        if (!*a || !*b) return (*a || *b) ? 1 : 0;
        if (tolower(static_cast<unsigned char>(*a)) != tolower(static_cast<unsigned char>(*b)))
            return 1;
        ++a;
        ++b;
    }
}

char* getRequestId(void) {
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return nullptr;
    char* out = nullptr;
    if (asprintf(&out, "%lu", static_cast<unsigned long>(now.tv_nsec)) < 0) return nullptr;
    return out;
}

cJSON* parseWindowTitle(const char* title) {
    if (!title) return nullptr;
    cJSON* hints = cJSON_CreateObject();
    std::string key;
    bool haveKey = false;
    const char* p = title;
    while (*p) {
        while (*p == ':' || *p == '_') ++p;
        if (!*p) break;
        const char* start = p;
        while (*p && *p != ':' && *p != '_') ++p;
        std::string token(start, p);
        if (!haveKey) {
            key = token;
            haveKey = true;
        } else {
            if (!cJSON_GetObjectItemCaseSensitive(hints, key.c_str()))
                cJSON_AddStringToObject(hints, key.c_str(), token.c_str());
            haveKey = false;
        }
    }
    return hints;
}

char* getNiceName(const char* title) {
    cJSON* hints = parseWindowTitle(title);
    char* out = hints ? copyOrNull(niceNameRule(hints)) : nullptr;
    cJSON_Delete(hints);
    return out;
}

char* getZELMValue(const char* title) {
    return titleHint(title, "ZELM");
}

char* getShaltorModule(const char* title) {
    return titleHint(title, "module");
}

int getZELMBackendLayer(const char* title, const char* layer, const char* appId, char** service) {
    if (!title || !layer || !service) {
        plog_error("E def:getZELMBackendLayer:No parameter can be NULL:title = %s, layer =%s",
                   title ? title : "(null)", layer ? layer : "(null)");
        return ZELM_BACKEND_INVALID;
    }
    *service = nullptr;
    if (strcmp(layer, "KB") == 0) {
        *service = strdup("com.vexo33.keyboard");
        return ZELM_BACKEND_KEYBOARD;
    }
    if (!appId) {
        plog_error("E def:getZELMBackendLayer:APPId is NULL:title = %s, layer =%s", title, layer);
        return ZELM_BACKEND_INVALID;
    }
    if (strcmp(appId, "system") == 0) return systemWindowKind(title, service);
    for (const FixedApp& app : kFixedApps) {
        if (strcmp(appId, app.appId) == 0) {
            *service = strdup(app.service);
            return app.kind;
        }
    }
    if (strstr(appId, "shaltor")) {
        *service = strdup("com.vexo33.shaltor");
        return ZELM_BACKEND_SHALTOR;
    }
    char* props = nullptr;
    SipcHandleStruct* handle = getZELMSipcHandle();
    SipcStatus st = handle ? SipcGetStringProperty(handle, appId, "_properties", &props)
                           : static_cast<SipcStatus>(sipcErrInvalidHandle);
    if (st != sipcErrNone || !props) {
        plog_error(
            "E def:getZELMBackendLayer:get all sipc Properties failed:sipcId = %s, reason = %d",
            appId, static_cast<int>(st));
        if (props) SipcFreeString(props);
        return ZELM_BACKEND_INVALID;
    }
    bool queryHash = strstr(props, "uiQueryHash") != nullptr;
    SipcFreeString(props);
    if (queryHash) {
        *service = strdup(appId);
        return ZELM_BACKEND_QUERY_APP;
    }
    *service = strdup("com.vexo33.ZELMBridge");
    return ZELM_BACKEND_BRIDGE;
}

cJSON* duplicateJSON(const cJSON* json) {
    if (!json) return nullptr;
    char* text = cJSON_PrintUnformatted(json);
    if (!text) return nullptr;
    cJSON* copy = cJSON_Parse(text);
    cJSON_free(text);
    return copy;
}

char* unescapeStr(char* text) {
    if (!text) {
        plog_error("E def:unescapeStr::Invalid input");
        return nullptr;
    }
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (*in == '\\') {
            ++in;
            if (!*in) break;
        }
        *out++ = *in;
    }
    *out = '\0';
    return text;
}

char* removeQuotes(char* text) {
    if (!text) return nullptr;
    size_t n = strlen(text);
    if (n < 2) return nullptr;
    if (text[0] == '"' && text[n - 1] == '"') {
        memmove(text, text + 1, n - 2);
        text[n - 2] = '\0';
    }
    return text;
}

}  // extern "C"
