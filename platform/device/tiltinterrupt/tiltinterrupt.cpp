// The accelerometer interrupt driver: orientation values of the interrupt engine become
// orientation key presses, with a rotation lock that posts the latest orientation on release.
#include <unistd.h>

#include "xinput_common.h"

namespace {

constexpr int kOrientationAxis = 24;

// Process-wide, as the driver keeps one device.
struct {
    unsigned char lock = 0;
    int lastValue = -1;
} tint;

Atom tintLockAtom = 0;

// The orientation code of an interrupt-engine value, or 0 for none.
int tintCode(int value) {
    static const int codes[] = {59, 60, 62, 61};
    if (value >= 15 && value <= 18) return codes[value - 15];
    if (value >= 19 && value <= 22) return codes[value - 19];
    return 0;
}

int tintSetProperty(DeviceIntPtr dev, Atom atom, XIPropertyValuePtr value, Bool checkonly) {
    if (atom != tintLockAtom) return Success;
    int rc = xinput::CheckByteValue(value);
    if (rc != Success || checkonly) return rc;
    tint.lock = *static_cast<unsigned char*>(value->data);
    if (tint.lock == 0)
        if (int code = tintCode(tint.lastValue)) xinput::PostKey(dev, code);
    return Success;
}

int tintGetProperty(DeviceIntPtr, Atom) {
    return Success;
}

int tintInit(DeviceIntPtr dev) {
    if (!InitKeyboardDeviceStruct(dev, nullptr, nullptr, nullptr)) {
        xf86Msg(X_ERROR, "tiltinterrupt: failed to initialize keyboard\n");
        return BadAlloc;
    }
    Atom atom = xinput::CreateByteProperty(dev, xinput::kLockProperty, tint.lock);
    if (!atom) return BadAlloc;
    tintLockAtom = atom;
    XIRegisterPropertyHandler(dev, tintSetProperty, tintGetProperty, nullptr);
    return Success;
}

int tintControl(DeviceIntPtr dev, int what) {
    auto* info = static_cast<InputInfoPtr>(dev->devicePrivate);
    switch (what) {
        case DEVICE_INIT:
            return tintInit(dev);
        case DEVICE_ON:
            if (info->fd == -1) {
                info->fd = xf86OpenSerial(info->options);
                if (info->fd < 0) return BadAlloc;
                xf86FlushInput(info->fd);
                xf86AddEnabledDevice(info);
                dev->on = 1;
            }
            return Success;
        case DEVICE_OFF:
        case DEVICE_CLOSE:
            xinput::DeviceOff(dev);
            return Success;
        default:
            return Success;
    }
}

void tintRead(InputInfoPtr info) {
    struct input_event ev;
    if (read(info->fd, &ev, sizeof ev) != static_cast<ssize_t>(sizeof ev)) return;
    if (ev.type != EV_ABS || ev.code != kOrientationAxis) return;
    tint.lastValue = ev.value;
    if (tint.lock) return;
    if (int code = tintCode(ev.value)) xinput::PostKey(info->dev, code);
}

InputInfoPtr tintPreInit(InputDriverPtr driver, void* idev, int) {
    return xinput::NewDevice(driver, idev, "KEYBOARD", &tint, tintControl, tintRead, nullptr);
}

void tintUnInit(InputDriverPtr, InputInfoPtr info, int) {
    xf86DeleteInput(info, 0);
}

InputDriverRec TILTINTERRUPT = {1, "tiltinterrupt", nullptr, tintPreInit, tintUnInit, nullptr, 0};

void* tintSetup(void* module, void*, int*, int*) {
    xf86AddInputDriver(&TILTINTERRUPT, module, 0);
    return module;
}

XF86ModuleVersionInfo tintVersion = xinput::ModuleVersion("tiltinterrupt");

}  // namespace

extern "C" {
XF86ModuleData tiltinterruptModuleData = {&tintVersion, tintSetup, nullptr};
}
