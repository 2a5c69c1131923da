// Rows of a cache file with hostile contents: the batch reader takes what it can rebuild and
// skips the rest, and the connection stays usable.
#include <FuzzScratch.h>
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DozoRodedirCache.h"

using namespace pruvet::dozorodedir;

namespace {

// Fields of one input, split at line feeds: app session text, reading session text, record
// text, schema name; missing ones are NULL.
std::vector<std::string> splitFields(const uint8_t* data, size_t size, std::vector<bool>* present) {
    std::vector<std::string> fields(4);
    present->assign(4, false);
    size_t field = 0;
    (*present)[0] = size > 0;
    for (size_t i = 0; i < size && field < 4; ++i) {
        if (data[i] == '\n') {
            if (++field < 4) (*present)[field] = true;
            continue;
        }
        fields[field].push_back(static_cast<char>(data[i]));
    }
    return fields;
}

void bindField(sqlite3_stmt* st, int index, const std::string& text, bool present) {
    if (present)
        sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(st, index);
}

// The cache file of every input, emptied before each (its folder goes at exit).
struct FuzzFile {
    FuzzFile() : path(fuzzscratch::file("fmcache.db")) {
        if (path.empty()) abort();
        cache = std::make_unique<SQLiteCache>(path, 1000000);
        sqlite3_open(path.c_str(), &db);
    }
    ~FuzzFile() {
        sqlite3_close(db);
        cache.reset();
    }
    FuzzFile(const FuzzFile&) = delete;
    FuzzFile& operator=(const FuzzFile&) = delete;
    std::string path;
    std::unique_ptr<SQLiteCache> cache;
    sqlite3* db = nullptr;
};

void insertRow(sqlite3* db, const char* sql, const std::vector<std::string>& fields,
               const std::vector<bool>& present, std::initializer_list<int> which) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return;
    int index = 1;
    for (int f : which) bindField(st, index++, fields[f], present[f]);
    sqlite3_step(st);
    sqlite3_finalize(st);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile file;
    std::vector<bool> present;
    auto fields = splitFields(data, size, &present);
    file.cache->clear();
    sqlite3_exec(file.db, "DELETE FROM app_sessions; DELETE FROM reading_sessions;", nullptr,
                 nullptr, nullptr);
    insertRow(file.db, "INSERT INTO app_sessions(id, encoded_size, session) VALUES(1, 5, ?)",
              fields, present, {0});
    insertRow(file.db, "INSERT INTO reading_sessions(id, encoded_size, session) VALUES(1, 5, ?)",
              fields, present, {1});
    insertRow(file.db,
              "INSERT INTO records(schema_name, schema_version, app_session_id, "
              "reading_session_id, encoded_size, sequence_number, created_timestamp, priority, "
              "record) VALUES(?, 1, 1, 1, 10, 2, 3, 0, ?)",
              fields, present, {3, 2});
    auto batch = file.cache->getRecords(1000000);
    for (const Record& r : *batch) r.toJsonString();
    file.cache->removeRecords(batch);
    fuzzscratch::clearInput({"fmcache.db"});
    return 0;
}
