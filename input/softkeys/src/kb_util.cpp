// Shared helpers of the keyboard library: performance marks, device paths, owned texts, and the
// timer seam.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kb_internal.h"
#include "kb_timers.h"

namespace kb {

// Provides the small services the rest of the library leans on: clocks, bounded path formatting,
// file and language checks, idle scheduling and replacement of owned strings. File checks pass
// through devicePath just before touching the disk, so callers give plain device paths.
TimeoutAdder addTimeout = g_timeout_add;

void PerfMark::mark(const char* name) const {
    struct timeval now;
    gettimeofday(&now, nullptr);
    // The microsecond part may be negative and still adds up: from 10.9 s to 12.1 s gives 2000 -
    // 800 = 1200 ms.
    long long delay = (now.tv_sec - start_.tv_sec) * 1000LL + (now.tv_usec - start_.tv_usec) / 1000;
    plog_perf("def:kb:time=%d.%06d delay=%d:%s", static_cast<int>(start_.tv_sec),
              static_cast<int>(start_.tv_usec), static_cast<int>(delay), name);
}

long long nowMs() {
    struct timeval now;
    gettimeofday(&now, nullptr);
    return now.tv_sec * 1000LL + now.tv_usec / 1000;
}

bool formatPath(std::string& out, const char* format, ...) {
    char buffer[KB_PATH_MAX];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0 || n >= KB_PATH_MAX) {
        // Keeps the cut-off text for a log line; the false result tells callers not to open it.
        out.assign(buffer, n < 0 ? 0 : strnlen(buffer, sizeof buffer));
        return false;
    }
    out.assign(buffer, static_cast<size_t>(n));
    return true;
}

std::string devicePath(const std::string& path) {
    return qzDevicePath(path);
}

bool fileExists(const std::string& path) {
    return access(devicePath(path).c_str(), F_OK) == 0;
}

bool languageCodeIsSafe(const char* language) {
    // 255 is the usual length limit of one path component.
    if (!language || !*language || strlen(language) > 255) return false;
    for (const char* p = language; *p; ++p) {
        char c = *p;
        bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    struct stat info;
    std::string dir = devicePath(std::string("/usr/share/keyboard/") + language);
    return stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int multitouch() {
    // The address test covers a process that does not define the flag.
    return &g_is_multitouch_supported ? g_is_multitouch_supported : 0;
}

namespace {

gboolean surroundIdle(gpointer) {
    ipc_get_surround();
    return FALSE;
}

}  // namespace

void scheduleSurround() {
    g_idle_add(surroundIdle, nullptr);
}

void replaceText(char** field, const char* value) {
    Lock hold;
    // Copied before the free, so value may point into the old text.
    char* copy = value ? strdup(value) : nullptr;
    free(*field);
    *field = copy;
}

}  // namespace kb
