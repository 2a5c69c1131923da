#include "storage/BinaryStorage.h"
#include "storage/BookFileProbe.h"
#include "storage/QZTextStorage.h"

namespace qzsdk {

namespace {
constexpr int kNotSupported = 15;
}  // namespace

// The binary container is tried first, then the SQLite book store, then the text storage.
int openBookStorage(std::shared_ptr<IBookStorage>& storage, char const* path) {
    int result = openBinaryStorage(storage, path);
    if (result == 0) return 0;
    bool isSQLite = false;
    // SQLite book stores are recognised; this library does not open them.
    if (probeSQLiteFile(path, isSQLite) == 0 && isSQLite) return kNotSupported;
    bool isText = false;
    if (probeTextStorageFile(path, isText) == 0 && isText) return openTextStorage(storage, path);
    return result;
}

}  // namespace qzsdk
