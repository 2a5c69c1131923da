// The framework's log lines: "<L> <APP_ID>:<event>:<text>:" to the system log, each written
// only when the process log mask enables its level.
#pragma once

#include <syslog.h>

#include "webapputil/HostSymbols.h"

namespace quorin::qwa::util {

constexpr uint32_t kLogError = 0x2000000u;
constexpr uint32_t kLogWarn = 0x1000000u;
constexpr uint32_t kLogInfo = 0x800000u;
constexpr uint32_t kLogDebug = 0x8000u;

inline const char* appId() {
    // A null pointer must not reach the %s in the log format.
    return APP_ID != nullptr ? APP_ID : "";
}

}  // namespace quorin::qwa::util

// The format must be a string literal, since it is joined to its neighbours at compile time.
// Arguments are evaluated only when the bit is set, so they must have no needed side effects. With
// APP_ID "app", QWA_LOG_E("load", "code %d", 5) writes "E app:load:code 5:".
#define QWA_LOG_LINE_(bit, priority, letter, event, format, ...)                               \
    do {                                                                                       \
        if ((g_vexo33_log_mask & (bit)) != 0)                                                  \
            syslog(priority, letter " %s:%s:" format ":", ::quorin::qwa::util::appId(), event, \
                   ##__VA_ARGS__);                                                             \
    } while (0)

#define QWA_LOG_E(event, format, ...) \
    QWA_LOG_LINE_(::quorin::qwa::util::kLogError, LOG_ERR, "E", event, format, ##__VA_ARGS__)
#define QWA_LOG_W(event, format, ...) \
    QWA_LOG_LINE_(::quorin::qwa::util::kLogWarn, LOG_WARNING, "W", event, format, ##__VA_ARGS__)
#define QWA_LOG_I(event, format, ...) \
    QWA_LOG_LINE_(::quorin::qwa::util::kLogInfo, LOG_NOTICE, "I", event, format, ##__VA_ARGS__)
#define QWA_LOG_D(event, format, ...) \
    QWA_LOG_LINE_(::quorin::qwa::util::kLogDebug, LOG_DEBUG, "D", event, format, ##__VA_ARGS__)
