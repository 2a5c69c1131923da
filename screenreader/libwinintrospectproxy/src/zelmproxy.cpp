// One blocking introspection call at a time on the service "com.vexo33.zelmproxy", each answer
// waited for at most "ZELM_RESPONSE_TIMEOUT" milliseconds.
#include "zelmproxy.h"

#include <mono_clock.h>
#include <semaphore.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include <plog.h>

#include "zelm.h"

namespace {

// Turns asynchronous introspection requests into blocking calls that hand back JSON text. A call
// takes the lock and opens the bus handle in startCall, sends its request, then sleeps in endCall
// on a semaphore that proxyReply posts once the answer is stored. The window list is fetched
// directly and needs no such wait. Handle, semaphore and result are shared globals, so the lock is
// held until the exported function returns.
constexpr const char* kProxyService = "com.vexo33.zelmproxy";
constexpr long kDefaultTimeoutMs = 10000;

std::mutex g_proxyLock;
sem_t g_answered;
SipcHandleStruct* g_handle = nullptr;
char* g_result = nullptr;
long g_timeoutMs = kDefaultTimeoutMs;

// Owns the reply and frees its parts. The text is stored before the post, so the woken caller
// finds it; a reply without widgets still posts and so ends the wait.
int proxyReply(ZelmReply* reply) {
    if (reply->widgets && *reply->widgets) {
        char* text = cJSON_Print(*reply->widgets);
        free(g_result);
        g_result = text;
        cJSON_Delete(*reply->widgets);
    }
    free(reply->widgets);
    free(reply->mode);
    free(reply);
    sem_post(&g_answered);
    return 0;
}

// Text that is not a number reads as 0 and is refused, as 10000 is; a refused or unset value keeps
// the last accepted one.
void readTimeout() {
    const char* env = getenv("ZELM_RESPONSE_TIMEOUT");
    if (!env) return;
    int value = atoi(env);
    if (value >= 1 && value <= 9999) g_timeoutMs = value;
}

// Starts a call under the proxy lock; false (lock released) when the service cannot be opened.
bool startCall(std::unique_lock<std::mutex>& lock) {
    lock = std::unique_lock(g_proxyLock);
    // Created at 1 and taken at once, the count is 0, so the wait in endCall blocks until a reply
    // posts.
    sem_init(&g_answered, 0, 1);
    sem_wait(&g_answered);
    g_result = nullptr;
    g_handle = SipcOpen(kProxyService);
    if (!g_handle) {
        sem_destroy(&g_answered);
        lock.unlock();
        return false;
    }
    zelmInit(g_handle, proxyReply);
    readTimeout();
    return true;
}

char* endCall(uint32_t requestId) {
    if (requestId != 0) {
        timespec deadline{};
        if (monoclock::deadlineAfterMs(g_timeoutMs, &deadline)) {
            // The deadline is absolute, so resuming after a signal does not lengthen the wait.
            while (monoclock::semWaitUntil(&g_answered, deadline) != 0 && errno == EINTR) {
            }
        }
    }
    zelmForgetPendingRequests();
    zelmDeinit();
    SipcClose(g_handle);
    g_handle = nullptr;
    sem_destroy(&g_answered);
    return g_result;
}

char* convertToChar(const ZELMWindowList& list) {
    cJSON* array = cJSON_CreateArray();
    for (int i = 0; i < list.count; ++i) {
        const ZELMWindow* w = list.windows[i];
        cJSON* item = cJSON_CreateObject();
        if (w->niceName) cJSON_AddStringToObject(item, "niceName", w->niceName);
        cJSON_AddStringToObject(item, "title", w->title ? w->title : "");
        cJSON_AddItemToArray(array, item);
    }
    char* text = cJSON_Print(array);
    cJSON_Delete(array);
    return text;
}

}  // namespace

extern "C" {

char* getAllWidgets(const char* windowName, unsigned char accessible) {
    std::unique_lock<std::mutex> lock;
    if (!startCall(lock)) return nullptr;
    return endCall(getWidgetsForWindowName(windowName, accessible));
}

char* getWidgetInfo(const char* windowName, const char* widgetName, unsigned char accessible) {
    std::unique_lock<std::mutex> lock;
    if (!startCall(lock)) return nullptr;
    return endCall(queryWidgetsForWindowName(windowName, widgetName, accessible));
}

char* getWidgetsNames(const char* windowName) {
    std::unique_lock<std::mutex> lock;
    if (!startCall(lock)) return nullptr;
    return endCall(listWidgetsForWindowName(windowName));
}

char* getAllVisibleWinInfo(void) {
    std::unique_lock<std::mutex> lock;
    if (!startCall(lock)) return nullptr;
    ZELMWindowList list{};
    getAllVisibleWindowInfo(&list);
    g_result = convertToChar(list);
    // The text holds its own copies of the strings, so the list can go; id 0 then skips the wait.
    deleteZELMWindows(&list);
    return endCall(0);
}

void cleanup(void) {
    std::lock_guard lock(g_proxyLock);
    free(g_result);
    g_result = nullptr;
}

}  // extern "C"
