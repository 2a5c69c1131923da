/* Device metrics batching and upload: metric logs are collected, parsed, classified, written as
 * compressed batch messages into the outbox and posted through the transfer service. */
#ifndef DMLD_H
#define DMLD_H

#include <glib.h>
#include <pthread.h>
#include <sipc.h>
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Joins the request worker, the log parser, the class tables, the encoder and the outbox behind
   one C interface. Work is described by a request type with an optional payload, and log and batch
   files travel between the stages as GLists of paths. Parsed lines become records, which the class
   and blacklist lookups judge before the encoder writes them into batches. Identity strings and
   switches are process-wide globals that the stages share. */
typedef enum upload_metrics_type {
    UPLOAD_HIGH_PRIORITY = 0,
    UPLOAD_GENERIC = 1,
    UPLOAD_ALL = 2,
    UPLOAD_NON_ANONYMOUS_CLICKSTREAM = 3,
    UPLOAD_ANONYMOUS_CLICKSTREAM = 4
} upload_metrics_type;

typedef enum dmld_request_type_e {
    PUSH_ALL_METRICS = 0,
    PUSH_ALL_METRICS_ON_WIFI = 1,
    PUSH_HIGH_PRIORITY_METRICS = 2,
    DMLD_TODO_REQUEST_UPLOAD_METRICS = 3,
    PUSH_METRICS_BY_CLASS = 4,
    PUSH_ALL_LOGS = 5,
    PUSH_LOGS_BY_NAME = 6,
    DMLD_REQUEST_ROTATE_BATCH_FILES = 7,
    UPDATE_METRIC_CLASSES = 8,
    UPDATE_METRIC_PRIORITIES = 9,
    UPDATE_METRICS_BLACKLIST = 10,
    DMLD_REQUEST_ENQUEUE_ORPHANED_METRICS = 11,
    DMLD_REQUEST_PUSH_CLICKSTREAM_METRICS = 12,
    DMLD_REQUEST_SHUTDOWN = 13,
    DMLD_REQUEST_ROTATE_TEMP_FILES = 14
} dmld_request_type_e;

/* Payload of a to-do upload request. */
typedef struct dmld_todo_upload_s {
    char* url; /* owned; may be null */
    uint8_t anonymous;
} dmld_todo_upload_s;

/* The type decides how the untyped payload is read, so the two must be set together. */
typedef struct dmld_request_s {
    dmld_request_type_e type;
    void* payload; /* dmld_todo_upload_s* for type 3, the class name text for type 4 */
} dmld_request_s;

dmld_request_s* dmld_request_t_alloc(void);
void dmld_request_t_free_safe(dmld_request_s* request);
/* Takes a gpointer so that it fits GDestroyNotify and can be handed to g_list_free_full for a list
   of requests. */
void dmld_request_t_free_safe_list(gpointer request);

/* Lifecycle. */
int initialize_dmld(void);
int start_dmld_worker_loop(void);
void cleanup_dmld(void);
void enqueue_dmld_request(dmld_request_type_e type);
int push_metrics_by_class(const char* className);

extern int g_dmld_enabled;
extern int g_timer_sleep_duration_sec;
extern int g_drive_mode_state;
extern SipcHandleStruct* sipc_handle;
extern pthread_attr_t detached_attr;
extern uint32_t g_vexo33_log_mask;

int update_dmld_enabled_flag(void);
int update_timer_sleep_duration_sec(void);
int setup_sipc(void);
int reportToDoItemStatus(const char* text);
/* The worker's action for one request; -1 ends the loop, 1 a shutdown. */
int dmld_handle_request(dmld_request_s* request, int previous);

/* Metric log records. */
typedef enum metric_type_e {
    /* The encoder writes type 1 as a TIMER point, takes the points of type 2 from
       clickstream_metadata, and writes any other type as a COUNTER. */
    METRIC_TYPE_COUNTER_RECORD = 0,
    METRIC_TYPE_TIMER_RECORD = 1,
    METRIC_TYPE_CLICKSTREAM = 2
} metric_type_e;

/* One parsed log line. program and source must be set, since the encoder and the lookups use them
   without a null check. Release it with metric_record_t_free_safe. */
typedef struct metric_record_s {
    char* program;
    char* source;
    /* May be null: the encoder then writes an empty name, and the blacklist looks for "(null)" in
       its place. */
    char* name;
    /* Text keys and values, or null. They are written as DISCRETE points for each record type. */
    GHashTable* metadata;
    /* Read for clickstream records alone; null gives an entry without CLICKSTREAM points. */
    GHashTable* clickstream_metadata;
    /* Not written for clickstream records, whose values are in the table above. */
    int32_t value;
    int32_t type;
    /* Seconds since the epoch; the encoder multiplies by 1000. With 0 it uses the time at which it
       began reading the file. */
    int64_t timestamp;
} metric_record_s;

metric_record_s* construct_metric_record(void);
void metric_record_t_free_safe(metric_record_s* record);

/* Indexed by upload_metrics_type, values 0 to 4, so a new type needs a larger array. */
extern int32_t legalLimit[5];

int prepare_files_for_upload(GList** files, upload_metrics_type type);
int lock_logwheel(void);
int unlock_logwheel(void);
int delete_logwheel_bookkeeping(const char* baseName);
void cleanupTempFiles(const char* directory);
/* Needs a writable, zero-terminated line. On 0 the caller owns the record. The encoder treats -2
   as a bad line to skip and any other non-zero result as a reason to give up the file. */
int parse_metric_log_record(char* line, metric_record_s** record, upload_metrics_type type);
int gzip_decompress_file(const char* archive, const char* target);
bool shouldPurge(upload_metrics_type type);
int getPurgeLegalLimit(upload_metrics_type type);
int getPurgeLegalLimitFromTestFile(upload_metrics_type type);
void cache_metrics_purge_limit(void);
bool hasFileExpired(const char* path, upload_metrics_type type);
bool str_begins_with(const char* text, const char* prefix);
bool str_ends_with(const char* text, const char* suffix);
void chomp_newline(char* line);
int64_t get_last_modified_time_of_file(const char* path);
/* Asks the system log daemon to reopen its files; 0 on success. */
int dmld_reopen_system_log(void);

/* Classes, overrides, blacklist and encoding. */
enum { PRIORITY_NO_OVERRIDE = 0, PRIORITY_HIGH = 1, PRIORITY_LOW = 2, PRIORITY_NEVER_TRANSMIT = 3 };

/* This and the next two rebuild their table from nothing, so they can be called again after a
   configuration change. */
int initialize_metric_classes(void);
int initialize_metric_priorities(void);
int initialize_metrics_blacklist(void);
/* The class name is borrowed: it points into the class table or to a constant. Don't free it, and
   don't keep it across a reload or shutdown. */
int lookup_metric_class(const metric_record_s* record, const char** className);
int lookup_metric_class_override(const char* className);
/* Returns 1 for a listed metric and also when the check can't be made, so a doubtful record is
   dropped and not sent. */
int is_metric_blacklisted(const metric_record_s* record);
void shutdown_metrics_classes(void);
/* Adds the path of each written batch to the front of *batches, which must hold a valid list or
   null on entry. The paths are to be released with g_free. The input logs are deleted or moved as
   they are processed. */
int encode_metrics_files(GList* files, GList** batches, bool anonymous, upload_metrics_type type);

/* Outbox. */
typedef enum search_type {
    SEARCH_BEGINS_WITH = 0,
    SEARCH_ENDS_WITH = 1,
    SEARCH_CONTAINS = 2
} search_type;

/* Ends in a slash, so a file name can be appended directly. */
#define DMLD_OUTBOX "/var/local/metrics_outbox/"
#define DMLD_OUTBOX_LIMIT 524287

int gzip_compress_file(const char* path, const char* data, int length);
int get_file_size(const char* path);
int get_directory_size(const char* outboxPath);
int searchPattern(const char* name, const char* pattern, search_type kind);
int rotate_metrics_files(const char* pattern, search_type kind);
void shutdown_protobuf(void);

/* Push and upload. */
int push_metrics(upload_metrics_type type, const char* transport, const char* url, bool anonymous);
int encode_and_upload_logs(GList* files, GList** batches, bool anonymous, const char* transport,
                           const char* url, upload_metrics_type type);
int request_tmd_file_upload(const char* batchPath, const char* transport, const char* url);
void dequeue_tmd_transfer_request(int id, const char* batchPath);
SipcStatus sipc_handle_transfer_progress_callback(SipcHandleStruct* handle, const char* property,
                                                  SipcHasharrayHandleStruct* input,
                                                  SipcHasharrayHandleStruct* output, void* data);
int enqueue_orphaned_metric_batches(void);
/* Has the signature of a pthread start routine. */
void* encode_and_upload_outbox_logs(void* unused);
int read_metrics_outbox(GList** files, upload_metrics_type type);
int handle_metrics_on_transport_availability(GList* files, upload_metrics_type type);
const char* getTransportForMetricsType(upload_metrics_type type);
bool isTransportCurrentlyAvailable(upload_metrics_type type);
bool isPurgeCheckRequiredForBatch(const char* path);
int copyFile(const char* from, const char* to);
/* Whether a path named by the transfer service is a batch file of the outbox that may be
 * deleted: a regular file directly in it named "metrics_batch_*". */
bool dmld_is_outbox_batch(const char* path);
void cmd_internet_connected_event_callback(int event, void* data, void* user);

/* Identity and session values. */
extern char* g_device_type;
/* Serial number field of anonymous batches; g_device_dsn takes that place in the others. */
extern char* g_device_id;
extern char* g_device_dsn;
extern char* g_marketplace_id;
extern char* g_country_of_residence;
extern char* g_anonymous_customerid;
/* Kept apart from the anonymous session, so the two kinds of clickstream batch don't share a
   session value. */
extern char* g_non_anonymous_random_sessionid;
extern char* g_anonymous_random_sessionid;
extern char* g_software_version;
extern char* g_user_agent;
/* Renewed by generate_request_id before each record entry, so read it right after that call. */
extern char* g_request_id;

int get_device_type(void);
int get_GUID(void);
int get_DSN(void);
int get_anonymous_customerid(void);
int compute_random_sessionid(const char* key, char** value);
int get_sessionid(void);
int get_cor(void);
int get_marketplace_id(void);
int generate_request_id(void);
bool is_preGM_build(void);
int dmld_build_software_version_and_user_agent(void);
void dmld_free_identity(void);

#ifdef __cplusplus
}
#endif

#endif
