// The hardware button: its key lock follows the screen saver and the daemon's events.
#include <devmodule.h>
#include <plog.h>
#include <unistd.h>

namespace {

constexpr unsigned long kButtonLock = 0x40044201;

struct {
    DeviceModuleContext* context = nullptr;
    int fd = -1;
} btn;

void buttonSetEnabled(bool on) {
    // The driver takes a lock, the opposite of enabled.
    int locked = on ? 0 : 1;
    if (devmodule_write_int(btn.fd, kButtonLock, locked) != 0)
        plog_error("def:module:%s:Error setting lock state: %d", devmodule_name(btn.context),
                   locked);
}

}  // namespace

extern "C" {

int module_init(DeviceModuleContext* context, SipcHandleStruct*, const char* mode, ...) {
    btn.context = context;
    btn.fd = devmodule_open(context, "/dev/keypad");
    if (btn.fd < 0) return -1;
    // Without a mode nothing is written and the lock stays as the driver has it.
    if (mode) buttonSetEnabled(!devmodule_is_screensaver(mode));
    return 0;
}

int module_onevent(unsigned event) {
    // Events 0 and 10 lock the button, 1 and 11 unlock it, and others change nothing.
    if (event == 0 || event == 10) buttonSetEnabled(false);
    if (event == 1 || event == 11) buttonSetEnabled(true);
    return 0;
}

int module_close(void) {
    if (btn.fd >= 0) close(btn.fd);
    // Clearing the descriptor keeps a second close from hitting a reused number.
    btn.fd = -1;
    return 0;
}

}  // extern "C"
