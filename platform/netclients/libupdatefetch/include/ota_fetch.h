/* Update download: the to-do handler for software updates, which downloads one update at a time
 * through the transfer service and reports each item's outcome. */
#ifndef OTA_FETCH_H
#define OTA_FETCH_H

#include <glib.h>
#include <keyset.h>
#include <sipc.h>

#ifdef __cplusplus
extern "C" {
#endif

int initializeOTA(void);
void cleanupOTA(void);
/* The processing thread's body; never returns. */
void processingLoop(void);
/* Handles one queued item text; its result code (0 downloaded, or a negative code). */
int processOTAUpdateToDo(const char* text);
/* Each takes its argument (a copied text or hash array) and frees it. */
void addOTAUpdateToQueue(char* text);
void handleTransferStatusNotification(SipcHasharrayHandleStruct* array);
void handleTMDRestart(void);
void cancelCurrentDownload(const char* reason);
int sipcInit(void);
void sipcClose(void);
int reportToDoItemStatus(const char* text);
SipcHasharrayHandleStruct* postTMDRequest(const char* property, SipcHasharrayHandleStruct* array);
SipcHasharrayHandleStruct* createNewHashArray(void);
int scanUserstoreForUpdates(void);
int getUpdateVersion(char** version);

extern GHashTable* todoItemKeys;
extern GAsyncQueue* updateQueue;
extern KrDB* myKrDBHandle;
extern KrKeySet* myKrConfig;

#ifdef __cplusplus
}
#endif

#endif
