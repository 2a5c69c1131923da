// The book extractor: reads a book's title metadata through the book SDK and adds, replaces or
// deletes its catalog entry.
#include "bookextract.h"

#include <extractutil.h>
#include <plog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/CategorisedMetadata.h"
#include "model/IBookPositionInfo.h"
#include "qzsdk/IDigitalBook.h"
#include "storage/BookFactory.h"

extern "C" {
uint32_t g_vexo33_log_mask = 0x0FFFFFFEu;
const char* APP_ID = "vztextractor";
const char* FILETRANSFER_TARGET = "com.quorin.pruvetcontentdownloadmanager";
const char* ISDOWNLOADING_ACTIVE_PROP = "active";
const char* CDEKEY = "cdekey";
const char* CDETYPE = "cdetype";
const char* IS_DOWNLOAD_ACTIVE = "isDownloadActive";
}

namespace {

struct JsonDeleter {
    void operator()(cJSON* j) const { cJSON_Delete(j); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

// Holds one reference on the book factory for the length of an add.
struct FactoryReference {
    ~FactoryReference() { qzsdk::BookFactory::terminate(); }
};

// The title metadata of a book, read key by key.
class TitleMetadata {
  public:
    TitleMetadata(std::shared_ptr<qzsdk::IDigitalBook> book,
                  std::shared_ptr<qzsdk::ICategorisedMetadata> metadata)
        : book_(std::move(book)), metadata_(std::move(metadata)) {}

    std::optional<qzsdk::PropertyValue> value(const char* key) const {
        std::vector<std::shared_ptr<qzsdk::ICategorisedMetadatum>> list;
        if (metadata_->getMetadata(key, list) != 0 || list.empty() || !list.front()) return {};
        qzsdk::PropertyValue out;
        if (list.front()->getValue(out) != 0) return {};
        return out;
    }
    std::optional<std::string> text(const char* key) const {
        auto v = value(key);
        const char* raw = v ? v->asRawString(book_->getStringTable()) : nullptr;
        if (!raw) return {};
        return std::string(raw);
    }
    bool flag(const char* key) const {
        auto v = value(key);
        return v && !v->isUnset() && (v->isFloat() ? v->asFloat() != 0.0f : v->asInt() != 0);
    }

  private:
    std::shared_ptr<qzsdk::IDigitalBook> book_;
    std::shared_ptr<qzsdk::ICategorisedMetadata> metadata_;
};

// The book's side-car folder: its path with the last "vzt" turned into "sdr"; empty when the
// path holds no "vzt".
std::string sidecar_dir_for_book(const std::string& book) {
    const size_t at = book.rfind("vzt");
    if (at == std::string::npos) return {};
    std::string sidecar = book;
    sidecar.replace(at, 3, "sdr");
    return sidecar;
}

std::string metadataContainerPath(const std::string& book) {
    const std::string sidecar = sidecar_dir_for_book(book);
    if (sidecar.empty()) return {};
    const std::string path = sidecar + "/assets/metadata.vzt";
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? path : std::string();
}

std::string titleFromFileName(const char* fileName) {
    std::string name = fileName;
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

std::string titleOf(const TitleMetadata& metadata, const char* fileName) {
    const std::string raw = metadata.text("title").value_or("");
    char* made = make_string_for_json(raw.c_str(), 1);
    std::string title = made ? made : "";
    free(made);
    while (!title.empty() && title.back() == ' ') {
        title.pop_back();
        plog_warn(
            "vztextractor:make_string_for_json::did not do a good job strpping trailing chars.");
    }
    return title.empty() ? titleFromFileName(fileName) : title;
}

cJSON* nameObject(const std::string& display, const std::optional<std::string>& pronunciation) {
    cJSON* name = cJSON_CreateObject();
    cJSON_AddItemToObject(name, "display", cJSON_CreateStringMode(display.c_str(), 3));
    if (pronunciation)
        cJSON_AddItemToObject(name, "pronunciation",
                              cJSON_CreateStringMode(pronunciation->c_str(), 2));
    return name;
}

// The entry's "titles": the one title, with its pronunciation when the book has one.
cJSON* make_title_array(const std::string& title, const std::optional<std::string>& pronunciation) {
    cJSON* titles = cJSON_CreateArray();
    cJSON_AddItemToArray(titles, nameObject(title, pronunciation));
    return titles;
}

bool downloading(SipcHandleStruct** handle, const std::string& cdeKey, const std::string& cdeType) {
    bool active = false;
    SipcHasharrayHandleStruct* request = handle && *handle ? SipcHasharrayNew(*handle) : nullptr;
    SipcHasharrayHandleStruct* reply = nullptr;
    int index = 0;
    if (request && SipcHasharrayAddHash(request, &index) == 0 &&
        SipcHasharrayPutString(request, index, CDEKEY, cdeKey.c_str()) == 0 &&
        SipcHasharrayPutString(request, index, CDETYPE, cdeType.c_str()) == 0 &&
        SipcAccessHasharrayProperty(*handle, FILETRANSFER_TARGET, ISDOWNLOADING_ACTIVE_PROP,
                                    request, &reply) == 0) {
        const char* value = nullptr;
        if (reply && SipcHasharrayGetString(reply, 0, IS_DOWNLOAD_ACTIVE, &value) == 0 && value)
            active = strcmp(value, "true") == 0;
        else
            plog_error(
                "vztextractor:isProgressiveDownload::Error parsing ISDOWNLOADACTIVE to string");
    } else {
        plog_error("vztextractor:isProgressiveDownload::error in getting hash property");
    }
    if (request) SipcHasharrayDestroy(request);
    if (reply) SipcHasharrayDestroy(reply);
    plog_info(
        "vztextractor:isProgressiveDownload info:cdekey=%s cdetype=%s compare=%d:progressive "
        "download state",
        cdeKey.c_str(), cdeType.c_str(), active ? 0 : 1);
    return active;
}

struct BookFile {
    std::string path;
    const char* fileName;
    double modificationTime;
    double size;
};

// Builds the change request of an added book; null when it could not be built. language and
// dictionary tell the caller what to announce.
cJSON* buildAddRequest(const BookFile& file, const char* uuid, SipcHandleStruct** handle,
                       qzsdk::IDigitalBook& bookRef,
                       const std::shared_ptr<qzsdk::IDigitalBook>& book, std::string& language,
                       bool& dictionary) {
    if (!book || !uuid || file.path.empty()) {
        plog_error(
            "vztextractor:badccadd:uuid=%s,filePath=%s:one of the required fields bookManager,uuid "
            "or filePath is null for adding the item to the content catalog",
            uuid ? uuid : "(null)", file.path.c_str());
        return nullptr;
    }
    std::shared_ptr<qzsdk::ICategorisedMetadata> categories;
    int rc = book->getCategorisedMetadata("pruvet_title_metadata", categories);
    if (rc != 0 || !categories) {
        plog_error("vztextractor:createCatalogAddJSON:result=%d:Failed getting metadata provider",
                   rc);
        return nullptr;
    }
    const TitleMetadata metadata(book, categories);
    bool isNew = sideCarExists(file.path.c_str(), "qzf", 0) == 0 &&
                 sideCarExists(file.path.c_str(), "han", 1) == 0;
    Json request(cJSON_CreateObject());
    cJSON* commands = cJSON_CreateArray();
    cJSON* entry = cJSON_CreateObject();
    if (!request || !commands || !entry) {
        cJSON_Delete(commands);
        cJSON_Delete(entry);
        return nullptr;
    }
    cJSON_AddItemToObject(entry, "uuid", cJSON_CreateStringMode(uuid, 2));
    cJSON_AddItemToObject(entry, "location", cJSON_CreateStringMode(file.path.c_str(), 2));
    cJSON_AddStringToObject(entry, "type", "Entry:Item");
    cJSON_AddNumberToObject(entry, "modificationTime", file.modificationTime);
    cJSON_AddNumberToObject(entry, "diskUsage", file.size);
    auto version = metadata.value("version");
    unsigned versionNumber = 0;
    if (version && version->isFloat())
        versionNumber = static_cast<unsigned>(version->asFloat());
    else if (version && version->isInteger())
        versionNumber = static_cast<unsigned>(version->asInt());
    cJSON_AddStringToObject(entry, "version", std::to_string(versionNumber).c_str());
    cJSON_AddStringToObject(entry, "mimeType", "application/x-vzt-ebook");
    cJSON_AddTrueToObject(entry, "isVisibleInHome");
    cJSON_AddFalseToObject(entry, "isArchived");
    language = metadata.text("language").value_or("");
    if (!language.empty()) {
        const char* languages[] = {language.c_str()};
        cJSON_AddItemToObject(entry, "languages", cJSON_CreateStringArrayMode(languages, 1, 2));
    }
    cJSON_AddItemToObject(
        entry, "titles",
        make_title_array(titleOf(metadata, file.fileName), metadata.text("title_pronunciation")));
    if (auto author = metadata.text("author")) {
        cJSON* credit = cJSON_CreateObject();
        cJSON_AddStringToObject(credit, "kind", "Author");
        cJSON_AddItemToObject(credit, "name",
                              nameObject(*author, metadata.text("author_pronunciation")));
        cJSON* credits = cJSON_CreateArray();
        cJSON_AddItemToArray(credits, credit);
        cJSON_AddItemToObject(entry, "credits", credits);
    }
    if (auto publisher = metadata.text("publisher"))
        cJSON_AddItemToObject(entry, "publisher", cJSON_CreateStringMode(publisher->c_str(), 2));
    dictionary = metadata.flag("is_dictionary");
    if (dictionary) {
        // A dictionary's entry names its type twice, the dictionary type last.
        cJSON_AddItemToObject(entry, "type", cJSON_CreateString("Entry:Item:Dictionary"));
        cJSON* command = cJSON_CreateObject();
        cJSON_AddStringToObject(command, "updateHomeDictionaryCollection", "");
        cJSON_AddItemToArray(commands, command);
    }
    const auto cdeKey = metadata.text("VUVI");
    const auto cdeType = metadata.text("cde_content_type");
    if (cdeKey) cJSON_AddItemToObject(entry, "cdeKey", cJSON_CreateStringMode(cdeKey->c_str(), 2));
    if (cdeType)
        cJSON_AddItemToObject(entry, "cdeType", cJSON_CreateStringMode(cdeType->c_str(), 2));
    if (downloading(handle, cdeKey.value_or(""), cdeType.value_or("")))
        cJSON_AddTrueToObject(entry, "isDownloading");
    cJSON* previous =
        cdeKey && cdeType ? getPreviousBookInfo(cdeKey->c_str(), cdeType->c_str()) : nullptr;
    if (previous) {
        cJSON_AddNumberToObject(entry, "lastAccess", getLastAccessedTime(previous));
        cJSON_AddNumberToObject(entry, "percentFinished", getPercentFinished(previous));
        if (isNewTag(previous)) isNew = true;
        cJSON_Delete(previous);
    }
    cJSON* refs = cJSON_CreateArray();
    for (const char* key : {"titles", "credits"}) {
        cJSON* ref = cJSON_CreateObject();
        cJSON_AddStringToObject(ref, "ref", key);
        cJSON_AddItemToArray(refs, ref);
    }
    cJSON_AddItemToObject(entry, "displayObjects", refs);
    const bool sample = metadata.flag("is_sample");
    if (sample || isNew) {
        cJSON* tags = cJSON_CreateArray();
        if (sample) cJSON_AddItemToArray(tags, cJSON_CreateString("SAMPLE"));
        if (isNew) cJSON_AddItemToArray(tags, cJSON_CreateString("NEW"));
        cJSON_AddItemToObject(entry, "displayTags", tags);
    }
    if (auto guid = metadata.text("asset_id"))
        cJSON_AddItemToObject(entry, "guid", cJSON_CreateStringMode(guid->c_str(), 2));
    if (cdeKey) {
        char* thumbnail = extract_thumbnail_from_coverart_service(
            handle, cdeKey->c_str(), cdeType ? cdeType->c_str() : nullptr, previous == nullptr);
        if (thumbnail)
            cJSON_AddItemToObject(entry, "thumbnail", cJSON_CreateStringMode(thumbnail, 2));
        free(thumbnail);
    }
    std::shared_ptr<qzsdk::IBookPositionInfo> positions;
    // The book's length in positions.
    unsigned maxPosition = 0;
    if (bookRef.getBookPositionInfo(positions) == 0 && positions &&
        positions->getMaxPosition(maxPosition) == 0)
        cJSON_AddNumberToObject(entry, "contentSize", maxPosition);
    cJSON* equals = cJSON_CreateObject();
    cJSON_AddStringToObject(equals, "path", "location");
    cJSON_AddItemToObject(equals, "value", cJSON_CreateStringMode(file.path.c_str(), 2));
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
        cJSON_AddItemToObject(archived, "cdeKey", cJSON_CreateStringMode(cdeKey->c_str(), 2));
        cJSON_AddItemToObject(archived, "cdeType", cJSON_CreateStringMode(cdeType->c_str(), 2));
        cJSON_AddItemToObject(command, "updateArchivedItem", archived);
    }
    cJSON_AddItemToArray(commands, command);
    cJSON_AddStringToObject(request.get(), "type", "ChangeRequest");
    cJSON_AddItemToObject(request.get(), "commands", commands);
    return request.release();
}

int add_vzt_entry(const char* directory, const char* fileName, SipcHandleStruct** handle,
                  const char* givenUuid) {
    FactoryReference factory;
    if (!directory || !fileName) {
        plog_error("vztextractor:nomem::could not allocate memory for full path");
        return 1;
    }
    BookFile file{std::string(directory) + "/" + fileName, fileName, 0, 0};
    const std::string container = metadataContainerPath(file.path);
    struct stat info {};
    if (stat(file.path.c_str(), &info) != 0) {
        const int err = errno;
        plog_error("vztextractor:staterr:errno=%d,errname=%s,path=%s:", err, plog_errno_name(err),
                   file.path.c_str());
        return 1;
    }
    if (!S_ISREG(info.st_mode)) {
        plog_error("vztextractor:notfile:path=%s:", file.path.c_str());
        return 1;
    }
    file.modificationTime = static_cast<double>(info.st_mtime);
    file.size = static_cast<double>(info.st_size);
    try {
        qzsdk::BookFactory::initialize();
        // getBook's own start of the library is balanced by the reference above.
        std::shared_ptr<qzsdk::IDigitalBook> book;
        int rc = qzsdk::BookFactory::getBook(file.path.c_str(), book);
        if (rc != 0 || !book) {
            plog_error("vztextractor:addVZTInfo:filePath=%s, result=%d:Error opening book",
                       file.path.c_str(), rc);
            return 1;
        }
        if (!container.empty() && (rc = book->attachContainer(container.c_str())) != 0) {
            plog_error(
                "vztextractor:addVZTInfo:filePath=%s, result=%d:Error attaching metadata container",
                file.path.c_str(), rc);
            return 1;
        }
        char uuid[37] = "";
        if (givenUuid)
            snprintf(uuid, sizeof uuid, "%s", givenUuid);
        else
            scanner_gen_uuid(uuid, sizeof uuid);
        std::string language;
        bool dictionary = false;
        Json request(buildAddRequest(file, uuid, handle, *book, book, language, dictionary));
        if (!request) {
            plog_error(
                "vztextractor:addjsonnull::unable to create the content catalog add item JSON");
            plog_error("vztextractor:addVZTInfo::failed to update CC");
            return 1;
        }
        if (scanner_post_change(request.get()) < 0) {
            plog_error(
                "vztextractor:postfailed::failed to post changes to content catalog for add");
            plog_error("vztextractor:addVZTInfo::failed to update CC");
            return 1;
        }
        if (!language.empty() && handle) sendNewItemAddedEvent(handle, language.c_str());
        if (dictionary) sendDictionaryUpdateEvent(handle);
        return 0;
    } catch (const std::exception& e) {
        plog_error("vztextractor:addVZTInfo:%s:exception occured while adding VZTInfo", e.what());
        return 1;
    }
}

// Removes the item's thumbnail when due; false when a stale handle stops the delete.
bool removeThumbnail(SipcHandleStruct** handle, const char* uuid) {
    if (!should_remove_thumbnail_on_delete_entry(handle, uuid)) return true;
    char* thumbnail = extractor_get_thumbnail_for_uuid(uuid);
    const int err = thumbnail ? extractor_remove_thumbnail_file(thumbnail) : 0;
    if (err != 0 && err != ENOENT)
        plog_error(
            "vztextractor:deleteThumbnail:errno=%d,msg=%s,reason=cannotDeleteThumbnail,path=%s:",
            err, plog_errno_name(err), thumbnail);
    free(thumbnail);
    return err != ESTALE;
}

int delete_vzt_entry(const char* directory, const char* fileName, const char* uuid,
                     SipcHandleStruct** handle) {
    char* path = concat_path_file(directory, fileName);
    if (!path || !uuid) {
        free(path);
        plog_error("vztextractor:nomem::could not allocate memory for full path");
        return 1;
    }
    plog_debug(0, "vztextractor:deleteVZTInfo:fullPath=%s, uuid=%s:attempting delete", path, uuid);
    int result = 0;
    if (!removeThumbnail(handle, uuid)) {
        result = 1;
    } else {
        char* type = extractor_get_book_type_for_uuid(uuid);
        if (type && strcmp(type, "Entry:Item:Dictionary") == 0) {
            if (!deleteDictionaryItem(uuid))
                plog_error(
                    "vztextractor:updateHomeDictionaryCollection failed::failed to update home "
                    "dictionary collection");
            sendDictionaryUpdateEvent(handle);
        } else if (!deleteItem(uuid, path)) {
            plog_error("vztextractor:updccerr::failed to remove content from catalog");
            result = 1;
        }
        free(type);
    }
    plog_debug(0, "vztextractor:deleteVZTInfo:fullPath=%s, uuid=%s:completed delete attempt", path,
               uuid);
    free(path);
    return result;
}

}  // namespace

extern "C" int deleteItem(const char* uuid, const char* fullPath) {
    char* marker = getSilentDeleteIndicatorFilePath(fullPath);
    int rc;
    if (marker) {
        deleteFile(marker);
        free(marker);
        rc = scanner_delete_ccat_entry_silent(uuid);
    } else {
        rc = scanner_delete_ccat_entry(uuid);
    }
    if (rc < 0) plog_error("vztextractor:postfailed::failed to delete entry from content catalog");
    return rc < 0 ? 0 : 1;
}

extern "C" cJSON* createDeleteRequest(const char* uuid) {
    if (!uuid) return nullptr;
    cJSON* command = cJSON_CreateObject();
    cJSON* remove = cJSON_CreateObject();
    cJSON_AddStringToObject(remove, "uuid", uuid);
    cJSON_AddItemToObject(command, "delete", remove);
    for (const char* name : {"updateDeletedArchivedItem", "updateHomeDictionaryCollection"}) {
        cJSON* deleted = cJSON_CreateObject();
        cJSON_AddStringToObject(deleted, "deletedUuid", uuid);
        cJSON_AddItemToObject(command, name, deleted);
    }
    cJSON* commands = cJSON_CreateArray();
    cJSON_AddItemToArray(commands, command);
    cJSON* request = cJSON_CreateObject();
    cJSON_AddStringToObject(request, "type", "ChangeRequest");
    cJSON_AddItemToObject(request, "commands", commands);
    return request;
}

extern "C" int deleteDictionaryItem(const char* uuid) {
    Json request(createDeleteRequest(uuid));
    return request && scanner_post_change(request.get()) >= 0 ? 1 : 0;
}

extern "C" int extract_vzt(const scanner_event* event, void*) {
    if (!event) return 1;
    auto** handle = static_cast<SipcHandleStruct**>(event->messaging);
    switch (event->kind) {
        case 0:
            return add_vzt_entry(event->directory, event->fileName, handle, nullptr);
        case 1:
            return delete_vzt_entry(event->directory, event->fileName, event->uuid, handle);
        case 2: {
            int rc = delete_vzt_entry(event->directory, event->fileName, event->uuid, handle);
            if (rc != 0) {
                plog_error("vztextractor:upderr::failed to delete before update");
                return rc;
            }
            if (add_vzt_entry(event->directory, event->fileName, handle, event->uuid) != 0) {
                plog_error("vztextractor:upderr::failed to update after delete");
                return 1;
            }
            return 0;
        }
        case 3:
        case 4:
            return 0;
        default:
            plog_error("vztextractor:unknownevent:type=%x:received unknown event type",
                       event->kind);
            return 1;
    }
}

extern "C" int load_vzt_extractor(scanner_extract_fn* extract, void** userData) {
    if (extract) *extract = extract_vzt;
    if (userData) *userData = nullptr;
    return 0;
}
