// The SQLite connection wrapper: open, close, and statements with one retry on a new connection.
#include "SQLiteDatabase.h"

#include <cstdio>

namespace pruvet::core::db {

SQLiteDatabase::SQLiteDatabase(std::string path, int* result) : path_(std::move(path)) {
    int rc = openDb();
    if (result) *result = rc;
}

SQLiteDatabase::~SQLiteDatabase() {
    closeDb();
}

const char* SQLiteDatabase::errorMessage() const {
    return db_ ? sqlite3_errmsg(db_) : "no connection";
}

int SQLiteDatabase::openDb() {
    int rc = sqlite3_open(path_.c_str(), &db_);
    if (rc != SQLITE_OK)
        fprintf(stderr, "SQLiteDatabase failed to open a DB connection: %s\n", errorMessage());
    return rc;
}

// Forgets the handle, so that a later close or the destructor never closes it twice.
int SQLiteDatabase::closeDb() {
    int rc = sqlite3_close_v2(db_);
    db_ = nullptr;
    return rc;
}

int SQLiteDatabase::executeQuery(const std::string& sql, void* rowContext, Callback rowCallback,
                                 void* bindContext, Callback bindCallback) {
    bool rowsDelivered = false;
    return runOnce(sql, rowContext, rowCallback, bindContext, bindCallback, &rowsDelivered);
}

int SQLiteDatabase::runOnce(const std::string& sql, void* rowContext, Callback rowCallback,
                            void* bindContext, Callback bindCallback, bool* rowsDelivered) {
    sqlite3_stmt* statement = nullptr;
    int rc = db_ ? sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) : SQLITE_MISUSE;
    if (rc != SQLITE_OK) {
        fprintf(stderr, "SQLiteDatabase::executeQuery failed to prepare statement: %s\n",
                errorMessage());
        sqlite3_finalize(statement);
        return rc;
    }
    if (bindCallback && bindContext) bindCallback(statement, bindContext);
    rc = sqlite3_step(statement);
    if (rowCallback && rowContext) {
        while (rc == SQLITE_ROW) {
            rowCallback(statement, rowContext);
            *rowsDelivered = true;
            rc = sqlite3_step(statement);
        }
    }
    if (rc != SQLITE_DONE && rc != SQLITE_OK)
        fprintf(stderr, "SQLiteDatabase::executeQuery failed to execute statement: %d %s\n", rc,
                errorMessage());
    sqlite3_finalize(statement);
    return rc;
}

int SQLiteDatabase::execute(const std::string& sql, void* rowContext, Callback rowCallback,
                            void* bindContext, Callback bindCallback) {
    bool rowsDelivered = false;
    int rc = runOnce(sql, rowContext, rowCallback, bindContext, bindCallback, &rowsDelivered);
    if (rc == SQLITE_DONE || rowsDelivered) return rc;
    fprintf(stderr,
            "SQLiteDatabase::execute failed with result_code[%d] err_msg[%s], re-opening "
            "connection and retrying execution.",
            rc, errorMessage());
    closeDb();
    int open = openDb();
    if (open != SQLITE_OK) return open;
    return executeQuery(sql, rowContext, rowCallback, bindContext, bindCallback);
}

int SQLiteDatabase::execute(const std::string& sql) {
    return execute(sql, nullptr, nullptr, nullptr, nullptr);
}

int SQLiteDatabase::execute(const std::string& sql, Callback bindCallback, void* bindContext) {
    return execute(sql, nullptr, nullptr, bindContext, bindCallback);
}

int SQLiteDatabase::execute(const std::string& sql, void* rowContext, Callback rowCallback) {
    return execute(sql, rowContext, rowCallback, nullptr, nullptr);
}

}  // namespace pruvet::core::db
