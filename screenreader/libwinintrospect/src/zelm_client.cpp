// Client state, start and end, and the window-list requests to the window manager.
#include <pthread.h>
#include <sys/time.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include <plog.h>

#include "sipc_caller.h"
#include "zelm.h"
#include "zelm_internal.h"

namespace {

constexpr const char* kWinMgr = "com.vexo33.winmgr";
constexpr int kWaitSeconds = 10;
// The window manager answers within a second; a wait of this many periods without an answer
// gives up and leaves the list untouched.
constexpr int kMaxWaits = 3;

struct ResponseSlot {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t cond;
    char* pending = nullptr;
    int state = 0;  // 0 idle, 1 request sent, 2 response stored
    int waiting = 0;
};

struct ListOperation {
    const char* name;         // for the log lines
    const char* property;     // the window manager's request property
    const char* replyProp;    // our property the answer is set on
    const char* requestWord;  // "getVisibleWindow" / "getAllWindows"
    ResponseSlot slot;
    std::mutex callerLock;
};

ListOperation g_visible{"getAllVisibleWindowInfo",
                        "visibleWindows",
                        "visibleWindowsResponse",
                        "getVisibleWindow",
                        {},
                        {}};
ListOperation g_all{
    "getAllWindowsInfo", "getAllWindows", "getAllWindowsResponse", "getAllWindows", {}, {}};

std::mutex g_initMutex;
SipcHandleStruct* g_handle = nullptr;
std::string g_serviceName;
ZelmReplyCallback g_callback = nullptr;
cJSON* g_niceNames = nullptr;
std::once_flag g_condOnce;

const char* const kCaseIds[][2] = {
    {"simple-alert", "simple_alert"},
    {"wifi-wizard-dialog", "wifi_wizard_dialog"},
    {"SearchDomain", "search_domain"},
    {"search-domain", "search_domain"},
    {"system-menu", "system_menu"},
    {"systemMenu", "system_menu"},
    {"AppMenu", "app_menu"},
    {"app-menu", "app_menu"},
    {"light-dialog", "light_dialog"},
    {"pickLocale", "pickLocale"},
    {"InstantSearchResults", "instant_search_results"},
    {"quick-actions", "quick_actions"},
    {"bt-wizard-dialog", "bt_wizard_dialog"},
    {"bt-switch-dialog", "bt_switch_dialog"},
    {"bt-forget-dialog", "bt_forget_dialog"},
    {"bt-passkey-comparison-dialog", "bt_passkey_comparison_dialog"},
    {"bt-error-dialog", "bt_error_dialog"},
    {"tarnix-legal-dialog", "tarnix_legal_dialog"},
    {"report-bug-dialog", "report_bug_dialog"},
    {"report-bug-alert", "report_bug_alert"},
};

void initConditions() {
    for (ResponseSlot* slot : {&g_visible.slot, &g_all.slot}) {
        pthread_condattr_t attr;
        pthread_condattr_init(&attr);
        pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
        pthread_cond_init(&slot->cond, &attr);
        pthread_condattr_destroy(&attr);
    }
}

void lockSlot(ResponseSlot& slot) {
    if (pthread_mutex_lock(&slot.mutex) != 0)
        plog_error("E def:Error in acquiring mutex lock:lock_fail:File : %s Line :%d", "zelm",
                   __LINE__);
}

void unlockSlot(ResponseSlot& slot) {
    if (pthread_mutex_unlock(&slot.mutex) != 0)
        plog_error("E def:Error in releasing mutex lock:unlock_fail:File : %s Line :%d", "zelm",
                   __LINE__);
}

void registerProperty(SipcHandleStruct* handle, const char* name, SipcStringSetter setter) {
    SipcStatus st = SipcRegisterStringProperty(handle, name, nullptr, setter, nullptr);
    if (st != sipcErrNone)
        plog_error("E def:registerZELMProperties:Failed to register Sipc Property: %s:status = %d",
                   name, static_cast<int>(st));
}

void buildNiceNameTable() {
    g_niceNames = cJSON_CreateObject();
    for (const auto& entry : kCaseIds) cJSON_AddStringToObject(g_niceNames, entry[0], entry[1]);
}

// Sends the request of an idle slot; false when it could not be sent.
bool sendListRequest(ListOperation& op) {
    int s = 0, us = 0;
    zelm_internal::perfTime(&s, &us);
    plog_perf("P zelm:%s:Timestamp-%d.%06d:zelm_perf_marker:sending %s request", op.name, s, us,
              op.requestWord);
    std::string value = zelm_internal::ownServiceName() + ":" + op.replyProp;
    SipcStatus st = SipcSetStringProperty(g_handle, kWinMgr, op.property, value.c_str());
    if (st != sipcErrNone) {
        plog_error("E def:%s:Failed to set Sipc Property: %s:status = %d", op.name, op.property,
                   static_cast<int>(st));
        return false;
    }
    return true;
}

// Waits for the stored response under the slot's mutex; false when the wait gave up.
bool waitForResponse(ListOperation& op) {
    ResponseSlot& slot = op.slot;
    ++slot.waiting;
    int waits = 0;
    while (slot.state != 2 && waits < kMaxWaits) {
        timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += kWaitSeconds;
        int rc = pthread_cond_timedwait(&slot.cond, &slot.mutex, &deadline);
        if (rc != 0) {
            plog_error("E def:%s:Error in pthread_cond_timedwait:retVal = %d", op.name, rc);
            ++waits;
        }
    }
    bool answered = slot.state == 2;
    if (--slot.waiting == 0) {
        slot.state = 0;
        plog_info("I def:%s:Moving back to init state:All threads notified", op.name);
    }
    return answered;
}

void requestWindowList(ListOperation& op, ZELMWindowList* list, bool useStored) {
    std::lock_guard caller(op.callerLock);
    if (!getZELMSipcHandle()) {
        plog_error("E def:%s:Null SIPC Handle:Exiting Function", op.name);
        return;
    }
    ResponseSlot& slot = op.slot;
    lockSlot(slot);
    if (!(useStored && slot.pending)) {
        if (slot.state == 0) {
            slot.state = 1;
            // Sent without the slot's mutex: the answer may arrive before the set returns.
            unlockSlot(slot);
            bool sent = sendListRequest(op);
            lockSlot(slot);
            if (!sent) {
                if (slot.state == 1) slot.state = 0;
                unlockSlot(slot);
                return;
            }
        }
        if (!waitForResponse(op)) {
            unlockSlot(slot);
            return;
        }
    }
    char* text = slot.pending;
    slot.pending = nullptr;
    unlockSlot(slot);
    cJSON* json = text ? cJSON_Parse(text) : nullptr;
    free(text);
    convertTowindows(json, list);
    cJSON_Delete(json);
}

SipcStatus storeResponse(ListOperation& op, const char* setter, const char* word,
                         SipcHandleStruct* handle, const char* value) {
    int s = 0, us = 0;
    zelm_internal::perfTime(&s, &us);
    plog_perf("P zelm:%s:Timestamp-%d.%06d:zelm_perf_marker:received %s response", setter, s, us,
              word);
    // Only the window manager answers window lists, and only while a request is out.
    std::string sender = zelm_internal::callerService(handle);
    if (!sender.empty() && sender != kWinMgr) {
        plog_error("E def:%s:Window list from an unexpected sender ignored:sender=%s", setter,
                   sender.c_str());
        return sipcErrAccessNotAllowed;
    }
    ResponseSlot& slot = op.slot;
    lockSlot(slot);
    free(slot.pending);
    slot.pending = value ? strdup(value) : nullptr;
    slot.state = 2;
    pthread_cond_broadcast(&slot.cond);
    unlockSlot(slot);
    return sipcErrNone;
}

char* copyString(const cJSON* obj, const char* key) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(obj, key);
    return cJSON_IsString(v) ? strdup(v->valuestring) : nullptr;
}

int intMember(const cJSON* obj, const char* key) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(obj, key);
    return cJSON_IsNumber(v) ? v->valueint : 0;
}

// A window id as the window manager sends it, a number taken modulo 2^32.
uint32_t windowIdOf(const cJSON* v) {
    if (!cJSON_IsNumber(v) || !(v->valuedouble > -9.0e18 && v->valuedouble < 9.0e18)) return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(v->valuedouble));
}

}  // namespace

namespace zelm_internal {

const char* fluvanCaseId(const char* niceName) {
    std::lock_guard lock(g_initMutex);
    if (!g_niceNames || !niceName) return nullptr;
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(g_niceNames, niceName);
    return cJSON_IsString(v) ? v->valuestring : nullptr;
}

ZelmReplyCallback replyCallback() {
    std::lock_guard lock(g_initMutex);
    return g_callback;
}

std::string ownServiceName() {
    std::lock_guard lock(g_initMutex);
    if (g_serviceName.empty() && g_handle) {
        const char* name = SipcGetServiceName(g_handle);
        if (name) g_serviceName = name;
    }
    return g_serviceName;
}

void perfTime(int* seconds, int* micros) {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    *seconds = static_cast<int>(tv.tv_sec);
    *micros = static_cast<int>(tv.tv_usec);
}

std::string callerService(SipcHandleStruct* handle) {
    sipccaller::Caller caller;
    if (!sipccaller::lookup(handle, &caller) || !caller.service) return {};
    return caller.service;
}

}  // namespace zelm_internal

extern "C" {

int zelmInit(SipcHandleStruct* handle, ZelmReplyCallback callback) {
    std::call_once(g_condOnce, initConditions);
    std::lock_guard lock(g_initMutex);
    if (g_handle || !handle) return 1;
    g_handle = handle;
    const char* name = SipcGetServiceName(handle);
    g_serviceName = name ? name : "";
    g_callback = callback;
    registerProperty(handle, "visibleWindowsResponse", handleVisibleWindowResponse);
    registerProperty(handle, "getAllWindowsResponse", handleGetAllWindowsResponse);
    registerProperty(handle, "setPropReply", handleSetPropResponse);
    SipcStatus st = SipcRegisterHasharrayProperty(handle, "reply", handleQueryResponse, nullptr);
    if (st != sipcErrNone)
        plog_error("E def:registerZELMProperties:Failed to register Sipc Property: %s:status = %d",
                   "reply", static_cast<int>(st));
    buildNiceNameTable();
    return 1;
}

void zelmDeinit(void) {
    std::lock_guard lock(g_initMutex);
    if (g_handle) {
        SipcUnregisterProperty(g_handle, "visibleWindowsResponse", nullptr);
        SipcUnregisterProperty(g_handle, "getAllWindowsResponse", nullptr);
    }
    cJSON_Delete(g_niceNames);
    g_niceNames = nullptr;
    g_handle = nullptr;
    g_serviceName.clear();
}

const char* getZELMSipcName(void) {
    std::lock_guard lock(g_initMutex);
    return g_handle ? g_serviceName.c_str() : nullptr;
}

SipcHandleStruct* getZELMSipcHandle(void) {
    std::lock_guard lock(g_initMutex);
    return g_handle;
}

void getAllVisibleWindowInfo(ZELMWindowList* list) {
    requestWindowList(g_visible, list, true);
}

void getAllWindowsInfo(ZELMWindowList* list) {
    requestWindowList(g_all, list, false);
}

void setVisibleWindows(const char* text) {
    if (!text) return;
    std::call_once(g_condOnce, initConditions);
    lockSlot(g_visible.slot);
    free(g_visible.slot.pending);
    g_visible.slot.pending = strdup(text);
    unlockSlot(g_visible.slot);
}

SipcStatus handleVisibleWindowResponse(SipcHandleStruct* handle, const char*, const char* value,
                                       void*) {
    return storeResponse(g_visible, "handleVisibleWindowResponse", "getVisibleWindow", handle,
                         value);
}

SipcStatus handleGetAllWindowsResponse(SipcHandleStruct* handle, const char*, const char* value,
                                       void*) {
    return storeResponse(g_all, "handleGetAllWindowsResponse", "getAllWindows", handle, value);
}

void deleteZELMWindow(ZELMWindow* window) {
    if (!window) return;
    free(window->title);
    free(window->niceName);
    free(window->layer);
    free(window->appId);
    free(window->backendService);
    free(window);
}

void deleteZELMWindows(ZELMWindowList* list) {
    if (!list) return;
    for (int i = 0; i < list->count; ++i) deleteZELMWindow(list->windows[i]);
    free(list->windows);
    list->windows = nullptr;
    list->count = 0;
}

int convertTowindows(cJSON* windowInfo, ZELMWindowList* list) {
    if (!cJSON_IsArray(windowInfo) || !list) {
        plog_error("E def:convertTowindows:Null windowInfo or windowList:");
        return 0;
    }
    int n = cJSON_GetArraySize(windowInfo);
    list->windows = static_cast<ZELMWindow**>(calloc(n > 0 ? n : 1, sizeof(ZELMWindow*)));
    list->count = 0;
    if (!list->windows) return 0;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, windowInfo) {
        if (!cJSON_IsObject(item)) continue;
        const cJSON* id = cJSON_GetObjectItemCaseSensitive(item, "id");
        if (cJSON_IsString(id) && strcmp(id->valuestring, "blankBackground") == 0) continue;
        auto* w = static_cast<ZELMWindow*>(calloc(1, sizeof(ZELMWindow)));
        if (!w) break;
        w->title = copyString(item, "name");
        w->layer = copyString(item, "layer");
        w->appId = copyString(item, "id");
        const cJSON* wid = cJSON_GetObjectItemCaseSensitive(item, "windowId");
        w->windowId = windowIdOf(wid);
        w->x = intMember(item, "x");
        w->y = intMember(item, "y");
        w->width = intMember(item, "width");
        w->height = intMember(item, "height");
        w->niceName = getNiceName(w->title);
        w->backend = getZELMBackendLayer(w->title, w->layer, w->appId, &w->backendService);
        list->windows[list->count++] = w;
    }
    return list->count;
}

ZELMWindow* getZelmWindow(const char* name, ZELMWindowList* list) {
    if (!list) return nullptr;
    getAllWindowsInfo(list);
    for (int i = 0; i < list->count; ++i)
        if (list->windows[i]->niceName && strCompare(list->windows[i]->niceName, name) == 0)
            return list->windows[i];
    plog_error("E def:getZelmWindow::Couldn't get ZELMWindow for window name : %s",
               name ? name : "(null)");
    return nullptr;
}

}  // extern "C"
