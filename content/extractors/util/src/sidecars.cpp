// Side-car files of books, previous book information, silent-delete markers, the extractors'
// notifications and a text cleaner.
#include <plog.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uriparser/Uri.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "extractutil.h"
#include "extractutil_internal.h"

namespace {

constexpr const char* kProfileFile = "/var/local/token/activeprofile_hashedId.txt";
constexpr const char* kDocuments = "/mnt/us/documents/";

bool exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A store identifier that stays one file-name part.
bool safeNamePart(const char* text) {
    return text && *text && !strchr(text, '/') && strcmp(text, ".") != 0 && strcmp(text, "..") != 0;
}

}  // namespace

extern "C" char* getActiveCustomerID(void) {
    FILE* file = fopen(extractutil::devicePath(kProfileFile).c_str(), "r");
    if (!file) return nullptr;
    char line[512];
    char* result = fgets(line, sizeof line, file) ? strdup(line) : nullptr;
    fclose(file);
    return result;
}

extern "C" int sideCarExists(const char* path, const char* extension, int beside) {
    if (!path || !extension) {
        plog_error("extract_util:sideCarExists:nullParameters:");
        return 0;
    }
    std::string base = path;
    const size_t dot = base.rfind('.');
    if (dot == std::string::npos) {
        plog_error("extract_util:sideCarExists:noExtension:");
        return 0;
    }
    base.erase(dot);
    const size_t slash = base.rfind('/');
    const std::string name = slash == std::string::npos ? base : base.substr(slash + 1);
    char* profileId = getActiveCustomerID();
    const std::string profile = profileId ? profileId : "";
    free(profileId);
    const std::string ext = extension;
    auto probe = [](const std::string& candidate, bool debug) {
        if (debug) plog_debug(0, "NEWSIDECARPATH:sideCarExists:path=%s:", candidate.c_str());
        return exists(candidate);
    };
    if (beside && !profile.empty() && probe(base + profile + "." + ext, true)) return 1;
    if (beside && probe(base + "." + ext, false)) return 1;
    const std::string folder = base + ".sdr/";
    if (!profile.empty() && probe(folder + name + profile + "." + ext, true)) return 1;
    if (!profile.empty() && probe(folder + profile + "." + ext, true)) return 1;
    return probe(folder + name + "." + ext, false) ? 1 : 0;
}

extern "C" int removeSideCars(const char* directory, const char* fileName, const char** extensions,
                              int count) {
    if (!directory || !fileName || !extensions || count <= 0) {
        plog_error("extract_util:removeSideCarsfailed:reason=nullParameters:");
        return -1;
    }
    std::string stem = fileName;
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos) stem.erase(dot);
    int result = 0;
    for (int i = 0; i < count; ++i) {
        if (!extensions[i]) continue;
        std::string path = std::string(directory) + "/" + stem + "." + extensions[i];
        // Percent escapes are decoded, but never into a path separator.
        std::string decoded = path;
        uriUnescapeInPlaceA(decoded.data());
        decoded.resize(strlen(decoded.c_str()));
        if (decoded.find('/', strlen(directory) + 1) == std::string::npos) path = decoded;
        plog_debug(0, "extract_util:removeSideCars:filename=%s:", path.c_str());
        if (unlink(path.c_str()) != 0 && errno != ENOENT) {
            plog_error("extract_util:removeSideCarsfailed:reason=unableToRemovefile:error = %d",
                       errno);
            result = -1;
        }
    }
    return result;
}

extern "C" char* getPreviousBookInfoFilePath(const char* cdeKey, const char* cdeType) {
    if (!safeNamePart(cdeKey) || !safeNamePart(cdeType)) {
        plog_info(
            "extract_util:getAccessTimeFilePath::Access-time file does not exist or cannot form "
            "path");
        return nullptr;
    }
    char* profileId = getActiveCustomerID();
    std::string profile = profileId ? profileId : "";
    free(profileId);
    if (profile.find('/') != std::string::npos) profile.clear();
    const std::string path = extractutil::devicePath(std::string(kDocuments) + cdeKey + "_" +
                                                     cdeType + "_" + profile + ".prevbookinfo");
    if (!isRegularFile(path)) {
        plog_info(
            "extract_util:getAccessTimeFilePath::Access-time file does not exist or cannot form "
            "path");
        return nullptr;
    }
    plog_info("extract_util:getAccessTimeFilePath=%s exists::", path.c_str());
    return strdup(path.c_str());
}

extern "C" cJSON* getPreviousBookInfo(const char* cdeKey, const char* cdeType) {
    char* path = getPreviousBookInfoFilePath(cdeKey, cdeType);
    if (!path) {
        plog_debug(0,
                   "extract_util:getPreviousBookInfo : cdeKey=%s, cdeType=%s prevbookinfo file "
                   "does not exist.::",
                   cdeKey ? cdeKey : "", cdeType ? cdeType : "");
        return nullptr;
    }
    cJSON* info = cJSON_Parse_File(path);
    if (info) {
        plog_debug(0, "extract_util:getPreviousBookInfo : cdeKey=%s, cdeType=%s::", cdeKey,
                   cdeType);
        deleteFile(path);
    }
    free(path);
    return info;
}

extern "C" double getLastAccessedTime(const cJSON* info) {
    const double value = cJSON_GetDoubleItem(info, "lastAccess", 0);
    plog_debug(0, "extract_util:previous Book LastAccessTime=%f::", value);
    return value;
}

extern "C" double getPercentFinished(const cJSON* info) {
    const double value = cJSON_GetDoubleItem(info, "percentFinished", 0);
    plog_debug(0, "extract_util:previous Book PercentFinished=%f::", value);
    return value;
}

extern "C" bool isNewTag(const cJSON* info) {
    const int value = cJSON_GetBoolItem(info, "newTag", 0);
    plog_debug(0, "extract_util:NEW tag = %d::", value);
    return value != 0;
}

extern "C" char* getSilentDeleteIndicatorFilePath(const char* path) {
    if (!path) {
        plog_error(
            "extract_util:getSilentDeleteIndicatorFilePath::Failed to allocate memory for file "
            "path");
        return nullptr;
    }
    const std::string marker = std::string(path) + ".sd";
    if (!isRegularFile(marker)) {
        plog_info(
            "extract_util:getSilentDeleteIndicatorFilePath : ::File does not exist or cannot form "
            "path");
        return nullptr;
    }
    plog_info("extract_util:getSilentDeleteIndicatorFilePath successful::");
    return strdup(marker.c_str());
}

extern "C" void deleteFile(const char* path) {
    if (!path || unlink(path) != 0)
        plog_error("extract_util:Error deleting file::");
    else
        plog_info("extract_util:Successfully deleted file::");
}

extern "C" uint64_t readEpochTimeFromFile(const char* path) {
    FILE* file = path ? fopen(path, "r") : nullptr;
    if (!file) return 0;
    char line[64] = "";
    const bool read = fgets(line, sizeof line, file) != nullptr;
    fclose(file);
    if (!read) return 0;
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    uint64_t value = 0;
    for (; isdigit(static_cast<unsigned char>(*p)); ++p)
        value = value * 10 + static_cast<uint64_t>(*p - '0');
    return value;
}

extern "C" void sendNewItemAddedEvent(SipcHandleStruct** handle, const char* language) {
    if (!handle || !*handle || !language) {
        plog_error("sendNewItemAddedEvent:LanguageorLocaleisNull::");
        return;
    }
    SipcStatus status = SipcSetStringProperty(*handle, "com.vexo33.LocalizationServices",
                                              "newItemLanguage", language);
    if (status != 0)
        plog_warn("sendNewItemAddedEvent:SIPC_SET_PROP_FAIL:status=%d,msg=%s:",
                  static_cast<int>(status), SipcGetErrorString(status));
}

extern "C" void sendDictionaryUpdateEvent(SipcHandleStruct** handle) {
    if (!handle || !*handle) {
        plog_error("dictionaryUpdateEvent:sipcHandleisNull::");
        return;
    }
    SipcStatus status = SipcCreateAndSendEvent(*handle, "dictionariesUpdated");
    if (status != 0)
        plog_warn("dictionaryUpdateEvent:SIPC_SET_PROP_FAIL:status=%d,msg=%s:",
                  static_cast<int>(status), SipcGetErrorString(status));
}

extern "C" char* strip_ctrl_chars(const char* text) {
    if (!text) return nullptr;
    const size_t length = strlen(text);
    char* out = static_cast<char*>(malloc(length + 1));
    if (!out) {
        plog_warn("ExtractorUtil:striperr:reason=mallocFailed:");
        return nullptr;
    }
    size_t n = 0;
    for (size_t i = 0; i < length; ++i) {
        const char c = iscntrl(static_cast<unsigned char>(text[i])) ? ' ' : text[i];
        if (c == ' ' && (n == 0 || out[n - 1] == ' ')) continue;
        out[n++] = c;
    }
    if (n > 0 && out[n - 1] == ' ') --n;
    out[n] = '\0';
    return out;
}
