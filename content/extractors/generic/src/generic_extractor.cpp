// The generic file extractor: any file becomes a catalog entry with its name as title, its size,
// time and a MIME type from its extension.
#include "genericextract.h"

#include <fnmatch.h>
#include <plog.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Scanner events are turned into catalog change requests: an add posts a complete new entry, an
// update posts just the file's changed facts, and a delete goes by uuid. Adds and updates first
// join directory and file name and stat the result, then build a JSON request and post it. Owning
// pointers release the request and the C strings on each way out, and logs use a separate form of
// the path.
struct JsonDeleter {
    void operator()(cJSON* j) const { cJSON_Delete(j); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

// These texts come from C functions that allocate with malloc, so they need free and not the
// default delete.
struct Freed {
    void operator()(char* p) const { free(p); }
};
using Text = std::unique_ptr<char, Freed>;

// The returned tree has no owner yet; the caller must attach it to a request, which then frees it.
// cJSON copies the strings it is given, so the arguments need not outlive the call.
cJSON* insertEntry(const char* uuid, const std::string& path, const struct stat& info,
                   const std::string& title) {
    cJSON* entry = cJSON_CreateObject();
    cJSON_AddStringToObject(entry, "uuid", uuid);
    cJSON_AddStringToObject(entry, "location", path.c_str());
    cJSON_AddStringToObject(entry, "type", "Entry:Item");
    // JSON numbers are doubles here, which hold whole numbers exactly up to 2 to the power 53, far
    // beyond ordinary file sizes and times.
    cJSON_AddNumberToObject(entry, "modificationTime", static_cast<double>(info.st_mtime));
    cJSON_AddNumberToObject(entry, "diskUsage", static_cast<double>(info.st_size));
    cJSON_AddNumberToObject(entry, "contentSize", static_cast<double>(info.st_size));
    cJSON_AddStringToObject(entry, "mimeType", mime_type_for_path(path.c_str()));
    // The key is a hash of the path, so the same location gives the same key and a moved file gets
    // another. If no hash can be made, the entry goes without a key.
    Text key(getSha1Hash(path.c_str()));
    if (key) cJSON_AddStringToObject(entry, "cdeKey", key.get());
    cJSON_AddStringToObject(entry, "cdeType", "PDOC");
    const char* tags[] = {"NEW"};
    cJSON_AddItemToObject(entry, "displayTags", cJSON_CreateStringArray(tags, 1));
    cJSON_AddTrueToObject(entry, "isVisibleInHome");
    cJSON_AddFalseToObject(entry, "isArchived");
    // Titles form an array of objects, each with its text under "display", so the single title is
    // wrapped twice.
    cJSON* display = cJSON_CreateObject();
    cJSON_AddStringToObject(display, "display", title.c_str());
    cJSON* titles = cJSON_CreateArray();
    cJSON_AddItemToArray(titles, display);
    cJSON_AddItemToObject(entry, "titles", titles);
    return entry;
}

// The event's file: its path, the path's log form and its status; false (logged) when any
// of them cannot be had.
bool statEventFile(const scanner_event* event, Text& path, Text& logPath, struct stat& info) {
    path.reset(concat_path_file(event->directory, event->fileName));
    // A null path is not passed on; both failures are then caught by the one check below.
    logPath.reset(path ? crc_or_dup_string(path.get()) : nullptr);
    if (!path || !logPath) {
        plog_error("genextract:memerr:glob=%s:", event->glob ? event->glob : "");
        return false;
    }
    if (stat(path.get(), &info) != 0) {
        // errno is copied before the logging calls can overwrite it.
        const int err = errno;
        plog_error("genextract:staterr:errno=%d,msg=%s,path=%s:", err, plog_errno_name(err),
                   logPath.get());
        return false;
    }
    return true;
}

int insertFile(const scanner_event* event) {
    // 36 characters of uuid text and the closing zero.
    char uuid[37] = "";
    scanner_gen_uuid(uuid, sizeof uuid);
    Text path, logPath;
    struct stat info {};
    if (!statEventFile(event, path, logPath, info)) return 1;
    std::string title = event->fileName;
    // Only the last extension is cut: "a.tar.gz" becomes "a.tar", and a name without a dot is kept
    // whole.
    const size_t dot = title.rfind('.');
    if (dot != std::string::npos) title.erase(dot);
    cJSON* command = cJSON_CreateObject();
    // Each cJSON add call hands the child to its parent, so in the end the request alone owns the
    // whole tree.
    cJSON_AddItemToObject(command, "insert", insertEntry(uuid, path.get(), info, title));
    cJSON* commands = cJSON_CreateArray();
    cJSON_AddItemToArray(commands, command);
    Json request(cJSON_CreateObject());
    cJSON_AddStringToObject(request.get(), "type", "ChangeRequest");
    cJSON_AddItemToObject(request.get(), "commands", commands);
    // Only a negative result counts as failure.
    if (scanner_post_change(request.get()) < 0) {
        plog_error("genextract:upderr:path=%s:failed to update CC", logPath.get());
        return 1;
    }
    return 0;
}

int deleteFileEntry(const scanner_event* event) {
    // An event without a uuid is treated like a failed delete, since there is nothing to find the
    // entry by. The path is put together only for the error message.
    if (event->uuid && scanner_delete_ccat_entry(event->uuid) >= 0) return 0;
    Text logPath(crc_or_concat_path_file(event->directory, event->fileName));
    plog_error("genextract:ccdeerr:path=%s:failed to delete stale CC entry",
               logPath ? logPath.get() : "");
    return 1;
}

// Sends the current size and time under the event's uuid. The result is 0 on each path, also when
// the file cannot be read, which differs from insertFile().
int updateFile(const scanner_event* event) {
    Text path, logPath;
    struct stat info {};
    if (!statEventFile(event, path, logPath, info)) return 0;
    plog_debug(0, "genextract:update:file=%s,size=%ld,mtime=%ld\n:", logPath.get(),
               static_cast<long>(info.st_size), static_cast<long>(info.st_mtime));
    // The null thumbnail keeps that field out of the request.
    update_ccat_entry_with_size_mtime_thumb(event->uuid, path.get(),
                                            static_cast<double>(info.st_size),
                                            static_cast<double>(info.st_mtime), nullptr);
    return 0;
}

}  // namespace

// Each pattern has to match the whole path, so "*.qrb" does not catch "x.qrb3". Without
// FNM_PATHNAME the star also crosses slashes, and FNM_CASEFOLD ignores case: "/books/A.TXT" gives
// "text/plain". Null and unmatched paths get the general binary type. The result is a constant
// that callers must not free.
extern "C" const char* mime_type_for_path(const char* path) {
    struct Rule {
        const char* pattern;
        const char* type;
    } static const rules[] = {
        {"*.txt", "text/plain"},
        {"*.qrb", "application/x-pexapocket-ebook"},
        {"*.pkb", "application/x-pexapocket-ebook"},
        {"*.pexa", "application/x-pexapocket-ebook"},
        {"*.prc", "application/x-pexapocket-ebook"},
        {"*.qrb3", "application/x-pexa8-ebook"},
        {"*.qrb1", "application/x-gizel-ebook"},
        {"*.gzl", "application/x-gizel-ebook"},
        {"*.pdf", "application/pdf"},
        {"*.mp3", "audio/mpeg"},
        {"*.qab", "audio/x-qab-audiobook"},
        {"*.qabx", "audio/x-qabx-audiobook"},
    };
    if (path)
        for (const auto& rule : rules)
            if (fnmatch(rule.pattern, path, FNM_CASEFOLD) == 0) return rule.type;
    return "application/octet-stream";
}

// Puts in only the fields that were given: null pointers and zero numbers mean "not given". A
// diskUsage of 0 is therefore left out, so an empty file's size is not sent. The return value is
// that of the post, where a negative number means failure.
extern "C" int update_ccat_entry_with_size_mtime_thumb(const char* uuid, const char* location,
                                                       double diskUsage, double modificationTime,
                                                       const char* thumbnail) {
    cJSON* update = cJSON_CreateObject();
    if (uuid) cJSON_AddStringToObject(update, "uuid", uuid);
    if (location) {
        cJSON_AddStringToObject(update, "location", location);
        // The MIME type follows from the location's name, so the two are sent together or not at
        // all.
        cJSON_AddStringToObject(update, "mimeType", mime_type_for_path(location));
    }
    if (thumbnail) cJSON_AddStringToObject(update, "thumbnail", thumbnail);
    if (modificationTime != 0)
        cJSON_AddNumberToObject(update, "modificationTime", modificationTime);
    if (diskUsage != 0) cJSON_AddNumberToObject(update, "diskUsage", diskUsage);
    cJSON* command = cJSON_CreateObject();
    cJSON_AddItemToObject(command, "update", update);
    cJSON* commands = cJSON_CreateArray();
    cJSON_AddItemToArray(commands, command);
    Json request(cJSON_CreateObject());
    cJSON_AddStringToObject(request.get(), "type", "ChangeRequest");
    // Marks the change as one to make without a notification; the insert request carries no such
    // field.
    cJSON_AddNumberToObject(request.get(), "noNotify", 1);
    cJSON_AddItemToObject(request.get(), "commands", commands);
    return scanner_post_change(request.get());
}

extern "C" int extract_file(const scanner_event* event, void*) {
    if (!event) return 1;
    switch (event->kind) {
        case 0:
            return insertFile(event);
        case 1:
            return deleteFileEntry(event);
        case 2:
            return updateFile(event);
        // Kinds other than add, delete and update are accepted as done, so the scanner sees no
        // error for them.
        default:
            return 0;
    }
}

extern "C" int load_file_extractor(scanner_extract_fn* extract, void** userData) {
    // Either output may be null. The user data is set to null because extract_file does not use
    // it.
    if (extract) *extract = extract_file;
    if (userData) *userData = nullptr;
    return 0;
}
