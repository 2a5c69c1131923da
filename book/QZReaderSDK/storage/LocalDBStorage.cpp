// A database storage kept in one SQLite file: fragments, their properties, staging,
// transactions, id translations, indexes and searches, through cached prepared statements.
#include "storage/LocalDBStorage.h"

#include <sqlite3.h>

#include <boost/filesystem/operations.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

#include "search/IndexIdentifier.h"
#include "storage/CarriedFiles.h"
#include "storage/ContentCopies.h"
#include "storage/DurableFile.h"
#include "storage/FolderLock.h"
#include "storage/MoveRecord.h"
#include "storage/NoteFragment.h"

namespace qzsdk {

namespace {

constexpr int kLocalDBStorageError = 3;
constexpr int kLocalDBStorageNotSupported = 10;
constexpr int kStagingActive = 11;
constexpr int kStagingInactive = 12;
constexpr int kNotDatabase = 13;
constexpr int kLocalDBStorageNotFound = 14;
constexpr int kCopyNotStarted = 19;
constexpr int kTooManyTerms = 21;
constexpr int kBadIndex = 22;
constexpr int kIoError = 7;
constexpr std::size_t kMaxTerms = 20;
constexpr std::size_t kMaxIndexValue = 256;
constexpr std::size_t kIndexBatch = 400;
constexpr unsigned kNoLimit = 2147483647;
// How long a statement waits for another connection's hold of the file before it answers busy.
constexpr int kBusyTimeoutMs = 4000;
// Page cache sizes in KiB (negative, as SQLite takes them).
constexpr char const* kKeptLockCacheSize = "PRAGMA cache_size = -16384";
constexpr char const* kDefaultCacheSize = "PRAGMA cache_size = -2000";
// No file is read through a memory map: a file cut short under an open reader (a copy written
// over it, a full disk) would end the process with a bus error where a read returns an error.
constexpr char const* kNoMapSize = "PRAGMA mmap_size = 0";

char const* const kSchema[] = {
    "create table if not exists capabilities(key char(20), version smallint, primary key (key, "
    "version)) without rowid",
    "create table if not exists fragments(id char(40), payload_type char(10), payload_value blob, "
    "primary key (id))",
    "create table if not exists fragment_properties(id char(40), key char(40), value char(40), "
    "primary key (id, key, value)) without rowid"};

char const* const kIndexInfo =
    "create table if not exists index_info(namespace char(256), index_name char(256), property "
    "char(40), primary key (namespace, index_name)) without rowid";

// Text of the built-in type index, answered from the fragment property tables.
bool isBuiltInIndex(IndexIdentifier const& index) {
    return index.getIndexName() == "fragment_properties" &&
           index.getPropertyName() == "element_type";
}

// Property names follow the format's symbol rules: letters, digits, '_', '.', '$'.
bool isPropertyName(std::string const& text) {
    if (text.empty() || text.size() > kMaxIndexValue) return false;
    for (char c : text) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '.' || c == '$';
        if (!ok) return false;
    }
    return true;
}

std::string const kNoKey;

// A savepoint around one operation of several statements: released on success, rolled back
// when the operation fails. Outside a caller's transaction the savepoint is the transaction,
// and its release the commit.
class Savepoint {
  public:
    // Savepoints belong to the connection: one writing operation at a time holds one.
    Savepoint(sqlite3* connection, std::recursive_mutex& writing)
        : lock_(writing), connection_(connection) {
        outermost_ = connection_ && sqlite3_get_autocommit(connection_) != 0;
        begun_ = connection_ && sqlite3_exec(connection_, "savepoint qz_operation", nullptr,
                                             nullptr, nullptr) == SQLITE_OK;
    }
    ~Savepoint() {
        if (begun_) rollback();
    }
    Savepoint(Savepoint const&) = delete;
    Savepoint& operator=(Savepoint const&) = delete;
    bool begun() const { return begun_; }
    // 0 or the failing release's code (the work is then rolled back).
    int release() {
        if (!begun_) return kLocalDBStorageError;
        int rc = sqlite3_exec(connection_, "release qz_operation", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            // A commit that cannot be made (another connection holds the file) leaves the
            // transaction open: it is rolled back whole, so that no later operation lands in it.
            rollback();
            return sqliteToStorageCode(rc);
        }
        begun_ = false;
        return 0;
    }
    // The result passes through: 0 releases, anything else rolls back.
    int finish(int result) {
        if (result != 0) return result;
        return release();
    }

  private:
    // The transaction this savepoint began ends; inside a caller's, only this work goes.
    void rollback() {
        sqlite3_exec(connection_,
                     outermost_ ? "rollback" : "rollback to qz_operation; release qz_operation",
                     nullptr, nullptr, nullptr);
        begun_ = false;
    }
    std::unique_lock<std::recursive_mutex> lock_;
    sqlite3* connection_;
    bool outermost_ = false;
    bool begun_ = false;
};

int openFlags(unsigned flags) {
    int open = SQLITE_OPEN_FULLMUTEX;
    if ((flags & kOpenReadWrite) != 0) {
        open |= SQLITE_OPEN_READWRITE;
        if ((flags & kOpenCreate) != 0) open |= SQLITE_OPEN_CREATE;
    } else {
        open |= SQLITE_OPEN_READONLY;
    }
    return open;
}

}  // namespace

std::string quoteIdentifier(std::string const& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

int indexSqlNames(std::shared_ptr<IIndexIdentifier> const& index, std::string& table,
                  std::string& column) {
    auto const* identifier = dynamic_cast<IndexIdentifier const*>(index.get());
    if (identifier == nullptr) return kBadIndex;
    if (!isIndexNamespace(identifier->getNamespace()) || !isIndexName(identifier->getIndexName()) ||
        !isPropertyName(identifier->getPropertyName())) {
        return kBadIndex;
    }
    table =
        quoteIdentifier("index_" + identifier->getNamespace() + "_" + identifier->getIndexName());
    column = quoteIdentifier(identifier->getPropertyName());
    return 0;
}

void getSupportedDBCapabilities(std::vector<std::pair<std::string, int>>& out) {
    out.emplace_back("db.schema", 1);
}

bool isSupportedDBCapability(std::pair<std::string, int> const& capability) {
    static std::map<std::string, int> const supported = {{"db.schema", 1}};
    auto found = supported.find(capability.first);
    return found != supported.end() && found->second >= capability.second;
}

// ---- opening and closing ----

LocalDBStorage::LocalDBStorage(std::string name, boost::filesystem::path path, sqlite3* connection,
                               DBStorageConfig const& config, unsigned flags)
    : name_(std::move(name)),
      path_(std::move(path)),
      connection_(connection),
      config_(config),
      flags_(flags),
      statements_(std::make_unique<StatementCache>(connection)) {}

int LocalDBStorage::open(std::shared_ptr<IDBStorage>& storage, boost::filesystem::path const& path,
                         std::string const& name, DBStorageConfig const& config, unsigned flags,
                         char const* fileSystemName) {
    return open(storage, path.string().c_str(), name, config, flags, fileSystemName);
}

int LocalDBStorage::open(std::shared_ptr<IDBStorage>& storage, char const* path,
                         std::string const& name, DBStorageConfig const& config, unsigned flags,
                         char const* fileSystemName) {
    return openAt(storage, path, name, config, flags, fileSystemName, true);
}

int LocalDBStorage::openAt(std::shared_ptr<IDBStorage>& storage, char const* path,
                           std::string const& name, DBStorageConfig const& config, unsigned flags,
                           char const* fileSystemName, bool finishingMoves) {
    std::shared_ptr<LocalDBStorage> made;
    int rc = openAt(made, path, name, config, flags, fileSystemName, finishingMoves);
    if (made) storage = std::move(made);
    return rc;
}

int LocalDBStorage::openAt(std::shared_ptr<LocalDBStorage>& storage, char const* path,
                           std::string const& name, DBStorageConfig const& config, unsigned flags,
                           char const* fileSystemName, bool finishingMoves) {
    if (path == nullptr) return kLocalDBStorageError;
    if (finishingMoves) {
        if (int rc = finishMoveInto(path); rc != 0) return rc;
    }
    std::shared_ptr<qz_custom_vfs> vfs;
    if (fileSystemName != nullptr) {
        int rc = registerCustomVfs(fileSystemName, vfs);
        if (rc == SQLITE_NOMEM) return 4;
        if (rc != SQLITE_OK) return kLocalDBStorageError;
    }
    sqlite3* connection = nullptr;
    int rc =
        sqlite3_open_v2(path, &connection, openFlags(flags), vfs ? vfs->name.c_str() : nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(connection);
        if (vfs) unregisterCustomVfs(*vfs);
        return sqliteToStorageCode(rc);
    }
    std::shared_ptr<LocalDBStorage> made(new LocalDBStorage(name, path, connection, config, flags));
    made->vfs_ = std::move(vfs);
    storage = made;
    if (int result = made->applySettings(); result != 0) {
        made->close();
        return result;
    }
    if (int result = made->createSchema(); result != 0) {
        made->close();
        return result;
    }
    return 0;
}

int LocalDBStorage::applySettings() {
    // A book file comes from outside: its schema may not run code or rewrite itself.
    sqlite3_db_config(connection_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(connection_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Another connection's short read or commit is waited out, not answered with busy.
    sqlite3_busy_timeout(connection_, kBusyTimeoutMs);
    return applyConfig();
}

int LocalDBStorage::applyConfig() {
    {
        // Settings are taken outside a transaction: one a kept lock left open ends first.
        std::lock_guard lock(readMutex_);
        if (readDepth_ == 0) endReadTransaction();
    }
    keepsLock_ = false;
    std::vector<std::string> queries;
    if (int rc = DBStorageConfigQueryGenerator(config_).getQueries(queries); rc != 0) return rc;
    for (auto const& query : queries) {
        if (int rc = exec(query); rc != 0) return rc;
    }
    eLockingMode mode = kLockingNormal;
    config_.getLockingMode(mode);
    {
        // What was read before the lock is kept is read again under it.
        std::lock_guard lock(indexMutex_);
        indexesKnown_ = false;
        keepsLock_ = (flags_ & kOpenReadWrite) == 0 && mode == kLockingExclusive;
    }
    // A file nobody changes while it is open keeps more of its pages (SQLite's default 2 MB
    // otherwise): a dictionary's entries lie all over its file.
    if (int rc = exec(kNoMapSize); rc != 0) return rc;
    return exec(keepsLock_ ? kKeptLockCacheSize : kDefaultCacheSize);
}

int LocalDBStorage::createSchema() {
    // A read-only database that already holds the tables is fine as it is.
    if ((flags_ & kOpenReadWrite) == 0) {
        bool exists = false;
        if (int rc = tableExists("fragment_properties", exists); rc != 0) return rc;
        if (exists) return 0;
    }
    for (char const* text : kSchema) {
        if (int rc = exec(text); rc != 0) return rc;
    }
    return 0;
}

void LocalDBStorage::close() {
    if (connection_ == nullptr) return;
    statements_->detach();
    if (sqlite3_close_v2(connection_) == SQLITE_OK) connection_ = nullptr;
}

int LocalDBStorage::reopen() {
    if (connection_ != nullptr) return 0;
    sqlite3* connection = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &connection, openFlags(flags_ & ~kOpenCreate),
                             vfs_ ? vfs_->name.c_str() : nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(connection);
        return sqliteToStorageCode(rc);
    }
    connection_ = connection;
    statements_->attach(connection);
    if (int result = applySettings(); result != 0) {
        close();
        return result;
    }
    return 0;
}

LocalDBStorage::~LocalDBStorage() {
    close();
    statements_.reset();
    // The file system outlives every use of the connection.
    if (vfs_ && connection_ == nullptr) unregisterCustomVfs(*vfs_);
}

// ---- statement helpers ----

int LocalDBStorage::exec(std::string const& sql) {
    if (connection_ == nullptr) return kLocalDBStorageError;
    char* message = nullptr;
    int rc = sqlite3_exec(connection_, sql.c_str(), nullptr, nullptr, &message);
    sqlite3_free(message);
    return sqliteToStorageCode(rc);
}

int LocalDBStorage::runOnce(int number, std::vector<std::string> const& values) {
    Statement statement;
    if (int rc = statements_->acquire(number, statement); rc != 0) return rc;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (int rc = statement.bindText(static_cast<int>(i) + 1, values[i]); rc != 0) return rc;
    }
    int rc = statement.step();
    return rc == 1 ? 0 : rc;
}

int LocalDBStorage::collect(int number, std::vector<std::string> const& values,
                            std::vector<std::string>& out) {
    Statement statement;
    if (int rc = statements_->acquire(number, statement); rc != 0) return rc;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (int rc = statement.bindText(static_cast<int>(i) + 1, values[i]); rc != 0) return rc;
    }
    int rc = 0;
    while ((rc = statement.step()) == 1) out.push_back(statement.columnText(0));
    return rc;
}

int LocalDBStorage::tableExists(char const* table, bool& exists) {
    exists = false;
    std::vector<std::string> rows;
    int rc = collect(37, {table}, rows);
    exists = !rows.empty();
    return rc;
}

std::string const& LocalDBStorage::keyName(int keyKind) const {
    static std::string const kChild = "child";
    static std::string const kElementType = "element_type";
    if (keyKind == 0) return kChild;
    if (keyKind == 1) return kElementType;
    return kNoKey;
}

// ---- fragments ----

int LocalDBStorage::getFragment(char const* id, std::shared_ptr<IFragment>& fragment) {
    bool flag = false;
    return getFragment(id, fragment, flag);
}

int LocalDBStorage::getFragment(char const* id, std::shared_ptr<IFragment>& fragment, bool& flag) {
    flag = false;
    if (id == nullptr) return kLocalDBStorageError;
    Statement statement;
    if (int rc = statements_->acquire(2, statement); rc != 0) return rc;
    if (int rc = statement.bindText(1, id); rc != 0) return rc;
    int rc = statement.step();
    if (rc == 0) return kLocalDBStorageNotFound;
    if (rc != 1) return rc;
    int kind = statement.columnText(0) == "path" ? kPathPayload : 0;
    void const* data = sqlite3_column_blob(statement.get(), 1);
    int size = sqlite3_column_bytes(statement.get(), 1);
    std::uint8_t* copy = nullptr;
    if (size > 0) {
        copy = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size)));
        if (copy == nullptr) return 4;
        std::memcpy(copy, data, static_cast<std::size_t>(size));
    }
    std::shared_ptr<IPayload> payload;
    if (makeBufferPayload(payload, copy, static_cast<unsigned>(size), kind) != 0 || !payload) {
        std::free(copy);
        return kLocalDBStorageError;
    }
    fragment = std::make_shared<NoteFragment>(id, payload);
    return 0;
}

namespace {

// The fragment query of getFragment, kept and rebound per read; the row is handed over in place.
class KeptPayloadReader : public FragmentPayloadReader {
  public:
    explicit KeptPayloadReader(Statement statement) : statement_(std::move(statement)) {}

    int read(char const* id, Visit visit, void* context) override {
        if (id == nullptr || visit == nullptr) return kLocalDBStorageError;
        std::lock_guard lock(mutex_);
        if (int rc = statement_.bindText(1, id); rc != 0) return rc;
        int rc = statement_.step();
        if (rc == 1) {
            sqlite3_stmt* row = statement_.get();
            auto const* kind = reinterpret_cast<char const*>(sqlite3_column_text(row, 0));
            auto const* data = static_cast<std::uint8_t const*>(sqlite3_column_blob(row, 1));
            int size = sqlite3_column_bytes(row, 1);
            visit(context, data, static_cast<unsigned>(size > 0 ? size : 0),
                  kind != nullptr && std::strcmp(kind, "path") == 0 ? kPathPayload : 0);
            rc = 0;
        } else if (rc == 0) {
            rc = kLocalDBStorageNotFound;
        }
        // The row's bytes go with the reset; every read binds its own id before it steps.
        sqlite3_reset(statement_.get());
        return rc;
    }

  private:
    std::mutex mutex_;
    Statement statement_;
};

}  // namespace

std::unique_ptr<FragmentPayloadReader> LocalDBStorage::openPayloadReader() {
    Statement statement;
    if (statements_->acquire(2, statement) != 0 || !statement) return nullptr;
    return std::make_unique<KeptPayloadReader>(std::move(statement));
}

int LocalDBStorage::putFragmentLocked(IFragment& fragment, bool staging) {
    std::shared_ptr<IPayload> payload = fragment.getPayload();
    if (!payload || fragment.getId() == nullptr) return kLocalDBStorageError;
    std::string id = fragment.getId();
    int kind = payload->getKind();
    bool toStaging = staging && kind != kPathPayload;
    {
        Statement statement;
        if (int rc = statements_->acquire(toStaging ? 24 : 9, statement); rc != 0) return rc;
        statement.bindText(1, id);
        statement.bindText(2, kind == kPathPayload ? "path" : "blob");
        statement.bindBlob(3, payload->getData(), static_cast<int>(payload->getSize()));
        int rc = statement.step();
        if (rc != 0 && rc != 1) return rc;
    }
    auto properties = fragment.getProperties();
    if (!properties || properties->empty()) return 0;
    // Only this id's properties are replaced, whatever the id.
    if (int rc = runOnce(toStaging ? 26 : 15, {id}); rc != 0) return rc;
    Statement insert;
    if (int rc = statements_->acquire(toStaging ? 25 : 10, insert); rc != 0) return rc;
    for (auto const& property : *properties) {
        if (!property) continue;
        insert.bindText(1, id);
        insert.bindText(2, property->getPropertyKey());
        insert.bindText(3, property->getPropertyValue());
        int rc = insert.step();
        insert.reset();
        if (rc != 0 && rc != 1) return rc;
    }
    return 0;
}

int LocalDBStorage::putFragment(std::shared_ptr<IFragment> const& fragment) {
    if (!fragment) return kLocalDBStorageError;
    bool staging = false;
    if (int rc = isStaging(staging); rc != 0) return rc;
    Savepoint savepoint(connection_, writeMutex_);
    if (!savepoint.begun()) return kLocalDBStorageError;
    return savepoint.finish(putFragmentLocked(*fragment, staging));
}

int LocalDBStorage::deleteFragment(char const* id) {
    if (id == nullptr) return kLocalDBStorageError;
    bool staging = false;
    if (int rc = isStaging(staging); rc != 0) return rc;
    bool everything = name_ == id;
    if (staging) return everything ? runOnce(12, {}) : runOnce(23, {id});
    Savepoint savepoint(connection_, writeMutex_);
    if (!savepoint.begun()) return kLocalDBStorageError;
    int rc = everything ? runOnce(12, {}) : runOnce(14, {id});
    if (rc == 0) rc = everything ? runOnce(13, {}) : runOnce(15, {id});
    return savepoint.finish(rc);
}

int LocalDBStorage::getFragmentIds(std::vector<std::string>& ids) {
    return getFragmentIdsOfKind(2, ids);
}

int LocalDBStorage::getFragmentIdsOfKind(int kind, std::vector<std::string>& ids) {
    switch (kind) {
        case 0:
            return collect(38, {}, ids);
        case 1:
            return collect(39, {}, ids);
        case 2:
            return collect(16, {}, ids);
        default:
            return kLocalDBStorageNotSupported;
    }
}

int LocalDBStorage::getStorageInfo(std::unordered_map<std::string, std::list<std::string>>& info) {
    info.emplace("digital_content_name", std::list<std::string>{"book.vzb"});
    info.emplace("storage_type", std::list<std::string>{"localSqlLiteDB"});
    return 0;
}

int LocalDBStorage::findFragmentsByProperty(std::shared_ptr<IFragmentProperty> const& property,
                                            std::vector<std::string>& ids) {
    if (!property) return kLocalDBStorageError;
    return collect(5, {property->getPropertyKey(), property->getPropertyValue()}, ids);
}

int LocalDBStorage::getPropertyValues(char const* id, int keyKind,
                                      std::vector<std::string>& values) {
    if (id == nullptr) return kLocalDBStorageError;
    return collect(6, {id, keyName(keyKind)}, values);
}

// ---- id translations ----

int LocalDBStorage::hasIdTranslationTable(bool& exists) {
    return tableExists("vztid_translation", exists);
}

int LocalDBStorage::createIdTranslationTable() {
    Savepoint savepoint(connection_, writeMutex_);
    if (!savepoint.begun()) return kLocalDBStorageError;
    int rc = exec(
        "create table if not exists vztid_translation(eid INTEGER, vztid char(40), primary "
        "key(eid)) without rowid");
    if (rc == 0) rc = exec("create index if not exists vztid_index on vztid_translation(vztid)");
    return savepoint.finish(rc);
}

int LocalDBStorage::getVztIdForEid(int eid, std::string& vztId) {
    Statement statement;
    if (int rc = statements_->acquire(49, statement); rc != 0) return rc;
    statement.bindInt(1, eid);
    int rc = statement.step();
    if (rc == 1) vztId = statement.columnText(0);
    return rc == 1 ? 0 : rc;
}

int LocalDBStorage::getEidForVztId(char const* vztId, int& eid) {
    if (vztId == nullptr) return kLocalDBStorageError;
    Statement statement;
    if (int rc = statements_->acquire(48, statement); rc != 0) return rc;
    statement.bindText(1, vztId);
    int rc = statement.step();
    if (rc == 1) eid = statement.columnInt(0);
    return rc == 1 ? 0 : rc;
}

int LocalDBStorage::putIdTranslation(int eid, char const* vztId) {
    if (vztId == nullptr) return kLocalDBStorageError;
    Statement statement;
    if (int rc = statements_->acquire(50, statement); rc != 0) return rc;
    statement.bindInt(1, eid);
    statement.bindText(2, vztId);
    int rc = statement.step();
    return rc == 1 ? 0 : rc;
}

// ---- dependencies and garbage collection ----

int LocalDBStorage::beginGarbageCollection() {
    int rc = exec(
        "drop table if exists gc_fragment_properties; create table  gc_fragment_properties(id "
        "varchar(40), key varchar(40), value varchar(40), primary key (id, key, value)) without "
        "rowid");
    if (rc == 0) {
        rc = exec(
            "drop table if exists gc_reachable ; create table gc_reachable(id varchar(40), "
            "primary key (id)) without rowid");
    }
    if (rc != 0) close();
    return rc;
}

int LocalDBStorage::collectGarbage() {
    Savepoint savepoint(connection_, writeMutex_);
    int rc = savepoint.begun() ? 0 : kLocalDBStorageError;
    if (rc == 0) rc = exec("delete from fragments where id not in (select id from gc_reachable)");
    if (rc == 0) {
        rc = exec("delete from fragment_properties where id not in (select id from gc_reachable)");
    }
    rc = savepoint.finish(rc);
    if (rc != 0) close();
    return rc;
}

int LocalDBStorage::addGarbageCollectionEdges(
    std::unordered_map<std::string, std::vector<std::string>> const& edges) {
    Savepoint savepoint(connection_, writeMutex_);
    if (!savepoint.begun()) return kLocalDBStorageError;
    Statement statement;
    if (int rc = statements_->acquire(11, statement); rc != 0) return rc;
    for (auto const& [id, children] : edges) {
        for (auto const& child : children) {
            statement.bindText(1, id);
            statement.bindText(2, "child");
            statement.bindText(3, child);
            int rc = statement.step();
            statement.reset();
            if (rc != 0 && rc != 1) return rc;
        }
    }
    return savepoint.finish(0);
}

int LocalDBStorage::getDependencies(char const* id, int keyKind, std::vector<std::string>& ids) {
    bool staging = false;
    if (int rc = isStaging(staging); rc != 0) return rc;
    std::string const& key = keyName(keyKind);
    if (staging || key.empty() || id == nullptr) return kLocalDBStorageError;
    std::vector<std::string> found;
    if (int rc = collect(17, {id, key, id}, found); rc != 0) return rc;
    if (found.empty()) return kLocalDBStorageNotFound;
    ids.insert(ids.end(), found.begin(), found.end());
    return 0;
}

int LocalDBStorage::markReachable(char const* id, int keyKind, std::vector<std::string>& ids) {
    bool staging = false;
    if (int rc = isStaging(staging); rc != 0) return rc;
    std::string const& key = keyName(keyKind);
    if (staging || key.empty() || id == nullptr) return kLocalDBStorageError;
    if (int rc = runOnce(19, {key, key, id}); rc != 0) return rc;
    std::vector<std::string> found;
    if (int rc = collect(18, {key, key, id}, found); rc != 0) return rc;
    if (found.empty()) return kLocalDBStorageNotFound;
    ids.insert(ids.end(), found.begin(), found.end());
    return 0;
}

boost::filesystem::path LocalDBStorage::getDirectory() const {
    return path_.parent_path();
}

int LocalDBStorage::vacuum() {
    return runOnce(30, {});
}

// ---- staging and transactions ----

int LocalDBStorage::beginStaging() {
    bool staging = false;
    if (int rc = isStaging(staging); rc != 0) return rc;
    if (staging) return kStagingActive;
    Savepoint savepoint(connection_, writeMutex_);
    if (!savepoint.begun()) return kLocalDBStorageError;
    int rc = exec(
        "create table tmp_fragments(id char(40), payload_type char(10), payload_value blob, "
        "deleted smallint, primary key (id))");
    if (rc == 0) {
        rc = exec(
            "create table tmp_fragment_properties(id char(40), key char(40), value char(40), "
            "primary key (id, key, value)) without rowid");
    }
    return savepoint.finish(rc);
}

int LocalDBStorage::isStaging(bool& staging) {
    return tableExists("tmp_fragments", staging);
}

int LocalDBStorage::commitStaging() {
    bool staging = false;
    if (int rc = isStaging(staging); rc != 0) return rc;
    if (!staging) return kStagingInactive;
    // One savepoint: inside a caller's transaction it nests, outside it is the transaction.
    Savepoint savepoint(connection_, writeMutex_);
    if (!savepoint.begun()) return kLocalDBStorageError;
    for (int number : {27, 21, 28, 29, 22, 31, 32}) {
        if (int rc = runOnce(number, {}); rc != 0) return rc;
    }
    return savepoint.release();
}

int LocalDBStorage::dropStaging() {
    Savepoint savepoint(connection_, writeMutex_);
    if (!savepoint.begun()) return kLocalDBStorageError;
    int rc = runOnce(31, {});
    if (rc == 0) rc = runOnce(32, {});
    return savepoint.finish(rc);
}

int LocalDBStorage::beginTransaction() {
    {
        // A caller's transaction is its own: one the read scopes hold ends first.
        std::lock_guard lock(readMutex_);
        endReadTransaction();
    }
    return runOnce(33, {});
}

void LocalDBStorage::beginReadScope() {
    // Only a connection that cannot write may keep its reads in one transaction: no write of
    // another thread can then land in it. One that keeps its lock keeps the transaction of its
    // first scope open after the scope (until it closes, takes other settings or a caller
    // begins a transaction): nobody can change the file it reads, and its statements then
    // neither open nor close a transaction of their own at every read.
    if (connection_ == nullptr || (flags_ & kOpenReadWrite) != 0) return;
    std::lock_guard lock(readMutex_);
    if (readDepth_++ == 0 && sqlite3_get_autocommit(connection_) != 0) {
        readOpen_ = runOnce(33, {}) == 0;
    }
}

void LocalDBStorage::endReadScope() {
    if (connection_ == nullptr || (flags_ & kOpenReadWrite) != 0) return;
    std::lock_guard lock(readMutex_);
    if (readDepth_ == 0) return;
    if (--readDepth_ == 0 && !keepsLock_) endReadTransaction();
}

void LocalDBStorage::endReadTransaction() {
    if (!readOpen_) return;
    readOpen_ = false;
    if (sqlite3_get_autocommit(connection_) != 0) return;
    // It only read: should the commit fail, rolling back loses nothing.
    if (runOnce(35, {}) != 0) runOnce(34, {});
}

int LocalDBStorage::commitTransaction() {
    int rc = runOnce(35, {});
    // A commit that fails leaves nothing half-done behind.
    if (rc != 0 && connection_ != nullptr && sqlite3_get_autocommit(connection_) == 0) {
        runOnce(34, {});
    }
    return rc;
}

int LocalDBStorage::rollbackTransaction() {
    return runOnce(34, {});
}

int LocalDBStorage::checkpoint() {
    if (connection_ == nullptr) return kLocalDBStorageError;
    return sqliteToStorageCode(
        sqlite3_wal_checkpoint_v2(connection_, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr));
}

int LocalDBStorage::hasStagedChanges(bool& changes) {
    changes = false;
    bool staging = false;
    if (int rc = isStaging(staging); rc != 0 || !staging) return rc;
    Statement statement;
    if (int rc = statements_->acquire(36, statement); rc != 0) return rc;
    int rc = statement.step();
    if (rc == 1) changes = statement.columnInt(0) != 0;
    return rc == 1 ? 0 : rc;
}

// ---- settings and capabilities ----

int LocalDBStorage::getConfig(DBStorageConfig& config) const {
    config = config_;
    return 0;
}

int LocalDBStorage::setConfig(DBStorageConfig const& config) {
    config_ = config;
    return applyConfig();
}

int LocalDBStorage::writeCapabilities(
    std::vector<std::pair<std::string, int>> const& capabilities) {
    Savepoint savepoint(connection_, writeMutex_);
    if (!savepoint.begun()) return kLocalDBStorageError;
    Statement statement;
    if (int rc = statements_->acquire(8, statement); rc != 0) return rc;
    for (auto const& [key, version] : capabilities) {
        statement.bindText(1, key);
        statement.bindInt(2, version);
        int rc = statement.step();
        statement.reset();
        if (rc != 0 && rc != 1) return rc;
    }
    return savepoint.finish(0);
}

int LocalDBStorage::readCapabilities(std::vector<std::pair<std::string, int>>& capabilities) {
    Statement statement;
    if (int rc = statements_->acquire(0, statement); rc != 0) return rc;
    int rc = 0;
    while ((rc = statement.step()) == 1) {
        capabilities.emplace_back(statement.columnText(0), statement.columnInt(1));
    }
    return rc;
}

// ---- property indexes ----

int LocalDBStorage::createIndex(std::shared_ptr<IIndexIdentifier> const& index) {
    std::string table, column;
    if (int rc = indexSqlNames(index, table, column); rc != 0) return rc;
    auto const& identifier = static_cast<IndexIdentifier const&>(*index);
    Savepoint savepoint(connection_, writeMutex_);
    if (!savepoint.begun()) return kLocalDBStorageError;
    int rc = exec("create table " + table + " (" + column +
                  " char(256),  id char(40), primary key (" + column + ", id)) without rowid");
    if (rc == 0) rc = exec(kIndexInfo);
    if (rc == 0) {
        rc = runOnce(42, {identifier.getNamespace(), identifier.getIndexName(),
                          identifier.getPropertyName()});
    }
    return savepoint.finish(rc);
}

int LocalDBStorage::readIndex(std::shared_ptr<IIndexIdentifier> const& index,
                              std::vector<std::pair<std::string, std::string>>& entries) {
    std::string table, column;
    if (int rc = indexSqlNames(index, table, column); rc != 0) return rc;
    if (connection_ == nullptr) return kLocalDBStorageError;
    std::string sql = "select " + column + ", id from " + table;
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(connection_, sql.c_str(), -1, &raw, nullptr);
    Statement statement(nullptr, -1, raw);
    if (rc != SQLITE_OK) return sqliteToStorageCode(rc);
    while ((rc = statement.step()) == 1) {
        entries.emplace_back(statement.columnText(0), statement.columnText(1));
    }
    return rc;
}

int LocalDBStorage::insertIndexEntries(
    std::shared_ptr<IIndexIdentifier> const& index,
    std::vector<std::pair<std::string, std::string>> const& entries) {
    std::string table, column;
    if (int rc = indexSqlNames(index, table, column); rc != 0) return rc;
    if (entries.empty()) return 0;
    if (connection_ == nullptr) return kLocalDBStorageError;
    for (auto const& entry : entries) {
        if (entry.first.size() > kMaxIndexValue) return kBadIndex;
    }
    Savepoint savepoint(connection_, writeMutex_);
    if (!savepoint.begun()) return kLocalDBStorageError;
    for (std::size_t start = 0; start < entries.size(); start += kIndexBatch) {
        std::size_t end = std::min(entries.size(), start + kIndexBatch);
        std::string sql = "insert or replace into " + table + " (" + column + ",id) values ";
        for (std::size_t i = start; i < end; ++i) sql += i == start ? " (?,?)" : ", (?,?)";
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(connection_, sql.c_str(), -1, &raw, nullptr);
        Statement statement(nullptr, -1, raw);
        if (rc != SQLITE_OK) return sqliteToStorageCode(rc);
        int position = 1;
        for (std::size_t i = start; i < end; ++i) {
            statement.bindText(position++, entries[i].first);
            statement.bindText(position++, entries[i].second);
        }
        if (int stepped = statement.step(); stepped != 0) return stepped;
    }
    return savepoint.release();
}

int LocalDBStorage::deleteIndexEntries(std::shared_ptr<IIndexIdentifier> const& index,
                                       std::vector<std::string> const& ids) {
    std::string table, column;
    if (int rc = indexSqlNames(index, table, column); rc != 0) return rc;
    if (ids.empty()) return 0;
    if (connection_ == nullptr) return kLocalDBStorageError;
    Savepoint savepoint(connection_, writeMutex_);
    if (!savepoint.begun()) return kLocalDBStorageError;
    for (std::size_t start = 0; start < ids.size(); start += kIndexBatch) {
        std::size_t end = std::min(ids.size(), start + kIndexBatch);
        std::string sql = "delete from " + table + " where id IN (";
        for (std::size_t i = start; i < end; ++i) sql += i == start ? "?" : ", ?";
        sql += ")";
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(connection_, sql.c_str(), -1, &raw, nullptr);
        Statement statement(nullptr, -1, raw);
        if (rc != SQLITE_OK) return sqliteToStorageCode(rc);
        int position = 1;
        for (std::size_t i = start; i < end; ++i) statement.bindText(position++, ids[i]);
        if (int stepped = statement.step(); stepped != 0) return stepped;
    }
    return savepoint.release();
}

int LocalDBStorage::getIndexes(std::vector<std::shared_ptr<IIndexIdentifier>>& indexes) {
    return listIndexes(nullptr, indexes);
}

int LocalDBStorage::getIndexesInNamespace(std::string const& nameSpace,
                                          std::vector<std::shared_ptr<IIndexIdentifier>>& indexes) {
    indexes.clear();
    if (!isIndexNamespace(nameSpace)) return kBadIndex;
    return listIndexes(&nameSpace, indexes);
}

int LocalDBStorage::listIndexes(std::string const* nameSpace,
                                std::vector<std::shared_ptr<IIndexIdentifier>>& indexes) {
    indexes.clear();
    unsigned version = 0;
    if (!knownFileVersion(version)) return readIndexes(nameSpace, indexes);
    std::lock_guard lock(indexMutex_);
    if (!indexesKnown_ || indexesVersion_ != version) {
        indexesKnown_ = false;
        if (int rc = readIndexes(nullptr, knownIndexes_); rc != 0) return rc;
        // The version as of that read, which holds the lock.
        if (!knownFileVersion(version)) return readIndexes(nameSpace, indexes);
        indexesKnown_ = true;
        indexesVersion_ = version;
    }
    for (auto const& index : knownIndexes_) {
        if (nameSpace == nullptr || index->getNamespace() == *nameSpace) indexes.push_back(index);
    }
    return 0;
}

bool LocalDBStorage::knownFileVersion(unsigned& version) {
    // Only a store that cannot write, inside a transaction (whose lock, taken by this read,
    // keeps out every writer) or keeping its lock, may answer from what it read before: the
    // version then tells whether another connection changed the file since.
    if (connection_ == nullptr || (flags_ & kOpenReadWrite) != 0) return false;
    if (keepsLock_) {
        // The lock is kept from the first read on: the version as of the last read stands.
        int value = 0;
        if (sqlite3_file_control(connection_, "main", SQLITE_FCNTL_DATA_VERSION, &value) !=
            SQLITE_OK) {
            return false;
        }
        version = static_cast<unsigned>(value);
        return true;
    }
    if (sqlite3_get_autocommit(connection_) != 0) return false;
    Statement statement;
    if (statements_->acquire(1, statement) != 0 || statement.step() != 1) return false;
    version = static_cast<unsigned>(statement.columnInt(0));
    return true;
}

int LocalDBStorage::readIndexes(std::string const* nameSpace,
                                std::vector<std::shared_ptr<IIndexIdentifier>>& indexes) {
    indexes.clear();
    bool exists = false;
    if (int rc = tableExists("index_info", exists); rc != 0 || !exists) return rc;
    Statement statement;
    if (int rc = statements_->acquire(nameSpace ? 41 : 40, statement); rc != 0) return rc;
    if (nameSpace) statement.bindText(1, *nameSpace);
    int rc = 0;
    while ((rc = statement.step()) == 1) {
        indexes.push_back(std::make_shared<IndexIdentifier>(
            statement.columnText(0), statement.columnText(1), statement.columnText(2)));
    }
    return rc;
}

int LocalDBStorage::dropIndex(std::shared_ptr<IIndexIdentifier> const& index) {
    std::string table, column;
    if (int rc = indexSqlNames(index, table, column); rc != 0) return rc;
    auto const& identifier = static_cast<IndexIdentifier const&>(*index);
    Savepoint savepoint(connection_, writeMutex_);
    if (!savepoint.begun()) return kLocalDBStorageError;
    int rc = exec("drop table if exists " + table);
    bool recorded = false;
    if (rc == 0) rc = tableExists("index_info", recorded);
    if (rc == 0 && recorded)
        rc = runOnce(43, {identifier.getNamespace(), identifier.getIndexName()});
    rc = savepoint.finish(rc);
    std::lock_guard lock(dynamicMutex_);
    if (dynamicTable_ == table) dynamicValid_ = false;
    return rc;
}

// ---- search ----

int LocalDBStorage::search(int view, std::vector<SearchTerm> const& terms, unsigned limit,
                           std::vector<std::string>& ids) {
    if (terms.size() > kMaxTerms) return kTooManyTerms;
    for (auto const& term : terms) {
        if (!dynamic_cast<IndexIdentifier const*>(term.index.get())) return kLocalDBStorageError;
    }
    if (terms.size() == 1) return searchOne(view, terms.front(), limit, ids);
    return searchMany(view, terms, limit, ids);
}

namespace {

// One term as a sub-query with numbered placeholders from `next`; the values are appended
// in number order. A property column is compared exactly and case-sensitively; '%' and '_'
// in a value are plain characters.
int termQuery(int view, SearchTerm const& term, int& next, std::string& sql,
              std::vector<std::string>& values) {
    auto const& index = static_cast<IndexIdentifier const&>(*term.index);
    std::string const& value = term.value;
    if (isBuiltInIndex(index)) {
        static char const* const kViews[] = {
            "select id from tmp_fragment_properties where key = ?%d and value = ?%d and id not in "
            "(select id from tmp_fragments where deleted = 1)",
            "select id from fragment_properties where key = ?%d and value = ?%d and id not in "
            "(select id from tmp_fragments)",
            "select id from fragment_properties where key = ?%d and value = ?%d"};
        if (view < 0 || view > 2) return kLocalDBStorageNotSupported;
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, kViews[view], next, next + 1);
        sql = buffer;
        values.push_back(index.getPropertyName());
        values.push_back(value);
        next += 2;
        return 0;
    }
    std::string table, column;
    if (int rc = indexSqlNames(term.index, table, column); rc != 0) return kLocalDBStorageError;
    std::string p = "?" + std::to_string(next);
    std::string condition;
    switch (term.matchKind) {
        case kMatchEqual:
            condition = column + " = " + p;
            break;
        case kMatchPrefix:
            condition = "substr(" + column + ", 1, length(" + p + ")) = " + p;
            break;
        case kMatchSuffix:
            condition = "length(" + column + ") >= length(" + p + ") and substr(" + column +
                        ", length(" + column + ") - length(" + p + ") + 1) = " + p;
            break;
        case kMatchContains:
            condition = "instr(" + column + ", " + p + ") > 0";
            break;
        default:
            condition = column + " = " + p;
            break;
    }
    sql = "select id from " + table + " where " + condition;
    values.push_back(value);
    next += 1;
    return 0;
}

}  // namespace

int LocalDBStorage::searchOne(int view, SearchTerm const& term, unsigned limit,
                              std::vector<std::string>& ids) {
    // A property index's term goes straight to the kept query, without a list of one.
    if (connection_ != nullptr &&
        !isBuiltInIndex(static_cast<IndexIdentifier const&>(*term.index))) {
        return searchIndex(view, term, limit, ids);
    }
    return searchMany(view, std::vector<SearchTerm>{term}, limit == 0 ? 0 : limit, ids);
}

int LocalDBStorage::searchMany(int view, std::vector<SearchTerm> const& terms, unsigned limit,
                               std::vector<std::string>& ids) {
    if (connection_ == nullptr) return kLocalDBStorageError;
    if (terms.size() == 1 &&
        !isBuiltInIndex(static_cast<IndexIdentifier const&>(*terms.front().index))) {
        return searchIndex(view, terms.front(), limit, ids);
    }
    std::string sql;
    std::vector<std::string> values;
    int next = 1;
    for (auto const& term : terms) {
        std::string part;
        if (int rc = termQuery(view, term, next, part, values); rc != 0) return rc;
        if (!sql.empty()) sql += " INTERSECT ";
        sql += part;
    }
    bool single = terms.size() == 1;
    if (single) {
        if (limit != kNoLimit) sql += " LIMIT " + std::to_string(limit);
    } else if (limit != 0) {
        sql += " LIMIT " + std::to_string(limit);
    }
    if (terms.empty() && limit == 0) return 0;
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(connection_, sql.c_str(), -1, &raw, nullptr);
    Statement statement(nullptr, -1, raw);
    if (rc != SQLITE_OK) return sqliteToStorageCode(rc);
    for (std::size_t i = 0; i < values.size(); ++i) {
        statement.bindText(static_cast<int>(i) + 1, values[i]);
    }
    return collectIds(statement, ids);
}

int LocalDBStorage::searchIndex(int view, SearchTerm const& term, unsigned limit,
                                std::vector<std::string>& ids) {
    auto const& index = static_cast<IndexIdentifier const&>(*term.index);
    Statement statement;
    {
        // The single-term query of an index is kept prepared while its index, match kind and
        // limit stay the same; its text is made only when one of them changes.
        std::lock_guard lock(dynamicMutex_);
        // An index identifier never changes: the one the query was made for, still held
        // here, needs no comparison of its names.
        const bool sameIndex =
            dynamicIndex_ == term.index || (dynamicNamespace_ == index.getNamespace() &&
                                            dynamicIndexName_ == index.getIndexName() &&
                                            dynamicProperty_ == index.getPropertyName());
        if (!dynamicValid_ || dynamicKind_ != term.matchKind || dynamicLimit_ != limit ||
            !sameIndex) {
            std::string sql;
            std::vector<std::string> values;
            int next = 1;
            if (int rc = termQuery(view, term, next, sql, values); rc != 0) return rc;
            if (limit != kNoLimit) sql += " LIMIT " + std::to_string(limit);
            std::string column;
            indexSqlNames(term.index, dynamicTable_, column);
            dynamicNamespace_ = index.getNamespace();
            dynamicIndexName_ = index.getIndexName();
            dynamicProperty_ = index.getPropertyName();
            dynamicLimit_ = limit;
            dynamicIndex_ = term.index;
            dynamicKind_ = term.matchKind;
            dynamicValid_ = true;
            statements_->setDynamicText(sql);
        }
        if (int rc = statements_->acquire(StatementCache::kDynamicQuery, statement); rc != 0) {
            return rc;
        }
    }
    statement.bindText(1, term.value);
    return collectIds(statement, ids);
}

int LocalDBStorage::collectIds(Statement& statement, std::vector<std::string>& ids) {
    int rc = 0;
    while ((rc = statement.step()) == 1) {
        int columns = sqlite3_column_count(statement.get());
        for (int c = 0; c < columns; ++c) ids.push_back(statement.columnText(c));
    }
    return rc;
}

namespace {

// The single-term query of one property index, kept and rebound per read; each id is handed
// over in place.
class KeptIndexReader : public IndexIdReader {
  public:
    explicit KeptIndexReader(Statement statement) : statement_(std::move(statement)) {}

    int read(std::string_view value, Visit visit, void* context) override {
        if (visit == nullptr ||
            value.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
            return kLocalDBStorageError;
        }
        std::lock_guard lock(mutex_);
        sqlite3_stmt* query = statement_.get();
        int rc = sqliteToStorageCode(sqlite3_bind_text(
            query, 1, value.data(), static_cast<int>(value.size()), SQLITE_STATIC));
        while (rc == 0 && (rc = statement_.step()) == 1) {
            auto const* id = reinterpret_cast<char const*>(sqlite3_column_text(query, 0));
            int size = sqlite3_column_bytes(query, 0);
            // A null id reads as the empty text, as the search's copies have it.
            visit(context, id != nullptr ? id : "", static_cast<unsigned>(size > 0 ? size : 0));
            rc = 0;
        }
        // The rows go with the reset; every read binds its own value before it steps.
        sqlite3_reset(query);
        return rc;
    }

  private:
    std::mutex mutex_;
    Statement statement_;
};

}  // namespace

std::unique_ptr<IndexIdReader> LocalDBStorage::openIndexReader(
    std::shared_ptr<IIndexIdentifier> const& index, int matchKind) {
    auto const* identifier = dynamic_cast<IndexIdentifier const*>(index.get());
    if (connection_ == nullptr || identifier == nullptr || isBuiltInIndex(*identifier)) {
        return nullptr;
    }
    // The text `search` runs for this one term without a limit.
    SearchTerm term;
    term.matchKind = static_cast<eMatchCriteria>(matchKind);
    term.index = index;
    std::string sql;
    std::vector<std::string> values;
    int next = 1;
    if (termQuery(2, term, next, sql, values) != 0) return nullptr;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(connection_, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK ||
        raw == nullptr) {
        sqlite3_finalize(raw);
        return nullptr;
    }
    return std::make_unique<KeptIndexReader>(Statement(nullptr, -1, raw));
}

// ---- moving the content ----

namespace {

namespace fs = boost::filesystem;

// The files that go along with the content, under the folder: those of the path payloads
// (under "res", named by their ids) and the manifest; 7 when one is missing.
int filesToCarry(fs::path const& directory, std::vector<std::string> const& pathIds,
                 std::vector<fs::path>& carried) {
    boost::system::error_code error;
    for (auto const& id : pathIds) {
        if (id.empty() || id.find('/') != std::string::npos || id == "." || id == ".." ||
            !fs::is_regular_file(directory / "res" / id, error)) {
            return kIoError;
        }
        carried.push_back(fs::path("res") / id);
    }
    fs::path const manifest = directory / "ManifestFile";
    bool const hasManifest = fs::exists(manifest, error);
    if (hasManifest && !fs::is_regular_file(manifest, error)) return kIoError;
    if (hasManifest) carried.emplace_back("ManifestFile");
    return 0;
}

// Puts the files into the target, each of them there before any is: 7 when one cannot be put
// there.
int carryFiles(CarriedFiles& files, std::vector<fs::path> const& carried) {
    for (fs::path const& relative : carried) {
        if (!files.carry(relative)) return kIoError;
    }
    return files.sync() ? 0 : kIoError;
}

// The names a database file renamed into another folder takes along, its logs first and the
// database last.
std::vector<fs::path> renamedWith(std::string const& database) {
    return {database + "-wal", database + "-journal", database};
}

// The target's database, its content copied over by a move cut short, gets its kept content
// back; a storage code.
int putContentBack(MoveNames const& names) {
    sqlite3* target = nullptr;
    int rc = openConnection(names.database(), SQLITE_OPEN_READWRITE, nullptr, target);
    if (rc != SQLITE_OK) return sqliteToStorageCode(rc);
    rc = KeptContent(names, nullptr).putBack(target);
    // The last connection: its log goes into the database as it closes.
    return sqlite3_close(target) == SQLITE_OK ? rc : kIoError;
}

// The connection's count of the commits other connections made to its main database, as
// "PRAGMA data_version" gives it; -1 when it cannot be read.
std::int64_t dataVersion(sqlite3* connection) {
    sqlite3_stmt* statement = nullptr;
    std::int64_t version = -1;
    if (sqlite3_prepare_v2(connection, "PRAGMA data_version", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        version = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    return version;
}

bool keepsLock(DBStorageConfig const& config) {
    eLockingMode mode = kLockingNormal;
    config.getLockingMode(mode);
    return mode == kLockingExclusive;
}

}  // namespace

int LocalDBStorage::openAgain(LocalDBStorage const& other,
                              std::shared_ptr<LocalDBStorage>& opened) {
    int rc = openAt(opened, other.path_.c_str(), other.name_, other.config_, kOpenReadWrite,
                    "QZCustomVfs", false);
    if (rc != 0) opened.reset();
    return rc;
}

namespace {

// The record of a move past its commit point says "committed"; false when it cannot be written.
bool sayCommitted(MoveNames const& names, MoveRecord const& record) {
    MoveRecord said = record;
    said.committed = true;
    // The record is written through the kept folder, which a move makes before its record.
    boost::system::error_code error;
    if (!fs::is_directory(names.keptFolder(), error))
        fs::create_directory(names.keptFolder(), error);
    return writeMoveRecord(names, said);
}

}  // namespace

int LocalDBStorage::finishMoveInto(boost::filesystem::path const& path) {
    MoveNames const names(path);
    if (!names.left()) return 0;
    FolderLock const lock(names.folder());
    bool finished = false;
    return finishLeftMove(names, finished);
}

int LocalDBStorage::finishLeftMove(MoveNames const& names, bool& finished) {
    finished = false;
    if (!names.left()) return 0;
    // What was set aside lies in a folder of the move's own, never reached through a link.
    boost::system::error_code error;
    fs::file_type const kept = fs::symlink_status(names.keptFolder(), error).type();
    if (kept != fs::directory_file && kept != fs::file_not_found) return kIoError;
    MoveRecord record;
    int const read = readMoveRecord(names, record);
    if (read < 0) return kIoError;
    finished = true;
    // No record: the move ended before it wrote one, and changed nothing but its kept folder,
    // which holds nothing the folder needs.
    if (read > 0) {
        removeMoveRecord(names);
        return 0;
    }
    std::int32_t databaseMark = 0;
    if (record.marked) {
        if (int rc = readDatabaseMark(names.database(), databaseMark); rc != 0) return rc;
    }
    bool const committed = record.pastCommitPoint(names, databaseMark);
    if (record.marked) {
        // The target's database took the marked copy in one transaction, or it did not: it
        // holds one content whole either way, with what other connections wrote into it since,
        // and nothing is put back over it. Once the move is kept, the mark goes; before it does,
        // the record says that the move took effect, so that an open cut after the mark went
        // still keeps the move. A mark whose record cannot say so stays: no record names it
        // once this one goes, which it does now.
        if (committed && (record.committed || sayCommitted(names, record)))
            unmarkDatabase(names.database(), nullptr, record.mark, record.version);
    } else if (!committed && !record.byRename && fs::exists(names.keptContent(), error)) {
        // A move that marked nothing may have copied into the target's database: the content
        // it held goes back.
        if (int rc = putContentBack(names); rc != 0) return rc;
    }
    return CarriedFiles::finish(names, record, committed) ? 0 : kIoError;
}

int LocalDBStorage::checkAlone() {
    // A connection in exclusive locking mode takes the file's exclusive lock at its first
    // access, in either journal mode: that fails (busy) while another connection has the file
    // open in the write-ahead log or is in a transaction on it. Closing it, the only
    // connection, writes the log into the database and removes it.
    sqlite3* probe = nullptr;
    int rc =
        openConnection(path_, SQLITE_OPEN_READWRITE, vfs_ ? vfs_->name.c_str() : nullptr, probe);
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(probe, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT",
                          nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(probe);
    if (rc != SQLITE_OK) return sqliteToStorageCode(rc);
    boost::system::error_code error;
    return fs::exists(path_.string() + "-wal", error) ? kIoError : 0;
}

int LocalDBStorage::copyDatabaseInto(LocalDBStorage& other, CarriedFiles& files,
                                     std::shared_ptr<IDBStorage>& opened) {
    if (connection_ == nullptr || other.connection_ == nullptr) return kCopyNotStarted;
    char const* fileSystem = other.vfs_ ? other.vfs_->name.c_str() : nullptr;
    // The copy over the other's database is one transaction of it, which brings the mark
    // along: a kill midway leaves that database as it was, and from its commit on, the
    // database itself tells that the move took effect, whatever other connections write into
    // it after. The record names the mark before the other's content is kept: a move cut short
    // with a mark recorded never puts that content back over the database.
    MarkedCopy copy(files.names(), fileSystem);
    if (int rc = copy.make(connection_, other.connection_); rc != 0) return rc;
    if (!files.expectMark(copy.mark(), copy.version())) return kIoError;
    // What other connections commit into the other's database from here on, the kept content
    // may lack.
    std::int64_t const beforeKept = dataVersion(other.connection_);
    KeptContent kept(files.names(), fileSystem);
    if (int rc = kept.take(other.connection_); rc != 0) return rc;
    if (int rc = copy.copyInto(other.connection_); rc != 0) return rc;
    int rc = files.commit(true) ? 0 : kIoError;
    bool sameConnection = true;
    if (rc == 0) {
        // The other storage stays open until its database opens again over the new content
        // (one that keeps its lock lets it go first), so that it can take its own content back.
        bool const letGo = keepsLock(other.config_);
        if (letGo) other.close();
        std::shared_ptr<LocalDBStorage> again;
        rc = openAgain(other, again);
        if (rc == 0) {
            // A mark that cannot go now stays unread: no record names it once the move is kept.
            unmarkDatabase(other.path_, again->connection_, copy.mark(), copy.version());
            opened = std::move(again);
            return 0;
        }
        if (letGo) {
            other.reopen();
            sameConnection = false;
        }
    }
    // The new content stays, with its files, where it cannot go back, where its going back
    // cannot be recorded first, or where another connection wrote into the database since its
    // content was kept: what that connection was told it wrote is not put back over.
    bool const othersWrote =
        !sameConnection || beforeKept < 0 || dataVersion(other.connection_) != beforeKept;
    if (othersWrote || !files.commit(false) || kept.putBack(other.connection_) != 0) files.leave();
    return rc;
}

int LocalDBStorage::renameDatabaseInto(LocalDBStorage& other, CarriedFiles& files,
                                       std::shared_ptr<IDBStorage>& opened) {
    other.close();
    if (other.connection_ != nullptr) return kLocalDBStorageError;
    std::vector<fs::path> const names = renamedWith(path_.filename().string());
    std::vector<fs::path> const otherNames = renamedWith(other.path_.filename().string());
    // The logs go first, so that no database lies beside another one's log; the database's
    // own rename is the step that moves the content.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!files.move(names[i], otherNames[i], i + 1 == names.size())) return kIoError;
    }
    // The new name is on disk before the files it needs leave the source.
    if (!syncFolder(other.getDirectory())) return kIoError;
    std::shared_ptr<LocalDBStorage> again;
    int rc = openAgain(other, again);
    if (rc == 0) opened = std::move(again);
    return rc;
}

int LocalDBStorage::moveContentTo(std::shared_ptr<IDBStorage>& target, int mode) {
    auto* other = dynamic_cast<LocalDBStorage*>(target.get());
    if (!target || target->getStorageType() != kLocalDBStorage || other == nullptr) {
        return kNotDatabase;
    }
    boost::system::error_code error;
    if (fs::equivalent(getDirectory(), other->getDirectory(), error)) return 0;
    bool staging = false;
    if (int rc = isStaging(staging); rc != 0) return rc;
    std::vector<std::string> pathIds;
    if (int rc = collect(4, {"path"}, pathIds); rc != 0) return rc;
    // A database file renamed while another connection has it open would leave that connection
    // writing it, through its log and the log's index in this folder, from the target's folder.
    if (mode == 0) {
        close();
        if (connection_ != nullptr) return kLocalDBStorageError;
        if (int rc = checkAlone(); rc != 0) {
            reopen();
            return rc;
        }
    }

    // No other move into the target, nor the finishing of one, runs meanwhile; one that an
    // earlier run left there is finished first, and the target's storage opened again over
    // what its folder then holds.
    FolderLock const lock(other->getDirectory());
    bool finished = false;
    int rc = finishLeftMove(MoveNames(other->path_), finished);
    if (rc == 0 && finished) {
        other->close();
        rc = other->reopen();
    }
    if (rc != 0) {
        if (mode == 0) reopen();
        return rc;
    }

    // The files go first and the database that names them last, so that the source stays
    // untouched until the target's database holds the content, and the target is whole from
    // then on; the source's files, and what the target held before, go only once the target
    // opens again over it. A failure on the way takes back what the target got, puts back what
    // it held, and leaves both storages open as they were. Before the first change the target
    // holds the record of all of it, so that its next open does the same after a kill.
    CarriedFiles files(getDirectory(), other->getDirectory(), other->path_);
    std::shared_ptr<IDBStorage> reopenedTarget;
    std::vector<fs::path> carried;
    rc = filesToCarry(getDirectory(), pathIds, carried);
    if (rc == 0) {
        std::vector<fs::path> const renamed =
            mode == 0 ? renamedWith(other->path_.filename().string()) : std::vector<fs::path>();
        rc = files.record(carried, renamed, path_) ? 0 : kIoError;
    }
    if (rc == 0) rc = carryFiles(files, carried);
    if (rc == 0) {
        rc = mode != 0 ? copyDatabaseInto(*other, files, reopenedTarget)
                       : renameDatabaseInto(*other, files, reopenedTarget);
    }
    if (rc != 0) {
        if (mode == 0) {
            files.takeBack();
            reopen();
            other->reopen();
        }
        return rc;
    }
    files.keep();
    other->close();
    target = std::move(reopenedTarget);
    close();
    if (connection_ != nullptr) return kLocalDBStorageError;
    std::shared_ptr<IDBStorage> reopened;
    if (int result = openAt(reopened, path_.c_str(), name_, config_, kOpenReadWrite | kOpenCreate,
                            "QZCustomVfs", false);
        result != 0) {
        return result;
    }
    return staging ? reopened->dropStaging() : 0;
}

}  // namespace qzsdk
