// The extractor bridge: finds the extractor registered for the event's file pattern in the
// application registry and sets the event on that extractor's messaging service.
#include "extractbridge.h"

#include <plog.h>
#include <registry.h>
#include <sipc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// An event is turned into one line of text and set as a string property named add, delete or
// update on another process's messaging service. The service is looked up first; only when one is
// found is the bridge's own handle opened, used and closed again within the same call. The helpers
// share that handle through a global, so sending depends on a successful open before it. Failures
// come back as 1.
constexpr const char* kBridgeService = "com.vexo33.extractor.bridge";
constexpr int kOpenAttempts = 5;

// The handle of the call in progress; calls do not overlap.
SipcHandleStruct* g_bridgeHandle = nullptr;

// The first text of a registry answer.
std::string firstOf(RegStringList list) {
    // The text is copied before the list is freed. A null or empty list gives an empty string,
    // which callers treat as no answer.
    std::string out = list && *list ? list : "";
    free(list);
    return out;
}

// The messaging service of the extractor for a content id; empty when there is none.
std::string targetService(const std::string& contentId) {
    // Two lookups lead to the service: content id to handler id, then handler id to its sipcId
    // property. For example "GL:*.full" may give "com.ext.full" and that "com.vexo33.fullext". A
    // failure in either leaves the service empty, and the registry is closed on both paths.
    RegHandle* registry = nullptr;
    if (RegOpenRegistry(&registry) != 0 || !registry) return {};
    std::string service;
    RegStringList handler = nullptr;
    if (RegGetDefaultHandlerIdFor(registry, contentId.c_str(), "extractor", &handler) == 0) {
        const std::string handlerId = firstOf(handler);
        RegStringList value = nullptr;
        // The property is asked for only with a non-empty handler id. Otherwise value is still
        // null, and freeing it does nothing.
        if (!handlerId.empty() &&
            RegGetPropertyValue(registry, handlerId.c_str(), "sipcId", &value) == 0)
            service = firstOf(value);
        else
            free(value);
    } else {
        free(handler);
    }
    RegCloseRegistry(registry);
    return service;
}

// Tries up to five times with a one-second sleep between tries, so a call can block for four
// seconds of sleep plus the time of the opens. The retries logged count down from 4 to 1, and the
// fifth failure is logged as critical.
bool openBridge() {
    SipcStatus status = 0;
    for (int attempt = 1; !g_bridgeHandle && attempt <= kOpenAttempts; ++attempt) {
        g_bridgeHandle = SipcOpenEx(kBridgeService, &status);
        // A duplicate service name also ends the loop, because waiting is meant for other errors.
        // The result then depends on whether a handle came back with it.
        if (status == sipcErrNone || status == sipcErrDupServiceName) break;
        if (g_bridgeHandle) {
            // A handle that came with an error is closed and nulled; left set, it would end the
            // loop and be taken for success.
            SipcClose(g_bridgeHandle);
            g_bridgeHandle = nullptr;
        }
        if (attempt < kOpenAttempts) {
            plog_info(
                "extractorBridge:SIPC_OPEN_BRIDGE:retries=%d,sleep=%d:Waiting for CVM bridge "
                "(sec).",
                kOpenAttempts - attempt, 1);
            sleep(1);
        } else {
            plog_crit("extractorBridge:SIPC_INIT_FAILED:lastStatus=%d,msg=%s:failed to open Sipc",
                      static_cast<int>(status), SipcGetErrorString(status));
        }
    }
    return g_bridgeHandle != nullptr;
}

// Needs g_bridgeHandle to be open, so it is called only after openBridge() has returned true.
SipcStatus send(const std::string& service, const char* property, const std::string& scanData) {
    return SipcSetStringProperty(g_bridgeHandle, service.c_str(), property, scanData.c_str());
}

bool fileExists(const std::string& path, const char* logPath) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) return true;
    // errno is saved at once, since the calls made while logging may change it.
    const int err = errno;
    plog_error("extractorBridge:statErr:errno=%d,msg=%s,path=%s:", err, plog_errno_name(err),
               logPath);
    return false;
}

// Falls back to delete and then add, with the same data, only when the service has no update
// property. The add is skipped if the delete fails, and the status returned is that of the last
// send. Timeouts and other errors are logged and returned without a second try.
SipcStatus sendUpdate(const std::string& service, const std::string& scanData,
                      const char* logPath) {
    SipcStatus status = send(service, "update", scanData);
    if (status == sipcErrNoSuchProp) {
        plog_error(
            "extractorBridge:SipcCallFailed:code=%d,path=%s:Extractor does not support "
            "SCANNER_UPDATE! Retrying with DELETE and ADD.",
            static_cast<int>(status), logPath);
        status = send(service, "delete", scanData);
        if (status != 0) {
            plog_error(
                "extractorBridge:SipcCallFailed:code=%d,path=%s:Extractor failed both "
                "SCANNER_UPDATE and SCANNER_DELETE!",
                static_cast<int>(status), logPath);
        } else if ((status = send(service, "add", scanData)) != 0) {
            plog_error(
                "extractorBridge:SipcCallFailed:code=%d,path=%s:Extractor failed both "
                "SCANNER_UPDATE and SCANNER_ADD!",
                static_cast<int>(status), logPath);
        }
    } else if (status == sipcErrTimedOut) {
        plog_error(
            "extractorBridge:SipcCallFailed:code=%d,path=%s:SipcSetStringProperty timed out!",
            static_cast<int>(status), logPath);
    } else if (status != 0) {
        plog_error(
            "extractorBridge:SipcCallFailed:code=%d,path=%s:SipcSetStringProperty error (code)",
            static_cast<int>(status), logPath);
    }
    return status;
}

int forward(const scanner_event* event, const std::string& path, const char* logPath,
            const std::string& service, const std::string& scanData) {
    SipcStatus status = 0;
    switch (event->kind) {
        case 1:
            // No file check here: the file of a delete event is normally gone already.
            status = send(service, "delete", scanData);
            break;
        case 0:
            if (!fileExists(path, logPath)) return 1;
            status = send(service, "add", scanData);
            break;
        case 2:
            if (!fileExists(path, logPath)) return 1;
            status = sendUpdate(service, scanData, logPath);
            break;
        default:
            // Other kinds count as handled and nothing is sent.
            return 0;
    }
    if (status != 0) {
        plog_error(
            "extractorBridge:SipcCallFailed:code=%d,path=%s:Scanner could not reach extractor and "
            "may retry later!",
            static_cast<int>(status), logPath);
        return 1;
    }
    return 0;
}

}  // namespace

extern "C" int extract_bridge(const scanner_event* event, void*) {
    if (!event) return 1;
    char* joined = concat_path_file(event->directory, event->fileName);
    char* logPath = joined ? crc_or_dup_string(joined) : nullptr;
    // glob is checked together with the two allocations because both the content id and the data
    // line are built from it. Freeing a null pointer is harmless, so one exit serves all cases.
    if (!joined || !logPath || !event->glob) {
        plog_error("extractorBridge:OUT_OF_MEMORY:glob=%s:", event->glob ? event->glob : "");
        free(joined);
        free(logPath);
        return 1;
    }
    const std::string path = joined;
    free(joined);
    const std::string contentId = std::string("GL:") + event->glob;
    // The form is glob, uuid, path, joined by colons: "*.full:u1:/books/a.full". A null uuid
    // leaves its field empty but keeps both colons, as in "*.full::/books/a.full".
    const std::string scanData =
        std::string(event->glob) + ":" + (event->uuid ? event->uuid : "") + ":" + path;
    // The lookup comes before the kind is examined, so a pattern without a service gives 1 even
    // for kinds that forward() would ignore.
    const std::string service = targetService(contentId);
    int result = 1;
    if (!service.empty()) {
        plog_debug(0, "extractorBridge:bridgeEntry:scanData=%s:", scanData.c_str());
        if (openBridge()) result = forward(event, path, logPath, service, scanData);
    }
    free(logPath);
    // The handle is closed and nulled after each event, since openBridge() would otherwise skip
    // its loop and reuse a closed handle.
    if (g_bridgeHandle) SipcClose(g_bridgeHandle);
    g_bridgeHandle = nullptr;
    return result;
}

extern "C" int load_bridge(scanner_extract_fn* extract, void** userData) {
    // Either output may be null. No user data is needed, as extract_bridge ignores that argument.
    if (extract) *extract = extract_bridge;
    if (userData) *userData = nullptr;
    return 0;
}
