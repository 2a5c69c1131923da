// The font update screen, the restart alert and its answer, the deferred update at suspend and
// the reboot request.
#include <cjson/cJSON.h>
#include <fcntl.h>
#include <libintl.h>
#include <metricrec.h>
#include <plog.h>
#include <pthread.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>

#include "packinstall_internal.h"

extern "C" int postProcessUpdatePrestepRequestHandle(CpdRequest* request, int status);

namespace {

bool isDialogOpen = false;
// The suspend-time thread's attributes, prepared by sipc_init.
pthread_attr_t suspendThreadAttributes;
bool suspendThreadAttributesReady = false;
std::optional<timespec> g_screenStart;
std::mutex restart_state_mutex;
int restartPendingState = 0;

constexpr const char* kShaltor = "com.vexo33.shaltor";
constexpr const char* kPowerd = "com.vexo33.powerd";

int preventScreensaver(int state) {
    plog_info("def:preventScreensaver:state=%d:Setting PreventScreenSaver property", state);
    SipcStatus status = SipcSetIntProperty(cpd::handle(), kPowerd, "preventScreenSaver", state);
    if (status != 0)
        plog_error("def:preventScreensaver:status: %d:Cannot set the font screen visibility",
                   static_cast<int>(status));
    return static_cast<int>(status);
}

int isShutdownShaltorLoaded() {
    char* value = nullptr;
    SipcStatus status = SipcGetStringProperty(cpd::handle(), kShaltor, "load", &value);
    const int loaded = status == 0 && value && strstr(value, "shutdown") != nullptr;
    if (value) SipcFreeString(value);
    plog_info("def:isShutdownShaltorLoaded:status: %d, sipcstatus: %d:", loaded,
              static_cast<int>(status));
    return loaded;
}

// The screen host's announcement that it loaded the shutdown module.
std::mutex shutdownAnnouncedMutex;
std::condition_variable shutdownAnnouncedChanged;
bool shutdownAnnounced = false;

void onModuleLoaded(SipcHandleStruct*, const char*, SipcEventHandleStruct* event, void*) {
    const char* name = nullptr;
    if (!event || SipcGetStringParam(event, &name) != 0 || !name || strcmp(name, "shutdown") != 0)
        return;
    std::lock_guard<std::mutex> lock(shutdownAnnouncedMutex);
    shutdownAnnounced = true;
    shutdownAnnouncedChanged.notify_all();
}

// Waits until the host announced the module or the guard has passed; true when it did.
bool waitForShutdownAnnouncement(std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::mutex> lock(shutdownAnnouncedMutex);
    return shutdownAnnouncedChanged.wait_until(lock, until, [] { return shutdownAnnounced; });
}

// Without the announcement to listen to, the host's "load" property is read until the guard.
bool pollShutdownLoaded(std::chrono::steady_clock::time_point until) {
    while (std::chrono::steady_clock::now() < until) {
        usleep(200000);
        if (isShutdownShaltorLoaded()) return true;
    }
    return false;
}

int loadShutdownShaltor() {
    plog_info("def:loadShutdownShaltor:Loading shaltor module:");
    {
        std::lock_guard<std::mutex> lock(shutdownAnnouncedMutex);
        shutdownAnnounced = false;
    }
    // The host announces the module once it has loaded it, however busy it is: listen first.
    const SipcStatus listening =
        SipcSubscribeExt(cpd::handle(), kShaltor, "moduleLoaded", onModuleLoaded, nullptr);
    if (listening != 0)
        plog_error("def:loadShutdownShaltor:status: %d:Unable to listen for the loaded module",
                   static_cast<int>(listening));
    SipcStatus status = SipcSetStringProperty(cpd::handle(), kShaltor, "load", "shutdown");
    bool loaded = false;
    if (status == 0) {
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(cpd::screenHostGuardMs.load());
        // A module loaded before is not announced again.
        loaded = isShutdownShaltorLoaded() ||
                 (listening == 0 ? waitForShutdownAnnouncement(until) : pollShutdownLoaded(until));
    }
    if (listening == 0) SipcUnsubscribeExt(cpd::handle(), kShaltor, "moduleLoaded", nullptr);
    if (status != 0) {
        plog_error("def:loadShutdownShaltor:status: %d:Unable to load shutdown module",
                   static_cast<int>(status));
        return static_cast<int>(status);
    }
    if (loaded) return 0;
    plog_error("def:loadShutdownShaltor:status: %d:Shaltor retry count exceeded max limit", 0);
    return 1;
}

int unloadShutdownShaltor() {
    plog_info("def:unloadShutdownShaltor:Unloading shaltor module:");
    SipcStatus status = SipcSetStringProperty(cpd::handle(), kShaltor, "unload", "shutdown");
    if (status != 0)
        plog_error("def:unloadShutdownShaltor:status: %d:Unable to unload shutdown module",
                   static_cast<int>(status));
    return static_cast<int>(status);
}

int setShaltorScreenVisibility(int visible) {
    plog_info("def:setShaltorScreenVisibility:isVisible=%d:", visible);
    SipcStatus status = visible ? SipcCreateAndSendEventWithParameters(cpd::handle(), "showScreen",
                                                                       "%s", "fontupdate")
                                : SipcCreateAndSendEventWithParameters(cpd::handle(), "hideScreen",
                                                                       "%s", "reallyUnmap");
    if (status != 0)
        plog_error(
            "def:setShaltorScreenVisibility:status: %d:Cannot set the font screen visibility",
            static_cast<int>(status));
    return static_cast<int>(status);
}

char* getLanguageName(const char* language) {
    UChar name[256];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getDisplayName(language, nullptr, name, 256, &status);
    if (U_FAILURE(status)) {
        plog_error("def:getLanguageName:errorName:%s:Failed to determine the language code.",
                   u_errorName(status));
        return nullptr;
    }
    char* utf8 = static_cast<char*>(calloc(256, 1));
    if (!utf8) {
        plog_error("def:getLanguageName:size=%d:Failed memory allocation for languageName", 256);
        return nullptr;
    }
    u_strToUTF8(utf8, 255, nullptr, name, length, &status);
    if (U_FAILURE(status)) {
        plog_error("def:getLanguageName:errorName:%s:Error converting the language to UTF8.",
                   u_errorName(status));
        free(utf8);
        return nullptr;
    }
    return utf8;
}

void* readyToSuspendCallbackThread(void* data) {
    const long count = reinterpret_cast<long>(data);
    if (count > 0) {
        pushCpdRequest(createRequest(nullptr, nullptr, CPD_UPDATE_FONT));
        updatePendingRestartState(1);
    } else {
        updatePendingRestartState(0);
    }
    return nullptr;
}

// A JSON text holding the given object; the object is deleted.
std::string printed(cJSON* object) {
    char* text = cJSON_PrintUnformatted(object);
    std::string out = text ? text : "";
    free(text);
    cJSON_Delete(object);
    return out;
}

}  // namespace

std::atomic<int> cpd::screenHostGuardMs{60 * 1000};

extern "C" void updatePendingRestartState(int state) {
    std::lock_guard<std::mutex> lock(restart_state_mutex);
    restartPendingState = state;
}

extern "C" int getPendingRestartState(void) {
    std::lock_guard<std::mutex> lock(restart_state_mutex);
    return restartPendingState;
}

extern "C" int showFontUpdateScreen(void) {
    plog_info("def:showFontUpdateScreen:Creating font_updating file:");
    const std::string marker = cpd::fontUpdateFile();
    int fd = marker.empty() ? -1 : open(marker.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        plog_error("def:showFontUpdateScreen:status: %d:Cannot create font update file", errno);
        return 1;
    }
    close(fd);
    int status = preventScreensaver(1);
    if (status == 0) status = loadShutdownShaltor();
    if (status == 0) status = setShaltorScreenVisibility(1);
    if (status == 0) {
        isDialogOpen = true;
        return 0;
    }
    unloadShutdownShaltor();
    preventScreensaver(0);
    unlink(marker.c_str());
    return status;
}

extern "C" int hideFontUpdateScreen(void) {
    if (isShutdownShaltorLoaded()) {
        setShaltorScreenVisibility(0);
        unloadShutdownShaltor();
    }
    preventScreensaver(0);
    plog_info("def:hideFontUpdateScreen:Remove font_updating file:");
    const std::string marker = cpd::fontUpdateFile();
    if (!marker.empty()) unlink(marker.c_str());
    isDialogOpen = false;
    return 0;
}

extern "C" int SetFontUpdateScreenVisibility(int visible) {
    if (visible) {
        if (isDialogOpen) return 0;
        if (set_fluvan_property("contentPackageUpdatingFontMessage", "hide", nullptr) != 0)
            plog_error("def:set_font_update_window::Unable to throw framework restart alert");
        const int status = showFontUpdateScreen();
        if (status == 0) {
            timespec start{};
            clock_gettime(CLOCK_MONOTONIC, &start);
            g_screenStart = start;
        }
        return status;
    }
    if (!isDialogOpen) return 0;
    hideFontUpdateScreen();
    if (g_screenStart) {
        timespec end{};
        clock_gettime(CLOCK_MONOTONIC, &end);
        const long ms = (end.tv_sec - g_screenStart->tv_sec) * 1000 +
                        (end.tv_nsec - g_screenStart->tv_nsec) / 1000000;
        cpd::recordMetric("FontUpdateScreen", "Duration", static_cast<int>(ms));
        g_screenStart.reset();
    }
    return 0;
}

extern "C" int isActiveApp(const char* appId) {
    char* active = nullptr;
    SipcStatus status =
        SipcGetStringProperty(cpd::handle(), "com.vexo33.appmgrd", "activeApp", &active);
    const int isActive = status == 0 && active && appId && strcmp(active, appId) == 0;
    if (isActive)
        plog_info("def:isActiveAppCheck:Booklet:%s,CurrentBooklet:%s:Active", appId, active);
    else
        plog_info("def:isActiveAppCheck:Booklet:%s,CurrentBooklet:%s:Not Active",
                  appId ? appId : "", active ? active : "");
    if (active) SipcFreeString(active);
    return isActive;
}

extern "C" int displayFluvanAlert(void) {
    for (const char* app :
         {"com.vexo33.booklet.oobe", "com.vexo33.booklet.oobe.tutorial", "com.vexo33.odac",
          "com.vexo33.booklet.periodicals", "com.vexo33.booklet.subscriptions"})
        if (isActiveApp(app)) return 0;
    return 1;
}

extern "C" int set_fluvan_property(const char* alertId, const char* name, const char* language) {
    if (!alertId || !name) return 12;
    // The alert request is built as JSON, so no value can change its shape.
    cJSON* params = cJSON_CreateObject();
    cJSON_AddStringToObject(params, "alertId", alertId);
    cJSON_AddTrueToObject(params, name);
    cJSON_AddStringToObject(params, "replySrc", cpd::kService);
    if (strcmp(name, "show") == 0) {
        char* display = language ? getLanguageName(language) : nullptr;
        cJSON* custom = cJSON_CreateObject();
        cJSON_AddStringToObject(custom, "matchStr", "language");
        cJSON_AddStringToObject(custom, "replaceStr",
                                display ? display : (language ? language : ""));
        free(display);
        cJSON* strings = cJSON_CreateArray();
        cJSON_AddItemToArray(strings, custom);
        cJSON_AddItemToObject(params, "customStrings", strings);
    }
    cJSON* request = cJSON_CreateObject();
    cJSON_AddItemToObject(request, "clientParams", params);
    const std::string text = printed(request);
    if (text.empty()) return 1;
    return static_cast<int>(
        SipcSetStringProperty(cpd::handle(), "com.vexo33.fluvan", "fluvanAlert", text.c_str()));
}

extern "C" int set_title_message(const char* messageId) {
    if (!messageId) return 1;
    cJSON* indicator = cJSON_CreateObject();
    cJSON_AddStringToObject(indicator, "action", "start");
    cJSON_AddStringToObject(indicator, "clientId", cpd::kService);
    cJSON_AddStringToObject(indicator, "text", dgettext("voruvidevedo", messageId));
    cJSON_AddNumberToObject(indicator, "timeout", 8000);
    cJSON* request = cJSON_CreateObject();
    cJSON_AddItemToObject(request, "activityIndicator", indicator);
    const std::string text = printed(request);
    if (text.empty()) return 1;
    return static_cast<int>(SipcSetStringProperty(cpd::handle(), "com.vexo33.chromebar",
                                                  "activityIndicator", text.c_str()));
}

extern "C" int postProcessUpdatePrestepRequestHandle(CpdRequest* request, int status) {
    plog_info("def:postProcessUpdatePrestepRequestHandle:processReqErrCode:%d:", status);
    if (!displayFluvanAlert()) {
        plog_info("def:postProcessUpdatePrestepRequestHandle::Deferring font update to t2 sleep");
        updatePendingRestartState(2);
    } else if (set_fluvan_property("contentPackageUpdatingFontMessage", "show",
                                   request->language) != 0) {
        plog_error("def:set_fluvan_prop::Unable to throw framework restart alert");
    }
    return status;
}

extern "C" SipcStatus prvFluvanCallback(SipcHandleStruct* handle, const char*, const char* value,
                                        void*) {
    if (!value || !cpd::callerTrusted(handle)) return 0;
    if (strcmp(value, "updateRestart") == 0) {
        plog_info("def:prvRestartFramework:AlertResponse: %s:Processing font update restart",
                  value);
        pushCpdRequest(createRequest(nullptr, nullptr, CPD_UPDATE_FONT));
    } else if (strcmp(value, "updateDefer") == 0) {
        plog_info("def:prvRestartFramework::Deferring the framework restart during font update");
        updatePendingRestartState(2);
    }
    return 0;
}

extern "C" void readyToSuspendCallback(SipcHandleStruct*, const char*, SipcEventHandleStruct* event,
                                       void*) {
    plog_info("voruvidevedo:readyToSuspendCallback:restartPendingState=%d:",
              getPendingRestartState());
    int level = -1;
    SipcStatus status = event ? SipcGetIntParam(event, &level) : 1;
    if (status != 0 || level != 1) {
        plog_info("voruvidevedo:readyToSuspendCallback:level=%d,status=%d:", level,
                  static_cast<int>(status));
        return;
    }
    const long count = getVoxInstallState() + readBinCount();
    if (count <= 0 && getPendingRestartState() == 0) return;
    if (SipcSetIntProperty(cpd::handle(), kPowerd, "deferSuspend", 100) != 0) {
        plog_error(
            "voruvidevedo:ReadyToSuspendCallbackFailed:reason=deferSuspendFailed:Could not defer "
            "suspend.");
        return;
    }
    if (getPendingRestartState() == 1) return;
    if (!suspendThreadAttributesReady) return;  // sipc_init prepares them before it subscribes
    pthread_t thread;
    if (pthread_create(&thread, &suspendThreadAttributes, readyToSuspendCallbackThread,
                       reinterpret_cast<void*>(count)) != 0)
        plog_error("voruvidevedo:readyToSuspendCallback:reason=couldNotCreateThread:");
}

int cpd::prepareSuspendThreadAttributes() {
    if (suspendThreadAttributesReady) return 0;
    int status = pthread_attr_init(&suspendThreadAttributes);
    if (status != 0) {
        plog_error("voruvidevedo:sipc_init:reason=couldNotInitPthreadAttr:");
        return status;
    }
    if ((status = pthread_attr_setdetachstate(&suspendThreadAttributes, PTHREAD_CREATE_DETACHED)) !=
        0) {
        plog_error("voruvidevedo:sipc_init:reason=couldNotDetachPthread:");
    } else if ((status = pthread_attr_setstacksize(&suspendThreadAttributes, 262144)) != 0) {
        plog_error("voruvidevedo:sipc_init:reason=couldNotLowerPthreadStacksize:");
    }
    if (status != 0) {
        pthread_attr_destroy(&suspendThreadAttributes);
        return status;
    }
    suspendThreadAttributesReady = true;
    return 0;
}

extern "C" SipcStatus prvRebootDevice(SipcHandleStruct* handle, const char*, const char*, void*) {
    if (!cpd::callerTrusted(handle)) return 9;
    plog_info("def:rebootDevice::Rebooting device to remove tampered fonts");
    cpd::runCommand({"reboot"});
    return 0;
}
