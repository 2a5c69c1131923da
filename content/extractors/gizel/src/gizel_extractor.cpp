// The scanned-book extractor: reads a book with the scanned-book reader, which it loads itself,
// and adds, replaces or deletes the book's catalog entry.
#include <GzlReader.h>
#include <dlfcn.h>
#include <extractutil.h>
#include <metricrec.h>
#include <plog.h>
#include <sys/stat.h>
#include <testroot.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <string>

extern "C" {
int load_gizel_extractor(scanner_extract_fn* extract, void** userData);
int extract_gizel(const scanner_event* event, void* userData);
}

namespace {

using Metadata = std::map<std::string, std::string>;

struct JsonRelease {
    void operator()(cJSON* j) const { cJSON_Delete(j); }
};

const std::string* find(const Metadata& metadata, const char* key) {
    auto it = metadata.find(key);
    return it == metadata.end() ? nullptr : &it->second;
}

// Removes the item's thumbnail; false when a stale file handle stops the work.
bool removeItemThumbnail(const char* uuid) {
    char* thumbnail = extractor_get_thumbnail_for_uuid(uuid);
    const int err = thumbnail ? extractor_remove_thumbnail_file(thumbnail) : 0;
    if (err != 0 && err != ENOENT)
        plog_error(
            "gzlextract:deleteThumbnail:errno=%d,msg=%s,reason=cannotDeleteThumbnail,path=%s:", err,
            plog_errno_name(err), thumbnail);
    free(thumbnail);
    return err != ESTALE;
}

// Writes the cover bytes to a new file of the thumbnail folder: its path, or empty.
std::string writeCoverFile(const std::string& bytes) {
    const std::string folder = qzDevicePath("/mnt/us/system/thumbnails/");
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        plog_error(
            "gzlextract:extract_thumbnail_failed:errno=%d,msg=%s,reason="
            "cannotCreateThumbDirectory:",
            errno, plog_errno_name(errno));
        return {};
    }
    std::string path = folder + "thumbnail_XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        plog_error(
            "gzlextract:extract_thumbnail_failed:errno=%d,msg=%s,reason=cannotCreateTempFile:",
            errno, plog_errno_name(errno));
        return {};
    }
    fchmod(fd, 0644);  // the thumbnail's readers are other programs; no process umask is set
    size_t done = 0;
    for (ssize_t n = 0; done < bytes.size(); done += static_cast<size_t>(n))
        if ((n = write(fd, bytes.data() + done, bytes.size() - done)) <= 0) break;
    if (done != bytes.size()) {
        plog_error("gzlextract:extract_thumbnail_failed:errno=%d,msg=%s,reason=writeFailed:", errno,
                   plog_errno_name(errno));
        close(fd);
        unlink(path.c_str());
        return {};
    }
    fsync(fd);
    close(fd);
    return path;
}

// A thumbnail from the book's own cover; null when there is none.
char* embeddedCover(const GzlReader::GZLBook& book, SipcHandleStruct** handle) {
    std::string bytes;
    try {
        bytes = book.GetCoverArt();
    } catch (...) {
        plog_error("gzlextract:except::extract_thumbnail GetCoverArt failed.");
        return nullptr;
    }
    if (bytes.empty()) {
        plog_warn("gzlextract:extract_thumbnail_failed:errno=%d,msg=%s,reason=noThumbnail:", ENOENT,
                  plog_errno_name(ENOENT));
        return nullptr;
    }
    const std::string file = writeCoverFile(bytes);
    if (file.empty()) return nullptr;
    // The resize consumes the file and makes the thumbnail "<file>.jpg" beside it.
    char* made = extractor_resize_thumbnail_cover_art(handle, file.c_str(), 1);
    if (!made) {
        plog_error("gzlextract:extract_thumbnail_failed:errno=%d,msg=%s,reason=resizeImageFailed:",
                   errno, plog_errno_name(errno));
        return nullptr;
    }
    const char* name = strrchr(made, '/');
    char* uri = scanner_path_and_file_to_uri("/mnt/us/system/thumbnails/", name ? name + 1 : made);
    free(made);
    return uri;
}

void addName(cJSON* object, const Metadata& metadata, const std::string& prefix) {
    static const char* const fields[][2] = {{"_Pronunciation", "pronunciation"},
                                            {"_Collation", "collation"},
                                            {"_Direction", "direction"},
                                            {"_Language", "language"}};
    for (const auto& f : fields)
        if (const std::string* v = find(metadata, (prefix + f[0]).c_str()))
            cJSON_AddStringToObject(object, f[1], v->c_str());
}

cJSON* buildRequest(const scanner_event* event, const char* uuid, const std::string& location,
                    const struct stat& info, const Metadata& metadata, const char* thumbnail) {
    const std::string* cdeKey = find(metadata, "CDEKey");
    if (!cdeKey) cdeKey = find(metadata, "VUVI");
    const std::string* cdeType = find(metadata, "CDEType");
    cJSON* entry = cJSON_CreateObject();
    cJSON_AddStringToObject(entry, "uuid", uuid);
    cJSON_AddStringToObject(entry, "type", "Entry:Item");
    cJSON_AddStringToObject(entry, "location", location.c_str());
    if (thumbnail) cJSON_AddStringToObject(entry, "thumbnail", thumbnail);
    cJSON_AddNumberToObject(entry, "modificationTime", static_cast<double>(info.st_mtime));
    cJSON_AddNumberToObject(entry, "diskUsage", static_cast<double>(info.st_size));
    cJSON_AddStringToObject(entry, "mimeType", "application/x-gizel-ebook");
    if (const std::string* length = find(metadata, "bookLength"))
        cJSON_AddNumberToObject(entry, "contentSize", 5.0 * strtod(length->c_str(), nullptr));
    if (cdeKey) cJSON_AddStringToObject(entry, "cdeKey", cdeKey->c_str());
    if (cdeType) cJSON_AddStringToObject(entry, "cdeType", cdeType->c_str());
    const std::string* version = find(metadata, "Version");
    cJSON_AddStringToObject(entry, "version", version ? version->c_str() : "0");
    if (const std::string* guid = find(metadata, "GUID"))
        cJSON_AddStringToObject(entry, "guid", guid->c_str());
    if (const std::string* language = find(metadata, "base_language")) {
        const char* languages[] = {language->c_str()};
        cJSON_AddItemToObject(entry, "languages", cJSON_CreateStringArray(languages, 1));
        record_device_metric("gizel_extractor", "convert_event_to_post_change",
                             ("contentLanguage." + *language).c_str(), 1, nullptr, 0, 0);
    }
    if (const std::string* ownership = find(metadata, "Ownership-Type"))
        cJSON_AddNumberToObject(entry, "ownershipType", strtod(ownership->c_str(), nullptr));
    if (const std::string* title = find(metadata, "Title")) {
        cJSON* object = cJSON_CreateObject();
        cJSON_AddStringToObject(object, "display", title->c_str());
        addName(object, metadata, "Title");
        cJSON* titles = cJSON_CreateArray();
        cJSON_AddItemToArray(titles, object);
        cJSON_AddItemToObject(entry, "titles", titles);
    }
    if (const std::string* authors = find(metadata, "Authors")) {
        cJSON* name = cJSON_CreateObject();
        cJSON_AddStringToObject(name, "display", authors->c_str());
        addName(name, metadata, "Authors");
        cJSON* credit = cJSON_CreateObject();
        cJSON_AddStringToObject(credit, "kind", "Author");
        cJSON_AddItemToObject(credit, "name", name);
        cJSON* credits = cJSON_CreateArray();
        cJSON_AddItemToArray(credits, credit);
        cJSON_AddItemToObject(entry, "credits", credits);
    }
    cJSON* refs = cJSON_CreateArray();
    for (const char* key : {"titles", "credits"}) {
        cJSON* ref = cJSON_CreateObject();
        cJSON_AddStringToObject(ref, "ref", key);
        cJSON_AddItemToArray(refs, ref);
    }
    cJSON_AddItemToObject(entry, "displayObjects", refs);
    cJSON* tags = cJSON_CreateArray();
    const std::string* sample = find(metadata, "Sample");
    if (sample && *sample == "1") cJSON_AddItemToArray(tags, cJSON_CreateString("SAMPLE"));
    if (sideCarExists(location.c_str(), "tas", 0) == 0 &&
        sideCarExists(location.c_str(), "tan", 1) == 0)
        cJSON_AddItemToArray(tags, cJSON_CreateString("NEW"));
    cJSON_AddItemToObject(entry, "displayTags", tags);
    cJSON_AddTrueToObject(entry, "isVisibleInHome");
    cJSON_AddFalseToObject(entry, "isArchived");
    cJSON* equals = cJSON_CreateObject();
    cJSON_AddStringToObject(equals, "path", "location");
    cJSON_AddStringToObject(equals, "value", location.c_str());
    cJSON* filter = cJSON_CreateObject();
    cJSON_AddItemToObject(filter, "Equals", equals);
    cJSON* insertOr = cJSON_CreateObject();
    cJSON_AddItemToObject(insertOr, "entry", entry);
    cJSON_AddItemToObject(insertOr, "filter", filter);
    cJSON_AddStringToObject(insertOr, "onConflict", "REPLACE");
    cJSON* command = cJSON_CreateObject();
    cJSON_AddItemToObject(command, "insertOr", insertOr);
    if (cdeKey && cdeType) {
        cJSON* archived = cJSON_CreateObject();
        cJSON_AddStringToObject(archived, "cdekey", cdeKey->c_str());
        cJSON_AddStringToObject(archived, "cdetype", cdeType->c_str());
        cJSON_AddItemToObject(command, "updateArchivedItem", archived);
    }
    cJSON* commands = cJSON_CreateArray();
    cJSON_AddItemToArray(commands, command);
    cJSON* request = cJSON_CreateObject();
    cJSON_AddStringToObject(request, "type", "ChangeRequest");
    cJSON_AddItemToObject(request, "commands", commands);
    (void)event;
    return request;
}

int add_gizel_entry(const scanner_event* event, const char* uuid) {
    auto** handle = static_cast<SipcHandleStruct**>(event->messaging);
    std::string path = event->directory;
    if (path.empty() || path.back() != '/') path += "/";
    path += event->fileName;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        const int err = errno;
        plog_error("gzlextract:staterr:errno=%d,msg=%s:", err, plog_errno_name(err));
        plog_debug(0, "gzlextract:staterr:path=%s:", path.c_str());
        return 1;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return 1;
    GzlReader::GZLBook book(in);
    const Metadata& metadata = *book.GetMetadata();
    char* uri = scanner_path_and_file_to_uri(event->directory, event->fileName);
    const std::string location = uri ? uri : path;
    free(uri);
    const std::string* cdeKey = find(metadata, "CDEKey");
    if (!cdeKey) cdeKey = find(metadata, "VUVI");
    const std::string* cdeType = find(metadata, "CDEType");
    char* thumbnail = nullptr;
    if (cdeKey) {
        thumbnail = extract_thumbnail_from_coverart_service(
            handle, cdeKey->c_str(), cdeType ? cdeType->c_str() : nullptr, 1);
    } else {
        plog_debug(0, "gzlextract:extract_thumbnail:path=%s:", path.c_str());
        thumbnail = embeddedCover(book, handle);
    }
    std::unique_ptr<cJSON, JsonRelease> request(
        buildRequest(event, uuid, location, info, metadata, thumbnail));
    free(thumbnail);
    if (scanner_post_change(request.get()) < 0) {
        plog_error("gzlextract:upderr::failed to update CC");
        return 1;
    }
    const std::string* language = find(metadata, "base_language");
    if (language && handle) sendNewItemAddedEvent(handle, language->c_str());
    return 0;
}

int deleteEntry(const scanner_event* event, const char* failure) {
    if (event->uuid && scanner_delete_ccat_entry(event->uuid) >= 0) return 0;
    plog_error("%s", failure);
    plog_debug(0, "gzlextract:ccdeerr:path=%s,file=%s:", event->directory, event->fileName);
    return 1;
}

int runKind(const scanner_event* event) {
    auto** handle = static_cast<SipcHandleStruct**>(event->messaging);
    switch (event->kind) {
        case 0: {
            char uuid[37] = "";
            scanner_gen_uuid(uuid, sizeof uuid);
            return add_gizel_entry(event, uuid);
        }
        case 1:
            if (should_remove_thumbnail_on_delete_entry(handle, event->uuid) &&
                !removeItemThumbnail(event->uuid))
                return 1;
            return deleteEntry(
                event, "gzlextract:ccdeerr::failed to delete stale CC entry; skipping rescan");
        case 2:
            if (!removeItemThumbnail(event->uuid)) return 1;
            deleteEntry(event, "gzlextract:ccdeerr::failed to delete-before-add CC entry");
            return add_gizel_entry(event, event->uuid);
        default:
            return 0;
    }
}

}  // namespace

extern "C" int extract_gizel(const scanner_event* event, void*) {
    if (!event) return 1;
    try {
        return runKind(event);
    } catch (...) {
        const char* what = event->kind == 0 ? "ADD" : event->kind == 1 ? "DELETE" : "UPDATE";
        plog_error("gzlextract:except::an exception occurred on %s", what);
        return 1;
    }
}

extern "C" int load_gizel_extractor(scanner_extract_fn* extract, void** userData) {
    char path[4096];
    void* runtime =
        dlopen(qz_device_path("/usr/lib/libstdc++.so", path, sizeof path), RTLD_NOW | RTLD_GLOBAL);
    if (!runtime) {
        plog_error("lge:doerr:dlerror=\"%s\":dlopen(libstdc++) failed", dlerror());
        return -1;
    }
    void* reader = dlopen(qz_device_path("/usr/java/lib/libGizel.so", path, sizeof path),
                          RTLD_LAZY | RTLD_GLOBAL);
    if (!reader) {
        plog_error("lge:doerr:dlerror=\"%s\":dlopen(libGizel.so) failed", dlerror());
        dlclose(runtime);
        return -1;
    }
    if (extract) *extract = extract_gizel;
    if (userData) *userData = nullptr;
    return 0;
}
