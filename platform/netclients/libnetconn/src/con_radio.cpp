// Radio parameters that the Wi-Fi and WAN daemons publish.
#include <plog.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "conutils.h"
#include "conutils_internal.h"

namespace {

// Read by callers while a new handle may be taken.
std::atomic<SipcHandleStruct*> g_wifiHandle{nullptr};
std::atomic<SipcHandleStruct*> g_wanHandle{nullptr};
constexpr const char* kWanService = "com.vexo33.wan";

// A copy of the daemon's string property, or null (with the status) when it cannot be read.
char* readRadioText(SipcHandleStruct* handle, const char* service, const char* property,
                    SipcStatus* status) {
    char* value = nullptr;
    *status = SipcGetStringProperty(handle, service, property, &value);
    if (*status != sipcErrNone) return nullptr;
    char* copy = value ? strdup(value) : nullptr;
    SipcFreeString(value);
    return copy;
}

char* wifiText(const char* property) {
    SipcStatus st = sipcErrNone;
    char* value = readRadioText(g_wifiHandle, conutils_detail::kWifiService, property, &st);
    if (st != sipcErrNone)
        plog_error("conutils:WIFI_UTILS:error retrieving %s, code %d:", property,
                   static_cast<int>(st));
    return value;
}

char* wanText(const char* property) {
    SipcStatus st = sipcErrNone;
    char* value = readRadioText(g_wanHandle, kWanService, property, &st);
    if (st != sipcErrNone)
        plog_error("conutils:WAN_UTILS:error retrieving %s, code %d:", property,
                   static_cast<int>(st));
    return value;
}

}  // namespace

extern "C" {

int ConInitWifiUtils(SipcHandleStruct* handle) {
    g_wifiHandle = handle;
    return 1;
}

int ConInitWanUtils(SipcHandleStruct* handle) {
    g_wanHandle = handle;
    return 1;
}

char* ConGetWifiMacAddress(void) {
    return wifiText("macAddress");
}

char* ConGetWifiCertParam1(void) {
    char* mac = wifiText("macAddress");
    for (char* p = mac && *mac ? mac + 1 : nullptr; p && *p; ++p)
        if (*p == ':') *p = ' ';
    return mac;
}

char* ConGetWifiCertParam2(void) {
    return wifiText("macSecret");
}

char* ConGetWifiDiagnosticData(void) {
    return wifiText("711");
}

char* ConGetWanCertParam1(void) {
    return wanText("radioCertParam1");
}

char* ConGetWanCertParam2(void) {
    return wanText("radioCertParam2");
}

}  // extern "C"
