// Whether a USB audio device is connected, kept as a property and announced by events.
#include <devmodule.h>
#include <plog.h>
#include <sys/stat.h>
#include <testroot.h>

namespace {

constexpr const char* kUsbPlayback =
    "/sys/devices/platform/fsl-ehci.0/usb1/1-1/1-1:1.0/sound/card0/pcmC0D0p";

struct {
    DeviceModuleContext* context = nullptr;
    SipcHandleStruct* handle = nullptr;
    int connected = 0;
} usb;

int usbSendState() {
    const char* event = usb.connected ? "usbaudioStateConnected" : "usbaudioStateDisconnected";
    SipcStatus st = SipcCreateAndSendEvent(usb.handle, event);
    if (st == sipcErrNone) return 0;
    plog_error("def:module:%s:Error sending event: %s\n", devmodule_name(usb.context),
               SipcGetErrorString(st));
    return -1;
}

void usbSetConnected(int value) {
    int on = value ? 1 : 0;
    if (on == usb.connected) return;
    usb.connected = on;
    usbSendState();
}

SipcStatus usbGetConnected(SipcHandleStruct*, const char*, int* value, void*) {
    *value = usb.connected;
    return sipcErrNone;
}

SipcStatus usbSetConnectedProperty(SipcHandleStruct*, const char*, int value, void*) {
    usbSetConnected(value);
    return sipcErrNone;
}

SipcStatus usbSendEventProperty(SipcHandleStruct*, const char*, int, void*) {
    usbSendState();
    return sipcErrNone;
}

}  // namespace

extern "C" {

int module_init(DeviceModuleContext* context, SipcHandleStruct* handle, const char*, ...) {
    usb.context = context;
    usb.handle = handle;
    struct stat st;
    usb.connected =
        stat(qzDevicePath(kUsbPlayback).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
    const char* failed = nullptr;
    SipcStatus rc = SipcRegisterIntProperty(handle, "usbaudioConnected", usbGetConnected,
                                            usbSetConnectedProperty, nullptr);
    if (rc != sipcErrNone) {
        failed = "usbaudioConnected";
    } else if ((rc = SipcRegisterIntProperty(handle, "usbaudioSendEvent", nullptr,
                                             usbSendEventProperty, nullptr)) != sipcErrNone) {
        failed = "usbaudioSendEvent";
    }
    if (failed) {
        plog_error("def:module:%s:Error creating sipc prop: %s Error: %s", devmodule_name(context),
                   failed, SipcGetErrorString(rc));
        return -1;
    }
    usbSendState();
    return 0;
}

int module_onevent(unsigned event) {
    if (event == 4) usbSetConnected(1);
    if (event == 5) usbSetConnected(0);
    return 0;
}

int module_close(void) {
    if (!usb.handle) return 0;
    SipcUnregisterProperty(usb.handle, "usbaudioConnected", nullptr);
    SipcUnregisterProperty(usb.handle, "usbaudioSendEvent", nullptr);
    usb.handle = nullptr;
    return 0;
}

}  // extern "C"
