// Change events of the catalog: the coalescing "updated" notifier, the scan-time delay, and the
// saved "db_changed" event sent once the application framework has started.
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "ccat_internal.h"
#include "durable_file.h"

namespace {

// The monotonic clock is used so that setting the wall clock neither stretches nor skips a delay.
// The result counts only when *ok is true; 2 s and 500000000 ns give 2500000.
int64_t monotonicMicros(bool* ok) {
    timespec now{};
    *ok = clock_gettime(CLOCK_MONOTONIC, &now) == 0;
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// A clockMicros set in the notifier takes the place of the system clock, and must report through
// ok in the same way.
int64_t nowMicros(const ccat::ChangeNotifier& notifier, bool* ok) {
    return notifier.clockMicros ? notifier.clockMicros(ok) : monotonicMicros(ok);
}

// Waits for the pipe: without limit, or at most until nextAllowed. 1 readable, 0 timed out,
// -1 failed.
int waitForNotice(const ccat::ChangeNotifier& notifier, bool pending, int64_t nextAllowed) {
    const int fd = notifier.readFd;
    // A negative timeout makes poll wait without limit, which is right while no event is owed.
    int timeoutMs = -1;
    if (pending) {
        bool ok = false;
        const int64_t now = nowMicros(notifier, &ok);
        if (!ok)
            plog_error("sn:cgerr:errno=%d(%s):clock_gettime() failed", errno,
                       plog_errno_name(errno));
        // When the clock fails or the time has already passed, nothing remains and poll returns at
        // once.
        const int64_t remaining = ok && nextAllowed > now ? nextAllowed - now : 0;
        // Rounded up to whole milliseconds: 2500 microseconds wait 3 ms, and 1 microsecond waits 1
        // ms. Rounding down would wake the thread early and make it spin with a timeout of 0 until
        // the time came.
        timeoutMs = static_cast<int>((remaining + 999) / 1000);
    }
    pollfd entry{fd, POLLIN, 0};
    int n = poll(&entry, 1, timeoutMs);
    if (n < 0) {
        if (timeoutMs < 0)
            plog_error("sn:selerr:errno=%d(%s),nfds=%d,timeout=NULL:select() failed", errno,
                       plog_errno_name(errno), fd + 1);
        else
            plog_error("sn:selerr:errno=%d(%s),nfds=%d,timeout=%ld.%06ld:select() failed", errno,
                       plog_errno_name(errno), fd + 1, static_cast<long>(timeoutMs / 1000),
                       static_cast<long>(timeoutMs % 1000) * 1000);
        return -1;
    }
    return n > 0 ? 1 : 0;
}

// Reads what arrived; true when at least one notice did, false on an error or end of input.
bool drainNotices(int fd) {
    // The bytes carry no meaning; only their arrival counts. If more than 128 are waiting, the
    // next poll returns at once, and the rest are merged into the event already pending.
    char buffer[128];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno != EINTR)
        plog_error("sn:readerr:errno=%d(%s):read() failed", errno, plog_errno_name(errno));
    return n > 0;
}

}  // namespace

namespace ccat {

// Sends the first notice at once and merges those that follow. With a delay of 3 s, a notice at 10
// s is sent and sets nextAllowed to 13 s; notices at 11 s and 12 s become one event at 13 s. The
// notifier must live until the thread has returned.
void* changeNotifierMain(void* data) {
    auto* notifier = static_cast<ChangeNotifier*>(data);
    bool pending = false;
    int64_t nextAllowed = 0;
    for (;;) {
        const int ready = waitForNotice(*notifier, pending, nextAllowed);
        // Looked at only after a wait, so with nothing pending the thread notices it only when the
        // pipe wakes it. An event still pending at that time is not sent.
        if (notifier->stopping.load()) return nullptr;
        if (ready < 0) continue;
        if (ready > 0) {
            if (!drainNotices(notifier->readFd)) {
                if (errno == EINTR) continue;
                // The write end is gone: the service is being torn down.
                usleep(10000);
                continue;
            }
            pending = true;
        }
        if (!pending) continue;
        bool ok = false;
        int64_t now = nowMicros(*notifier, &ok);
        if (!ok) {
            plog_error("sn:cgerr2:errno=%d(%s):clock_gettime() failed", errno,
                       plog_errno_name(errno));
            // Without a clock reading the event counts as due, so it goes out early rather than
            // being held back for good.
            now = nextAllowed;
        }
        if (now < nextAllowed) continue;
        SipcStatus status = SipcCreateAndSendEvent(notifier->handle, "updated");
        if (status == 0) {
            pending = false;
            // The delay is read only after a send, so a change made by onScannerEvent takes effect
            // after the next event and does not move a wait already running.
            nextAllowed = now + static_cast<int64_t>(notifier->delaySeconds.load()) * 1000000;
        } else {
            plog_error("sn:lcaseerr:sipcstatus=%d(%s):SipcCreateAndSendEvent() failed",
                       static_cast<int>(status), SipcGetErrorString(status));
        }
    }
    return nullptr;
}

// Spaces the events 10 s apart while a full scan runs and 3 s apart once it finishes. Other event
// names change nothing. The delay is atomic because the notifier thread reads it.
void onScannerEvent(SipcHandleStruct*, const char* eventName, SipcEventHandleStruct*, void* data) {
    auto* notifier = static_cast<ChangeNotifier*>(data);
    if (!eventName || !notifier) return;
    if (strcmp(eventName, "fullScanStart") == 0) notifier->delaySeconds.store(10);
    if (strcmp(eventName, "fullScanFinish") == 0) notifier->delaySeconds.store(3);
}

// Sends the event that db_changed_lua saved: the number on the first line, the metadata on the
// second. Without the file there is nothing to send. The file is removed only after a successful
// send, so a failed one is tried again at the next start of the framework.
void onFrameworkStarted(SipcHandleStruct*, const char*, SipcEventHandleStruct*, void* data) {
    auto* handle = static_cast<SipcHandleStruct*>(data);
    const std::string path = devicePath(kDbChangedFile);
    FILE* file = fopen(path.c_str(), "r");
    if (!file) {
        plog_info("No need to send db_changed event:::");
        return;
    }
    char first[256] = "";
    char metadata[256] = "";
    if (!fgets(first, sizeof first, file)) first[0] = '\0';
    // Reads one line of at most 255 characters, so longer metadata is cut and further lines are
    // not sent. An empty file gives the value 0 and empty metadata.
    if (!fgets(metadata, sizeof metadata, file)) metadata[0] = '\0';
    fclose(file);
    const int value = atoi(first);
    plog_info("Creating db_changed event:Params:db_created:%d, metadata:%s:", value, metadata);
    SipcEventHandleStruct* event = SipcNewEvent(handle, "db_changed");
    if (!event) {
        plog_error("db_changed:lcneerr::SipcNewEvent() failed");
        return;
    }
    SipcStatus status = SipcAddIntParam(event, value);
    if (status != 0) {
        plog_error("db_changed:lcaaiperr:sipcstatus=%d(%s):SipcAddIntParam() failed",
                   static_cast<int>(status), SipcGetErrorString(status));
    } else if ((status = SipcAddStringParam(event, metadata)) != 0) {
        plog_error("db_changed:lcaaiperr:sipcstatus=%d(%s):SipcAddStringParam() failed",
                   static_cast<int>(status), SipcGetErrorString(status));
    } else if ((status = SipcSendEvent(handle, event)) != 0) {
        plog_error("db_changed:lcaseerr:sipcstatus=%d(%s):SipcSendEvent() failed",
                   static_cast<int>(status), SipcGetErrorString(status));
    } else {
        unlink(path.c_str());
    }
    // Reached from every branch after the event was created, so it is freed whether or not it was
    // sent.
    SipcEventFree(event);
}

// Called from Lua, with the context held as the function's first upvalue. It returns no values, so
// the script cannot see whether the event was saved.
int db_changed_lua(lua_State* vm) {
    auto* context = static_cast<CatalogContext*>(lua_touserdata(vm, lua_upvalueindex(1)));
    const int top = lua_gettop(vm);
    const char* metadata = top >= 2 && lua_isstring(vm, 2) ? lua_tostring(vm, 2) : "";
    int value = 0;
    if (top >= 1 && lua_isnumber(vm, top)) value = static_cast<int>(lua_tonumber(vm, top));
    if (strstr(metadata, "icu_update") && context) reindex_icu(context);
    // During a catalog swap the value is 2, whatever the script passed.
    if (g_switching.load()) value = 2;
    // Replaced whole: the event waiting for the framework is the one before or this one.
    const std::string text = std::to_string(value) + " \n" + metadata;
    if (qzReplaceFile(devicePath(kDbChangedFile), text, 0666) != 0) return 0;
    plog_info("Saving db_changed event:Params:db_created:%d, metadata:%s:", value, metadata);
    return 0;
}

}  // namespace ccat
