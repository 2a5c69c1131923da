// Opening the registry database, creating or migrating its schema, and running statements.
#include <stdlib.h>
#include <string.h>

#include <testroot.h>

#include "reg_log.h"
#include "registry.h"

// The registry's own mask word; the host's definition takes its place when it exports one.
__attribute__((weak)) uint32_t g_vexo33_log_mask = 0;

namespace {

const char* const kSchema[] = {
    "CREATE TABLE interfaces ( interface TEXT PRIMARY KEY NOT NULL ON CONFLICT IGNORE );",
    "CREATE TABLE handlerIds ( handlerId TEXT PRIMARY KEY NOT NULL ON CONFLICT IGNORE );",
    "CREATE TABLE properties ( handlerId TEXT NOT NULL REFERENCES handlerIds( handlerId ), name "
    "TEXT NOT NULL, value TEXT, PRIMARY KEY (handlerId, name) ON CONFLICT REPLACE );",
    "CREATE TABLE mimetypes ( ext TEXT COLLATE NOCASE PRIMARY KEY NOT NULL ON CONFLICT IGNORE, "
    "mimetype TEXT COLLATE NOCASE NOT NULL ON CONFLICT REPLACE );",
    "CREATE TABLE extenstions ( ext TEXT COLLATE NOCASE NOT NULL ON CONFLICT REPLACE, mimetype "
    "TEXT COLLATE NOCASE PRIMARY KEY NOT NULL ON CONFLICT REPLACE );",
    "CREATE TABLE associations ( handlerId TEXT NOT NULL REFERENCES handlerIds( handlerId ), "
    "interface TEXT NOT NULL REFERENCES interfaces( interface ), contentId TEXT NOT NULL, "
    "defaultAssoc TEXT, PRIMARY KEY (interface, contentId, handlerId) ON CONFLICT REPLACE);",
    "CREATE INDEX assocIdx_content ON associations (contentId);",
};

const char kVersionPragma[] = "PRAGMA user_version=2;";

int createSchema(sqlite3* db) {
    int rc = PrvRegUtilProcessSqlCmd(db, "PRAGMA foreign_keys=ON;");
    if (rc == REG_OK) rc = PrvRegUtilProcessSqlCmd(db, kVersionPragma);
    for (const char* sql : kSchema) {
        if (rc != REG_OK) break;
        rc = PrvRegUtilProcessSqlCmd(db, sql);
    }
    return rc;
}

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

// Brings a version 1 database to version 2; the open succeeds either way.
void migrate(sqlite3* db) {
    int rc = PrvRegUtilProcessSqlCmd(db, "BEGIN;");
    if (rc != REG_OK) return;
    rc = PrvRegUtilProcessSqlCmd(db, kSchema[4]);
    if (rc == REG_OK) rc = PrvRegUtilProcessSqlCmd(db, kVersionPragma);
    if (rc == REG_OK) rc = PrvRegUtilProcessSqlCmd(db, "COMMIT;");
    if (rc != REG_OK) PrvRegUtilProcessSqlCmd(db, "ROLLBACK TRANSACTION;");
}

void freeHandle(RegHandle* handle) {
    free(handle->path);
    free(handle);
}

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
    int version = 0;
    if (readVersion(reg->db, &version) != REG_OK) return REG_SQL_FAILED;
    if (version <= 1) migrate(reg->db);
    return rc;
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
    int rc = REG_OK;
    int open = sqlite3_open_v2(path, &reg->db, SQLITE_OPEN_READWRITE, nullptr);
    if (open == SQLITE_CANTOPEN) {
        sqlite3_close(reg->db);
        reg->db = nullptr;
        open = sqlite3_open_v2(path, &reg->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (open != SQLITE_OK) {
            plog_error("dbutil:dbcreate::Cannot open database");
            rc = REG_OPEN_FAILED;
        } else {
            created = true;
            rc = createSchema(reg->db);
        }
    } else if (open != SQLITE_OK) {
        rc = REG_OPEN_FAILED;
    }
    if (rc != REG_OK) {
        plog_error("dbutil:dbopen:code=%d,err=%s:Cannot open database", open,
                   reg->db ? sqlite3_errmsg(reg->db) : "out of memory");
        sqlite3_close(reg->db);
        freeHandle(reg);
        return rc;
    }
    if (sqlite3_busy_timeout(reg->db, 4000) != SQLITE_OK) {
        plog_error("dbutil:dbopen:code=%d,err=%s:Cannot set busy timeout", sqlite3_errcode(reg->db),
                   sqlite3_errmsg(reg->db));
        sqlite3_close(reg->db);
        freeHandle(reg);
        return REG_OPEN_FAILED;
    }
    if (!created) {
        rc = openExisting(reg, legacy);
        if (rc != REG_OK) {
            sqlite3_close(reg->db);
            freeHandle(reg);
            return rc;
        }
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
