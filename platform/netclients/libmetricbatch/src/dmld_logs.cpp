// Collection of metric logs for a push: the rotation lock, moving live logs aside, unpacking
// archives, purge limits, temporary-file clean-up and the system log daemon's reopen request.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <metricrec.h>
#include <plog.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <deviceutil.h>

#include "dmld.h"
#include "dmld_paths.h"

int32_t legalLimit[5] = {-1, -1, -1, -1, -1};

namespace {

int gLogwheelFd = -1;

constexpr int32_t kClickstreamPurgeSeconds = 1123200;

}  // namespace

namespace dmld {

bool debugMode() {
    return (g_vexo33_log_mask & PLOG_VERBOSE_BITS) != 0;
}

const char* baseNameOf(int type) {
    switch (type) {
        case UPLOAD_HIGH_PRIORITY:
            return "metrics_high_priority";
        case UPLOAD_NON_ANONYMOUS_CLICKSTREAM:
            return "non_anonymous_clickstream_metrics";
        case UPLOAD_ANONYMOUS_CLICKSTREAM:
            return "anonymous_clickstream_metrics";
        default:
            return "metrics_generic";
    }
}

}  // namespace dmld

extern "C" {

bool str_begins_with(const char* text, const char* prefix) {
    if (!text || !prefix) return false;
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

bool str_ends_with(const char* text, const char* suffix) {
    if (!text || !suffix) return false;
    size_t n = strlen(text), m = strlen(suffix);
    return m <= n && strcmp(text + n - m, suffix) == 0;
}

void chomp_newline(char* line) {
    if (!line) return;
    size_t n = strlen(line);
    if (n > 0 && line[n - 1] == '\n') line[n - 1] = '\0';
}

int64_t get_last_modified_time_of_file(const char* path) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return 0;
    return static_cast<int64_t>(st.st_mtime);
}

int lock_logwheel(void) {
    std::string path = dmld::devicePath(dmld::kLogwheelLock);
    mode_t old = umask(0);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0606);
    umask(old);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        if (fd >= 0) close(fd);
        plog_error("dmld:lock_logwheel_failed:errno=%d:", err);
        return -1;
    }
    // Only the latest descriptor is kept: an earlier one is closed here.
    if (gLogwheelFd >= 0) close(gLogwheelFd);
    gLogwheelFd = fd;
    plog_info("dmld:lock_logwheel:LogwheelSuccessfullyLocked:");
    return 0;
}

int unlock_logwheel(void) {
    if (gLogwheelFd < 0 || flock(gLogwheelFd, LOCK_UN | LOCK_NB) != 0) {
        plog_info("dmld:unlock_logwheel_failed:errno=%d:", gLogwheelFd < 0 ? EBADF : errno);
        return -1;
    }
    plog_info("dmld:unlock_logwheel:LogwheelSuccessfullyUnLocked:");
    return 0;
}

int dmld_reopen_system_log(void) {
    // The daemon is told by a signal to the pid it recorded, never through a shell.
    std::string path = dmld::devicePath(dmld::kSyslogPidFile);
    FILE* f = fopen(path.c_str(), "re");
    if (!f) return 1;
    long pid = 0;
    int n = fscanf(f, "%ld", &pid);
    fclose(f);
    if (n != 1 || pid <= 1 || pid > 4194304) return 1;
    return kill(static_cast<pid_t>(pid), SIGHUP) == 0 ? 0 : 1;
}

int delete_logwheel_bookkeeping(const char* baseName) {
    if (!baseName) {
        plog_error("dmld:delete_logwheel_bookkeeping_failed:reason=asprintfFailed:");
        return -1;
    }
    static const char* const kSuffixes[] = {"_youngest", "_oldest", "_aggregate"};
    for (int i = 0; i < 3; ++i) {
        std::string path =
            dmld::devicePath(std::string(dmld::kArchiveDir) + baseName + kSuffixes[i]);
        if (unlink(path.c_str()) != 0 && errno != ENOENT) {
            if (i == 0)
                plog_error(
                    "dmld:delete_logwheel_bookkeeping_failed:reason=deleteYoungestLogFailed,"
                    "youngestFile=%s:",
                    path.c_str());
            else if (i == 1)
                plog_error(
                    "dmld:delete_logwheel_bookkeeping_failed:reason=deleteOldestLogFailed,"
                    "oldestFile=%s:",
                    path.c_str());
            else
                plog_error(
                    "dmld:delete_logwheel_bookkeeping_failed:reason=deleteAggregateLogFailed,"
                    "aggregateFile=%s:",
                    path.c_str());
            return -1;
        }
    }
    return 0;
}

int gzip_decompress_file(const char* archive, const char* target) {
    gzFile in = gzopen(archive, "rb");
    if (!in) {
        plog_error("dmld:GZipDecompressFileFailed:reason=gzOpenFailed:");
        return -1;
    }
    FILE* out = fopen(target, "wbe");
    if (!out) {
        plog_error("dmld:GZipDecompressFileFailed:reason=fopenFailed:");
        gzclose(in);
        return -1;
    }
    std::vector<char> block(65536);
    int result = 0;
    while (!gzeof(in)) {
        int n = gzread(in, block.data(), static_cast<unsigned>(block.size()));
        if (n < 0 || (n > 0 && fwrite(block.data(), 1, static_cast<size_t>(n), out) !=
                                   static_cast<size_t>(n))) {
            plog_error("dmld:GZipDecompressFileFailed:reason=fileIOError:");
            result = -1;
            break;
        }
        if (n == 0) break;
    }
    int rc = gzclose(in);
    if (rc != Z_OK)
        plog_warn("dmld:GZipCloseSafeError:error_code=%d:Failed to close gzipped file", rc);
    if (fclose(out) != 0) result = -1;
    return result;
}

bool shouldPurge(upload_metrics_type type) {
    return type == UPLOAD_NON_ANONYMOUS_CLICKSTREAM || type == UPLOAD_ANONYMOUS_CLICKSTREAM;
}

int getPurgeLegalLimitFromTestFile(upload_metrics_type type) {
    std::string path = dmld::devicePath(dmld::kPurgeLimitFile);
    FILE* f = fopen(path.c_str(), "re");
    if (!f) {
        plog_debug(0,
                   "dmld:getLegalLimitForPurge:reason=getLegalLimitForPurgeFailed:Failed to open "
                   "purgelimit file for reading");
        return 0;
    }
    char word[101] = {0};
    int n = fscanf(f, "%100s", word);
    fclose(f);
    if (n != 1) {
        plog_error(
            "dmld:getLegalLimitForPurge:reason=getLegalLimitForPurgeFailed:Failed to read "
            "purgelimit file");
        return 0;
    }
    if (!shouldPurge(type)) return 0;
    word[strcspn(word, ",")] = '\0';
    return static_cast<int>(strtol(word, nullptr, 10));
}

int getPurgeLegalLimit(upload_metrics_type type) {
    if (is_preGM_build()) {
        int test = getPurgeLegalLimitFromTestFile(type);
        if (test != 0) return test;
    }
    return shouldPurge(type) ? kClickstreamPurgeSeconds : -1;
}

void cache_metrics_purge_limit(void) {
    for (int t = 0; t < 5; ++t) {
        legalLimit[t] = getPurgeLegalLimit(static_cast<upload_metrics_type>(t));
        plog_info("dmld:cache_metrics_purge_limit:caching purge limit for %d %ld:", t,
                  static_cast<long>(legalLimit[t]));
    }
}

bool hasFileExpired(const char* path, upload_metrics_type type) {
    int limit = getPurgeLegalLimit(type);
    if (limit < 0) return false;
    return difftime(time(nullptr), static_cast<time_t>(get_last_modified_time_of_file(path))) >
           limit;
}

void cleanupTempFiles(const char* directory) {
    if (!directory) return;
    DIR* dir = opendir(directory);
    if (!dir) {
        plog_error("dmld:cleanupTempFiles_failed:reason=opendirFailed:");
        return;
    }
    while (struct dirent* e = readdir(dir)) {
        if (!str_ends_with(e->d_name, dmld::kTempSuffix)) continue;
        std::string path = std::string(directory) + e->d_name;
        if (unlink(path.c_str()) != 0) {
            plog_error("dmld:cleanupTempFiles_failed:reason=deleteTempFileFailed:file=%s errno %d",
                       path.c_str(), errno);
            break;
        }
    }
    closedir(dir);
}

int prepare_files_for_upload(GList** files, upload_metrics_type type) {
    const char* base = dmld::baseNameOf(type);
    std::string live = dmld::devicePath(std::string(dmld::kLogDir) + base);
    std::string temp = live + dmld::kTempSuffix;
    int result = 0;
    if (rename(live.c_str(), temp.c_str()) == 0) {
        *files = g_list_prepend(*files, g_strdup(temp.c_str()));
        result = 1;
    } else if (errno != ENOENT) {
        plog_error("dmld:prepare_files_for_upload_failed:reason=renameLogFileFailed,errno=%d:",
                   errno);
        return -1;
    }
    std::string archiveDir = dmld::devicePath(dmld::kArchiveDir);
    DIR* dir = opendir(archiveDir.c_str());
    if (!dir) {
        plog_error("dmld:prepare_files_for_upload_failed:reason=opendirFailed:");
        return -1;
    }
    int expired = 0;
    while (struct dirent* e = readdir(dir)) {
        if (!str_begins_with(e->d_name, base) || !str_ends_with(e->d_name, ".gz")) continue;
        std::string archive = archiveDir + e->d_name;
        std::string unpacked = archive + dmld::kTempSuffix;
        bool kept = !(shouldPurge(type) && hasFileExpired(archive.c_str(), type));
        if (!kept) {
            ++expired;
        } else if (gzip_decompress_file(archive.c_str(), unpacked.c_str()) != 0) {
            plog_error(
                "dmld:prepare_files_for_upload_failed:reason=gZipDecompressFailed,errno=%d,"
                "logwheelfile=%s,newFileName=%s:",
                errno, archive.c_str(), unpacked.c_str());
            closedir(dir);
            return -1;
        }
        if (unlink(archive.c_str()) != 0) {
            plog_error("dmld:prepare_files_for_upload_failed:reason=deletegZipFileFailed:file=%s",
                       archive.c_str());
            closedir(dir);
            return -1;
        }
        if (kept) *files = g_list_prepend(*files, g_strdup(unpacked.c_str()));
    }
    closedir(dir);
    if (expired > 0) {
        char* release = nullptr;
        getReleaseVersion(&release);
        char source[256];
        int n = snprintf(source, sizeof source, "%s:%s", "logwheel",
                         release && *release ? release : "empty");
        free(release);
        if (n < 0 || static_cast<size_t>(n) >= sizeof source)
            plog_error("dmld:programSourceConcat_failed:reason=concatenation:");
        else
            record_device_metric_with_extras("dmld", source, "metrics_files_expired", 1, nullptr, 1,
                                             0, 1);
    }
    delete_logwheel_bookkeeping(base);
    return result;
}

}  // extern "C"
