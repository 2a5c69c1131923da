// The accelerometer key driver: orientation key events computed by the kernel driver become
// orientation key presses, with inversion, a disabled upside-down position and a rotation lock.
#include <new>

#include "xinput_common.h"

namespace {

using AccelPrivate = xinput::AccelState;

const char* accelDefaults[] = {"XkbRules", "evdev", "XkbModel", "evdev", "XkbLayout", "us", nullptr};

// 0 when the device reports the four orientation keys, -1 when not, the request's result when
// it fails.
int check_capabilities(int fd) {
    static const int keys[] = {59, 60, 61, 62};
    return xinput::CheckEventBits(fd, EV_KEY, keys, 4);
}

int accelInit(DeviceIntPtr dev) { return xinput::AccelInit(dev, "acceldriver", check_capabilities); }

int accelControl(DeviceIntPtr dev, int what) { return xinput::AccelControl(dev, what, accelInit); }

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
