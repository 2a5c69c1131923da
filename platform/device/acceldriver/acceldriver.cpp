// The accelerometer key driver: orientation key events computed by the kernel driver become
// orientation key presses, with inversion, a disabled upside-down position and a rotation lock.
#include <sys/ioctl.h>

#include <new>

#include "xinput_common.h"

namespace {

struct AccelPrivate {
    int rotation = 0;
    unsigned char lock = 0;
    bool firstRead = true;
    int disableDown = 0;
    int inverted = 0;
    xinput::KeyboardNames names;
};

Atom accelLockAtom = 0;
const char* accelDefaults[] = {"XkbRules", "evdev", "XkbModel", "evdev", "XkbLayout", "us", nullptr};

AccelPrivate* accelPrivate(DeviceIntPtr dev) {
    auto* info = static_cast<InputInfoPtr>(dev->devicePrivate);
    return info ? static_cast<AccelPrivate*>(info->private_) : nullptr;
}

// 0 when the device reports the four orientation keys, -1 when not, the request's result when
// it fails.
int check_capabilities(int fd) {
    unsigned char bits[8] = {};
    int rc = ioctl(fd, EVIOCGBIT(EV_KEY, sizeof bits), bits);
    if (rc < 0) return rc;
    for (int key = xinput::kFirstOrientation; key < xinput::kFirstOrientation + 4; ++key)
        if (!(bits[key / 8] & (1 << (key % 8)))) return -1;
    return 0;
}

int accelSetProperty(DeviceIntPtr dev, Atom atom, XIPropertyValuePtr value, Bool checkonly) {
    if (atom != accelLockAtom) return Success;
    int rc = xinput::CheckByteValue(value);
    if (rc != Success || checkonly) return rc;
    if (AccelPrivate* priv = accelPrivate(dev)) priv->lock = *static_cast<unsigned char*>(value->data);
    return Success;
}

int accelGetProperty(DeviceIntPtr, Atom) { return Success; }

int accelInit(DeviceIntPtr dev) {
    auto* info = static_cast<InputInfoPtr>(dev->devicePrivate);
    AccelPrivate* priv = accelPrivate(dev);
    priv->rotation = orientation[priv->inverted ? 1 : 0][0];
    priv->firstRead = true;
    info->fd = xf86OpenSerial(info->options);
    if (info->fd < 0) {
        xf86Msg(X_ERROR, "acceldriver: cannot open device\n");
        return 1;
    }
    if (check_capabilities(info->fd) != 0) {
        xf86Msg(X_ERROR, "acceldriver: cannot configure device\n");
        return 1;
    }
    if (!xinput::InitKeyboard(info, priv->names)) return 1;
    dev->on = 0;
    Atom atom = xinput::CreateByteProperty(dev, xinput::kLockProperty, priv->lock);
    if (atom) accelLockAtom = atom;
    XIRegisterPropertyHandler(dev, accelSetProperty, accelGetProperty, nullptr);
    info->flags |= XI86_KEYBOARD_CAPABLE;
    return Success;
}

int accelControl(DeviceIntPtr dev, int what) {
    switch (what) {
        case DEVICE_INIT:
            return accelInit(dev);
        case DEVICE_ON:
            return xinput::DeviceOn(dev, accelInit);
        case DEVICE_OFF:
        case DEVICE_CLOSE:
            xinput::DeviceOff(dev);
            return Success;
        default:
            return BadValue;
    }
}

void accelRead(InputInfoPtr info) {
    auto* priv = static_cast<AccelPrivate*>(info->private_);
    struct input_event ev;
    if (!xinput::ReadEvent(info, priv->firstRead, ev)) return;
    if (ev.type != EV_KEY || ev.value != 0 || ev.code < xinput::kFirstOrientation ||
        ev.code > xinput::kFirstOrientation + 3 || priv->lock)
        return;
    int rotation = xinput::MapOrientation(ev.code, priv->inverted);
    if (rotation == priv->rotation || (rotation == xinput::kFirstOrientation + 1 && priv->disableDown))
        return;
    xinput::PostKey(info->dev, rotation);
    priv->rotation = rotation;
}

InputInfoPtr accelPreInit(InputDriverPtr driver, void* idev, int) {
    InputInfoPtr info = xf86AllocateInput(driver, 0);
    if (!info) return nullptr;
    auto* priv = new (std::nothrow) AccelPrivate;
    if (!priv) {
        xf86DeleteInput(info, 0);
        return nullptr;
    }
    info->name = "ACCELEROMETER";
    info->type_name = "ACCELEROMETER";
    info->device_control = accelControl;
    info->read_input = accelRead;
    info->flags = XI86_KEYBOARD_CAPABLE | XI86_CONFIGURED;
    info->fd = -1;
    info->private_ = priv;
    info->conf_idev = idev;
    xf86CollectInputOptions(info, accelDefaults, nullptr);
    xf86ProcessCommonOptions(info, info->options);
    priv->disableDown = xf86SetIntOption(info->options, "DisableDown", 0);
    priv->inverted = xf86SetIntOption(info->options, "Inverted", 0);
    return info;
}

void accelUnInit(InputDriverPtr, InputInfoPtr info, int) {
    auto* priv = static_cast<AccelPrivate*>(info->private_);
    if (priv) priv->names.release();
    delete priv;
    info->private_ = nullptr;
    xf86DeleteInput(info, 0);
}

InputDriverRec ACCELDRIVER = {1, "acceldriver", nullptr, accelPreInit, accelUnInit, nullptr, 0};

void* accelSetup(void* module, void*, int*, int*) {
    xf86AddInputDriver(&ACCELDRIVER, module, 0);
    return module;
}

XF86ModuleVersionInfo accelVersion = {"acceldriver", MODULEVENDORSTRING, MODINFOSTRING1, MODINFOSTRING2,
                                      XORG_VERSION_1_8_2, 0, 1, 0, ABI_CLASS_XINPUT,
                                      ABI_XINPUT_VERSION, MOD_CLASS_XINPUT, {0, 0, 0, 0}};

}  // namespace

extern "C" {
XF86ModuleData acceldriverModuleData = {&accelVersion, accelSetup, nullptr};
}
