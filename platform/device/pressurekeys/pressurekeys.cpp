// The pressure-sensitive page keys: global and temporary enable, pressure level and the
// previous and next key enables, as properties of the device daemon.
#include <devmodule.h>
#include <devmodules.h>
#include <plog.h>
#include <unistd.h>

namespace {

constexpr unsigned long kKeypadLock = 0x40044201;
constexpr unsigned long kKeypadEventEnable = 0x40044203;
constexpr unsigned long kKeypadPressure = 0x40044214;
constexpr unsigned long kKeypadGetPrev = 0x80044219;
constexpr unsigned long kKeypadSetPrev = 0x4004421A;
constexpr unsigned long kKeypadGetNext = 0x8004421B;
constexpr unsigned long kKeypadSetNext = 0x4004421C;
constexpr SipcStatus kRefused = 2;

const int fsr_pressure_setting[] = {100, 175, 250};

struct {
    DeviceModuleContext* context = nullptr;
    SipcHandleStruct* handle = nullptr;
    int fd = -1;
    int enabled = 1;
    int tempEnable = 1;
    int pressure = 1;
    int lastNext = -1;
    int lastPrev = -1;
} pk;

const char* pkName() {
    return devmodule_name(pk.context);
}

bool pkWriteLock(int locked) {
    if (devmodule_write_int(pk.fd, kKeypadLock, locked) == 0) return true;
    plog_error("def:module:%s:Error setting lock state: %d", pkName(), locked);
    return false;
}

bool pkWriteEventEnable(int value) {
    if (devmodule_write_int(pk.fd, kKeypadEventEnable, value) == 0) return true;
    plog_error("def:module:%s:Error setting event enable state: %d", pkName(), value);
    return false;
}

bool pkWritePressure(int level) {
    if (devmodule_write_int(pk.fd, kKeypadPressure, fsr_pressure_setting[level]) == 0) return true;
    plog_error("def:module:%s:Error setting pressure: %d", pkName(), fsr_pressure_setting[level]);
    return false;
}

SipcStatus pkGetEnabled(SipcHandleStruct*, const char*, int* value, void*) {
    *value = pk.enabled;
    return sipcErrNone;
}

SipcStatus pkSetEnabled(SipcHandleStruct* handle, const char*, int value, void*) {
    int on = value ? 1 : 0;
    if (!pkWriteLock(!on)) return sipcErrNone;
    bool changed = pk.enabled != on;
    pk.enabled = on;
    if (changed) {
        SipcStatus st = SipcCreateAndSendEvent(handle, "pressurekeysStateChanged");
        if (st != sipcErrNone)
            plog_error("def:module:%s:Error sending event: %s\n", pkName(), SipcGetErrorString(st));
    }
    plog_info("def:module:%s:global_enable:%d", pkName(), on);
    updateConfigOption(pkName(), "enabled", on);
    return sipcErrNone;
}

SipcStatus pkGetTemp(SipcHandleStruct*, const char*, int* value, void*) {
    *value = pk.tempEnable;
    return sipcErrNone;
}

SipcStatus pkSetTemp(SipcHandleStruct*, const char*, int value, void*) {
    int on = value ? 1 : 0;
    if (pkWriteEventEnable(on)) pk.tempEnable = on;
    plog_info("def:module:%s:temp_enable:%d", pkName(), on);
    return sipcErrNone;
}

SipcStatus pkGetPressure(SipcHandleStruct*, const char*, int* value, void*) {
    *value = pk.pressure;
    return sipcErrNone;
}

SipcStatus pkSetPressure(SipcHandleStruct*, const char*, int value, void*) {
    if (value < 0 || value > 2 || !pkWritePressure(value)) return kRefused;
    pk.pressure = value;
    updateConfigOption(pkName(), "pressure", value);
    return sipcErrNone;
}

SipcStatus pkGetKey(unsigned long request, const char* what, int* value) {
    int got = -1;
    if (devmodule_read_int(pk.fd, request, &got) != 0 || got == -1) {
        plog_error("def:module:%s:Error getting fsr %s enable: %d", pkName(), what, got);
        *value = 0;
        return kRefused;
    }
    *value = got;
    return sipcErrNone;
}

SipcStatus pkSetKey(unsigned long request, const char* what, int value, int& last) {
    int on = value ? 1 : 0;
    if (devmodule_write_int(pk.fd, request, on) != 0)
        plog_error("def:module:%s:Error setting fsr %s enable: %d", pkName(), what, on);
    else
        last = on;
    return sipcErrNone;
}

SipcStatus pkGetPrev(SipcHandleStruct*, const char*, int* value, void*) {
    return pkGetKey(kKeypadGetPrev, "prev", value);
}
SipcStatus pkSetPrev(SipcHandleStruct*, const char*, int value, void*) {
    return pkSetKey(kKeypadSetPrev, "prev", value, pk.lastPrev);
}
SipcStatus pkGetNext(SipcHandleStruct*, const char*, int* value, void*) {
    return pkGetKey(kKeypadGetNext, "next", value);
}
SipcStatus pkSetNext(SipcHandleStruct*, const char*, int value, void*) {
    return pkSetKey(kKeypadSetNext, "next", value, pk.lastNext);
}

struct PkProperty {
    const char* name;
    SipcIntGetter getter;
    SipcIntSetter setter;
};
const PkProperty pkProperties[] = {
    {"keypadEnableUserSetting", pkGetEnabled, pkSetEnabled},
    {"pressurekeysEnable", pkGetTemp, pkSetTemp},
    {"pressurekeysPressure", pkGetPressure, pkSetPressure},
    {"pressurekeysPrevEnable", pkGetPrev, pkSetPrev},
    {"pressurekeysNextEnable", pkGetNext, pkSetNext},
};

}  // namespace

extern "C" {

int module_init(DeviceModuleContext* context, SipcHandleStruct* handle, const char* mode, ...) {
    pk.context = context;
    pk.handle = handle;
    pk.enabled = 1;
    pk.pressure = 1;
    pk.fd = devmodule_open(context, "/dev/keypad");
    if (pk.fd < 0) return -1;
    for (const auto& p : pkProperties) {
        SipcStatus st = SipcRegisterIntProperty(handle, p.name, p.getter, p.setter, nullptr);
        if (st != sipcErrNone) {
            plog_error("def:module:%s:Error creating sipc prop: %s Error: %s", pkName(), p.name,
                       SipcGetErrorString(st));
            return -1;
        }
    }
    pk.enabled = devmodule_option(context, "enabled", 1) ? 1 : 0;
    pk.pressure = devmodule_option(context, "pressure", 1);
    if (pk.pressure < 0 || pk.pressure > 2) {
        pk.pressure = 1;
        updateConfigOption(pkName(), "pressure", 1);
    }
    pk.tempEnable = pk.enabled;
    pkWritePressure(pk.pressure);
    pkWriteLock(!pk.enabled);
    if (pk.enabled && mode) {
        pk.tempEnable = devmodule_is_screensaver(mode) ? 0 : 1;
        pkWriteEventEnable(pk.tempEnable);
    }
    return 0;
}

int module_onevent(unsigned event) {
    switch (event) {
        case 0:
        case 3:
        case 10:
            pkWriteLock(1);
            break;
        case 1:
        case 11:
            pkWriteLock(!pk.enabled);
            break;
        default:
            break;
    }
    return 0;
}

int module_close(void) {
    if (pk.fd < 0) return 0;
    for (const auto& p : pkProperties) SipcUnregisterProperty(pk.handle, p.name, nullptr);
    close(pk.fd);
    pk.fd = -1;
    return 0;
}

}  // extern "C"
