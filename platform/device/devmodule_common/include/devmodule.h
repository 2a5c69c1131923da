/* The contract of device-daemon modules, and the helpers they share for their device files. */
#ifndef DEVMODULE_H
#define DEVMODULE_H

#include <sipc.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The daemon's record of a module; the name owns the module's options and names its log lines. */
typedef struct DeviceModuleContext {
    const char* name;
} DeviceModuleContext;

/* Entry points of every module. The mode names the device's current mode, or is null;
 * "screenSaver" means the screen saver is showing. */
int module_init(DeviceModuleContext* context, SipcHandleStruct* handle, const char* mode, ...);
int module_onevent(unsigned event);
int module_close(void);

/* Shared helpers (a static library inside each module). */
const char* devmodule_name(const DeviceModuleContext* context);
/* Opens a device file read-write; -1 after the open-error line. */
int devmodule_open(const DeviceModuleContext* context, const char* device);
/* An ioctl with a pointer to one int; 0 or the failed call's result. */
int devmodule_write_int(int fd, unsigned long request, int value);
int devmodule_read_int(int fd, unsigned long request, int* value);
/* An option of the module: its stored value, or the default registered and returned. */
int devmodule_option(const DeviceModuleContext* context, const char* key, int fallback);
/* True when the mode says the screen saver is showing. */
int devmodule_is_screensaver(const char* mode);

#ifdef __cplusplus
}
#endif

#endif /* DEVMODULE_H */
