// The SQLite file system that every local database storage opens its file through: a thin
// wrapper over SQLite's default file system, registered under a name of its own per storage.
#include "storage/CustomVfs.h"

#include <sqlite3.h>

#include <cstring>

#include "qzio/UniqueIDGenerator.h"

namespace qzsdk {

namespace {

// The header of a wrapping file; the default file system's file object follows it.
struct WrapFile {
    // Has to stay the first member: SQLite sees only a sqlite3_file pointer, and the casts back to
    // WrapFile rely on both having the same address.
    sqlite3_file base;  // its methods table is the wrapper's own
    qz_custom_vfs* record;
    char const* name;
    // Points just past this header, into the same block that SQLite allocates for the file, so it
    // is never freed on its own.
    sqlite3_file* inner;
};

// Offset of the inner file object within the block. With 8-byte pointers the four members make 32,
// so an inner object of 120 bytes needs a block of 152.
constexpr int kHeaderSize = static_cast<int>(sizeof(WrapFile));

// Valid only for files set up by vfsOpen, which fills in `inner`. The inner methods must receive
// this pointer and not the wrapper's, since they read their own state behind it.
sqlite3_file* innerOf(sqlite3_file* file) {
    return reinterpret_cast<WrapFile*>(file)->inner;
}
// The record is reached through pAppData, set in fillVfs. Callers pass the returned structure as
// the first argument too, because the default file system may keep its own data in its own
// pAppData.
sqlite3_vfs* rootOf(sqlite3_vfs* vfs) {
    return static_cast<qz_custom_vfs*>(vfs->pAppData)->root;
}

// ---- file methods: each hands the call to the inner file ----

int wrapClose(sqlite3_file* file) {
    auto* wrap = reinterpret_cast<WrapFile*>(file);
    // The inner file closes first, while the wrapper's table is still in place; the table is
    // released only after that has succeeded.
    int rc = wrap->inner->pMethods->xClose(wrap->inner);
    if (rc == SQLITE_OK) {
        // Each open file has its own table, allocated by makeMethods, so freeing it here touches
        // no other file. The const_cast is needed because sqlite3_file holds the table as const.
        sqlite3_free(const_cast<sqlite3_io_methods*>(wrap->base.pMethods));
        wrap->base.pMethods = nullptr;
    }
    return rc;
}
int wrapRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    sqlite3_file* inner = innerOf(file);
    return inner->pMethods->xRead(inner, buffer, amount, offset);
}
int wrapWrite(sqlite3_file* file, void const* buffer, int amount, sqlite3_int64 offset) {
    sqlite3_file* inner = innerOf(file);
    return inner->pMethods->xWrite(inner, buffer, amount, offset);
}
int wrapTruncate(sqlite3_file* file, sqlite3_int64 size) {
    sqlite3_file* inner = innerOf(file);
    return inner->pMethods->xTruncate(inner, size);
}
int wrapSync(sqlite3_file* file, int flags) {
    sqlite3_file* inner = innerOf(file);
    return inner->pMethods->xSync(inner, flags);
}
int wrapFileSize(sqlite3_file* file, sqlite3_int64* size) {
    sqlite3_file* inner = innerOf(file);
    return inner->pMethods->xFileSize(inner, size);
}
int wrapLock(sqlite3_file* file, int level) {
    sqlite3_file* inner = innerOf(file);
    return inner->pMethods->xLock(inner, level);
}
int wrapUnlock(sqlite3_file* file, int level) {
    sqlite3_file* inner = innerOf(file);
    return inner->pMethods->xUnlock(inner, level);
}
int wrapCheckReservedLock(sqlite3_file* file, int* out) {
    sqlite3_file* inner = innerOf(file);
    return inner->pMethods->xCheckReservedLock(inner, out);
}
int wrapFileControl(sqlite3_file* file, int op, void* arg) {
    auto* wrap = reinterpret_cast<WrapFile*>(file);
    // The inner file answers every operation first, including those it does not know; its code
    // goes back to SQLite unchanged.
    int rc = wrap->inner->pMethods->xFileControl(wrap->inner, op, arg);
    // For this operation `arg` points to a string pointer that the inner file has just filled with
    // memory from SQLite's allocator. On any other result there is no name to extend.
    if (op == SQLITE_FCNTL_VFSNAME && rc == SQLITE_OK) {
        // The wrapper's name goes in front of the inner one: with a record named "store_7" and an
        // inner name "unix", the caller gets "vfstrace.store_7/unix". The %z conversion frees the
        // old string once it is copied, and the caller frees the new one.
        auto** name = static_cast<char**>(arg);
        *name = sqlite3_mprintf("vfstrace.%s/%z", wrap->record->name.c_str(), *name);
    }
    return rc;
}
int wrapSectorSize(sqlite3_file* file) {
    sqlite3_file* inner = innerOf(file);
    return inner->pMethods->xSectorSize(inner);
}
int wrapDeviceCharacteristics(sqlite3_file* file) {
    sqlite3_file* inner = innerOf(file);
    return inner->pMethods->xDeviceCharacteristics(inner);
}
// The shared-memory calls carry the index of a write-ahead log. They are put into the table only
// where the inner file has them, so the inner pointer needs no check here.
int wrapShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
    sqlite3_file* inner = innerOf(file);
    return inner->pMethods->xShmMap(inner, page, size, extend, out);
}
int wrapShmLock(sqlite3_file* file, int offset, int count, int flags) {
    sqlite3_file* inner = innerOf(file);
    return inner->pMethods->xShmLock(inner, offset, count, flags);
}
void wrapShmBarrier(sqlite3_file* file) {
    sqlite3_file* inner = innerOf(file);
    inner->pMethods->xShmBarrier(inner);
}
int wrapShmUnmap(sqlite3_file* file, int deleteFlag) {
    sqlite3_file* inner = innerOf(file);
    return inner->pMethods->xShmUnmap(inner, deleteFlag);
}

int wrapFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    sqlite3_file* inner = innerOf(file);
    return inner->pMethods->xFetch(inner, offset, amount, out);
}
int wrapUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    sqlite3_file* inner = innerOf(file);
    return inner->pMethods->xUnfetch(inner, offset, page);
}

// The methods claim the inner file's version up to 3; memory-mapped reads (xFetch and
// xUnfetch, version 3, called once a connection sets a map size) go to the inner file's own
// map where it has both calls, and are not claimed otherwise.
sqlite3_io_methods* makeMethods(sqlite3_io_methods const* inner) {
    // Built per file and not shared, because the default file system may give different files
    // different tables. wrapClose frees it, so it has to come from sqlite3_malloc.
    auto* methods = static_cast<sqlite3_io_methods*>(sqlite3_malloc(sizeof(sqlite3_io_methods)));
    if (methods == nullptr) return nullptr;
    // Zeroing leaves each method that is not assigned below null, which is how SQLite recognises
    // an optional call as absent.
    std::memset(methods, 0, sizeof(sqlite3_io_methods));
    const bool maps = inner->iVersion >= 3 && inner->xFetch && inner->xUnfetch;
    // The version tells SQLite how far into the table it may look. An inner version 1 stays 1; an
    // inner 3 with both map calls gives 3, but without one of them 2; a later inner version is cut
    // to 3, as nothing beyond that is forwarded.
    methods->iVersion = maps ? 3 : inner->iVersion < 2 ? inner->iVersion : 2;
    if (maps) {
        methods->xFetch = wrapFetch;
        methods->xUnfetch = wrapUnfetch;
    }
    methods->xClose = wrapClose;
    methods->xRead = wrapRead;
    methods->xWrite = wrapWrite;
    methods->xTruncate = wrapTruncate;
    methods->xSync = wrapSync;
    methods->xFileSize = wrapFileSize;
    methods->xLock = wrapLock;
    methods->xUnlock = wrapUnlock;
    methods->xCheckReservedLock = wrapCheckReservedLock;
    methods->xFileControl = wrapFileControl;
    methods->xSectorSize = wrapSectorSize;
    methods->xDeviceCharacteristics = wrapDeviceCharacteristics;
    // Fields past version 1 may be read only if the inner table claims them, since an older table
    // can end before them. A missing xShmMap stays null, and SQLite then refuses write-ahead
    // logging outside exclusive locking mode.
    if (inner->iVersion >= 2) {
        if (inner->xShmMap) methods->xShmMap = wrapShmMap;
        if (inner->xShmLock) methods->xShmLock = wrapShmLock;
        if (inner->xShmBarrier) methods->xShmBarrier = wrapShmBarrier;
        if (inner->xShmUnmap) methods->xShmUnmap = wrapShmUnmap;
    }
    return methods;
}

// ---- file-system methods ----

int vfsOpen(sqlite3_vfs* vfs, char const* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* wrap = reinterpret_cast<WrapFile*>(file);
    auto* record = static_cast<qz_custom_vfs*>(vfs->pAppData);
    // SQLite calls xClose on a file whenever its table is non-null, even after a failed open.
    // Clearing it first keeps SQLite from closing a file that was never opened.
    wrap->base.pMethods = nullptr;
    wrap->record = record;
    wrap->name = name ? name : "<temp>";
    // fillVfs has enlarged szOsFile by kHeaderSize, so the block has room for the inner object at
    // this offset.
    wrap->inner = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kHeaderSize);
    // Cleared so that the check after xOpen can tell whether the inner file set a table.
    wrap->inner->pMethods = nullptr;
    // The original `name` is passed on, null included: a null name asks the file system for a
    // temporary file, and the "<temp>" text must not reach it as a path.
    int rc = record->root->xOpen(record->root, name, wrap->inner, flags, outFlags);
    // The test is on the table and not on `rc`: an inner file that failed but set its table still
    // needs closing, so it gets a wrapper and SQLite closes it through wrapClose.
    if (wrap->inner->pMethods == nullptr) return rc;
    sqlite3_io_methods* methods = makeMethods(wrap->inner->pMethods);
    if (methods == nullptr) {
        // Without a table SQLite would never close the inner file: close it here.
        wrap->inner->pMethods->xClose(wrap->inner);
        return SQLITE_NOMEM;
    }
    wrap->base.pMethods = methods;
    return rc;
}
int vfsDelete(sqlite3_vfs* vfs, char const* name, int syncDir) {
    sqlite3_vfs* root = rootOf(vfs);
    return root->xDelete(root, name, syncDir);
}
int vfsAccess(sqlite3_vfs* vfs, char const* name, int flags, int* out) {
    sqlite3_vfs* root = rootOf(vfs);
    return root->xAccess(root, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs* vfs, char const* name, int size, char* out) {
    sqlite3_vfs* root = rootOf(vfs);
    return root->xFullPathname(root, name, size, out);
}
// The four extension-loading calls are registered only where the default file system has them, so
// the forwarded pointer is non-null.
void* vfsDlOpen(sqlite3_vfs* vfs, char const* name) {
    sqlite3_vfs* root = rootOf(vfs);
    return root->xDlOpen(root, name);
}
void vfsDlError(sqlite3_vfs* vfs, int size, char* out) {
    sqlite3_vfs* root = rootOf(vfs);
    root->xDlError(root, size, out);
}
void (*vfsDlSym(sqlite3_vfs* vfs, void* handle, char const* symbol))(void) {
    sqlite3_vfs* root = rootOf(vfs);
    return root->xDlSym(root, handle, symbol);
}
void vfsDlClose(sqlite3_vfs* vfs, void* handle) {
    sqlite3_vfs* root = rootOf(vfs);
    root->xDlClose(root, handle);
}
int vfsRandomness(sqlite3_vfs* vfs, int size, char* out) {
    sqlite3_vfs* root = rootOf(vfs);
    return root->xRandomness(root, size, out);
}
int vfsSleep(sqlite3_vfs* vfs, int micro) {
    sqlite3_vfs* root = rootOf(vfs);
    return root->xSleep(root, micro);
}
int vfsCurrentTime(sqlite3_vfs* vfs, double* out) {
    sqlite3_vfs* root = rootOf(vfs);
    return root->xCurrentTime(root, out);
}
int vfsGetLastError(sqlite3_vfs* vfs, int size, char* out) {
    sqlite3_vfs* root = rootOf(vfs);
    return root->xGetLastError(root, size, out);
}
int vfsCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    sqlite3_vfs* root = rootOf(vfs);
    return root->xCurrentTimeInt64(root, out);
}
int vfsSetSystemCall(sqlite3_vfs* vfs, char const* name, sqlite3_syscall_ptr call) {
    sqlite3_vfs* root = rootOf(vfs);
    return root->xSetSystemCall(root, name, call);
}
sqlite3_syscall_ptr vfsGetSystemCall(sqlite3_vfs* vfs, char const* name) {
    sqlite3_vfs* root = rootOf(vfs);
    return root->xGetSystemCall(root, name);
}
char const* vfsNextSystemCall(sqlite3_vfs* vfs, char const* name) {
    sqlite3_vfs* root = rootOf(vfs);
    return root->xNextSystemCall(root, name);
}

// Expects a zeroed `vfs`, as the version-dependent fields are assigned only when present. The
// structure keeps raw pointers into `record`, which must therefore outlive the registration.
void fillVfs(sqlite3_vfs& vfs, sqlite3_vfs const& root, qz_custom_vfs& record) {
    vfs.iVersion = root.iVersion;
    // SQLite allocates this many bytes for each file it opens; without the added header the inner
    // object would run past the end of the block.
    vfs.szOsFile = root.szOsFile + kHeaderSize;
    vfs.mxPathname = root.mxPathname;
    // No copy is made: the name in the record must not change while the file system is registered.
    vfs.zName = record.name.c_str();
    vfs.pAppData = &record;
    vfs.xOpen = vfsOpen;
    vfs.xDelete = vfsDelete;
    vfs.xAccess = vfsAccess;
    vfs.xFullPathname = vfsFullPathname;
    // Optional methods mirror the default file system. A forwarder set where the root has null
    // would hide the absence from SQLite and then call a null pointer.
    vfs.xDlOpen = root.xDlOpen ? vfsDlOpen : nullptr;
    vfs.xDlError = root.xDlError ? vfsDlError : nullptr;
    vfs.xDlSym = root.xDlSym ? vfsDlSym : nullptr;
    vfs.xDlClose = root.xDlClose ? vfsDlClose : nullptr;
    vfs.xRandomness = vfsRandomness;
    vfs.xSleep = vfsSleep;
    vfs.xCurrentTime = vfsCurrentTime;
    vfs.xGetLastError = root.xGetLastError ? vfsGetLastError : nullptr;
    // These fields exist only from the stated versions on, so the version is checked before the
    // root's pointer is read.
    if (root.iVersion >= 2 && root.xCurrentTimeInt64) vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    if (root.iVersion >= 3) {
        if (root.xSetSystemCall) vfs.xSetSystemCall = vfsSetSystemCall;
        if (root.xGetSystemCall) vfs.xGetSystemCall = vfsGetSystemCall;
        if (root.xNextSystemCall) vfs.xNextSystemCall = vfsNextSystemCall;
    }
}

}  // namespace

// `record` is assigned only on success; on every failure it keeps what it held. The caller has to
// keep the record alive until unregisterCustomVfs has succeeded.
int registerCustomVfs(std::string const& baseName, std::shared_ptr<qz_custom_vfs>& record) {
    sqlite3_vfs* root = sqlite3_vfs_find(nullptr);
    if (root == nullptr) return SQLITE_NOTFOUND;
    auto made = std::make_shared<qz_custom_vfs>();
    std::string unique;
    // SQLite looks file systems up by name, so the unique part lets several storages with the same
    // base name be registered side by side.
    qzio::UniqueIDGenerator::getUniqueID(unique);
    made->name = baseName + "_" + unique;
    made->root = root;
    auto* vfs = static_cast<sqlite3_vfs*>(sqlite3_malloc(sizeof(sqlite3_vfs)));
    if (vfs == nullptr) return SQLITE_NOMEM;
    std::memset(vfs, 0, sizeof(sqlite3_vfs));
    fillVfs(*vfs, *root, *made);
    made->vfs = vfs;
    // The 0 registers without making this the default. Later calls of sqlite3_vfs_find(nullptr)
    // thus still find the real default file system and do not stack one wrapper on another.
    if (int rc = sqlite3_vfs_register(vfs, 0); rc != SQLITE_OK) {
        sqlite3_free(vfs);
        return rc;
    }
    // Moving the pointer leaves the record at its address, so pAppData and zName stay valid.
    record = std::move(made);
    return SQLITE_OK;
}

int unregisterCustomVfs(qz_custom_vfs& record) {
    // A record already unregistered has a null structure, so a second call does nothing and
    // succeeds.
    if (record.vfs == nullptr) return SQLITE_OK;
    if (int rc = sqlite3_vfs_unregister(record.vfs); rc != SQLITE_OK) return rc;
    // Freed only after SQLite has taken the structure off its list; the other order would leave
    // the list pointing at freed memory.
    sqlite3_free(record.vfs);
    record.vfs = nullptr;
    return SQLITE_OK;
}

}  // namespace qzsdk
