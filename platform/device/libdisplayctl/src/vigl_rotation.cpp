// Rotation back ends (Tirro, Orlina, emulation) and the touch device's settings over X.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/extensions/XInput.h>
// Xlib's internal header defines these as macros.
#undef min
#undef max

#include <devcaps.h>

#include "vigl.h"
#include "vigl_log.h"

extern "C" {
// Turns the screen and the touch input together and reports the orientation. A back end maps an
// orientation from 0 to 3 to a screen rotation through its own table, then rotateVariant sets the
// touch device's property, sends a raw request to the X server's imx-ext extension and remembers
// the orientation if that worked. The remembered value lives in one atomic per back end and starts
// at 0, without asking the screen. The touch settings use the same property writer, and callers
// that open a display connection or a device also close it.
int32_t vigl_rotate_screen(Display* display, int32_t rotation);
int32_t vigl_rotate_gesture_engine(Display* display, int32_t orientation, const char* name);
XDevice* vigl_open_device_by_name(Display* display, const char* name);
int32_t vigl_toggle_device_keypad_lock(Display* display, XDevice* device, int32_t value);
int32_t vigl_toggle_device_keypad_repeat(Display* display, XDevice* device, int32_t value);
int32_t vigl_toggle_device_grip_suppression(Display* display, XDevice* device, int32_t value);
int32_t vigl_toggle_keypad_lock(Display* display, const char* name, int32_t value);
int32_t vigl_toggle_keypad_repeat(Display* display, const char* name, int32_t value);
int32_t vigl_toggle_grip_suppression(Display* display, const char* name, int32_t value);
}

namespace {

constexpr const char* kTouchDevice = "multitouch";

// Screen rotation per orientation (up, down, right, left) and the touch orientation.
constexpr int32_t kTirroScreen[4] = {1, 3, 0, 2};
// Used when the default orientation is "UR"; the table below serves all other cases. Orientation
// 2, right, gives screen rotation 3 here and 2 there.
constexpr int32_t kOrlinaScreenUR[4] = {0, 2, 3, 1};
constexpr int32_t kOrlinaScreenOther[4] = {3, 1, 2, 0};
// Right and left trade places for the touch device: orientation 2 is sent as 3, and 3 as 2.
constexpr int32_t kTouchOrientation[4] = {0, 1, 3, 2};

std::atomic<int32_t> g_tirroOrientation{0};
std::atomic<int32_t> g_orlinaOrientation{0};

int32_t writeDeviceByte(Display* display, XDevice* device, const char* property, int32_t value) {
    // False makes the server create the atom if it does not exist yet, so a property name unknown
    // to the driver is not noticed here.
    Atom atom = XInternAtom(display, property, False);
    // Only the low byte is kept: 255 survives, while 256 would become 0.
    unsigned char byte = static_cast<unsigned char>(value & 0xff);
    XChangeDeviceProperty(display, device, atom, XA_INTEGER, 8, PropModeReplace, &byte, 1);
    // Pushes the request out without waiting for an answer, so the 0 below says that it was sent,
    // not that the device accepted it.
    XFlush(display);
    return 0;
}

int32_t toggleNamed(Display* display, const char* name, const char* property, int32_t value) {
    XDevice* device = vigl_open_device_by_name(display, name);
    // A missing device counts as success, so rotation and settings still work where no such input
    // device exists.
    if (!device) return 0;
    writeDeviceByte(display, device, property, value);
    XCloseDevice(display, device);
    return 0;
}

// The shared steps of the two device variants.
int32_t rotateVariant(const char* tag, const int32_t* screenTable, int32_t orientation,
                      std::atomic<int32_t>& current) {
    // The orientation indexes both four-entry tables below, so it has to be checked before
    // anything else.
    if (orientation < 0 || orientation > 3) {
        VIGL_E("invrot", "Invalid rotation: %d", orientation);
        return 22;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        VIGL_E("xopen", "XOpenDisplay failed");
        return 111;
    }
    // The touch device turns first and is turned back if the screen fails. On Tirro, orientation 2
    // sends 3 to the touch device and 0 to the screen.
    vigl_rotate_gesture_engine(display, kTouchOrientation[orientation], kTouchDevice);
    int32_t result = vigl_rotate_screen(display, screenTable[orientation]);
    if (result == 0) {
        // Stored only after success, so it still holds the previous orientation when the failure
        // branch needs it.
        current = orientation;
    } else {
        VIGL_E("scrfail", "Failed to rotate screen: %d", result);
        // One read serves both the range test and the index, so a change by another thread cannot
        // slip in between. A value out of range would send 255.
        int32_t now = current;
        vigl_rotate_gesture_engine(display, now >= 0 && now <= 3 ? kTouchOrientation[now] : 255,
                                   kTouchDevice);
    }
    (void)tag;
    XCloseDisplay(display);
    return result;
}

// The policy has no effect in any variant: it is only logged.
int32_t variantSetPolicy(const char* tag, int32_t policy) {
    VIGL_D("%s, setting mode to %d\n", tag, policy);
    return 0;
}

int32_t variantGetPolicy(const char* tag) {
    // No policy is stored, so 0 is reported whatever was set before.
    VIGL_D("%s, current mode is %d\n", tag, 0);
    return 0;
}

int32_t variantGetOrientation(const char* tag, const std::atomic<int32_t>& current) {
    int32_t now = current;
    VIGL_D("%s, current orientation is %d\n", tag, now);
    return now;
}

int32_t tirroSetOrientation(int32_t orientation) {
    VIGL_D("rotation_tirro, setting orientation to %d\n", orientation);
    return rotateVariant("rotation_tirro", kTirroScreen, orientation, g_tirroOrientation);
}

int32_t orlinaSetOrientation(int32_t orientation) {
    VIGL_D("rotation_orlina, setting orientation to %d\n", orientation);
    // Read again on each call; the string is owned here and released once the table is chosen.
    char* def = getDefaultOrientation();
    if (def)
        VIGL_D("rotation_orlina, default orientation is %s\n", def);
    else
        VIGL_D("rotation_orlina, default orientation is %s\n", "Default orientation not set");
    // An unset default orientation also selects the second table.
    const int32_t* table = def && strcmp(def, "UR") == 0 ? kOrlinaScreenUR : kOrlinaScreenOther;
    free(def);
    return rotateVariant("rotation_orlina", table, orientation, g_orlinaOrientation);
}

// The setter in the table skips the exported wrapper but runs the same code.
const vigl_rotation_ops kTirroOps = {vigl_rotation_tirro_set_policy, vigl_rotation_tirro_get_policy,
                                     tirroSetOrientation, vigl_rotation_tirro_get_orientation};
const vigl_rotation_ops kOrlinaOps = {vigl_rotation_orlina_set_policy,
                                      vigl_rotation_orlina_get_policy, orlinaSetOrientation,
                                      vigl_rotation_orlina_get_orientation};
const vigl_rotation_ops kEmuRotationOps = {
    vigl_rotation_emu_set_policy, vigl_rotation_emu_get_policy, vigl_rotation_emu_set_orientation,
    vigl_rotation_emu_get_orientation};

}  // namespace

extern "C" {

const vigl_rotation_ops* vigl_rotation_get_tirro_ops(void) {
    return &kTirroOps;
}
const vigl_rotation_ops* vigl_rotation_get_orlina_ops(void) {
    return &kOrlinaOps;
}
const vigl_rotation_ops* vigl_rotation_get_emu_ops(void) {
    return &kEmuRotationOps;
}

// vigl_get_implementations chooses between 0 and 2, so the emulation is used only when a caller
// asks for 1. The null for other numbers makes vigl_check_config reject the configuration.
const vigl_rotation_ops* vigl_rotation_get_ops(int32_t number) {
    switch (number) {
        case 0:
            return &kTirroOps;
        case 1:
            return &kEmuRotationOps;
        case 2:
            return &kOrlinaOps;
        default:
            puts("No rotation HAL selected. ERROR!!!!");
            return nullptr;
    }
}

int32_t vigl_rotation_emu_set_policy(int32_t policy) {
    return variantSetPolicy("rotation_emu", policy);
}
int32_t vigl_rotation_emu_get_policy(void) {
    return variantGetPolicy("rotation_emu");
}
int32_t vigl_rotation_emu_get_orientation(void) {
    VIGL_D("%s, current orientation is %d\n", "rotation_emu", 0);
    // A fixed 0 means that a request for orientation 0 through vigl_rotation_set_orientation ends
    // there with 22, before the setter below is reached.
    return 0;
}
int32_t vigl_rotation_emu_set_orientation(int32_t orientation) {
    VIGL_D("%s, setting orientation to %d\n", "rotation_emu", orientation);
    VIGL_E("notsupp", "Not supported");
    // The non-zero result keeps vigl_rotation_set_orientation from sending a rotation event to the
    // display.
    return 1;
}

int32_t vigl_rotation_tirro_set_policy(int32_t policy) {
    return variantSetPolicy("rotation_tirro", policy);
}
int32_t vigl_rotation_tirro_get_policy(void) {
    return variantGetPolicy("rotation_tirro");
}
int32_t vigl_rotation_tirro_get_orientation(void) {
    return variantGetOrientation("rotation_tirro", g_tirroOrientation);
}
int32_t vigl_rotation_tirro_set_orientation(int32_t orientation) {
    return tirroSetOrientation(orientation);
}

int32_t vigl_rotation_orlina_set_policy(int32_t policy) {
    return variantSetPolicy("rotation_orlina", policy);
}
int32_t vigl_rotation_orlina_get_policy(void) {
    return variantGetPolicy("rotation_orlina");
}
int32_t vigl_rotation_orlina_get_orientation(void) {
    return variantGetOrientation("rotation_orlina", g_orlinaOrientation);
}
int32_t vigl_rotation_orlina_set_orientation(int32_t orientation) {
    return orlinaSetOrientation(orientation);
}

int32_t VIGLRotation_is_screen_inverted(void*) {
    // If the device capabilities cannot be read, the screen counts as not inverted, which leads to
    // rotation back end 0.
    if (devcap_initialize() != 0) return 0;
    int status = 0;
    int value = devcap_get_int("screen", "inverted", &status);
    // The value is used only when the lookup reported status 0.
    return status == 0 ? value : 0;
}

char* getDefaultOrientation(void) {
    if (devcap_initialize() != 0) return nullptr;
    // The caller frees the string, and must expect null when the capabilities are unavailable.
    return devcap_get_string("screen", "default_orientation");
}

int32_t vigl_rotate_screen(Display* display, int32_t rotation) {
    VIGL_D("rotate_screen fbRotate = %d", rotation);
    int major = 0, event = 0, error = 0;
    // The server assigns the extension's major opcode at run time, so it has to be looked up
    // before the request can be built.
    if (!XQueryExtension(display, "imx-ext", &major, &event, &error)) {
        VIGL_D("Status = BadAccess");
        // This is the value of X's BadAccess; rotateVariant takes it as a failure and turns the
        // touch device back.
        return 10;
    }
    VIGL_D("Extension initialized");
    // Xlib's request buffer is shared by the connection, so it stays locked until the reply has
    // been read.
    LockDisplay(display);
    // Reserves 8 bytes, all of which are filled in below: two single bytes and three 16-bit words.
    auto* req = static_cast<unsigned char*>(_XGetRequest(display, 0, 8));
    if (req) {
        req[0] = static_cast<unsigned char>(major);
        req[1] = 0x65;
        // The first word is the request length in 4-byte units, 8 / 4 = 2. The rotation goes into
        // the last two bytes.
        uint16_t words[3] = {2, 0, static_cast<uint16_t>(rotation)};
        memcpy(req + 2, words, sizeof words);
        xReply reply;
        // Sends the buffered request and blocks until the server has answered or reported an
        // error.
        _XReply(display, &reply, 0, xTrue);
    }
    UnlockDisplay(display);
    // Does by hand what Xlib's own calls do at their end, so that synchronous mode works. It must
    // come after the unlock.
    if (display->synchandler) (*display->synchandler)(display);
    return 0;
}

XDevice* vigl_open_device_by_name(Display* display, const char* name) {
    int count = 0;
    XDeviceInfo* list = XListInputDevices(display, &count);
    XDevice* device = nullptr;
    // The name must match exactly and the first match wins. A null list or a null name finds
    // nothing.
    for (int i = 0; list && i < count; ++i) {
        if (list[i].name && name && strcmp(list[i].name, name) == 0) {
            device = XOpenDevice(display, list[i].id);
            break;
        }
    }
    // The list can go because only the id was taken from it; the opened device is separate, and
    // the caller closes it.
    if (list) XFreeDeviceList(list);
    return device;
}

int32_t vigl_rotate_gesture_engine(Display* display, int32_t orientation, const char* name) {
    // Goes through toggleNamed, so the result is 0 even if no device has that name.
    return toggleNamed(display, name, "Multitouch Device Orientation", orientation);
}

// The three calls that take a device expect it open and leave it open, while those that take a
// name open and close it themselves.
int32_t vigl_toggle_device_keypad_lock(Display* display, XDevice* device, int32_t value) {
    return writeDeviceByte(display, device, "FSR Lock", value);
}
int32_t vigl_toggle_device_keypad_repeat(Display* display, XDevice* device, int32_t value) {
    return writeDeviceByte(display, device, "FSR Repeat", value);
}
int32_t vigl_toggle_device_grip_suppression(Display* display, XDevice* device, int32_t value) {
    return writeDeviceByte(display, device, "Multitouch Grip Suppression", value);
}
int32_t vigl_toggle_keypad_lock(Display* display, const char* name, int32_t value) {
    return toggleNamed(display, name, "FSR Lock", value);
}
int32_t vigl_toggle_keypad_repeat(Display* display, const char* name, int32_t value) {
    return toggleNamed(display, name, "FSR Repeat", value);
}
int32_t vigl_toggle_grip_suppression(Display* display, const char* name, int32_t value) {
    return toggleNamed(display, name, "Multitouch Grip Suppression", value);
}

// The configuration is not used: the setting goes to the touch device over a connection of its
// own.
int32_t vigl_set_grip_suppression(vigl_config*, int32_t value) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        VIGL_E("xopen", "XOpenDisplay failed");
        // Only a failed connection is reported; a missing touch device still gives 0.
        return 22;
    }
    VIGL_D("grip suppression: value=%d", value);
    int32_t result = vigl_toggle_grip_suppression(display, kTouchDevice, value);
    XCloseDisplay(display);
    return result;
}

}  // extern "C"
