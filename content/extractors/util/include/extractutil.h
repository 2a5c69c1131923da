/* Helpers shared by the extractor plug-ins: catalog entry JSON and queries, thumbnails, cover
 * art, side-car files, previous book information and the extractors' notifications. Texts
 * returned are new and freed by the caller. */
#ifndef EXTRACTUTIL_H
#define EXTRACTUTIL_H

#include <cjson/cJSON.h>
#include <scanclient.h>
#include <sipc.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What create_JSON_metadata_entry builds an entry from; the caller owns it and its texts. */
typedef struct extractor_metadata {
    const char* uuid;
    uint32_t reserved;
    const char* location;
    const char* thumbnail;
    const char* mimeType;
    double modificationTime;
    double publicationDate;
    double diskUsage;
    int32_t titleCount;
    const char** titles;
    int32_t authorCount;
    const char** authors;
    int32_t tagCount;
    const char** tags;
    bool isVisibleInHome;
    bool isArchived;
    const char* cdeKey;
    const char* cdeType;
    int32_t contentIndexedState;
    int32_t contentSize;
} extractor_metadata;

/* Catalog entries and requests. */
cJSON* create_JSON_metadata_entry(const extractor_metadata* record);
cJSON* create_JSON_add_metadata(const extractor_metadata* record);
void populate_extractor_metadata_from_file(const char* path, extractor_metadata* record);
char* make_path_from_scanner_event(const scanner_event* event);
char* extractor_get_thumbnail_for_uuid(const char* uuid);
char* extractor_get_book_type_for_uuid(const char* uuid);
int scanner_delete_ccat_entry_silent(const char* uuid);

/* Thumbnails. */
#define EXTRACTOR_THUMB_MAX_WIDTH 221
#define EXTRACTOR_THUMB_MAX_HEIGHT 335
char* convert_image_format_to_thumbnail_file(const unsigned char* data, size_t length, int width,
                                             int height, int format, int reserved, int scale);
char* extractor_resize_thumbnail(const char* path, int width, int height, int reserved);
int hc_enhance_percent_limits_data32(uint32_t* pixels, int format, int targetFormat, int width,
                                     int height, int blackPercent, int whitePercent, int maxBlack,
                                     int minWhite);
int hc_enhance_data32(uint32_t* pixels, int width, int height);

/* Cover art and thumbnail upkeep. handle is the address of the scanner's open handle. */
typedef char* (*extractor_thumbnail_fn)(void* context, const char* path);
char* extractor_resize_thumbnail_cover_art(SipcHandleStruct** handle, const char* path,
                                           int reserved);
char* construct_thumbnail_uri(SipcHandleStruct** handle, const unsigned char* data, size_t length,
                              int reserved);
char* extract_thumbnail_from_coverart_service(SipcHandleStruct** handle, const char* cdeKey,
                                              const char* cdeType, int isForced);
char* update_thumbnail_for_entry(void* context, const char* uuid, const char* path, int replace,
                                 extractor_thumbnail_fn extract);
void delete_thumbnail_for_entry(const char* uuid);
int should_remove_thumbnail_on_delete_entry(SipcHandleStruct** handle, const char* uuid);
/* Removes a file of the thumbnail folder: 0, or the errno of the failure (ENOENT for a missing
 * file, ESTALE for a stale file handle, EPERM for any other path that does not resolve into the
 * folder, which stays). */
int extractor_remove_thumbnail_file(const char* path);

/* Side-car files, previous book information, notifications. */
char* getActiveCustomerID(void);
int sideCarExists(const char* path, const char* extension, int beside);
int removeSideCars(const char* directory, const char* fileName, const char** extensions, int count);
char* getPreviousBookInfoFilePath(const char* cdeKey, const char* cdeType);
cJSON* getPreviousBookInfo(const char* cdeKey, const char* cdeType);
double getLastAccessedTime(const cJSON* info);
double getPercentFinished(const cJSON* info);
bool isNewTag(const cJSON* info);
char* getSilentDeleteIndicatorFilePath(const char* path);
void deleteFile(const char* path);
uint64_t readEpochTimeFromFile(const char* path);
void sendNewItemAddedEvent(SipcHandleStruct** handle, const char* language);
void sendDictionaryUpdateEvent(SipcHandleStruct** handle);
char* strip_ctrl_chars(const char* text);

#ifdef __cplusplus
}
#endif

#endif /* EXTRACTUTIL_H */
