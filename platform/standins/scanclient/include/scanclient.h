/* The content scanner's support calls for extractor plug-ins, and the JSON conveniences of the
 * device's JSON library that the extractors use. Texts returned are new; the caller frees them. */
#ifndef SCANCLIENT_H
#define SCANCLIENT_H

#include <cjson/cJSON.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The record the scanner hands to an extract function. */
typedef struct scanner_event {
    int kind; /* 0 add, 1 delete, 2 update, 3 and 4 ignored */
    const char* directory;
    void* messaging; /* address of the scanner's open SipcHandleStruct* */
    const char* fileName;
    const char* uuid;
    const char* glob;
} scanner_event;

typedef int (*scanner_extract_fn)(const scanner_event* event, void* userData);

/* Catalog requests. A result of 0 or more means the catalog accepted the change. */
int scanner_post_change(cJSON* request);
char* scanner_post_to_uri(const char* text, const char* uri);
int scanner_delete_ccat_entry(const char* uuid);
void scanner_gen_uuid(char* buffer, size_t size);
char* scanner_update_thumb_retry_count(const char* uuid);
int scanner_reset_thumb_retry_count(const char* uuid);
int scanner_update_ccat_entry_with_thumbpath(const char* uuid, const char* thumbnail);
char* scanner_path_and_file_to_uri(const char* directory, const char* file);

/* Paths and texts. */
char* concat_path_file(const char* directory, const char* file);
char* crc_or_dup_string(const char* text);
char* crc_or_concat_path_file(const char* directory, const char* file);
char* getSha1Hash(const char* path);
char* make_string_for_json(const char* text, int mode);

/* JSON conveniences. */
cJSON* cJSON_CreateStringMode(const char* text, int mode);
cJSON* cJSON_CreateStringArrayMode(const char** texts, int count, int mode);
const char* cJSON_get_string_val(const cJSON* item);
cJSON* cJSON_Parse_File(const char* path);
double cJSON_GetDoubleItem(const cJSON* object, const char* name, double fallback);
int cJSON_GetBoolItem(const cJSON* object, const char* name, int fallback);

#ifdef __cplusplus
}

#include <map>
#include <optional>
#include <string>
#include <vector>

/* What tests see of the stand-in: the requests it was given and the answers it gives. Requests
 * go to the catalog's loopback endpoint (port 9101, or SCANCLIENT_CATALOG_PORT) with the session
 * token, until clear() makes the answers scripted; useCatalog() sends them again. */
namespace scanclient {
std::vector<std::string> posts();    // change requests, unformatted JSON
std::vector<std::string> queries();  // texts given to scanner_post_to_uri
std::vector<std::string> deletes();  // uuids given to scanner_delete_ccat_entry
void setPostResult(int result);      // what scanner_post_change answers (default 0)
void setQueryReply(std::optional<std::string> reply);
void setThumbValue(const std::string& uuid, std::optional<std::string> value);
std::map<std::string, std::string> storedThumbnails();
void clear();       // forgets the requests; from now on the setters above answer, nothing is sent
void useCatalog();  // requests go to the catalog again
}  // namespace scanclient
#endif

#endif /* SCANCLIENT_H */
