// The processing side of the configuration download: items from the queue, documents
// downloaded through the transfer service, values stored under a backup that is restored when
// anything fails.
#include <configvalues.h>
#include <errno.h>
#include <fcntl.h>
#include <mono_clock.h>
#include <plog.h>
#include <registry.h>
#include <sys/stat.h>
#include <testroot.h>
#include <unistd.h>
#include <urlmaker.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "dynconfig_state.h"
#include "nc_todo_wire.h"

GAsyncQueue* todoQueue = nullptr;

namespace {

constexpr const char* kBackupHandler = "dcb";
// Documents of values are small; anything larger is refused before it is read.
constexpr off_t kMaxDocumentBytes = 1024 * 1024;
// Downloads land in a fixed folder the transfer service can write, never the working directory.
constexpr const char* kTempTemplate = "/var/tmp/tmp-scfg-down-XXXXXX";

const char* const kKnownKeys[] = {"a",
                                  "url.tvr",
                                  "lang.store",
                                  "marketplace.obfuscated.id",
                                  "url.mysn",
                                  "url.store",
                                  "url.website",
                                  "wan.proxy.non_proxy_hosts.http",
                                  "wan.proxy.non_proxy_hosts.https"};
GHashTable* gKnownKeys = nullptr;

const char* orNull(const char* text) {
    return text ? text : "null";
}

int restoreBackupConfig(RegHandle* reg) {
    if (!reg) return -10;
    int rc = RegCloneHandlerProperties(reg, kBackupHandler, DYNCONFIG_CURRENT);
    if (rc != REG_OK) {
        plog_error("dynconfig_download:restoreBackupConfigFailed:reason=cloneHandlerFailed,err=%d:",
                   rc);
        return -9;
    }
    rc = RegDeletePropertiesByHandler(reg, kBackupHandler);
    if (rc != REG_OK)
        plog_warn(
            "dynconfig_download:restoreBackupConfigWarning:reason=couldNotDeleteBackupAfterRestore,"
            "err=%d:",
            rc);
    return 0;
}

void restoreOrLog(RegHandle* reg) {
    if (restoreBackupConfig(reg) != 0)
        plog_error("dynconfig_download:parseDataFailed:reason=restoreBackupConfigFailed:");
}

// Stores the document's lines under the current handler; 0 or a negative code.
int parseData(const char* document, RegHandle* reg) {
    if (!document || !reg) {
        plog_error("dynconfig_download:parseDataFailed:reason=nullParam:");
        return -10;
    }
    // The current values are replaced whole: a copy of them comes back on any failure.
    RegDeletePropertiesByHandler(reg, kBackupHandler);
    int rc = RegCloneHandlerProperties(reg, DYNCONFIG_CURRENT, kBackupHandler);
    if (rc != REG_OK) {
        plog_error("dynconfig_download:backupCurrentConfigFailed:reason=cloneHandlerFailed,err=%d:",
                   rc);
        plog_error("dynconfig_download:parseDataFailed:reason=backupCurrentConfigFailed:");
        return -9;
    }
    GList* keys = nullptr;
    GList* pairs = nullptr;
    bool unknown = false;
    int result = 0;
    int parsed = dynconfigParseLines(document, &pairs);
    for (GList* p = pairs; p; p = p->next) {
        const auto* pair = static_cast<const DynconfigPair*>(p->data);
        if (RegSetPropertyValue(reg, DYNCONFIG_CURRENT, pair->key, pair->value) != REG_OK) {
            plog_error("dynconfig_download:parseDataFailed:reason=SetPropertyFailed:");
            restoreOrLog(reg);
            result = -9;
            break;
        }
        if (!g_hash_table_contains(gKnownKeys, pair->key)) unknown = true;
        keys = g_list_prepend(keys, g_strdup(pair->key));
    }
    keys = g_list_reverse(keys);
    dynconfigFreePairs(pairs);
    if (result == 0 && parsed != 0) {
        restoreOrLog(reg);
        plog_error("dynconfig_download:parseDataFailed:reason=couldNotParseTokens:");
        result = -8;
    }
    if (result == 0 && unknown) {
        bool verified = false;
        for (int attempt = 0; attempt < 3 && !verified; ++attempt) {
            verified = verifyToDo() != 0;
            if (!verified) sleep(3);
        }
        if (!verified) {
            plog_error("dynconfig_download:parseDataFailed:reason=todoFailed:");
            restoreOrLog(reg);
            result = -12;
        }
    } else if (result == 0) {
        plog_debug(0,
                   "dynconfig_download:parseDataInfo:SkippingToDoVerificationForKnownSCFG,data=%s:",
                   "<values>");
    }
    if (result == 0) {
        rc = RegDeletePropertiesByHandler(reg, kBackupHandler);
        if (rc != REG_OK)
            plog_warn("dynconfig_download:parseDataWarning:reason=unableToDeleteBackup,err=%d:",
                      rc);
        rc = sendUpdateEvent(keys);
        if (rc != 0)
            plog_warn("dynconfig_download:parseDataWarning:reason=unableToSendUpdateEvent,err=%d:",
                      rc);
    }
    g_list_free_full(keys, g_free);
    return result;
}

// Posts the download and waits for its completion; true when it completed.
bool transferDocument(const std::string& url, const std::string& dest) {
    char* headers = getAllQuorinHeadersAsString();
    plog_debug(0, "dynconfig_download:BuildingTransferRequest:status=populatingRequest:");
    SipcHasharrayHandleStruct* request = createNewHashArray();
    int index = 0;
    SipcStatus st = request ? SipcHasharrayAddHash(request, &index)
                            : static_cast<SipcStatus>(sipcErrInvalidHandle);
    if (st != sipcErrNone) {
        plog_error(
            "dynconfig_download:buildTransferRequestFailed:reason=invalidHashArray,error=%d:", st);
        if (request) SipcHasharrayDestroy(request);
        free(headers);
        return false;
    }
    SipcHasharrayPutString(request, index, "url", url.c_str());
    SipcHasharrayPutString(request, index, "unique_id", url.c_str());
    SipcHasharrayPutInt(request, index, "priority", 1200);
    SipcHasharrayPutInt(request, index, "transport_any", 1);
    SipcHasharrayPutInt(request, index, "notify_progress_interval", 0);
    SipcHasharrayPutString(request, index, "notify_pub", dynconfig::kService);
    SipcHasharrayPutString(request, index, "notify_prop", "transferProgressNotification");
    SipcHasharrayPutString(request, index, "dest", dest.c_str());
    if (headers) SipcHasharrayPutString(request, index, "extra_headers", headers);
    free(headers);
    // The lock is held from the post until the id is known, so its completion cannot slip by.
    std::unique_lock<std::mutex> lock(dynconfig::gDownloadMutex);
    dynconfig::gDownloadCompleted = false;
    while (sem_trywait(&dynconfig::gDownloadSem) == 0) {
    }
    SipcHasharrayHandleStruct* reply = postTMDRequest("request_download", request);
    SipcHasharrayDestroy(request);
    int error = 0, id = 0;
    bool ok = false;
    if (!reply) {
        plog_error(
            "dynconfig_download:transferResponsePostProcessingFailed:reason=nullTransferResponse,"
            "error=-1:");
    } else if (SipcHasharrayGetInt(reply, 0, "error_code", &error) == sipcErrNone && error != 0) {
        plog_error(
            "dynconfig_download:transferResponsePostProcessingFailed:reason=transferError,error=%"
            "d:",
            error);
    } else {
        if (SipcHasharrayGetInt(reply, 0, "id", &id) != sipcErrNone)
            SipcHasharrayGetInt(reply, 0, "duplicate_of_id", &id);
        if (id <= 0)
            plog_error("dynconfig_download:transferPostProcessingFailed:reason=invalidID,error=%d:",
                       id);
        else
            ok = true;
    }
    if (reply) SipcHasharrayDestroy(reply);
    if (!ok) return false;
    dynconfig::gWaitingTransferId = id;
    lock.unlock();
    timespec until;
    if (!monoclock::deadlineAfterMs(60 * 1000, &until)) {
        plog_error("dynconfig_download:transferWaitingFailed:reason=clock_gettimeFailed:");
        return false;
    }
    while (monoclock::semWaitUntil(&dynconfig::gDownloadSem, until) != 0 && errno == EINTR) {
    }
    lock.lock();
    bool completed = dynconfig::gDownloadCompleted;
    dynconfig::gDownloadCompleted = false;
    dynconfig::gWaitingTransferId = 0;
    lock.unlock();
    if (completed) {
        plog_info("dynconfig_download:transferPostProcessing:status=success:");
        return true;
    }
    dynconfig::releaseTransfer("obliterate", id);
    plog_error(
        "dynconfig_download:transferPostProcessingFailed:reason=transferInterrupted,error=%d:",
        errno);
    return false;
}

// Downloads the document an item names; the text (free it), or null.
char* handleDownload(const cJSON* payload) {
    const cJSON* urlItem = cJSON_GetObjectItemCaseSensitive(payload, "url");
    if (!cJSON_IsString(urlItem)) return nullptr;
    if (!ncUrlAllowed(urlItem->valuestring)) {
        plog_error("dynconfig_download:handleDownloadFailed:reason=urlNotAllowed:");
        return nullptr;
    }
    std::string dest = qzDevicePath(kTempTemplate);
    mode_t old = umask(077);
    int fd = mkstemp(dest.data());
    umask(old);
    if (fd < 0) {
        plog_error("dynconfig_download:handleDownloadFailed:reason=couldNotGetTempFile:");
        return nullptr;
    }
    close(fd);
    char* url = nullptr;
    if (appendGlobalParamsToUrl(urlItem->valuestring, &url) < 0 || !url) {
        plog_error(
            "dynconfig_download:handleDownloadFailed:reason=couldNotAppendGlobalParametersToUrl:");
        free(url);
        return nullptr;
    }
    bool ok = transferDocument(url, dest);
    free(url);
    if (!ok) {
        plog_error("dynconfig_download:handleDownloadFailed:reason=downloadFailed:");
        return nullptr;
    }
    int in = open(dest.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        plog_error("dynconfig_download:handleDownloadFailed:reason=statFileFailed:");
        if (in >= 0) close(in);
        return nullptr;
    }
    char* text = nullptr;
    ssize_t got = -1;
    if (st.st_size <= kMaxDocumentBytes &&
        (text = static_cast<char*>(calloc(1, static_cast<size_t>(st.st_size) + 1))))
        got = read(in, text, static_cast<size_t>(st.st_size));
    close(in);
    if (unlink(dest.c_str()) != 0)
        plog_warn("dynconfig_download:handleDownloadWarning:reason=fileRemoveFailed:");
    if (!text || got != st.st_size) {
        plog_error("dynconfig_download:handleDownloadFailed:reason=readFileFailed:");
        free(text);
        return nullptr;
    }
    return text;
}

}  // namespace

extern "C" {

int dynconfigParseLines(const char* document, GList** pairs) {
    if (!document || !pairs) return -10;
    GList* found = nullptr;
    int result = 0;
    for (const char* line = document; *line;) {
        const char* end = strchr(line, '\n');
        size_t length = end ? static_cast<size_t>(end - line) : strlen(line);
        if (length > 0) {
            const char* eq = static_cast<const char*>(memchr(line, '=', length));
            if (!eq) {
                result = -8;
                break;
            }
            auto* pair = static_cast<DynconfigPair*>(g_malloc(sizeof(DynconfigPair)));
            pair->key = g_strndup(line, static_cast<size_t>(eq - line));
            pair->value = g_strndup(eq + 1, length - static_cast<size_t>(eq - line) - 1);
            found = g_list_prepend(found, pair);
        }
        line += length + (end ? 1 : 0);
    }
    *pairs = g_list_concat(*pairs, g_list_reverse(found));
    return result;
}

void dynconfigFreePairs(GList* pairs) {
    for (GList* p = pairs; p; p = p->next) {
        auto* pair = static_cast<DynconfigPair*>(p->data);
        g_free(pair->key);
        g_free(pair->value);
        g_free(pair);
    }
    g_list_free(pairs);
}

int initializeDynamicConfig(void) {
    if (!setlocale(LC_ALL, ""))
        plog_warn("dynconfig_download:InitializeDynamicConfigWarning:reason=setLocaleFailed:");
    // What the messaging callbacks post and push to is made before they can run.
    if (sem_init(&dynconfig::gDownloadSem, 0, 0) != 0) {
        plog_error("dynconfig_download:InitializeSemaphoreFailed:reason=semInit,errorCode=%d:",
                   errno);
        return -3;
    }
    todoQueue = g_async_queue_new_full(g_free);
    if (!todoQueue) {
        plog_error("dynconfig_download:InitializeGQueueFailed:reason=g_queue_new:");
        sem_destroy(&dynconfig::gDownloadSem);
        return -4;
    }
    gKnownKeys = g_hash_table_new(g_str_hash, g_str_equal);
    for (const char* key : kKnownKeys) g_hash_table_add(gKnownKeys, const_cast<char*>(key));
    int rc = sipcInit();
    if (rc != 0) {
        plog_error(
            "dynconfig_download:InitializeDynamicConfigFailed:reason=sipcFailed,errorCode=%d:", rc);
        g_async_queue_unref(todoQueue);
        todoQueue = nullptr;
        g_hash_table_destroy(gKnownKeys);
        gKnownKeys = nullptr;
        sem_destroy(&dynconfig::gDownloadSem);
        return -1;
    }
    return 0;
}

void cleanupDynamicConfig(void) {
    sipcClose();
    if (todoQueue) g_async_queue_unref(todoQueue);
    todoQueue = nullptr;
    sem_destroy(&dynconfig::gDownloadSem);
    if (gKnownKeys) g_hash_table_destroy(gKnownKeys);
    gKnownKeys = nullptr;
}

void addDynamicConfigItemToQueue(char* text) {
    if (!todoQueue || !text) {
        g_free(text);
        return;
    }
    g_async_queue_push(todoQueue, text);
    plog_info(
        "dynconfig_download:AddDynamicConfigToQueue::Dynamic config added to queue, main "
        "unblocked.");
}

int processDynamicConfigToDo(const char* text) {
    plog_info(
        "dynconfig_download:ProcessDynamicConfigToDo:status=starting,id=null,topic=null:Processing "
        "Dynamic Config from ToDo");
    NcTodoItem item;
    if (ncTodoItemParse(text, &item) != 0) {
        plog_error(
            "dynconfig_download:ProcessDynamicConfigToDoFailed:reason=invalidToDoItem,id=null,"
            "topic=null:");
        return -10;
    }
    int code = 0;
    cJSON* payload = nullptr;
    const cJSON* action = nullptr;
    RegHandle* reg = nullptr;
    if (!item.id) {
        plog_error(
            "dynconfig_download:ProcessDynamicConfigToDoFailed:reason=nullID,id=null,topic=null:");
        code = -11;
    } else if (!item.topic) {
        plog_error(
            "dynconfig_download:ProcessDynamicConfigToDoFailed:reason=nullTopic,id=%s,topic=null:",
            item.id);
        code = -11;
    } else if (!item.payload) {
        plog_error(
            "dynconfig_download:ProcessDynamicConfigToDoFailed:reason=nullPayload,id=%s,topic=%s:",
            item.id, item.topic);
        code = -11;
    } else if (!(payload = cJSON_Parse(item.payload))) {
        plog_error(
            "dynconfig_download:ProcessDynamicConfigToDoFailed:reason=parsePayloadFailed,id=%s,"
            "topic=%s:",
            item.id, item.topic);
        code = -11;
    } else if (!cJSON_IsString(action = cJSON_GetObjectItemCaseSensitive(payload, "action"))) {
        plog_error(
            "dynconfig_download:ProcessDynamicConfigToDoFailed:reason=nullAction,id=%s,topic=%s:",
            item.id, item.topic);
        code = -11;
    } else {
        plog_info(
            "dynconfig_download:ProcessedDynamicConfigToDo:status=processing,id=%s,topic=%s:"
            "Processing DynamicConfig from ToDo",
            item.id, item.topic);
        if (RegOpenRegistry(&reg) != REG_OK) {
            plog_error(
                "dynconfig_download:ProcessDynamicConfigToDoFailed:reason=registryOpenFailed,id=%s,"
                "topic=%s:",
                item.id, item.topic);
            reg = nullptr;
            code = -9;
        } else if (strcmp(action->valuestring, "SET") == 0) {
            const cJSON* doc = cJSON_GetObjectItemCaseSensitive(payload, "#text");
            if (!cJSON_IsString(doc)) {
                plog_error(
                    "dynconfig_download:ProcessDynamicConfigToDoFailed:reason=parsePayloadFailed,"
                    "id=%s,topic=%s:",
                    item.id, item.topic);
                code = -11;
            } else {
                code = parseData(doc->valuestring, reg);
            }
        } else if (strcmp(action->valuestring, "DOWNLOAD") == 0) {
            char* doc = handleDownload(payload);
            if (!doc)
                plog_error(
                    "dynconfig_download:ProcessDynamicConfigToDoFailed:reason=handleDownloadFailed,"
                    "id=%s,topic=%s:",
                    item.id, item.topic);
            code = parseData(doc, reg);
            free(doc);
        } else {
            code = -17;
        }
        if (code != 0 && code != -17)
            plog_error(
                "dynconfig_download:ProcessDynamicConfigToDoFailed:reason=parseDataFailed,id=%s,"
                "topic=%s:",
                item.id, item.topic);
    }
    plog_info("dynconfig_download:ReportingToDoStatusToServer::Reporting status and cleaning up");
    if (item.id && item.topic) {
        char* report =
            ncStatusReportText(item.id, code == 0 ? 1 : 200, "", item.topic, item.cookie, 1);
        if (!report)
            plog_error(
                "dynconfig_download:ProcessDynamicConfigToDoFailed:reason=createReportFailed,id=%s,"
                "topic=%s:",
                item.id, item.topic);
        else if (reportToDoItemStatus(report) != 0)
            plog_error(
                "dynconfig_download:ProcessDynamicConfigToDoFailed:reason=createReportStatusFailed,"
                "id=%s,topic=%s:",
                item.id, item.topic);
        free(report);
    }
    if (code != 0)
        plog_error("dynconfig_download:ProcessDynamicConfigToDoFailed:reason=%d,id=%s,topic=%s:",
                   code, orNull(item.id), orNull(item.topic));
    else
        plog_info(
            "dynconfig_download:ProcessDynamicConfigToDo:status=success,id=%s,topic=%s:Processing "
            "Dynamic Config from ToDo",
            item.id, item.topic);
    cJSON_Delete(payload);
    ncTodoItemFree(&item);
    if (reg) RegCloseRegistry(reg);
    plog_info("dynconfig_download:DynamicConfigHandlerCompleted::Dynamic Config Handler Completed");
    return code;
}

void processingLoop(void) {
    for (;;) {
        auto* text = static_cast<char*>(g_async_queue_pop(todoQueue));
        plog_info("dynconfig_download:RemoveItemFromQueue::Removing item from queue.");
        if (!text) {
            plog_warn(
                "dynconfig_download:RemovedFromEmptyQueued::Main was unblocked with an empty "
                "queue");
            continue;
        }
        int code = processDynamicConfigToDo(text);
        g_free(text);
        if (code != 0)
            plog_error(
                "dynconfig_download:ProcessDynamicConfigFailed::Process dynamic config Failed, "
                "waiting for new item.");
    }
}

}  // extern "C"
