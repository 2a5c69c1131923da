// Device paths of the metrics library, resolved through the test-root seam.
#pragma once

#include <testroot.h>

#include <string>

namespace dmld {

inline std::string devicePath(const std::string& path) {
    return qzDevicePath(path);
}

constexpr const char* kLogDir = "/var/log/";
constexpr const char* kArchiveDir = "/var/local/log/";
constexpr const char* kTempSuffix = ".dmld_temp";
constexpr const char* kLogwheelLock = "/var/lock/logwheel_lock";
constexpr const char* kPurgeLimitFile = "/var/local/purgelimit";
constexpr const char* kSyslogPidFile = "/var/run/syslog-ng.pid";
constexpr const char* kDebugLogDir = "/var/tmp/root/dmld_debug_logs";
constexpr const char* kLatestBatchCopy = "/var/tmp/root/latest_metrics_batch";
constexpr const char* kPreGmMarker = "/PRE_GM_DEBUGGING_FEATURES_ENABLED__REMOVE_AT_GMC";
constexpr const char* kSerialFile = "/proc/usid";

// Debug mode: any verbose bit of the log mask is on.
bool debugMode();
// Base name of the live log of an upload type ("metrics_generic" for types without their own).
const char* baseNameOf(int type);

}  // namespace dmld
