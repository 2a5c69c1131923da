// Opens the book storage of a book file: a binary container, a SQLite book store or a text
// storage file, tried in that order.
#include <boost/filesystem/path.hpp>

#include "qzsdk/ResultCodes.h"
#include "storage/BinaryStorage.h"
#include "storage/BookFileProbe.h"
#include "storage/DBStorageConfig.h"
#include "storage/LocalDBStorage.h"
#include "storage/QZTextStorage.h"
#include "storage/TDXStorage.h"

namespace qzsdk {

namespace {

// A SQLite book file opens read-only as a database book named after the file's stem.
int openDatabaseBook(std::shared_ptr<IBookStorage>& storage, char const* path) {
    std::shared_ptr<IDBStorage> database;
    std::string name = boost::filesystem::path(path).stem().string();
    if (LocalDBStorage::open(database, path, name, DBStorageConfig(), kOpenReadOnly,
                             "QZCustomVfs") != 0) {
        return result::kFailed;
    }
    std::shared_ptr<IBookStorage> book;
    int rc = TDXStorage::create(book, name.c_str(), database, kOpenReadOnly);
    if (rc == 0) storage = std::move(book);
    return rc;
}

}  // namespace

// The binary container is tried first, then the SQLite book store, then the text storage.
int openBookStorage(std::shared_ptr<IBookStorage>& storage, char const* path) {
    int result = openBinaryStorage(storage, path);
    if (result == 0) return 0;
    bool isSQLite = false;
    if (probeSQLiteFile(path, isSQLite) == 0 && isSQLite) return openDatabaseBook(storage, path);
    bool isText = false;
    if (probeTextStorageFile(path, isText) == 0 && isText) return openTextStorage(storage, path);
    return result;
}

}  // namespace qzsdk
