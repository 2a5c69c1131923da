// Fragments, payload reads and sqlite3 queries shared by the database storage tests.
#include "DatabaseFixtures.h"

#include <sqlite3.h>
#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <boost/filesystem/operations.hpp>

#include "storage/NoteFragment.h"

namespace dbtest {

// Builds fragments for storage tests, reads them back, and makes SQLite's file writes fail on
// demand. Stored text can be checked through the storage or through the external sqlite3 tool. The
// failure layer is a SQLite VFS laid over the default one: each opened file keeps the real file
// behind it, and calls are forwarded there unless the shared counter refuses a write or sync. That
// counter and the VFS are global, so all databases in the process share one failure point.
// Databases must be opened after install to be affected.
ScratchDir::ScratchDir(boost::filesystem::path const& base) {
    path_ = (base.empty() ? boost::filesystem::temp_directory_path() : base) /
            boost::filesystem::unique_path("dbstore-%%%%-%%%%-%%%%");
    boost::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    boost::system::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    boost::filesystem::remove_all(path_, error);
}

std::shared_ptr<qzsdk::IFragment> fragment(
    std::string const& id, std::string const& bytes,
    std::vector<std::pair<std::string, std::string>> const& properties, int kind) {
    // Empty text gives a null buffer of size 0, not a zero-length allocation.
    auto* data = bytes.empty() ? nullptr : static_cast<std::uint8_t*>(std::malloc(bytes.size()));
    if (data) std::memcpy(data, bytes.data(), bytes.size());
    std::shared_ptr<qzsdk::IPayload> payload;
    qzsdk::makeBufferPayload(payload, data, static_cast<unsigned>(bytes.size()), kind);
    auto made = std::make_shared<qzsdk::NoteFragment>(id, payload);
    for (auto const& [key, value] : properties) {
        made->addProperty(std::make_shared<qzsdk::NoteFragmentProperty>(key, value));
    }
    return made;
}

std::string payloadText(qzsdk::IFragment const& fragment) {
    auto payload = fragment.getPayload();
    if (!payload || payload->getData() == nullptr) return {};
    // Built from the stored size, so zero bytes inside the payload are kept.
    return std::string(reinterpret_cast<char const*>(payload->getData()), payload->getSize());
}

std::string read(qzsdk::IDBStorage& store, std::string const& id) {
    std::shared_ptr<qzsdk::IFragment> found;
    // A failure code of 5 comes back as "<5>", so a test can compare it like any stored text.
    if (int rc = store.getFragment(id.c_str(), found); rc != 0) {
        std::string failed = "<";
        failed += std::to_string(rc);
        failed += '>';
        return failed;
    }
    return payloadText(*found);
}

std::string cli(boost::filesystem::path const& database, std::string const& sql) {
    // Inside double quotes the shell would still expand these.
    std::string quoted;
    for (char c : sql) {
        // The SQL ends up inside double quotes: SELECT "a" is passed as SELECT \"a\" and reaches
        // the tool unchanged.
        if (c == '"' || c == '\\' || c == '$' || c == '`') quoted += '\\';
        quoted += c;
    }
    // Error output is merged in, so a failed statement shows up in the returned text. The path is
    // put in single quotes as it is and must not contain one.
    std::string command = "sqlite3 -batch '" + database.string() + "' \"" + quoted + "\" 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "<popen>";
    std::string out;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// ---- the failing file system ----

namespace {

std::atomic<int> gFailAt{0};
std::atomic<int> gCount{0};
sqlite3_vfs* gReal = nullptr;
sqlite3_vfs gVfs;

// base must stay the first member: SQLite only knows the sqlite3_file pointer, and innerOf casts
// it back to the whole struct.
struct FailFile {
    sqlite3_file base;
    sqlite3_file* inner;
};

sqlite3_file* innerOf(sqlite3_file* file) {
    return reinterpret_cast<FailFile*>(file)->inner;
}

// Counts only while armed. After arm(3) the first two calls return false, and the third and all
// later ones return true, because the count never falls back below the limit.
bool failNow() {
    if (gFailAt.load() == 0) return false;
    return gCount.fetch_add(1) + 1 >= gFailAt.load();
}

int fClose(sqlite3_file* f) {
    return innerOf(f)->pMethods->xClose(innerOf(f));
}
int fRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    return innerOf(f)->pMethods->xRead(innerOf(f), b, n, o);
}
int fWrite(sqlite3_file* f, void const* b, int n, sqlite3_int64 o) {
    // Refused before forwarding, so the real file is left untouched by a failed write.
    if (failNow()) return SQLITE_IOERR_WRITE;
    return innerOf(f)->pMethods->xWrite(innerOf(f), b, n, o);
}
int fTruncate(sqlite3_file* f, sqlite3_int64 s) {
    return innerOf(f)->pMethods->xTruncate(innerOf(f), s);
}
int fSync(sqlite3_file* f, int flags) {
    if (failNow()) return SQLITE_IOERR_FSYNC;
    return innerOf(f)->pMethods->xSync(innerOf(f), flags);
}
int fFileSize(sqlite3_file* f, sqlite3_int64* s) {
    return innerOf(f)->pMethods->xFileSize(innerOf(f), s);
}
int fLock(sqlite3_file* f, int l) {
    return innerOf(f)->pMethods->xLock(innerOf(f), l);
}
int fUnlock(sqlite3_file* f, int l) {
    return innerOf(f)->pMethods->xUnlock(innerOf(f), l);
}
int fCheck(sqlite3_file* f, int* r) {
    return innerOf(f)->pMethods->xCheckReservedLock(innerOf(f), r);
}
int fControl(sqlite3_file* f, int op, void* a) {
    return innerOf(f)->pMethods->xFileControl(innerOf(f), op, a);
}
int fSector(sqlite3_file* f) {
    return innerOf(f)->pMethods->xSectorSize(innerOf(f));
}
int fDevice(sqlite3_file* f) {
    return innerOf(f)->pMethods->xDeviceCharacteristics(innerOf(f));
}

// Version 1: the shared-memory and memory-mapping methods of later versions stay unset.
sqlite3_io_methods const kMethods = {
    1,        fClose,  fRead,   fWrite,  fTruncate, fSync,   fFileSize, fLock,   fUnlock, fCheck,
    fControl, fSector, fDevice, nullptr, nullptr,   nullptr, nullptr,   nullptr, nullptr};

int vOpen(sqlite3_vfs*, char const* name, sqlite3_file* file, int flags, int* out) {
    auto* wrap = reinterpret_cast<FailFile*>(file);
    wrap->base.pMethods = nullptr;
    // The real file's state lives directly behind the wrapper, in the extra room that install asks
    // for through szOsFile.
    wrap->inner = reinterpret_cast<sqlite3_file*>(wrap + 1);
    int rc = gReal->xOpen(gReal, name, wrap->inner, flags, out);
    // SQLite calls xClose whenever pMethods is set, even after a failed open. Mirroring the inner
    // file's state forwards that close exactly when the real file needs it.
    if (wrap->inner->pMethods) wrap->base.pMethods = &kMethods;
    return rc;
}
int vDelete(sqlite3_vfs*, char const* n, int s) {
    return gReal->xDelete(gReal, n, s);
}
int vAccess(sqlite3_vfs*, char const* n, int f, int* o) {
    return gReal->xAccess(gReal, n, f, o);
}
int vFull(sqlite3_vfs*, char const* n, int s, char* o) {
    return gReal->xFullPathname(gReal, n, s, o);
}
int vRandom(sqlite3_vfs*, int n, char* o) {
    return gReal->xRandomness(gReal, n, o);
}
int vSleep(sqlite3_vfs*, int m) {
    return gReal->xSleep(gReal, m);
}
int vTime(sqlite3_vfs*, double* o) {
    return gReal->xCurrentTime(gReal, o);
}

}  // namespace

void FailingVfs::install() {
    // A second install would find this VFS as the default and make it forward to itself without
    // end.
    if (gReal != nullptr) return;
    gReal = sqlite3_vfs_find(nullptr);
    std::memset(&gVfs, 0, sizeof gVfs);
    gVfs.iVersion = 1;
    // SQLite allocates szOsFile bytes per open file, so this must cover the wrapper plus the real
    // file behind it.
    gVfs.szOsFile = gReal->szOsFile + static_cast<int>(sizeof(FailFile));
    gVfs.mxPathname = gReal->mxPathname;
    gVfs.zName = "qz_failing_test";
    gVfs.xOpen = vOpen;
    gVfs.xDelete = vDelete;
    gVfs.xAccess = vAccess;
    gVfs.xFullPathname = vFull;
    gVfs.xRandomness = vRandom;
    gVfs.xSleep = vSleep;
    gVfs.xCurrentTime = vTime;
    sqlite3_vfs_register(&gVfs, 1);
}

// Close every database opened through this VFS first: its functions forward through gReal, which
// is null afterwards.
void FailingVfs::uninstall() {
    if (gReal == nullptr) return;
    sqlite3_vfs_unregister(&gVfs);
    sqlite3_vfs_register(gReal, 1);
    gReal = nullptr;
}

void FailingVfs::arm(int n) {
    // The count is reset before the limit is set, so an old count cannot trigger the new limit at
    // once.
    gCount.store(0);
    gFailAt.store(n);
}

void FailingVfs::disarm() {
    gFailAt.store(0);
}

int FailingVfs::operations() {
    return gCount.load();
}

FileSizeLimit::FileSizeLimit(unsigned long limit) {
    rlimit current{};
    getrlimit(RLIMIT_FSIZE, &current);
    savedSoft_ = current.rlim_cur;
    // Ignored before the limit drops, so an oversized write returns an error instead of ending the
    // process.
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit changes; the hard limit stays, so the destructor can raise the soft one
    // again without privileges.
    current.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &current);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit current{};
    getrlimit(RLIMIT_FSIZE, &current);
    current.rlim_cur = savedSoft_;
    setrlimit(RLIMIT_FSIZE, &current);
    // The handler comes back last, once the lowered limit no longer applies.
    std::signal(SIGXFSZ, savedHandler_);
}

}  // namespace dbtest
