// What the accelerometer drivers share: the orientation table, its look-up, the device
// initialisation with the rotation lock property, and the device control requests.
#include <sys/ioctl.h>

#include "xinput_common.h"

extern "C" {
const char orientation[2][4] = {{';', '<', '=', '>'}, {'<', ';', '>', '='}};
}

namespace xinput {

int MapOrientation(int code, int inverted) {
    if (code < kFirstOrientation || code > kFirstOrientation + 3) return code;
    return orientation[inverted ? 1 : 0][code - kFirstOrientation];
}

}  // namespace xinput

namespace {

Atom accelLockAtom = 0;

xinput::AccelState* accelStateOf(DeviceIntPtr dev) {
    auto* info = static_cast<InputInfoPtr>(dev->devicePrivate);
    return info ? static_cast<xinput::AccelState*>(info->private_) : nullptr;
}

int accelSetLock(DeviceIntPtr dev, Atom atom, XIPropertyValuePtr value, Bool checkonly) {
    if (atom != accelLockAtom) return Success;
    int rc = xinput::CheckByteValue(value);
    if (rc != Success || checkonly) return rc;
    if (xinput::AccelState* state = accelStateOf(dev))
        state->lock = *static_cast<unsigned char*>(value->data);
    return Success;
}

int accelGetLock(DeviceIntPtr, Atom) {
    return Success;
}

}  // namespace

namespace xinput {

int CheckEventBits(int fd, int type, const int* codes, int count) {
    unsigned char bits[8] = {};
    int rc = ioctl(fd, EVIOCGBIT(type, sizeof bits), bits);
    if (rc < 0) return rc;
    for (int i = 0; i < count; ++i)
        if (codes[i] < 0 || codes[i] >= 64 || !(bits[codes[i] / 8] & (1 << (codes[i] % 8))))
            return -1;
    return 0;
}

int AccelInit(DeviceIntPtr dev, const char* driver, int (*check)(int fd)) {
    auto* info = static_cast<InputInfoPtr>(dev->devicePrivate);
    AccelState* state = accelStateOf(dev);
    state->rotation = orientation[state->inverted ? 1 : 0][0];
    state->firstRead = true;
    info->fd = xf86OpenSerial(info->options);
    if (info->fd < 0) {
        xf86Msg(X_ERROR, "%s: cannot open device\n", driver);
        return 1;
    }
    if (check(info->fd) != 0) {
        xf86Msg(X_ERROR, "%s: cannot configure device\n", driver);
        return 1;
    }
    if (!InitKeyboard(info, state->names)) return 1;
    dev->on = 0;
    Atom atom = CreateByteProperty(dev, kLockProperty, state->lock);
    if (atom) accelLockAtom = atom;
    XIRegisterPropertyHandler(dev, accelSetLock, accelGetLock, nullptr);
    info->flags |= XI86_KEYBOARD_CAPABLE;
    return Success;
}

int AccelControl(DeviceIntPtr dev, int what, int (*init)(DeviceIntPtr)) {
    switch (what) {
        case DEVICE_INIT:
            return init(dev);
        case DEVICE_ON:
            return DeviceOn(dev, init);
        case DEVICE_OFF:
        case DEVICE_CLOSE:
            DeviceOff(dev);
            return Success;
        default:
            return BadValue;
    }
}

}  // namespace xinput
