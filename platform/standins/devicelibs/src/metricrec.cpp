// Metric recording: appends lines in the metric log format to the live metric logs.
#include "metricrec.h"

#include <time.h>

#include <mutex>
#include <string>

#include "testroot.h"

namespace {

std::mutex g_mutex;

// Commas separate fields and a line ends the record, so neither may appear inside one.
std::string field(const char* text) {
    std::string out = text ? text : "";
    for (char& c : out)
        if (c == ',' || c == '\n' || c == '\r') c = '_';
    return out;
}

void appendEntries(std::string& line, GHashTable* table) {
    if (!table) return;
    GHashTableIter it;
    gpointer key, value;
    g_hash_table_iter_init(&it, table);
    while (g_hash_table_iter_next(&it, &key, &value)) {
        line += ',';
        line += field(static_cast<const char*>(key));
        line += '=';
        line += field(static_cast<const char*>(value));
    }
}

bool append(const char* devicePath, const std::string& line) {
    std::lock_guard lock(g_mutex);
    std::string path = qzDevicePath(devicePath);
    FILE* f = fopen(path.c_str(), "a");
    if (!f) return false;
    bool ok = fprintf(f, "%s\n", line.c_str()) > 0;
    return fclose(f) == 0 && ok;
}

std::string header(const char* kind) {
    return std::string("metric_") + kind + "," + std::to_string(static_cast<long>(time(nullptr)));
}

bool recordCounter(const char* program, const char* source, const char* metric, int value,
                   GHashTable* metadata, int priority, int type) {
    if (!program || !source || !metric || !*program || !*source || !*metric) return false;
    if (type != METRIC_TYPE_COUNTER && type != METRIC_TYPE_TIMER) return false;
    std::string line = header(priority == METRIC_PRIORITY_HIGH ? "high" : "generic");
    line += type == METRIC_TYPE_TIMER ? ",timer," : ",counter,";
    line +=
        field(program) + "," + field(source) + "," + field(metric) + "," + std::to_string(value);
    appendEntries(line, metadata);
    return append(priority == METRIC_PRIORITY_HIGH ? "/var/log/metrics_high_priority"
                                                   : "/var/log/metrics_generic",
                  line);
}

}  // namespace

extern "C" {

int init_metrics(SipcHandleStruct*) {
    return 0;
}

int record_device_metric(const char* program, const char* source, const char* metric, int value,
                         GHashTable* metadata, int priority, int type) {
    return recordCounter(program, source, metric, value, metadata, priority, type) ? 0 : 1;
}

int record_device_metric_with_extras(const char* program, const char* source, const char* metric,
                                     int value, GHashTable* metadata, int priority, int type,
                                     int count) {
    GHashTable* extras = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    if (metadata) {
        GHashTableIter it;
        gpointer k, v;
        g_hash_table_iter_init(&it, metadata);
        while (g_hash_table_iter_next(&it, &k, &v))
            g_hash_table_insert(extras, g_strdup(static_cast<const char*>(k)),
                                g_strdup(static_cast<const char*>(v)));
    }
    g_hash_table_insert(extras, g_strdup("count"), g_strdup_printf("%d", count));
    bool ok = recordCounter(program, source, metric, value, extras, priority, type);
    g_hash_table_destroy(extras);
    return ok ? 0 : 1;
}

int record_clickstream_metric_user_opt(const char* program, const char* source,
                                       GHashTable* clickstream, GHashTable* discrete) {
    if (!program || !source || !*program || !*source) return 1;
    std::string line =
        header("clickstream") + ",clickstream," + field(program) + "," + field(source);
    appendEntries(line, clickstream);
    if (discrete && g_hash_table_size(discrete) > 0) {
        line += ",discrete";
        appendEntries(line, discrete);
    }
    return append("/var/log/non_anonymous_clickstream_metrics", line) ? 0 : 1;
}

int add_string_to_fm_payload(GHashTable* payload, const char* key, const char* value) {
    if (!payload || !key || !value) return 1;
    g_hash_table_insert(payload, g_strdup(key), g_strdup(value));
    return 0;
}

int emit_fast_metric(const char* schema, int version, GHashTable* payload) {
    if (!schema || !*schema) return 1;
    std::string line = header("fast") + "," + field(schema) + "," + std::to_string(version);
    appendEntries(line, payload);
    return append("/var/log/fast_metrics", line) ? 0 : 1;
}

}  // extern "C"
