// The SQLite file system that every local database storage opens its file through: a thin
// wrapper over SQLite's default file system, registered under a name of its own per storage.
#pragma once

#include <memory>
#include <string>

struct sqlite3_vfs;

namespace qzsdk {

// Shared between the storage and the registered file system, which reaches it through its
// application data.
struct qz_custom_vfs {
    sqlite3_vfs* root = nullptr;  // the default file system found at registration
    std::string name;             // the registered name
    sqlite3_vfs* vfs = nullptr;   // the registered structure, from sqlite3_malloc
};

// Registers a wrapper over the default file system under `baseName` + "_" + a unique id.
// An SQLite code: 0, SQLITE_NOTFOUND without a default file system, SQLITE_NOMEM.
int registerCustomVfs(std::string const& baseName, std::shared_ptr<qz_custom_vfs>& record);

// Unregisters and frees the structure; a failure is returned and the structure kept. Call
// only once no connection uses the file system any more.
int unregisterCustomVfs(qz_custom_vfs& record);

}  // namespace qzsdk
