// The SQLite cache: records and sessions in a database file, batches bounded by running totals.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "DozoRodedirCache.h"
#include "SQLiteDatabase.h"

int64_t currentAppSessionId = 0;
int64_t currentReadingSessionId = 0;

namespace pruvet::dozorodedir {

struct GetRecordsOutput {
    std::unordered_map<int64_t, std::shared_ptr<AppSession>> appSessions{10};
    std::unordered_map<int64_t, std::shared_ptr<ReadingSession>> readingSessions{10};
    std::shared_ptr<std::vector<Record>> records = std::make_shared<std::vector<Record>>();
};

struct PutRecordBindings {
    std::string schemaName;
    uint32_t schemaVersion;
    int64_t appSessionId;
    int64_t readingSessionId;
    int64_t encodedSize;
    int64_t sequenceNumber;
    int64_t createdTimestamp;
    uint32_t priority;
    std::string record;
};

namespace {

using core::db::SQLiteDatabase;

const char* const kCreateRecords =
    "CREATE TABLE IF NOT EXISTS records(id                        INTEGER PRIMARY KEY         "
    ",schema_name               TEXT    NOT NULL            ,schema_version            TEXT    "
    "NOT NULL            ,app_session_id            INT     NOT NULL            "
    ",reading_session_id        INT                         ,encoded_size              INT     "
    "NOT NULL            ,sequence_number           INT     NOT NULL            "
    ",created_timestamp         INT     NOT NULL            ,priority                  INT     "
    "NOT NULL            ,record                    TEXT    NOT NULL            );";
const char* const kCreateAppSessions =
    "CREATE TABLE IF NOT EXISTS app_sessions(id                        INTEGER     PRIMARY KEY  "
    "   ,encoded_size              INT         NOT NULL        ,session                   TEXT "
    "       NOT NULL        );";
const char* const kCreateReadingSessions =
    "CREATE TABLE IF NOT EXISTS reading_sessions(id                        INTEGER     PRIMARY "
    "KEY     ,encoded_size              INT         NOT NULL        ,session                   "
    "TEXT        NOT NULL        );";
const char* const kInsertRecord =
    "INSERT INTO records(schema_name, schema_version, app_session_id, reading_session_id, "
    "encoded_size, sequence_number, created_timestamp, priority, record) VALUES(?, ?, ?, ?, ?, ?, "
    "?, ?, ?);";
// The oldest record always leads a batch, also when it alone is larger than the limit: else it
// would hold back every later upload.
const char* const kSelectBatch =
    "SELECT * FROM (SELECT    records.id,    records.schema_name,    records.schema_version,    "
    "records.encoded_size,    records.sequence_number,    records.created_timestamp,    "
    "records.record,    app_sessions.id,    app_sessions.session,    COALESCE(reading_sessions.id, "
    "0),    reading_sessions.session ,   SUM(COALESCE(records.encoded_size, 0) + "
    "COALESCE(app_sessions.encoded_size,0) + COALESCE(reading_sessions.encoded_size, 0)) OVER "
    "(ORDER BY records.id) AS total_encoded_size,    ROW_NUMBER() OVER (ORDER BY records.id) AS "
    "batch_position FROM records LEFT OUTER JOIN app_sessions on records.app_session_id = "
    "app_sessions.id LEFT OUTER JOIN reading_sessions on records.reading_session_id = "
    "reading_sessions.id ORDER BY records.priority, records.created_timestamp ASC ) WHERE "
    "total_encoded_size <= ?1 OR (?1 > 0 AND batch_position = 1);";
const char* const kPrune =
    "DELETE FROM records WHERE id IN (    SELECT id FROM (        SELECT            records.id "
    "AS id,            SUM(COALESCE(records.encoded_size, 0)) OVER (ORDER BY records.id) AS "
    "total_encoded_size        FROM records        ORDER BY records.priority, "
    "records.created_timestamp ASC    )    WHERE total_encoded_size <= ?);";
const char* const kDeleteStaleRecords = "DELETE FROM records WHERE created_timestamp <= ?;";
const char* const kDeleteStaleAppSessions =
    "DELETE FROM app_sessions WHERE id IN (  SELECT app_sessions.id  FROM app_sessions  LEFT JOIN "
    "records on app_sessions.id = records.app_session_id  WHERE records.id IS NULL AND "
    "app_sessions.id != ?);";
const char* const kDeleteStaleReadingSessions =
    "DELETE FROM reading_sessions WHERE id IN (  SELECT reading_sessions.id  FROM "
    "reading_sessions  LEFT JOIN records on reading_sessions.id = records.reading_session_id  "
    "WHERE records.id IS NULL AND reading_sessions.id != ?);";
const char* const kFileSize =
    "SELECT page_count * page_size as size FROM pragma_page_count(), pragma_page_size();";
const char* const kAppSessionsTable = "app_sessions";
const char* const kReadingSessionsTable = "reading_sessions";
constexpr int64_t kStaleAgeNs = 1209600000000000LL;  // 14 days

void bindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
}

void bindOneInteger(sqlite3_stmt* statement, void* context) {
    sqlite3_bind_int64(statement, 1, *static_cast<int64_t*>(context));
}

void readOneInteger(sqlite3_stmt* statement, void* context) {
    *static_cast<int64_t*>(context) = sqlite3_column_int64(statement, 0);
}

void bindRecord(sqlite3_stmt* statement, void* context) {
    auto* b = static_cast<PutRecordBindings*>(context);
    bindText(statement, 1, b->schemaName);
    sqlite3_bind_int64(statement, 2, b->schemaVersion);
    sqlite3_bind_int64(statement, 3, b->appSessionId);
    if (b->readingSessionId == 0)
        sqlite3_bind_null(statement, 4);
    else
        sqlite3_bind_int64(statement, 4, b->readingSessionId);
    sqlite3_bind_int64(statement, 5, b->encodedSize);
    sqlite3_bind_int64(statement, 6, b->sequenceNumber);
    sqlite3_bind_int64(statement, 7, b->createdTimestamp);
    sqlite3_bind_int64(statement, 8, b->priority);
    bindText(statement, 9, b->record);
}

void bindPutSession(sqlite3_stmt* statement, void* context) {
    auto* b = static_cast<SQLiteCache::PutSessionBindings*>(context);
    sqlite3_bind_int64(statement, 1, b->encodedSize);
    bindText(statement, 2, b->session);
}

void bindReplaceSession(sqlite3_stmt* statement, void* context) {
    auto* b = static_cast<SQLiteCache::ReplaceSessionBindings*>(context);
    sqlite3_bind_int64(statement, 1, b->sessionId);
    sqlite3_bind_int64(statement, 2, b->encodedSize);
    bindText(statement, 3, b->session);
}

const char* columnText(sqlite3_stmt* statement, int column) {
    return reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
}

// False for a text that is not JSON, including one nested deeper than the reader allows (which
// the reader reports by throwing).
bool parseStored(const char* text, Json::Value& out) {
    try {
        Json::Reader reader;
        return reader.parse(std::string(text), out, true);
    } catch (const Json::Exception&) {
        return false;
    }
}

// Finds or rebuilds one stored session of a batch; null (after its message) when it is unusable.
template <typename SessionT>
std::shared_ptr<SessionT> batchSession(std::unordered_map<int64_t, std::shared_ptr<SessionT>>& map,
                                       sqlite3_stmt* statement, int column, int64_t id,
                                       int64_t recordId, const char* kind) {
    auto found = map.find(id);
    if (found != map.end()) return found->second;
    const char* text = columnText(statement, column);
    if (!text) {
        fprintf(stderr, "DozoRodedirCache: records[%d] - %s session encoded value is null\n",
                static_cast<int>(recordId), kind[0] == 'a' ? "App" : "Reading");
        return nullptr;
    }
    Json::Value value;
    std::shared_ptr<SessionT> session;
    try {
        if (parseStored(text, value))
            session = std::make_shared<SessionT>(id, static_cast<int64_t>(strlen(text)), value);
    } catch (const Json::Exception&) {
        session.reset();  // an entry of the wrong kind: the row is skipped like a damaged one
    }
    if (!session) {
        fprintf(stderr, "DozoRodedirCache: records[%d] - Failed to deserialize the %s session\n",
                static_cast<int>(recordId), kind);
        return nullptr;
    }
    map.emplace(id, session);
    return session;
}

void readBatchRow(sqlite3_stmt* statement, void* context) {
    auto* out = static_cast<GetRecordsOutput*>(context);
    int64_t recordId = sqlite3_column_int64(statement, 0);
    int64_t appId = sqlite3_column_int64(statement, 7);
    int64_t readingId = sqlite3_column_int64(statement, 9);
    int rid = static_cast<int>(recordId);
    if (appId == 0) {
        fprintf(stderr, "DozoRodedirCache: records[%d] - Invalid app session ID of 0\n", rid);
        return;
    }
    auto app = batchSession(out->appSessions, statement, 8, appId, recordId, "app");
    if (!app) return;
    std::shared_ptr<ReadingSession> reading;
    if (readingId != 0) {
        reading = batchSession(out->readingSessions, statement, 10, readingId, recordId, "reading");
        if (!reading) return;
    }
    const char* text = columnText(statement, 6);
    if (!text) {
        fprintf(stderr, "DozoRodedirCache: records[%d] - Encoded record payload is null\n", rid);
        return;
    }
    const char* schema = columnText(statement, 1);
    if (!schema) {
        fprintf(stderr, "DozoRodedirCache: records[%d] - Schema name is null\n", rid);
        return;
    }
    auto fields = std::make_shared<Json::Value>();
    if (!parseStored(text, *fields)) {
        fprintf(stderr, "DozoRodedirCache: records[%d] - Failed to deserialize the record\n", rid);
        return;
    }
    out->records->emplace_back(
        app, reading, schema, static_cast<uint32_t>(sqlite3_column_int64(statement, 2)), fields,
        sqlite3_column_int64(statement, 4), sqlite3_column_int64(statement, 5),
        static_cast<uint64_t>(sqlite3_column_int64(statement, 3)), recordId);
}

// Only a file that cannot be opened or is damaged is replaced; a busy one is kept.
bool unusableDatabase(int openResult, int createResult) {
    if (openResult != SQLITE_OK) return true;
    int primary = createResult & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_CANTOPEN;
}

}  // namespace

SQLiteCache::SQLiteCache(std::string path, uint32_t maximumSize) : maximumSize_(maximumSize) {
    int openResult = SQLITE_OK;
    database_ = std::make_shared<SQLiteDatabase>(path, &openResult);
    int createResult = database_->execute(kCreateRecords);
    if (createResult != SQLITE_DONE && unusableDatabase(openResult, createResult))
        recreateCache(&path);
    init();
}

SQLiteCache::~SQLiteCache() = default;

void SQLiteCache::init() {
    database_->execute("PRAGMA auto_vacuum = 1;");
    database_->execute(kCreateRecords);
    database_->execute(kCreateAppSessions);
    database_->execute(kCreateReadingSessions);
}

void SQLiteCache::recreateCache(const std::string* path) {
    fprintf(stderr, "DozoRodedirCache: Cache is corrupted. Recreating the cache.\n");
    remove(path->c_str());
    auto fresh = std::make_shared<SQLiteDatabase>(*path, nullptr);
    database_.swap(fresh);
}

std::shared_ptr<std::vector<Record>> SQLiteCache::getRecords(uint32_t maximumBytes) {
    std::lock_guard lock(mutex_);
    GetRecordsOutput output;
    int64_t limit = maximumBytes;
    database_->execute(kSelectBatch, &output, readBatchRow, &limit, bindOneInteger);
    return output.records;
}

void SQLiteCache::putRecord(std::shared_ptr<Record> record) {
    if (!record) return;
    auto app = record->getAppSession();
    if (!app) {
        fprintf(stderr, "DozoRodedirCache: a record without an app session is not stored\n");
        return;
    }
    auto reading = record->getReadingSession();
    PutRecordBindings b{record->getSchemaName(),
                        record->getSchemaVersion(),
                        app->getInstanceId(),
                        reading ? reading->getInstanceId() : 0,
                        static_cast<int64_t>(record->getEncodedSize()),
                        record->getSequenceNumber(),
                        record->getCreatedTimestamp(),
                        0,
                        record->getPayloadString()};
    std::lock_guard lock(mutex_);
    database_->execute(kInsertRecord, bindRecord, &b);
}

void SQLiteCache::removeRecords(std::shared_ptr<std::vector<Record>> records) {
    if (!records) return;
    std::vector<int64_t> ids;
    ids.reserve(records->size());
    for (const Record& r : *records) ids.push_back(r.getInstanceId());
    std::lock_guard lock(mutex_);
    removeRows("records", &ids);
}

void SQLiteCache::removeRows(std::string table, std::vector<int64_t>* ids) {
    if (ids->empty()) return;
    std::string sql = "DELETE FROM " + table + " WHERE id IN (";
    for (size_t i = 0; i < ids->size(); ++i) {
        if (i > 0) sql += ", ";
        sql += std::to_string((*ids)[i]);
    }
    sql += ");";
    fprintf(stderr, "Delete Query: %s\n", sql.c_str());
    database_->execute(sql);
}

int64_t SQLiteCache::putSession(std::string table, PutSessionBindings* bindings) {
    database_->execute("INSERT INTO " + table + "(encoded_size, session) VALUES(?, ?);",
                       bindPutSession, bindings);
    int64_t id = 0;
    database_->execute("SELECT last_insert_rowid();", &id, readOneInteger);
    return id;
}

void SQLiteCache::replaceSession(std::string table, ReplaceSessionBindings* bindings) {
    database_->execute("REPLACE INTO " + table + "(id, encoded_size, session) VALUES(?, ?, ?);",
                       bindReplaceSession, bindings);
}

template <typename SessionT>
int64_t SQLiteCache::putSessionOf(const char* table, const std::shared_ptr<SessionT>& session) {
    if (!session) return 0;
    PutSessionBindings b{table, session->toJsonString(), session->getEncodedSize()};
    std::lock_guard lock(mutex_);
    return putSession(table, &b);
}

template <typename SessionT>
void SQLiteCache::replaceSessionOf(const char* table, const std::shared_ptr<SessionT>& session) {
    if (!session) return;
    ReplaceSessionBindings b{table, session->getInstanceId(), session->toJsonString(),
                             session->getEncodedSize()};
    std::lock_guard lock(mutex_);
    replaceSession(table, &b);
}

int64_t SQLiteCache::putAppSession(std::shared_ptr<AppSession> session) {
    return putSessionOf(kAppSessionsTable, session);
}

void SQLiteCache::replaceAppSession(std::shared_ptr<AppSession> session) {
    replaceSessionOf(kAppSessionsTable, session);
}

int64_t SQLiteCache::putReadingSession(std::shared_ptr<ReadingSession> session) {
    return putSessionOf(kReadingSessionsTable, session);
}

void SQLiteCache::replaceReadingSession(std::shared_ptr<ReadingSession> session) {
    replaceSessionOf(kReadingSessionsTable, session);
}

int32_t SQLiteCache::getSize() {
    std::lock_guard lock(mutex_);
    int64_t size = 0;
    database_->execute(kFileSize, &size, readOneInteger);
    return static_cast<int32_t>(size);
}

void SQLiteCache::clear() {
    std::lock_guard lock(mutex_);
    database_->execute("DELETE FROM records;");
    database_->execute("DELETE FROM app_sessions;");
    database_->execute("DELETE FROM reading_sessions;");
}

void SQLiteCache::prune(uint32_t bytes) {
    std::lock_guard lock(mutex_);
    int64_t amount = bytes;
    database_->execute(kPrune, bindOneInteger, &amount);
}

int64_t SQLiteCache::staleCutoff(int64_t nowNs) {
    return (nowNs - kStaleAgeNs) / 1000000;
}

void SQLiteCache::deleteStaleData() {
    std::lock_guard lock(mutex_);
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    int64_t cutoff = staleCutoff(static_cast<int64_t>(ns));
    int64_t appId = std::atomic_ref<int64_t>(currentAppSessionId).load();
    int64_t readingId = std::atomic_ref<int64_t>(currentReadingSessionId).load();
    database_->execute(kDeleteStaleRecords, bindOneInteger, &cutoff);
    database_->execute(kDeleteStaleAppSessions, bindOneInteger, &appId);
    database_->execute(kDeleteStaleReadingSessions, bindOneInteger, &readingId);
    database_->execute("VACUUM;");
}

}  // namespace pruvet::dozorodedir
