// The cache of records and sessions between emission and upload, in memory or in SQLite.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DozoRodedirRecords.h"

// Cache ids of the current sessions (0: none); the publisher writes them, the SQLite cache
// keeps those sessions when it ages data out.
extern int64_t currentAppSessionId;
extern int64_t currentReadingSessionId;

namespace pruvet::core::db {
class SQLiteDatabase;
}

namespace pruvet::dozorodedir {

class DozoRodedirCache {
  public:
    virtual ~DozoRodedirCache() = default;
    // The oldest records within the limit; never null.
    virtual std::shared_ptr<std::vector<Record>> getRecords(uint32_t maximumBytes) = 0;
    virtual void putRecord(std::shared_ptr<Record> record) = 0;
    virtual void removeRecords(std::shared_ptr<std::vector<Record>> records) = 0;
    virtual int64_t putAppSession(std::shared_ptr<AppSession> session) = 0;
    virtual void replaceAppSession(std::shared_ptr<AppSession> session) = 0;
    virtual int64_t putReadingSession(std::shared_ptr<ReadingSession> session) = 0;
    virtual void replaceReadingSession(std::shared_ptr<ReadingSession> session) = 0;
    virtual int32_t getSize() = 0;
    virtual uint32_t getMaxSize() = 0;
    virtual void clear() = 0;
    virtual void prune(uint32_t bytes) = 0;
    virtual void deleteStaleData() = 0;
};

// Records only, in arrival order; a batch leaves the cache when it is handed out.
class MemoryCache : public DozoRodedirCache {
  public:
    explicit MemoryCache(uint32_t maximumSize);
    ~MemoryCache() override;

    std::shared_ptr<std::vector<Record>> getRecords(uint32_t maximumBytes) override;
    void putRecord(std::shared_ptr<Record> record) override;
    void removeRecords(std::shared_ptr<std::vector<Record>> records) override;
    int64_t putAppSession(std::shared_ptr<AppSession> session) override;
    void replaceAppSession(std::shared_ptr<AppSession> session) override;
    int64_t putReadingSession(std::shared_ptr<ReadingSession> session) override;
    void replaceReadingSession(std::shared_ptr<ReadingSession> session) override;
    int32_t getSize() override;
    uint32_t getMaxSize() override { return maximumSize_; }
    void clear() override;
    void prune(uint32_t bytes) override;
    void deleteStaleData() override {}

  private:
    uint32_t maximumSize_;
    int32_t currentSize_ = 0;
    std::mutex mutex_;
    std::deque<std::shared_ptr<Record>> records_;
};

// Records and sessions in a database file that outlives the process; a batch stays stored
// until it is removed after its upload.
class SQLiteCache : public DozoRodedirCache {
  public:
    struct PutSessionBindings {
        std::string tableName;
        std::string session;
        int64_t encodedSize;
    };
    struct ReplaceSessionBindings {
        std::string tableName;
        int64_t sessionId;
        std::string session;
        int64_t encodedSize;
    };

    SQLiteCache(std::string path, uint32_t maximumSize);
    ~SQLiteCache() override;

    std::shared_ptr<std::vector<Record>> getRecords(uint32_t maximumBytes) override;
    void putRecord(std::shared_ptr<Record> record) override;
    void removeRecords(std::shared_ptr<std::vector<Record>> records) override;
    int64_t putAppSession(std::shared_ptr<AppSession> session) override;
    void replaceAppSession(std::shared_ptr<AppSession> session) override;
    int64_t putReadingSession(std::shared_ptr<ReadingSession> session) override;
    void replaceReadingSession(std::shared_ptr<ReadingSession> session) override;
    int32_t getSize() override;
    uint32_t getMaxSize() override { return maximumSize_; }
    void clear() override;
    void prune(uint32_t bytes) override;
    void deleteStaleData() override;

    void init();
    void recreateCache(const std::string* path);
    // Records created at or before this time (ms) are stale when the clock reads `nowNs`.
    static int64_t staleCutoff(int64_t nowNs);

  private:
    int64_t putSession(std::string table, PutSessionBindings* bindings);
    void replaceSession(std::string table, ReplaceSessionBindings* bindings);
    void removeRows(std::string table, std::vector<int64_t>* ids);
    template <typename SessionT>
    int64_t putSessionOf(const char* table, const std::shared_ptr<SessionT>& session);
    template <typename SessionT>
    void replaceSessionOf(const char* table, const std::shared_ptr<SessionT>& session);

    uint32_t maximumSize_;
    std::mutex mutex_;
    std::shared_ptr<core::db::SQLiteDatabase> database_;
};

}  // namespace pruvet::dozorodedir
