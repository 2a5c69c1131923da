// The script host's messaging service: its "request" property, the locale subscription and the
// small utilities it shares with the chrome's callers.
#include <plog.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "jshost.h"
#include "jshost_log.h"

namespace {

char* s_sipcName = nullptr;
SipcHandleStruct* s_sipcHandle = nullptr;

SipcStatus onRequestSet(SipcHandleStruct*, const char*, const char* value, void*) {
    g_idle_add_full(100, geventcb_handleRequest, g_strdup(value), nullptr);
    return 0;
}

// Events are converted and logged; the test library does nothing with them.
void onEvent(SipcHandleStruct*, const char* eventName, SipcEventHandleStruct* event, void*) {
    cJSON* json = sipc_convertEventToJson(eventName, event);
    JSH_DEBUG("event %s received", eventName ? eventName : "(null)");
    cJSON_Delete(json);
}

}  // namespace

extern "C" {

void initSipcInterface(const char* sipcName) {
    if (!sipcName) {
        g_log(nullptr, G_LOG_LEVEL_CRITICAL, "invalid NULL sipcName");
        exit(1);
    }
    g_free(s_sipcName);
    s_sipcName = g_strdup(sipcName);
    s_sipcHandle = SipcOpen(s_sipcName);
    if (!s_sipcHandle) {
        g_log(nullptr, G_LOG_LEVEL_CRITICAL, "**can not open sipc server");
        exit(1);
    }
    PlogInitLogProperties(s_sipcHandle, &g_vexo33_log_mask);
    SipcStatus st =
        SipcRegisterStringProperty(s_sipcHandle, "request", nullptr, onRequestSet, nullptr);
    if (st != 0) {
        JSH_CRIT("sipc-register-prop", "", "type=string, status=%d, property=%s", st, "request");
        exit(1);
    }
    SipcStartCbThread(s_sipcHandle);
    SipcStartListener(s_sipcHandle);
    sipc_subscribeToEvent("com.vexo33.locale", "localeChange");
}

void cleanupSipcInterface(void) {
    if (s_sipcHandle) SipcClose(s_sipcHandle);
    s_sipcHandle = nullptr;
    g_free(s_sipcName);
    s_sipcName = nullptr;
}

const char* getSipcName(void) {
    return s_sipcName;
}

SipcHandleStruct* getSipcHandle(void) {
    return s_sipcHandle;
}

void sipc_subscribeToEvent(const char* source, const char* event) {
    if (!source || !event || !s_sipcHandle) {
        JSH_WARN_TEXT("sipc_subscribeToEvent, bad params");
        return;
    }
    SipcStatus st = SipcSubscribeExt(s_sipcHandle, source, event, onEvent, nullptr);
    if (st != 0)
        JSH_WARN("sipc-subscribe-event", "failed to subscribe sipc event", "sipc-status=%d", st);
}

SipcStatus utilsDisplayChrome(void) {
    return sipc_setIntProperty("com.vexo33.winmgr", "chromeState", 1);
}

SipcStatus utilsDismissChrome(void) {
    return sipc_setIntProperty("com.vexo33.winmgr", "chromeState", 0);
}

int utilsDoesFileExist(const char* path) {
    struct stat st {};
    return path && stat(path, &st) == 0;
}

int utilsIsThisGEventMainLoop(void) {
    return g_main_context_is_owner(g_main_context_default()) ? 1 : 0;
}

}  // extern "C"
