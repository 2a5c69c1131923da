/* The to-do module's HTTP client: the to-do document fetch and the legacy status reports. */
#ifndef TODO_CLIENT_H
#define TODO_CLIENT_H

#include <curl/curl.h>
#include <glib.h>
#include <libxml/xmlwriter.h>
#include <plog.h>
#include <stdbool.h>

#include "todo_module.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A response body: the bytes received, NUL-terminated, and their count. */
typedef struct TodoResponseBody {
    char* data;
    size_t length;
} TodoResponseBody;

/* The parts of a legacy topic "legacy.<action>.<type>"; both point into `copy`. */
typedef struct TodoLegacyTopic {
    char* copy;
    const char* action;
    const char* type;
} TodoLegacyTopic;

extern int transfer_timeout_sec;
extern int connect_timeout_msec;
extern GKeyFile* todoConfigKeyFile;

/* Profiling: the daemon creates the record and its slots; the module marks and dumps them. */
extern LogProfile* PLOG_G_LOG_PROFILE;
extern int PROFILE_DOWNLOAD_DOC;
extern int PROFILE_PARSE_DOC;
extern int PROFILE_REPORT_STATUS;
extern int PROFILE_PROCESS_TODO;
extern int PROFILE_CALL_HANDLERS;
void todoProfileMark(int slot);
void todoProfileDump(int slot, const char* tag);

int init_todo_client(void);
void close_todo_client(void);
char* get_todo_document(int count, int deviceLto, const char* reason, const char* customerID);
/* headers: names to values; 1 when the exchange completed, whatever its status. */
int download_content(const char* url, GHashTable* headers, TodoResponseBody* body);
int create_curl_handle(CURL** handle, const char* url, struct curl_slist* headers,
                       TodoResponseBody* body, long* responseCode, char* errorBuffer);
size_t write_memory_callback(void* data, size_t size, size_t count, void* body);
size_t header_function_callback(char* data, size_t size, size_t count, void* responseCode);
/* Appends "name:value"; the list (a new one when `list` was null). */
struct curl_slist* appendHeadersToList(const char* name, const char* value,
                                       struct curl_slist* list);
char* getPathQueryFragmentFromURL(const char* url);
bool reportStatusLegacy(const ToDoItem* item, int status, const char* description);
int parse_topic_legacy(const char* topic, TodoLegacyTopic* out);
int create_xml_document(xmlBufferPtr buffer, const ToDoItem* item, const TodoLegacyTopic* topic,
                        int status);
int post_status_legacy(const char* url, const char* body, const char* customerID);

#ifdef __cplusplus
}
#endif

#endif
