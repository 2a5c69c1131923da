#include "storage/BinaryStorage.h"
#include "storage/BookFileProbe.h"
#include "storage/QZTextStorage.h"

namespace qzsdk {

// The binary container is tried first, then the text storage. SQLite book stores take
// their road once the database-backed storage exists in this library.
int openBookStorage(std::shared_ptr<IBookStorage>& storage, char const* path) {
    int result = openBinaryStorage(storage, path);
    if (result == 0) return 0;
    bool isText = false;
    if (probeTextStorageFile(path, isText) == 0 && isText) return openTextStorage(storage, path);
    return result;
}

}  // namespace qzsdk
