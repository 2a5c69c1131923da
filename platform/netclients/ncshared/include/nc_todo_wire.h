/* Pieces the to-do handlers share: the item text handed to a handler, the status report text,
 * the sender check of bus requests and the check of download and upload addresses. */
#ifndef NC_TODO_WIRE_H
#define NC_TODO_WIRE_H

#include <cjson/cJSON.h>
#include <sipc.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NC_TODO_SERVICE "com.vexo33.todo"
#define NC_TRANSFER_SERVICE "com.vexo33.transfer"

/* One item as a handler receives it: {"todoItem": {"id", "topic", "payload", "hash", "reason",
 * "cookie"}}. The texts point into `root`; free the whole with ncTodoItemFree. */
typedef struct NcTodoItem {
    cJSON* root;
    const char* id;      /* null when missing or not a text */
    const char* topic;   /* likewise */
    const char* payload; /* likewise */
    const cJSON* cookie; /* the cookie object, or null */
} NcTodoItem;

/* 0 and the item; -1 when the text is not JSON or has no "todoItem" object. */
int ncTodoItemParse(const char* text, NcTodoItem* item);
void ncTodoItemFree(NcTodoItem* item);

/* {"reportStatus": {"id", "status", "description", "topic", "cookie"}} printed without
 * formatting; the cookie is copied (null writes null; with `cookieOnlyWhenPresent` a null cookie
 * leaves the key out). A new text (free it), or null. */
char* ncStatusReportText(const char* id, int status, const char* description, const char* topic,
                         const cJSON* cookie, int cookieOnlyWhenPresent);

/* Whether the request or event being answered comes from `service`. Over a bus library that
 * cannot name callers every sender is taken. */
int ncCallerIs(SipcHandleStruct* handle, const char* service);

/* Whether an address that outside input named may be fetched from or posted to: an https URL
 * whose host is one of the service domains of the dynamic configuration value
 * "url.service.domains" (comma-separated) or lies below one of them. */
int ncUrlAllowed(const char* url);

#ifdef __cplusplus
}
#endif

#endif
