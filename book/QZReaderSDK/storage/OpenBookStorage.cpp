#include "storage/BinaryStorage.h"
#include "storage/BookFileProbe.h"

namespace qzsdk {

// The binary container is tried first; the SQLite and text roads follow once their
// storages exist in this library.
int openBookStorage(std::shared_ptr<IBookStorage>& storage, char const* path) {
    return openBinaryStorage(storage, path);
}

}  // namespace qzsdk
