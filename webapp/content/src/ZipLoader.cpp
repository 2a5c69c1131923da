// Reading a feature widget's entries from its zip archive.
#include "webappcontent/ZipLoader.h"

#include <unzip.h>

#include <cstring>
#include <stdexcept>

#include "webapputil/GLibUtil.h"
#include "webapputil/QwaLog.h"

namespace quorin::qwa {

namespace {

// Looks up entries of one open archive by name and hands out their dates and contents. A lookup
// first refuses names that are absolute or contain a ".." component, then moves minizip's cursor
// in the shared handle, so exists and getInfo work under one mutex. get uses that handle only for
// the lookup and opens its own stream from the stored path, so several streams can be read side by
// side. Dates are clamped between the two constants before they become 32-bit Unix times.
constexpr unsigned long kFirstDosTime = 0x210000ul;   // 1980-01-01 00:00:00
constexpr unsigned long kLastDosTime = 0x743319C2ul;  // 2038-01-19 03:14:04

// Entry names that climb out of the widget ("../x", "a/../../x") or start at the top are
// never served.
bool isContainedName(const char* path) {
    if (path[0] == '/' || path[0] == '\\') return false;
    const char* part = path;
    while (part != nullptr) {
        const char* end = std::strpbrk(part, "/\\");
        // Only a whole ".." component counts: "a..b" passes with length 4, while "a/../b" is
        // refused even though it would stay inside.
        size_t length = end != nullptr ? static_cast<size_t>(end - part) : std::strlen(part);
        if (length == 2 && part[0] == '.' && part[1] == '.') return false;
        part = end != nullptr ? end + 1 : nullptr;
    }
    return true;
}

}  // namespace

ZipLoader::ZipLoader(const char* path) : zipPath(path != nullptr ? path : "") {
    zipFile = path != nullptr ? unzOpen(path) : nullptr;
    // A throw here means the destructor never runs with a null handle.
    if (zipFile == nullptr) throw std::runtime_error("unable to open zip file " + zipPath);
}

ZipLoader::~ZipLoader() {
    int result = unzClose(zipFile);
    if (result != UNZ_OK)
        QWA_LOG_E("qwa_error_zipLoader_failed_closing", "unzClose=%dfailed closing zip file",
                  result);
}

bool ZipLoader::exists(const char* path) const {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (zipFile == nullptr || path == nullptr || !isContainedName(path)) return false;
    return unzLocateFile(zipFile, path, 1) == UNZ_OK;
}

std::shared_ptr<ContentInfo> ZipLoader::getInfo(const char* path) const {
    // exists locks the same mutex again, hence the recursive type; holding it here keeps the
    // cursor on the entry that exists found until its info is read.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!exists(path)) return nullptr;
    return std::make_shared<ZipFileContentInfo>(zipFile);
}

GInputStream* ZipLoader::get(const char* path) {
    if (!exists(path)) return nullptr;
    GError* raw = nullptr;
    GInputStream* stream = g_zip_entry_input_stream_new(zipPath.c_str(), path, &raw);
    std::unique_ptr<GError, util::GErrorDeleter> error(raw);
    if (stream != nullptr) return stream;
    // Code -101 is the stream's answer for an absent entry and ends as null, like a failed lookup;
    // other failures throw.
    if (error && error->domain == g_zip_entry_input_stream_error() && error->code == -101)
        return nullptr;
    throw std::runtime_error(error ? util::GErrorToString(*error) : std::string("zip entry"));
}

ZipFileContentInfo::ZipFileContentInfo(void* zipFile) {
    if (zipFile == nullptr)
        throw std::invalid_argument("file argument to ZipFileContentInfo constructor was NULL.");
    unz_file_info info{};
    if (unzGetCurrentFileInfo(zipFile, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return;
    unsigned long dosDate = info.dosDate;
    // DOS dates pack the year into the top bits, then month, day and time, so comparing the plain
    // numbers orders them by time.
    if (dosDate < kFirstDosTime) {
        QWA_LOG_W("qwa_zipfilecontentinfo_modified_tooearly",
                  "dosDate=%luThe file modification date on a file was less then the minimum "
                  "allowed. Clamping the value.",
                  dosDate);
        dosDate = kFirstDosTime;
    } else if (dosDate > kLastDosTime) {
        QWA_LOG_W("qwa_zipfilecontentinfo_modified_toolate",
                  "dosDate=%luThe file modification date on a file was greater then the maximum "
                  "allowed. Clamping the value.",
                  dosDate);
        dosDate = kLastDosTime;
    }
    // The upper clamp converts to 2147483644, which still fits int32_t.
    lastModified = static_cast<int32_t>(fatDateTimeToUnixTime(dosDate));
}

}  // namespace quorin::qwa
