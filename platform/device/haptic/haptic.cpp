// The vibration motor: enable and amplitude, as properties of the device daemon.
#include <devmodule.h>
#include <devmodules.h>
#include <plog.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr unsigned long kHapticGetWave = 0x80054303;
constexpr unsigned long kHapticSetWave = 0x40054302;
constexpr unsigned long kHapticLock = 0x40044306;
constexpr unsigned long kHapticGetLock = 0x80044307;
constexpr SipcStatus kRefused = 2;

// Amplitude levels 0 to 3 index this table, and the entry is the byte sent to the driver: level 2
// sends 200. Entries must fit an unsigned char, and the range checks must change along with the
// table's length.
const int hap_settings[] = {0, 80, 200, 250};

// State shared by the entry points and the property callbacks. wave holds the last record read
// from or accepted by the driver, and an fd of -1 means the device is not open.
struct {
    DeviceModuleContext* context = nullptr;
    SipcHandleStruct* handle = nullptr;
    int fd = -1;
    int enabled = 1;
    int amplitude = 2;
    unsigned char wave[5] = {0, 0, 0, 0, 0};
} hap;

const char* hapName() {
    return devmodule_name(hap.context);
}

// The level must already be within 0 to 3, since it indexes the table unchecked. The change is
// made on a copy, so a failed request leaves hap.wave as it was, and bytes 2 to 4 go back as the
// driver reported them.
bool hapWriteAmplitude(int level) {
    unsigned char record[5];
    memcpy(record, hap.wave, sizeof record);
    record[0] = 1;
    record[1] = static_cast<unsigned char>(hap_settings[level]);
    if (ioctl(hap.fd, kHapticSetWave, record) < 0) {
        plog_error("def:module:%s:Error setting amplitude: %d", hapName(), hap_settings[level]);
        return false;
    }
    memcpy(hap.wave, record, sizeof record);
    return true;
}

bool hapWriteLock(int locked) {
    if (devmodule_write_int(hap.fd, kHapticLock, locked) == 0) return true;
    plog_error("def:module:%s:Error setting lock state: %d", hapName(), locked);
    return false;
}

SipcStatus hapGetEnable(SipcHandleStruct*, const char*, int* value, void*) {
    int locked = 0;
    // The driver is asked rather than hap.enabled, so the answer reflects the real lock.
    if (devmodule_read_int(hap.fd, kHapticGetLock, &locked) != 0) {
        plog_error("def:module:%s:Error getting lock state", hapName());
        *value = 0;
        return kRefused;
    }
    *value = locked ? 0 : 1;
    return sipcErrNone;
}

SipcStatus hapSetEnable(SipcHandleStruct*, const char*, int value, void*) {
    // Any nonzero value means on, and the driver takes the opposite sense: 5 becomes on = 1 and
    // lock = 0. The state and the stored option change only after the driver has accepted the
    // write.
    int on = value ? 1 : 0;
    if (!hapWriteLock(!on)) return sipcErrNone;
    hap.enabled = on;
    updateConfigOption(hapName(), "enabled", on);
    return sipcErrNone;
}

SipcStatus hapGetAmplitude(SipcHandleStruct*, const char*, int* value, void*) {
    *value = hap.amplitude;
    return sipcErrNone;
}

SipcStatus hapSetAmplitude(SipcHandleStruct*, const char*, int value, void*) {
    if (value < 0 || value > 3) return kRefused;
    if (!hapWriteAmplitude(value)) return sipcErrNone;
    hap.amplitude = value;
    plog_info("def:module:%s:amplitude: %d", hapName(), value);
    updateConfigOption(hapName(), "amplitude", value);
    return sipcErrNone;
}

}  // namespace

extern "C" {

int module_init(DeviceModuleContext* context, SipcHandleStruct* handle, const char*, ...) {
    hap.context = context;
    hap.handle = handle;
    hap.enabled = 1;
    hap.fd = devmodule_open(context, "/dev/haptic");
    if (hap.fd < 0) return -1;
    // The waveform must be read before the properties are registered, because hapSetAmplitude
    // sends its remaining bytes back.
    if (ioctl(hap.fd, kHapticGetWave, hap.wave) < 0) {
        plog_error("def:module:%s:Error getting waveform", hapName());
        return -1;
    }
    hap.amplitude = 2;
    const char* names[] = {"hapticEnable", "hapticAmplitude"};
    SipcStatus st = SipcRegisterIntProperty(handle, names[0], hapGetEnable, hapSetEnable, nullptr);
    // Index of the name whose registration failed, or -1 when neither did; it picks the name for
    // the log line.
    int failed = st != sipcErrNone ? 0 : -1;
    if (st == sipcErrNone) {
        st = SipcRegisterIntProperty(handle, names[1], hapGetAmplitude, hapSetAmplitude, nullptr);
        if (st != sipcErrNone) failed = 1;
    }
    if (failed >= 0) {
        plog_error("def:module:%s:Error creating sipc prop:%s Error: %s", hapName(), names[failed],
                   SipcGetErrorString(st));
        return -1;
    }
    hap.amplitude = devmodule_option(context, "amplitude", 2);
    // A stored level outside the table, such as 7, is replaced by 2 and saved back before it can
    // be used as an index.
    if (hap.amplitude < 0 || hap.amplitude > 3) {
        hap.amplitude = 2;
        updateConfigOption(hapName(), "amplitude", 2);
    }
    hap.enabled = devmodule_option(context, "enabled", 1) ? 1 : 0;
    hapWriteAmplitude(hap.amplitude);
    hapWriteLock(!hap.enabled);
    return 0;
}

int module_onevent(unsigned event) {
    // The stored option is not touched, so this lock lasts only until the next enable or
    // module_init.
    if (event == 3 && hapWriteLock(1)) hap.enabled = 0;
    return 0;
}

int module_close(void) {
    if (hap.fd < 0) return 0;
    // The properties go before the descriptor is closed, so their callbacks are withdrawn while it
    // is still valid.
    SipcUnregisterProperty(hap.handle, "hapticEnable", nullptr);
    SipcUnregisterProperty(hap.handle, "hapticAmplitude", nullptr);
    close(hap.fd);
    hap.fd = -1;
    return 0;
}

}  // extern "C"
