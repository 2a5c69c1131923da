// The device metrics service: lifecycle, the request queue and its worker, the timer, the
// messaging properties and events, to-do items and the refresh-cache handshake.
#include <configvalues.h>
#include <conutils.h>
#include <errno.h>
#include <plog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "dmld.h"
#include "dmld_paths.h"
#include "nc_todo_wire.h"

// Runs the metrics service around one request queue. Setters, event callbacks and the timer thread
// put requests on it, and start_dmld_worker_loop takes them off one at a time, passes them to
// dmld_handle_request and frees them. initialize_dmld must run first, because it opens the queue,
// registers the messaging entry points and starts the timer; cleanup_dmld drains and closes the
// queue at the end. The enabled flag and the timer period are shared between threads through
// atomic loads and stores.
uint32_t g_vexo33_log_mask __attribute__((weak)) = PLOG_INFO_LEVEL;
// Uploads count as enabled only at exactly 1. It stays 0 until update_dmld_enabled_flag has read
// the configuration.
int g_dmld_enabled = 0;
// Read anew by the timer thread on each round, so a change takes effect after the sleep in
// progress.
int g_timer_sleep_duration_sec = 3600;
// Becomes 1 when volumdEventCallback receives state 0, and 0 for states 1 and 2.
int g_drive_mode_state = 0;
// Opened by initialize_dmld and null again after cleanup_dmld.
SipcHandleStruct* sipc_handle = nullptr;
// Filled in by setup_sipc, which must happen before startDetached is used.
pthread_attr_t detached_attr;

namespace {

constexpr const char* kDmldService = "com.vexo33.devicemetrics";
// Also the fallback when the configured period is absent or out of range.
constexpr int kDefaultTimerSeconds = 3600;

// The worker's request queue: requests in arrival order, the worker blocking while it is empty.
struct RequestQueue {
    // Guards both the deque and the open flag.
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<dmld_request_s*> requests;
    // While false, enqueueRequest frees requests instead of storing them.
    bool open = false;
};
// Never destroyed: detached threads may still enqueue while the process exits.
RequestQueue& gRequestQueue = *new RequestQueue;

// Takes ownership of the request in either case: it ends up in the queue or is freed here.
void enqueueRequest(dmld_request_s* request) {
    {
        std::lock_guard<std::mutex> lock(gRequestQueue.mutex);
        if (gRequestQueue.open) {
            gRequestQueue.requests.push_back(request);
            gRequestQueue.ready.notify_one();
            // Marks the request as handed over. The worker may already own it once the lock is
            // gone, so the free below must not see it.
            request = nullptr;
        }
    }
    // Reached with a request only if the queue was closed; freeing happens outside the lock.
    if (request) dmld_request_t_free_safe(request);
}

// The caller owns the returned request. With wait set it blocks until there is one; without it, an
// empty queue gives null, which is how cleanup_dmld knows it is done.
dmld_request_s* popRequest(bool wait) {
    std::unique_lock<std::mutex> lock(gRequestQueue.mutex);
    // The condition is tested before sleeping and after each wake-up, so requests queued earlier
    // are not missed and spurious wake-ups do no harm.
    if (wait) gRequestQueue.ready.wait(lock, [] { return !gRequestQueue.requests.empty(); });
    if (gRequestQueue.requests.empty()) return nullptr;
    dmld_request_s* request = gRequestQueue.requests.front();
    gRequestQueue.requests.pop_front();
    return request;
}

void enqueueWithPayload(dmld_request_type_e type, void* payload) {
    dmld_request_s* request = dmld_request_t_alloc();
    if (!request) return;
    // The type must be set before queueing, since dmld_request_t_free_safe uses it to decide how
    // to free the payload.
    request->type = type;
    request->payload = payload;
    enqueueRequest(request);
}

// Indexed by the request type's number, so the order here must match the enum. Numbers outside 0
// to 11 give UNKNOWN.
const char* requestName(int type) {
    static const char* const kNames[] = {
        "PUSH_ALL_METRICS",           "PUSH_ALL_METRICS_ON_WIFI",
        "PUSH_HIGH_PRIORITY_METRICS", "DMLD_TODO_REQUEST_UPLOAD_METRICS",
        "PUSH_METRICS_BY_CLASS",      "PUSH_ALL_LOGS",
        "PUSH_LOGS_BY_NAME",          "DMLD_REQUEST_ROTATE_BATCH_FILES",
        "UPDATE_METRIC_CLASSES",      "UPDATE_METRIC_PRIORITIES",
        "UPDATE_METRICS_BLACKLIST",   "DMLD_REQUEST_ENQUEUE_ORPHANED_METRICS"};
    return (type >= 0 && type < 12) ? kNames[type] : "UNKNOWN";
}

// Returns 0 if the outbox was created, already exists or had its mode reset, and -1 otherwise,
// which makes initialize_dmld give up.
int createOutbox() {
    std::string outbox = dmld::devicePath(DMLD_OUTBOX);
    if (mkdir(outbox.c_str(), 0775) == 0 || errno == EEXIST) return 0;
    // Saved at once, because the logging calls below can change errno.
    int err = errno;
    if (err == EACCES || err == EPERM) {
        plog_error(
            "dmld:CreateMetricsOutboxDirectoryFailed:reason=badDirectoryPermissions:Bad "
            "permissions on %s; attempting to reset",
            outbox.c_str());
        if (chmod(outbox.c_str(), 0775) == 0) return 0;
        plog_error(
            "dmld:CreateMetricsOutboxDirectoryFailed:reason=badDirectoryPermissions,               "
            "          chmodErrno=%d:Unable to create required outgoing metrics directory due to "
            "permissions                         error, and unable to correct bad permissions with "
            "chmod()",
            errno);
    } else if (err == ENOSPC) {
        plog_error(
            "dmld:CreateMetricsOutboxDirectoryFailed:reason=insufficientSpace:Unable to create "
            "required outgoing metrics directory; insufficient space on filesystem");
    } else if (err == EROFS) {
        plog_error(
            "dmld:CreateMetricsOutboxDirectoryFailed:reason=filesystemReadOnly:Unable to create "
            "required outgoing metrics directory; target filesystem is read-only");
    } else {
        plog_error(
            "dmld:CreateMetricsOutboxDirectoryFailed:reason=createDirectoryFailed,errno=%d:Unable "
            "to create required outgoing metrics directory",
            err);
    }
    return -1;
}

// Sleeps before the first requests, so nothing is queued by the timer until one full period after
// startup. The loop has no exit; the thread ends with the process.
void* timerThreadMain(void*) {
    for (;;) {
        int period = __atomic_load_n(&g_timer_sleep_duration_sec, __ATOMIC_RELAXED);
        // A period of zero would make the loop spin and flood the queue, so anything not positive
        // becomes the default.
        sleep(static_cast<unsigned>(period > 0 ? period : kDefaultTimerSeconds));
        // Rotation is queued first. The queue keeps arrival order, so the push runs after the
        // batch files were rotated.
        enqueue_dmld_request(DMLD_REQUEST_ROTATE_BATCH_FILES);
        enqueue_dmld_request(PUSH_HIGH_PRIORITY_METRICS);
    }
    return nullptr;
}

// Starts a detached thread; false when it could not start.
bool startDetached(void* (*fn)(void*), void* arg) {
    // The thread id is dropped because a detached thread cannot be joined.
    pthread_t thread;
    // If this fails, the function never ran and arg still belongs to the caller.
    return pthread_create(&thread, &detached_attr, fn, arg) == 0;
}

// Has the signature pthread_create needs; pushIntSetter passes null, so the argument is ignored.
// The same goes for the next two.
void* enqueuePushAll(void*) {
    enqueue_dmld_request(PUSH_ALL_METRICS);
    return nullptr;
}
void* enqueuePushHigh(void*) {
    enqueue_dmld_request(PUSH_HIGH_PRIORITY_METRICS);
    return nullptr;
}
void* enqueuePushClickstream(void*) {
    enqueue_dmld_request(DMLD_REQUEST_PUSH_CLICKSTREAM_METRICS);
    return nullptr;
}
// The name is a heap copy made by the setter. It travels on as the payload and is freed together
// with the request.
void* enqueuePushByClass(void* name) {
    enqueueWithPayload(PUSH_METRICS_BY_CLASS, name);
    return nullptr;
}

// Sends the cookie back as refreshCacheSuccess. Callers do this once their requests are queued, so
// it does not mean that an upload has finished. A failure is only logged.
void reportRefreshSuccess(const char* cookie) {
    SipcStatus st = SipcSetStringProperty(sipc_handle, "com.vexo33.refreshCache",
                                          "refreshCacheSuccess", cookie);
    if (st != sipcErrNone) plog_error("dmld:sipc_set_refresh_cache_success_failed:error=%d:", st);
}

void* refreshClickstream(void* cookie) {
    plog_info(
        "dmld:push_clickstream_rcm_callback_function::got request to upload clickstream metrics");
    // Order matters: batch files are rotated, then pushed, and the temp files are rotated last.
    // The worker takes the three in this sequence, though requests from other threads may fall in
    // between.
    enqueue_dmld_request(DMLD_REQUEST_ROTATE_BATCH_FILES);
    enqueue_dmld_request(DMLD_REQUEST_PUSH_CLICKSTREAM_METRICS);
    enqueue_dmld_request(DMLD_REQUEST_ROTATE_TEMP_FILES);
    reportRefreshSuccess(static_cast<const char*>(cookie));
    // The setter gave this thread its copy of the cookie, which is needed until the report has
    // been sent.
    free(cookie);
    return nullptr;
}

// Same handshake for the "dmld" cookie, but with a single push of all metrics restricted to Wi-Fi.
void* refreshDmld(void* cookie) {
    enqueue_dmld_request(PUSH_ALL_METRICS_ON_WIFI);
    reportRefreshSuccess(static_cast<const char*>(cookie));
    free(cookie);
    return nullptr;
}

// Turns a to-do item into an upload request and then reports the item's status. It runs on its own
// thread and owns the text; an item that does not parse or has another topic is logged and dropped
// without a report.
void* handleTodoItemThread(void* text) {
    plog_debug(0, "dmld:handleToDoItemThread:status=starting:");
    NcTodoItem item;
    int rc = ncTodoItemParse(static_cast<const char*>(text), &item);
    // Freed before the result is looked at, so both outcomes release it.
    free(text);
    if (rc != 0) {
        plog_error("dmld:handleToDoItemThread:reason=invalidToDoItem:");
        return nullptr;
    }
    // The null tests come first because strcmp needs two strings.
    if (!item.id || !item.topic || strcmp(item.topic, "legacy.UPLOAD.METR") != 0) {
        // Null is replaced by a word, since passing null for %s is undefined.
        plog_error("dmld:handleToDoItemThread:reason=invalidToDoItem,id=%s,topic=%s:",
                   item.id ? item.id : "(null)", item.topic ? item.topic : "(null)");
        ncTodoItemFree(&item);
        return nullptr;
    }
    // Zeroed, so url stays null unless an allowed address is found below.
    auto* upload = static_cast<dmld_todo_upload_s*>(calloc(1, sizeof(dmld_todo_upload_s)));
    if (!upload) {
        ncTodoItemFree(&item);
        return nullptr;
    }
    // Uploads are anonymous unless the payload says otherwise, including when there is no payload
    // or it does not parse.
    upload->anonymous = 1;
    // The payload is JSON held as text inside the item, so it needs a parse of its own.
    if (cJSON* payload = item.payload ? cJSON_Parse(item.payload) : nullptr) {
        const cJSON* url = cJSON_GetObjectItemCaseSensitive(payload, "url");
        const cJSON* anonymous = cJSON_GetObjectItemCaseSensitive(payload, "anonymous");
        // A missing or refused url does not stop the request; it goes on with a null url.
        if (cJSON_IsString(url)) {
            // Metrics go only to https hosts of the service domains.
            if (ncUrlAllowed(url->valuestring))
                upload->url = strdup(url->valuestring);
            else
                plog_warn("dmld:handleToDoItemThread:reason=urlNotAllowed:");
        }
        // The flag is expected as a string: "0" or "abc" turns anonymity off and "1" keeps it on.
        // A JSON number or boolean is ignored, and the default stands.
        if (cJSON_IsString(anonymous))
            upload->anonymous = strtol(anonymous->valuestring, nullptr, 10) != 0;
        cJSON_Delete(payload);
    }
    // Ownership passes to the queue here. The worker may free upload at any moment, so it must not
    // be touched afterwards.
    enqueueWithPayload(DMLD_TODO_REQUEST_UPLOAD_METRICS, upload);
    const cJSON* inner = cJSON_GetObjectItemCaseSensitive(item.root, "todoItem");
    const cJSON* cookie = cJSON_GetObjectItemCaseSensitive(inner, "cookie");
    cJSON* root = cJSON_CreateObject();
    cJSON* report = cJSON_AddObjectToObject(root, "reportStatus");
    cJSON_AddStringToObject(report, "id", item.id);
    cJSON_AddNumberToObject(report, "status", 1);
    cJSON_AddStringToObject(report, "description", "MetricsUploading");
    cJSON_AddStringToObject(report, "topic", item.topic);
    // A copy is added because item.root keeps the original and both trees are deleted separately.
    // Without a cookie, the field is sent as JSON null.
    cJSON_AddItemToObject(report, "cookie",
                          cookie ? cJSON_Duplicate(cookie, 1) : cJSON_CreateNull());
    // The text is a separate allocation, so the tree can go before the report is sent, and the
    // text is freed after it.
    char* reportText = cJSON_PrintUnformatted(root);
    cJSON_Delete(root);
    reportToDoItemStatus(reportText);
    free(reportText);
    // Must come last, as the id, topic and cookie used in the report are read from the item.
    ncTodoItemFree(&item);
    return nullptr;
}

// The property a setter answers to, with its log lines for a null name, a wrong name and a thread
// that did not start.
struct SetterLines {
    const char* property;
    const char* noName;
    const char* otherName;
    const char* noThread;
};

// Setters pick their row by a fixed number from 0 to 5, so a reordered or inserted row must be
// matched there.
const SetterLines kSetterLines[] = {
    {"pushAllMetrics", "dmld:PushAllMetricsRequestFailed:reason=propertyNameNull:",
     "dmld:PushAllMetricsRequestFailed:reason=invalidProperty:",
     "dmld:PushAllMetricsRequestFailed:reason=pthreadCreateFailed:"},
    {"pushHighPriorityMetrics",
     "dmld:PushHighPriorityMetricsRequestFailed:reason=propertyNameNull:",
     "dmld:PushHighPriorityMetricsRequestFailed:reason=invalidProperty:",
     "dmld:PushHighPriorityMetricsRequestFailed:reason=pthreadCreateFailed:"},
    {"pushClickstreamMetrics", "dmld:PushClickStreamMetricsRequestFailed:reason=propertyNameNull:",
     "dmld:PushClickStreamMetricsRequestFailed:reason=invalidProperty:",
     "dmld:PushClickStreamMetricsRequestFailed:reason=pthreadCreateFailed:"},
    {"pushMetricsByClass", "dmld:PushMetricsByClassRequestFailed:reason=propertyNameNull:",
     "dmld:PushMetricsByClassRequestFailed:reason=invalidProperty:",
     "dmld:PushMetricsByPriorityRequestFailed:reason=pthreadCreateFailed:"},
    {"handleToDoItem", "dmld:HandleToDoItemFailed:reason=propertyNameNull:",
     "dmld:HandleToDoItemFailed:reason=invalidProperty:",
     "dmld:HandleToDoItemFailed:reason=pthreadCreateFailed:"},
    {"refreshCache", "dmld:RefreshCacheRequestFailed:reason=propertyNameNull:",
     "dmld:RefreshCacheRequestFailed:reason=invalidProperty:",
     "dmld:RefreshCacheRequestFailed:reason=pthreadCreateFailed:"},
};

// 0 when the name is the setter's own; else the status, after its line.
SipcStatus checkSetterName(const SetterLines& lines, const char* name) {
    // Tested first because strcmp cannot take null. A null name is an invalid argument, while a
    // different name is an unknown property.
    if (!name) {
        plog_error("%s", lines.noName);
        return sipcErrInvalidArg;
    }
    if (strcmp(name, lines.property) != 0) {
        plog_error("%s", lines.otherName);
        return sipcErrNoSuchProp;
    }
    return sipcErrNone;
}

// On failure the thread never took arg, so a caller that allocated it must free it.
SipcStatus startSetterThread(const SetterLines& lines, void* (*fn)(void*), void* arg) {
    if (startDetached(fn, arg)) return sipcErrNone;
    plog_error("%s", lines.noThread);
    return sipcErrInternal;
}

// The integer setters do not pass their value on: writing any number to the property triggers the
// push.
SipcStatus pushIntSetter(const SetterLines& lines, const char* name, void* (*fn)(void*)) {
    SipcStatus st = checkSetterName(lines, name);
    return st != sipcErrNone ? st : startSetterThread(lines, fn, nullptr);
}

SipcStatus sipcPushAllMetrics(SipcHandleStruct*, const char* name, int, void*) {
    return pushIntSetter(kSetterLines[0], name, enqueuePushAll);
}
SipcStatus sipcPushHighPriorityMetrics(SipcHandleStruct*, const char* name, int, void*) {
    return pushIntSetter(kSetterLines[1], name, enqueuePushHigh);
}
SipcStatus sipcPushClickstreamMetrics(SipcHandleStruct*, const char* name, int, void*) {
    return pushIntSetter(kSetterLines[2], name, enqueuePushClickstream);
}

// Checks the name and value, then hands a copy of the class name to a thread that queues it.
SipcStatus sipcPushMetricsByClass(SipcHandleStruct*, const char* name, const char* value, void*) {
    SipcStatus st = checkSetterName(kSetterLines[3], name);
    if (st != sipcErrNone) return st;
    if (!value) {
        plog_error("dmld:PushMetricsByClassRequestFailed:reason=nullPropertyValue:");
        return sipcErrInvalidArg;
    }
    // The thread can outlive this call, so it needs its own copy of the value.
    char* copy = strdup(value);
    if (!copy) {
        plog_error("dmld:PushMetricsByClassRequestFailed:reason=strdupFailed:");
        return sipcErrInternal;
    }
    st = startSetterThread(kSetterLines[3], enqueuePushByClass, copy);
    // No thread started, so the copy is still ours. After a successful start, the thread or the
    // queued request frees it.
    if (st != sipcErrNone) free(copy);
    return st;
}

SipcStatus sipcHandleTodoItem(SipcHandleStruct* handle, const char* name, const char* value,
                              void*) {
    // The name is checked first, then the caller, and only then the value, so other callers are
    // refused whatever they send.
    SipcStatus st = checkSetterName(kSetterLines[4], name);
    if (st != sipcErrNone) return st;
    // Items are taken only from the to-do service.
    if (!ncCallerIs(handle, NC_TODO_SERVICE)) return sipcErrAccessNotAllowed;
    if (!value) return sipcErrInvalidArg;
    char* copy = strdup(value);
    if (!copy) return sipcErrInternal;
    // handleTodoItemThread frees the copy itself, which leaves only the failed start to clean up
    // here.
    st = startSetterThread(kSetterLines[4], handleTodoItemThread, copy);
    if (st != sipcErrNone) free(copy);
    return st;
}

// The value does two jobs: it selects the refresh function, and it is the cookie that function
// sends back on success.
SipcStatus sipcRefreshCache(SipcHandleStruct*, const char* name, const char* value, void*) {
    SipcStatus st = checkSetterName(kSetterLines[5], name);
    if (st != sipcErrNone) return st;
    void* (*fn)(void*) = nullptr;
    if (value && strcmp(value, "uploadClickstreamMetrics") == 0)
        fn = refreshClickstream;
    else if (value && strcmp(value, "dmld") == 0)
        fn = refreshDmld;
    // An unknown or null cookie is logged but still answered with sipcErrNone, so the writer sees
    // no error and no success report follows.
    if (!fn) {
        plog_error("dmld:RefreshCacheRequestFailed:reason=cookieUnknown:");
        return sipcErrNone;
    }
    char* copy = strdup(value);
    if (!copy) return sipcErrInternal;
    st = startSetterThread(kSetterLines[5], fn, copy);
    if (st != sipcErrNone) free(copy);
    return st;
}

void volumdEventCallback(SipcHandleStruct*, const char* name, SipcEventHandleStruct* event, void*) {
    if (!event || !name) {
        plog_error("dmld:volumdEventCallbackFailed:reason=nullParameter:");
        return;
    }
    if (strcmp(name, "driveModeStateChanged") != 0) {
        plog_error("dmld:tmdReadyEventCallbackFailed:reason=wrongEventName:");
        return;
    }
    int state = 0;
    // Without a readable state the previous drive mode is kept.
    if (SipcGetIntParam(event, &state) != sipcErrNone) return;
    // States 1 and 2 clear the flag. State 0 sets it and also queues a search for orphaned
    // batches. Other values change nothing.
    if (state == 1 || state == 2) {
        g_drive_mode_state = 0;
    } else if (state == 0) {
        g_drive_mode_state = 1;
        enqueue_dmld_request(DMLD_REQUEST_ENQUEUE_ORPHANED_METRICS);
    }
}

void tmdReadyEventCallback(SipcHandleStruct*, const char* name, SipcEventHandleStruct* event,
                           void*) {
    if (!event || !name) {
        plog_error("dmld:tmdReadyEventCallbackFailed:reason=nullParameter:");
        return;
    }
    if (strcmp(name, "tmdReady") != 0) {
        plog_error("dmld:tmdReadyEventCallbackFailed:reason=wrongEventName:");
        return;
    }
    // Only queues the work; the worker does it in turn.
    enqueue_dmld_request(DMLD_REQUEST_ENQUEUE_ORPHANED_METRICS);
}

// The event carries a count followed by that many key names. Each known key triggers its own
// refresh, at most once per event, and unknown keys are passed over. With the keys dmld.enabled,
// dmld.enabled and x, the flag is read once.
void dynconfigUpdatedEventCallback(SipcHandleStruct*, const char* name,
                                   SipcEventHandleStruct* event, void*) {
    plog_debug(0, "dynconfig_updated_event_callback:got_update::");
    if (!event || !name) {
        plog_error("dmld:dynconfigUpdateEventCallbackFailed:reason=nullParameter:");
        return;
    }
    if (strcmp(name, "dynamicConfigUpdated") != 0) {
        plog_error("dmld:dynconfigUpdateEventCallbackFailed:reason=wrongEventName:");
        return;
    }
    plog_info("dmld:dynconfigUpdateEventCallback:dmld caught dynamic config update:");
    int count = 0;
    if (SipcGetIntParam(event, &count) != sipcErrNone) {
        plog_error("dmld:dynconfigUpdateEventCallbackFailed:reason=badNumUpdatesParam:");
        return;
    }
    plog_debug(0, "dynconfig_updated_event_callback:got_num_updates::numUpdates=%d", count);
    static const char* const kKeys[] = {"dmld.enabled",
                                        "dmld.metrics.metric_classes_map",
                                        "dmld.metrics.overrides",
                                        "dmld.metrics.blacklist",
                                        "dmld.dms.endpointURL",
                                        "dmld.dms.headers",
                                        "dmld.timer.highPriorityCheckLoopSleepDuration"};
    // One mark per entry of kKeys, so its size must follow that table.
    bool seen[7] = {false};
    int seenCount = 0;
    // Stops early once all seven keys have been handled, however many names remain.
    for (int i = 0; i < count && seenCount < 7; ++i) {
        const char* key = nullptr;
        // Parameters are read in sequence, so one bad key ends the loop. Refreshes already started
        // for earlier keys stand.
        if (SipcGetStringParam(event, &key) != sipcErrNone || !key) {
            plog_error("dmld:dynconfigUpdateEventCallbackFailed:reason=badKeyParam,paramIndex=%d:",
                       i);
            return;
        }
        plog_debug(0, "dynconfig_updated_event_callback:key_updated::key=%s", key);
        for (int k = 0; k < 7; ++k) {
            if (seen[k] || strcmp(key, kKeys[k]) != 0) continue;
            seen[k] = true;
            ++seenCount;
            // The case numbers are positions in kKeys, so the two must be changed together.
            switch (k) {
                case 0:
                    // Done right here rather than queued, as is the timer period below; both end
                    // in one atomic store. The other keys become requests for the worker.
                    update_dmld_enabled_flag();
                    break;
                case 1:
                    enqueue_dmld_request(UPDATE_METRIC_CLASSES);
                    break;
                case 2:
                    enqueue_dmld_request(UPDATE_METRIC_PRIORITIES);
                    break;
                case 3:
                    enqueue_dmld_request(UPDATE_METRICS_BLACKLIST);
                    break;
                case 4:
                case 5:
                    // A changed endpoint or header set queues another pass over the orphaned
                    // batches. If both keys arrive, two requests are queued.
                    enqueue_dmld_request(DMLD_REQUEST_ENQUEUE_ORPHANED_METRICS);
                    break;
                default:
                    update_timer_sleep_duration_sec();
                    break;
            }
        }
    }
}

}  // namespace

extern "C" {

// Zeroed, so the payload starts out null. Returns null when memory runs out.
dmld_request_s* dmld_request_t_alloc(void) {
    return static_cast<dmld_request_s*>(calloc(1, sizeof(dmld_request_s)));
}

// Accepts null. The type tells who owns what: a to-do upload has a struct with its own url, and a
// class push has a plain string. A payload under any other type is not freed, so a new type that
// carries one needs a branch here.
void dmld_request_t_free_safe(dmld_request_s* request) {
    if (!request) return;
    if (request->type == DMLD_TODO_REQUEST_UPLOAD_METRICS && request->payload) {
        // The url goes before the struct that holds it, and may be null.
        free(static_cast<dmld_todo_upload_s*>(request->payload)->url);
        free(request->payload);
    } else if (request->type == PUSH_METRICS_BY_CLASS) {
        free(request->payload);
    }
    free(request);
}

// Wrapper with the gpointer signature that GLib expects of a free callback.
void dmld_request_t_free_safe_list(gpointer request) {
    dmld_request_t_free_safe(static_cast<dmld_request_s*>(request));
}

// For request types that need no payload.
void enqueue_dmld_request(dmld_request_type_e type) {
    plog_debug(
        0, "enqueue_dmld_request:got_request::enqueueing new dmld worker thread request, type=%d",
        type);
    enqueueWithPayload(type, nullptr);
}

int push_metrics_by_class(const char*) {
    return 0;
}

// Uploads are off unless a value can be read, so a failed lookup also switches off a service that
// was enabled. Returns 0 on success and a nonzero status otherwise.
int update_dmld_enabled_flag(void) {
    plog_debug(0, "update_dmld_enabled_flag:checking_dynconfig::");
    RegStringList value = nullptr;
    int status = getDynamicConfigValue("dmld.enabled", &value);
    if (status != DYNCONFIG_OK || !value) {
        free(value);
        plog_error("dmld:GetDmldEnabledFlagFailed:reason=ValueNotFound,error=%d:", status);
        __atomic_store_n(&g_dmld_enabled, 0, __ATOMIC_RELAXED);
        // A lookup that reports success but gives no value must not look like success to the
        // caller, so it becomes DYNCONFIG_NO_VALUE.
        return status != DYNCONFIG_OK ? status : DYNCONFIG_NO_VALUE;
    }
    // "1" gives 1, text without digits gives 0, and a negative number is turned into 0 below.
    int enabled = static_cast<int>(strtol(value, nullptr, 10));
    plog_debug(0, "update_dmld_enabled_flag:got_dynconfig_value::g_dmld_enabled=%d", enabled);
    if (enabled < 0) {
        plog_error("dmld:GetDmldEnabledFlagFailed:reason=BadIntValue,value=%s:", value);
        enabled = 0;
    }
    // Written by the messaging thread, read by the worker: one word, changed whole.
    __atomic_store_n(&g_dmld_enabled, enabled, __ATOMIC_RELAXED);
    free(value);
    return 0;
}

int update_timer_sleep_duration_sec(void) {
    plog_debug(0, "update_timer_sleep_duration_sec:checking_dynconfig::");
    RegStringList value = nullptr;
    int status = getDynamicConfigValue("dmld.timer.highPriorityCheckLoopSleepDuration", &value);
    // A failed lookup, a missing value and unreadable text all end up as 0, which the range check
    // below refuses.
    long seconds = (status == DYNCONFIG_OK && value) ? strtol(value, nullptr, 10) : 0;
    free(value);
    // The upper bound is the largest 32-bit int, so the cast cannot lose anything. "900" is stored
    // as 900, while "0" falls back to 3600.
    if (seconds > 0 && seconds <= 0x7fffffff) {
        __atomic_store_n(&g_timer_sleep_duration_sec, static_cast<int>(seconds), __ATOMIC_RELAXED);
        return 0;
    }
    plog_error("dmld:GetTimerSleepDurationSecFailed:reason=ValueNotFound,error=%d:", status);
    __atomic_store_n(&g_timer_sleep_duration_sec, kDefaultTimerSeconds, __ATOMIC_RELAXED);
    return status;
}

// Returns 0 when the status was sent and 1 when it was not; the text stays with the caller.
int reportToDoItemStatus(const char* text) {
    SipcStatus st = SipcSetStringProperty(sipc_handle, NC_TODO_SERVICE, "reportStatus", text);
    if (st != sipcErrNone) {
        plog_error(
            "dmld:ReportToDoItemStatusFailed:status=%d:Unable to send ToDo item to registered "
            "handler",
            st);
        return 1;
    }
    return 0;
}

void cmd_internet_connected_event_callback(int event, void* data, void*) {
    if (event != 3) {
        plog_info("dmld:cmd_internet_connected_event_callback:Unused Event %d received:", event);
        return;
    }
    // The data is read as an int only for event 3 and after the null test; any value but 2 is
    // ignored.
    if (!data || *static_cast<int*>(data) != 2) return;
    // This upload gets its own thread instead of going through the request queue, so it can run
    // alongside the worker.
    if (!startDetached(encode_and_upload_outbox_logs, nullptr))
        plog_error("dmld:encode_and_upload_clickstream_logs_failed:reason=pthreadCreateFailed:");
}

// Subscribes to the events and registers the properties, stopping with -1 at the first step that
// fails. sipc_handle must already be open.
int setup_sipc(void) {
    // Comes first because the callbacks and setters registered below start threads with these
    // attributes.
    pthread_attr_init(&detached_attr);
    pthread_attr_setdetachstate(&detached_attr, PTHREAD_CREATE_DETACHED);
    if (!ConInit(sipc_handle)) {
        plog_error("setup_sipc:ConUtils initialization failed::");
        return -1;
    }
    ConSetEventListener(cmd_internet_connected_event_callback, nullptr);
    SipcStatus st = SipcSubscribeExt(sipc_handle, "com.vexo33.volumd", "driveModeStateChanged",
                                     volumdEventCallback, nullptr);
    if (st != sipcErrNone) {
        plog_error("dmld:SetupSIPCFailed:reason=unableToSubscribeToDriveModeEvent,error=%d:", st);
        return -1;
    }
    st = SipcSubscribeExt(sipc_handle, NC_TRANSFER_SERVICE, "tmdReady", tmdReadyEventCallback,
                          nullptr);
    if (st != sipcErrNone) {
        plog_error("dmld:SetupSIPCFailed:reason=unableToSubscribeToTMDReadyEvent,error=%d:", st);
        return -1;
    }
    st = SipcSubscribeExt(sipc_handle, "com.vexo33.dynconfig", "dynamicConfigUpdated",
                          dynconfigUpdatedEventCallback, nullptr);
    if (st != sipcErrNone) {
        plog_error("dmld:SetupSIPCFailed:reason=unableToSubscribeToDynconfigUpdatedEvent,error=%d:",
                   st);
        return -1;
    }
    PlogInitLogProperties(sipc_handle, &g_vexo33_log_mask);
    // The chain below registers one property after another and stops at the first nonzero status.
    // failed then names that property, and st still holds its error for the log.
    const char* failed = nullptr;
    if ((st = SipcRegisterIntProperty(sipc_handle, "pushAllMetrics", nullptr, sipcPushAllMetrics,
                                      nullptr)) != 0)
        failed = "pushAllMetrics";
    else if ((st = SipcRegisterStringProperty(sipc_handle, "refreshCache", nullptr,
                                              sipcRefreshCache, nullptr)) != 0)
        failed = "refreshCache";
    else if ((st = SipcRegisterIntProperty(sipc_handle, "pushHighPriorityMetrics", nullptr,
                                           sipcPushHighPriorityMetrics, nullptr)) != 0)
        failed = "pushHighPriorityMetrics";
    else if ((st = SipcRegisterIntProperty(sipc_handle, "pushClickstreamMetrics", nullptr,
                                           sipcPushClickstreamMetrics, nullptr)) != 0)
        failed = "pushClickstreamMetrics";
    else if ((st = SipcRegisterStringProperty(sipc_handle, "pushMetricsByClass", nullptr,
                                              sipcPushMetricsByClass, nullptr)) != 0)
        failed = "pushMetricsByClass";
    else if ((st = SipcRegisterStringProperty(sipc_handle, "handleToDoItem", nullptr,
                                              sipcHandleTodoItem, nullptr)) != 0)
        failed = "handleToDoItem";
    else if ((st = SipcRegisterHasharrayProperty(sipc_handle, "transferProgressHandler",
                                                 sipc_handle_transfer_progress_callback,
                                                 nullptr)) != 0)
        failed = "transferProgressHandler";
    if (failed) {
        plog_error("dmld:SetupSIPCFailed:reason=unableToRegisterProp,error=%d,prop=%s:", st,
                   failed);
        return -1;
    }
    return 0;
}

// Brings the service up in an order that matters: outbox, messaging handle, identity, metric
// tables, configuration, open queue, callbacks, leftover files, and finally the timer. Returns 0
// on success or -1 when a required step fails.
int initialize_dmld(void) {
    // Logs the same closing line for each failure, so every exit reports its result.
    auto fatal = [] {
        plog_info("dmld:DoneInitializing:retval=%d:", -1);
        return -1;
    };
    if (createOutbox() != 0) return fatal();
    sipc_handle = SipcOpen(kDmldService);
    if (!sipc_handle) {
        plog_error("setup_sipc:failed::");
        return fatal();
    }
    // This and the following identity lookups are optional: a failure is logged and startup goes
    // on.
    if (get_device_type() != 0)
        plog_warn("dmld:initialize_dmld_warning:reason=get_device_type_failed:");
    if (get_GUID() != 0) plog_warn("dmld:initialize_dmld_warning:reason=get_GUID_failed:");
    if (get_DSN() != 0) plog_warn("dmld:initialize_dmld_warning:reason=get_DSN_failed:");
    if (get_marketplace_id() != 0)
        plog_warn(
            "dmld:initialize_dmld_warning:reason=getDynamicConfigValue for maketplace_id failed:");
    if (get_sessionid() != 0)
        plog_warn("dmld:initialize_dmld_warning:reason=get_sessionid failed:");
    if (get_anonymous_customerid() != 0)
        plog_warn("dmld:initialize_dmld_warning:reason=get_anonymous_customerid() failed:");
    if (get_cor() != 0) plog_warn("dmld:initialize_dmld_warning:reason=get_cor() failed:");
    dmld_build_software_version_and_user_agent();
    // These three are required. The chain stops at the first -1, so the later ones are then not
    // run.
    if (initialize_metric_classes() == -1 || initialize_metric_priorities() == -1 ||
        initialize_metrics_blacklist() == -1)
        return fatal();
    // The results of these two are ignored because each sets its own fallback: 3600 seconds, and
    // uploads off.
    update_timer_sleep_duration_sec();
    update_dmld_enabled_flag();
    cache_metrics_purge_limit();
    {
        std::lock_guard<std::mutex> lock(gRequestQueue.mutex);
        // The queue has to open before setup_sipc, since callbacks can arrive as soon as they are
        // registered and enqueueRequest frees whatever comes to a closed queue.
        gRequestQueue.open = true;
    }
    int rc = setup_sipc();
    if (rc == -1) return fatal();
    // Deals with files left from an earlier run, using the same two rotations the worker performs
    // on request. The orphan search comes after them so that it sees their outcome.
    rotate_metrics_files("metrics_batch_", SEARCH_BEGINS_WITH);
    rotate_metrics_files(dmld::kTempSuffix, SEARCH_ENDS_WITH);
    cleanupTempFiles(dmld::devicePath(dmld::kArchiveDir).c_str());
    enqueue_orphaned_metric_batches();
    plog_info("dmld:StartingTimerThread::");
    pthread_t timer;
    // pthread_create returns the error number itself and does not set errno. It is called directly
    // because startDetached would hide that number.
    int err = pthread_create(&timer, nullptr, timerThreadMain, nullptr);
    if (err != 0) {
        plog_error("dmld:StartTimerThreadFailed:reason=pthreadCreateError,error=%d:", err);
        return fatal();
    }
    // The timer thread never ends, so nobody joins it.
    pthread_detach(timer);
    plog_info("dmld:DoneInitializing:retval=%d:", rc);
    return rc;
}

// Carries out one request and returns the loop's next result. 1 asks the loop to stop and -1 ends
// it with an error. Requests that do no work return previous, so they do not hide the last real
// result. The request stays with the caller.
int dmld_handle_request(dmld_request_s* request, int previous) {
    // Read once, so one request sees the same setting throughout even if it changes meanwhile.
    bool enabled = __atomic_load_n(&g_dmld_enabled, __ATOMIC_RELAXED) == 1;
    auto skipped = [previous] {
        plog_info("dmld:SkippingPushRequest:reason=dmldUploadsDisabled:");
        return previous;
    };
    switch (request->type) {
        case PUSH_ALL_METRICS:
            // The null means no special url, and true asks for an anonymous upload.
            return enabled ? push_metrics(UPLOAD_ALL, "transport_any", nullptr, true) : skipped();
        case PUSH_ALL_METRICS_ON_WIFI:
            return enabled ? push_metrics(UPLOAD_ALL, "transport_wifi", nullptr, true) : skipped();
        case PUSH_HIGH_PRIORITY_METRICS:
            return enabled ? push_metrics(UPLOAD_HIGH_PRIORITY, "transport_any", nullptr, true)
                           : skipped();
        case DMLD_TODO_REQUEST_UPLOAD_METRICS: {
            // A to-do request is carried out even while uploads are disabled; only a note is
            // logged.
            if (!enabled)
                plog_info(
                    "dmld:PushRequest:dmldUploadsDisabled:proceeding with uploads due to todo "
                    "request");
            auto* upload = static_cast<dmld_todo_upload_s*>(request->payload);
            // Without a payload the upload falls back to no special url and anonymous.
            return push_metrics(UPLOAD_ALL, "transport_any", upload ? upload->url : nullptr,
                                upload ? upload->anonymous != 0 : true);
        }
        case PUSH_METRICS_BY_CLASS:
            if (!enabled) return skipped();
            plog_info(
                "dmld:PushMetricsByClassFailed:reason=unsupportedFeature:Phase 1 of device         "
                "                    metrics does not support push_metrics_by_class request type");
            return previous;
        case PUSH_ALL_LOGS:
            if (!enabled) return skipped();
            plog_info(
                "dmld:PushAllLogsFailed:reason=unsupportedFeature:Phase 1 of device                "
                "             metrics does not support push_all_logs request type");
            return previous;
        case PUSH_LOGS_BY_NAME:
            if (!enabled) return skipped();
            plog_info(
                "dmld:PushLogsByNameFailed:reason=unsupportedFeature:Phase 1 of device             "
                "                metrics does not support push_logs_by_name request type");
            return previous;
        case DMLD_REQUEST_ROTATE_BATCH_FILES:
            return rotate_metrics_files("metrics_batch_", SEARCH_BEGINS_WITH);
        case UPDATE_METRIC_CLASSES:
            return initialize_metric_classes();
        case UPDATE_METRIC_PRIORITIES:
            return initialize_metric_priorities();
        case UPDATE_METRICS_BLACKLIST:
            return initialize_metrics_blacklist();
        case DMLD_REQUEST_ENQUEUE_ORPHANED_METRICS:
            // Gives no result of its own, so the previous one is kept.
            enqueue_orphaned_metric_batches();
            return previous;
        case DMLD_REQUEST_PUSH_CLICKSTREAM_METRICS: {
            if (!enabled) break;
            int a =
                push_metrics(UPLOAD_NON_ANONYMOUS_CLICKSTREAM, "transport_wifi", nullptr, false);
            // Runs even if the first push failed, so one kind of clickstream does not hold up the
            // other.
            int b = push_metrics(UPLOAD_ANONYMOUS_CLICKSTREAM, "transport_wifi", nullptr, true);
            // Either failure makes the whole request -1, and anything else becomes 0. Results of
            // -1 and 0 give -1.
            return (a == -1 || b == -1) ? -1 : 0;
        }
        case DMLD_REQUEST_SHUTDOWN:
            plog_info("dmld:ShuttingDown:reason=shutdownRequestReceived:");
            return 1;
        case DMLD_REQUEST_ROTATE_TEMP_FILES:
            return rotate_metrics_files(dmld::kTempSuffix, SEARCH_ENDS_WITH);
        default:
            break;
    }
    plog_error("dmld:HandleClientRequestFailed:reason=UnknownRequestType:");
    return previous;
}

// Blocks in popRequest between requests and returns on a shutdown request or on the first -1. If a
// push gives 0, a skipped request keeps that 0, and a shutdown then returns it.
int start_dmld_worker_loop(void) {
    plog_info("dmld:main_loop::dmld main thread entering request queue worker loop");
    int result = 0;
    for (;;) {
        plog_info("dmld:main_loop::dmld worker thread waiting");
        dmld_request_s* request = popRequest(true);
        plog_info("dmld:main_loop:dmld got request:request_id: %d", request->type);
        int rc = dmld_handle_request(request, result);
        // Freed before the result is examined, so neither exit leaves the request behind.
        dmld_request_t_free_safe(request);
        if (rc == 1) return result;  // shutdown: the last result stands
        result = rc;
        // An error ends the loop. Requests still queued are left for cleanup_dmld to log and free.
        if (result == -1) return -1;
        plog_info("dmld:dmld request handled successfully::");
    }
}

// Meant for after the worker loop has returned: closes messaging, then logs and frees what is left
// in the queue, and finally releases the identity and class data.
void cleanup_dmld(void) {
    plog_info("dmld:ShuttingDown::");
    shutdown_protobuf();
    if (sipc_handle) SipcClose(sipc_handle);
    // Cleared so that a second call does not close the handle twice.
    sipc_handle = nullptr;
    {
        int index = 1;
        // Does not wait, so the loop ends as soon as the queue is empty.
        while (dmld_request_s* request = popRequest(false)) {
            const char* extra = "";
            std::string detail;
            // Only this type has a payload that is plain text; a to-do payload is a struct and
            // must not be printed this way.
            if (request->type == PUSH_METRICS_BY_CLASS && request->payload)
                detail = std::string(",class=") + static_cast<const char*>(request->payload);
            // Points into detail, which lives until the end of this round and so outlasts the log
            // call.
            extra = detail.c_str();
            plog_info("dmld:main_cleanup:requestIndex=%d,requestType=%s%s:", index++,
                      requestName(request->type), extra);
            dmld_request_t_free_safe(request);
        }
        // Locked only after the loop, because popRequest takes the same mutex and a std::mutex
        // cannot be locked twice by one thread. Once the flag is false, late requests are freed by
        // enqueueRequest.
        std::lock_guard<std::mutex> lock(gRequestQueue.mutex);
        gRequestQueue.open = false;
    }
    dmld_free_identity();
    shutdown_metrics_classes();
}

}  // extern "C"
