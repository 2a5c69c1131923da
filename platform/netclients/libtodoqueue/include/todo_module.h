/* The to-do module of the to-do daemon: item dispatch to handler services, the to-do documents
 * and wire formats, and the module's HTTP client. */
#ifndef TODO_MODULE_H
#define TODO_MODULE_H

#include <cjson/cJSON.h>
#include <sipc.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The daemon's item model, bound from the daemon that loads the module. */
typedef struct ToDoItem ToDoItem;
typedef struct ToDoStatusReport ToDoStatusReport;
typedef struct ToDoCookie {
    const char* local_dedup_key;
    const char* customerID;
} ToDoCookie;

ToDoItem* createToDoItem(const char* id, const char* topic, const char* payload, const char* hash,
                         const char* signature, const char* local_dedup_key,
                         const char* customerID);
void freeToDoItem(ToDoItem* item);
const char* getId(const ToDoItem* item);
const char* getTopic(const ToDoItem* item);
const char* getPayload(const ToDoItem* item);
const char* getHash(const ToDoItem* item);
const ToDoCookie* getCookieFromItem(const ToDoItem* item);
ToDoStatusReport* createToDoStatusReport(const char* id, int status, const char* description,
                                         const char* topic, const char* local_dedup_key,
                                         const char* customerID);
const char* getStatusReportId(const ToDoStatusReport* report);
int reportStatus(ToDoStatusReport* report);
int processToDoItems(const char* text);
int scheduleToDo(const char* reason);
int getLastScheduledTime(long* seconds);
int enableToDo(int value);
int disableToDo(int value);
int isToDoEnabled(void);
extern int stopItems;

/* Parsed items in document order; an entry may hold no item (a valid legacy document without
 * items). */
typedef struct ToDoItemList {
    ToDoItem* item;
    struct ToDoItemList* next;
} ToDoItemList;

#define TODO_HANDLER_REGISTRY_FILE "/etc/todo/handler_registry.conf"
#define TODO_HOME_TOPICS_FILE "/etc/todo/hometopics_registry.conf"

extern const char* const TAG_ITEMS;
extern const char* const TAG_ITEM;
extern const char* const TAG_ITEM_ATTRIBUTE_KEY;
extern const char* const TAG_ITEM_ATTRIBUTE_ACTION;
extern const char* const TAG_ITEM_ATTRIBUTE_TYPE;
extern const char* const PAYLOAD_TEXT;
extern const char* const LEGACY_TOPIC_FORMAT;
extern int legacyParsingMode;
extern int is_drive_available_internally;

/* Documents and wire formats. */
ToDoItemList* parseDocument(const char* document, const char* customerID);
ToDoItemList* parseDocumentJSON(const char* document, const char* customerID);
ToDoItemList* parseDocumentXML(const char* document, const char* customerID);
char* convertItemToString(const ToDoItem* item, const char* reason);
cJSON* getCookieJSON(const ToDoCookie* cookie);
ToDoStatusReport* convertStringToStatus(const char* text);
ToDoItemList* convertStringToItems(const char* text);
void free_todo_list(ToDoItemList** list);

/* Module entry points and dispatch. */
int initializeModule(void);
int cleanupModule(void);
int handleToDoItem(const ToDoItem* item, const char* reason);
int preToDoIndicator(void);
int postToDoIndicator(const char* const* topics, int count);
int setActivityIndicator(const char* action, const char* clientId, int timeout, int delayedStart,
                         const char* text);
int loadHomeDisplayTopics(void);
int is_internal_storage_available(void);
void stopProcessingItems(void);
void processTooLargeCallback(void);
SipcStatus getIntDriveAvailInternally(SipcHandleStruct* handle, const char* name, int* value,
                                      void* data);
char* safeStrdup(const char* text);
int todoSipcInit(void);
void todoSipcClose(void);
int sipcHandleItem(const char* service, const char* json);
int sipcInstallCredentials(void);

/* Returns freed heap memory to the system unless another thread is doing so. */
void todo_release_freed_memory(void);

#ifdef __cplusplus
}
#endif

#endif
