// Helpers of the cache tests: a scratch folder, records of chosen sizes, and direct SQL.
#pragma once

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "DozoRodedirCache.h"

namespace quickmetrics_testing {

class ScratchDir {
  public:
    ScratchDir() {
        char name[] = "/tmp/quickmetrics-XXXXXX";
        path_ = mkdtemp(name);
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// A session whose stored form is the real one but whose instance id is chosen.
inline std::shared_ptr<pruvet::dozorodedir::AppSession> appSessionWithId(int64_t id) {
    auto s = std::make_shared<pruvet::dozorodedir::AppSession>(
        pruvet::dozorodedir::AppSession::Builder().build());
    s->setInstanceId(id);
    return s;
}

inline std::shared_ptr<pruvet::dozorodedir::Record> sizedRecord(
    uint64_t encodedSize, std::shared_ptr<pruvet::dozorodedir::AppSession> app = nullptr,
    std::shared_ptr<pruvet::dozorodedir::ReadingSession> reading = nullptr,
    int64_t created = pruvet::dozorodedir::Record::getCurrentTimeInMilliseconds()) {
    auto fields = std::make_shared<Json::Value>(Json::objectValue);
    (*fields)["n"] = static_cast<Json::UInt64>(encodedSize);
    return std::make_shared<pruvet::dozorodedir::Record>(app, reading, "schema", 1, fields, 1,
                                                         created, encodedSize, 0);
}

// A second connection to a cache file, for setting rows up and looking at them.
class SqlFile {
  public:
    explicit SqlFile(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
    ~SqlFile() { sqlite3_close(db_); }
    SqlFile(const SqlFile&) = delete;
    SqlFile& operator=(const SqlFile&) = delete;
    int exec(const std::string& sql) {
        return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    }
    int64_t count(const std::string& sql) {
        int64_t n = -1;
        sqlite3_exec(
            db_, sql.c_str(),
            [](void* out, int, char** values, char**) {
                *static_cast<int64_t*>(out) = values[0] ? atoll(values[0]) : 0;
                return 0;
            },
            &n, nullptr);
        return n;
    }

  private:
    sqlite3* db_ = nullptr;
};

}  // namespace quickmetrics_testing
