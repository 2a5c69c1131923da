// The pressure-sensor page keys: key events pass on (an autorepeat as release and press), and the
// keypad's repeat setting and lock are device properties.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <syslog.h>
#include <testroot.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "xinput_common.h"

extern "C" {
// The module's own log mask; only its information bit is consulted.
uint32_t quellpad_g_plog_mask = 0x0FFF0000;
}

namespace {

constexpr uint32_t kInfoBit = 0x800000;
constexpr unsigned long kKeypadLock = _IOW('B', 1, int);
constexpr unsigned long kKeypadGetLock = _IOR('B', 2, int);
constexpr unsigned long kKeypadSetSettings = _IOW('B', 23, char[6]);
constexpr unsigned long kKeypadGetSettings = _IOR('B', 24, char[6]);
constexpr int kNextKey = 109;
constexpr int kPrevKey = 104;

struct FsrPrivate {
    unsigned char settings[6] = {};  // first field (16 bits): the repeat setting
    int lock = 0;
    int keypadFd = -1;
    xinput::KeyboardNames names;
    Atom repeatAtom = 0;
    Atom lockAtom = 0;
};

const char* fsrDefaults[] = {"XkbRules", "evdev", "XkbModel", "evdev", "XkbLayout", "us", nullptr};

FsrPrivate* fsrPrivate(DeviceIntPtr dev) {
    auto* info = static_cast<InputInfoPtr>(dev->devicePrivate);
    return info ? static_cast<FsrPrivate*>(info->private_) : nullptr;
}

// Reads the keypad's settings, sets the repeat field and writes them back.
bool fsrWriteRepeat(FsrPrivate& p, uint16_t repeat) {
    if (ioctl(p.keypadFd, kKeypadGetSettings, p.settings) < 0) return false;
    std::memcpy(p.settings, &repeat, sizeof repeat);
    return ioctl(p.keypadFd, kKeypadSetSettings, p.settings) >= 0;
}

int fsrSetProperty(DeviceIntPtr dev, Atom atom, XIPropertyValuePtr value, Bool checkonly) {
    FsrPrivate* p = fsrPrivate(dev);
    if (!p) return 1;
    if (atom != p->repeatAtom && atom != p->lockAtom) {
        xf86Msg(X_INFO, "[FSR] No match on property\n");
        return Success;
    }
    int rc = xinput::CheckByteValue(value);
    if (rc != Success || checkonly) return rc;
    unsigned char byte = *static_cast<unsigned char*>(value->data);
    if (atom == p->repeatAtom) {
        fsrWriteRepeat(*p, byte);
        return Success;
    }
    int lock = byte;
    if (ioctl(p->keypadFd, kKeypadLock, &lock) < 0)
        xf86Msg(X_ERROR, "[FSR] Error calling lock: %d\n", lock);
    else
        p->lock = lock;
    return Success;
}

int fsrGetProperty(DeviceIntPtr, Atom) {
    return Success;
}

int fsrInit(DeviceIntPtr dev) {
    auto* info = static_cast<InputInfoPtr>(dev->devicePrivate);
    FsrPrivate* p = fsrPrivate(dev);
    info->fd = xf86OpenSerial(info->options);
    if (info->fd < 0) {
        xf86Msg(X_ERROR, "[FSR] cannot open device\n");
        return 1;
    }
    if (p->keypadFd >= 0) close(p->keypadFd);
    p->keypadFd = open(qzDevicePath("/dev/keypad").c_str(), O_RDWR | O_CLOEXEC);
    if (p->keypadFd < 0) {
        xf86Msg(X_ERROR, "fsr: cannot open misc device\n");
        return 1;
    }
    if (!xinput::InitKeyboard(info, p->names)) return 1;
    fsrWriteRepeat(*p, 0);
    ioctl(p->keypadFd, kKeypadGetLock, &p->lock);
    p->repeatAtom = xinput::CreateByteProperty(dev, "FSR Repeat", p->settings[0]);
    if (!p->repeatAtom) {
        xf86Msg(X_ERROR, "[FSR] Could not register device property: %s\n", "FSR Repeat");
        return Success;
    }
    p->lockAtom = xinput::CreateByteProperty(dev, "FSR Lock", static_cast<unsigned char>(p->lock));
    if (!p->lockAtom) {
        xf86Msg(X_ERROR, "[FSR] Could not register device property: %s\n", "FSR Lock");
        return Success;
    }
    XIRegisterPropertyHandler(dev, fsrSetProperty, fsrGetProperty, nullptr);
    info->flags |= XI86_KEYBOARD_CAPABLE;
    return Success;
}

int fsrControl(DeviceIntPtr dev, int what) {
    FsrPrivate* p = fsrPrivate(dev);
    switch (what) {
        case DEVICE_INIT:
            xf86Msg(X_INFO, "[FSR] device control: init\n");
            return fsrInit(dev);
        case DEVICE_ON:
            xf86Msg(X_INFO, "[FSR] device control: on\n");
            return xinput::DeviceOn(dev, fsrInit);
        case DEVICE_OFF:
        case DEVICE_CLOSE:
            xf86Msg(X_INFO, what == DEVICE_OFF ? "[FSR] device control: off\n"
                                               : "[FSR] device control: close\n");
            xinput::DeviceOff(dev);
            if (p && p->keypadFd >= 0) close(p->keypadFd);
            if (p) p->keypadFd = -1;
            return Success;
        default:
            xf86Msg(X_INFO, "[FSR] device control: default\n");
            return BadValue;
    }
}

void fsrRead(InputInfoPtr info) {
    struct input_event ev;
    if (read(info->fd, &ev, sizeof ev) != static_cast<ssize_t>(sizeof ev) || ev.type != EV_KEY)
        return;
    unsigned keycode = ev.code + xinput::kKeycodeOffset;
    if (ev.value == 2) {
        xf86PostKeyboardEvent(info->dev, keycode, 0);
        xf86PostKeyboardEvent(info->dev, keycode, 1);
        return;
    }
    xf86PostKeyboardEvent(info->dev, keycode, ev.value);
    if (ev.value == 1 && (quellpad_g_plog_mask & kInfoBit))
        syslog(LOG_NOTICE, "I Quellpad:event:press:%s",
               ev.code == kNextKey   ? "NEXT"
               : ev.code == kPrevKey ? "PREV"
                                     : "UNKNOWN");
}

InputInfoPtr fsrPreInit(InputDriverPtr driver, void* idev, int) {
    auto* p = new (std::nothrow) FsrPrivate;
    InputInfoPtr info = xinput::NewDevice(driver, idev, "FSR", p, fsrControl, fsrRead, fsrDefaults);
    if (!info) {
        delete p;
        return nullptr;
    }
    xf86Info.kbdDelay = 0;
    xf86Info.kbdRate = 0;
    return info;
}

void fsrUnInit(InputDriverPtr, InputInfoPtr info, int) {
    auto* p = static_cast<FsrPrivate*>(info->private_);
    if (p && p->keypadFd >= 0) close(p->keypadFd);
    xinput::DeleteDevice<FsrPrivate>(info);
}

InputDriverRec PRESSUREDEV = {1, "pressuredev", nullptr, fsrPreInit, fsrUnInit, nullptr, 0};

void* fsrSetup(void* module, void*, int*, int*) {
    xf86AddInputDriver(&PRESSUREDEV, module, 0);
    return module;
}

XF86ModuleVersionInfo fsrVersion = xinput::ModuleVersion("pressuredev");

}  // namespace

extern "C" {
XF86ModuleData pressuredevModuleData = {&fsrVersion, fsrSetup, nullptr};
}
