// Telling book files apart by their first bytes.
#include "storage/BookFileProbe.h"

#include <cstring>
#include <memory>

#include "qzio/FileUtils.h"
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

namespace {

// Classifies a file by its leading bytes. The first byte picks the branch: 'C' and 'S' each commit
// to one signature, and anything else, end of file included, goes to the text scan. The path-based
// functions open the file, run the same checks and close it when the `File` leaves scope.
constexpr char kSQLiteHeader[] = "SQLite format 3";
constexpr char kTextMarker[] = "QuorinDigitalBook";
constexpr std::size_t kTextMarkerLength = sizeof(kTextMarker) - 1;

struct BookFileProbeFileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, BookFileProbeFileCloser>;

bool isSpace(int c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// The text-storage rule from the current position, its first byte already read.
bool probeTextFrom(FILE* file, int c) {
    // Splits leading white space, which is skipped, from the white space after the marker, which
    // accepts. For "\nQuorinDigitalBook " the newline is skipped, 'Q' and the 16 bytes after it
    // match, and the space returns true. A file ending right after the marker returns false.
    bool wordSeen = false;
    for (;; c = std::fgetc(file)) {
        if (c == EOF) return false;
        if (isSpace(c)) {
            if (wordSeen) return true;
            continue;
        }
        if (c != kTextMarker[0]) return false;
        char rest[kTextMarkerLength - 1];
        if (std::fread(rest, 1, sizeof rest, file) != sizeof rest ||
            std::memcmp(rest, kTextMarker + 1, sizeof rest) != 0) {
            return false;
        }
        wordSeen = true;
    }
}

bool sqliteTailMatches(FILE* file) {
    char rest[14];
    return std::fseek(file, 1, SEEK_SET) == 0 && std::fread(rest, 1, sizeof rest, file) == 14 &&
           std::memcmp(rest, kSQLiteHeader + 1, 14) == 0;
}

}  // namespace

// Expects the file at its start: the 'S' branch seeks to absolute offset 1, while the others read
// on from the current position. The position is left moved, and the caller still owns the file.
bool probeBookFile(FILE* file) {
    if (file == nullptr) return false;
    int c = std::fgetc(file);
    if (c == 'C') {
        char rest[3];
        return std::fread(rest, 1, 3, file) == 3 && std::memcmp(rest, "ONT", 3) == 0;
    }
    if (c == 'S') return sqliteTailMatches(file);
    return probeTextFrom(file, c);
}

bool canOpenBookFile(char const* path) {
    if (path == nullptr) return false;
    File file(qzio::FilenameUtils::openFile(path, "rb"));
    return file && probeBookFile(file.get());
}

int probeSQLiteFile(char const* path, bool& isSQLite) {
    isSQLite = false;
    File file(path ? qzio::FilenameUtils::openFile(path, "rb") : nullptr);
    if (!file) return result::kCannotOpen;
    if (!sqliteTailMatches(file.get())) return result::kFailed;
    isSQLite = true;
    return 0;
}

int probeTextStorageFile(char const* path, bool& isText) {
    isText = false;
    File file(path ? qzio::FilenameUtils::openFile(path, "rb") : nullptr);
    if (!file) return result::kCannotOpen;
    if (!probeTextFrom(file.get(), std::fgetc(file.get()))) return result::kFailed;
    isText = true;
    return 0;
}

}  // namespace qzsdk
