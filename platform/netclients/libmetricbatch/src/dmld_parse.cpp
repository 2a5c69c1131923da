// The metric log line parser: comma-separated fields into a metric record.
#include <plog.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dmld.h"

namespace {

// Next comma-separated field; runs of commas count as one separator.
char* nextMetricField(char** cursor) {
    // Picks up where the last call left the cursor and returns null once the line is used up. The
    // first field must be taken with strtok_r on the line itself, which sets the cursor. Since
    // empty fields vanish, "a,,b" gives a and then b.
    return strtok_r(nullptr, ",", cursor);
}

// Selects the log texts and how a missing value is treated: only Metadata accepts a key without
// one. Clickstream entries fill clickstream_metadata, while the other two kinds fill metadata.
enum class EntryKind { Metadata, Clickstream, ClickstreamMetadata };

// Shared by the non-Clickstream kinds for two cases: an entry with no key, and text left over
// after the value.
void reportMalformedMetadataPair() {
    plog_error(
        "dmld:\"ParseMetricMetadataEntryFailed - reason=key/value pair for metadata is "
        "malformed\":reason=unexpectedTrueExpression:Expression "
        "metadata_entry_strtok_ptr[0] != '\\0' unexpectedly true ");
}

// Splits one key=value entry into the table. 0, -1 (no memory) or -2 (malformed).
int addMetricEntry(char* entry, GHashTable* table, EntryKind kind) {
    bool click = kind == EntryKind::Clickstream;
    if (click) {
        plog_debug(0, "dmld:GotClickStreamMetadataEntry::entry=%s", entry);
    } else {
        plog_debug(0, "dmld:GotMetadataEntry::entry=%s", entry);
    }
    // This split has its own cursor, so cutting at "=" leaves the caller's comma cursor alone.
    char* rest = nullptr;
    // Leading "=" signs are skipped, so "=5" yields the key 5 with no value, and "=" alone yields
    // no key.
    char* key = strtok_r(entry, "=", &rest);
    if (!key) {
        if (click) {
            plog_error(
                "dmld:\"ParseMetricMetadataEntryFailed - "
                "reason=emptyMetadataEntry\":reason=unexpectedTrueExpression:Expression NULL == "
                "metadata_tok unexpectedly true ");
        } else {
            reportMalformedMetadataPair();
        }
        return -2;
    }
    if (click) {
        plog_debug(0, "dmld:GotClickStreamMetadataKey::key=%s", key);
    } else {
        plog_debug(0, "dmld:GotMetadataKey::key=%s", key);
    }
    // Null for both "k" and "k=", since strtok_r does not return empty tokens.
    char* value = strtok_r(nullptr, "=", &rest);
    if (!value) {
        if (click) {
            plog_error(
                "dmld:\"ParseMetricMetadataEntryFailed - reason=clickstream metadata value is "
                "null\":reason=unexpectedTrueExpression:Expression NULL == metadata_tok "
                "unexpectedly true ");
            return -2;
        }
        if (kind == EntryKind::ClickstreamMetadata) {
            plog_error(
                "dmld:\"ParseMetricMetadataEntryFailed - clickstream discrete metadata value "
                "cannot be null\":reason=unexpectedTrueExpression:Expression record->type == "
                "METRIC_TYPE_CLICKSTREAM unexpectedly true ");
            return -2;
        }
        // The literal is only read: g_strdup copies it below, so the table never tries to free it.
        value = const_cast<char*>("null");
    } else if (rest && *rest != '\0') {
        // Something follows the "=" that ended the value: "a=b=c" leaves c and is refused, while
        // "a=b=" leaves nothing and is taken as a=b.
        if (click) {
            plog_error(
                "dmld:\"ParseMetricMetadataEntryFailed - reason=clickstream metadata key/value "
                "pair is malformed\":reason=unexpectedTrueExpression:Expression "
                "metadata_entry_strtok_ptr[0] != '\\0' unexpectedly true ");
        } else {
            reportMalformedMetadataPair();
        }
        return -2;
    }
    if (click) {
        plog_debug(0, "dmld:GotClickStreamMetadataValue::value=%s", value);
    } else {
        plog_debug(0, "dmld:GotMetadataValue::value=%s", value);
    }
    // A repeated key keeps its first copy and takes the last value.
    g_hash_table_insert(table, g_strdup(key), g_strdup(value));
    return 0;
}

// Keys are compared by content, and the table frees both keys and values with g_free, so only
// g_strdup copies may go in.
GHashTable* newMetricTable() {
    return g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
}

// Common exit for a refused line: frees the half-built record, logs, and hands the result back so
// that callers can return it directly. Both pointers may be null.
int failLine(metric_record_s* record, const char* line, int result) {
    metric_record_t_free_safe(record);
    plog_warn("dmld:parse_metric_log_record:line=%s:Parse Error", line ? line : "NULL");
    return result;
}

// Handles counter and timer lines: name, value, then optional metadata. For "latency,12,a=1,b" the
// name is latency, the value 12, and the metadata a=1 and b=null. On an error the record stays
// partly filled and the caller frees it.
int parseCounterTail(metric_record_s* record, char** cursor) {
    char* tok = nextMetricField(cursor);
    if (!tok) {
        plog_error(
            "dmld:\"ParseMetricLogRecordFailed - Metric Name "
            "null\":reason=unexpectedTrueExpression:Expression NULL == tok unexpectedly true ");
        return -2;
    }
    // Tokens point into the caller's line, so whatever the record keeps must be copied.
    record->name = g_strdup(tok);
    tok = nextMetricField(cursor);
    if (!tok) {
        plog_error(
            "dmld:\"ParseMetricLogRecordFailed - Metric value "
            "null\":reason=unexpectedTrueExpression:Expression NULL == tok unexpectedly true ");
        return -2;
    }
    // Parsing stops at the first character that is not a digit: "12ms" gives 12 and "abc" gives 0.
    record->value = static_cast<int32_t>(strtol(tok, nullptr, 10));
    while ((tok = nextMetricField(cursor)) != nullptr) {
        // The table is made with the first entry, so a record without metadata keeps a null
        // pointer here.
        if (!record->metadata) record->metadata = newMetricTable();
        int rc = addMetricEntry(tok, record->metadata, EntryKind::Metadata);
        if (rc != 0) return rc;
    }
    return 0;
}

// Clickstream lines have no name or value here, only entries. In "a=1,discrete,b=2" the bare word
// switches tables: a=1 goes to clickstream_metadata and b=2 to metadata.
int parseClickstreamTail(metric_record_s* record, char** cursor) {
    bool discrete = false;
    while (char* tok = nextMetricField(cursor)) {
        // Only the first "discrete" is a switch. A second one is treated as a key without a value
        // and fails the line with -2.
        if (!discrete && strcmp(tok, "discrete") == 0) {
            discrete = true;
            continue;
        }
        // Points at the record's own field, so a table created on the next line is stored in the
        // record and freed with it.
        GHashTable** table = discrete ? &record->metadata : &record->clickstream_metadata;
        if (!*table) *table = newMetricTable();
        int rc = addMetricEntry(tok, *table,
                                discrete ? EntryKind::ClickstreamMetadata : EntryKind::Clickstream);
        if (rc != 0) return rc;
    }
    return 0;
}

}  // namespace

extern "C" {

// Zeroed memory leaves every pointer null, which lets metric_record_t_free_safe release a record
// at any stage of parsing.
metric_record_s* construct_metric_record(void) {
    auto* record = static_cast<metric_record_s*>(calloc(1, sizeof(metric_record_s)));
    if (!record) plog_error("dmld:construct_metric_record_failed:reason=mallocFailed:");
    return record;
}

// Accepts null and partly filled records. The strings come from GLib and go back through g_free,
// while the struct came from calloc and needs free.
void metric_record_t_free_safe(metric_record_s* record) {
    if (!record) return;
    g_free(record->program);
    g_free(record->source);
    g_free(record->name);
    // Unlike g_free, g_hash_table_destroy does not take null, hence the tests.
    if (record->metadata) g_hash_table_destroy(record->metadata);
    if (record->clickstream_metadata) g_hash_table_destroy(record->clickstream_metadata);
    free(record);
}

// Reads header, timestamp, type, program and source in that order, then leaves the rest to the
// tail parser for the type. Returns 0 with a record the caller must free, -1 for a null line or no
// memory, or -2 for a bad line. On failure *out is untouched. The line is cut up in place, so it
// must be writable.
int parse_metric_log_record(char* line, metric_record_s** out, upload_metrics_type type) {
    if (!line) {
        plog_error(
            "dmld:\"ParseMetricLogRecordFailed\":reason=unexpectedTrueExpression:Expression (NULL "
            "== line) unexpectedly true");
        return failLine(nullptr, nullptr, -1);
    }
    metric_record_s* record = construct_metric_record();
    if (!record) {
        plog_error(
            "dmld:\"ParseMetricLogRecordFailed\":reason=unexpectedTrueExpression:Expression (NULL "
            "== record) unexpectedly true");
        return failLine(nullptr, line, -1);
    }
    plog_debug(0, "def:dmld:parse_metric_log_record:parsing metrics log line: %s", line);
    char* cursor = nullptr;
    // The header only has to be present; its text is not stored.
    char* tok = strtok_r(line, ",", &cursor);
    if (!tok) {
        plog_error(
            "dmld:\"ParseMetricLogRecordFailed - syslogheader "
            "null\":reason=unexpectedTrueExpression:Expression (NULL == tok) unexpectedly true ");
        return failLine(record, line, -2);
    }
    tok = nextMetricField(&cursor);
    if (!tok) {
        plog_error(
            "dmld:\"ParseMetricLogRecordFailed - Timestamp "
            "null\":reason=unexpectedTrueExpression:Expression (NULL == tok) unexpectedly true ");
        return failLine(record, line, -2);
    }
    long stamp = strtol(tok, nullptr, 10);
    // Negative or unreadable timestamps become 0, which the age check below treats as missing.
    record->timestamp = stamp > 0 ? stamp : 0;
    // -1 means no age limit, and is also used for types outside the five table entries.
    int limit = (type >= 0 && type < 5) ? legalLimit[type] : -1;
    // With a limit of 100, a record stamped 150 seconds ago is refused, and so is one with
    // timestamp 0. Without a limit both pass.
    if (limit != -1 && (record->timestamp == 0 ||
                        difftime(time(nullptr), static_cast<time_t>(record->timestamp)) > limit)) {
        plog_error("dmld:TimeComparisionForClickstreamFailed:reason=oldMetricType:");
        return failLine(record, line, -2);
    }
    tok = nextMetricField(&cursor);
    if (!tok) {
        plog_error(
            "dmld:\"ParseMetricLogRecordFailed - MetricType "
            "Null\":reason=unexpectedTrueExpression:Expression (NULL == tok) unexpectedly true ");
        return failLine(record, line, -2);
    }
    // The match is exact and case-sensitive. The type stored here also picks the tail parser
    // below.
    if (strcmp(tok, "counter") == 0) {
        record->type = METRIC_TYPE_COUNTER_RECORD;
    } else if (strcmp(tok, "timer") == 0) {
        record->type = METRIC_TYPE_TIMER_RECORD;
    } else if (strcmp(tok, "clickstream") == 0) {
        record->type = METRIC_TYPE_CLICKSTREAM;
    } else {
        plog_error("dmld:ParseMetricLogRecordFailed:reason=badMetricType:");
        return failLine(record, line, -2);
    }
    tok = nextMetricField(&cursor);
    if (!tok) {
        plog_error(
            "dmld:\"ParseMetricLogRecordFailed - ProgramName "
            "null\":reason=unexpectedTrueExpression:Expression (NULL == tok) unexpectedly true ");
        return failLine(record, line, -2);
    }
    // From here the record owns strings, and failLine releases them on every later error.
    record->program = g_strdup(tok);
    tok = nextMetricField(&cursor);
    if (!tok) {
        plog_error(
            "dmld:\"ParseMetricLogRecordFailed - SourceName "
            "null\":reason=unexpectedTrueExpression:Expression (NULL == tok) unexpectedly true ");
        return failLine(record, line, -2);
    }
    record->source = g_strdup(tok);
    int rc = record->type == METRIC_TYPE_CLICKSTREAM ? parseClickstreamTail(record, &cursor)
                                                     : parseCounterTail(record, &cursor);
    if (rc != 0) return failLine(record, line, rc);
    *out = record;
    return 0;
}

}  // extern "C"
