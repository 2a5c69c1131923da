/* The extractor plug-in for books of the container format. */
#ifndef BOOKEXTRACT_H
#define BOOKEXTRACT_H

#include <cjson/cJSON.h>
#include <scanclient.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern uint32_t g_vexo33_log_mask;
extern const char* APP_ID;
extern const char* FILETRANSFER_TARGET;
extern const char* ISDOWNLOADING_ACTIVE_PROP;
extern const char* CDEKEY;
extern const char* CDETYPE;
extern const char* IS_DOWNLOAD_ACTIVE;

int load_vzt_extractor(scanner_extract_fn* extract, void** userData);
int extract_vzt(const scanner_event* event, void* userData);

int deleteItem(const char* uuid, const char* fullPath);
cJSON* createDeleteRequest(const char* uuid);
int deleteDictionaryItem(const char* uuid);

#ifdef __cplusplus
}
#endif

#endif /* BOOKEXTRACT_H */
