/* Dynamic configuration download: the to-do handler that stores configuration values carried by
 * an item or downloaded through the transfer service, with a backup restored on failure. */
#ifndef DYNCONFIG_FETCH_H
#define DYNCONFIG_FETCH_H

#include <glib.h>
#include <sipc.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int initializeDynamicConfig(void);
void cleanupDynamicConfig(void);
/* The processing thread's body; never returns. */
void processingLoop(void);
/* Handles one item text; its result code (0 stored, or a negative code). */
int processDynamicConfigToDo(const char* text);
/* Queues an item text; the queue takes it (g_free). */
void addDynamicConfigItemToQueue(char* text);
int handleTransferStatusNotification(SipcHasharrayHandleStruct* array);
int sipcInit(void);
void sipcClose(void);
int reportToDoItemStatus(const char* text);
SipcHasharrayHandleStruct* postTMDRequest(const char* property, SipcHasharrayHandleStruct* array);
SipcHasharrayHandleStruct* createNewHashArray(void);
int verifyToDo(void);
/* One key and value of a configuration document. */
typedef struct DynconfigPair {
    char* key;
    char* value;
} DynconfigPair;
/* Splits a document into its non-empty lines, each a key, "=" and a value split at the first
 * "="; appends a new pair per line to *pairs (free with dynconfigFreePairs). 0, or -8 at the first
 * line without "=" (the pairs before it stay). */
int dynconfigParseLines(const char* document, GList** pairs);
void dynconfigFreePairs(GList* pairs);
/* keys: a list of key texts. */
int sendUpdateEvent(GList* keys);

extern GAsyncQueue* todoQueue;
extern uint32_t g_vexo33_log_mask;

#ifdef __cplusplus
}
#endif

#endif
