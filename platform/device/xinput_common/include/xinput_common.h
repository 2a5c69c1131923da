// What the X input modules share: keyboard set-up from the keyboard options, key posting, the
// rotation lock property, property value checks, event reads and the on and off requests.
#pragma once

#include <linux/input.h>
#include <xinput_server.h>

#include <string>

extern "C" {
// Rotation codes by Inverted (row) and orientation code 59 to 62 (column).
extern const char orientation[2][4];
}

namespace xinput {

constexpr int kFirstOrientation = 59;  // evdev F1; F1 to F4 are the four orientations
constexpr int kKeycodeOffset = 8;
constexpr const char* kLockProperty = "Acceldriver Lock Rotation";

struct KeyboardNames {
    char* rules = nullptr;
    char* model = nullptr;
    char* layout = nullptr;
    char* variant = nullptr;
    char* options = nullptr;
    void release();
};

// Reads the keyboard names (rules forced to "evdev") and initialises the keyboard device; false
// after the failure message.
bool InitKeyboard(InputInfoPtr info, KeyboardNames& names);
// The orientation code for a rotation code through the row chosen by inverted.
int MapOrientation(int code, int inverted);
void PostKey(DeviceIntPtr dev, int code);
// Format 8, type INTEGER, one item: Success, else BadMatch.
int CheckByteValue(const XIPropertyValueRec* value);
// Creates a one-byte INTEGER property over value; the atom, or 0 when the server refused it.
Atom CreateByteProperty(DeviceIntPtr dev, const char* name, unsigned char value);
// One whole input event; false when none (or only part of one) could be read. Waits for none:
// after the first call the descriptor is polled with a zero timeout.
bool ReadEvent(InputInfoPtr info, bool& first, struct input_event& event);
// What both accelerometer drivers keep of a device; their private data starts with it.
struct AccelState {
    int rotation = 0;
    unsigned char lock = 0;
    bool firstRead = true;
    int disableDown = 0;
    int inverted = 0;
    KeyboardNames names;
};
// 0 when the event-bits request for type reports every code, -1 when not, the request's result
// when it fails.
int CheckEventBits(int fd, int type, const int* codes, int count);
// Initialisation of an accelerometer driver's device: open, check, keyboard, the rotation lock
// property and its handlers; Success, or 1 after the driver's message.
int AccelInit(DeviceIntPtr dev, const char* driver, int (*check)(int fd));
// The device control requests of an accelerometer driver.
int AccelControl(DeviceIntPtr dev, int what, int (*init)(DeviceIntPtr));

// The on request: opens through init when needed, flushes and enables; Success or the failure.
int DeviceOn(DeviceIntPtr dev, int (*init)(DeviceIntPtr));
// The off and close requests.
void DeviceOff(DeviceIntPtr dev);

// The version record of a module of the input ABI these drivers declare.
constexpr XF86ModuleVersionInfo ModuleVersion(const char* name) {
    return {
        name, MODULEVENDORSTRING, MODINFOSTRING1,     MODINFOSTRING2,   XORG_VERSION_1_8_2, 0, 1,
        0,    ABI_CLASS_XINPUT,   ABI_XINPUT_VERSION, MOD_CLASS_XINPUT, {0, 0, 0, 0}};
}

// The common part of pre-initialisation: the device record with its name, functions, flags and
// private data, and its options. Null (the record deleted) when there is no private data.
InputInfoPtr NewDevice(InputDriverPtr driver, void* idev, const char* name, void* priv,
                       int (*control)(DeviceIntPtr, int), void (*read)(InputInfoPtr),
                       const char** defaults);

// Un-initialisation of a device whose private data holds keyboard names.
template <typename Private>
void DeleteDevice(InputInfoPtr info) {
    auto* priv = static_cast<Private*>(info->private_);
    if (priv) priv->names.release();
    delete priv;
    info->private_ = nullptr;
    xf86DeleteInput(info, 0);
}

}  // namespace xinput
