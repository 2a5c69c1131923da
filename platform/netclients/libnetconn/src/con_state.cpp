// Cached connection state: active interface, SSID, radio, listeners and the last error.
#include <plog.h>
#include <policy.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <string>

#include "conutils.h"
#include "conutils_internal.h"
#include "sipc_caller.h"

namespace {

// Read by the worker and messaging threads while a new handle may be taken.
std::atomic<SipcHandleStruct*> g_handle{nullptr};
pthread_mutex_t g_interfaceMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t g_wirelessMutex = PTHREAD_MUTEX_INITIALIZER;
int g_activeInterface = -1;
std::string g_interfaceText;
char* g_ssid = nullptr;
int g_wireless = -1;
char* g_lastError = nullptr;
ConEventListener g_eventListener = nullptr;
void* g_eventUser = nullptr;
ConConnectionListener g_connectionListener = nullptr;
int* g_connectionFlag = nullptr;

const char* const kErrorTexts[] = {"Bad password",
                                   "No profiles configured",
                                   "Failed to connect to Wireless network",
                                   "WiFi Not available",
                                   "WiFi not ready",
                                   "Failed connecting to Local Network",
                                   "Failed connecting to Internet"};

int classifyInterface(const char* text) {
    if (!text) return 0;
    if (strncmp(text, "wan", 3) == 0) return 1;
    if (strncmp(text, "wifi", 4) == 0) return 2;
    return 0;
}

// The SSID of a text "interface:ssid": what follows the first colon.
bool takeSsidFrom(const char* source) {
    const char* colon = source ? strchr(source, ':') : nullptr;
    if (!colon) return false;
    free(g_ssid);
    g_ssid = strdup(colon + 1);
    return true;
}

void fetchSsidIfMissing() {
    if (g_activeInterface == 2 && (!g_ssid || !*g_ssid)) {
        plog_info("conutils:ParseInterfaceData::SSID was not set and not part of CMD event");
        conutils_detail::fetchSsid();
    }
}

}  // namespace

namespace conutils_detail {

SipcHandleStruct* handle() {
    return g_handle;
}
void setHandle(SipcHandleStruct* handle) {
    g_handle = handle;
}

void forgetWireless() {
    pthread_mutex_lock(&g_wirelessMutex);
    g_wireless = -1;
    pthread_mutex_unlock(&g_wirelessMutex);
}

bool callerIs(SipcHandleStruct* handle, const char* service) {
    return sipccaller::isService(handle, service);
}

bool policyRestricts(int action) {
    return get_control_status_for_action(action, 1) != 0;
}

void lockInterface() {
    pthread_mutex_lock(&g_interfaceMutex);
}
void unlockInterface() {
    pthread_mutex_unlock(&g_interfaceMutex);
}
int* activeInterfaceCell() {
    return &g_activeInterface;
}

void refreshActiveInterface() {
    char* text = nullptr;
    SipcStatus st = SipcGetStringProperty(g_handle, kCmdService, "activeInterface", &text);
    if (st != sipcErrNone) {
        plog_error("conutils:SIPC_ERROR:errorCode=%d:Could not get activeInterface ",
                   static_cast<int>(st));
        g_activeInterface = -1;
        return;
    }
    g_activeInterface = classifyInterface(text);
    SipcFreeString(text);
}

void parseInterfaceData(SipcEventHandleStruct* event, bool interfaceChange, std::string* text,
                        bool* hadText) {
    lockInterface();
    *hadText = false;
    const char* value = nullptr;
    SipcStatus st = SipcGetStringParam(event, &value);
    if (st != sipcErrNone) {
        plog_error(
            "conutils:SIPC_ERROR:status=%d:Could not retrieve interface information from the "
            "event",
            static_cast<int>(st));
    } else if (!value) {
        plog_debug(0, "conutils:ParseInterfaceData::Interface data has not changed");
    } else {
        *hadText = true;
        *text = value;
        g_interfaceText = value;
        g_activeInterface = classifyInterface(value);
        const char* source = value;
        bool ok = true;
        if (interfaceChange) {
            const char* profile = nullptr;
            st = SipcGetStringParam(event, &profile);
            if (st != sipcErrNone) {
                plog_error(
                    "conutils:SIPC_ERROR:status=%d:Could not retrieve profile information from "
                    "the event",
                    static_cast<int>(st));
                ok = false;
            } else if (!profile) {
                plog_error(
                    "conutils:ParseInterfaceData::Interface data is not passed as a param for "
                    "interfaceChanged.");
                ok = false;
            }
            source = profile;
        }
        if (ok && !takeSsidFrom(source))
            plog_debug(0, "conutils:ParseInterfaceData::SSID has not changed");
    }
    fetchSsidIfMissing();
    unlockInterface();
}

void fetchSsid() {
    char* fetched = nullptr;
    getSSID(&fetched);
    if (fetched) {
        free(g_ssid);
        g_ssid = fetched;
    }
}

void setLastError(const char* reason) {
    free(g_lastError);
    g_lastError = reason ? strdup(reason) : nullptr;
}

void wirelessChanged(SipcEventHandleStruct* event) {
    pthread_mutex_lock(&g_wirelessMutex);
    int value = 0;
    if (SipcGetIntParam(event, &value) != sipcErrNone)
        plog_error(
            "conutils:SIPC_ERROR::Could not get parameter from wireless enable changed event");
    else
        g_wireless = value;
    if (g_eventListener) g_eventListener(2, &g_wireless, g_eventUser);
    pthread_mutex_unlock(&g_wirelessMutex);
}

void callEventListener(int kind, void* data) {
    ConEventListener listener = g_eventListener;
    if (listener) listener(kind, data, g_eventUser);
}

void callConnectionListener(int kind, int flag) {
    ConConnectionListener listener = g_connectionListener;
    int* cell = g_connectionFlag;
    if (!listener || !cell) return;
    *cell = flag;
    listener(kind, &g_activeInterface, cell);
}

}  // namespace conutils_detail

extern "C" {

int ConActiveInterface(void) {
    conutils_detail::lockInterface();
    if (g_activeInterface == -1) conutils_detail::refreshActiveInterface();
    int value = g_activeInterface;
    conutils_detail::unlockInterface();
    return value;
}

const char* ConActiveInterfaceName(void) {
    int active = ConActiveInterface();
    return active == 1 ? "wan" : active == 2 ? "wifi" : "none";
}

int ConWirelessEnabled(void) {
    pthread_mutex_lock(&g_wirelessMutex);
    if (g_wireless == -1) {
        int value = 0;
        SipcStatus st =
            SipcGetIntProperty(g_handle, conutils_detail::kCmdService, "wirelessEnable", &value);
        if (st != sipcErrNone)
            plog_error("conutils:SIPC_ERROR:errorCode=%d:Could not get wirelessEnable property",
                       static_cast<int>(st));
        else
            g_wireless = value;
    }
    int value = g_wireless == -1 ? 0 : g_wireless;
    pthread_mutex_unlock(&g_wirelessMutex);
    return value;
}

int ConSetWirelessEnabled(int on) {
    pthread_mutex_lock(&g_wirelessMutex);
    if (on != g_wireless &&
        conutils_detail::policyRestricts(conutils_detail::kPolicyToggleWireless)) {
        plog_debug(0, "conutils:ConSetWirelessEnabledPolicyRestriction::wireless not toggled");
        pthread_mutex_unlock(&g_wirelessMutex);
        return 0;
    }
    int previous = g_wireless;
    g_wireless = on;
    SipcStatus st =
        SipcSetIntProperty(g_handle, conutils_detail::kCmdService, "wirelessEnable", on);
    if (st != sipcErrNone) {
        plog_error("conutils:SIPC_ERROR:errorCode=%d:Could not set wirelessEnable property",
                   static_cast<int>(st));
        g_wireless = previous;
    }
    pthread_mutex_unlock(&g_wirelessMutex);
    return st == sipcErrNone ? 1 : 0;
}

char* ConGetCurrentWifiSSID(void) {
    conutils_detail::lockInterface();
    char* copy = g_ssid ? strdup(g_ssid) : nullptr;
    conutils_detail::unlockInterface();
    return copy;
}

void ConSetEventListener(ConEventListener callback, void* user) {
    g_eventListener = callback;
    g_eventUser = user;
}

void ConSetConnectionEventListener(ConConnectionListener callback, int* flag) {
    g_connectionListener = callback;
    g_connectionFlag = flag;
}

const char* ConLastErrorString(void) {
    return g_lastError;
}

int GetErrorCodeFromString(const char* text) {
    if (!text) return 7;
    for (int i = 0; i < 7; ++i)
        if (strcmp(text, kErrorTexts[i]) == 0) return i;
    return 7;
}

int ConLastErrorCode(void) {
    return GetErrorCodeFromString(g_lastError);
}

void ConCancelUIPrompts(void) {}

int ConIsActionRestricted(int action) {
    if (action == CON_ACTION_TOGGLE_WIRELESS)
        return conutils_detail::policyRestricts(conutils_detail::kPolicyToggleWireless) ? 1 : 0;
    if (action == CON_ACTION_CHOOSE_WIFI)
        return conutils_detail::policyRestricts(conutils_detail::kPolicyChooseWifi) ? 1 : 0;
    plog_error("conutils:ConIsActionAllowed::invalid action");
    return 0;
}

int getSSID(char** out) {
    if (!out) {
        plog_error("conutils:WIFI_UTILS:invalid input:");
        return sipcErrInvalidArg;
    }
    *out = nullptr;
    SipcHasharrayHandleStruct* reply = nullptr;
    SipcStatus st = SipcAccessHasharrayProperty(g_handle, conutils_detail::kWifiService,
                                                "currentEssid", nullptr, &reply);
    if (!reply) {
        plog_error("conutils:WIFI_UTILS:invalid hasharray handle:");
        return static_cast<int>(st);
    }
    const char* essid = nullptr;
    SipcStatus read = SipcHasharrayGetString(reply, 0, "essid", &essid);
    if (read == sipcErrNone && essid) *out = strdup(essid);
    SipcHasharrayDestroy(reply);
    return static_cast<int>(st != sipcErrNone ? st : read);
}

int deleteWifiProfile(const char* ssid) {
    SipcStatus st =
        SipcSetStringProperty(g_handle, conutils_detail::kWifiService, "deleteProfile", ssid);
    if (st != sipcErrNone)
        plog_error("conutils:SIPC_ERROR:errorCode=%d:Could not delete profile %s",
                   static_cast<int>(st), ssid ? ssid : "");
    return static_cast<int>(st);
}

}  // extern "C"
