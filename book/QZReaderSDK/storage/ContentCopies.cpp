// The copies of database content a move by copying makes in the target's kept folder, the
// mark of the moved content, and the connections and online backup they are made with.
#include "storage/ContentCopies.h"

#include <sys/random.h>

#include <boost/filesystem/operations.hpp>
#include <string>

#include "storage/DurableFile.h"
#include "storage/StatementCache.h"

namespace qzsdk {

namespace fs = boost::filesystem;

namespace {

constexpr int kStorageError = 3;
constexpr int kCopyCannotStart = 19;
constexpr int kFileError = 7;
// As long as a storage waits out another connection's hold on its file.
constexpr int kMarkWaitMs = 4000;

// What an earlier copy cut short left at the path, with the log and index of a copy of a
// database kept in the write-ahead log.
void removeCopyAt(fs::path const& path) {
    boost::system::error_code error;
    for (char const* companion : {"-wal", "-shm", "-journal", ""})
        fs::remove(path.string() + companion, error);
}

// A scratch database of the move's own: no log, nothing synced, since it is made again from
// the start whenever a move is.
int openScratch(fs::path const& path, int flags, char const* fileSystem, sqlite3*& connection) {
    int rc = openConnection(path, flags, fileSystem, connection);
    if (rc != SQLITE_OK) return sqliteToStorageCode(rc);
    if (sqlite3_exec(connection, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr,
                     nullptr, nullptr) == SQLITE_OK) {
        return 0;
    }
    sqlite3_close_v2(connection);
    connection = nullptr;
    return kStorageError;
}

// Runs one statement to its end; an SQLite code.
int run(sqlite3* connection, std::string const& sql) {
    return sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, nullptr);
}

// The connection's main database's user version; an SQLite code.
int userVersion(sqlite3* connection, std::int32_t& version) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(connection, "PRAGMA user_version", -1, &statement, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        version = sqlite3_column_int(statement, 0);
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        rc = SQLITE_ERROR;
    }
    sqlite3_finalize(statement);
    return rc;
}

// A positive number unlike either of two.
std::int32_t numberUnlike(std::int32_t one, std::int32_t other) {
    for (;;) {
        std::uint32_t drawn = 0;
        if (getrandom(&drawn, sizeof drawn, 0) != static_cast<ssize_t>(sizeof drawn)) ++drawn;
        auto const number = static_cast<std::int32_t>(drawn & 0x7fffffffu);
        if (number != 0 && number != one && number != other) return number;
    }
}

// Where the connection's database holds `mark`, gives it `version` instead, in one transaction
// that first waits for the file's write lock; an SQLite code.
int replaceMark(sqlite3* connection, std::int32_t mark, std::int32_t version) {
    int rc = run(connection, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return rc;
    std::int32_t found = 0;
    rc = userVersion(connection, found);
    if (rc == SQLITE_OK && found == mark)
        rc = run(connection, "PRAGMA user_version = " + std::to_string(version));
    if (rc == SQLITE_OK) rc = run(connection, "COMMIT");
    if (rc != SQLITE_OK) run(connection, "ROLLBACK");
    return rc;
}

}  // namespace

int openConnection(fs::path const& path, int flags, char const* fileSystem, sqlite3*& connection) {
    int rc = sqlite3_open_v2(path.c_str(), &connection, flags, fileSystem);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(connection);
        connection = nullptr;
    }
    return rc;
}

int backupInto(sqlite3* to, sqlite3* from) {
    if (to == nullptr || from == nullptr) return kCopyCannotStart;
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (backup == nullptr) return kCopyCannotStart;
    int stepped = sqlite3_backup_step(backup, -1);
    int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE)
        return sqliteToStorageCode(stepped == SQLITE_OK ? SQLITE_ERROR : stepped);
    return sqliteToStorageCode(finished);
}

int KeptContent::take(sqlite3* connection) {
    removeCopyAt(taking_);
    sqlite3* kept = nullptr;
    int rc = openScratch(taking_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, fileSystem_, kept);
    if (rc == 0) rc = backupInto(kept, connection);
    sqlite3_close_v2(kept);
    if (rc != 0) return rc;
    return moveFileDurably(taking_, path_) ? 0 : kFileError;
}

int KeptContent::putBack(sqlite3* connection) {
    sqlite3* kept = nullptr;
    int rc = openConnection(path_, SQLITE_OPEN_READONLY, fileSystem_, kept);
    int result = rc == SQLITE_OK ? backupInto(connection, kept) : sqliteToStorageCode(rc);
    sqlite3_close_v2(kept);
    return result;
}

MarkedCopy::~MarkedCopy() {
    sqlite3_close_v2(copy_);
}

int MarkedCopy::make(sqlite3* source, sqlite3* target) {
    std::int32_t targetVersion = 0;
    if (userVersion(source, version_) != SQLITE_OK ||
        userVersion(target, targetVersion) != SQLITE_OK)
        return kStorageError;
    mark_ = numberUnlike(version_, targetVersion);
    removeCopyAt(path_);
    int rc = openScratch(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, fileSystem_, copy_);
    if (rc == 0) rc = backupInto(copy_, source);
    if (rc == 0 && run(copy_, "PRAGMA user_version = " + std::to_string(mark_)) != SQLITE_OK)
        rc = kStorageError;
    return rc;
}

int MarkedCopy::copyInto(sqlite3* target) {
    return copy_ == nullptr ? kCopyCannotStart : backupInto(target, copy_);
}

int readDatabaseMark(fs::path const& database, std::int32_t& mark) {
    sqlite3* connection = nullptr;
    // Read and write: a log a copy cut short left is rolled back first.
    int rc = openConnection(database, SQLITE_OPEN_READWRITE, nullptr, connection);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(connection, kMarkWaitMs);
        rc = userVersion(connection, mark);
    }
    sqlite3_close_v2(connection);
    return sqliteToStorageCode(rc);
}

int unmarkDatabase(fs::path const& database, sqlite3* connection, std::int32_t mark,
                   std::int32_t version) {
    if (connection != nullptr) return sqliteToStorageCode(replaceMark(connection, mark, version));
    int rc = openConnection(database, SQLITE_OPEN_READWRITE, nullptr, connection);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(connection, kMarkWaitMs);
        rc = replaceMark(connection, mark, version);
    }
    sqlite3_close_v2(connection);
    return sqliteToStorageCode(rc);
}

}  // namespace qzsdk
