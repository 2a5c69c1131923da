// One push of metrics from the live logs to the transfer service, the outcome of each upload,
// posting the outbox again and parking clickstream logs until Wi-Fi is there.
#include <configvalues.h>
#include <conutils.h>
#include <dirent.h>
#include <errno.h>
#include <metricrec.h>
#include <plog.h>
#include <sys/stat.h>
#include <unistd.h>
#include <urlmaker.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "dmld.h"
#include "dmld_paths.h"
#include "nc_todo_wire.h"

namespace {

constexpr const char* kDefaultEndpoint = "https://device-metrics.vexo33.com/metricsBatch";
constexpr const char* kDefaultPreGmEndpoint =
    "https://device-metrics-preprod.vexo33.com/metricsBatch";
constexpr const char* kDefaultHeaders =
    "x-codec-format:ProtocolBuffer\nx-codec-version:1.0\nContent-Encoding:gzip\n";
constexpr int kUploadPriority = 2000;

std::mutex gOutboxMutex;

// A configuration value, or the fallback when it is missing (`status` then holds why).
std::string configOr(const char* key, const char* fallback, int* status) {
    RegStringList value = nullptr;
    *status = getDynamicConfigValue(key, &value);
    std::string out = (*status == DYNCONFIG_OK && value) ? value : fallback;
    if (*status == DYNCONFIG_OK && !value) *status = DYNCONFIG_NO_VALUE;
    free(value);
    return out;
}

double secondsSinceModified(const char* path) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return -1;
    return difftime(time(nullptr), st.st_mtime);
}

void retireUploadedBatch(const char* path) {
    if (dmld::debugMode()) {
        std::string target = dmld::devicePath(dmld::kLatestBatchCopy);
        plog_debug(0,
                   "def:dmld:sipc_handle_transfer_progress_callback:copying batch file %s to "
                   "/var/tmp/root/latest_metrics_batch",
                   path);
        if (rename(path, target.c_str()) != 0)
            plog_error(
                "def:dmld:sipc_handle_transfer_progress_callback:mv latest metrics batch file "
                "failed, return code = %d",
                -1);
        return;
    }
    if (unlink(path) != 0)
        plog_error("dmld:sipc_handle_transfer_progress_callback:deleteBatchFileFailed:");
}

}  // namespace

extern "C" {

const char* getTransportForMetricsType(upload_metrics_type type) {
    return shouldPurge(type) ? "transport_wifi" : nullptr;
}

bool isTransportCurrentlyAvailable(upload_metrics_type type) {
    const char* transport = getTransportForMetricsType(type);
    return transport && strcmp(transport, "transport_wifi") == 0 && ConEnsureWifiConnection(0) == 0;
}

bool isPurgeCheckRequiredForBatch(const char* path) {
    return path && strstr(path, "metrics_batch_clickstream_") != nullptr;
}

bool dmld_is_outbox_batch(const char* path) {
    if (!path) return false;
    std::string outbox = dmld::devicePath(DMLD_OUTBOX);
    if (strncmp(path, outbox.c_str(), outbox.size()) != 0) return false;
    const char* name = path + outbox.size();
    if (!str_begins_with(name, "metrics_batch_") || strchr(name, '/')) return false;
    struct stat st;
    return lstat(path, &st) == 0 && S_ISREG(st.st_mode);
}

int copyFile(const char* from, const char* to) {
    FILE* in = fopen(from, "rbe");
    FILE* out = in ? fopen(to, "wbe") : nullptr;
    if (!in || !out) {
        plog_error("dmld:copyFile:reason=copyFileFailed:Failed to open source file for reading");
        if (in) fclose(in);
        return -1;
    }
    int c, result = 0;
    while ((c = getc_unlocked(in)) != EOF)
        if (putc_unlocked(c, out) == EOF) {
            result = -1;
            break;
        }
    fclose(in);
    if (fclose(out) != 0) result = -1;
    return result;
}

int request_tmd_file_upload(const char* batchPath, const char* transport, const char* url) {
    plog_debug(0, "request_tmd_file_upload:starting::filename=%s, transport=%s", batchPath,
               transport);
    SipcHasharrayHandleStruct* request = sipc_handle ? SipcHasharrayNew(sipc_handle) : nullptr;
    if (!request) {
        plog_error("dmld:EnqueueOrphanedMetricBatchesFailed:reason=getSipcHashArrayHandleFailed:");
        return -1;
    }
    int index = 0;
    if (SipcHasharrayAddHash(request, &index) != sipcErrNone) {
        plog_error("dmld:EnqueueOrphanedMetricBatchesFailed:reason=createHashArrayFailed:");
        SipcHasharrayDestroy(request);
        return -1;
    }
    int status = 0;
    std::string endpoint;
    if (url) {
        endpoint = url;
    } else {
        bool preGm = is_preGM_build();
        endpoint = configOr(preGm ? "dmld.dms.userdebug.endpointURL" : "dmld.dms.endpointURL",
                            preGm ? kDefaultPreGmEndpoint : kDefaultEndpoint, &status);
        if (status != DYNCONFIG_OK)
            plog_error("dmld:GetMetricsEndpointURLFailed:reason=ValueNotFound,error=%d:", status);
    }
    plog_debug(0, "request_tmd_file_upload:got_endpoint_url::url=%s", endpoint.c_str());
    std::string headers = configOr("dmld.dms.headers", kDefaultHeaders, &status);
    if (status != DYNCONFIG_OK)
        plog_error("dmld:GetDMSRequestHeadersFailed:reason=ValueNotFound,error=%d:", status);
    plog_debug(0, "request_tmd_file_upload:got_request_headers::headers=%s", headers.c_str());
    char* standard = getAllQuorinHeadersAsString();
    std::string allHeaders = std::string(standard ? standard : "") + headers;
    free(standard);
    struct StringKey {
        const char* key;
        const char* value;
    };
    const StringKey strings[] = {{"url", endpoint.c_str()},   {"extra_headers", allHeaders.c_str()},
                                 {"source", batchPath},       {"method", "POST"},
                                 {"authMethod", "tokenAuth"}, {"client_data", batchPath},
                                 {"unique_id", batchPath}};
    bool ok = true;
    for (const auto& s : strings)
        if (ok && SipcHasharrayPutString(request, index, s.key, s.value) != sipcErrNone) {
            plog_error(
                "dmld:\"EnqueueUploadRequestWithTMDFailed\":reason=putHasharrayStringFailed:");
            ok = false;
        }
    const int interval = isPurgeCheckRequiredForBatch(batchPath) ? 1 : 0;
    if (ok && (SipcHasharrayPutInt(request, index, "priority", kUploadPriority) != sipcErrNone ||
               SipcHasharrayPutInt(request, index, transport ? transport : "transport_any", 1) !=
                   sipcErrNone ||
               SipcHasharrayPutInt(request, index, "notify_progress_interval", interval) !=
                   sipcErrNone)) {
        plog_error("dmld:\"EnqueueUploadRequestWithTMDFailed\":reason=putHasharrayIntFailed:");
        ok = false;
    }
    if (ok && (SipcHasharrayPutString(request, index, "notify_pub", "com.vexo33.devicemetrics") !=
                   sipcErrNone ||
               SipcHasharrayPutString(request, index, "notify_prop", "transferProgressHandler") !=
                   sipcErrNone)) {
        plog_error("dmld:\"EnqueueUploadRequestWithTMDFailed\":reason=putHasharrayStringFailed:");
        ok = false;
    }
    if (!ok) {
        SipcHasharrayDestroy(request);
        return -1;
    }
    SipcHasharrayHandleStruct* reply = nullptr;
    SipcStatus st = SipcAccessHasharrayProperty(sipc_handle, NC_TRANSFER_SERVICE, "request_upload",
                                                request, &reply);
    if (st != sipcErrNone)
        plog_error("dmld:EnqueueUploadRequestWithTMDFailed:status=%d:Unable to post TMD request",
                   st);
    SipcHasharrayDestroy(request);
    if (reply) SipcHasharrayDestroy(reply);
    return 0;
}

void dequeue_tmd_transfer_request(int id, const char* batchPath) {
    SipcHasharrayHandleStruct* request = sipc_handle ? SipcHasharrayNew(sipc_handle) : nullptr;
    if (!request) {
        plog_error("dmld:DequeueDMLDUploadFailed:reason=getSipcHashArrayHandleFailed:");
        return;
    }
    int index = 0;
    SipcStatus st = SipcHasharrayAddHash(request, &index);
    if (st == sipcErrNone) st = SipcHasharrayPutInt(request, index, "id", id);
    if (st != sipcErrNone) {
        plog_error("dmld:DequeueDMLDUploadFailed:reason=invalidHashArray,status=%d:", st);
        SipcHasharrayDestroy(request);
        return;
    }
    SipcHasharrayHandleStruct* reply = nullptr;
    st = SipcAccessHasharrayProperty(sipc_handle, NC_TRANSFER_SERVICE, "dequeue", request, &reply);
    if (st != sipcErrNone)
        plog_error("dmld:DequeueDMLDUploadFailed:status=%d:Unable to post TMD cancel request", st);
    SipcHasharrayDestroy(request);
    if (reply) SipcHasharrayDestroy(reply);
    // Only batch files of the outbox are ever deleted on the transfer service's word.
    if (dmld_is_outbox_batch(batchPath)) retireUploadedBatch(batchPath);
}

SipcStatus sipc_handle_transfer_progress_callback(SipcHandleStruct* handle, const char* property,
                                                  SipcHasharrayHandleStruct* input,
                                                  SipcHasharrayHandleStruct*, void*) {
    if (!property) {
        plog_error(
            "dmld:HandleTransferStatusFailed:reason=propertyNameNull:Unable to handle upload       "
            "      progress notification, null property");
        return sipcErrInvalidArg;
    }
    if (strcmp(property, "transferProgressHandler") != 0) {
        plog_error(
            "dmld:HandleTransferStatusFailed:reason=invalidProperty:Unable to handle upload        "
            "     progress notification, invalid property");
        return sipcErrNoSuchProp;
    }
    if (!ncCallerIs(handle, NC_TRANSFER_SERVICE)) return sipcErrAccessNotAllowed;
    int id = 0, status = 0, response = -1;
    const char* path = nullptr;
    SipcHasharrayGetInt(input, 0, "id", &id);
    SipcHasharrayGetInt(input, 0, "status", &status);
    SipcHasharrayGetInt(input, 0, "response_code", &response);
    SipcHasharrayGetString(input, 0, "client_data", &path);
    if (!path) return sipcErrNone;
    std::string batch = path;  // the array's text may go with the array
    bool purged = false;
    if (isPurgeCheckRequiredForBatch(batch.c_str()) &&
        secondsSinceModified(batch.c_str()) > 86400) {
        record_device_metric("dmld", "sipc", "com.vexo33.devicemetrics.batchPurgedAfterTMDEnqueue",
                             1, nullptr, 0, 0);
        purged = true;
    }
    if (status == 8) {
        plog_info("def:dmld:HandleTransferStatus:SuccessfullyUploadedMetricsBatch,filePath=%s",
                  batch.c_str());
        record_device_metric("dmld", "sipc", "com.vexo33.devicemetrics.uploadSucceeded", 1, nullptr,
                             0, 0);
        double delay = secondsSinceModified(batch.c_str());
        if (delay > 0) {
            record_device_metric("dmld", "sipc", "com.vexo33.devicemetrics.batchUploadDelay",
                                 static_cast<int>(delay), nullptr, 0, 1);
            plog_debug(0, "def:dmld:HandleTransferStatus:recording upload delay of %ld for %s",
                       static_cast<long>(delay), batch.c_str());
        }
        dequeue_tmd_transfer_request(id, batch.c_str());
    } else if (status == 9 || (status == 6 && response == 400) || purged) {
        plog_info("def:dmld:HandleTransferStatus:FailedUploadingMetricsBatch,filePath=%s",
                  batch.c_str());
        record_device_metric("dmld", "sipc", "com.vexo33.devicemetrics.uploadFailed", 1, nullptr, 0,
                             0);
        dequeue_tmd_transfer_request(id, batch.c_str());
    }
    return sipcErrNone;
}

int encode_and_upload_logs(GList* files, GList** batches, bool anonymous, const char* transport,
                           const char* url, upload_metrics_type type) {
    int rc = encode_metrics_files(files, batches, anonymous, type);
    if (rc < 0) {
        plog_error("dmld:push_metrics_failed:reason=encode_metrics_files_failed,status=%d:", rc);
        return -1;
    }
    for (GList* b = *batches; b; b = b->next)
        request_tmd_file_upload(static_cast<const char*>(b->data), transport, url);
    return 0;
}

int handle_metrics_on_transport_availability(GList* files, upload_metrics_type type) {
    if (!shouldPurge(type) || isTransportCurrentlyAvailable(type)) return 1;
    plog_info(
        "dmld:handle_metrics_on_transport_availability:handling when transport is not available:");
    std::string outbox = dmld::devicePath(DMLD_OUTBOX);
    long now = static_cast<long>(time(nullptr));
    int number = 1;
    for (GList* f = files; f; f = f->next, ++number) {
        char* target = g_strdup_printf("%s%s_%012ld_%d%s", outbox.c_str(), dmld::baseNameOf(type),
                                       now, number, dmld::kTempSuffix);
        if (copyFile(static_cast<const char*>(f->data), target) != 0)
            plog_error(
                "dmld:handle_metrics_on_transport_availability_failed:reason=copyingLogFileFailed,"
                "errno=%d:",
                errno);
        g_free(target);
    }
    return 0;
}

int push_metrics(upload_metrics_type type, const char* transport, const char* url, bool anonymous) {
    if (!g_device_type && get_device_type() != 0) return 0;
    if (lock_logwheel() != 0) return -1;
    GList* files = nullptr;
    GList* batches = nullptr;
    int prepared = 0;
    if (shouldPurge(type)) {
        prepared = prepare_files_for_upload(&files, type) == 1;
    } else {
        prepared = prepare_files_for_upload(&files, UPLOAD_HIGH_PRIORITY) == 1;
        if (type == UPLOAD_ALL)
            prepared = (prepare_files_for_upload(&files, UPLOAD_GENERIC) == 1) || prepared;
    }
    int result = 0;
    bool go = true;
    if (prepared) {
        plog_info("dmld:push_metrics:SendingHUPToSyslog:");
        int status = dmld_reopen_system_log();
        if (status != 0) {
            plog_error("dmld:push_metrics_failed:reason=pkill_syslog_failed,status=%d:", status);
            result = unlock_logwheel();
            go = false;
        }
    }
    if (go && unlock_logwheel() != 0) {
        result = -1;
        go = false;
    }
    if (go && !files) {
        plog_info("dmld:push_metrics:NoMetricsFoundForUpload:");
        go = false;
    }
    if (go && handle_metrics_on_transport_availability(files, type) == 0) go = false;
    if (go && encode_and_upload_logs(files, &batches, anonymous, transport, url, type) < 0) {
        plog_error("dmld:encode_and_upload_logs_failed:reason=encodingfailed,errno=%d:", errno);
        result = -1;
    }
    unlock_logwheel();
    g_list_free_full(files, g_free);
    g_list_free_full(batches, g_free);
    cleanupTempFiles(dmld::devicePath(dmld::kArchiveDir).c_str());
    cleanupTempFiles(dmld::devicePath(dmld::kLogDir).c_str());
    return result;
}

int enqueue_orphaned_metric_batches(void) {
    if (__atomic_load_n(&g_dmld_enabled, __ATOMIC_RELAXED) != 1) return 0;
    std::string outbox = dmld::devicePath(DMLD_OUTBOX);
    DIR* dir = opendir(outbox.c_str());
    if (!dir) {
        plog_error(
            "dmld:EnqueueOrphanedMetricsFailed:reason=opendirFailed,name=enqueue_orphaned_metric_"
            "batches:");
        return -1;
    }
    int result = 0;
    while (struct dirent* e = readdir(dir)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        // Parked clickstream logs are raw lines: they wait for the outbox upload, which
        // encodes them; only batch files are posted.
        if (str_ends_with(e->d_name, dmld::kTempSuffix)) continue;
        std::string path = outbox + e->d_name;
        if (request_tmd_file_upload(path.c_str(), "transport_wifi", nullptr) == -1) {
            result = -1;
            break;
        }
    }
    closedir(dir);
    return result;
}

int read_metrics_outbox(GList** files, upload_metrics_type type) {
    std::string outbox = dmld::devicePath(DMLD_OUTBOX);
    DIR* dir = opendir(outbox.c_str());
    if (!dir) {
        plog_error("dmld:read_metrics_outbox_for_clickstream_failed:reason=opendirFailed:");
        return -1;
    }
    const char* pattern = type == UPLOAD_ANONYMOUS_CLICKSTREAM ? "/anonymous_clickstream_metrics"
                          : type == UPLOAD_NON_ANONYMOUS_CLICKSTREAM
                              ? "/non_anonymous_clickstream_metrics"
                              : nullptr;
    while (struct dirent* e = readdir(dir)) {
        if (!pattern || !str_ends_with(e->d_name, dmld::kTempSuffix)) continue;
        std::string path = outbox + e->d_name;
        if (strstr(path.c_str(), pattern)) *files = g_list_prepend(*files, g_strdup(path.c_str()));
    }
    closedir(dir);
    return 0;
}

void* encode_and_upload_outbox_logs(void*) {
    std::lock_guard<std::mutex> lock(gOutboxMutex);
    for (upload_metrics_type type :
         {UPLOAD_NON_ANONYMOUS_CLICKSTREAM, UPLOAD_ANONYMOUS_CLICKSTREAM}) {
        GList* files = nullptr;
        GList* batches = nullptr;
        read_metrics_outbox(&files, type);
        if (files)
            encode_and_upload_logs(files, &batches, type == UPLOAD_ANONYMOUS_CLICKSTREAM,
                                   "transport_wifi", nullptr, type);
        g_list_free_full(files, g_free);
        g_list_free_full(batches, g_free);
    }
    std::string outbox = dmld::devicePath(DMLD_OUTBOX);
    cleanupTempFiles(outbox.c_str());
    return nullptr;
}

}  // extern "C"
