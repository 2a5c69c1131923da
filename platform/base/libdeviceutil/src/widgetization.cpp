// The widgetization mode of the window manager, cached and followed through its change event.
#include <plog.h>
#include <testroot.h>
#include <unistd.h>

#include <atomic>

#include "deviceutil.h"

namespace {

std::atomic<SipcHandleStruct*> g_handle{nullptr};
std::atomic<WidgetizationModeChangeCallback> g_callback{nullptr};
std::atomic<int> g_mode{-1};

int readMode() {
    SipcHandleStruct* handle = g_handle.load();
    if (!handle) return -1;
    int asr = 0;
    SipcStatus status = SipcGetIntProperty(handle, "com.vexo33.winmgr", "ASRMode", &asr);
    if (status != sipcErrNone) {
        plog_error("widgetization_util:SIPC getIntProperty Failed:PropertyName=%s, errorCode=%d:",
                   "ASRMode", status);
        asr = 0;
    }
    int mode = 0;
    if (asr == 1)
        mode = 1;
    else if (access(qzDevicePath("/var/local/system/EMIT_WIDGETIZATION").c_str(), F_OK) == 0)
        mode = 2;
    g_mode = mode;
    plog_info("widgetization_util:Current Widgetization Mode:%d:", mode);
    return mode;
}

void onModeChange(SipcHandleStruct*, const char*, SipcEventHandleStruct*, void*) {
    int mode = readMode();
    WidgetizationModeChangeCallback callback = g_callback.load();
    if (callback) callback(mode);
}

}  // namespace

extern "C" void WidgetizationModeChangeRegister(SipcHandleStruct* handle,
                                                WidgetizationModeChangeCallback callback) {
    g_handle = handle;
    g_callback = callback;
    readMode();
    if (!handle) return;
    SipcStatus status =
        SipcSubscribeExt(handle, "com.vexo33.widgetization", "modeChange", onModeChange, nullptr);
    if (status != sipcErrNone)
        plog_error(
            "widgetization_util:SIPC Subscribe to Widgetization Mode Change event "
            "failed:errorCode=%d:",
            status);
}

extern "C" void WidgetizationModeChangeDeregister(void) {
    SipcHandleStruct* handle = g_handle.load();
    if (handle) {
        SipcStatus status =
            SipcUnsubscribeExt(handle, "com.vexo33.widgetization", "modeChange", nullptr);
        if (status != sipcErrNone)
            plog_error(
                "widgetization_util:SIPC Unsubscribe from Widgetization Mode Change event "
                "failed:errorCode=%d:",
                status);
    }
    g_mode = -1;
    g_handle = nullptr;
    g_callback = nullptr;
}

extern "C" int getWidgetizationMode(void) {
    return g_mode.load();
}
