// Power decisions read from device files named by the daemon's configuration keys: charging,
// dock, hall sensor, USB, wake sources, real-time clock alarms, governor, log sync, input lock.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <testroot.h>
#include <unistd.h>

#include <string>

#include "powerkit.h"
#include "powerkit_log.h"

namespace {

constexpr const char* kPowerdKeys = "system/daemon/powerd/";
constexpr const char* kDefaultLogSync = "/usr/sbin/logwheel";

// The value of a configuration key, empty when missing or empty.
std::string powerKey(const char* key) {
    if (!myKrConfig) return "";
    const KrKey* k = krLookupByName(myKrConfig, (std::string(kPowerdKeys) + key).c_str());
    if (!k || krKeyValueSize(k) < 2) return "";
    const char* value = krKeyString(k);
    return value ? value : "";
}

// The first byte of a file, or 0 when it cannot be read.
char firstByte(const std::string& path) {
    char byte = 0;
    int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    if (read(fd, &byte, 1) != 1) byte = 0;
    close(fd);
    return byte;
}

int intFromKeyFile(const char* key, const char* errorLine) {
    int value = 0;
    if (util_read_int_from_file(powerKey(key).c_str(), &value) != 0) {
        plog_error("%s", errorLine);
        return 0;
    }
    return value;
}

FILE* openForWriting(const std::string& path, const char* mode) {
    FILE* file = path.empty() ? nullptr : fopen(path.c_str(), mode);
    if (!file) plog_error("def:fo:fname=%sn errno=%d:Failed to open file", path.c_str(), errno);
    return file;
}

bool fileExists(const std::string& path) {
    return !path.empty() && access(path.c_str(), F_OK) == 0;
}

// Writes the whole word to a lock file opened for writing only; false on failure.
bool prv_change_lock_setting(const char* file, const char* word) {
    std::string path = qzDevicePath(file);
    int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0) {
        plog_error("def:fo:fname=%sn errno=%d:Failed to open file", path.c_str(), errno);
        return false;
    }
    size_t length = strlen(word);
    bool ok = write(fd, word, length) == static_cast<ssize_t>(length);
    close(fd);
    if (!ok) {
        plog_error("def:fw:fname=%s:Failed to write to file", path.c_str());
        POWERKIT_TRACE("util", "Failed to write %s to %s", word, path.c_str());
    }
    return ok;
}

}  // namespace

extern "C" {

int util_is_charging(int secondary) {
    return intFromKeyFile(secondary ? "sys_secondary_batt_charging" : "SYS_CHARGING_FILE",
                          "def:powerutil:error while querying charging file:");
}

int util_is_docked(void) {
    return intFromKeyFile("sys_secondary_batt_dock_det",
                          "def:powerutil:error while querying dock detect file:");
}

int hall_get_state(void) {
    return firstByte(powerKey("SYS_HALL_DETECT")) == '1' ? 1 : 0;
}

int util_has_home_wake(void) {
    char byte = firstByte(qzDevicePath("/sys/devices/platform/Ollam-button/Ollam_wakeup_enable"));
    return byte != 0 && byte != '0' ? 1 : 0;
}

int is_boot_after_silent_ota(void) {
    if (fileExists(qzDevicePath("/var/local/system/BOOT_AFTER_SILENT_UPDATE"))) return 1;
    int value = 0;
    if (ipc_get_int_property("com.vexo33.ota", "isBootAfterSilentOTA", &value) != 0) return 0;
    return value;
}

int util_is_usb_configured(void) {
    std::string ignore = powerKey("IG_USB_SYSFS"), noTransitions = powerKey("NO_TRANSITIONS");
    bool hasIgnore = fileExists(ignore), hasNoTransitions = fileExists(noTransitions);
    if (hasIgnore || hasNoTransitions) {
        if (!hasIgnore) {
            int fd = ignore.empty() ? -1 : open(ignore.c_str(), O_WRONLY | O_CREAT, 0600);
            if (fd < 0)
                plog_error("def:fo:fname=%sn errno=%d:Failed to open file", ignore.c_str(), errno);
            else
                close(fd);
        }
        return 0;
    }
    std::string online = powerKey("SYS_USB_FS_ONLINE");
    int fd = online.empty() ? -1 : open(online.c_str(), O_RDONLY);
    if (fd < 0) {
        plog_error("def:usbfs:errno=%d:Failed to open sys entry for USB FS ONLINE", errno);
        return 0;
    }
    char byte = 0;
    bool one = read(fd, &byte, 1) == 1 && byte == '1';
    close(fd);
    return one ? 1 : 0;
}

int util_get_rtc_epoch_time(long long* seconds) {
    FILE* file = openForWriting(powerKey("SYS_RTC_EPOCH_TIME"), "r");
    if (!file) return 1;
    if (fscanf(file, "%lld", seconds) != 1) *seconds = 0;
    fclose(file);
    return 0;
}

int util_set_rtc_wakeup(int seconds) {
    FILE* file = openForWriting(powerKey("SYS_RTC_WAKEUP"), "w");
    if (!file) return 1;
    fprintf(file, "%d", seconds);
    fclose(file);
    return 0;
}

int util_set_wakealarm(long long when) {
    FILE* file = openForWriting(powerKey("SYS_RTC_WAKEALARM"), "w");
    if (!file) return 1;
    fprintf(file, "%lld", when);
    fclose(file);
    return 0;
}

int util_set_cpufreq_gov(const char* governor) {
    std::string forbid = powerKey("cpufreq_do_not_change");
    if (!forbid.empty() && atoi(forbid.c_str()) != 0) {
        POWERKIT_TRACE("util", "cpufreq_do_not_change set.  Not setting %s",
                       governor ? governor : "");
        return 0;
    }
    POWERKIT_TRACE("util", "About to set governor to %s", governor ? governor : "");
    return util_write_file(powerKey("CPUFREQ_GOV_PROC").c_str(), governor);
}

void util_sync_logs(void) {
    POWERKIT_TRACE("util", "Starging log sync before suspend");
    std::string command = powerKey("log_sync_command");
    if (command.empty()) command = kDefaultLogSync;
    int status = system(command.c_str());
    if (status != 0) {
        plog_warn("def:slog::Failed to sync logs");
        return;
    }
    POWERKIT_TRACE("util", "Finished syncing logs before suspend");
}

int input_lock(void) {
    int failed = 0;
    if (device_has_fiveway() && !prv_change_lock_setting("/proc/fiveway", "lock")) {
        plog_error("def:inlock:type=%s:%s lock failed", "fiveway", "fiveway");
        ++failed;
    }
    if (device_has_accelerometer() && !prv_change_lock_setting("/proc/accelerometer", "lock")) {
        plog_error("def:inlock:type=%s:%s lock failed", "acclerometer", "acclerometer");
        ++failed;
    }
    return failed;
}

int input_unlock(void) {
    int failed = 0;
    if (device_has_fiveway() && !prv_change_lock_setting("/proc/fiveway", "unlock")) {
        plog_error("def:inulock:type=%s:%s unlock failed", "Failed to unlock fiveway",
                   "Failed to unlock fiveway");
        ++failed;
    }
    if (device_has_accelerometer() && !prv_change_lock_setting("/proc/accelerometer", "unlock")) {
        plog_error("def:inulock:type=%s:%s unlock failed", "Failed to unlock accelerometer",
                   "Failed to unlock accelerometer");
        ++failed;
    }
    return failed;
}

}  // extern "C"
