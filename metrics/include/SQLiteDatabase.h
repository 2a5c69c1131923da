// A small wrapper of one SQLite connection: statements run once or with one retry.
#pragma once

#include <sqlite3.h>

#include <string>

namespace pruvet::core::db {

class SQLiteDatabase {
  public:
    using Callback = void (*)(sqlite3_stmt* statement, void* context);

    // Opens the connection; the open's result code goes where `result` points (may be null).
    SQLiteDatabase(std::string path, int* result);
    ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    int openDb();
    int closeDb();
    int executeQuery(const std::string& sql, void* rowContext, Callback rowCallback,
                     void* bindContext, Callback bindCallback);
    // Runs the statement again on a new connection when it fails, unless it already handed
    // rows to the row callback: those would be handed over twice.
    int execute(const std::string& sql, void* rowContext, Callback rowCallback, void* bindContext,
                Callback bindCallback);
    int execute(const std::string& sql);
    int execute(const std::string& sql, Callback bindCallback, void* bindContext);
    int execute(const std::string& sql, void* rowContext, Callback rowCallback);

  private:
    const char* errorMessage() const;
    int runOnce(const std::string& sql, void* rowContext, Callback rowCallback, void* bindContext,
                Callback bindCallback, bool* rowsDelivered);

    sqlite3* db_ = nullptr;
    std::string path_;
};

}  // namespace pruvet::core::db
