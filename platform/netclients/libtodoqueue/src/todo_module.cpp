// The to-do module: its messaging service and properties, the events that trigger fetches, the
// hand-over of items to the services of their topics and the activity indicator.
#include <certman.h>
#include <configvalues.h>
#include <conutils.h>
#include <deviceauth.h>
#include <errno.h>
#include <glib.h>
#include <libintl.h>
#include <metricrec.h>
#include <mono_clock.h>
#include <plog.h>
#include <proctools.h>
#include <pthread.h>
#include <registry.h>
#include <testroot.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include <libxml/parser.h>

#include "nc_todo_wire.h"
#include "todo_client.h"
#include "todo_module.h"

int is_drive_available_internally = 0;

namespace {

SipcHandleStruct* gTodoHandle = nullptr;
bool gCertmanGivenHandle = false;  // the certificate store was given gTodoHandle
GKeyFile* gHandlerRegistry = nullptr;
GKeyFile* gHomeTopics = nullptr;
std::mutex gRegistryMutex;
std::mutex gMemoryMutex;
pthread_mutex_t gCredentialsMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t gCredentialsCond = PTHREAD_COND_INITIALIZER;
bool gCredentialsInstalled = false;
int gActiveInterface = 0;
int gDriveModePending = 0;
constexpr unsigned kFrameworkSettleSeconds = 25;

void reportNoHandler(const ToDoItem* item) {
    const ToDoCookie* cookie = getCookieFromItem(item);
    ToDoStatusReport* report = createToDoStatusReport(
        getId(item), 103, "No registered handler", getTopic(item),
        cookie ? cookie->local_dedup_key : nullptr, cookie ? cookie->customerID : nullptr);
    if (!report) {
        plog_error(
            "todo_item_handler:CreateToDoStatusReportFailed:reason=outOfMemory:Out of memory");
        return;
    }
    reportStatus(report);
}

// The service of a topic: the application registry's default handler first, then the file.
std::string handlerServiceFor(const char* topic) {
    std::string service;
    RegHandle* reg = nullptr;
    if (topic && RegOpenRegistry(&reg) == REG_OK) {
        std::string contentId = std::string("TP:") + topic;
        RegStringList handler = nullptr;
        if (RegGetDefaultHandlerIdFor(reg, contentId.c_str(), "todo", &handler) == REG_OK &&
            handler && *handler) {
            RegStringList sipcId = nullptr;
            if (RegGetPropertyValue(reg, handler, "sipcId", &sipcId) == REG_OK && sipcId && *sipcId)
                service = sipcId;
            free(sipcId);
        }
        free(handler);
        RegCloseRegistry(reg);
    }
    if (!service.empty() || !topic) return service;
    GError* error = nullptr;
    gchar* value = g_key_file_get_string(gHandlerRegistry, "todoHandlers", topic, &error);
    if (value)
        service = value;
    else
        plog_debug(0, "todo_item_handler:UnableToFindHandlerForTopic:topic=%s,error=%s:", topic,
                   error ? error->message : "");
    g_free(value);
    if (error) g_error_free(error);
    return service;
}

struct ThreadRecord {
    void (*fn)(void*);
    void* arg;
    char name[16];
    int nice;
};

void* runThreadRecord(void* data) {
    auto* record = static_cast<ThreadRecord*>(data);
    pthread_setname_np(pthread_self(), record->name);
    sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
    if (record->nice) errno = 0, nice(record->nice);
    record->fn(record->arg);
    delete record;
    return nullptr;
}

bool startModuleThread(const char* name, void (*fn)(void*), void* arg, int niceValue) {
    auto* record = new ThreadRecord{fn, arg, {}, niceValue};
    snprintf(record->name, sizeof record->name, "%s", name);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attr, 0x20000);
    pthread_t thread;
    bool ok = pthread_create(&thread, &attr, runThreadRecord, record) == 0;
    pthread_attr_destroy(&attr);
    if (!ok) delete record;
    return ok;
}

void runProcessItems(void* text) {
    processToDoItems(static_cast<const char*>(text));
    free(text);
}

void runEnable(void* value) {
    enableToDo(static_cast<int>(reinterpret_cast<intptr_t>(value)));
}
void runDisable(void* value) {
    disableToDo(static_cast<int>(reinterpret_cast<intptr_t>(value)));
}

SipcStatus todoReportStatusSetter(SipcHandleStruct*, const char*, const char* value, void*) {
    todoProfileMark(PROFILE_REPORT_STATUS);
    plog_debug(0, "todo_sipc:ReportStatusSipc::Report status called from Sipc");
    ToDoStatusReport* report = convertStringToStatus(value);
    if (!report) {
        plog_error(
            "todo_sipc:ReportStatusSipcFailed:id=unknown,reason=%s,errorCode=%d:Unable to report "
            "status, invalid wire format",
            "invalidWireFormat", 514);
        todoProfileDump(PROFILE_REPORT_STATUS, "invalidWireFormat");
        return 514;
    }
    std::string id = getStatusReportId(report) ? getStatusReportId(report) : "";
    int rc = reportStatus(report);
    if (rc == 0) {
        todoProfileDump(PROFILE_REPORT_STATUS, "statusReported");
        return sipcErrNone;
    }
    todoProfileDump(PROFILE_REPORT_STATUS, "unknownError");
    int code = rc == 2 ? 517 : 513;
    plog_error(
        "todo_sipc:ReportStatusSipcFailed:id=%s,reason=%s,errorCode=%d:Unable to report status, "
        "unknown error",
        id.c_str(), rc == 2 ? "invalidStatus" : "unknownError", code);
    return code;
}

SipcStatus todoScheduleSetter(SipcHandleStruct*, const char*, int, void*) {
    plog_debug(0, "todo_sipc:ScheduleToDoSipc::Schedule ToDo called from Sipc");
    if (scheduleToDo("Customer") != 0) {
        plog_error("todo_sipc:ScheduleToDoSipcFailed:status=%d,reason=%s:Schedule ToDo Sipc failed",
                   513, "unknownError");
        return 513;
    }
    return sipcErrNone;
}

SipcStatus todoScheduleItemsSetter(SipcHandleStruct*, const char*, const char* value, void*) {
    plog_debug(0,
               "todo_sipc:ScheduleToDoLocalItemsSipc::Schedule ToDo local items called from Sipc");
    todoProfileMark(PROFILE_PROCESS_TODO);
    char* copy = safeStrdup(value);
    if (!startModuleThread("processToDoItems", runProcessItems, copy, 10)) free(copy);
    return sipcErrNone;
}

SipcStatus todoEnableSetter(SipcHandleStruct*, const char* name, int value, void*) {
    plog_debug(0, "todo_sipc:EnableToDoSipc::Enable/Disable ToDo called from Sipc");
    if (!name) return sipcErrNoSuchProp;
    void* arg = reinterpret_cast<void*>(static_cast<intptr_t>(value));
    if (strcmp(name, "enableToDo") == 0) {
        startModuleThread("fnPtr", runEnable, arg, 0);
    } else if (strcmp(name, "disableToDo") == 0) {
        if (value < 1) return sipcErrInvalidArg;
        startModuleThread("fnPtr", runDisable, arg, 0);
    } else {
        plog_warn("todo_sipc:EnableToDoSipcFailed:reason=unknownProperty,property=%s:", name);
        return sipcErrNoSuchProp;
    }
    return sipcErrNone;
}

SipcStatus todoProfileSwitchSetter(SipcHandleStruct*, const char*, int, void*) {
    stopItems = 1;
    disableToDo(20000);
    return sipcErrNone;
}

void todoCredentialsInstalled(SipcHandleStruct*, const char*, SipcEventHandleStruct*, void*) {
    pthread_mutex_lock(&gCredentialsMutex);
    gCredentialsInstalled = true;
    pthread_cond_signal(&gCredentialsCond);
    pthread_mutex_unlock(&gCredentialsMutex);
}

void todoWanRing(SipcHandleStruct*, const char*, SipcEventHandleStruct* event, void*) {
    static const char* const kReasons[] = {"SMS_TPH", "TCP_TPH", "RETRY", "SPH", "UDP_TPH"};
    int value = -1;
    const char* reason = "TPH";
    if (event && SipcGetIntParam(event, &value) == sipcErrNone && value >= 0 && value <= 4)
        reason = kReasons[value];
    scheduleToDo(reason);
    record_device_metric("todo", "todo_wan_ring_callback", reason, 1, nullptr, 0, 0);
}

void todoUsbEvent(SipcHandleStruct*, const char* name, SipcEventHandleStruct*, void*) {
    if (name && strcmp(name, "usbConfigured") == 0)
        is_drive_available_internally = 0;
    else if (name && strcmp(name, "usbUnconfigured") == 0)
        is_drive_available_internally = 1;
}

void todoLocaleChange(SipcHandleStruct*, const char*, SipcEventHandleStruct* event, void*) {
    const char* locale = nullptr;
    if (event && SipcGetStringParam(event, &locale) == sipcErrNone && locale)
        setlocale(LC_ALL, locale);
}

void todoProcessTooLarge(SipcHandleStruct*, const char*, SipcEventHandleStruct*, void*) {
    processTooLargeCallback();
}

long monotonicSeconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long>(now.tv_sec);
}

int todoThrottle(const char* key) {
    RegStringList value = nullptr;
    int seconds = 0;
    if (getDynamicConfigValue(key, &value) == DYNCONFIG_OK && value)
        seconds = static_cast<int>(strtol(value, nullptr, 10));
    free(value);
    return seconds;
}

// True when a fetch was scheduled less than `throttle` seconds ago.
bool throttled(int throttle) {
    long last = 0;
    getLastScheduledTime(&last);
    return last != 0 && monotonicSeconds() - last < throttle;
}

void resumeCheck(const char* eventName) {
    plog_debug(0,
               "todo_sipc:missedTPHEventCallback:event=%s:Scheduling ToDo coming out of suspend, "
               "or wireless on.",
               eventName);
    if (!throttled(todoThrottle("todo.throttle.resume"))) scheduleToDo("NetworkStartup");
}

void runResumeAfterPause(void* name) {
    usleep(500 * 1000);
    resumeCheck(static_cast<const char*>(name));
}

void todoPowerEvent(SipcHandleStruct*, const char* name, SipcEventHandleStruct* event, void*) {
    if (!name) return;
    if (strcmp(name, "resuming") == 0 || strcmp(name, "outOfShutdown") == 0) {
        startModuleThread("powerResumeCallbackThread", runResumeAfterPause,
                          const_cast<char*>("resuming"), 0);
    } else if (strcmp(name, "readyToSuspend") == 0) {
        int reason = -1;
        if (event && SipcGetIntParam(event, &reason) == sipcErrNone && reason == 3 &&
            !isToDoEnabled())
            startModuleThread(
                "readyToSuspendEventCallbackThread",
                [](void*) {
                    plog_debug(0, "todo_sipc:ReadyToSuspendCallback:reason=enablingToDoOnSuspend:");
                    enableToDo(1);
                },
                nullptr, 0);
    }
}

void todoManagementState(SipcHandleStruct*, const char*, SipcEventHandleStruct* event, void*) {
    int state = -1;
    if (event && SipcGetIntParam(event, &state) == sipcErrNone && state == 0)
        resumeCheck("managementStateChanged");
}

void runDriveModeFetch(void*) {
    int pause = todoThrottle("todo.throttle.usb");
    if (pause > 0) sleep(static_cast<unsigned>(pause));
    if (!throttled(pause)) scheduleToDo("NetworkStartup");
}

void todoDriveMode(SipcHandleStruct*, const char* name, SipcEventHandleStruct* event, void*) {
    if (gDriveModePending) return;
    if (name && strncmp(name, "driveModeStateChanged", 21) == 0) {
        int state = -1;
        if (!event || SipcGetIntParam(event, &state) != sipcErrNone || state != 0) return;
    }
    if (throttled(todoThrottle("todo.throttle.resume"))) return;
    gDriveModePending = 1;
    startModuleThread("driveModeChangedEventCallbackThread", runDriveModeFetch, nullptr, 0);
}

void todoFullScanFinish(SipcHandleStruct*, const char*, SipcEventHandleStruct*, void*) {
    if (!gDriveModePending) return;
    gDriveModePending = 0;
    scheduleToDo("NetworkStartup");
}

void runFrameworkStarted(void*) {
    sleep(kFrameworkSettleSeconds);
    if (!throttled(static_cast<int>(kFrameworkSettleSeconds))) scheduleToDo("NetworkStartup");
}

void todoFrameworkStarted(SipcHandleStruct*, const char*, SipcEventHandleStruct*, void*) {
    startModuleThread("pafStartedEventCallbackThread", runFrameworkStarted, nullptr, 0);
}

void todoConnectionEvent(int kind, void* data, void*) {
    if (kind != 0 || !data) return;
    int previous = gActiveInterface;
    gActiveInterface = *static_cast<int*>(data);
    if (previous == 0 && gActiveInterface != 0) resumeCheck("interfaceChange");
}

void postToDoAvailable(int available, const char* requester) {
    SipcEventHandleStruct* event = SipcNewEvent(gTodoHandle, "todoAvailable");
    if (!event) {
        plog_error("todo_sipc:postToDoAvailableEventFailed:reason=nullEvent,id=null:");
        return;
    }
    if (SipcAddIntParam(event, available) != sipcErrNone ||
        SipcAddStringParam(event, requester ? requester : "") != sipcErrNone) {
        plog_error("todo_sipc:postToDoAvailableEventFailed:reason=couldNotAddParam,id=%d:",
                   available);
    } else {
        SipcSendEvent(gTodoHandle, event);
    }
    SipcEventFree(event);
}

void runAvailabilityCheck(void* requester) {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    int offsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
    char* customer = libdeviceauth_getActiveCustomerID();
    char* document = get_todo_document(1, offsetMinutes, "none", customer);
    if (!document) {
        plog_error("todo_sipc:checkToDoAvailabilityFailed:reason=couldNotGetDocument:");
        postToDoAvailable(0, static_cast<const char*>(requester));
    } else {
        ToDoItemList* list = parseDocument(document, customer);
        if (list) {
            postToDoAvailable(1, static_cast<const char*>(requester));
            free_todo_list(&list);
        } else {
            plog_error("todo_sipc:checkToDoAvailabilityFailed:reason=couldNotParseDocument:");
            postToDoAvailable(0, static_cast<const char*>(requester));
        }
    }
    free(document);
    free(customer);
    free(requester);
}

SipcStatus todoAvailabilitySetter(SipcHandleStruct*, const char*, const char* value, void*) {
    plog_debug(0, "todo_sipc:IsToDoAvailableSipc::isToDoAvailable Sipc handler invoked");
    char* copy = safeStrdup(value);
    if (!startModuleThread("checkAvailability", runAvailabilityCheck, copy, 0)) free(copy);
    return sipcErrNone;
}

}  // namespace

extern "C" {

char* safeStrdup(const char* text) {
    return text ? strdup(text) : nullptr;
}

int is_internal_storage_available(void) {
    return is_drive_available_internally;
}

void stopProcessingItems(void) {
    plog_debug(0, "todo_sipc:stopProcessingItems::");
}

void todo_release_freed_memory(void) {
    std::unique_lock<std::mutex> lock(gMemoryMutex, std::try_to_lock);
    if (lock.owns_lock()) release_freed_memory();
}

void processTooLargeCallback(void) {
    todo_release_freed_memory();
}

SipcStatus getIntDriveAvailInternally(SipcHandleStruct*, const char*, int* value, void*) {
    if (value) *value = is_drive_available_internally;
    return sipcErrNone;
}

int sipcHandleItem(const char* service, const char* json) {
    SipcStatus st = SipcSetStringProperty(gTodoHandle, service, "handleToDoItem", json);
    if (st != sipcErrNone) {
        plog_error(
            "todo_sipc:SipcHandleToDoItemFailed:handlerSource=%s,status=%d:Unable to send ToDo "
            "item to registered handler",
            service, st);
        return -1;
    }
    return 0;
}

int handleToDoItem(const ToDoItem* item, const char* reason) {
    {
        std::lock_guard<std::mutex> lock(gRegistryMutex);
        if (!gHandlerRegistry) {
            GKeyFile* keys = g_key_file_new();
            GError* error = nullptr;
            std::string path = qzDevicePath(TODO_HANDLER_REGISTRY_FILE);
            if (!g_key_file_load_from_file(keys, path.c_str(), G_KEY_FILE_NONE, &error)) {
                plog_error(
                    "todo_item_handler:ErrorLoadingItemHandlerRegistry:registryPath=%s,error=%s:",
                    TODO_HANDLER_REGISTRY_FILE, error ? error->message : "");
                if (error) g_error_free(error);
                g_key_file_free(keys);
                plog_error(
                    "todo_item_handler:handleToDoItemFailed:reason=unknownRegistery,id=%s,topic=%s:"
                    "Unable to load handler registry",
                    item && getId(item) ? getId(item) : "(null)",
                    item && getTopic(item) ? getTopic(item) : "(null)");
                return 2;
            }
            gHandlerRegistry = keys;
        }
    }
    if (!item) {
        plog_error(
            "todo_item_handler:handleToDoItemFailed:reason=nullToDoItem,id=%s,topic=%s:Null ToDo "
            "item",
            "(null)", "(null)");
        return 1;
    }
    const char* id = getId(item) ? getId(item) : "(null)";
    const char* topic = getTopic(item);
    plog_debug(
        0, "todo_item_handler:handleToDoItem:status=processing,id=%s,topic=%s:Handling ToDo Item",
        id, topic ? topic : "(null)");
    std::string service = handlerServiceFor(topic);
    if (service.empty()) {
        plog_error(
            "todo_item_handler:handleToDoItemFailed:reason=unknownHandler,id=%s,topic=%s:Unknown "
            "handler for topic",
            id, topic ? topic : "(null)");
        reportNoHandler(item);
        return 4;
    }
    char* json = convertItemToString(item, reason);
    if (!json) {
        plog_error(
            "todo_item_handler:handleToDoItemFailed:reason=wireFormatConversionFailed,id=%s,topic=%"
            "s:Unable to convert ToDo item to wire format",
            id, topic ? topic : "(null)");
        return 3;
    }
    int rc = sipcHandleItem(service.c_str(), json);
    free(json);
    if (rc != 0) {
        plog_error(
            "todo_item_handler:handleToDoItemFailed,id=%s,topic=%s:reason=sipcHandleItemFailed:",
            id, topic ? topic : "(null)");
        return 5;
    }
    plog_debug(0,
               "todo_item_handler:handleToDoItem:status=success,id=%s,topic=%s:Successfully "
               "handled ToDo Item",
               id, topic ? topic : "(null)");
    return 0;
}

int setActivityIndicator(const char* action, const char* clientId, int timeout, int delayedStart,
                         const char* text) {
    cJSON* root = cJSON_CreateObject();
    if (!root) {
        plog_error("todo_sipc:SetActivityIndicatorFailed:reason=createFluvanReqFailed:");
        return 6;
    }
    cJSON* inner = cJSON_AddObjectToObject(root, "activityIndicator");
    if (!inner) {
        plog_error("todo_sipc:SetActivityIndicatorFailed:reason=createActivityIndicatorReqFailed:");
        cJSON_Delete(root);
        return 6;
    }
    cJSON_AddStringToObject(inner, "action", action ? action : "");
    cJSON_AddStringToObject(inner, "clientId", clientId ? clientId : "");
    cJSON_AddNumberToObject(inner, "timeout", timeout);
    cJSON_AddNumberToObject(inner, "delayedStart", delayedStart);
    cJSON_AddStringToObject(inner, "text", text ? text : "");
    char* json = cJSON_PrintUnformatted(root);
    cJSON_Delete(root);
    SipcStatus st =
        json ? SipcSetStringProperty(gTodoHandle, "com.vexo33.chromebar", "activityIndicator", json)
             : static_cast<SipcStatus>(sipcErrOutOfMemory);
    free(json);
    if (st != sipcErrNone) {
        plog_error("todo_sipc:SetActivityIndicatorFailed:reason=UnableToSetStringProperty:");
        return 5;
    }
    return 0;
}

int preToDoIndicator(void) {
    int rc = setActivityIndicator("start", "todo", 5000, 0, gettext("todo.message.checking"));
    if (rc != 0)
        plog_warn(
            "todo_activity_indicator:PreToDoIndicatorFailed:reason=setActivityIndicatorFailed,"
            "errno=%d:",
            rc);
    return rc;
}

int loadHomeDisplayTopics(void) {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    if (gHomeTopics) return 0;
    GKeyFile* keys = g_key_file_new();
    GError* error = nullptr;
    if (!g_key_file_load_from_file(keys, qzDevicePath(TODO_HOME_TOPICS_FILE).c_str(),
                                   G_KEY_FILE_NONE, &error)) {
        plog_error(
            "todo_activity_indicator:ErrorLoadingHomeDisplayTopicsRegistry:registryPath=%s,error=%"
            "s:",
            TODO_HOME_TOPICS_FILE, error ? error->message : "");
        if (error) g_error_free(error);
        g_key_file_free(keys);
        return -1;
    }
    gHomeTopics = keys;
    return 0;
}

int postToDoIndicator(const char* const* topics, int count) {
    bool loaded = loadHomeDisplayTopics() == 0;
    for (int i = 0; i < count && topics; ++i) {
        if (!topics[i]) continue;
        if (!loaded) {
            plog_error(
                "todo_activity_indicator:isHomeDisplayableTopicFailed:reason=unknownRegistery,"
                "topic=%s:Unable to load home topics registry",
                topics[i]);
            continue;
        }
        gchar* value = g_key_file_get_string(gHomeTopics, "todoHomeTopics", topics[i], nullptr);
        bool home = value && strcmp(value, "true") == 0;
        g_free(value);
        if (home) return 0;
    }
    int rc = setActivityIndicator("start", "todo", 2000, 0, gettext("todo.message.nonewitems"));
    if (rc != 0)
        plog_warn(
            "todo_activity_indicator:ProcessToDoItemsFailed:reason=setActivityIndicatorFailed,"
            "errno=%d:",
            rc);
    return rc;
}

int sipcInstallCredentials(void) {
    pthread_mutex_lock(&gCredentialsMutex);
    gCredentialsInstalled = false;
    SipcStatus st = SipcSetIntProperty(gTodoHandle, "com.vexo33.DeviceAuthenticationService",
                                       "installCredentials", 0);
    if (st != sipcErrNone) {
        pthread_mutex_unlock(&gCredentialsMutex);
        plog_error(
            "todo_sipc:SipcInstallCredentialsFailed:status=%d:Unable to send install credentials "
            "request",
            st);
        return -1;
    }
    timespec until;
    if (!monoclock::deadlineAfterMs(60 * 1000, &until)) {
        pthread_mutex_unlock(&gCredentialsMutex);
        return -2;
    }
    while (!gCredentialsInstalled &&
           monoclock::condWaitUntil(&gCredentialsCond, &gCredentialsMutex, until) == 0) {
    }
    bool installed = gCredentialsInstalled;
    gCredentialsInstalled = false;
    pthread_mutex_unlock(&gCredentialsMutex);
    if (!installed) {
        plog_warn("todo_sipc:SipcCredentialsNotInstalled::");
        return -3;
    }
    return 0;
}

int todoSipcInit(void) {
    for (int attempt = 0; attempt < 20 && !gTodoHandle; ++attempt) {
        if (attempt) sleep(1);
        gTodoHandle = SipcOpen(NC_TODO_SERVICE);
    }
    if (!gTodoHandle) {
        plog_error("todo_sipc:SipcOpenFailed:source=%s:Unable to open Sipc", NC_TODO_SERVICE);
        return 1;
    }
    PlogInitLogProperties(gTodoHandle, &g_vexo33_log_mask);
    if (!ConInit(gTodoHandle)) {
        todoSipcClose();
        return 3;
    }
    gCertmanGivenHandle = true;
    if (!CertmanInit(gTodoHandle, qzDevicePath("/var/local/todo/").c_str())) {
        plog_error("todo_sipc:CertmanInit::Init failed");
        todoSipcClose();
        return 7;
    }
    SipcStatus st = sipcErrNone;
    const char* failed = nullptr;
    struct Subscription {
        const char* service;
        const char* event;
        SipcEventCallback callback;
        const char* label;
    };
    const Subscription early[] = {
        {"com.vexo33.DeviceAuthenticationService", "credentialsInstalled", todoCredentialsInstalled,
         "com.vexo33.DeviceAuthenticationService"},
        {"com.vexo33.powerd", "resuming", todoPowerEvent, "resuming"},
        {"com.vexo33.powerd", "outOfShutdown", todoPowerEvent, "outOfShutdown"},
        {"com.vexo33.powerd", "readyToSuspend", todoPowerEvent, "readyToSuspend"},
        {"com.vexo33.volumd", "driveModeStateChanged", todoDriveMode, "driveModeStateChanged"}};
    const Subscription late[] = {
        {"com.vexo33.mcsd", "managementStateChanged", todoManagementState,
         "managementStateChanged"},
        {"com.vexo33.scanner", "fullScanFinish", todoFullScanFinish, "fullScanFinish"},
        {"com.vexo33.paf", "FrameworkStarted", todoFrameworkStarted, "FrameworkStarted"},
        {"com.vexo33.locale", "localeChange", todoLocaleChange, "localeChange"},
        {"com.vexo33.pmond", "processTooLarge", todoProcessTooLarge, "processTooLarge"}};
    if ((st = SipcRegisterIntProperty(gTodoHandle, "scheduleToDo", nullptr, todoScheduleSetter,
                                      nullptr)))
        failed = "scheduleToDo";
    else if ((st = SipcRegisterStringProperty(gTodoHandle, "isToDoAvailable", nullptr,
                                              todoAvailabilitySetter, nullptr)))
        failed = "isToDoAvailable";
    else if ((st = SipcRegisterStringProperty(gTodoHandle, "scheduleToDoItems", nullptr,
                                              todoScheduleItemsSetter, nullptr)))
        failed = "scheduleToDoItems";
    else if ((st = SipcRegisterStringProperty(gTodoHandle, "reportStatus", nullptr,
                                              todoReportStatusSetter, nullptr)))
        failed = "reportStatus";
    else if ((st = SipcRegisterIntProperty(gTodoHandle, "enableToDo", nullptr, todoEnableSetter,
                                           nullptr)))
        failed = "enableToDo";
    else if ((st = SipcRegisterIntProperty(gTodoHandle, "disableToDo", nullptr, todoEnableSetter,
                                           nullptr)))
        failed = "disableToDo";
    else if ((st = SipcRegisterIntProperty(gTodoHandle, "disableToDoForProfileSwitch", nullptr,
                                           todoProfileSwitchSetter, nullptr)))
        failed = "disableToDoForProfileSwitch";
    else if ((st = SipcRegisterIntProperty(gTodoHandle, "driveAvailInternally",
                                           getIntDriveAvailInternally, nullptr, nullptr)))
        failed = "driveAvailInternally";
    for (const auto& sub : early)
        if (!failed &&
            (st = SipcSubscribeExt(gTodoHandle, sub.service, sub.event, sub.callback, nullptr)))
            failed = sub.label;
    if (!failed) ConSetEventListener(todoConnectionEvent, nullptr);
    for (const auto& sub : late)
        if (!failed &&
            (st = SipcSubscribeExt(gTodoHandle, sub.service, sub.event, sub.callback, nullptr)))
            failed = sub.label;
    if (failed) {
        plog_error(
            "todo_sipc:RegisterSipcPropertyFailed:property=%s,status=%d:Unable to register Sipc "
            "property",
            failed, st);
        todoSipcClose();
        return 2;
    }
    if ((st = SipcSubscribeExt(gTodoHandle, "com.vexo33.hal", "wanRing", todoWanRing, nullptr))) {
        plog_crit("todo_sipc:register_event_callback:status=%d:", st);
        todoSipcClose();
        return static_cast<int>(st);
    }
    for (const char* name : {"usbConfigured", "usbUnconfigured"})
        if ((st = SipcSubscribeExt(gTodoHandle, "com.vexo33.hal", name, todoUsbEvent, nullptr))) {
            plog_error(
                "todo_sipc:RegisterSipcPropertyFailed:property=%s,status=%d:Unable to register "
                "Sipc property",
                name, st);
            todoSipcClose();
            return 2;
        }
    return 0;
}

void todoSipcClose(void) {
    if (gTodoHandle) {
        // The connection utilities and the certificate store outlive the module: they let the
        // handle go before it closes, and take the next one at the next start.
        ConReleaseHandle(gTodoHandle);
        if (gCertmanGivenHandle) CertmanDeinit();
        SipcClose(gTodoHandle);
    }
    gTodoHandle = nullptr;
    gCertmanGivenHandle = false;
}

int initializeModule(void) {
    int rc = todoSipcInit();
    if (rc != 0) {
        plog_error("todo_module:CannotInitializeSipc:errorCode=%d:", rc);
        return -1;
    }
    loadHomeDisplayTopics();
    xmlInitParser();
    return 0;
}

int cleanupModule(void) {
    todoSipcClose();
    xmlCleanupParser();
    return 0;
}

}  // extern "C"
