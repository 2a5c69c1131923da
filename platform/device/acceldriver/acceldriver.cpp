// The accelerometer key driver: orientation key events computed by the kernel driver become
// orientation key presses, with inversion, a disabled upside-down position and a rotation lock.
#include <new>

#include "xinput_common.h"

namespace {

using AccelPrivate = xinput::AccelState;

const char* accelDefaults[] = {"XkbRules",  "evdev", "XkbModel", "evdev",
                               "XkbLayout", "us",    nullptr};

// 0 when the device reports the four orientation keys, -1 when not, the request's result when
// it fails.
int check_capabilities(int fd) {
    static const int keys[] = {59, 60, 61, 62};
    return xinput::CheckEventBits(fd, EV_KEY, keys, 4);
}

int accelInit(DeviceIntPtr dev) {
    return xinput::AccelInit(dev, "acceldriver", check_capabilities);
}

int accelControl(DeviceIntPtr dev, int what) {
    return xinput::AccelControl(dev, what, accelInit);
}

void accelRead(InputInfoPtr info) {
    auto* priv = static_cast<AccelPrivate*>(info->private_);
    struct input_event ev;
    if (!xinput::ReadEvent(info, priv->firstRead, ev)) return;
    // Events with value 0 are the ones acted on, and of those just the four codes from
    // kFirstOrientation up. While the lock is set the event is dropped and priv->rotation keeps
    // the last posted orientation, so turns made under the lock are not replayed later.
    if (ev.type != EV_KEY || ev.value != 0 || ev.code < xinput::kFirstOrientation ||
        ev.code > xinput::kFirstOrientation + 3 || priv->lock)
        return;
    int rotation = xinput::MapOrientation(ev.code, priv->inverted);
    // The comparison uses the mapped code, because priv->rotation holds what was posted, not what
    // the kernel sent. A suppressed upside-down turn also leaves priv->rotation alone, so turning
    // back to the orientation before it posts nothing.
    if (rotation == priv->rotation ||
        (rotation == xinput::kFirstOrientation + 1 && priv->disableDown))
        return;
    xinput::PostKey(info->dev, rotation);
    priv->rotation = rotation;
}

InputInfoPtr accelPreInit(InputDriverPtr driver, void* idev, int) {
    auto* p = new (std::nothrow) AccelPrivate;
    InputInfoPtr info =
        xinput::NewDevice(driver, idev, "ACCELEROMETER", p, accelControl, accelRead, accelDefaults);
    // Without a device the state still belongs to this function and is freed here; with one,
    // accelUnInit leaves the release to DeleteDevice.
    if (!info) {
        delete p;
        return nullptr;
    }
    p->disableDown = xf86SetIntOption(info->options, "DisableDown", 0);
    p->inverted = xf86SetIntOption(info->options, "Inverted", 0);
    return info;
}

void accelUnInit(InputDriverPtr, InputInfoPtr info, int) {
    xinput::DeleteDevice<AccelPrivate>(info);
}

InputDriverRec ACCELDRIVER = {1, "acceldriver", nullptr, accelPreInit, accelUnInit, nullptr, 0};

void* accelSetup(void* module, void*, int*, int*) {
    xf86AddInputDriver(&ACCELDRIVER, module, 0);
    return module;
}

XF86ModuleVersionInfo accelVersion = xinput::ModuleVersion("acceldriver");

}  // namespace

extern "C" {
// The X server's module loader looks this symbol up by the module's name, so it needs C linkage
// and must stay outside the unnamed namespace.
XF86ModuleData acceldriverModuleData = {&accelVersion, accelSetup, nullptr};
}
