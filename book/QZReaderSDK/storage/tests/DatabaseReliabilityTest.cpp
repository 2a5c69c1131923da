// A database storage whose disk fails at any write or sync keeps either the state before an
// operation or the one after it, never a mix, and its file stays sound.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <boost/filesystem/operations.hpp>

#include "DatabaseFixtures.h"
#include "storage/LocalDBStorage.h"

namespace {

using namespace qzsdk;
using dbtest::FailingVfs;
using dbtest::fragment;

// Every row of the SQL's results as one text; the store is reopened as a writer would, so
// that a journal left by a failure is rolled back first.
std::string query(boost::filesystem::path const& file, char const* sql) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db, sql,
            [](void* text, int columns, char** values, char**) {
                auto& o = *static_cast<std::string*>(text);
                for (int c = 0; c < columns; ++c)
                    o += std::string(values[c] ? values[c] : "") + "|";
                o += "\n";
                return 0;
            },
            &out, nullptr);
    }
    sqlite3_close(db);
    return out;
}

// The fragments and properties of a store as one text.
std::string snapshot(boost::filesystem::path const& file) {
    return query(file,
                 "select id, payload_value from fragments order by id; select id, key, value from "
                 "fragment_properties order by id, key, value");
}

// Memory-backed when the machine has it: the test syncs a great deal.
boost::filesystem::path scratchBase() {
    boost::system::error_code error;
    return boost::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : "";
}

struct Operation {
    char const* name;
    void (*prepare)(IDBStorage&);
    int (*run)(IDBStorage&);
};

void putMany(IDBStorage& store, char const* prefix, int count) {
    for (int i = 0; i < count; ++i) {
        std::string id = std::string(prefix) + std::to_string(i);
        store.putFragment(fragment(id, std::string(1500, 'a' + i % 26), {{"child", "x"}}));
    }
}

Operation const kOperations[] = {
    {"put in one transaction", [](IDBStorage& s) { putMany(s, "old", 3); },
     [](IDBStorage& s) {
         if (int rc = s.beginTransaction(); rc != 0) return rc;
         for (int i = 0; i < 4; ++i) {
             std::string id = "new" + std::to_string(i);
             if (int rc = s.putFragment(fragment(id, std::string(3000, 'n'), {{"child", "old0"}}));
                 rc != 0) {
                 s.rollbackTransaction();
                 return rc;
             }
         }
         return s.commitTransaction();
     }},
    {"put with properties", [](IDBStorage& s) { putMany(s, "old", 2); },
     [](IDBStorage& s) {
         return s.putFragment(fragment("old0", std::string(5000, 'z'),
                                       {{"child", "a"}, {"child", "b"}, {"element_type", "t"}}));
     }},
    {"commit staging",
     [](IDBStorage& s) {
         putMany(s, "old", 3);
         s.beginStaging();
         putMany(s, "staged", 4);
         s.deleteFragment("old1");
     },
     [](IDBStorage& s) { return s.commitStaging(); }},
};

TEST(DatabaseReliabilityTest, EveryFailedWriteOrSyncLeavesTheOldStateOrTheNew) {
    FailingVfs::install();
    for (auto const& operation : kOperations) {
        // The states before and after, from a run without failures.
        std::string before, after;
        {
            dbtest::ScratchDir dir(scratchBase());
            std::shared_ptr<IDBStorage> store;
            ASSERT_EQ(LocalDBStorage::open(store, dir.path() / "book.vzb", "b", DBStorageConfig(),
                                           3, "QZCustomVfs"),
                      0);
            operation.prepare(*store);
            before = snapshot(dir.path() / "book.vzb");
            ASSERT_EQ(operation.run(*store), 0) << operation.name;
            store.reset();
            after = snapshot(dir.path() / "book.vzb");
            ASSERT_NE(before, after);
        }
        int failures = 0;
        for (int n = 1;; ++n) {
            dbtest::ScratchDir dir(scratchBase());
            auto file = dir.path() / "book.vzb";
            {
                std::shared_ptr<IDBStorage> store;
                ASSERT_EQ(
                    LocalDBStorage::open(store, file, "b", DBStorageConfig(), 3, "QZCustomVfs"), 0);
                operation.prepare(*store);
                FailingVfs::arm(n);
                int rc = operation.run(*store);
                int seen = FailingVfs::operations();
                store.reset();
                FailingVfs::disarm();
                if (seen < n) {
                    EXPECT_EQ(rc, 0);
                    break;
                }
                if (rc != 0) ++failures;
            }
            std::string state = snapshot(file);
            EXPECT_TRUE(state == before || state == after)
                << operation.name << ", failing at " << n << ":\n"
                << state;
            EXPECT_EQ(query(file, "pragma integrity_check"), "ok|\n") << operation.name << " " << n;
            ASSERT_LT(n, 500);
        }
        EXPECT_GT(failures, 0) << operation.name;
    }
    FailingVfs::uninstall();
}

// A commit that fails leaves no transaction open: the store takes a new one at once and the
// failed one's writes are gone.
TEST(DatabaseReliabilityTest, AFailedCommitIsRolledBack) {
    FailingVfs::install();
    dbtest::ScratchDir dir(scratchBase());
    std::shared_ptr<IDBStorage> store;
    ASSERT_EQ(LocalDBStorage::open(store, dir.path() / "book.vzb", "b", DBStorageConfig(), 3,
                                   "QZCustomVfs"),
              0);
    ASSERT_EQ(store->beginTransaction(), 0);
    ASSERT_EQ(store->putFragment(fragment("a", "1")), 0);
    FailingVfs::arm(1);  // the commit's first write or sync fails
    EXPECT_NE(store->commitTransaction(), 0);
    FailingVfs::disarm();
    std::shared_ptr<IFragment> found;
    EXPECT_EQ(store->getFragment("a", found), 14);
    EXPECT_EQ(store->beginTransaction(), 0);
    EXPECT_EQ(store->commitTransaction(), 0);
    store.reset();
    FailingVfs::uninstall();
}

}  // namespace
