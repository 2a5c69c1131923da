// The batch builder: each collected metric log becomes one batch message in the outbox, with
// entries counting the library's own work and a closing summary batch.
#include <configvalues.h>
#include <deviceutil.h>
#include <errno.h>
#include <ftw.h>
#include <metricrec.h>
#include <plog.h>
#include <proctools.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "dmld.h"
#include "dmld_batch.h"
#include "dmld_paths.h"

namespace {

// Lines longer than this are counted as parse errors instead of being read into memory.
constexpr size_t kMaxMetricLineBytes = 64 * 1024;
// Applied after each log that produced a batch, not after the summary: three batches add six
// seconds to a run.
constexpr unsigned kBatchPauseSeconds = 2;

using metrics::DataPointMessage;

// Tests the whole path, not just the file name. The second name is contained in the first, so both
// kinds of clickstream log match.
bool isClickstreamPath(const char* path) {
    return strstr(path, "non_anonymous_clickstream_metrics") ||
           strstr(path, "anonymous_clickstream_metrics");
}

// The message setters need a real string, so values that may be null pass through here and become
// empty text.
const char* textOrEmpty(const char* text) {
    return text ? text : "";
}

// Reads one whole line (without its line feed). False at the end of the file; `tooLong` when the
// line was over the limit and was skipped.
bool readMetricLine(FILE* f, std::string* line, bool* tooLong) {
    line->clear();
    *tooLong = false;
    // An int and not a char, so that the byte 0xFF stays distinct from EOF.
    int c;
    // Tells an empty line, which returns true, from the end of the file. A last line without a
    // line feed is still returned.
    bool any = false;
    while ((c = getc_unlocked(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        // Past the limit bytes are read but not kept, so the next call starts at a true line
        // start. A line of exactly 65536 bytes is accepted; one more byte marks it as too long.
        if (line->size() >= kMaxMetricLineBytes) {
            *tooLong = true;
            continue;
        }
        line->push_back(static_cast<char>(c));
    }
    // Drops the first part of an overlong line, so that a caller can't take it for a whole one.
    if (*tooLong) line->clear();
    return any;
}

void addDataPoint(metrics::MetricEntryMessage* entry, const char* name, const std::string& value,
                  DataPointMessage::DataType type) {
    // The new point belongs to the entry, so nothing has to be freed here.
    DataPointMessage* point = entry->add_datapoint();
    point->set_name(textOrEmpty(name));
    point->set_value(value);
    point->set_samplesize(1);
    point->set_type(type);
}

// Entries about the batching itself carry program "dmld" and source "encode", which sets them
// apart from collected records.
void addSelfEntry(metrics::MetricBatchMessage* batch, const char* name, long number,
                  int64_t stampSeconds) {
    metrics::MetricEntryMessage* entry = batch->add_metricentry();
    // Messages hold milliseconds: 1700000000 seconds become 1700000000000, which needs the 64-bit
    // type.
    entry->set_timestamp(stampSeconds * 1000);
    entry->set_program("dmld");
    entry->set_source("encode");
    addDataPoint(entry, name, std::to_string(number), DataPointMessage::COUNTER);
}

void addMetadataPair(metrics::MetricBatchMessage* batch, const char* key, const char* value) {
    metrics::KeyValue* pair = batch->add_metadata();
    pair->set_key(key);
    // A null value is written as empty text, so the key is present either way.
    pair->set_value(textOrEmpty(value));
}

void genericHeader(metrics::MetricBatchMessage* batch, bool anonymous) {
    // Anonymous when asked for outside demo mode, or when no DSN can be had. get_DSN runs only if
    // the first part is false and no DSN is cached. With anonymous false and a failing get_DSN,
    // the batch carries g_device_id instead.
    bool anonymousBatch = (!in_demo_mode() && anonymous) || (!g_device_dsn && get_DSN() != 0);
    if (anonymousBatch) {
        // Looked up on first need. If it is still null afterwards, the serial number is written
        // empty.
        if (!g_device_id) get_GUID();
        batch->set_deviceserialnumber(textOrEmpty(g_device_id));
    } else {
        batch->set_deviceserialnumber(textOrEmpty(g_device_dsn));
    }
    batch->set_devicetype(textOrEmpty(g_device_type));
    addMetadataPair(batch, "SoftwareVersion", g_software_version);
    batch->set_tag("ZIZA");
    plog_debug(0, "dmld:encode_metrics_files:MetricsBatch:Anonymous=%s",
               anonymousBatch ? "true" : "false");
}

// Goes by the anonymous flag alone: unlike genericHeader it neither asks about demo mode nor
// switches to the device id when the DSN is missing.
void clickstreamHeader(metrics::MetricBatchMessage* batch, bool anonymous) {
    batch->set_devicetype(textOrEmpty(g_device_type));
    if (anonymous) {
        if (!g_device_id) get_GUID();
        batch->set_deviceserialnumber(textOrEmpty(g_device_id));
        // The customer id goes into anonymous batches only, and each kind has its own session
        // value.
        if (!g_anonymous_customerid) get_anonymous_customerid();
        addMetadataPair(batch, "CustomerId", g_anonymous_customerid);
        addMetadataPair(batch, "Session", g_anonymous_random_sessionid);
    } else {
        if (!g_device_dsn) get_DSN();
        batch->set_deviceserialnumber(textOrEmpty(g_device_dsn));
        addMetadataPair(batch, "Session", g_non_anonymous_random_sessionid);
    }
    // Left out altogether when the country can't be determined, while the other pairs are written
    // empty.
    if (get_cor() == 0) addMetadataPair(batch, "countryOfResidence", g_country_of_residence);
    addMetadataPair(batch, "MarketplaceID", g_marketplace_id);
    addMetadataPair(batch, "REMOTE_ADDR", "10.0.0.1");
    addMetadataPair(batch, "HTTP_USER_AGENT", g_user_agent);
    // genericHeader writes the same value under "SoftwareVersion", with a capital S.
    addMetadataPair(batch, "softwareVersion", g_software_version);
    batch->set_tag("ZIZA");
    plog_debug(0, "def:dmld:Number of clickstream metadata added %d:******\n",
               batch->metadata_size());
}

// Adds the entry of a kept line; the number of data points that count.
int addRecordEntry(metrics::MetricBatchMessage* batch, const metric_record_s* record,
                   int64_t fileStart, const char* betaKey) {
    metrics::MetricEntryMessage* entry = batch->add_metricentry();
    // Lines without a time, marked by 0, get the time at which reading of the file began.
    entry->set_timestamp((record->timestamp ? record->timestamp : fileStart) * 1000);
    entry->set_program(record->program);
    entry->set_source(record->source);
    int counted = 0;
    if (record->type == METRIC_TYPE_CLICKSTREAM) {
        if (record->clickstream_metadata) {
            // The iterated strings stay owned by the record; addDataPoint copies them into the
            // message.
            GHashTableIter it;
            gpointer k, v;
            g_hash_table_iter_init(&it, record->clickstream_metadata);
            while (g_hash_table_iter_next(&it, &k, &v)) {
                addDataPoint(entry, static_cast<const char*>(k),
                             textOrEmpty(static_cast<const char*>(v)),
                             DataPointMessage::CLICKSTREAM);
                ++counted;
            }
        }
    } else {
        std::string name = textOrEmpty(record->name);
        // A beta key is appended to the metric name: "boot" with key "b7" becomes "boot.b7". Null
        // or "none" leaves the name as it is, and clickstream points never get the suffix.
        if (betaKey && strcmp(betaKey, "none") != 0) name += std::string(".") + betaKey;
        addDataPoint(entry, name.c_str(), std::to_string(record->value),
                     record->type == METRIC_TYPE_TIMER_RECORD ? DataPointMessage::TIMER
                                                              : DataPointMessage::COUNTER);
        ++counted;
    }
    // Applies to each record type, after the record's own points.
    if (record->metadata) {
        GHashTableIter it;
        gpointer k, v;
        g_hash_table_iter_init(&it, record->metadata);
        while (g_hash_table_iter_next(&it, &k, &v)) {
            addDataPoint(entry, static_cast<const char*>(k),
                         textOrEmpty(static_cast<const char*>(v)), DataPointMessage::DISCRETE);
            ++counted;
        }
    }
    // Gives each entry a fresh id. The point is not counted: a counter with two metadata pairs
    // returns 3 but puts four points into the entry.
    generate_request_id();
    addDataPoint(entry, "RequestId", textOrEmpty(g_request_id), DataPointMessage::DISCRETE);
    return counted;
}

// Picks the counter's name by a part of the path. Null for an unknown kind of log means that no
// count is recorded; the log is batched all the same.
const char* countMetricFor(const char* path) {
    const char* name = nullptr;
    if (strstr(path, "metrics_high_priority"))
        name = "com.vexo33.devicemetrics.numHighPriorityDatapoints";
    else if (strstr(path, "metrics_generic"))
        name = "com.vexo33.devicemetrics.numGenericDatapoints";
    else if (isClickstreamPath(path))
        name = "com.vexo33.devicemetrics.numclickstreamDatapoints";
    if (name)
        plog_debug(0, "def:dmld:batch_metrics_log_file:recording num_datapoints from %s as %s",
                   path, name);
    else
        plog_error("def:dmld:batch_metrics_log_file:unknown priority for filename=%s", path);
    return name;
}

// Parses one file into the batch; the file result (0, or the failing parse's result).
int batchMetricsLogFile(const char* path, metrics::MetricBatchMessage* batch,
                        upload_metrics_type type) {
    const char* countName = countMetricFor(path);
    // Taken once, so the lines of a file that lack a time share one timestamp.
    int64_t start = time(nullptr);
    plog_debug(0, "def:dmld:batch_metrics_log_file:parsing metrics log file: %s", path);
    // The "e" closes the descriptor on exec, so child processes don't inherit the open log.
    FILE* f = fopen(path, "re");
    if (!f) {
        plog_error(
            "dmld:\"BatchAllMetricsFromFileFailed\":reason=valueComparisonFailure:Expression "
            "logfile not equal to NULL");
        return -1;
    }
    RegStringList beta = nullptr;
    // Read once per file. After a failed read the pointer is null, and addRecordEntry then adds no
    // suffix.
    if (getDynamicConfigValue("dmld.beta.user.key", &beta) != DYNCONFIG_OK) {
        free(beta);
        beta = nullptr;
    }
    int result = 0, points = 0;
    std::string line;
    bool tooLong = false;
    while (readMetricLine(f, &line, &tooLong)) {
        metric_record_s* record = nullptr;
        // Preset to the bad-line result, so a line that was too long skips the parser and is
        // counted like one that failed to parse.
        int rc = -2;
        if (!tooLong) {
            // The parser takes a writable string, so it gets its own terminated copy of the line.
            std::vector<char> buffer(line.begin(), line.end());
            buffer.push_back('\0');
            rc = parse_metric_log_record(buffer.data(), &record, type);
        }
        // A bad line costs only itself: it is recorded as a parsing error and reading goes on.
        if (rc == -2) {
            record_device_metric("dmld", "batch_metrics_log_file", "metrics.parsing.error", type,
                                 nullptr, 0, 0);
            continue;
        }
        // Any other failure gives up the file. encode_metrics_files then stops before writing or
        // retiring it.
        if (rc != 0) {
            result = -1;
            break;
        }
        const char* className = nullptr;
        if (lookup_metric_class(record, &className) != 0) {
            metric_record_t_free_safe(record);
            result = -1;
            break;
        }
        // The class override is checked first, so a never-transmit class drops its metrics
        // whatever the blacklist says. Discarded records add neither an entry nor points.
        if (lookup_metric_class_override(className) == PRIORITY_NEVER_TRANSMIT) {
            plog_debug(
                0,
                "dmld:batch_metrics_log_file:discardedMetric=%s:%s:,reason=classPriorityOverride:",
                record->program, record->source);
        } else if (is_metric_blacklisted(record)) {
            plog_debug(0, "dmld:batch_metrics_log_file:discardingBlacklistedMetric=%s:%s::",
                       record->program, record->source);
        } else {
            points += addRecordEntry(batch, record, start, beta);
        }
        // Reached for kept and discarded records alike. The batch holds copies of the texts, so it
        // doesn't depend on the record.
        metric_record_t_free_safe(record);
    }
    // If each line was discarded, points is 0 and no counter is added. The batch then stays empty,
    // which tells encode_metrics_files to write no file for it.
    if (result == 0 && points > 0 && countName) {
        plog_debug(0, "def:dmld:batch_metrics_log_file:recording %d datapoints from %s", points,
                   path);
        addSelfEntry(batch, countName, points, time(nullptr));
    }
    free(beta);
    fclose(f);
    return result;
}

int removeDebugEntry(const char* path, const struct stat*, int, struct FTW*) {
    // remove handles files as well as empty folders. A non-zero result makes nftw stop the walk.
    return remove(path);
}

void wipeDebugLogDir() {
    std::string dir = dmld::devicePath(dmld::kDebugLogDir);
    // FTW_DEPTH visits the contents before their folder, so each folder is empty when its turn
    // comes. FTW_PHYS doesn't follow symbolic links, so a link is removed and not what it points
    // to.
    nftw(dir.c_str(), removeDebugEntry, 8, FTW_DEPTH | FTW_PHYS);
    // The walk removes the top folder too, so it has to be made again. A failure is logged and
    // encoding carries on.
    if (mkdir(dir.c_str(), 0755) != 0)
        plog_error(
            "def:dmld:encode_metrics_files:debug log dir wipe failed, return code=%d, errno=%d", -1,
            errno);
}

// Deletes a processed file, or in debug mode keeps it in the debug folder. 0 or -1.
int retireProcessedFile(const char* path) {
    if (dmld::debugMode()) {
        // Points at the last slash, which therefore comes along as separator: "/a/generic_1"
        // retired at second 1700000000 is kept as "/generic_1_1700000000" below the debug folder.
        const char* slash = strrchr(path, '/');
        std::string target = dmld::devicePath(dmld::kDebugLogDir) + (slash ? slash : path) + "_" +
                             std::to_string(static_cast<long>(time(nullptr)));
        plog_debug(0, "def:dmld:encode_metrics_files:copying log file %s to %s", path,
                   target.c_str());
        // A failed move is logged but still returns 0, so in debug mode it doesn't end the run.
        if (rename(path, target.c_str()) != 0)
            plog_error("def:dmld:encode_metrics_files:mv log file failed, return code=%d, errno=%d",
                       -1, errno);
        return 0;
    }
    // Reported as a failure, because a log left in place could be batched a second time.
    if (unlink(path) != 0) {
        plog_error("dmld:encode_metrics_files_failed:reason=deleteFileFailed:");
        return -1;
    }
    return 0;
}

}  // namespace

// Takes each log through header, parsing, outbox file and retirement, then adds one summary batch.
// The first failure ends the run, while batches written before it stay in *batches. Paths are
// prepended, so the list runs from newest to oldest, with the summary at its head.
extern "C" int encode_metrics_files(GList* files, GList** batches, bool anonymous,
                                    upload_metrics_type type) {
    std::string archiveDir = dmld::devicePath(dmld::kArchiveDir);
    // Done before the loop, so the debug folder keeps the logs of the latest run.
    if (dmld::debugMode()) wipeDebugLogDir();
    // index goes into each batch's file creation and count into the summary. After three batches
    // with 0, 1 and 2, the summary is written with index 3.
    int index = 0, count = 0;
    int64_t oldest = 0;
    for (GList* f = files; f; f = f->next) {
        const char* path = static_cast<const char*>(f->data);
        struct stat st;
        // Must happen before the log is retired, since its modification time is gone afterwards.
        // Zero stands for "none seen yet", so the first file always sets it.
        if (stat(path, &st) == 0 && (oldest == 0 || oldest > st.st_mtime)) {
            oldest = st.st_mtime;
            plog_debug(0, "def:dmld:batch_metrics_log_file:updating oldest_mtime=%d",
                       static_cast<int>(oldest));
        }
        metrics::MetricBatchMessage batch;
        if (isClickstreamPath(path))
            clickstreamHeader(&batch, anonymous);
        else
            genericHeader(&batch, anonymous);
        int result = batchMetricsLogFile(path, &batch, type);
        // The failing log is neither written nor retired, so it stays where it is. Logs handled
        // earlier in the run are already gone, with their batches in the outbox.
        if (result != 0) {
            plog_error("dmld:encode_metrics_files_failed:reason=batchMetricsLogFileFailed:");
            cleanupTempFiles(archiveDir.c_str());
            return result;
        }
        // The log is retired only once its batch is safely in the outbox.
        bool wrote = batch.metricentry_size() > 0;
        // A log that gave no entries produces no batch file, yet it is still retired below and
        // causes no pause.
        if (wrote) {
            char* written = serialize_batch_to_file(&batch, index, type);
            if (!written) {
                plog_error("dmld:encode_metrics_files_failed:reason=serializeBatchFailed:");
                cleanupTempFiles(archiveDir.c_str());
                return -1;
            }
            // The batch is in the outbox by now, so its contents are dropped before the pause and
            // not held through it.
            batch.Clear();
            release_freed_memory();
            *batches = g_list_prepend(*batches, written);
            ++index;
            ++count;
        }
        if (retireProcessedFile(path) != 0) {
            cleanupTempFiles(archiveDir.c_str());
            return -1;
        }
        if (wrote) sleep(kBatchPauseSeconds);  // keeps the device's load low between batches
    }
    // A run that wrote no batch gets no summary either.
    if (count > 0) {
        metrics::MetricBatchMessage summary;
        // The summary uses the generic header even when the batches came from clickstream logs.
        genericHeader(&summary, anonymous);
        int64_t now = time(nullptr);
        plog_debug(0, "def:dmld:encode_metrics_files:recording upload of %d batches", count);
        addSelfEntry(&summary, "com.vexo33.devicemetrics.numBatches", count, now);
        // Seconds since the oldest input log was last modified: with an oldest time of 1000 and
        // now at 4600, the interval is 3600. Logs that gave no batch count here too.
        long interval = static_cast<long>(now - oldest);
        plog_debug(0, "def:dmld:encode_metrics_files:recording collection interval of %d seconds",
                   static_cast<int>(interval));
        addSelfEntry(&summary, "com.vexo33.devicemetrics.sampleInterval", interval, now);
        char* written = serialize_batch_to_file(&summary, index, type);
        if (!written) {
            plog_error("dmld:encode_metrics_files_failed:reason=serializeBatchFailed:");
            return -1;
        }
        *batches = g_list_prepend(*batches, written);
    }
    cleanupTempFiles(archiveDir.c_str());
    return 0;
}
