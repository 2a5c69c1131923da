// The compact e-book extractor: reads a book's metadata through the compact e-book reader and
// adds, replaces or deletes its catalog entry.
#include <Pexa8SDK.h>
#include <extractutil.h>
#include <metricrec.h>
#include <plog.h>
#include <sys/stat.h>
#include <unicode/uloc.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern "C" {
uint32_t g_vexo33_log_mask = 0x0FFFFFFEu;
const char* APP_ID = "pexa8extractor";
int load_pexa8_extractor(scanner_extract_fn* extract, void** userData);
int extract_pexa8(const scanner_event* event, void* userData);
}

namespace {

using Pexa8SDK::ManagedPtr;

struct JsonFree {
    void operator()(cJSON* j) const { cJSON_Delete(j); }
};
using Json = std::unique_ptr<cJSON, JsonFree>;

const char* const kDatedTypes[] = {"NWPR", "MAGZ", "FEED", "MESG"};

std::optional<std::string> record(Pexa8SDK::IMetadataProvider& provider, int number) {
    std::string value;
    if (provider.getStringMetadata(number, value) != 0) return {};
    return value;
}

void addOptional(cJSON* object, const char* key, const std::optional<std::string>& value) {
    if (value) cJSON_AddItemToObject(object, key, cJSON_CreateStringMode(value->c_str(), 2));
}

std::string languageOf(Pexa8SDK::IMetadataProvider& provider,
                       const Pexa8SDK::IBookMetadata& metadata) {
    if (auto language = record(provider, 524)) return *language;
    const uint32_t id = metadata.getLanguageId();
    if (id == 0) return {};
    char locale[157] = "";
    char tag[157] = "";
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLocaleForLCID(id, locale, sizeof locale, &status);
    if (U_FAILURE(status)) {
        plog_error("pexa8extractor:languageTag:langID=%x,err=%d:failed to convert language tag", id,
                   status);
        return {};
    }
    uloc_toLanguageTag(locale, tag, sizeof tag, false, &status);
    if (U_FAILURE(status)) {
        plog_error(
            "pexa8extractor:languageTag:langID=%x,err=%d:failed to convert locale ID to BCP-47 "
            "language tag",
            id, status);
        return {};
    }
    return tag;
}

std::string titleOf(const char* raw, const char* fileName) {
    char* made = make_string_for_json(raw ? raw : "", 1);
    std::string title = made ? made : "";
    free(made);
    while (!title.empty() && title.back() == ' ') {
        title.pop_back();
        plog_warn(
            "pexa8extractor:make_string_for_json::did not do a good job strpping trailing chars.");
    }
    if (!title.empty()) return title;
    std::string name = fileName;
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

// The text fields of a title or a name object from four records.
cJSON* nameObject(const std::string& display, const std::optional<std::string> fields[4]) {
    static const char* const keys[] = {"language", "direction", "pronunciation", "collation"};
    cJSON* object = cJSON_CreateObject();
    cJSON_AddItemToObject(object, "display", cJSON_CreateStringMode(display.c_str(), 3));
    for (int i = 0; i < 4; ++i) addOptional(object, keys[i], fields[i]);
    return object;
}

std::optional<double> publicationTime(const char* date) {
    int year = 0, month = 0, day = 0;
    if (!date || sscanf(date, "%d-%d-%d", &year, &month, &day) != 3) return {};
    tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_isdst = -1;
    const time_t seconds = mktime(&when);
    if (seconds == static_cast<time_t>(-1)) return {};
    return static_cast<double>(seconds);
}

struct AddContext {
    std::string path;
    const char* fileName;
    const char* uuid;
    SipcHandleStruct** handle;
    struct stat info;
    bool isNew;
};

cJSON* buildEntry(const AddContext& add, Pexa8SDK::IMetadataProvider& provider,
                  const Pexa8SDK::IBookMetadata& metadata, std::string& language,
                  std::string& cdeKey, std::string& cdeType) {
    cJSON* entry = cJSON_CreateObject();
    cJSON_AddItemToObject(entry, "uuid", cJSON_CreateStringMode(add.uuid, 2));
    cJSON_AddItemToObject(entry, "location", cJSON_CreateStringMode(add.path.c_str(), 2));
    cJSON_AddStringToObject(entry, "type", "Entry:Item");
    cJSON_AddNumberToObject(entry, "modificationTime", static_cast<double>(add.info.st_mtime));
    cJSON_AddNumberToObject(entry, "diskUsage", static_cast<double>(add.info.st_size));
    const int32_t version = metadata.getVersion();
    cJSON_AddStringToObject(
        entry, "version",
        std::to_string(version < 0 ? 0u : static_cast<unsigned>(version)).c_str());
    cJSON_AddStringToObject(entry, "mimeType", "application/x-pexa8-ebook");
    cJSON_AddTrueToObject(entry, "isVisibleInHome");
    cJSON_AddFalseToObject(entry, "isArchived");
    language = languageOf(provider, metadata);
    if (!language.empty()) {
        record_device_metric("pexa8extractor", "createCatalogAddJSON",
                             ("contentLanguage." + language).c_str(), 1, nullptr, 0, 0);
        const char* languages[] = {language.c_str()};
        cJSON_AddItemToObject(entry, "languages", cJSON_CreateStringArrayMode(languages, 1, 2));
    }
    const std::optional<std::string> titleFields[4] = {
        record(provider, 506), record(provider, 507), record(provider, 508), record(provider, 509)};
    cJSON* titles = cJSON_CreateArray();
    cJSON_AddItemToArray(titles,
                         nameObject(titleOf(metadata.getTitle(), add.fileName), titleFields));
    cJSON_AddItemToObject(entry, "titles", titles);
    const auto authors = metadata.getAuthors();
    if (!authors.empty()) {
        const std::optional<std::string> nameFields[4] = {
            record(provider, 515), record(provider, 516), record(provider, 517),
            record(provider, 518)};
        cJSON* credits = cJSON_CreateArray();
        for (const auto& author : authors) {
            cJSON* credit = cJSON_CreateObject();
            cJSON_AddStringToObject(credit, "kind", "Author");
            cJSON_AddItemToObject(credit, "name", nameObject(author, nameFields));
            cJSON_AddItemToArray(credits, credit);
        }
        cJSON_AddItemToObject(entry, "credits", credits);
    }
    if (const char* publisher = metadata.getPublisher())
        cJSON_AddItemToObject(entry, "publisher", cJSON_CreateStringMode(publisher, 2));
    uint32_t ownership = 0;
    if (provider.getIntMetadata(405, ownership) == 0)
        cJSON_AddNumberToObject(entry, "ownershipType", ownership);
    if (auto published = publicationTime(metadata.getPublicationDate()))
        cJSON_AddNumberToObject(entry, "publicationDate", *published);
    const char* key =
        metadata.getStoreId() ? metadata.getStoreId() : metadata.getSecondaryStoreId();
    cdeKey = key ? key : "";
    cdeType = metadata.getContentType() ? metadata.getContentType() : "";
    if (key) cJSON_AddItemToObject(entry, "cdeKey", cJSON_CreateStringMode(key, 2));
    if (!cdeType.empty())
        cJSON_AddItemToObject(entry, "cdeType", cJSON_CreateStringMode(cdeType.c_str(), 2));
    bool isNew = add.isNew;
    cJSON* previous = key && !cdeType.empty() ? getPreviousBookInfo(key, cdeType.c_str()) : nullptr;
    if (previous) {
        cJSON_AddNumberToObject(entry, "lastAccess", getLastAccessedTime(previous));
        cJSON_AddNumberToObject(entry, "percentFinished", getPercentFinished(previous));
        isNew = isNew || isNewTag(previous);
        cJSON_Delete(previous);
    }
    bool dated = false;
    for (const char* type : kDatedTypes) dated = dated || cdeType == type;
    cJSON* refs = cJSON_CreateArray();
    cJSON* first = cJSON_CreateObject();
    cJSON_AddStringToObject(first, "ref", "titles");
    cJSON_AddItemToArray(refs, first);
    cJSON* second = cJSON_CreateObject();
    // A dated item names its publication date and its credits in one reference object.
    if (dated) cJSON_AddItemToObject(second, "ref", cJSON_CreateString("publicationDate"));
    cJSON_AddItemToObject(second, "ref", cJSON_CreateString("credits"));
    cJSON_AddItemToArray(refs, second);
    cJSON_AddItemToObject(entry, "displayObjects", refs);
    if (metadata.isSample() || isNew) {
        cJSON* tags = cJSON_CreateArray();
        if (metadata.isSample()) cJSON_AddItemToArray(tags, cJSON_CreateString("SAMPLE"));
        if (isNew) cJSON_AddItemToArray(tags, cJSON_CreateString("NEW"));
        cJSON_AddItemToObject(entry, "displayTags", tags);
    }
    if (const char* guid = metadata.getAssetId())
        cJSON_AddItemToObject(entry, "guid", cJSON_CreateStringMode(guid, 2));
    if (key && add.handle) {
        char* thumbnail = extract_thumbnail_from_coverart_service(
            add.handle, key, cdeType.empty() ? nullptr : cdeType.c_str(), previous == nullptr);
        if (thumbnail)
            cJSON_AddItemToObject(entry, "thumbnail", cJSON_CreateStringMode(thumbnail, 2));
        free(thumbnail);
    } else {
        ManagedPtr<Pexa8SDK::IResource> cover;
        if (provider.getCoverImage(cover) != 0 || !cover) {
            plog_error("pexa8extractor:nullCoverArt::Cover image resource could not be fetched");
        } else {
            char* thumbnail =
                construct_thumbnail_uri(add.handle, cover->getData(), cover->getSize(), 1);
            cJSON_AddItemToObject(entry, "thumbnail",
                                  cJSON_CreateStringMode(thumbnail ? thumbnail : "0", 2));
            free(thumbnail);
        }
    }
    cJSON_AddNumberToObject(entry, "contentSize", metadata.getContentSize());
    return entry;
}

cJSON* addRequest(cJSON* entry, const std::string& path, const std::string& cdeKey,
                  const std::string& cdeType) {
    cJSON* equals = cJSON_CreateObject();
    cJSON_AddStringToObject(equals, "path", "location");
    cJSON_AddItemToObject(equals, "value", cJSON_CreateStringMode(path.c_str(), 2));
    cJSON* filter = cJSON_CreateObject();
    cJSON_AddItemToObject(filter, "Equals", equals);
    cJSON* insertOr = cJSON_CreateObject();
    cJSON_AddItemToObject(insertOr, "entry", entry);
    cJSON_AddItemToObject(insertOr, "filter", filter);
    cJSON_AddStringToObject(insertOr, "onConflict", "REPLACE");
    cJSON* command = cJSON_CreateObject();
    cJSON_AddItemToObject(command, "insertOr", insertOr);
    if (!cdeKey.empty() && !cdeType.empty()) {
        cJSON* archived = cJSON_CreateObject();
        cJSON_AddItemToObject(archived, "cdekey", cJSON_CreateStringMode(cdeKey.c_str(), 2));
        cJSON_AddItemToObject(archived, "cdetype", cJSON_CreateStringMode(cdeType.c_str(), 2));
        cJSON_AddItemToObject(command, "updateArchivedItem", archived);
    }
    cJSON* commands = cJSON_CreateArray();
    cJSON_AddItemToArray(commands, command);
    cJSON* request = cJSON_CreateObject();
    cJSON_AddStringToObject(request, "type", "ChangeRequest");
    cJSON_AddItemToObject(request, "commands", commands);
    return request;
}

int add_pexa8_entry(const char* directory, const char* fileName, SipcHandleStruct** handle,
                    const char* givenUuid) {
    if (!directory || !fileName) {
        plog_error("pexa8extractor:nomem::could not allocate memory for full path");
        return 1;
    }
    AddContext add{std::string(directory) + "/" + fileName, fileName, nullptr, handle, {}, false};
    if (stat(add.path.c_str(), &add.info) != 0) {
        const int err = errno;
        plog_error("pexa8extractor:staterr:errno=%d,errname=%s,path=%s:", err, plog_errno_name(err),
                   add.path.c_str());
        return 1;
    }
    if (!S_ISREG(add.info.st_mode)) {
        plog_error("pexa8extractor:notfile:path=%s:", add.path.c_str());
        return 1;
    }
    try {
        ManagedPtr<Pexa8SDK::IBookManager> manager;
        int rc = Pexa8SDK::BookManagerFactory::getBookManager(
            manager, reinterpret_cast<const unsigned char*>(add.path.c_str()));
        if (rc != 0 || !manager) {
            plog_error(
                "pexa8extractor:addPexa8Info:filePath=%s, result=%d:Failed getting book manager",
                add.path.c_str(), rc);
            return 1;
        }
        char uuid[37] = "";
        if (givenUuid)
            snprintf(uuid, sizeof uuid, "%s", givenUuid);
        else
            scanner_gen_uuid(uuid, sizeof uuid);
        add.uuid = uuid;
        add.isNew = sideCarExists(add.path.c_str(), "qrb3f", 0) == 0 &&
                    sideCarExists(add.path.c_str(), "han", 1) == 0;
        ManagedPtr<Pexa8SDK::IMetadataProvider> provider;
        ManagedPtr<Pexa8SDK::IBookMetadata> metadata;
        Json request;
        std::string language, cdeKey, cdeType;
        if ((rc = manager->getMetadataProvider(provider)) != 0 || !provider) {
            plog_error(
                "pexa8extractor:createCatalogAddJSON:result=%d:Failed getting metadata provider",
                rc);
        } else if ((rc = provider->getBookMetadata(metadata)) != 0 || !metadata) {
            plog_error("pexa8extractor:createCatalogAddJSON:result=%d:Failed to get book metadata",
                       rc);
        } else {
            cJSON* entry =
                buildEntry(add, *provider.get(), *metadata.get(), language, cdeKey, cdeType);
            request.reset(addRequest(entry, add.path, cdeKey, cdeType));
        }
        if (!request) {
            plog_error(
                "pexa8extractor:addjsonnull::unable to create the content catalog add item JSON");
            plog_error("pexa8extractor:addPexa8Info::failed to update CC");
            return 1;
        }
        if (scanner_post_change(request.get()) < 0) {
            plog_error(
                "pexa8extractor:postfailed::failed to post changes to content catalog for add");
            plog_error("pexa8extractor:addPexa8Info::failed to update CC");
            return 1;
        }
        if (!language.empty() && handle) sendNewItemAddedEvent(handle, language.c_str());
        return 0;
    } catch (const std::exception& e) {
        plog_error("pexa8extractor:addPexa8Info:%s:exception occured while adding Pexa8Info",
                   e.what());
        return 1;
    }
}

int delete_pexa8_entry(const char* directory, const char* fileName, const char* uuid,
                       SipcHandleStruct** handle) {
    char* path = concat_path_file(directory, fileName);
    if (!path || !uuid) {
        free(path);
        plog_error("pexa8extractor:nomem::could not allocate memory for full path");
        return 1;
    }
    if (should_remove_thumbnail_on_delete_entry(handle, uuid)) {
        char* thumbnail = extractor_get_thumbnail_for_uuid(uuid);
        const int err = thumbnail ? extractor_remove_thumbnail_file(thumbnail) : 0;
        if (err != 0 && err != ENOENT)
            plog_error(
                "pexa8extractor:deleteThumbnail:errno=%d,msg=%s,reason=cannotDeleteThumbnail,path=%"
                "s:",
                err, plog_errno_name(err), thumbnail);
        free(thumbnail);
        if (err == ESTALE) {
            free(path);
            return 1;
        }
    }
    char* marker = getSilentDeleteIndicatorFilePath(path);
    int rc;
    if (marker) {
        deleteFile(marker);
        rc = scanner_delete_ccat_entry_silent(uuid);
    } else {
        rc = scanner_delete_ccat_entry(uuid);
    }
    free(marker);
    free(path);
    if (rc < 0) {
        plog_error("pexa8extractor:postfailed::failed to delete entry from content catalog");
        plog_error("pexa8extractor:updccerr::failed to remove content from catalog");
        return 1;
    }
    return 0;
}

}  // namespace

extern "C" int extract_pexa8(const scanner_event* event, void*) {
    if (!event) return 1;
    auto** handle = static_cast<SipcHandleStruct**>(event->messaging);
    switch (event->kind) {
        case 0:
            return add_pexa8_entry(event->directory, event->fileName, handle, nullptr);
        case 1:
            return delete_pexa8_entry(event->directory, event->fileName, event->uuid, handle);
        case 2: {
            const int rc =
                delete_pexa8_entry(event->directory, event->fileName, event->uuid, handle);
            if (rc != 0) {
                plog_error("pexa8extractor:upderr::failed to delete before update");
                return rc;
            }
            if (add_pexa8_entry(event->directory, event->fileName, handle, event->uuid) != 0) {
                plog_error("pexa8extractor:upderr::failed to update after delete");
                return 1;
            }
            return 0;
        }
        case 3:
        case 4:
            return 0;
        default:
            plog_error("pexa8extractor:unknownevent:type=%x:received unknown event type",
                       event->kind);
            return 1;
    }
}

extern "C" int load_pexa8_extractor(scanner_extract_fn* extract, void** userData) {
    if (extract) *extract = extract_pexa8;
    if (userData) *userData = nullptr;
    return 0;
}
