// Widget requests to the owner of a window, in the form its backend kind speaks.
#include <glib.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <plog.h>

#include "zelm.h"
#include "zelm_internal.h"

namespace {

std::mutex g_sendLock;

struct Request {
    const ZELMWindow* window;
    const char* widget;  // query_widgets only
    const char* mode;
    int accessible;
    uint32_t requestId = 0;
};

// The request string every request carries and every answer echoes.
cJSON* addRequestReplyParameter(Request& req) {
    char* id = getRequestId();
    if (!id) return nullptr;
    req.requestId = static_cast<uint32_t>(strtoul(id, nullptr, 10));
    cJSON* rs = cJSON_CreateObject();
    cJSON_AddStringToObject(rs, "windowId", std::to_string(req.window->windowId).c_str());
    cJSON_AddStringToObject(rs, "mode", req.mode);
    cJSON_AddStringToObject(rs, "requestId", id);
    cJSON_AddNumberToObject(rs, "windowX", req.window->x);
    cJSON_AddNumberToObject(rs, "windowY", req.window->y);
    free(id);
    return rs;
}

std::string printed(const cJSON* json) {
    char* text = cJSON_PrintUnformatted(json);
    std::string out = text ? text : "";
    cJSON_free(text);
    return out;
}

bool withWidget(const Request& req) {
    return req.widget && strcmp(req.mode, "query_widgets") == 0;
}

std::string windowIdText(const Request& req) {
    return std::to_string(req.window->windowId);
}

SipcHasharrayHandleStruct* newHashRequest(const char* builder) {
    SipcHasharrayHandleStruct* array = SipcHasharrayNew(getZELMSipcHandle());
    int index = 0;
    SipcStatus st = array ? SipcHasharrayAddHash(array, &index) : SipcStatus{sipcErrOutOfMemory};
    if (st != sipcErrNone) {
        plog_crit("C def:%s:%s :Status=%d:", builder, "Failed to add hash", static_cast<int>(st));
        if (array) SipcHasharrayDestroy(array);
        return nullptr;
    }
    return array;
}

bool putString(SipcHasharrayHandleStruct* a, const char* builder, const char* key,
               const std::string& value, const char* what) {
    SipcStatus st = SipcHasharrayPutString(a, 0, key, value.c_str());
    if (st != sipcErrNone)
        plog_crit("C def:%s:%s :Status=%d:", builder, what, static_cast<int>(st));
    return st == sipcErrNone;
}

bool putInt(SipcHasharrayHandleStruct* a, const char* builder, const char* key, int value,
            const char* what) {
    SipcStatus st = SipcHasharrayPutInt(a, 0, key, value);
    if (st != sipcErrNone)
        plog_crit("C def:%s:%s :Status=%d:", builder, what, static_cast<int>(st));
    return st == sipcErrNone;
}

SipcHasharrayHandleStruct* abandon(SipcHasharrayHandleStruct* array) {
    if (array) SipcHasharrayDestroy(array);
    return nullptr;
}

SipcHasharrayHandleStruct* constructCVMRequest(Request& req) {
    const char* b = "constructCVMRequest";
    SipcHasharrayHandleStruct* a = newHashRequest(b);
    if (!a) return nullptr;
    bool ok = putString(a, b, "mode", req.mode, "Failed to add string mode") &&
              putString(a, b, "window", windowIdText(req), "Failed to add string window") &&
              putInt(a, b, "windowX", req.window->x, "Failed to add int windowX") &&
              putInt(a, b, "windowY", req.window->y, "Failed to add integer WindowY") &&
              (!withWidget(req) ||
               putString(a, b, "widget", req.widget, "Failed to add string widget")) &&
              putInt(a, b, "accessible", req.accessible, "Failed to add integer accessible");
    if (!ok) return abandon(a);
    cJSON* rs = addRequestReplyParameter(req);
    if (!rs) {
        plog_error("E def:constructCVMRequest::Failed to construct requestString");
        return abandon(a);
    }
    ok = putString(a, b, "requestString", printed(rs), "Failed to add requestString");
    cJSON_Delete(rs);
    return ok ? a : abandon(a);
}

cJSON* functionObject(const Request& req) {
    cJSON* f = cJSON_CreateObject();
    cJSON_AddStringToObject(f, "window", windowIdText(req).c_str());
    cJSON_AddStringToObject(f, "mode", req.mode);
    cJSON_AddNumberToObject(f, "windowX", req.window->x);
    cJSON_AddNumberToObject(f, "windowY", req.window->y);
    cJSON_AddStringToObject(f, "callback_property", "reply");
    cJSON_AddStringToObject(f, "callback", zelm_internal::ownServiceName().c_str());
    cJSON_AddNumberToObject(f, "accessible", req.accessible);
    if (req.window->niceName) cJSON_AddStringToObject(f, "QueryId", req.window->niceName);
    if (withWidget(req)) cJSON_AddStringToObject(f, "widget", req.widget);
    return f;
}

SipcHasharrayHandleStruct* constructAnyAppRequest(Request& req) {
    const char* b = "constructAnyAppRequest";
    SipcHasharrayHandleStruct* a = newHashRequest(b);
    if (!a) return nullptr;
    cJSON* f = functionObject(req);
    bool ok = putString(a, b, "function", printed(f), "Failed to add string function");
    cJSON_Delete(f);
    if (!ok) return abandon(a);
    cJSON* rs = addRequestReplyParameter(req);
    if (!rs) {
        plog_error("E def:constructAnyAppRequest::Failed to construct requestString");
        return abandon(a);
    }
    ok = putString(a, b, "requestString", printed(rs), "Failed to add string requestString");
    cJSON_Delete(rs);
    return ok ? a : abandon(a);
}

std::string fluvanRequestText(const Request& req) {
    cJSON* outer = cJSON_CreateObject();
    const char* caseId = zelm_internal::fluvanCaseId(req.window->niceName);
    if (!caseId) {
        plog_crit("C def:constructFluvanRequest::No fluvanCaseId");
    } else {
        cJSON* inner = cJSON_CreateObject();
        cJSON_AddStringToObject(inner, "window", windowIdText(req).c_str());
        cJSON_AddStringToObject(inner, "mode", req.mode);
        cJSON_AddNumberToObject(inner, "windowX", req.window->x);
        cJSON_AddNumberToObject(inner, "windowY", req.window->y);
        cJSON_AddNumberToObject(inner, "accessible", req.accessible);
        if (withWidget(req)) cJSON_AddStringToObject(inner, "widget", req.widget);
        gchar* escaped = g_strescape(printed(inner).c_str(), nullptr);
        cJSON_Delete(inner);
        cJSON_AddStringToObject(outer, "fluvanId", caseId);
        cJSON_AddStringToObject(outer, "replySrc", zelm_internal::ownServiceName().c_str());
        cJSON_AddStringToObject(outer, "function", escaped);
        g_free(escaped);
    }
    std::string text = printed(outer);
    cJSON_Delete(outer);
    return text;
}

SipcHasharrayHandleStruct* constructFluvanRequest(Request& req) {
    const char* b = "constructFluvanRequest";
    SipcHasharrayHandleStruct* a = newHashRequest(b);
    if (!a) return nullptr;
    if (!putString(a, b, "fluvanRequest", fluvanRequestText(req),
                   "Failed to add string fluvanRequest"))
        return abandon(a);
    cJSON* rs = addRequestReplyParameter(req);
    if (!rs) {
        plog_error("E def:constructFluvanRequest::Failed to construct requestString");
        return abandon(a);
    }
    bool ok = putString(a, b, "requestString", printed(rs), "Failed to add string requestString");
    cJSON_Delete(rs);
    return ok ? a : abandon(a);
}

// The JSON text of the browser's and (with the window's module) the screen-module host's
// requests; builder names the request in the log.
std::string setPropRequestText(Request& req, const char* builder, bool withModule) {
    cJSON* rs = addRequestReplyParameter(req);
    if (!rs) {
        plog_error("E def:%s::Failed to construct requestString", builder);
        return {};
    }
    cJSON* o = cJSON_CreateObject();
    cJSON_AddStringToObject(o, "mode", req.mode);
    cJSON_AddStringToObject(o, "window", windowIdText(req).c_str());
    cJSON_AddNumberToObject(o, "windowX", req.window->x);
    cJSON_AddNumberToObject(o, "windowY", req.window->y);
    if (withWidget(req)) cJSON_AddStringToObject(o, "widget", req.widget);
    cJSON_AddNumberToObject(o, "accessible", req.accessible);
    cJSON_AddStringToObject(o, "callback", zelm_internal::ownServiceName().c_str());
    if (withModule) {
        char* module = getShaltorModule(req.window->title);
        if (module) cJSON_AddStringToObject(o, "module", module);
        free(module);
    }
    cJSON_AddStringToObject(o, "callback_property", "setPropReply");
    cJSON_AddItemToObject(o, "requestString", rs);
    std::string text = printed(o);
    cJSON_Delete(o);
    return text;
}

uint32_t backend_query_request(const Request& req, SipcHasharrayHandleStruct* request,
                               const char* property) {
    std::lock_guard lock(g_sendLock);
    SipcHandleStruct* handle = getZELMSipcHandle();
    const char* service = req.window->backendService;
    if (!handle || !service) {
        plog_error("E def:backend_query_request:Null input arguments:Exiting Function");
    } else {
        int s = 0, us = 0;
        zelm_internal::perfTime(&s, &us);
        plog_perf(
            "P zelm:backend_query_request:Timestamp-%d.%06d:zelm_perf_marker:sending backend "
            "request",
            s, us);
        zelm_internal::rememberRequest(req.requestId, req.window->windowId, service);
        SipcHasharrayHandleStruct* reply = nullptr;
        SipcStatus st = SipcAccessHasharrayProperty(handle, service, property, request, &reply);
        if (st != sipcErrNone)
            plog_crit("C def:backend_query_request:Status = %d:Failed to access hasharray",
                      static_cast<int>(st));
        if (reply) {
            SipcStatus rs = zelm_internal::decodeHashAnswer(reply, true, service);
            plog_info("I def:backend_query_request:handleQueryResponse:ReturnStatus=%d:",
                      static_cast<int>(rs));
            SipcHasharrayDestroy(reply);
        }
    }
    SipcStatus ds = SipcHasharrayDestroy(request);
    if (ds != sipcErrNone)
        plog_crit("C def:backend_query_request:Status = %d:Failed to destroy hasharray",
                  static_cast<int>(ds));
    return req.requestId;
}

uint32_t backend_set_prop_request(const Request& req, const std::string& text,
                                  const char* property) {
    std::lock_guard lock(g_sendLock);
    SipcHandleStruct* handle = getZELMSipcHandle();
    const char* service = req.window->backendService;
    if (!handle || !service) {
        plog_error("E def:backend_set_prop_request:Null input arguments:Exiting Function");
        return req.requestId;
    }
    int s = 0, us = 0;
    zelm_internal::perfTime(&s, &us);
    plog_perf(
        "P zelm:backend_set_prop_request:Timestamp-%d.%06d:zelm_perf_marker:sending backend "
        "request",
        s, us);
    zelm_internal::rememberRequest(req.requestId, req.window->windowId, service);
    SipcStatus st = SipcSetStringProperty(handle, service, property, text.c_str());
    if (st != sipcErrNone)
        plog_crit("C def:backend_set_prop_request:Status = %d:Failed to set string property",
                  static_cast<int>(st));
    return req.requestId;
}

uint32_t sendHash(Request& req, SipcHasharrayHandleStruct* (*build)(Request&),
                  const char* property) {
    SipcHasharrayHandleStruct* request = build(req);
    if (!request) return 0;
    return backend_query_request(req, request, property);
}

std::string constructSetPropRequest(Request& req) {
    return setPropRequestText(req, "constructSetPropRequest", false);
}

std::string constructSetPropShaltorRequest(Request& req) {
    return setPropRequestText(req, "constructSetPropShaltorRequest", true);
}

uint32_t sendText(Request& req, std::string (*build)(Request&), const char* property) {
    std::string text = build(req);
    if (text.empty()) return 0;
    return backend_set_prop_request(req, text, property);
}

uint32_t requestForWindowName(const char* name, const char* widget, const char* mode,
                              unsigned char accessible) {
    ZELMWindowList list{};
    ZELMWindow* window = getZelmWindow(name, &list);
    uint32_t id = window ? constructAndSendQueryRequest(window, widget, mode, accessible) : 0;
    deleteZELMWindows(&list);
    return id;
}

}  // namespace

extern "C" {

uint32_t constructAndSendQueryRequest(const ZELMWindow* window, const char* widget,
                                      const char* mode, unsigned char accessible) {
    if (!window || !mode) return 0;
    Request req{window, widget, mode, accessible ? 1 : 0};
    switch (window->backend) {
        case ZELM_BACKEND_FLUVAN:
            return sendHash(req, constructFluvanRequest, "interrogateFluvanHash");
        case ZELM_BACKEND_BRIDGE:
        case ZELM_BACKEND_KEYBOARD:
        case ZELM_BACKEND_TOVU:
        case ZELM_BACKEND_QZFF:
            return sendHash(req, constructCVMRequest, "uiQueryHash");
        case ZELM_BACKEND_QUERY_APP:
        case ZELM_BACKEND_SYSTEM_APP:
            return sendHash(req, constructAnyAppRequest, "uiQueryHash");
        case ZELM_BACKEND_BROWSER:
            return sendText(req, constructSetPropRequest, "getWebViewWidgets");
        case ZELM_BACKEND_SHALTOR:
            return sendText(req, constructSetPropShaltorRequest, "uiQuery");
        case ZELM_BACKEND_NONE:
            return 0;
        default:
            plog_error(
                "E def:constructAndSendQueryRequest::Window belonging to an unknown backend");
            return 0;
    }
}

uint32_t listWidgets(const ZELMWindow* window) {
    return constructAndSendQueryRequest(window, nullptr, "list_widgets", 0);
}

uint32_t queryWidgets(const ZELMWindow* window, const char* widget, unsigned char accessible) {
    return constructAndSendQueryRequest(window, widget, "query_widgets", accessible);
}

uint32_t listAndQueryWidgets(const ZELMWindow* window, unsigned char accessible) {
    return constructAndSendQueryRequest(window, nullptr, "list_and_query_widgets", accessible);
}

uint32_t getWidgetsForWindowName(const char* name, unsigned char accessible) {
    return requestForWindowName(name, nullptr, "list_and_query_widgets", accessible);
}

uint32_t queryWidgetsForWindowName(const char* name, const char* widget, unsigned char accessible) {
    return requestForWindowName(name, widget, "query_widgets", accessible);
}

uint32_t listWidgetsForWindowName(const char* name) {
    return requestForWindowName(name, nullptr, "list_widgets", 0);
}

}  // extern "C"
