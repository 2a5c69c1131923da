// Opening the registry database, creating or migrating its schema, and running statements.
#include <stdlib.h>
#include <string.h>

#include <testroot.h>

#include "reg_log.h"
#include "registry.h"

// The registry's own mask word; the host's definition takes its place when it exports one.
__attribute__((weak)) uint32_t g_vexo33_log_mask = 0;

namespace {

// One object of the schema: its kind and name as the engine lists them, and the statement that
// creates it.
struct SchemaObject {
    const char* type;
    const char* name;
    const char* sql;
};

const SchemaObject kSchema[] = {
    {"table", "interfaces",
     "CREATE TABLE interfaces ( interface TEXT PRIMARY KEY NOT NULL ON CONFLICT IGNORE );"},
    {"table", "handlerIds",
     "CREATE TABLE handlerIds ( handlerId TEXT PRIMARY KEY NOT NULL ON CONFLICT IGNORE );"},
    {"table", "properties",
     "CREATE TABLE properties ( handlerId TEXT NOT NULL REFERENCES handlerIds( handlerId ), name "
     "TEXT NOT NULL, value TEXT, PRIMARY KEY (handlerId, name) ON CONFLICT REPLACE );"},
    {"table", "mimetypes",
     "CREATE TABLE mimetypes ( ext TEXT COLLATE NOCASE PRIMARY KEY NOT NULL ON CONFLICT IGNORE, "
     "mimetype TEXT COLLATE NOCASE NOT NULL ON CONFLICT REPLACE );"},
    {"table", "extenstions",
     "CREATE TABLE extenstions ( ext TEXT COLLATE NOCASE NOT NULL ON CONFLICT REPLACE, mimetype "
     "TEXT COLLATE NOCASE PRIMARY KEY NOT NULL ON CONFLICT REPLACE );"},
    {"table", "associations",
     "CREATE TABLE associations ( handlerId TEXT NOT NULL REFERENCES handlerIds( handlerId ), "
     "interface TEXT NOT NULL REFERENCES interfaces( interface ), contentId TEXT NOT NULL, "
     "defaultAssoc TEXT, PRIMARY KEY (interface, contentId, handlerId) ON CONFLICT REPLACE);"},
    {"index", "assocIdx_content", "CREATE INDEX assocIdx_content ON associations (contentId);"},
};

constexpr size_t kObjectCount = sizeof kSchema / sizeof kSchema[0];

const char kVersionPragma[] = "PRAGMA user_version=2;";

// Reads the user version; 4 with the connection left open on failure.
int readVersion(sqlite3* db, int* version) {
    static const char sql[] = "PRAGMA user_version;";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        plog_error("dbutil:prepsql:err=%s,stmt=%s:cannot prepare sql cmd", sqlite3_errmsg(db), sql);
        return REG_SQL_FAILED;
    }
    int step = sqlite3_step(stmt);
    if (step != SQLITE_ROW) {
        plog_error(
            "dbutil:procsql:cannot get the db version since the result is empty : "
            "sqlite3_step error=%d ",
            step);
        sqlite3_finalize(stmt);
        return REG_SQL_FAILED;
    }
    *version = sqlite3_column_int(stmt, 0);
    step = sqlite3_step(stmt);
    if (step != SQLITE_DONE) {
        plog_error("dbutil:procsql:err=%s,stmt=%s:cannot perform sql cmd, sqlite3_step error=%d ",
                   sqlite3_errmsg(db), sql, step);
        sqlite3_finalize(stmt);
        return REG_SQL_FAILED;
    }
    sqlite3_finalize(stmt);
    return REG_OK;
}

// Whether the database holds the object (names compare as the engine compares them); 4 when the
// engine cannot tell.
int findObject(sqlite3* db, const SchemaObject& object, bool* present) {
    static const char sql[] =
        "SELECT 1 FROM sqlite_master WHERE type = ? AND name = ? COLLATE NOCASE;";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        plog_error("dbutil:prepsql:err=%s,stmt=%s:cannot prepare sql cmd", sqlite3_errmsg(db), sql);
        sqlite3_finalize(stmt);
        return REG_SQL_FAILED;
    }
    const char* const values[] = {object.type, object.name};
    for (int i = 0; i < 2; ++i) {
        if (sqlite3_bind_text(stmt, i + 1, values[i], -1, SQLITE_STATIC) != SQLITE_OK) {
            plog_error("dbutil:bindsql:err=%s,stmt=%s,index=%d:cannot bind sql value",
                       sqlite3_errmsg(db), sql, i);
            sqlite3_finalize(stmt);
            return REG_SQL_FAILED;
        }
    }
    const int step = sqlite3_step(stmt);
    int rc = REG_OK;
    if (step == SQLITE_ROW || step == SQLITE_DONE) {
        *present = step == SQLITE_ROW;
    } else {
        plog_error("dbutil:procsql:err=%s,stmt=%s:cannot perform sql cmd", sqlite3_errmsg(db), sql);
        rc = REG_SQL_FAILED;
    }
    sqlite3_finalize(stmt);
    return rc;
}

// What a database holds of the schema: its version and which of the objects it lacks.
struct SchemaState {
    int version = 0;
    bool missing[kObjectCount] = {};

    // A database of a later version is its writer's to complete; one of ours needs every object
    // and the current version.
    bool whole() const {
        if (version > REG_SCHEMA_VERSION) return true;
        if (version < REG_SCHEMA_VERSION) return false;
        for (bool lacks : missing)
            if (lacks) return false;
        return true;
    }
};

int readState(sqlite3* db, SchemaState* state) {
    if (readVersion(db, &state->version) != REG_OK) return REG_SQL_FAILED;
    for (size_t i = 0; i < kObjectCount; ++i) {
        bool present = false;
        if (findObject(db, kSchema[i], &present) != REG_OK) return REG_SQL_FAILED;
        state->missing[i] = !present;
    }
    return REG_OK;
}

// The open itself succeeded; what failed is the schema's creation or completion after it.
void openFailed(sqlite3* db) {
    plog_error("dbutil:dbopen:code=%d,err=%s:Cannot open database", SQLITE_OK, sqlite3_errmsg(db));
}

// Creates what the database lacks of the schema, in order, and stores the version last, all in
// one transaction. It holds the write lock from its start, so two connections completing the
// same database take turns and the second finds the first one's work whole.
int completeSchema(sqlite3* db) {
    int rc = PrvRegUtilProcessSqlCmd(db, "BEGIN IMMEDIATE;");
    if (rc != REG_OK) {
        openFailed(db);
        return rc;
    }
    SchemaState state;
    rc = readState(db, &state);
    if (rc == REG_OK && !state.whole()) {
        for (size_t i = 0; i < kObjectCount && rc == REG_OK; ++i)
            if (state.missing[i]) rc = PrvRegUtilProcessSqlCmd(db, kSchema[i].sql);
        if (rc == REG_OK) rc = PrvRegUtilProcessSqlCmd(db, kVersionPragma);
    }
    if (rc == REG_OK) rc = PrvRegUtilProcessSqlCmd(db, "COMMIT;");
    if (rc != REG_OK) {
        openFailed(db);
        PrvRegUtilProcessSqlCmd(db, "ROLLBACK TRANSACTION;");
    }
    return rc;
}

// A new database: references are enforced on this connection alone, then the schema is stored.
int createSchema(sqlite3* db) {
    if (PrvRegUtilProcessSqlCmd(db, "PRAGMA foreign_keys=ON;") != REG_OK) {
        openFailed(db);
        return REG_SQL_FAILED;
    }
    return completeSchema(db);
}

void freeHandle(RegHandle* handle) {
    free(handle->path);
    free(handle);
}

// An existing database: a whole one is left as it is; one that lacks tables, the index or the
// current version (an older registry, an empty file, a creation cut short) is completed.
int openExisting(RegHandle* reg, int legacy) {
    int rc = REG_OK;
    if (legacy) {
        static const char sql[] = "PRAGMA legacy_file_format=ON";
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(reg->db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            plog_error("dbutil:pragma:sqlite3error=%s(%d):sqlite3_prepare_v2 failed",
                       sqlite3_errmsg(reg->db), sqlite3_errcode(reg->db));
            rc = REG_SQL_FAILED;
        } else {
            sqlite3_step(stmt);
        }
        sqlite3_finalize(stmt);
    }
    SchemaState state;
    if (readState(reg->db, &state) != REG_OK) return REG_SQL_FAILED;
    if (rc != REG_OK || state.whole()) return rc;
    return completeSchema(reg->db);
}

// Opens an existing file for reading and writing. The engine falls back to reading alone when
// the file cannot be opened for writing, also when it did not exist at the first try and another
// process created it before the second: a read-only connection is opened once more.
int openForWriting(const char* path, sqlite3** db) {
    int open = sqlite3_open_v2(path, db, SQLITE_OPEN_READWRITE, nullptr);
    if (open == SQLITE_OK && sqlite3_db_readonly(*db, "main") == 1) {
        sqlite3_close(*db);
        *db = nullptr;
        open = sqlite3_open_v2(path, db, SQLITE_OPEN_READWRITE, nullptr);
    }
    return open;
}

// Closes a connection that failed to open whole and releases its handle.
void dropHandle(RegHandle* reg) {
    sqlite3_close(reg->db);
    freeHandle(reg);
}

}  // namespace

extern "C" int PrvRegUtilOpenDB(const char* path, RegHandle** out, int legacy) {
    if (!path || !out) return REG_NULL_PARAM;
    RegHandle* reg = static_cast<RegHandle*>(calloc(1, sizeof(RegHandle)));
    if (!reg) return REG_NO_MEMORY;
    reg->path = strdup(path);
    if (!reg->path || sqlite3_initialize() != SQLITE_OK) {
        freeHandle(reg);
        return REG_NO_MEMORY;
    }
    bool created = false;
    int open = openForWriting(path, &reg->db);
    if (open == SQLITE_CANTOPEN) {
        sqlite3_close(reg->db);
        reg->db = nullptr;
        open = sqlite3_open_v2(path, &reg->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (open != SQLITE_OK) plog_error("dbutil:dbcreate::Cannot open database");
        created = open == SQLITE_OK;
    }
    if (open != SQLITE_OK) {
        plog_error("dbutil:dbopen:code=%d,err=%s:Cannot open database", open,
                   reg->db ? sqlite3_errmsg(reg->db) : "out of memory");
        dropHandle(reg);
        return REG_OPEN_FAILED;
    }
    // Set before the first statement, so that every one of them waits out another process's
    // lock, the schema's creation and completion among them.
    if (sqlite3_busy_timeout(reg->db, 4000) != SQLITE_OK) {
        plog_error("dbutil:dbopen:code=%d,err=%s:Cannot set busy timeout", sqlite3_errcode(reg->db),
                   sqlite3_errmsg(reg->db));
        dropHandle(reg);
        return REG_OPEN_FAILED;
    }
    int rc = created ? createSchema(reg->db) : openExisting(reg, legacy);
    if (rc != REG_OK) {
        dropHandle(reg);
        return rc;
    }
    *out = reg;
    return REG_OK;
}

extern "C" int RegOpenRegistry(RegHandle** handle) {
    return PrvRegUtilOpenDB(qzDevicePath(REG_DEFAULT_PATH).c_str(), handle, 0);
}

extern "C" int RegOpenAltRegistry(const char* path, RegHandle** handle) {
    return PrvRegUtilOpenDB(path, handle, 0);
}

extern "C" int RegOpenLegacyAltRegistry(const char* path, RegHandle** handle) {
    return PrvRegUtilOpenDB(path, handle, 1);
}

extern "C" void RegCloseRegistry(RegHandle* handle) {
    if (!handle) return;
    sqlite3_close(handle->db);
    freeHandle(handle);
}

extern "C" int PrvRegUtilProcessSqlCmd(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        plog_error("dbutil:prepsql:err=%s,stmt=%s:cannot prepare sql cmd", sqlite3_errmsg(db), sql);
        sqlite3_finalize(stmt);
        return REG_SQL_FAILED;
    }
    int rc = REG_OK;
    if (sqlite3_step(stmt) != SQLITE_DONE) {
        plog_error("dbutil:procsql:err=%s,stmt=%s:cannot perform sql cmd", sqlite3_errmsg(db), sql);
        rc = REG_SQL_FAILED;
    }
    sqlite3_finalize(stmt);
    return rc;
}

namespace {

// Collects the first column of every row into a string list of at most the size limit.
int collect(sqlite3_stmt* stmt, RegStringList* list) {
    size_t size = 128;
    size_t used = 0;
    char* buffer = static_cast<char*>(malloc(size));
    if (!buffer) return REG_NO_MEMORY;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        size_t length = text ? strlen(text) : 0;
        size_t end = used + length + 1;
        if (end + 1 > REG_LIST_LIMIT) {
            free(buffer);
            return REG_NO_MEMORY;
        }
        if (end + 1 > size) {
            while (end + 1 > size) size *= 2;
            char* grown = static_cast<char*>(realloc(buffer, size));
            if (!grown) {
                free(buffer);
                return REG_NO_MEMORY;
            }
            buffer = grown;
        }
        if (length) memcpy(buffer + used, text, length);
        buffer[used + length] = '\0';
        used = end;
    }
    buffer[used] = '\0';
    if (used == 0) buffer[1] = '\0';
    *list = buffer;
    return REG_OK;
}

}  // namespace

extern "C" int PrvRegUtilExecBindV(sqlite3* db, const char* sql, int count, RegStringList* list,
                                   va_list args) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        plog_error("dbutil:prepsql:err=%s,stmt=%s:cannot prepare sql cmd", sqlite3_errmsg(db), sql);
        sqlite3_finalize(stmt);
        return REG_SQL_FAILED;
    }
    int rc = REG_OK;
    for (int i = 0; i < count && rc == REG_OK; ++i) {
        const char* text = va_arg(args, const char*);
        if (sqlite3_bind_text(stmt, i + 1, text, -1, SQLITE_STATIC) != SQLITE_OK) {
            plog_error("dbutil:bindsql:err=%s,stmt=%s,index=%d:cannot bind sql value",
                       sqlite3_errmsg(db), sql, i);
            rc = REG_SQL_FAILED;
        }
    }
    if (rc == REG_OK && list) {
        rc = collect(stmt, list);
    } else if (rc == REG_OK && sqlite3_step(stmt) != SQLITE_DONE) {
        plog_error("dbutil:procsql:err=%s,stmt=%s:cannot perform sql cmd", sqlite3_errmsg(db), sql);
        rc = REG_SQL_FAILED;
    }
    sqlite3_finalize(stmt);
    return rc;
}

extern "C" int PrvRegUtilExecBind(sqlite3* db, const char* sql, int count, RegStringList* list,
                                  ...) {
    va_list args;
    va_start(args, list);
    int rc = PrvRegUtilExecBindV(db, sql, count, list, args);
    va_end(args);
    return rc;
}
