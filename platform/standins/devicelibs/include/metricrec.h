/* Device metric recording: counters, timers, clickstream records and fast metrics. */
#ifndef METRICREC_H
#define METRICREC_H

#include <glib.h>
#include <sipc.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { METRIC_TYPE_COUNTER = 0, METRIC_TYPE_TIMER = 1 };
enum { METRIC_PRIORITY_NORMAL = 0, METRIC_PRIORITY_HIGH = 1 };

/* Once per process, after the messaging handle is opened. */
int init_metrics(SipcHandleStruct* handle);
/* metadata: a table of texts to texts, or null; stays the caller's. 0 on success. */
int record_device_metric(const char* program, const char* source, const char* metric, int value,
                         GHashTable* metadata, int priority, int type);
/* As above with a count of occurrences; 1 on failure. */
int record_device_metric_with_extras(const char* program, const char* source, const char* metric,
                                     int value, GHashTable* metadata, int priority, int type,
                                     int count);
int record_clickstream_metric_user_opt(const char* program, const char* source,
                                       GHashTable* clickstream, GHashTable* discrete);
/* Fast metrics: the payload is a table made with g_hash_table_new_full and g_free for keys and
 * values. */
int add_string_to_fm_payload(GHashTable* payload, const char* key, const char* value);
int emit_fast_metric(const char* schema, int version, GHashTable* payload);

#ifdef __cplusplus
}
#endif

/* Reading metrics: one counter of an operation's outcome, with an optional extra key and
 * value (both or neither). 0 on success. */
#ifdef __cplusplus
extern "C" {
#endif
int recordDeviceMetric(const char* operation, const char* metric, int value, const char* extraKey,
                       const char* extraValue);
#ifdef __cplusplus
}
#endif

#endif

/* Serves the sponsored screensaver's error metric: an integer field of a fast-metric payload. */
#ifdef __cplusplus
extern "C" {
#endif
int add_int_to_fm_payload(GHashTable* payload, const char* key, int value);
#ifdef __cplusplus
}
#endif
