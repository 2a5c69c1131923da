// Keyboard set-up, keys, properties, event reads and device on/off shared by the input modules.
#include "xinput_common.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace xinput {

namespace {

// The first of the two options that is set and not empty, as a new text.
char* keyboardOption(XF86OptionPtr options, const char* name, const char* alternative) {
    char* value = xf86SetStrOption(options, name, nullptr);
    if (value && !value[0]) {
        free(value);
        value = nullptr;
    }
    if (!value && alternative) {
        value = xf86SetStrOption(options, alternative, nullptr);
        if (value && !value[0]) {
            free(value);
            value = nullptr;
        }
    }
    return value;
}

}  // namespace

void KeyboardNames::release() {
    for (char** p : {&rules, &model, &layout, &variant, &options}) {
        free(*p);
        *p = nullptr;
    }
}

bool InitKeyboard(InputInfoPtr info, KeyboardNames& names) {
    info->options = xf86ReplaceStrOption(info->options, "xkb_rules", "evdev");
    names.release();
    names.rules = keyboardOption(info->options, "xkb_rules", nullptr);
    names.model = keyboardOption(info->options, "xkb_model", "XkbModel");
    names.layout = keyboardOption(info->options, "xkb_layout", "XkbLayout");
    names.variant = keyboardOption(info->options, "xkb_variant", "XkbVariant");
    names.options = keyboardOption(info->options, "xkb_options", "XkbOptions");
    XkbRMLVOSet rmlvo = {names.rules, names.model, names.layout, names.variant, names.options};
    if (!InitKeyboardDeviceStruct(info->dev, &rmlvo, nullptr, nullptr)) {
        xf86Msg(X_ERROR,
                "%s: Keyboard initialization failed. This could be a missing or incorrect setup of "
                "xkeyboard-config.\n",
                info->name);
        return false;
    }
    return true;
}

void PostKey(DeviceIntPtr dev, int code) {
    xf86PostKeyboardEvent(dev, static_cast<unsigned>(code + kKeycodeOffset), 1);
    xf86PostKeyboardEvent(dev, static_cast<unsigned>(code + kKeycodeOffset), 0);
}

InputInfoPtr NewDevice(InputDriverPtr driver, void* idev, const char* name, void* priv,
                       int (*control)(DeviceIntPtr, int), void (*read)(InputInfoPtr),
                       const char** defaults) {
    InputInfoPtr info = xf86AllocateInput(driver, 0);
    if (!info) return nullptr;
    if (!priv) {
        xf86DeleteInput(info, 0);
        return nullptr;
    }
    info->name = name;
    info->type_name = name;
    info->device_control = control;
    info->read_input = read;
    info->flags = XI86_KEYBOARD_CAPABLE | XI86_CONFIGURED;
    info->fd = -1;
    info->private_ = priv;
    info->conf_idev = idev;
    xf86CollectInputOptions(info, defaults, nullptr);
    xf86ProcessCommonOptions(info, info->options);
    return info;
}

int CheckByteValue(const XIPropertyValueRec* value) {
    return value && value->format == 8 && value->type == XA_INTEGER && value->size == 1 ? Success
                                                                                        : BadMatch;
}

Atom CreateByteProperty(DeviceIntPtr dev, const char* name, unsigned char value) {
    Atom atom = MakeAtom(name, static_cast<unsigned>(strlen(name)), 1);
    if (!atom) return 0;
    if (XIChangeDeviceProperty(dev, atom, XA_INTEGER, 8, PropModeReplace, 1, &value, 0) != Success)
        return 0;
    XISetDevicePropertyDeletable(dev, atom, 0);
    return atom;
}

bool ReadEvent(InputInfoPtr info, bool& first, struct input_event& event) {
    if (!first && xf86WaitForInput(info->fd, 0) <= 0) return false;
    first = false;
    ssize_t got = read(info->fd, &event, sizeof event);
    return got == static_cast<ssize_t>(sizeof event);
}

int DeviceOn(DeviceIntPtr dev, int (*init)(DeviceIntPtr)) {
    auto* info = static_cast<InputInfoPtr>(dev->devicePrivate);
    if (dev->on) return Success;
    if (info->fd < 0) {
        int rc = init(dev);
        if (rc != Success) return rc;
    }
    if (info->fd < 0) return BadAlloc;
    xf86FlushInput(info->fd);
    xf86AddEnabledDevice(info);
    dev->on = 1;
    return Success;
}

void DeviceOff(DeviceIntPtr dev) {
    auto* info = static_cast<InputInfoPtr>(dev->devicePrivate);
    if (info->fd >= 0) {
        xf86RemoveEnabledDevice(info);
        xf86CloseSerial(info->fd);
    }
    info->fd = -1;
    dev->on = 0;
}

}  // namespace xinput
