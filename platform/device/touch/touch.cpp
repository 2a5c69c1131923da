// The touch screen: enabled and disabled by the daemon's events and by a property.
#include <devmodule.h>
#include <metricrec.h>
#include <plog.h>
#include <unistd.h>

namespace {

constexpr unsigned long kTouchLock = 0x40045902;
constexpr SipcStatus kInvalidArgument = 12;

struct {
    DeviceModuleContext* context = nullptr;
    SipcHandleStruct* handle = nullptr;
    int fd = -1;
} tch;

void touchSetEnabled(bool on) {
    int locked = on ? 0 : 1;
    if (devmodule_write_int(tch.fd, kTouchLock, locked) == 0)
        plog_info("def:module:%s:IOCTL succeeded - Lock state is set to : %d",
                  devmodule_name(tch.context), locked);
    else
        plog_error("def:module:%s:Error setting lock state: %d", devmodule_name(tch.context),
                   locked);
}

SipcStatus touchSetProperty(SipcHandleStruct*, const char*, int value, void*) {
    if (value == 0) {
        touchSetEnabled(false);
        plog_info("def:module:touch:Disabled the touch through sipc property");
        record_device_metric("Touch", "enableTouch", "DisableTouchscreen", 1, nullptr, 0, 0);
    } else if (value == 1) {
        touchSetEnabled(true);
        plog_info("def:module:touch:Enabled the touch through sipc property");
    } else {
        plog_error("def:module:touch:Invalid argument = %d", value);
        return kInvalidArgument;
    }
    return sipcErrNone;
}

}  // namespace

extern "C" {

int module_init(DeviceModuleContext* context, SipcHandleStruct* handle, const char* mode, ...) {
    tch.context = context;
    tch.handle = handle;
    tch.fd = devmodule_open(context, "/dev/touch");
    if (tch.fd < 0) return -1;
    if (mode) touchSetEnabled(!devmodule_is_screensaver(mode));
    SipcStatus st =
        SipcRegisterIntProperty(handle, "enable_touch", nullptr, touchSetProperty, nullptr);
    if (st != sipcErrNone) {
        plog_error("def:module:%s:Error registering sipc prop:%s Error: %s",
                   devmodule_name(context), "enable_touch", SipcGetErrorString(st));
        return -1;
    }
    return 0;
}

int module_onevent(unsigned event) {
    switch (event) {
        case 0:
        case 3:
        case 6:
        case 10:
            touchSetEnabled(false);
            break;
        case 1:
        case 2:
        case 7:
        case 9:
        case 11:
            touchSetEnabled(true);
            break;
        default:
            break;
    }
    return 0;
}

int module_close(void) {
    if (tch.fd < 0) return 0;
    SipcUnregisterProperty(tch.handle, "enable_touch", nullptr);
    close(tch.fd);
    tch.fd = -1;
    return 0;
}

}  // extern "C"
