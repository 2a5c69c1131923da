// Reading-metrics counters: an operation's outcome recorded as a device metric counter.
#include "metricrec.h"

namespace {

const char* const kReadingMetricsProgram = "dozorodedir";

}  // namespace

extern "C" int recordDeviceMetric(const char* operation, const char* metric, int value,
                                  const char* extraKey, const char* extraValue) {
    GHashTable* extras = nullptr;
    if (extraKey && extraValue) {
        extras = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(extras, const_cast<char*>(extraKey), const_cast<char*>(extraValue));
    }
    int result = record_device_metric(kReadingMetricsProgram, operation, metric, value, extras,
                                      METRIC_PRIORITY_NORMAL, METRIC_TYPE_COUNTER);
    if (extras) g_hash_table_destroy(extras);
    return result;
}
