// Helpers of the device-daemon modules: device files, ioctls with one int, options.
#include <devmodules.h>
#include <errno.h>
#include <fcntl.h>
#include <plog.h>
#include <string.h>
#include <sys/ioctl.h>
#include <testroot.h>
#include <unistd.h>

#include "devmodule.h"

extern "C" {

const char* devmodule_name(const DeviceModuleContext* context) {
    // A null context and a null name both give an empty string, so the log calls can pass the
    // result straight to %s.
    return context && context->name ? context->name : "";
}

int devmodule_open(const DeviceModuleContext* context, const char* device) {
    int fd = open(qzDevicePath(device).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        plog_error("def:module:%s:Error opening dev file: %s", devmodule_name(context), device);
    return fd;
}

int devmodule_write_int(int fd, unsigned long request, int value) {
    if (fd < 0) return -1;
    // A positive ioctl result also counts as success and becomes 0.
    return ioctl(fd, request, &value) < 0 ? -1 : 0;
}

int devmodule_read_int(int fd, unsigned long request, int* value) {
    if (fd < 0) return -1;
    return ioctl(fd, request, value) < 0 ? -1 : 0;
}

int devmodule_option(const DeviceModuleContext* context, const char* key, int fallback) {
    int value = fallback;
    // Any nonzero result counts as no stored value; the default is then registered under the
    // module's name, and value is ignored even if the call changed it.
    if (getConfigOption(devmodule_name(context), key, &value) == 0) return value;
    registerConfigOption(devmodule_name(context), key, fallback);
    return fallback;
}

int devmodule_is_screensaver(const char* mode) {
    return mode && strcmp(mode, "screenSaver") == 0;
}

}  // extern "C"
