// The scanner's support calls: requests go to the catalog's loopback endpoint with the session
// token, as the device's library sends them, or are answered from a test's script; every request
// is kept for tests to read. Path, text and JSON helpers do their real work.
#include "scanclient.h"

#include <openssl/evp.h>

#include <uuid/uuid.h>
#include "catalog_post.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace {

struct State {
    std::mutex mutex;
    std::vector<std::string> posts, queries, deletes;
    int postResult = 0;
    std::optional<std::string> queryReply;
    std::map<std::string, std::optional<std::string>> thumbValues;
    std::map<std::string, std::string> stored;
    std::map<std::string, int> thumbAttempts;
    bool scripted = false;
};

constexpr int kThumbAttempts = 3;

State& state() {
    static State s;
    return s;
}

char* dup(const std::string& text) {
    return strdup(text.c_str());
}

// Posts a change request built here; the catalog's answer as scanner_post_change gives it.
int postOwnChange(cJSON* request) {
    if (!request) return -1;
    const int result = scanner_post_change(request);
    cJSON_Delete(request);
    return result;
}

cJSON* changeRequest(cJSON* command) {
    cJSON* request = cJSON_CreateObject();
    cJSON_AddStringToObject(request, "type", "ChangeRequest");
    cJSON* commands = cJSON_AddArrayToObject(request, "commands");
    cJSON_AddItemToArray(commands, command);
    return request;
}

cJSON* uuidObject(const char* name, const char* uuid) {
    cJSON* object = cJSON_CreateObject();
    cJSON_AddStringToObject(object, name, uuid);
    return object;
}

// The item's current thumbnail value from the catalog, or nothing.
std::optional<std::string> catalogThumbnail(const char* uuid) {
    cJSON* query = cJSON_CreateObject();
    cJSON_AddStringToObject(query, "type", "QueryRequest");
    cJSON_AddStringToObject(query, "resultType", "file_data");
    cJSON_AddTrueToObject(query, "noCount");
    cJSON* equals = cJSON_CreateObject();
    cJSON_AddStringToObject(equals, "path", "uuid");
    cJSON_AddStringToObject(equals, "value", uuid);
    cJSON_AddItemToObject(cJSON_AddObjectToObject(query, "filter"), "Equals", equals);
    char* text = cJSON_PrintUnformatted(query);
    cJSON_Delete(query);
    std::optional<std::string> reply =
        text ? scanclient::postToCatalog("/query", text) : std::nullopt;
    free(text);
    if (!reply) return std::nullopt;
    cJSON* parsed = cJSON_Parse(reply->c_str());
    const cJSON* first = cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(parsed, "values"), 0);
    const cJSON* thumb = cJSON_GetObjectItemCaseSensitive(first, "thumbnail");
    std::optional<std::string> value;
    if (first) value = cJSON_IsString(thumb) ? thumb->valuestring : "";
    cJSON_Delete(parsed);
    return value;
}

}  // namespace

extern "C" int scanner_post_change(cJSON* request) {
    if (!request) return -1;
    char* text = cJSON_PrintUnformatted(request);
    if (!text) return -1;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().posts.emplace_back(text);
        if (state().scripted) {
            free(text);
            return state().postResult;
        }
    }
    const bool accepted = scanclient::postToCatalog("/query", text).has_value();
    free(text);
    return accepted ? 0 : -1;
}

extern "C" char* scanner_post_to_uri(const char* text, const char* uri) {
    if (!text || !uri) return nullptr;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().queries.emplace_back(text);
        if (state().scripted) return state().queryReply ? dup(*state().queryReply) : nullptr;
    }
    const std::optional<std::string> path = scanclient::catalogPathOf(uri);
    if (!path) return nullptr;
    const std::optional<std::string> reply = scanclient::postToCatalog(*path, text);
    return reply ? dup(*reply) : nullptr;
}

// The item goes with its catalog's usual notice; an archived copy of its content comes back.
extern "C" int scanner_delete_ccat_entry(const char* uuid) {
    if (!uuid) return -1;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().deletes.emplace_back(uuid);
        if (state().scripted) return state().postResult;
    }
    cJSON* command = cJSON_CreateObject();
    cJSON_AddItemToObject(command, "delete", uuidObject("uuid", uuid));
    cJSON_AddItemToObject(command, "updateDeletedArchivedItem", uuidObject("deletedUuid", uuid));
    return postOwnChange(changeRequest(command));
}

extern "C" void scanner_gen_uuid(char* buffer, size_t size) {
    if (!buffer || size < 37) return;
    uuid_t id;
    uuid_generate_random(id);
    uuid_unparse_lower(id, buffer);
}

// The scanner keeps the attempt counts itself; the thumbnail value is the catalog's.
extern "C" char* scanner_update_thumb_retry_count(const char* uuid) {
    if (!uuid) return nullptr;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        if (state().scripted) {
            auto it = state().thumbValues.find(uuid);
            if (it == state().thumbValues.end() || !it->second) return nullptr;
            return dup(*it->second);
        }
        if (++state().thumbAttempts[uuid] > kThumbAttempts) return nullptr;
    }
    const std::optional<std::string> value = catalogThumbnail(uuid);
    return value ? dup(*value) : nullptr;
}

extern "C" int scanner_reset_thumb_retry_count(const char* uuid) {
    if (!uuid) return -1;
    std::lock_guard<std::mutex> lock(state().mutex);
    state().thumbAttempts.erase(uuid);
    return 0;
}

extern "C" int scanner_update_ccat_entry_with_thumbpath(const char* uuid, const char* thumbnail) {
    if (!uuid || !thumbnail) return -1;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().stored[uuid] = thumbnail;
        if (state().scripted) return 0;
    }
    cJSON* update = uuidObject("uuid", uuid);
    cJSON_AddStringToObject(update, "thumbnail", thumbnail);
    cJSON* command = cJSON_CreateObject();
    cJSON_AddItemToObject(command, "update", update);
    return postOwnChange(changeRequest(command)) >= 0 ? 0 : -1;
}

extern "C" char* scanner_path_and_file_to_uri(const char* directory, const char* file) {
    if (!directory || !file) return nullptr;
    return dup(std::string("file://") + directory + "/" + file);
}

extern "C" char* concat_path_file(const char* directory, const char* file) {
    if (!directory || !file) return nullptr;
    return dup(std::string(directory) + "/" + file);
}

extern "C" char* crc_or_dup_string(const char* text) {
    return text ? strdup(text) : nullptr;
}

extern "C" char* crc_or_concat_path_file(const char* directory, const char* file) {
    return concat_path_file(directory, file);
}

extern "C" char* getSha1Hash(const char* path) {
    std::ifstream in(path ? path : "", std::ios::binary);
    if (!in) return nullptr;
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha1(), nullptr)) return nullptr;
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return dup(hex);
}

extern "C" char* make_string_for_json(const char* text, int) {
    if (!text) return nullptr;
    std::string out(text);
    for (char& c : out)
        if (iscntrl(static_cast<unsigned char>(c))) c = ' ';
    return dup(out);
}

extern "C" cJSON* cJSON_CreateStringMode(const char* text, int) {
    return cJSON_CreateString(text);
}

extern "C" cJSON* cJSON_CreateStringArrayMode(const char** texts, int count, int) {
    return cJSON_CreateStringArray(texts, count);
}

extern "C" const char* cJSON_get_string_val(const cJSON* item) {
    return cJSON_IsString(item) ? item->valuestring : nullptr;
}

extern "C" cJSON* cJSON_Parse_File(const char* path) {
    std::ifstream in(path ? path : "", std::ios::binary);
    if (!in) return nullptr;
    std::stringstream bytes;
    bytes << in.rdbuf();
    return cJSON_Parse(bytes.str().c_str());
}

extern "C" double cJSON_GetDoubleItem(const cJSON* object, const char* name, double fallback) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsNumber(item) ? item->valuedouble : fallback;
}

extern "C" int cJSON_GetBoolItem(const cJSON* object, const char* name, int fallback) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsBool(item) ? cJSON_IsTrue(item) : fallback;
}

namespace scanclient {

std::vector<std::string> posts() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().posts;
}
std::vector<std::string> queries() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().queries;
}
std::vector<std::string> deletes() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().deletes;
}
void setPostResult(int result) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().postResult = result;
}
void setQueryReply(std::optional<std::string> reply) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().queryReply = std::move(reply);
}
void setThumbValue(const std::string& uuid, std::optional<std::string> value) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().thumbValues[uuid] = std::move(value);
}
std::map<std::string, std::string> storedThumbnails() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().stored;
}
void useCatalog() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().scripted = false;
    state().thumbAttempts.clear();
}
void clear() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().scripted = true;
    state().posts.clear();
    state().queries.clear();
    state().deletes.clear();
    state().postResult = 0;
    state().queryReply.reset();
    state().thumbValues.clear();
    state().stored.clear();
}

}  // namespace scanclient
