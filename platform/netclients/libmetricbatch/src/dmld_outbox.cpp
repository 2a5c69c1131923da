// Batch files in the outbox: writing a compressed batch message, measuring and trimming the
// outbox.
#include <dirent.h>
#include <google/protobuf/stubs/common.h>
#include <metricrec.h>
#include <plog.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "dmld.h"
#include "dmld_batch.h"
#include "dmld_paths.h"

char* serialize_batch_to_file(metrics::MetricBatchMessage* batch, int index,
                              upload_metrics_type type) {
    std::string bytes;
    if (!batch || !batch->SerializeToString(&bytes)) {
        plog_error("dmld:serialize_batch_to_file:reason=SerializeToStringFailed:");
        return nullptr;
    }
    const char* prefix =
        (type == UPLOAD_NON_ANONYMOUS_CLICKSTREAM || type == UPLOAD_ANONYMOUS_CLICKSTREAM)
            ? "metrics_batch_clickstream_"
            : "metrics_batch_";
    char* path = g_strdup_printf("%s%s%d_%012ld", dmld::devicePath(DMLD_OUTBOX).c_str(), prefix,
                                 index, static_cast<long>(time(nullptr)));
    if (!path || gzip_compress_file(path, bytes.data(), static_cast<int>(bytes.size())) != 0) {
        plog_error("dmld:serialize_batch_to_file:reason=gzipFailed:");
        g_free(path);
        return nullptr;
    }
    return path;
}

extern "C" {

int gzip_compress_file(const char* path, const char* data, int length) {
    gzFile out = gzopen(path, "wb");
    if (!out) {
        plog_error("dmld:GZipCompressFileFailed:reason=gzOpenFailed:");
        return -1;
    }
    int result = 0;
    if (gzsetparams(out, Z_DEFAULT_COMPRESSION, Z_DEFAULT_STRATEGY) != Z_OK) {
        plog_error("dmld:GZipCompressFileFailed:reason=setParamsFailed:");
        result = -1;
    } else if (length > 0 && gzwrite(out, data, static_cast<unsigned>(length)) == 0) {
        plog_error("dmld:GZipCompressFileFailed:reason=compressDataFailed:Failed to compress data");
        result = -1;
    }
    int rc = gzclose(out);
    if (rc != Z_OK)
        plog_warn("dmld:GZipCloseSafeError:error_code=%d:Failed to close gzipped file", rc);
    return result;
}

int get_file_size(const char* path) {
    struct stat st;
    if (!path || stat(path, &st) != 0) {
        plog_error("dmld:GetFileSizeFailed:reason=cannotStatFile:");
        return -1;
    }
    return st.st_size < 1024 ? 1024
                             : static_cast<int>(st.st_size > 0x7fffffff ? 0x7fffffff : st.st_size);
}

int get_directory_size(const char* outboxPath) {
    if (!outboxPath) {
        plog_error("dmld:GetDirectorySizeFailed:reason=nullDirPathArg:");
        return -1;
    }
    std::string dirPath = dmld::devicePath(DMLD_OUTBOX);
    DIR* dir = opendir(dirPath.c_str());
    if (!dir) {
        plog_error("dmld:GetDirectorySizeFailed:reason=opendirFailed:");
        return -1;
    }
    long long total = 0;
    while (struct dirent* e = readdir(dir)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        int size = get_file_size((dirPath + e->d_name).c_str());
        if (size < 0) {
            plog_error("dmld:GetDirectorySizeFailed:reason=getFileSizeFailed:");
            closedir(dir);
            return -1;
        }
        total += size;
    }
    closedir(dir);
    return total > 0x7fffffff ? 0x7fffffff : static_cast<int>(total);
}

int searchPattern(const char* name, const char* pattern, search_type kind) {
    if (!name || !pattern) return 0;
    switch (kind) {
        // Batch files are selected by the prefix of their names.
        case SEARCH_BEGINS_WITH:
            return str_begins_with(name, pattern) ? 1 : 0;
        case SEARCH_ENDS_WITH:
            return str_ends_with(name, pattern) ? 1 : 0;
        case SEARCH_CONTAINS:
            return strstr(name, pattern) ? 1 : 0;
        default:
            return 0;
    }
}

int rotate_metrics_files(const char* pattern, search_type kind) {
    int size = get_directory_size(DMLD_OUTBOX);
    if (size < 0) return -1;
    if (size <= DMLD_OUTBOX_LIMIT) return 0;
    std::string dirPath = dmld::devicePath(DMLD_OUTBOX);
    DIR* dir = opendir(dirPath.c_str());
    if (!dir) {
        plog_error("dmld:RotateBatchFilesFailed:reason=opendirFailed:");
        return -1;
    }
    GList* paths = nullptr;
    while (struct dirent* e = readdir(dir)) {
        if (!searchPattern(e->d_name, pattern, kind)) continue;
        paths = g_list_insert_sorted(paths, g_strdup((dirPath + e->d_name).c_str()),
                                     reinterpret_cast<GCompareFunc>(strcmp));
    }
    closedir(dir);
    int deleted = 0, result = 0;
    for (GList* p = paths; p && size > DMLD_OUTBOX_LIMIT; p = p->next) {
        const char* path = static_cast<const char*>(p->data);
        int fileSize = get_file_size(path);
        if (fileSize < 0) {
            plog_error("dmld:RotateBatchFilesFailed:reason=cannotGetBatchFileSize:");
            result = -1;
            break;
        }
        if (unlink(path) != 0) {
            plog_error("dmld:RotateBatchFilesFailed:reason=cannotDeleteBatchFile:");
            result = -1;
            break;
        }
        size -= fileSize;
        ++deleted;
    }
    g_list_free_full(paths, g_free);
    if (deleted > 0)
        record_device_metric("dmld", "outbox", "com.vexo33.devicemetrics.numBatchesRotated",
                             deleted, nullptr, 0, 0);
    return result;
}

void shutdown_protobuf(void) {
    try {
        google::protobuf::ShutdownProtobufLibrary();
    } catch (...) {
        plog_error("dmld:shutdown_protobuf_failed:reason=google::protobuf::FatalException:");
    }
}

}  // extern "C"
