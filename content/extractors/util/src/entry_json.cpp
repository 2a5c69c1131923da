// Catalog entry JSON, change requests, the item queries and the silent delete.
#include <plog.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "extractutil.h"
#include "extractutil_internal.h"

namespace {

constexpr const char* kQueryUri = "http://127.0.0.1:9101/query";

cJSON* titleArray(const extractor_metadata* record) {
    cJSON* titles = cJSON_CreateArray();
    for (int i = 0; titles && i < record->titleCount; ++i) {
        cJSON* title = cJSON_CreateObject();
        cJSON_AddItemToObject(title, "display", cJSON_CreateStringMode(record->titles[i], 3));
        cJSON_AddItemToArray(titles, title);
    }
    return titles;
}

cJSON* creditArray(const extractor_metadata* record) {
    cJSON* credits = cJSON_CreateArray();
    for (int i = 0; credits && i < record->authorCount; ++i) {
        cJSON* credit = cJSON_CreateObject();
        cJSON_AddStringToObject(credit, "kind", "Author");
        cJSON* name = cJSON_CreateObject();
        cJSON_AddItemToObject(name, "display", cJSON_CreateStringMode(record->authors[i], 3));
        cJSON_AddItemToObject(credit, "name", name);
        cJSON_AddItemToArray(credits, credit);
    }
    return credits;
}

cJSON* displayObjects() {
    cJSON* refs = cJSON_CreateArray();
    for (const char* key : {"titles", "credits"}) {
        cJSON* ref = cJSON_CreateObject();
        cJSON_AddStringToObject(ref, "ref", key);
        cJSON_AddItemToArray(refs, ref);
    }
    return refs;
}

cJSON* locationFilter(const char* location) {
    cJSON* equals = cJSON_CreateObject();
    cJSON_AddStringToObject(equals, "path", "location");
    cJSON_AddItemToObject(equals, "value", cJSON_CreateStringMode(location, 2));
    cJSON* filter = cJSON_CreateObject();
    cJSON_AddItemToObject(filter, "Equals", equals);
    return filter;
}

cJSON* uuidQuery(const char* uuid, const char* resultType) {
    cJSON* query = cJSON_CreateObject();
    cJSON_AddStringToObject(query, "type", "QueryRequest");
    cJSON_AddStringToObject(query, "resultType", resultType);
    cJSON_AddTrueToObject(query, "noCount");
    cJSON* equals = cJSON_CreateObject();
    cJSON_AddStringToObject(equals, "path", "uuid");
    cJSON_AddStringToObject(equals, "value", uuid);
    cJSON* filter = cJSON_CreateObject();
    cJSON_AddItemToObject(filter, "Equals", equals);
    cJSON_AddItemToObject(query, "filter", filter);
    return query;
}

// Posts a uuid query; the first value of the reply, which the caller deletes, or null.
cJSON* firstValue(const char* uuid, const char* resultType, bool formatted, cJSON** reply) {
    *reply = nullptr;
    if (!uuid) return nullptr;
    cJSON* query = uuidQuery(uuid, resultType);
    char* text = formatted ? cJSON_Print(query) : cJSON_PrintUnformatted(query);
    cJSON_Delete(query);
    if (!text) return nullptr;
    char* answer = scanner_post_to_uri(text, kQueryUri);
    free(text);
    if (!answer) return nullptr;
    *reply = cJSON_Parse(answer);
    free(answer);
    cJSON* values = cJSON_GetObjectItemCaseSensitive(*reply, "values");
    return cJSON_GetArrayItem(values, 0);
}

char* queryText(const char* uuid, const char* resultType, const char* key) {
    cJSON* reply = nullptr;
    cJSON* first = firstValue(uuid, resultType, true, &reply);
    const char* value =
        first ? cJSON_get_string_val(cJSON_GetObjectItemCaseSensitive(first, key)) : nullptr;
    char* copy = value ? strdup(value) : nullptr;
    cJSON_Delete(reply);
    return copy;
}

}  // namespace

bool extractutil::queryStoreIds(const char* uuid, std::string* cdeKey, std::string* cdeType,
                                bool* noEntries) {
    cJSON* reply = nullptr;
    cJSON* first = firstValue(uuid, "cde_data", false, &reply);
    *noEntries = reply && !first;
    if (!first) {
        cJSON_Delete(reply);
        return false;
    }
    const char* key = cJSON_get_string_val(cJSON_GetObjectItemCaseSensitive(first, "cdeKey"));
    const char* type = cJSON_get_string_val(cJSON_GetObjectItemCaseSensitive(first, "cdeType"));
    *cdeKey = key ? key : "";
    *cdeType = type ? type : "";
    cJSON_Delete(reply);
    return true;
}

extern "C" cJSON* create_JSON_metadata_entry(const extractor_metadata* record) {
    if (!record) return nullptr;
    cJSON* entry = cJSON_CreateObject();
    if (!entry) return nullptr;
    cJSON_AddItemToObject(entry, "uuid", cJSON_CreateStringMode(record->uuid, 2));
    cJSON_AddStringToObject(entry, "type", "Entry:Item");
    cJSON_AddItemToObject(entry, "location", cJSON_CreateStringMode(record->location, 2));
    cJSON_AddNumberToObject(entry, "modificationTime", record->modificationTime);
    cJSON_AddNumberToObject(entry, "publicationDate", record->publicationDate);
    cJSON_AddNumberToObject(entry, "diskUsage", record->diskUsage);
    cJSON_AddItemToObject(entry, "mimeType", cJSON_CreateStringMode(record->mimeType, 2));
    cJSON_AddBoolToObject(entry, "isVisibleInHome", record->isVisibleInHome);
    cJSON_AddBoolToObject(entry, "isArchived", record->isArchived);
    if (record->thumbnail)
        cJSON_AddItemToObject(entry, "thumbnail", cJSON_CreateStringMode(record->thumbnail, 2));
    cJSON_AddItemToObject(entry, "titles", titleArray(record));
    cJSON_AddItemToObject(entry, "credits", creditArray(record));
    cJSON_AddItemToObject(entry, "displayObjects", displayObjects());
    if (record->tagCount > 0)
        cJSON_AddItemToObject(entry, "displayTags",
                              cJSON_CreateStringArrayMode(record->tags, record->tagCount, 2));
    if (record->cdeKey)
        cJSON_AddItemToObject(entry, "cdeKey", cJSON_CreateStringMode(record->cdeKey, 2));
    if (record->cdeType)
        cJSON_AddItemToObject(entry, "cdeType", cJSON_CreateStringMode(record->cdeType, 2));
    cJSON_AddNumberToObject(entry, "contentIndexedState", record->contentIndexedState);
    cJSON_AddNumberToObject(entry, "contentSize", record->contentSize);
    return entry;
}

extern "C" cJSON* create_JSON_add_metadata(const extractor_metadata* record) {
    cJSON* entry = create_JSON_metadata_entry(record);
    if (!entry) return nullptr;
    cJSON* insertOr = cJSON_CreateObject();
    cJSON_AddItemToObject(insertOr, "entry", entry);
    cJSON_AddItemToObject(insertOr, "filter", locationFilter(record->location));
    cJSON_AddStringToObject(insertOr, "onConflict", "REPLACE");
    cJSON* command = cJSON_CreateObject();
    cJSON_AddItemToObject(command, "insertOr", insertOr);
    if (record->cdeKey && record->cdeType) {
        cJSON* archived = cJSON_CreateObject();
        cJSON_AddItemToObject(archived, "cdekey", cJSON_CreateStringMode(record->cdeKey, 2));
        cJSON_AddItemToObject(archived, "cdetype", cJSON_CreateStringMode(record->cdeType, 2));
        cJSON_AddItemToObject(command, "updateArchivedItem", archived);
    }
    cJSON* commands = cJSON_CreateArray();
    cJSON_AddItemToArray(commands, command);
    cJSON* request = cJSON_CreateObject();
    cJSON_AddItemToObject(request, "commands", commands);
    cJSON_AddStringToObject(request, "type", "ChangeRequest");
    return request;
}

extern "C" void populate_extractor_metadata_from_file(const char* path,
                                                      extractor_metadata* record) {
    struct stat info {};
    if (!path || !record) return;
    if (stat(path, &info) != 0) {
        const int err = errno;
        plog_error("extractor_json_util:staterr:errno=%d,msg=%s:", err, plog_errno_name(err));
        plog_debug(0, "extractor_json_util:staterr:path=%s:", path);
        return;
    }
    record->modificationTime = static_cast<double>(info.st_mtime);
    record->diskUsage = static_cast<double>(info.st_size);
}

extern "C" char* make_path_from_scanner_event(const scanner_event* event) {
    return event ? concat_path_file(event->directory, event->fileName) : nullptr;
}

extern "C" char* extractor_get_thumbnail_for_uuid(const char* uuid) {
    return queryText(uuid, "file_data", "thumbnail");
}

extern "C" char* extractor_get_book_type_for_uuid(const char* uuid) {
    return queryText(uuid, "indexer", "type");
}

extern "C" int scanner_delete_ccat_entry_silent(const char* uuid) {
    if (!uuid) return -1;
    cJSON* remove = cJSON_CreateObject();
    cJSON_AddStringToObject(remove, "uuid", uuid);
    cJSON* archived = cJSON_CreateObject();
    cJSON_AddStringToObject(archived, "deletedUuid", uuid);
    cJSON* command = cJSON_CreateObject();
    cJSON_AddItemToObject(command, "delete", remove);
    cJSON_AddItemToObject(command, "updateDeletedArchivedItem", archived);
    cJSON* commands = cJSON_CreateArray();
    cJSON_AddItemToArray(commands, command);
    cJSON* request = cJSON_CreateObject();
    cJSON_AddStringToObject(request, "type", "ChangeRequest");
    cJSON_AddItemToObject(request, "commands", commands);
    cJSON_AddNumberToObject(request, "noNotify", 1);
    int result = scanner_post_change(request);
    cJSON_Delete(request);
    return result;
}
