// The logLevel and logMask messaging properties and the per-service level files.
#include <errno.h>
#include <unistd.h>

#include <cstring>

#include "durable_file.h"
#include "plog.h"
#include "plog_properties.h"
#include "sipc_caller.h"
#include "testroot.h"

namespace {

// Bound by PlogInitLogProperties and read by the property handlers without a null test, so that
// call has to come first. There is one pointer per process: a later call with another word
// redirects the handlers of every handle.
uint32_t* g_process_log_mask = nullptr;
PlogMaskChangedCallback g_mask_changed_callback = nullptr;

constexpr size_t kLevelTextSize = 217;
constexpr size_t kMaskTextSize = 16;
constexpr const char* kLevelDir = "/var/local/logLevel.conf/";

// A service name that stays a single file name inside the level folder.
bool safeFileName(const char* service) {
    // A slash, "." or ".." would lead out of the level folder or name a folder, and an empty name
    // would leave just the folder's path.
    return service && *service && !strchr(service, '/') && strcmp(service, ".") != 0 &&
           strcmp(service, "..") != 0;
}

bool levelFilePath(const char* service, char* buffer, size_t size) {
    char wanted[512];
    int n = snprintf(wanted, sizeof wanted, "%s%s", kLevelDir, service);
    // A result that does not fit is refused, because a shortened path would name a different file.
    if (n < 0 || static_cast<size_t>(n) >= sizeof wanted) return false;
    return qz_device_path(wanted, buffer, size) != nullptr;
}

// Where the bus names callers, only the process's own user and root may change its verbosity;
// a bus that cannot name them lets every caller change it.
bool callerMayChange(SipcHandleStruct* handle) {
    return sipccaller::isRootOrOwnUser(handle);
}

// The word is stored first, so the callback already finds the new mask in place. Only a mask with
// the persistent bit reaches the file: p_info, 0x8fff0000, is written, while info, 0xfff0000,
// leaves an earlier file as it is, and that one is read at the next start.
void applyMask(SipcHandleStruct* handle, uint32_t mask) {
    *g_process_log_mask = mask;
    if (mask & PLOG_PERSISTENT) {
        const char* service = SipcGetServiceName(handle);
        if (service) update_logLevel_configfile(service, mask);
    }
    if (g_mask_changed_callback) g_mask_changed_callback(mask);
}

}  // namespace

namespace plog_detail {

SipcStatus getLogLevel(SipcHandleStruct*, const char*, char* buffer, size_t* size, void*) {
    // Puts the needed size in *size before failing, so the caller can learn how large a buffer to
    // bring.
    if (*size < kLevelTextSize) {
        *size = kLevelTextSize;
        return sipcErrBufferTooSmall;
    }
    const char* name = "unknown";
    for (const LevelMaskEntry* e = level_mask_map; e->name; ++e) {
        // Only an exact match gets a name; a mask set through logMask that equals no table entry
        // reads as "unknown".
        if (e->mask == *g_process_log_mask) {
            name = e->name;
            break;
        }
    }
    snprintf(buffer, kLevelTextSize,
             "Current log level=%s\n(Possible transient levels: all, perf, debug[9-0], info, "
             "warn, error, crit, none)\n(Possible persistent levels: p_all, p_perf, "
             "p_debug[0-9], p_info, p_warn, p_error, p_crit, p_none)",
             name);
    return sipcErrNone;
}

// The caller is checked before the value is looked at. Names must match the table exactly,
// including case, and an unknown name changes nothing.
SipcStatus setLogLevel(SipcHandleStruct* handle, const char*, const char* value, void*) {
    if (!callerMayChange(handle)) return sipcErrAccessNotAllowed;
    if (!value) return sipcErrInvalidArg;
    for (const LevelMaskEntry* e = level_mask_map; e->name; ++e) {
        if (strcmp(e->name, value) == 0) {
            applyMask(handle, e->mask);
            return sipcErrNone;
        }
    }
    return sipcErrInvalidArg;
}

SipcStatus getLogMask(SipcHandleStruct*, const char*, char* buffer, size_t* size, void*) {
    if (*size < kMaskTextSize) {
        *size = kMaskTextSize;
        return sipcErrBufferTooSmall;
    }
    // Always ten characters and the terminator, which fits the 16 bytes: info reads as 0x0fff0000.
    snprintf(buffer, kMaskTextSize, "0x%08x", *g_process_log_mask);
    return sipcErrNone;
}

}  // namespace plog_detail

namespace {

// Returns -1 for anything that is not a hex digit; this includes the terminating zero, which ends
// the loop in setLogMask.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

namespace plog_detail {

SipcStatus setLogMask(SipcHandleStruct* handle, const char*, const char* value, void*) {
    if (!callerMayChange(handle)) return sipcErrAccessNotAllowed;
    if (!value) return sipcErrInvalidArg;
    const char* p = value;
    if (strlen(value) > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    uint32_t mask = 0;
    bool any = false;
    // Each digit moves the earlier ones up by four bits, so "1f" gives 1 and then 0x1f. With more
    // than eight digits, only the last eight remain in the 32 bits.
    for (int d; (d = hexDigit(*p)) >= 0; ++p) {
        mask = (mask << 4) | static_cast<uint32_t>(d);
        any = true;
    }
    // Without this test a text with no digits would count as mask 0 and switch logging off.
    if (!any) return sipcErrInvalidArg;
    applyMask(handle, mask);
    return sipcErrNone;
}

}  // namespace plog_detail

namespace {

// Writes the word directly instead of through applyMask, so reading a stored level neither
// rewrites the file nor runs the callback. When the file is missing or holds no number, the word
// keeps the host's value.
void readLevelFile(const char* service) {
    char path[4096];
    if (!safeFileName(service) || !levelFilePath(service, path, sizeof path)) return;
    FILE* f = fopen(path, "r");
    if (!f) {
        // Saved at once, since the calls made for logging may change errno.
        int err = errno;
        plog_debug(0, "def:plog_sipc::logLevel config file is not present for %s - Error: %s",
                   service, strerror(err));
        return;
    }
    unsigned int mask = 0;
    if (fscanf(f, "%x", &mask) == 1) *g_process_log_mask = mask;
    fclose(f);
}

}  // namespace

using namespace plog_detail;

extern "C" {

int PlogInitLogProperties(SipcHandleStruct* handle, uint32_t* mask) {
    // Bound before the registrations, because the handlers and readLevelFile all go through this
    // pointer.
    g_process_log_mask = mask;
    SipcStatus st =
        SipcRegisterStringProperty(handle, "logLevel", getLogLevel, setLogLevel, nullptr);
    if (st != sipcErrNone) {
        plog_error("def:pl01:status=%d:Could not register string property: %s", st, "logLevel");
        return 1;
    }
    st = SipcRegisterStringProperty(handle, "logMask", getLogMask, setLogMask, nullptr);
    if (st != sipcErrNone) {
        plog_error("def:pl02:status=%d:Could not register string property: %s", st, "logMask");
        return 1;
    }
    const char* service = SipcGetServiceName(handle);
    if (service) readLevelFile(service);
    return 0;
}

void PlogSetMaskedChangedCallback(PlogMaskChangedCallback callback) {
    g_mask_changed_callback = callback;
}

// The level file is replaced whole, so that the next start reads the old mask or the new one.
void update_logLevel_configfile(const char* service, uint32_t mask) {
    char path[4096];
    // Stays in place when the name or path is refused, so that case is logged as an error just
    // like a failed write.
    int err = EINVAL;
    if (safeFileName(service) && levelFilePath(service, path, sizeof path)) {
        char text[16];
        // A 32-bit mask takes at most eight hex digits, so it fits the 16 bytes; readLevelFile
        // reads the same format back.
        int length = snprintf(text, sizeof text, "%x", mask);
        err = qz_replace_file(path, text, static_cast<size_t>(length), 0666, 0);
    }
    if (err != 0)
        plog_error("def:plog_sipc::Error writing logLevel for %s - Error: %s",
                   service ? service : "(null)", strerror(err));
}

}  // extern "C"
