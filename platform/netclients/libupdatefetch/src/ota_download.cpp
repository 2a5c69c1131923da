// The processing side of the update download: queueing with de-duplication, one download at a
// time through the transfer service, version checks and the status report.
#include <deviceutil.h>
#include <errno.h>
#include <plog.h>
#include <testroot.h>
#include <unistd.h>
#include <urlmaker.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nc_todo_wire.h"
#include "ota_state.h"

GHashTable* todoItemKeys = nullptr;
GAsyncQueue* updateQueue = nullptr;
KrDB* myKrDBHandle = nullptr;
KrKeySet* myKrConfig = nullptr;

namespace {

constexpr const char* kConfigParent = "system/daemon/updatefetch/";
constexpr const char* kDebugMarker = "/PRE_GM_DEBUGGING_FEATURES_ENABLED__REMOVE_AT_GMC";
constexpr int kMaxAttempts = 5;
// A configured time-out beyond this is taken as this: the deadline must stay countable.
constexpr long kLongestTransferSec = 365L * 24 * 3600;

std::string otaConfig(const char* name) {
    const KrKey* key = krLookupByName(myKrConfig, (std::string(kConfigParent) + name).c_str());
    const char* value = key ? krKeyString(key) : nullptr;
    return value ? value : "";
}

const char* otaText(const cJSON* object, const char* key) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(object, key);
    return cJSON_IsString(v) ? v->valuestring : nullptr;
}

// The version part of an item id: after the last hyphen, up to the first ".bin" after it.
std::string updateVersionText(const char* id) {
    const char* hyphen = id ? strrchr(id, '-') : nullptr;
    if (!hyphen) return {};
    std::string rest = hyphen + 1;
    size_t bin = rest.find(".bin");
    return bin == std::string::npos ? rest : rest.substr(0, bin);
}

// A version text as a 64-bit number; false when it is not one (empty, not digits, too large).
bool versionNumber(const std::string& text, int64_t* out) {
    if (text.empty() || text.size() > 19 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    long long value = strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return false;
    *out = value;
    return true;
}

void forgetKeys(const char* key, const char* revision) {
    std::lock_guard<std::mutex> lock(ota::gKeysMutex);
    if (key) g_hash_table_remove(todoItemKeys, key);
    if (revision) g_hash_table_remove(todoItemKeys, revision);
}

// Fills the download request; false on a failure before the post.
bool fillDownloadRequest(SipcHasharrayHandleStruct* request, int index, const std::string& url,
                         const char* excluded, const std::string& version, int priority) {
    std::string dest = otaConfig("DOWNLOAD_PATH_TEMP");
    SipcHasharrayPutString(request, index, "url", url.c_str());
    SipcHasharrayPutString(request, index, "dest", dest.c_str());
    SipcHasharrayPutString(request, index, "unique_id", url.c_str());
    bool killPill = excluded && *excluded && version.rfind("9999999999", 0) == 0 &&
                    access(qzDevicePath(kDebugMarker).c_str(), R_OK) == 0;
    if (killPill) {
        SipcHasharrayPutInt(request, index, "transport_any", 1);
        priority = 10;
        plog_debug(0, "ota_download:DownloadOTA:download_priority=%d:", priority);
        plog_debug(0, "ota_download:DownloadOTADebug:excludedTransports=NULL:KillPillOTA");
    } else {
        if (!excluded || !*excluded) {
            SipcHasharrayPutInt(request, index, "transport_any", 1);
            if (!excluded)
                plog_debug(0, "ota_download:DownloadOTADebug:excludedTransports=NULL:");
            else
                plog_debug(0, "ota_download:DownloadOTADebug:excludedTransports=empty:");
        } else {
            bool noWan = strstr(excluded, "WAN") != nullptr;
            bool noWifi = strstr(excluded, "WIFI") != nullptr;
            SipcHasharrayPutInt(request, index, "transport_wan", noWan ? 0 : 1);
            if (noWan)
                plog_debug(0, "ota_download:DownloadOTADebug:excludedTransports=WAN:");
            else
                plog_debug(0, "ota_download:DownloadOTADebug:excludedTransports=NOTWAN:");
            SipcHasharrayPutInt(request, index, "transport_wifi", noWifi ? 0 : 1);
            if (noWifi)
                plog_debug(0, "ota_download:DownloadOTADebug:excludedTransports=WIFI:");
            else
                plog_debug(0, "ota_download:DownloadOTADebug:excludedTransports=NOTWIFI:");
        }
        plog_debug(0, "ota_download:DownloadOTA:download_priority=%d:", priority);
    }
    SipcHasharrayPutInt(request, index, "priority", priority);
    SipcHasharrayPutInt(request, index, "notify_progress_interval", 0);
    SipcHasharrayPutString(request, index, "notify_pub", ota::kService);
    SipcHasharrayPutString(request, index, "notify_prop", "transferProgressNotification");
    char* headers = getAllQuorinHeadersAsString();
    if (headers) SipcHasharrayPutString(request, index, "extra_headers", headers);
    free(headers);
    return true;
}

struct UpdateItem {
    const char* id;
    const char* key;
    const char* type;
    const char* url;
    const char* excluded;
    int priority;
};

enum class Attempt { Downloaded, Failed, Stop };

// One posted download and its wait. Failures before the post stop the attempts.
Attempt downloadOnce(const UpdateItem& item) {
    SipcHasharrayHandleStruct* request = createNewHashArray();
    int index = 0;
    SipcStatus st = request ? SipcHasharrayAddHash(request, &index)
                            : static_cast<SipcStatus>(sipcErrInvalidHandle);
    if (st != sipcErrNone) {
        if (!request)
            plog_error("ota_download:DownloadOTAFailed:reason=invalidHashArray,error=:");
        else
            plog_error("ota_download:DownloadOTAFailed:reason=invalidHashArray,error=%d:", st);
        if (request) SipcHasharrayDestroy(request);
        return Attempt::Stop;
    }
    auto stop = [request] {
        SipcHasharrayDestroy(request);
        return Attempt::Stop;
    };
    std::string toVersion = updateVersionText(item.id);
    int64_t device = 0;
    int rc = getSoftwareVersion(&device);
    if (rc != 0) {
        plog_error("ota_download:DownloadOTAFailed:reason=getVersionFailed,error=%d:", rc);
        return stop();
    }
    std::string deviceText = std::to_string(device);
    // Versions are compared as numbers, not as texts.
    int64_t target = 0;
    bool targetKnown = versionNumber(toVersion, &target);
    if (targetKnown && device > target) {
        plog_error(
            "ota_download:DownloadOTAFailed:reason=deviceInLaterVersion:currentVersion=%s, "
            "toVersion=%s",
            deviceText.c_str(), toVersion.c_str());
        return stop();
    }
    char* downloaded = nullptr;
    getUpdateVersion(&downloaded);
    plog_info("ota_download:DownloadOTA:updateVersionStr=%s,toVersionStr=%s:",
              downloaded ? downloaded : "(null)", toVersion.c_str());
    int64_t have = 0;
    bool haveKnown = downloaded && versionNumber(downloaded, &have);
    free(downloaded);
    if (targetKnown && haveKnown && have >= target) {
        plog_error(
            "ota_download:DownloadOTAFailed:reason=NewOrSameVersionIsAlreadyDownloaded:toVersion=%"
            "s",
            toVersion.c_str());
        return stop();
    }
    char* url = nullptr;
    if (item.url) {
        // Updates come only from https hosts of the service domains.
        if (!ncUrlAllowed(item.url)) {
            plog_error("ota_download:DownloadOTAFailed:reason=urlNotAllowed:");
            return stop();
        }
        rc = appendGlobalParamsToUrl(item.url, &url);
        if (rc < 0) {
            plog_error(
                "ota_download:DownloadOTAFailed:reason=appendGlobalParamsToUrlFailed,error=%d:",
                rc);
            free(url);
            return stop();
        }
    } else {
        GHashTable* params = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(params, const_cast<char*>("todoItemReferenceId"),
                            const_cast<char*>(item.id));
        g_hash_table_insert(params, const_cast<char*>("key"), const_cast<char*>(item.key));
        g_hash_table_insert(params, const_cast<char*>("type"), const_cast<char*>(item.type));
        g_hash_table_insert(params, const_cast<char*>("is_archived_items"), const_cast<char*>("0"));
        g_hash_table_insert(params, const_cast<char*>("version"), deviceText.data());
        rc = getUrl("cmd.get.content", params, &url);
        g_hash_table_destroy(params);
        if (rc < 0) {
            plog_error("ota_download:DownloadOTAFailed:reason=getURLFailed,error=%d:", rc);
            free(url);
            return stop();
        }
    }
    fillDownloadRequest(request, index, url, item.excluded, toVersion, item.priority);
    free(url);
    std::unique_lock<std::mutex> lock(ota::gDownloadMutex);
    ota::gCurrentId = -1;
    ota::gWoken = false;
    SipcHasharrayHandleStruct* reply = postTMDRequest("request_download", request);
    SipcHasharrayDestroy(request);
    int error = 0, id = -1;
    bool posted = false;
    if (!reply) {
        plog_error("ota_download:DownloadOTAUpdateFailed:reason=nullTransferResponse,error=-1:");
    } else if (SipcHasharrayGetInt(reply, 0, "error_code", &error) == sipcErrNone && error != 0) {
        plog_error("ota_download:DownloadOTAUpdateFailed:reason=transferError,error=%d:", error);
    } else if (SipcHasharrayGetInt(reply, 0, "id", &id) != sipcErrNone || id == -1) {
        plog_error("ota_download:DownloadOTAUpdateFailed:reason=invalidID,id=%d:", id);
    } else {
        posted = true;
    }
    if (reply) SipcHasharrayDestroy(reply);
    if (!posted) return Attempt::Failed;
    ota::gCurrentId = id;
    plog_info("ota_download:Started transfer:id=%d:", id);
    long timeout = strtol(otaConfig("TRANSFER_TIMEOUT_SEC").c_str(), nullptr, 10);
    timeout = std::clamp(timeout, 0L, kLongestTransferSec);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
    bool woken = ota::gDownloadCond.wait_until(lock, until, [] { return ota::gWoken; });
    Attempt result = Attempt::Failed;
    if (ota::gCompleted) {
        plog_info("ota_download:DownloadOTAUpdate:status=success:");
        scanUserstoreForUpdates();
        result = Attempt::Downloaded;
    } else if (!woken) {
        ota::releaseTransfer("obliterate", id);
        plog_error("ota_download:DownloadOTAUpdateFailed:reason=transerTimeOut:");
    } else {
        plog_error("ota_download:DownloadOTAUpdateFailed:reason=transferFailed,error=%d:", errno);
    }
    ota::gCompleted = false;
    ota::gCurrentId = -1;
    return result;
}

}  // namespace

extern "C" {

int initializeOTA(void) {
    if (!setlocale(LC_ALL, ""))
        plog_warn("ota_download:InitializeOTAWarning:reason=setLocaleFailed:");
    myKrDBHandle = krOpen();
    myKrConfig = krKeySetNew();
    int count = myKrDBHandle && myKrConfig ? krGet(myKrDBHandle, myKrConfig, kConfigParent) : -1;
    if (count < 0)
        fprintf(stderr, "Couldn't get system configuration. Reason: %s\n", strerror(errno));
    else
        printf("Retrieved %d keys for %s\n", count, kConfigParent);
    int rc = sipcInit();
    if (rc != 0) {
        plog_error("ota_download:InitializeOTAFailed:reason=sipcFailed,errorCode=%d:", rc);
        cleanupOTA();
        return -1;
    }
    updateQueue = g_async_queue_new_full(g_free);
    if (!updateQueue) {
        plog_error("ota_download:InitializeOTAFailed:reason=initGQueueFailed,errorCode=NA:");
        cleanupOTA();
        return -6;
    }
    todoItemKeys = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, nullptr);
    if (!todoItemKeys) {
        plog_error("ota_download:InitializeOTAFailed:reason=initGHashFailed,errorCode=NA:");
        cleanupOTA();
        return -19;
    }
    return 0;
}

void cleanupOTA(void) {
    sipcClose();
    if (updateQueue) g_async_queue_unref(updateQueue);
    updateQueue = nullptr;
    if (myKrDBHandle) krClose(myKrDBHandle);
    myKrDBHandle = nullptr;
    if (myKrConfig) krKeySetDel(myKrConfig);
    myKrConfig = nullptr;
    if (todoItemKeys) g_hash_table_destroy(todoItemKeys);
    todoItemKeys = nullptr;
}

void addOTAUpdateToQueue(char* text) {
    cJSON* root = cJSON_Parse(text);
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, "todoItem");
    const char* payloadText = otaText(item, "payload");
    cJSON* payload = payloadText ? cJSON_Parse(payloadText) : nullptr;
    const char* key = otaText(payload, "key");
    if (!root)
        plog_error("ota_download:AddOTAUpdateToQueueFailed:reason=invalidJSON,location=parse:");
    else if (!item)
        plog_error("ota_download:AddOTAUpdateToQueueFailed:reason=invalidJSON,location=getItem:");
    else if (!payloadText)
        plog_error(
            "ota_download:AddOTAUpdateToQueueFailed:reason=invalidJSON,location=getPayload:");
    else if (!payload)
        plog_error(
            "ota_download:AddOTAUpdateToQueueFailed:reason=invalidJSON,location=parsePayload:");
    else if (!key)
        plog_error("ota_download:AddOTAUpdateToQueueFailed:reason=invalidJSON,location=getCdeKey:");
    bool queue = false;
    if (key) {
        const char* revision = otaText(payload, "targetRevision");
        plog_debug(
            0, "ota_download:addOTAUpdateToQueue:targetRevision=%s:", revision ? revision : "NULL");
        std::lock_guard<std::mutex> lock(ota::gKeysMutex);
        if (g_hash_table_contains(todoItemKeys, key)) {
            plog_warn(
                "ota_download:AddOTAUpdateToQueue:status=skipping,reason=alreadyProcessing, "
                "message:CDEKey match:");
        } else if (revision && g_hash_table_contains(todoItemKeys, revision)) {
            plog_warn(
                "ota_download:AddOTAUpdateToQueue:status=skipping,reason=alreadyProcessing, "
                "message:targetRev match:");
        } else {
            g_hash_table_add(todoItemKeys, g_strdup(key));
            if (revision) g_hash_table_add(todoItemKeys, g_strdup(revision));
            queue = true;
        }
    }
    cJSON_Delete(payload);
    cJSON_Delete(root);
    if (!queue) {
        free(text);
        return;
    }
    cancelCurrentDownload("NewUpdateAvailable");
    g_async_queue_push(updateQueue, g_strdup(text));
    free(text);
    plog_info("ota_download:AddUpdateToQueue::Update added to queue.");
}

void cancelCurrentDownload(const char* reason) {
    std::lock_guard<std::mutex> lock(ota::gDownloadMutex);
    if (ota::gCurrentId == -1) return;
    plog_info("ota_download:CancelCurrentDownload:reason=%s:", reason ? reason : "(null)");
    ota::releaseTransfer("obliterate", ota::gCurrentId);
    ota::gWoken = true;
    ota::gDownloadCond.notify_all();
}

void handleTMDRestart(void) {
    std::lock_guard<std::mutex> lock(ota::gDownloadMutex);
    if (ota::gCurrentId == -1) return;
    ota::gRestart = true;
    ota::gWoken = true;
    ota::gDownloadCond.notify_all();
}

void handleTransferStatusNotification(SipcHasharrayHandleStruct* array) {
    if (!array) {
        plog_error("ota_download:HandleTransferStatusNotificationFailed:reason=nullHashArray:");
        return;
    }
    std::lock_guard<std::mutex> lock(ota::gDownloadMutex);
    int id = -1, status = 0;
    SipcHasharrayGetInt(array, 0, "id", &id);
    if (id != -1 && id == ota::gCurrentId) {
        SipcHasharrayGetInt(array, 0, "status", &status);
        if (status == 9) {
            ota::gCompleted = false;
            int error = 0;
            SipcHasharrayGetInt(array, 0, "error_code", &error);
            if (error != 10) ota::releaseTransfer("obliterate", id);
            ota::gWoken = true;
            ota::gDownloadCond.notify_all();
        } else if (status == 8) {
            plog_info("ota_download:HandleTransferStatusNotification:status=downloadCompleted:");
            ota::releaseTransfer("dequeue", id);
            ota::gCompleted = true;
            ota::gWoken = true;
            ota::gDownloadCond.notify_all();
        }
    } else {
        plog_error(
            "ota_download:HandleTransferStatusNotificationFailed:transfer_id=%d,reason=unknown_"
            "transfer:",
            id);
        ota::releaseTransfer("obliterate", id);
    }
    SipcHasharrayDestroy(array);
}

int processOTAUpdateToDo(const char* text) {
    plog_info(
        "ota_download:ProcessOTAUpdateToDo:status=starting,id=null,topic=null:Processing OTA "
        "update from ToDo");
    plog_debug(0, "ota_download:ProcessOTAUpdateToDoDebug:json=%s:", "<item>");
    NcTodoItem item;
    if (ncTodoItemParse(text, &item) != 0) {
        plog_error(
            "ota_download:ProcessOTAUpdateToDoFailed:reason=invalidToDoItem,id=null,topic=null:");
        return -1;
    }
    const char* id = item.id;
    const char* topic = item.topic;
    cJSON* payload = nullptr;
    int code = 0;
    UpdateItem update{};
    const char* priorityText = nullptr;
    if (!id) {
        plog_error("ota_download:ProcessOTAUpdateToDoFailed:reason=nullID,id=null,topic=null:");
        code = -8;
    } else if (!topic) {
        plog_error("ota_download:ProcessOTAUpdateToDoFailed:reason=nullTopic,id=%s,topic=null:",
                   id);
        code = -9;
    } else if (!item.payload) {
        plog_error("ota_download:ProcessOTAUpdateToDoFailed:reason=nullPayload,id=%s,topic=%s:", id,
                   topic);
        code = -11;
    } else if (!(payload = cJSON_Parse(item.payload))) {
        plog_error(
            "ota_download:ProcessOTAUpdateToDoFailed:reason=parsePayloadFailed,id=%s,topic=%s:", id,
            topic);
        code = -12;
    } else if (!(update.key = otaText(payload, "key"))) {
        plog_error("ota_download:ProcessOTAUpdateToDoFailed:reason=nullCDEKey,id=%s,topic=%s:", id,
                   topic);
        code = -13;
    } else if (!(update.type = otaText(payload, "type"))) {
        plog_error("ota_download:ProcessOTAUpdateToDoFailed:reason=nullCDEType,id=%s,topic=%s:", id,
                   topic);
        code = -10;
    } else if (!(priorityText = otaText(payload, "priority"))) {
        plog_error("ota_download:ProcessOTAUpdateToDoFailed:reason=nullPriority,id=%s,topic=%s:",
                   id, topic);
        code = -15;
    } else if ((update.priority = static_cast<int>(strtol(priorityText, nullptr, 10))) == 0) {
        plog_error("ota_download:ProcessOTAUpdateToDoFailed:reason=invalidPriority,id=%s,topic=%s:",
                   id, topic);
        code = -16;
    } else {
        update.id = id;
        update.url = otaText(payload, "url");
        update.excluded = otaText(payload, "excluded_transport_methods");
        plog_debug(0, "ota_download:ProcessOTAUpdateDebug:excludedTransports=%s:",
                   update.excluded ? update.excluded : "(null)");
        plog_info(
            "ota_download:ProcessedOTAUpdateToDo:status=processing,id=%s,topic=%s:Processing "
            "OTAUpdate from ToDo",
            id, topic);
        bool done = false;
        for (int attempt = 0; attempt < kMaxAttempts && !done; ++attempt) {
            {
                std::lock_guard<std::mutex> lock(ota::gDownloadMutex);
                ota::gRestart = false;
            }
            plog_debug(0, "ota_download:DownloadOTAUpdate:status=downloading:");
            Attempt result = downloadOnce(update);
            if (result == Attempt::Downloaded) done = true;
            if (result == Attempt::Stop) break;
            std::lock_guard<std::mutex> lock(ota::gDownloadMutex);
            if (!ota::gRestart) break;
        }
        if (!done) {
            plog_error(
                "ota_download:ProcessOTAUpdateToDoFailed:reason=downloadFailed,id=%s,topic=%s:", id,
                topic);
            code = -3;
        }
    }
    if (const char* key = payload ? otaText(payload, "key") : nullptr)
        forgetKeys(key, otaText(payload, "targetRevision"));
    plog_info(
        "ota_download:ProcessOTAUpdateToDo:status=reportingToDoStatusToServer,id=%s,topic=%s:"
        "Reporting status and cleaning up",
        id ? id : "null", topic ? topic : "null");
    if (id && topic) {
        char* report = ncStatusReportText(id, code == 0 ? 1 : 200, "", topic, item.cookie, 0);
        if (!report)
            plog_error(
                "ota_download:GenerateToDoStatusReportFailed:reason=createReportFailed,id=%s,topic="
                "%s:",
                id, topic);
        reportToDoItemStatus(report);
        free(report);
    }
    if (code != 0)
        plog_error("ota_download:ProcessOTAUpdateToDoFailed:reason=%d,id=%s,topic=%s:", code,
                   id ? id : "null", topic ? topic : "null");
    else
        plog_info(
            "ota_download:ProcessOTAUpdateToDo:status=success,id=%s,topic=%s:Processing OTA Update "
            "from ToDo",
            id, topic);
    plog_info(
        "ota_download:ProcessOTAUpdateToDo:status=OTADownloadCompleted,id=%s,topic=%s:OTA Handler "
        "Completed",
        id ? id : "null", topic ? topic : "null");
    cJSON_Delete(payload);
    ncTodoItemFree(&item);
    return code;
}

void processingLoop(void) {
    for (;;) {
        auto* text = static_cast<char*>(g_async_queue_pop(updateQueue));
        plog_info(
            "ota_download:processingLoop:status=processingNewUpdate:Removing update from queue.");
        if (!text) {
            plog_warn(
                "ota_download:processingLoopWarning:reason=removedNullItemFromQueue:Main was "
                "unblocked with an empty queue.");
            continue;
        }
        int code = processOTAUpdateToDo(text);
        g_free(text);
        if (code != 0)
            plog_error(
                "ota_download:processingLoopFailed:reason=processOTAUpdateToDoFailed:Process OTA "
                "Failed, waiting for new item.");
    }
}

}  // extern "C"
