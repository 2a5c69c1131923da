// Dialogs of the system chrome, their reply properties and the activity indicator.
#include <cjson/cJSON.h>
#include <plog.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>

#include "conutils.h"
#include "conutils_internal.h"

namespace {

pthread_mutex_t g_uiMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_uiCond;
bool g_uiCondReady = false;
int g_turnOnAnswer = -1;
int g_captiveAnswer = -1;
int g_wifiAnswer = 4;

std::string ownService() {
    const char* name = SipcGetServiceName(conutils_detail::handle());
    return name ? name : "";
}

std::string escapedText(const char* in) {
    std::string out;
    for (const char* p = in; p && *p; ++p) {
        if (*p == '"' || *p == '\\') out += '\\';
        out += *p;
    }
    return out;
}

// Posts a dialog request under the UI mutex; waits once for the reply when asked to.
SipcStatus postDialog(const char* property, const std::string& json, bool wait, int* waitResult) {
    SipcStatus st = SipcSetStringProperty(conutils_detail::handle(),
                                          conutils_detail::kChromeService, property, json.c_str());
    if (st == sipcErrNone && wait) {
        int rc = pthread_cond_wait(&g_uiCond, &g_uiMutex);
        if (waitResult) *waitResult = rc;
    }
    return st;
}

// "okay" 1, "cancel" 0, anything else -1.
int yesNoAnswer(const char* value) {
    if (!value) {
        plog_error("conutils:UI_UTILS::Empty buffer in callback");
        return -1;
    }
    if (strcmp(value, "okay") == 0) return 1;
    if (strcmp(value, "cancel") == 0) return 0;
    plog_error("conutils:UI_UTILS::Invalid response from fluvan - %s", value);
    return -1;
}

int wifiAnswer(const char* value) {
    static const char* const kReplies[] = {"connected", "canceled", "captive", "wireless_off"};
    if (!value) {
        plog_error("conutils:UI_UTILS::Empty buffer in callback");
        return 4;
    }
    for (int i = 0; i < 4; ++i)
        if (strcmp(value, kReplies[i]) == 0) return i;
    plog_error("conutils:UI_UTILS::Invalid response from fluvan - %s", value);
    return 4;
}

bool replyFromChrome(SipcHandleStruct* handle) {
    if (conutils_detail::callerIs(handle, conutils_detail::kChromeService)) return true;
    plog_error("conutils:UI_UTILS::reply refused, not from the chrome");
    return false;
}

}  // namespace

extern "C" {

void escapeQuotes(const char* in, char* out) {
    if (!out) return;
    std::string text = escapedText(in);
    memcpy(out, text.c_str(), text.size() + 1);
}

SipcStatus turnOnDiagCallback(SipcHandleStruct* handle, const char*, const char* value, void*) {
    if (!replyFromChrome(handle)) return sipcErrInvalidArg;
    pthread_mutex_lock(&g_uiMutex);
    g_turnOnAnswer = yesNoAnswer(value);
    plog_debug(0, "conutils:UI_UTILS::turnOnDialogResponse=%d", g_turnOnAnswer);
    pthread_cond_signal(&g_uiCond);
    pthread_mutex_unlock(&g_uiMutex);
    return sipcErrNone;
}

SipcStatus captivePortalCallback(SipcHandleStruct* handle, const char*, const char* value, void*) {
    if (!replyFromChrome(handle)) return sipcErrInvalidArg;
    pthread_mutex_lock(&g_uiMutex);
    g_captiveAnswer = yesNoAnswer(value);
    plog_debug(0, "conutils:UI_UTILS::captivePortalResp=%d", g_captiveAnswer);
    pthread_cond_signal(&g_uiCond);
    pthread_mutex_unlock(&g_uiMutex);
    return sipcErrNone;
}

SipcStatus wifiPopupCallback(SipcHandleStruct* handle, const char*, const char* value, void*) {
    if (!replyFromChrome(handle)) return sipcErrInvalidArg;
    pthread_mutex_lock(&g_uiMutex);
    g_wifiAnswer = wifiAnswer(value);
    plog_debug(0, "conutils:UI_UTILS::wifiDialogResponse=%d", g_wifiAnswer);
    pthread_cond_broadcast(&g_uiCond);
    pthread_mutex_unlock(&g_uiMutex);
    return sipcErrNone;
}

SipcStatus demoModeCallback(SipcHandleStruct* handle, const char*, const char*, void*) {
    if (!replyFromChrome(handle)) return sipcErrInvalidArg;
    pthread_mutex_lock(&g_uiMutex);
    pthread_cond_broadcast(&g_uiCond);
    pthread_mutex_unlock(&g_uiMutex);
    return sipcErrNone;
}

}  // extern "C"

namespace {

// The chrome's answers to the dialogs: setters of the process's own service.
struct Reply {
    const char* name;
    SipcStringSetter setter;
};
const Reply kReplies[] = {{"wirelessOn", turnOnDiagCallback},
                          {"captivePortalResponse", captivePortalCallback},
                          {"wifiPopupDone", wifiPopupCallback},
                          {"demoWifiNotAvailableAlertResponse", demoModeCallback}};

}  // namespace

void conutils_detail::releaseUi(SipcHandleStruct* handle) {
    for (const Reply& r : kReplies) SipcUnregisterProperty(handle, r.name, nullptr);
}

extern "C" {

int ConInitUIUtils(SipcHandleStruct* handle) {
    conutils_detail::setHandle(handle);
    if (!g_uiCondReady) {
        pthread_condattr_t attr;
        pthread_condattr_init(&attr);
        pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
        pthread_cond_init(&g_uiCond, &attr);
        pthread_condattr_destroy(&attr);
        g_uiCondReady = true;
    }
    int ok = 1;
    for (const Reply& r : kReplies) {
        SipcStatus st = SipcRegisterStringProperty(handle, r.name, nullptr, r.setter, nullptr);
        if (st != sipcErrNone) {
            plog_error("conutils:UI_UTILS: error=%d:sipc error", static_cast<int>(st));
            ok = 0;
        }
    }
    return ok;
}

int showTurnOnDialog(void) {
    plog_debug(0, "conutils:UI_UTILS::showing turn on dialog");
    std::string json =
        "{\"clientParams\":{\"alertId\":\"turnWirelessOnAlert\",\"show\":true,"
        "\"replySrc\":\"" +
        escapedText(ownService().c_str()) + "\"}}";
    pthread_mutex_lock(&g_uiMutex);
    g_turnOnAnswer = -1;
    SipcStatus st = postDialog("fluvanAlert", json, true, nullptr);
    int answer = g_turnOnAnswer;
    pthread_mutex_unlock(&g_uiMutex);
    if (st != sipcErrNone) {
        plog_error("conutils:UI_UTILS: error=%d:sipc error", static_cast<int>(st));
        return 2;
    }
    int result = 2;
    if (answer == 1) {
        result = 0;
    } else if (answer == 0) {
        result = 1;
    } else if (answer != -1) {
        plog_error("conutils:UI_UTILS::Invalid response %d", answer);
    }
    plog_info("conutils:UI_UTILS::turnOnResp=%d", result);
    return result;
}

int showWifiDialog(int wait, int modal) {
    plog_info("conutils:UI_UTILS::showing wifi dialog");
    std::string json = std::string(
                           "{\"name\":\"wifi_wizard_dialog\",\"clientParams\":{\"show\":true,"
                           "\"winmgrModal\":") +
                       (modal ? "true" : "false") + ",\"replySrc\":\"" +
                       escapedText(ownService().c_str()) + "\"}}";
    pthread_mutex_lock(&g_uiMutex);
    SipcStatus st = postDialog("customDialog", json, wait != 0, nullptr);
    int answer = g_wifiAnswer;
    pthread_mutex_unlock(&g_uiMutex);
    if (st != sipcErrNone) {
        plog_error("conutils:UI_UTILS_WIFI_DIAG: error=%d:sipc error", static_cast<int>(st));
        return 4;
    }
    plog_info("conutils:UI_UTILS::wifiDialogResp=%d", answer);
    return answer;
}

int showDemoModeDialog(void) {
    plog_debug(0, "conutils:UI_UTILS::showing demo mode dialog");
    std::string json =
        "{\"clientParams\":{\"alertId\":\"demoWifiNotAvailableAlert\",\"show\":true,"
        "\"replySrc\":\"" +
        escapedText(ownService().c_str()) + "\"}}";
    pthread_mutex_lock(&g_uiMutex);
    SipcStatus st = postDialog("fluvanAlert", json, true, nullptr);
    pthread_mutex_unlock(&g_uiMutex);
    if (st != sipcErrNone)
        plog_error("conutils:UI_UTILS:error=%d:sipc error", static_cast<int>(st));
    return 5;
}

int showBrowserLoginDialog(const char* ssid) {
    plog_debug(0, "conutils:UI_UTILS::showing browser login dialog");
    bool named = ssid && *ssid;
    std::string json = std::string("{\"clientParams\":{\"alertId\":\"") +
                       (named ? "launchCaptivePortalAlert" : "launchCaptivePortalAlertNoSSID") +
                       "\",\"show\":true,\"replySrc\":\"" + escapedText(ownService().c_str()) +
                       "\"";
    if (named)
        json += ",\"customStrings\":[{\"matchStr\":\"essid\",\"replaceStr\":\"" +
                escapedText(ssid) + "\"}]";
    json += "}}";
    pthread_mutex_lock(&g_uiMutex);
    g_captiveAnswer = -1;
    int waitResult = 0;
    SipcStatus st = postDialog("fluvanAlert", json, true, &waitResult);
    int answer = g_captiveAnswer;
    pthread_mutex_unlock(&g_uiMutex);
    if (st != sipcErrNone) {
        plog_error("conutils:UI_UTILS_WIFI_DIAG:error=%d:sipc error", static_cast<int>(st));
        return 2;
    }
    if (waitResult != 0) {
        plog_error("conutils:UI_UTILS_CAPTIVE_DIAG:error=%d:pthread error", waitResult);
        return 2;
    }
    int result = answer == 1 ? 0 : answer == 0 ? 1 : 2;
    plog_info("conutils:UI_UTILS::browserLoginResp=%d", result);
    return result;
}

void setActivitySpinner(int start, const char* textId, unsigned timeout, unsigned delayedStart) {
    cJSON* outer = cJSON_CreateObject();
    if (!outer) {
        plog_error("conutils:SetActivitySpinner:reason=createFluvanReqFailed:");
        return;
    }
    cJSON* inner = cJSON_AddObjectToObject(outer, "activityIndicator");
    if (!inner) {
        plog_error("conutils:SetActivitySpinner:reason=createActivityIndicatorReqFailed:");
        cJSON_Delete(outer);
        return;
    }
    cJSON_AddStringToObject(inner, "action", start == 1 ? "start" : "stop");
    cJSON_AddStringToObject(inner, "clientId", ownService().c_str());
    if (textId) cJSON_AddStringToObject(inner, "textId", textId);
    if (timeout) cJSON_AddNumberToObject(inner, "timeout", timeout);
    if (delayedStart) cJSON_AddNumberToObject(inner, "delayedStart", delayedStart);
    char* text = cJSON_PrintUnformatted(outer);
    cJSON_Delete(outer);
    if (!text) return;
    SipcStatus st = SipcSetStringProperty(conutils_detail::handle(), conutils_detail::kBarService,
                                          "activityIndicator", text);
    if (st != sipcErrNone)
        plog_error("conutils:SetActivitySpinner:error=%d:Unable to set fluvan string property",
                   static_cast<int>(st));
    free(text);
}

}  // extern "C"
