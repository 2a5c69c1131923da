// Widget answers: matching them to outstanding requests, decoding and delivering them.
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include <plog.h>

#include "zelm.h"
#include "zelm_internal.h"

namespace {

struct Outstanding {
    uint32_t requestId;
    uint32_t windowId;
    std::string service;
};

// Bounded: the oldest request is forgotten when the table is full.
constexpr size_t kMaxOutstanding = 256;
std::mutex g_pendingMutex;
std::deque<Outstanding> g_pending;

const char* answerMember(const char* mode) {
    if (strcmp(mode, "list_widgets") == 0) return "widgets";
    if (strcmp(mode, "query_widgets") == 0) return "properties";
    if (strcmp(mode, "list_and_query_widgets") == 0) return "all_widget_properties";
    return nullptr;
}

bool unsignedMember(const cJSON* obj, const char* key, uint32_t* out) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(obj, key);
    if (cJSON_IsString(v)) {
        *out = static_cast<uint32_t>(strtoul(v->valuestring, nullptr, 10));
        return true;
    }
    if (cJSON_IsNumber(v) && v->valuedouble >= 0 && v->valuedouble < 4294967296.0) {
        *out = static_cast<uint32_t>(v->valuedouble);
        return true;
    }
    return false;
}

bool readIntMember(const cJSON* obj, const char* key, int* out) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(obj, key);
    if (!cJSON_IsNumber(v)) return false;
    *out = v->valueint;
    return true;
}

struct Echo {
    const char* mode = nullptr;
    uint32_t requestId = 0;
    uint32_t windowId = 0;
    int windowX = 0;
    int windowY = 0;
};

// Hands the decoded answer to the reply callback as a ZelmReply.
int decodeListWidgetsResponse(cJSON* answer, const Echo& echo) {
    ZelmReplyCallback callback = zelm_internal::replyCallback();
    char* printedAnswer = answer ? cJSON_PrintUnformatted(answer) : nullptr;
    if (strcmp(echo.mode, "list_widgets") == 0)
        plog_debug(0, "D def:decodeListWidgetsResponse:Parsing the list widgets response:%s:",
                   printedAnswer ? printedAnswer : "(null)");
    else
        plog_debug(0, "D def:decodeListWidgetsResponse:Parsing the query widgets response:%s:",
                   printedAnswer ? printedAnswer : "(null)");
    cJSON_free(printedAnswer);
    auto* reply = static_cast<ZelmReply*>(calloc(1, sizeof(ZelmReply)));
    auto* cell = static_cast<cJSON**>(calloc(1, sizeof(cJSON*)));
    char* mode = strdup(echo.mode);
    if (!reply || !cell || !mode || !callback) {
        free(reply);
        free(cell);
        free(mode);
        cJSON_Delete(answer);
        return 0;
    }
    *cell = answer;
    reply->widgets = cell;
    reply->windowId = echo.windowId;
    reply->requestId = echo.requestId;
    reply->mode = mode;
    callback(reply);
    return 0;
}

bool acceptAnswer(const Echo& echo, bool trusted, const std::string& sender) {
    if (zelm_internal::takeRequest(echo.requestId, echo.windowId, trusted ? std::string() : sender))
        return true;
    plog_error(
        "E def:handleQueryResponse:Answer to no outstanding request ignored:requestId=%lu,"
        "windowId=%lu",
        static_cast<unsigned long>(echo.requestId), static_cast<unsigned long>(echo.windowId));
    return false;
}

SipcStatus readHashString(SipcHasharrayHandleStruct* reply, const char* key, const char** out) {
    SipcStatus st = SipcHasharrayGetString(reply, 0, key, out);
    if (st != sipcErrNone)
        plog_crit("C def:handleQueryResponse:Failed to get string = %s, Status = %d:", key,
                  static_cast<int>(st));
    return st;
}

cJSON* parseValue(const char* value) {
    char* copy = strdup(value);
    if (!copy) return nullptr;
    if (copy[0] == '"') {
        if (removeQuotes(copy)) unescapeStr(copy);
    }
    cJSON* parsed = cJSON_Parse(copy);
    free(copy);
    return parsed;
}

}  // namespace

namespace zelm_internal {

void rememberRequest(uint32_t requestId, uint32_t windowId, const std::string& service) {
    std::lock_guard lock(g_pendingMutex);
    if (g_pending.size() >= kMaxOutstanding) g_pending.pop_front();
    g_pending.push_back({requestId, windowId, service});
}

bool takeRequest(uint32_t requestId, uint32_t windowId, const std::string& service) {
    std::lock_guard lock(g_pendingMutex);
    for (auto it = g_pending.begin(); it != g_pending.end(); ++it) {
        if (it->requestId != requestId || it->windowId != windowId) continue;
        if (!service.empty() && it->service != service) return false;
        g_pending.erase(it);
        return true;
    }
    return false;
}

SipcStatus decodeHashAnswer(SipcHasharrayHandleStruct* reply, bool trusted,
                            const std::string& sender) {
    int s = 0, us = 0;
    perfTime(&s, &us);
    plog_perf(
        "P zelm:handleQueryResponse:Timestamp-%d.%06d:zelm_perf_marker:received backend "
        "response",
        s, us);
    plog_info("I def:handleQueryResponse::Query response received");
    const char* requestString = nullptr;
    const char* value = nullptr;
    const char* absolute = nullptr;
    SipcStatus st = readHashString(reply, "requestString", &requestString);
    if (st != sipcErrNone) return st;
    st = readHashString(reply, "value", &value);
    if (st != sipcErrNone) return st;
    SipcHasharrayGetString(reply, 0, "absolute", &absolute);
    cJSON* rs = cJSON_Parse(requestString);
    if (!cJSON_IsObject(rs)) {
        plog_error("E def:handleQueryResponse:%s:Request string is not an object", requestString);
        cJSON_Delete(rs);
        return 12;
    }
    Echo echo;
    const cJSON* mode = cJSON_GetObjectItemCaseSensitive(rs, "mode");
    const char* missing = nullptr;
    if (!cJSON_IsString(mode))
        missing = "E def:handleQueryResponse::No mode in request string";
    else if (!unsignedMember(rs, "requestId", &echo.requestId))
        missing = "E def:handleQueryResponse::No requestId in request string";
    else if (!unsignedMember(rs, "windowId", &echo.windowId))
        missing = "E def:handleQueryResponse::No windowId in request string";
    else if (!readIntMember(rs, "windowX", &echo.windowX))
        missing = "E def:handleQueryResponse::No window left found in request string";
    else if (!readIntMember(rs, "windowY", &echo.windowY))
        missing = "E def:handleQueryResponse::No window top found in request string";
    if (missing) {
        plog_error("%s", missing);
        cJSON_Delete(rs);
        return 0;
    }
    echo.mode = mode->valuestring;
    if (!acceptAnswer(echo, trusted, sender)) {
        cJSON_Delete(rs);
        return 0;
    }
    cJSON* answer = parseValue(value);
    if (strcmp(echo.mode, "list_widgets") != 0)
        updateAbsolutePositions(answer, echo.mode, absolute, echo.windowX, echo.windowY);
    decodeListWidgetsResponse(answer, echo);
    cJSON_Delete(rs);
    return 0;
}

}  // namespace zelm_internal

extern "C" {

void zelmForgetPendingRequests(void) {
    std::lock_guard lock(g_pendingMutex);
    g_pending.clear();
}

SipcStatus handleQueryResponse(SipcHandleStruct* handle, const char*,
                               SipcHasharrayHandleStruct* reply, SipcHasharrayHandleStruct*,
                               void*) {
    if (!reply) return sipcErrInvalidArg;
    std::string sender = zelm_internal::callerService(handle);
    return zelm_internal::decodeHashAnswer(reply, false, sender);
}

SipcStatus handleSetPropResponse(SipcHandleStruct* handle, const char*, const char* text, void*) {
    int s = 0, us = 0;
    zelm_internal::perfTime(&s, &us);
    plog_perf(
        "P zelm:handleSetPropResponse:Timestamp-%d.%06d:zelm_perf_marker:received backend "
        "response",
        s, us);
    cJSON* outer = text ? cJSON_Parse(text) : nullptr;
    if (!outer) {
        plog_error(
            "E def:handleSetPropResponse::Request payload is null or not a json format. "
            "printing raw buffer = %s",
            text ? text : "(null)");
        return 1;
    }
    const cJSON* rs = cJSON_GetObjectItemCaseSensitive(outer, "requestString");
    if (!cJSON_IsObject(rs)) {
        plog_error("E def:handleSetPropResponse::Request payload is null in reply");
        cJSON_Delete(outer);
        return 1;
    }
    cJSON* parsedValue = nullptr;
    const cJSON* answer = outer;
    const cJSON* value = cJSON_GetObjectItemCaseSensitive(outer, "value");
    if (value) {
        parsedValue = cJSON_IsString(value) ? cJSON_Parse(value->valuestring) : nullptr;
        if (!parsedValue) {
            plog_error("E def:handleSetPropResponse:Response is null:");
            cJSON_Delete(outer);
            return 0;
        }
        answer = parsedValue;
    }
    Echo echo;
    const cJSON* mode = cJSON_GetObjectItemCaseSensitive(rs, "mode");
    const char* member = cJSON_IsString(mode) ? answerMember(mode->valuestring) : nullptr;
    const cJSON* widgets = member ? cJSON_GetObjectItemCaseSensitive(answer, member) : nullptr;
    const char* missing = nullptr;
    if (!cJSON_IsString(mode))
        missing = "E def:handleSetPropResponse::Mode is not found in the reply";
    else if (!widgets)
        missing = "";
    else if (!unsignedMember(rs, "requestId", &echo.requestId))
        missing = "E def:handleSetPropResponse::RequestId is not found in the reply";
    else if (!unsignedMember(rs, "windowId", &echo.windowId))
        missing = "E def:handleSetPropResponse::WindowId is not found in the reply";
    else if (!readIntMember(rs, "windowX", &echo.windowX))
        missing = "E def:handleSetPropResponse::No window left found in request string";
    else if (!readIntMember(rs, "windowY", &echo.windowY))
        missing = "E def:handleSetPropResponse::No window top found in request string";
    if (missing) {
        if (*missing) plog_error("%s", missing);
        cJSON_Delete(parsedValue);
        cJSON_Delete(outer);
        return 0;
    }
    echo.mode = mode->valuestring;
    const cJSON* absolute = cJSON_GetObjectItemCaseSensitive(rs, "absolute");
    if (acceptAnswer(echo, false, zelm_internal::callerService(handle))) {
        cJSON* delivered = cJSON_CreateObject();
        cJSON_AddItemToObject(delivered, member, duplicateJSON(widgets));
        if (strcmp(echo.mode, "list_widgets") != 0)
            updateAbsolutePositions(delivered, echo.mode,
                                    cJSON_IsString(absolute) ? absolute->valuestring : nullptr,
                                    echo.windowX, echo.windowY);
        decodeListWidgetsResponse(delivered, echo);
    }
    cJSON_Delete(parsedValue);
    cJSON_Delete(outer);
    return 0;
}

int updateAbsolutePositions(cJSON* answer, const char* mode, const char* absolute, int windowX,
                            int windowY) {
    const char* property = nullptr;
    if (mode && strcmp(mode, "query_widgets") == 0)
        property = "properties";
    else if (mode && strcmp(mode, "list_and_query_widgets") == 0)
        property = "all_widget_properties";
    if (!property) {
        plog_error(
            "E def:updateAbsolutePositions:Property = %s:Invalid property to calculate "
            "absolute positions",
            mode ? mode : "(null)");
        return 0;
    }
    if (!absolute || strcmp(absolute, "false") != 0) {
        plog_debug(0,
                   "D def:updateAbsolutePositions:absolute=%s:Absolute is either null or not false",
                   absolute ? absolute : "(null)");
        return 0;
    }
    cJSON* widgets = cJSON_GetObjectItemCaseSensitive(answer, property);
    if (!cJSON_IsArray(widgets)) {
        plog_error("E def:updateAbsolutePositions::Response data is not an array");
        return 0;
    }
    cJSON* widget = nullptr;
    cJSON_ArrayForEach(widget, widgets) {
        if (!cJSON_IsObject(widget)) {
            plog_error("E def:updateAbsolutePositions::Response widget is not an object");
            return 0;
        }
        cJSON* pos = cJSON_GetObjectItemCaseSensitive(widget, "position");
        if (!cJSON_IsObject(pos)) {
            plog_error("E def:updateAbsolutePositions::Position is supposed to be an object");
            return 0;
        }
        cJSON* left = cJSON_GetObjectItemCaseSensitive(pos, "left");
        if (!cJSON_IsNumber(left)) {
            plog_error("E def:updateAbsolutePositions::Left in position is not found");
            return 0;
        }
        cJSON* top = cJSON_GetObjectItemCaseSensitive(pos, "top");
        if (!cJSON_IsNumber(top)) {
            plog_error("E def:updateAbsolutePositions::Top in posiiton is not found");
            return 0;
        }
        cJSON_SetNumberValue(left, left->valuedouble + windowX);
        cJSON_SetNumberValue(top, top->valuedouble + windowY);
    }
    return 1;
}

}  // extern "C"
