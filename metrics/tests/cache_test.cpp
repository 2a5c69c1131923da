// The memory and SQLite caches: batch and prune limits at the byte edges, sessions, ageing out,
// damaged files and failures inside a batch.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "SQLiteDatabase.h"
#include "cache_test_support.h"

namespace {

using namespace pruvet::dozorodedir;
using quickmetrics_testing::appSessionWithId;
using quickmetrics_testing::ScratchDir;
using quickmetrics_testing::sizedRecord;
using quickmetrics_testing::SqlFile;

struct LimitCase {
    uint32_t limit;
    size_t taken;
};

TEST(MemoryCacheLimits, BatchAndPruneAtTheByteEdges) {
    // A record is taken while the running total is below the limit.
    for (auto [limit, taken] : {LimitCase{0, 0}, {40, 1}, {41, 2}, {50, 2}, {80, 2}, {81, 3}}) {
        MemoryCache cache(1000);
        for (int i = 0; i < 3; ++i) cache.putRecord(sizedRecord(40));
        EXPECT_EQ(cache.getRecords(limit)->size(), taken) << limit;
        EXPECT_EQ(cache.getSize(), static_cast<int32_t>(40 * (3 - taken))) << limit;
    }
    for (auto [amount, removed] : {LimitCase{0, 0}, {40, 1}, {41, 2}, {80, 2}, {81, 3}}) {
        MemoryCache cache(1000);
        for (int i = 0; i < 3; ++i) cache.putRecord(sizedRecord(40));
        cache.prune(amount);
        EXPECT_EQ(cache.getSize(), static_cast<int32_t>(40 * (3 - removed))) << amount;
    }
}

TEST(MemoryCacheLimits, SessionsCountTowardTheBatchOnlyAndLargeRecordsLeaveAlone) {
    MemoryCache cache(10);
    auto app = appSessionWithId(1);
    uint32_t withSession = static_cast<uint32_t>(10 + app->getEncodedSize());
    cache.putRecord(sizedRecord(10, app));
    cache.putRecord(sizedRecord(10, app));
    EXPECT_EQ(cache.getSize(), 20);  // beyond the maximum, still stored
    EXPECT_EQ(cache.getRecords(withSession)->size(), 1u);
    cache.putRecord(sizedRecord(5000));
    EXPECT_EQ(cache.getRecords(1)->size(), 1u);  // the session record
    EXPECT_EQ(cache.getRecords(1)->size(), 1u);  // the large one, alone
    cache.putRecord(sizedRecord(7));
    cache.removeRecords(std::make_shared<std::vector<Record>>());
    cache.clear();
    EXPECT_EQ(cache.getSize(), 0);
    EXPECT_TRUE(cache.getRecords(100)->empty());
}

class SQLiteCacheTest : public ::testing::Test {
  protected:
    std::string path() const { return dir_.file("fmcache.db"); }
    // An app session row of a chosen stored size, so that sizes add up exactly.
    std::shared_ptr<AppSession> storedApp(SQLiteCache& cache, int64_t storedSize) {
        auto app = appSessionWithId(0);
        app->setInstanceId(cache.putAppSession(app));
        SqlFile(path()).exec(
            "UPDATE app_sessions SET encoded_size = " + std::to_string(storedSize) +
            " WHERE id = " + std::to_string(app->getInstanceId()));
        return app;
    }
    ScratchDir dir_;
};

TEST_F(SQLiteCacheTest, NewFileHoldsTheTablesAndReportsItsSize) {
    SQLiteCache cache(path(), 1000);
    SqlFile sql(path());
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), 3);
    int64_t pages = sql.count("PRAGMA page_count");
    int64_t pageSize = sql.count("PRAGMA page_size");
    EXPECT_EQ(cache.getSize(), pages * pageSize);
    EXPECT_GT(cache.getSize(), 0);
    EXPECT_EQ(cache.getMaxSize(), 1000u);
}

TEST_F(SQLiteCacheTest, BatchAndPruneAtTheByteEdges) {
    // The oldest record always leads a batch, so one larger than the limit cannot stall uploads.
    for (auto [limit, taken] : {LimitCase{80, 2}, {79, 1}, {39, 1}, {0, 0}, {120, 3}}) {
        ScratchDir dir;
        SQLiteCache cache(dir.file("c.db"), 100000);
        auto app = appSessionWithId(0);
        app->setInstanceId(cache.putAppSession(app));
        SqlFile(dir.file("c.db")).exec("UPDATE app_sessions SET encoded_size = 0");
        for (int i = 0; i < 3; ++i) cache.putRecord(sizedRecord(40, app));
        EXPECT_EQ(cache.getRecords(limit)->size(), taken) << limit;
    }
    for (auto [amount, removed] : {LimitCase{80, 2}, {79, 1}, {39, 0}, {120, 3}}) {
        ScratchDir dir;
        SQLiteCache cache(dir.file("c.db"), 100000);
        auto app = appSessionWithId(0);
        app->setInstanceId(cache.putAppSession(app));
        for (int i = 0; i < 3; ++i) cache.putRecord(sizedRecord(40, app));
        cache.prune(amount);
        EXPECT_EQ(SqlFile(dir.file("c.db")).count("SELECT COUNT(*) FROM records"),
                  static_cast<int64_t>(3 - removed))
            << amount;
    }
}

TEST_F(SQLiteCacheTest, SessionSizesCountForEveryRecordOfTheBatch) {
    SQLiteCache cache(path(), 100000);
    auto app = storedApp(cache, 30);
    cache.putRecord(sizedRecord(10, app));
    cache.putRecord(sizedRecord(10, app));
    EXPECT_EQ(cache.getRecords(79)->size(), 1u);
    auto both = cache.getRecords(80);
    ASSERT_EQ(both->size(), 2u);
    // Both records share one rebuilt session; a batch read deletes nothing.
    EXPECT_EQ((*both)[0].getAppSession(), (*both)[1].getAppSession());
    EXPECT_EQ((*both)[0].getAppSession()->getInstanceId(), app->getInstanceId());
    EXPECT_EQ(cache.getRecords(80)->size(), 2u);
    cache.prune(10);  // sessions do not count here
    EXPECT_EQ(cache.getRecords(1000)->size(), 1u);
}

TEST_F(SQLiteCacheTest, RemovingABatchAndReadingSessions) {
    SQLiteCache cache(path(), 100000);
    auto app = appSessionWithId(0);
    app->setInstanceId(cache.putAppSession(app));
    auto reading = std::make_shared<ReadingSession>(ReadingSession::Builder().setVodi("b").build());
    reading->setInstanceId(cache.putReadingSession(reading));
    cache.putRecord(sizedRecord(10, app));
    cache.putRecord(sizedRecord(10, app, reading));
    SqlFile sql(path());
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM records WHERE reading_session_id IS NULL"), 1);
    auto batch = cache.getRecords(100000);
    ASSERT_EQ(batch->size(), 2u);
    EXPECT_FALSE((*batch)[0].getReadingSession());
    ASSERT_TRUE((*batch)[1].getReadingSession());
    EXPECT_EQ((*batch)[1].getReadingSession()->getVodi(), "b");
    EXPECT_EQ((*batch)[1].getPayloadString(), "{\"n\":10}");

    sql.exec("DELETE FROM reading_sessions");
    EXPECT_FALSE((*cache.getRecords(100000))[1].getReadingSession());

    testing::internal::CaptureStderr();
    cache.removeRecords(std::make_shared<std::vector<Record>>());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    cache.removeRecords(batch);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Delete Query: DELETE FROM records WHERE id IN ("), std::string::npos);
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM records"), 0);
}

TEST_F(SQLiteCacheTest, StaleRecordsAndOrphanSessionsAgeOut) {
    EXPECT_EQ(SQLiteCache::staleCutoff(1209600000000000LL + 5999999), 5);
    EXPECT_EQ(SQLiteCache::staleCutoff(1209600000000000LL + 6000000), 6);

    SQLiteCache cache(path(), 100000);
    auto current = appSessionWithId(0);
    current->setInstanceId(cache.putAppSession(current));
    auto orphan = appSessionWithId(0);
    orphan->setInstanceId(cache.putAppSession(orphan));
    auto reading = std::make_shared<ReadingSession>(ReadingSession::Builder().build());
    reading->setInstanceId(cache.putReadingSession(reading));
    currentAppSessionId = current->getInstanceId();
    currentReadingSessionId = reading->getInstanceId();

    auto nowNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    int64_t cutoff = SQLiteCache::staleCutoff(nowNs);
    cache.putRecord(sizedRecord(10, orphan, nullptr, cutoff));         // at the cutoff: stale
    cache.putRecord(sizedRecord(10, orphan, nullptr, cutoff + 1000));  // newer: kept
    cache.deleteStaleData();
    SqlFile sql(path());
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM records"), 1);
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM app_sessions"), 2);  // current, and in use
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM reading_sessions"), 1);

    cache.clear();
    cache.deleteStaleData();
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM app_sessions"), 0);
    // The current session is written again under its id.
    cache.replaceAppSession(current);
    EXPECT_EQ(sql.count("SELECT id FROM app_sessions"), current->getInstanceId());
    currentAppSessionId = 0;
    currentReadingSessionId = 0;
}

TEST_F(SQLiteCacheTest, DamagedRowsAreSkippedAndTheBatchGoesOn) {
    SQLiteCache cache(path(), 100000);
    auto app = appSessionWithId(0);
    app->setInstanceId(cache.putAppSession(app));
    SqlFile sql(path());
    // A session text of the wrong shape, one that is not JSON, and a record without a session.
    sql.exec(
        "INSERT INTO app_sessions(id, encoded_size, session) VALUES(50, 1, '{\"payload\":[1]}')");
    sql.exec("INSERT INTO app_sessions(id, encoded_size, session) VALUES(51, 1, 'not json')");
    cache.putRecord(sizedRecord(10, appSessionWithId(50)));
    cache.putRecord(sizedRecord(10, appSessionWithId(51)));
    cache.putRecord(sizedRecord(10, appSessionWithId(77)));
    cache.putRecord(sizedRecord(10, app));
    testing::internal::CaptureStderr();
    auto batch = cache.getRecords(100000);
    std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(batch->size(), 1u);
    EXPECT_EQ((*batch)[0].getAppSession()->getInstanceId(), app->getInstanceId());
    EXPECT_NE(said.find("records[1] - Failed to deserialize the app session"), std::string::npos);
    EXPECT_NE(said.find("records[2] - Failed to deserialize the app session"), std::string::npos);
    EXPECT_NE(said.find("records[3] - Invalid app session ID of 0"), std::string::npos);
    EXPECT_EQ(cache.getRecords(100000)->size(), 1u);  // the connection stays usable
}

TEST_F(SQLiteCacheTest, RecordsNestedDeeperThanTheReaderAllowsAreSkipped) {
    SQLiteCache cache(path(), 100000);
    auto app = appSessionWithId(0);
    app->setInstanceId(cache.putAppSession(app));
    cache.putRecord(sizedRecord(10, app));
    cache.putRecord(sizedRecord(10, app));
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    SqlFile(path()).exec("UPDATE records SET record = '" + deep + "' WHERE id = 1");
    testing::internal::CaptureStderr();
    auto batch = cache.getRecords(100000);
    std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(batch->size(), 1u);
    EXPECT_NE(said.find("records[1] - Failed to deserialize the record"), std::string::npos);
}

TEST_F(SQLiteCacheTest, OnlyADamagedFileIsRecreated) {
    { std::ofstream(path()) << "this is not a database, only some text that is long enough"; }
    testing::internal::CaptureStderr();
    { SQLiteCache cache(path(), 1000); }
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "DozoRodedirCache: Cache is corrupted. Recreating the cache.\n"),
              std::string::npos);
    SqlFile sql(path());
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), 3);

    // A file another connection holds locked is busy, not damaged: its rows stay.
    sql.exec("INSERT INTO app_sessions(id, encoded_size, session) VALUES(5, 1, '{}')");
    sql.exec("BEGIN EXCLUSIVE");
    testing::internal::CaptureStderr();
    auto cache = std::make_unique<SQLiteCache>(path(), 1000);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("Cache is corrupted"), std::string::npos);
    sql.exec("COMMIT");
    EXPECT_EQ(sql.count("SELECT COUNT(*) FROM app_sessions"), 1);
}

TEST(SQLiteDatabaseRetry, RowsAlreadyHandedOverAreNotHandedOverAgain) {
    ScratchDir dir;
    int open = -1;
    pruvet::core::db::SQLiteDatabase db(dir.file("d.db"), &open);
    ASSERT_EQ(open, SQLITE_OK);
    int rows = 0;
    auto count = [](sqlite3_stmt*, void* n) { ++*static_cast<int*>(n); };
    testing::internal::CaptureStderr();
    int rc = db.execute("SELECT 1 UNION ALL SELECT abs(-9223372036854775808);", &rows, count);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(rc, SQLITE_DONE);
    EXPECT_EQ(rows, 1);
    // A statement that fails before any row is tried again once on a new connection.
    testing::internal::CaptureStderr();
    db.execute("SELECT * FROM missing_table;");
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("re-opening connection and retrying execution."), std::string::npos);
    EXPECT_EQ(db.execute("CREATE TABLE t(x);"), SQLITE_DONE);
}

TEST(SQLiteCacheUnopenable, WorksInFormWithoutItsFolder) {
    testing::internal::CaptureStderr();
    SQLiteCache cache("/nonexistent-folder-of-quickmetrics/fmcache.db", 1000);
    auto app = appSessionWithId(0);
    EXPECT_EQ(cache.putAppSession(app), 0);
    cache.putRecord(sizedRecord(10, app));
    EXPECT_EQ(cache.getSize(), 0);
    EXPECT_TRUE(cache.getRecords(1000)->empty());
    testing::internal::GetCapturedStderr();
}

}  // namespace
