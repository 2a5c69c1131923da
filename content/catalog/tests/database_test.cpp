// Database validation, the catalog swap of a profile switch, and the saved db_changed event.
#include <contentcatalog.h>
#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <sqlite3.h>
#include <syslogcap.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "TestWait.h"
#include "catalog_fixture.h"
#include "ccat_internal.h"

namespace {

// Each test gets a device root of its own and a CatalogContext filled in by hand, with no service
// started. Tests then judge the code by the files left under root_ and by the captured log lines.
class CatalogDatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = ccattest::makeDeviceRoot("");
        // context_ starts zeroed, which is not enough here: the locks need a proper init, and a
        // descriptor of 0 would be standard input, hence the -1 for none.
        pthread_rwlock_init(&context_.collatorLock, nullptr);
        pthread_rwlock_init(&context_.switchLock, nullptr);
        context_.notifyFd = -1;
        // With every bit of the mask set, informational lines are captured as well; several tests
        // match lines that begin with "I".
        g_vexo33_log_mask = 0xffffffffu;
        syslogcap::clear();
    }
    void TearDown() override {
        if (context_.collator) ucol_close(context_.collator);
        pthread_rwlock_destroy(&context_.collatorLock);
        pthread_rwlock_destroy(&context_.switchLock);
        ccattest::removeRoot(root_);
    }
    std::string live() const { return root_ + "/var/local/cc.db"; }
    // A catalog made by the init script, then changed by sql.
    void makeCatalog(const char* sql = "") {
        // A failed ASSERT in this helper ends only the helper, and the calling test goes on.
        ASSERT_EQ(run_init_lua_script(&context_, "/usr/lib/ccat/init.lua"), 0);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(live().c_str(), &db), SQLITE_OK);
        // The title index on Entries is ordered by the icu collation, so without it on this
        // connection SQLite would refuse an INSERT into that table.
        installICUCollator(db, &context_);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    std::string firstEntry(const std::string& path) {
        sqlite3* db = nullptr;
        std::string value = "<none>";
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT p_uuid FROM Entries", -1, &s, nullptr) ==
                    SQLITE_OK &&
                sqlite3_step(s) == SQLITE_ROW)
                value = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            // The statement has to go before the connection, since sqlite3_close refuses to close
            // while one is open.
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return value;
    }
    bool logged(const std::string& start) {
        // rfind from position 0 can match only at the start of the line, so the level letter has
        // to agree while the tail may vary.
        for (const auto& t : syslogcap::texts())
            if (t.rfind(start, 0) == 0) return true;
        return false;
    }
    std::string root_;
    CatalogContext context_{};
};

// A missing index is reported but not punished: dropping one of the eight logs got=7 and the
// catalog stays. A zero x_ok or an empty DBOK costs both the catalog and lastSyncTime.conf.
TEST_F(CatalogDatabaseTest, ValidationKeepsHealthyCatalogsAndDeletesBadOnes) {
    struct Case {
        const char* name;
        const char* sql;
        bool kept;
        const char* line;
    } cases[] = {
        {"healthy", "", true, "I validdb:success:db=/var/local/cc.db:"},
        {"x_ok zero", "UPDATE DBOK SET x_ok = 0", false, "C checkdbok:dbbad:x_ok=0:"},
        {"no DBOK row", "DELETE FROM DBOK", false, "C checkdbok:nodbok::"},
        {"seven indexes", "DROP INDEX EntriesArchived", true,
         "C checkDBIndexHealthy:INCORRECT_INDEXES_ON_ENTRIES:expected=8,got=7:"},
    };
    for (const auto& c : cases) {
        // A case that keeps its catalog would otherwise hand its changes on to the next one.
        unlink(live().c_str());
        makeCatalog(c.sql);
        ccattest::writeFile(root_ + "/var/local/archive/lastSyncTime.conf", "1");
        // Cleared after the catalog is made, so that the line looked for comes from the
        // validation.
        syslogcap::clear();
        ccat::validateDatabase(&context_, ccat::Database::Catalog);
        EXPECT_EQ(access(live().c_str(), F_OK) == 0, c.kept) << c.name;
        EXPECT_EQ(access((root_ + "/var/local/archive/lastSyncTime.conf").c_str(), F_OK) == 0,
                  c.kept)
            << c.name;
        EXPECT_TRUE(logged(c.line)) << c.name;
    }
}

TEST_F(CatalogDatabaseTest, ABadContentManagerDatabaseCostsTheCatalogToo) {
    makeCatalog();
    // 2048 bytes of 'z' lack the SQLite header, so the file cannot be read as a database. The
    // catalog beside it is healthy and is deleted all the same.
    ccattest::writeFile(root_ + "/var/local/dcm.db", std::string(2048, 'z'));
    ccat::validateDatabase(&context_, ccat::Database::DeviceContentManager);
    EXPECT_NE(access((root_ + "/var/local/dcm.db").c_str(), F_OK), 0);
    EXPECT_NE(access(live().c_str(), F_OK), 0);
}

TEST_F(CatalogDatabaseTest, SwitchRestoresBothFilesWhenTheInitScriptFails) {
    const std::string aside = root_ + "/var/local/cc/aside.db";
    const std::string fresh = root_ + "/var/local/cc/new.db";
    ccattest::makeDirs(root_ + "/var/local/cc");
    // makeCatalog writes only to the live path, so the incoming catalog is built there first and
    // moved away before the outgoing one is made.
    makeCatalog("INSERT INTO Entries ( p_uuid ) VALUES ( 'new' )");
    ASSERT_EQ(rename(live().c_str(), fresh.c_str()), 0);
    makeCatalog("INSERT INTO Entries ( p_uuid ) VALUES ( 'old' )");
    // The script is broken only now because makeCatalog runs it too.
    ccattest::writeFile(root_ + "/usr/lib/ccat/init.lua", "error('broken')\n");
    // The profile in force is the process's: whatever an earlier test left, it stays.
    bool wasSet = false;
    const std::string before = ccat::activeProfile(&wasSet);
    EXPECT_EQ(re_init_db_data(&context_, aside.c_str(), fresh.c_str(), "p2"), 1);
    EXPECT_EQ(firstEntry(live()), "old");
    EXPECT_EQ(firstEntry(fresh), "new");
    bool isSet = false;
    EXPECT_EQ(ccat::activeProfile(&isSet), before);
    EXPECT_EQ(isSet, wasSet);
    // Without a live catalog nothing moves.
    unlink(live().c_str());
    EXPECT_EQ(re_init_db_data(&context_, aside.c_str(), fresh.c_str(), "p2"), 1);
    EXPECT_EQ(firstEntry(fresh), "new");
}

// The "db_changed" script global and the event sent after the framework has started.
class DbChangedTest : public CatalogDatabaseTest {
  protected:
    // The base comes first, as the script needs the root to be written to and the VM is created on
    // context_.
    void SetUp() override {
        CatalogDatabaseTest::SetUp();
        ccattest::writeFile(root_ + "/usr/lib/ccat/probe.lua", "return\n");
        vm_ = ccat::createScriptVm("/usr/lib/ccat/probe.lua", &context_, nullptr, "/a", "/b");
        ASSERT_NE(vm_, nullptr);
        makeCatalog();
    }
    void TearDown() override {
        // The VM was given context_, so it is closed before the base destroys the locks in it.
        lua_close(vm_);
        CatalogDatabaseTest::TearDown();
    }
    // The saved event is the number, a space and a line break, then the metadata, as in "2
    // \nmeta".
    std::string saved() {
        return ccattest::readFile(root_ + "/var/local/java/prefs/db_changed_event_params");
    }
    lua_State* vm_ = nullptr;
};

struct Received {
    int value = -1;
    std::string metadata;
    // Seeing count above 0 guarantees that the test thread also sees the plain value and metadata
    // written before it.
    std::atomic<int> count{0};  // counted last, on the messaging thread
};

void onDbChanged(SipcHandleStruct*, const char*, SipcEventHandleStruct* event, void* data) {
    auto* r = static_cast<Received*>(data);
    const char* text = nullptr;
    SipcGetIntParam(event, &r->value);
    SipcGetStringParam(event, &text);
    r->metadata = text ? text : "";
    ++r->count;
}

TEST_F(DbChangedTest, SavedEventIsSentOnceAfterFrameworkStarted) {
    ASSERT_EQ(luaL_dostring(vm_, "db_changed('x', '{\"reason\":\"icu_update\"}', 1)"), 0);
    EXPECT_EQ(saved(), "1 \n{\"reason\":\"icu_update\"}");
    EXPECT_TRUE(logged("I reindex icu:::"));
    // With g_switching at 1 the call is saved as 2, where the one before was saved as 1. It
    // replaces that event, so a single one is waiting.
    ccat::g_switching.store(1);
    ASSERT_EQ(luaL_dostring(vm_, "db_changed('x', 'meta', 1)"), 0);
    ccat::g_switching.store(0);
    EXPECT_EQ(saved(), "2 \nmeta");

    // The event goes out on the handle given, the service's own in the catalog; a name of the
    // test's own keeps the service a test of this process may run out of the way.
    SipcHandleStruct* ccat = SipcOpen("com.vexo33.dbchangedsender");
    SipcHandleStruct* peer = SipcOpen("com.vexo33.dbpeer");
    ASSERT_NE(ccat, nullptr);
    Received received;
    ASSERT_EQ(
        SipcSubscribeExt(peer, "com.vexo33.dbchangedsender", "db_changed", onDbChanged, &received),
        0u);
    ccat::onFrameworkStarted(ccat, "FrameworkStarted", nullptr, ccat);
    // A timeout is not checked here, as count would then still be 0 and fail the next expectation.
    testwait::until([&] { return received.count.load() > 0; });
    EXPECT_EQ(received.count.load(), 1);
    EXPECT_EQ(received.value, 2);
    EXPECT_EQ(received.metadata, "meta");
    // Sending removes the file, so the second start below has nothing to send and only logs that.
    EXPECT_NE(access((root_ + "/var/local/java/prefs/db_changed_event_params").c_str(), F_OK), 0);
    syslogcap::clear();
    ccat::onFrameworkStarted(ccat, "FrameworkStarted", nullptr, ccat);
    EXPECT_TRUE(logged("I No need to send db_changed event:::"));
    // The subscriber is closed while received still exists, because its callback writes there.
    SipcClose(peer);
    SipcClose(ccat);
}

TEST_F(DbChangedTest, ScanEventsSetTheDelay) {
    ccat::ChangeNotifier notifier;
    ccat::onScannerEvent(nullptr, "fullScanStart", nullptr, &notifier);
    EXPECT_EQ(notifier.delaySeconds.load(), 10);
    // The unknown event is sent while the delay is 10, not 3, so a handler that treated it like
    // the end of a scan would be noticed.
    ccat::onScannerEvent(nullptr, "other", nullptr, &notifier);
    EXPECT_EQ(notifier.delaySeconds.load(), 10);
    ccat::onScannerEvent(nullptr, "fullScanFinish", nullptr, &notifier);
    EXPECT_EQ(notifier.delaySeconds.load(), 3);
}

}  // namespace
