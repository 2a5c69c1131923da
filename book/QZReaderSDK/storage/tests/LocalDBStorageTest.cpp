// The SQLite database storage: its settings, its file system, note fragments, fragments and
// properties, staging, transactions, dependencies, indexes, searches and moves; the tables
// are inspected with the sqlite3 tool; moves that fail or are killed at every change they make.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <boost/filesystem/operations.hpp>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "DatabaseFixtures.h"
#include "TestKillAtChange.h"
#include "search/IndexIdentifier.h"
#include "storage/CustomVfs.h"
#include "storage/DBStorageConfig.h"
#include "storage/LocalDBStorage.h"
#include "storage/NoteFragment.h"
#include "storage/SearchTerm.h"

namespace {

using namespace qzsdk;
using dbtest::cli;
using dbtest::fragment;
using dbtest::read;
using Ids = std::vector<std::string>;

std::vector<std::string> queries(DBStorageConfig const& config, int& rc) {
    std::vector<std::string> out;
    rc = DBStorageConfigQueryGenerator(config).getQueries(out);
    return out;
}

TEST(DBStorageConfigTest, QueriesFollowTheSettings) {
    int rc = -1;
    DBStorageConfig config;
    EXPECT_EQ(queries(config, rc), (Ids{"PRAGMA synchronous = 2", "PRAGMA journal_mode = TRUNCATE",
                                        "PRAGMA locking_mode=NORMAL"}));
    EXPECT_EQ(rc, 0);
    config.setJournalMode(kJournalWal);
    EXPECT_EQ(queries(config, rc).back(), "PRAGMA wal_autocheckpoint=16384");
    config.setAutoWalCheckpoint(-1);
    EXPECT_EQ(queries(config, rc).back(), "PRAGMA wal_autocheckpoint=-1");
    std::string text = "kept";
    EXPECT_EQ(DBStorageConfigQueryGenerator(DBStorageConfig()).getWalAutoCheckpointQuery(text), 3);
    EXPECT_EQ(text, "kept");

    DBStorageConfig bad;
    bad.setSynchronousMode(static_cast<eSynchronousMode>(3));
    EXPECT_TRUE(queries(bad, rc).empty());
    EXPECT_EQ(rc, 10);
    DBStorageConfig badLock;
    badLock.setLockingMode(static_cast<eLockingMode>(2));
    EXPECT_EQ(queries(badLock, rc).size(), 2u);
    EXPECT_EQ(rc, 10);
}

// A connection that asks for a map size reads through the wrapper, whose map calls go to the
// default file system's (they were once claimed without being there, and the read crashed).
TEST(CustomVfsTest, AMapSizeAskedForStillReadsThroughTheWrapper) {
    dbtest::ScratchDir dir;
    std::shared_ptr<qz_custom_vfs> vfs;
    ASSERT_EQ(registerCustomVfs("QZCustomVfs", vfs), SQLITE_OK);
    sqlite3* db = nullptr;
    std::string const path = (dir.path() / "m.db").string();
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              vfs->name.c_str()),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "pragma mmap_size = 1048576; create table t(x); insert into t "
                           "values(randomblob(9000)); insert into t values(7)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, vfs->name.c_str()),
              SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_exec(db, "pragma mmap_size = 1048576", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_prepare_v2(db, "select count(*), sum(length(x)) from t", -1, &count, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 2);
    EXPECT_EQ(sqlite3_column_int(count, 1), 9001);
    sqlite3_finalize(count);
    sqlite3_close(db);
    EXPECT_EQ(unregisterCustomVfs(*vfs), SQLITE_OK);
}

TEST(CustomVfsTest, EachRegistrationHasItsOwnNameAndTagsItsFiles) {
    dbtest::ScratchDir dir;
    std::shared_ptr<qz_custom_vfs> a, b;
    ASSERT_EQ(registerCustomVfs("QZCustomVfs", a), SQLITE_OK);
    ASSERT_EQ(registerCustomVfs("QZCustomVfs", b), SQLITE_OK);
    EXPECT_NE(a->name, b->name);
    EXPECT_EQ(a->name.rfind("QZCustomVfs_", 0), 0u);
    EXPECT_NE(sqlite3_vfs_find(nullptr), a->vfs);

    sqlite3* db = nullptr;
    std::string path = (dir.path() / "t.db").string();
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              a->name.c_str()),
              SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db, "create table t(x); insert into t values(1)", nullptr, nullptr, nullptr),
        SQLITE_OK);
    char* name = nullptr;
    ASSERT_EQ(sqlite3_file_control(db, "main", SQLITE_FCNTL_VFSNAME, &name), SQLITE_OK);
    std::string expected = "vfstrace." + a->name + "/" + sqlite3_vfs_find(nullptr)->zName;
    EXPECT_EQ(std::string(name), expected);
    sqlite3_free(name);
    // A temporary table's file has no name.
    EXPECT_EQ(sqlite3_exec(db, "create temp table u(y); insert into u values(2)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(unregisterCustomVfs(*a), SQLITE_OK);
    EXPECT_EQ(unregisterCustomVfs(*b), SQLITE_OK);
    EXPECT_EQ(sqlite3_vfs_find(a->name.c_str()), nullptr);
}

TEST(NoteFragmentTest, PropertiesPayloadsAndStreams) {
    NoteFragment note("a", nullptr);
    EXPECT_FALSE(note.getProperties());
    note.addProperty(nullptr);
    EXPECT_FALSE(note.getProperties());
    note.addProperty(std::make_shared<NoteFragmentProperty>("k", "v"));
    note.addProperty(std::make_shared<NoteFragmentProperty>("k", "v"));
    ASSERT_TRUE(note.getProperties());
    EXPECT_EQ(note.getProperties()->size(), 2u);

    std::shared_ptr<IPayload> empty;
    makeBufferPayload(empty, nullptr, 0, 5);
    EXPECT_EQ(empty->getData(), nullptr);
    EXPECT_EQ(empty->getSize(), 0u);
    EXPECT_EQ(empty->getKind(), 5);
    std::shared_ptr<IPayload> vector;
    makeVectorPayload(vector, nullptr);
    EXPECT_EQ(vector->getSize(), 0u);
    EXPECT_EQ(vector->getKind(), 0);

    auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{'x', 'y'});
    makeVectorPayload(vector, bytes);
    std::shared_ptr<qzio::__ISimpleIStream> stream =
        std::make_shared<__SimpleIStream_NotePayload_Buffer>(vector);
    vector.reset();
    bytes.reset();  // the stream keeps the payload, which keeps the bytes
    unsigned char out[4] = {};
    int error = 7;
    EXPECT_EQ(stream->readBytes(out, 4, error), 2u);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(out[1], 'y');
    EXPECT_FALSE(stream->isCloneable());
    std::shared_ptr<qzio::__ISimpleIStream> copy = stream;
    EXPECT_EQ(stream->clone(copy), 1);
    EXPECT_FALSE(copy);
}

class LocalDBStorageTest : public ::testing::Test {
  protected:
    void SetUp() override { open(kOpenReadWrite | kOpenCreate); }
    void open(unsigned flags) {
        store_.reset();
        ASSERT_EQ(
            LocalDBStorage::open(store_, file(), "book", DBStorageConfig(), flags, "QZCustomVfs"),
            0);
    }
    boost::filesystem::path file() const { return dir_.path() / "book.vzb"; }
    std::string sql(std::string const& text) const { return cli(file(), text); }
    std::shared_ptr<IIndexIdentifier> index(std::string ns, std::string name,
                                            std::string property = "headword") {
        return std::make_shared<IndexIdentifier>(ns, name, property);
    }

    dbtest::ScratchDir dir_;
    std::shared_ptr<IDBStorage> store_;
};

TEST_F(LocalDBStorageTest, ANewStoreHoldsTheSchemaAndNothingElse) {
    EXPECT_EQ(read(*store_, "x"), "<14>");
    Ids ids;
    EXPECT_EQ(store_->getFragmentIds(ids), 0);
    EXPECT_TRUE(ids.empty());
    std::vector<std::pair<std::string, int>> capabilities;
    EXPECT_EQ(store_->readCapabilities(capabilities), 0);
    EXPECT_TRUE(capabilities.empty());
    EXPECT_EQ(sql("select name from sqlite_master where type='table' order by name"),
              "capabilities\nfragment_properties\nfragments\n");
    std::unordered_map<std::string, std::list<std::string>> info{{"storage_type", {"mine"}}};
    EXPECT_EQ(store_->getStorageInfo(info), 0);
    EXPECT_EQ(info["storage_type"], std::list<std::string>{"mine"});
    EXPECT_EQ(info["digital_content_name"], std::list<std::string>{"book.vzb"});
}

// A payload reader keeps its query across reads: each read sees its own fragment's bytes and
// kind, a fragment written after the reader opened is read too, and a missing one is reported.
TEST_F(LocalDBStorageTest, PayloadReaderSeesEachFragmentInPlace) {
    ASSERT_EQ(store_->putFragment(fragment("s1", "bytes")), 0);
    ASSERT_EQ(store_->putFragment(fragment("res1", "res/res1", {}, kPathPayload)), 0);
    const auto reader = store_->openPayloadReader();
    ASSERT_TRUE(reader);
    ASSERT_EQ(store_->putFragment(fragment("s2", "longer bytes")), 0);
    struct Seen {
        std::string bytes;
        int kind = -1;
        static void visit(void* context, std::uint8_t const* data, unsigned size, int kind) {
            auto& seen = *static_cast<Seen*>(context);
            seen.bytes.assign(reinterpret_cast<char const*>(data), size);
            seen.kind = kind;
        }
    };
    const struct {
        char const* id;
        int rc;
        char const* bytes;
        int kind;
    } cases[] = {{"s1", 0, "bytes", 0},
                 {"res1", 0, "res/res1", kPathPayload},
                 {"s2", 0, "longer bytes", 0},
                 {"none", 14, "", -1},
                 {"s1", 0, "bytes", 0}};
    for (auto const& c : cases) {
        Seen seen;
        EXPECT_EQ(reader->read(c.id, &Seen::visit, &seen), c.rc) << c.id;
        EXPECT_EQ(seen.bytes, c.bytes) << c.id;
        EXPECT_EQ(seen.kind, c.kind) << c.id;
    }
    EXPECT_EQ(reader->read(nullptr, &Seen::visit, nullptr), 3);
    // The store goes on answering while the reader is kept.
    std::shared_ptr<IFragment> back;
    ASSERT_EQ(store_->getFragment("s2", back), 0);
    EXPECT_EQ(dbtest::payloadText(*back), "longer bytes");
}

TEST_F(LocalDBStorageTest, FragmentsAndPropertiesAreStoredAsRows) {
    ASSERT_EQ(store_->putFragment(
                  fragment("s1", "bytes", {{"element_type", "section"}, {"child", "t1"}})),
              0);
    ASSERT_EQ(store_->putFragment(fragment("res1", "res/res1", {}, kPathPayload)), 0);
    EXPECT_EQ(sql("select id, payload_type, payload_value from fragments order by id"),
              "res1|path|res/res1\ns1|blob|bytes\n");
    EXPECT_EQ(sql("select key, value from fragment_properties where id='s1' order by key"),
              "child|t1\nelement_type|section\n");
    std::shared_ptr<IFragment> back;
    bool flag = true;
    ASSERT_EQ(store_->getFragment("res1", back, flag), 0);
    EXPECT_FALSE(flag);
    EXPECT_EQ(back->getPayload()->getKind(), kPathPayload);
    EXPECT_EQ(dbtest::payloadText(*back), "res/res1");

    // No property list keeps the stored ones; a new list replaces them.
    ASSERT_EQ(store_->putFragment(fragment("s1", "again")), 0);
    Ids values;
    EXPECT_EQ(store_->getPropertyValues("s1", 0, values), 0);
    EXPECT_EQ(values, Ids{"t1"});
    ASSERT_EQ(store_->putFragment(fragment("s1", "again", {{"child", "t2"}})), 0);
    values.clear();
    store_->getPropertyValues("s1", 0, values);
    EXPECT_EQ(values, Ids{"t2"});
    Ids owners;
    EXPECT_EQ(store_->findFragmentsByProperty(std::make_shared<NoteFragmentProperty>("child", "t2"),
                                              owners),
              0);
    EXPECT_EQ(owners, Ids{"s1"});
    EXPECT_EQ(store_->findFragmentsByProperty(nullptr, owners), 3);
}

TEST_F(LocalDBStorageTest, TheStoresOwnNameAsAnIdTouchesOnlyWhatItShould) {
    ASSERT_EQ(store_->putFragment(fragment("a", "1", {{"child", "b"}})), 0);
    // Writing a fragment named like the store replaces only its own properties.
    ASSERT_EQ(store_->putFragment(fragment("book", "2", {{"element_type", "x"}})), 0);
    EXPECT_EQ(sql("select id, key, value from fragment_properties order by id"),
              "a|child|b\nbook|element_type|x\n");
    // Deleting the store's name empties the store.
    ASSERT_EQ(store_->deleteFragment("book"), 0);
    EXPECT_EQ(sql("select count(*) from fragments; select count(*) from fragment_properties"),
              "0\n0\n");
}

TEST_F(LocalDBStorageTest, ReservedIdsAreLeftOutOfTheListing) {
    for (char const* id : {"max_id", "$ion_symbol_table", "max_eid_in_sections", "c1"}) {
        ASSERT_EQ(store_->putFragment(fragment(id, "v")), 0);
    }
    Ids ids;
    EXPECT_EQ(store_->getFragmentIds(ids), 0);
    EXPECT_EQ(ids, Ids{"c1"});
    EXPECT_EQ(store_->getFragmentIdsOfKind(3, ids), 10);
}

TEST_F(LocalDBStorageTest, StagingCollectsChangesUntilTheyAreCommitted) {
    ASSERT_EQ(store_->putFragment(fragment("kept", "old", {{"child", "gone"}})), 0);
    ASSERT_EQ(store_->putFragment(fragment("gone", "old")), 0);
    bool staging = true, changes = true;
    EXPECT_EQ(store_->hasStagedChanges(changes), 0);
    EXPECT_FALSE(changes);
    EXPECT_EQ(store_->commitStaging(), 12);
    ASSERT_EQ(store_->beginStaging(), 0);
    EXPECT_EQ(store_->beginStaging(), 11);
    ASSERT_EQ(store_->putFragment(fragment("kept", "new", {{"element_type", "t"}})), 0);
    ASSERT_EQ(store_->putFragment(fragment("img", "res/img", {}, kPathPayload)), 0);
    ASSERT_EQ(store_->deleteFragment("gone"), 0);
    EXPECT_EQ(read(*store_, "kept"), "old");
    EXPECT_EQ(read(*store_, "img"), "res/img");  // path payloads skip staging
    EXPECT_EQ(store_->hasStagedChanges(changes), 0);
    EXPECT_TRUE(changes);
    Ids staged, untouched;
    store_->getFragmentIdsOfKind(0, staged);
    store_->getFragmentIdsOfKind(1, untouched);
    EXPECT_EQ(staged, Ids{"kept"});
    EXPECT_EQ(untouched, Ids{"img"});
    Ids deps;
    EXPECT_EQ(store_->getDependencies("kept", 0, deps), 3);

    // Staging survives a reopen.
    open(kOpenReadWrite);
    EXPECT_EQ(store_->isStaging(staging), 0);
    EXPECT_TRUE(staging);
    ASSERT_EQ(store_->commitStaging(), 0);
    EXPECT_EQ(store_->isStaging(staging), 0);
    EXPECT_FALSE(staging);
    EXPECT_EQ(read(*store_, "kept"), "new");
    EXPECT_EQ(read(*store_, "gone"), "<14>");
    EXPECT_EQ(sql("select id, key, value from fragment_properties order by id"),
              "kept|element_type|t\n");
}

TEST_F(LocalDBStorageTest, DroppingStagingForgetsTheChanges) {
    ASSERT_EQ(store_->beginStaging(), 0);
    ASSERT_EQ(store_->putFragment(fragment("x", "1")), 0);
    ASSERT_EQ(store_->dropStaging(), 0);
    EXPECT_EQ(store_->commitStaging(), 12);
    EXPECT_EQ(read(*store_, "x"), "<14>");
}

TEST_F(LocalDBStorageTest, TransactionsCommitAndRollBack) {
    ASSERT_EQ(store_->beginTransaction(), 0);
    EXPECT_EQ(store_->beginTransaction(), 3);  // one is open already
    ASSERT_EQ(store_->putFragment(fragment("a", "1")), 0);
    ASSERT_EQ(store_->rollbackTransaction(), 0);
    EXPECT_EQ(read(*store_, "a"), "<14>");
    ASSERT_EQ(store_->beginTransaction(), 0);
    ASSERT_EQ(store_->putFragment(fragment("a", "1")), 0);
    ASSERT_EQ(store_->commitTransaction(), 0);
    EXPECT_EQ(sql("select payload_value from fragments"), "1\n");
    EXPECT_EQ(store_->commitTransaction(), 3);
}

TEST_F(LocalDBStorageTest, DependenciesAndGarbageCollection) {
    ASSERT_EQ(store_->putFragment(fragment("root", "r", {{"child", "a"}})), 0);
    ASSERT_EQ(store_->putFragment(fragment("a", "a", {{"child", "b"}, {"child", "root"}})), 0);
    ASSERT_EQ(store_->putFragment(fragment("b", "b")), 0);
    ASSERT_EQ(store_->putFragment(fragment("lost", "l", {{"child", "b"}})), 0);
    Ids deps;
    ASSERT_EQ(store_->getDependencies("root", 0, deps), 0);
    std::sort(deps.begin(), deps.end());
    EXPECT_EQ(deps, (Ids{"a", "b"}));
    Ids none;
    EXPECT_EQ(store_->getDependencies("b", 0, none), 14);
    EXPECT_EQ(store_->getDependencies("b", 7, none), 3);

    ASSERT_EQ(store_->beginGarbageCollection(), 0);
    // For this collection "a" no longer names "b".
    ASSERT_EQ(store_->addGarbageCollectionEdges({{"a", {"root"}}}), 0);
    Ids reached;
    ASSERT_EQ(store_->markReachable("root", 0, reached), 0);
    std::sort(reached.begin(), reached.end());
    EXPECT_EQ(reached, (Ids{"a", "root"}));
    ASSERT_EQ(store_->collectGarbage(), 0);
    EXPECT_EQ(sql("select id from fragments order by id"), "a\nroot\n");
}

TEST_F(LocalDBStorageTest, IdTranslationsAndCapabilities) {
    bool exists = true;
    EXPECT_EQ(store_->hasIdTranslationTable(exists), 0);
    EXPECT_FALSE(exists);
    ASSERT_EQ(store_->createIdTranslationTable(), 0);
    EXPECT_EQ(store_->hasIdTranslationTable(exists), 0);
    EXPECT_TRUE(exists);
    ASSERT_EQ(store_->putIdTranslation(70000, "c5"), 0);
    std::string text = "untouched";
    EXPECT_EQ(store_->getVztIdForEid(1, text), 0);
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(store_->getVztIdForEid(70000, text), 0);
    EXPECT_EQ(text, "c5");
    int eid = 0;
    EXPECT_EQ(store_->getEidForVztId("c5", eid), 0);
    EXPECT_EQ(eid, 70000);

    ASSERT_EQ(store_->writeCapabilities({{"db.schema", 1}, {"other", 3}}), 0);
    EXPECT_EQ(sql("select key, version from capabilities order by key"), "db.schema|1\nother|3\n");
    std::vector<std::pair<std::string, int>> read;
    ASSERT_EQ(store_->readCapabilities(read), 0);
    EXPECT_EQ(read.size(), 2u);
    EXPECT_TRUE(isSupportedDBCapability({"db.schema", 1}));
    EXPECT_TRUE(isSupportedDBCapability({"db.schema", 0}));
    EXPECT_FALSE(isSupportedDBCapability({"db.schema", 2}));
    EXPECT_FALSE(isSupportedDBCapability({"other", 1}));
}

TEST_F(LocalDBStorageTest, IndexesKeepValuesAndRefuseUnsafeNames) {
    std::vector<std::shared_ptr<IIndexIdentifier>> listed;
    EXPECT_EQ(store_->getIndexes(listed), 0);
    EXPECT_TRUE(listed.empty());
    auto words = index("dict", "head_words");
    ASSERT_EQ(store_->createIndex(words), 0);
    EXPECT_EQ(store_->createIndex(words), 3);
    EXPECT_EQ(sql("select namespace, index_name, property from index_info"),
              "dict|head_words|headword\n");

    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 401; ++i) {
        const std::string number = std::to_string(i);
        entries.emplace_back("w" + number, "id" + number);
    }
    entries.emplace_back("it's", "q");
    ASSERT_EQ(store_->insertIndexEntries(words, entries), 0);
    EXPECT_EQ(sql("select count(*) from index_dict_head_words"), "402\n");
    EXPECT_EQ(sql("select id from index_dict_head_words where headword = 'it''s'"), "q\n");

    // A value that is too long stops the whole write.
    std::vector<std::pair<std::string, std::string>> tooLong(401, {"v", "x"});
    tooLong.back() = {std::string(257, 'a'), "y"};
    EXPECT_EQ(store_->insertIndexEntries(words, tooLong), 22);
    EXPECT_EQ(sql("select count(*) from index_dict_head_words where id in ('x','y')"), "0\n");

    // Names that could change the SQL are refused before any SQL runs.
    for (auto const& bad : {index("di ct", "a"), index("dict", "a;drop"), index("dict", "a", "p]x"),
                            index("dict", "a", "p\"x"), index("", "a")}) {
        EXPECT_EQ(store_->createIndex(bad), 22);
        EXPECT_EQ(store_->insertIndexEntries(bad, {{"v", "i"}}), 22);
    }
    EXPECT_EQ(store_->getIndexesInNamespace("di_ct", listed), 22);
    EXPECT_EQ(store_->getIndexesInNamespace("", listed), 22);

    std::vector<std::pair<std::string, std::string>> back;
    ASSERT_EQ(store_->readIndex(words, back), 0);
    EXPECT_EQ(back.size(), 402u);
    ASSERT_EQ(store_->deleteIndexEntries(words, {"id0", "q", "x' or '1'='1"}), 0);
    EXPECT_EQ(sql("select count(*) from index_dict_head_words"), "400\n");

    ASSERT_EQ(store_->createIndex(index("other", "names")), 0);
    ASSERT_EQ(store_->getIndexes(listed), 0);
    EXPECT_EQ(listed.size(), 2u);
    ASSERT_EQ(store_->getIndexesInNamespace("dict", listed), 0);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]->getIndexName(), "head_words");
    ASSERT_EQ(store_->dropIndex(words), 0);
    EXPECT_EQ(sql("select count(*) from sqlite_master where name='index_dict_head_words'"), "0\n");
    ASSERT_EQ(store_->getIndexesInNamespace("dict", listed), 0);
    EXPECT_TRUE(listed.empty());
}

TEST_F(LocalDBStorageTest, SearchComparesExactlyAndIntersectsTerms) {
    auto words = index("dict", "words");
    auto tags = index("dict", "tags", "tag");
    ASSERT_EQ(store_->createIndex(words), 0);
    ASSERT_EQ(store_->createIndex(tags), 0);
    ASSERT_EQ(store_->insertIndexEntries(words, {{"Apple", "1"},
                                                 {"apple", "2"},
                                                 {"ap%le", "3"},
                                                 {"a_ple", "4"},
                                                 {"pineapple", "5"},
                                                 {"it's", "6"}}),
              0);
    ASSERT_EQ(store_->insertIndexEntries(tags, {{"fruit", "2"}, {"fruit", "5"}, {"fruit", "3"}}),
              0);
    auto run = [&](std::vector<SearchTerm> const& terms, unsigned limit = 2147483647) {
        Ids ids;
        int rc = store_->search(2, terms, limit, ids);
        std::sort(ids.begin(), ids.end());
        return rc == 0 ? ids : Ids{"<" + std::to_string(rc) + ">"};
    };
    struct Case {
        eMatchCriteria kind;
        char const* value;
        Ids expected;
    };
    Case const cases[] = {
        {kMatchEqual, "apple", {"2"}},       {kMatchEqual, "it's", {"6"}},
        {kMatchPrefix, "ap", {"2", "3"}},    {kMatchPrefix, "a_", {"4"}},
        {kMatchSuffix, "apple", {"2", "5"}}, {kMatchSuffix, "longer than every value", {}},
        {kMatchContains, "%", {"3"}},        {kMatchContains, "pp", {"1", "2", "5"}},
        {kMatchEqual, "x' or '1'='1", {}},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(run({{c.kind, c.value, words}}), c.expected) << c.kind << " " << c.value;
    }
    EXPECT_EQ(run({{kMatchContains, "pp", words}, {kMatchEqual, "fruit", tags}}), (Ids{"2", "5"}));
    EXPECT_EQ(run({{kMatchContains, "pp", words}}, 0), Ids{});
    EXPECT_EQ(run({{kMatchContains, "pp", words}, {kMatchEqual, "fruit", tags}}, 0),
              (Ids{"2", "5"}));
    EXPECT_EQ(run({{kMatchContains, "pp", words}}, 1).size(), 1u);
    EXPECT_EQ(run({}, 0), Ids{});
    EXPECT_EQ(run({}, 5), Ids{"<3>"});
    EXPECT_EQ(run(std::vector<SearchTerm>(21, {kMatchEqual, "a", words})), Ids{"<21>"});
    EXPECT_EQ(run({{kMatchEqual, "a", nullptr}}), Ids{"<3>"});
    // The same index again with another kind of match prepares a new query, and so does
    // another index, or another limit, between two searches of the same kind.
    EXPECT_EQ(run({{kMatchEqual, "apple", words}}), Ids{"2"});
    EXPECT_EQ(run({{kMatchEqual, "fruit", tags}}), (Ids{"2", "3", "5"}));
    EXPECT_EQ(run({{kMatchEqual, "fruit", tags}}, 2).size(), 2u);
    EXPECT_EQ(run({{kMatchEqual, "apple", words}}), Ids{"2"});

    // The type index is answered from the fragment properties.
    ASSERT_EQ(store_->putFragment(fragment("s1", "b", {{"element_type", "section"}})), 0);
    auto types = index("", "fragment_properties", "element_type");
    EXPECT_EQ(run({{kMatchEqual, "section", types}}), Ids{"s1"});
    Ids ids;
    EXPECT_EQ(store_->search(5, {{kMatchEqual, "section", types}}, 10, ids), 10);
}

// An index reader answers each value as a search of its one term does, ids in the same order,
// for every kind of match; it sees entries added after it opened and serves many reads. The
// type index, an identifier of another kind and unsafe names get no reader.
TEST_F(LocalDBStorageTest, AnIndexReaderFindsWhatTheSearchFinds) {
    auto words = index("dict", "words");
    ASSERT_EQ(store_->createIndex(words), 0);
    ASSERT_EQ(store_->insertIndexEntries(words, {{"apple", "e2"},
                                                 {"Apple", "e1"},
                                                 {"apple", "e7"},
                                                 {"ap%le", "e3"},
                                                 {"pineapple", "e5"},
                                                 {std::string("a\0b", 3), "e8"}}),
              0);
    struct Found {
        Ids ids;
        static void visit(void* context, char const* id, unsigned size) {
            static_cast<Found*>(context)->ids.emplace_back(id, size);
        }
    };
    std::string const values[] = {"apple", "Apple",        "ap", "%", "pp",
                                  "le",    "x' or '1'='1", "",   "a", std::string("a\0b", 3)};
    for (eMatchCriteria kind : {kMatchEqual, kMatchPrefix, kMatchSuffix, kMatchContains}) {
        auto const reader = store_->openIndexReader(words, kind);
        ASSERT_TRUE(reader) << kind;
        for (int round = 0; round < 2; ++round) {
            for (std::string const& value : values) {
                Ids searched;
                ASSERT_EQ(store_->search(2, {{kind, value, words}}, 2147483647, searched), 0);
                Found found;
                EXPECT_EQ(reader->read(value, &Found::visit, &found), 0);
                EXPECT_EQ(found.ids, searched) << kind << " " << value;
            }
        }
        EXPECT_EQ(reader->read("apple", nullptr, nullptr), 3);
    }
    auto const reader = store_->openIndexReader(words, kMatchEqual);
    ASSERT_TRUE(reader);
    ASSERT_EQ(store_->insertIndexEntries(words, {{"apple", "e9"}}), 0);
    Found found;
    EXPECT_EQ(reader->read("apple", &Found::visit, &found), 0);
    EXPECT_EQ(found.ids.size(), 3u);
    EXPECT_FALSE(store_->openIndexReader(index("", "fragment_properties", "element_type"), 0));
    EXPECT_FALSE(store_->openIndexReader(nullptr, 0));
    EXPECT_FALSE(store_->openIndexReader(index("dict", "words", "bad name"), 0));
}

TEST_F(LocalDBStorageTest, AReadOnlyStoreRefusesWrites) {
    ASSERT_EQ(store_->putFragment(fragment("a", "1")), 0);
    open(kOpenReadOnly);
    EXPECT_EQ(read(*store_, "a"), "1");
    EXPECT_EQ(store_->putFragment(fragment("b", "1")), 3);
    EXPECT_EQ(LocalDBStorage::open(store_, dir_.path() / "missing.vzb", "m", DBStorageConfig(),
                                   kOpenReadOnly, "QZCustomVfs"),
              7);
}

// The reads of a read scope on a store opened read-only come from one snapshot, held until
// the outermost scope ends: another connection cannot commit over it meanwhile, and the store
// sees that connection's rows once it has. A store opened for writing holds nothing between
// reads, and a caller's transaction still begins inside a scope.
TEST_F(LocalDBStorageTest, AReadScopeOfAReadOnlyStoreReadsOneSnapshot) {
    ASSERT_EQ(store_->putFragment(fragment("a", "1")), 0);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().string().c_str(), &other), SQLITE_OK);
    auto insert = [other](char const* id) {
        std::string const text = std::string(
                                     "insert into fragments(id, payload_type, "
                                     "payload_value) values('") +
                                 id + "', 'b', x'31')";
        return sqlite3_exec(other, text.c_str(), nullptr, nullptr, nullptr);
    };
    auto count = [this] {
        Ids ids;
        EXPECT_EQ(store_->getFragmentIds(ids), 0);
        return ids.size();
    };
    {
        DBReadScope writing(store_);
        EXPECT_EQ(count(), 1u);
        EXPECT_EQ(insert("w"), SQLITE_OK);
        EXPECT_EQ(count(), 2u);
    }
    open(kOpenReadOnly);
    {
        DBReadScope outer(store_);
        EXPECT_EQ(count(), 2u);
        { DBReadScope inner(store_); }
        EXPECT_EQ(insert("b"), SQLITE_BUSY);
        EXPECT_EQ(count(), 2u);
    }
    EXPECT_EQ(insert("b"), SQLITE_OK);
    EXPECT_EQ(count(), 3u);
    {
        DBReadScope reading(store_);
        EXPECT_EQ(count(), 3u);
        EXPECT_EQ(store_->beginTransaction(), 0);
        EXPECT_EQ(store_->commitTransaction(), 0);
    }
    EXPECT_EQ(insert("c"), SQLITE_OK);
    sqlite3_close(other);
}

// A read-only store answers the index list from what it read before only while the file is
// unchanged: indexes another connection adds or drops between two scopes are seen.
TEST_F(LocalDBStorageTest, AReadOnlyStoreSeesIndexesChangedByAnotherConnection) {
    ASSERT_EQ(store_->createIndex(index("dict", "words")), 0);
    open(kOpenReadOnly);
    auto names = [this] {
        DBReadScope reading(store_);
        std::vector<std::shared_ptr<IIndexIdentifier>> listed;
        EXPECT_EQ(store_->getIndexesInNamespace("dict", listed), 0);
        std::string text;
        for (auto const& each : listed) text += each->getIndexName() + " ";
        std::vector<std::shared_ptr<IIndexIdentifier>> all;
        EXPECT_EQ(store_->getIndexes(all), 0);
        return text + std::to_string(all.size());
    };
    EXPECT_EQ(names(), "words 1");
    EXPECT_EQ(names(), "words 1");
    EXPECT_EQ(sql("create table index_dict_tags (tag char(256), id char(40), primary key (tag, "
                  "id)) without rowid; insert into index_info values ('dict', 'tags', 'tag'), "
                  "('other', 'names', 'name')"),
              "");
    EXPECT_EQ(names(), "tags words 3");
    EXPECT_EQ(sql("delete from index_info where index_name = 'words'"), "");
    EXPECT_EQ(names(), "tags 2");
    // Outside a scope every list is read from the file.
    std::vector<std::shared_ptr<IIndexIdentifier>> listed;
    EXPECT_EQ(store_->getIndexesInNamespace("dict", listed), 0);
    EXPECT_EQ(listed.size(), 1u);
}

// Once a read-only store keeps its lock, a writer of the same file is refused until the store
// closes, while a new file renamed over it is not held up and the store goes on reading the
// file it opened.
TEST_F(LocalDBStorageTest, AReadOnlyStoreInExclusiveModeKeepsItsLockBetweenReads) {
    ASSERT_EQ(store_->putFragment(fragment("a", "1")), 0);
    open(kOpenReadOnly);
    DBStorageConfig config;
    store_->getConfig(config);
    config.setLockingMode(kLockingExclusive);
    ASSERT_EQ(store_->setConfig(config), 0);
    {
        DBReadScope reading(store_);
        EXPECT_EQ(read(*store_, "a"), "1");
    }
    EXPECT_EQ(read(*store_, "a"), "1");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().string().c_str(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "insert into fragments values('b', 'b', x'31')", nullptr, nullptr,
                           nullptr),
              SQLITE_BUSY);
    sqlite3_close(other);

    auto const replacement = dir_.path() / "new.vzb";
    ASSERT_EQ(cli(replacement,
                  "create table fragments(id char(40), payload_type char(10), payload_value blob, "
                  "primary key (id)); create table fragment_properties(id char(40), key char(40), "
                  "value char(40), primary key (id, key, value)) without rowid; insert into "
                  "fragments values('a', 'b', x'32')"),
              "");
    boost::filesystem::rename(replacement, file());
    EXPECT_EQ(read(*store_, "a"), "1");
    {
        DBReadScope reading(store_);
        EXPECT_EQ(read(*store_, "a"), "1");
    }
    store_.reset();
    open(kOpenReadOnly);
    EXPECT_EQ(read(*store_, "a"), "2");
}

// A file cut short or written over in place while a read-only store keeping its lock reads it
// (a copy over the book, a full disk's truncated write) makes the store's reads fail, never the
// process: each fragment reads as stored (a page it still holds) or as an error. The reads run
// in a child process, so a fault ends only the child.
TEST_F(LocalDBStorageTest, AFileCutUnderAStoreKeepingItsLockGivesErrorsNotASignal) {
    constexpr int kFragments = 1500;
    auto idOf = [](int i) { return "f" + std::to_string(10000 + i); };
    auto payloadOf = [](int i) { return std::string(300, static_cast<char>('a' + i % 26)); };
    ASSERT_EQ(store_->beginTransaction(), 0);
    for (int i = 0; i < kFragments; ++i) {
        ASSERT_EQ(store_->putFragment(fragment(idOf(i), payloadOf(i))), 0);
    }
    ASSERT_EQ(store_->commitTransaction(), 0);
    auto const small = dir_.path() / "small.vzb";
    ASSERT_EQ(cli(small,
                  "create table fragments(id char(40), payload_type char(10), payload_value blob, "
                  "primary key (id)); insert into fragments values('a', 'b', x'32')"),
              "");
    const struct {
        char const* name;
        bool replace;  // written over with another, smaller database; else cut to two pages
    } cases[] = {{"truncated", false}, {"replaced in place", true}};
    for (auto const& c : cases) {
        open(kOpenReadOnly);
        DBStorageConfig config;
        store_->getConfig(config);
        config.setLockingMode(kLockingExclusive);
        ASSERT_EQ(store_->setConfig(config), 0);
        std::string const original = file().string() + ".original";
        boost::filesystem::copy_file(file(), original,
                                     boost::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(read(*store_, idOf(0)), payloadOf(0)) << c.name;
        auto cutAndRead = [&] {
            if (c.replace) {
                std::ifstream in(small.string(), std::ios::binary);
                std::ofstream(file().string(), std::ios::binary | std::ios::trunc) << in.rdbuf();
            } else {
                boost::filesystem::resize_file(file(), 8192);
            }
            int failed = 0;
            for (int i = kFragments - 1; i >= 0; --i) {
                std::string const got = read(*store_, idOf(i));
                if (got.size() > 1 && got.front() == '<' && got.back() == '>') {
                    ++failed;
                } else if (got != payloadOf(i)) {
                    std::exit(2);
                }
            }
            std::exit(failed > 0 ? 0 : 3);
        };
        EXPECT_EXIT(cutAndRead(), ::testing::ExitedWithCode(0), "") << c.name;
        // The child cut the file; the next case starts from the whole one.
        store_.reset();
        boost::filesystem::rename(original, file());
    }
}

// A read-only store that keeps its lock also keeps its read scopes' transaction between
// scopes; other settings, or a caller's own transaction, end it, and once the store no longer
// keeps its lock a writer of the file gets through after the store's next read.
TEST_F(LocalDBStorageTest, AKeptReadTransactionEndsWithOtherSettingsOrACallersTransaction) {
    ASSERT_EQ(store_->putFragment(fragment("a", "1")), 0);
    open(kOpenReadOnly);
    auto insert = [this](char const* id) {
        sqlite3* other = nullptr;
        EXPECT_EQ(sqlite3_open(file().string().c_str(), &other), SQLITE_OK);
        std::string const text =
            std::string("insert into fragments values('") + id + "', 'b', x'31')";
        int const rc = sqlite3_exec(other, text.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(other);
        return rc;
    };
    auto setLocking = [this](eLockingMode mode) {
        DBStorageConfig config;
        store_->getConfig(config);
        config.setLockingMode(mode);
        return store_->setConfig(config);
    };
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(setLocking(kLockingExclusive), 0);
        for (int scope = 0; scope < 2; ++scope) {
            DBReadScope reading(store_);
            EXPECT_EQ(read(*store_, "a"), "1");
        }
        EXPECT_EQ(insert(round == 0 ? "b" : "c"), SQLITE_BUSY);
        if (round == 0) {
            // A caller's transaction begins and commits on the store as on any other.
            EXPECT_EQ(store_->beginTransaction(), 0);
            EXPECT_EQ(read(*store_, "a"), "1");
            EXPECT_EQ(store_->commitTransaction(), 0);
        }
        ASSERT_EQ(setLocking(kLockingNormal), 0);
        EXPECT_EQ(read(*store_, "a"), "1");
        EXPECT_EQ(insert(round == 0 ? "b" : "c"), SQLITE_OK);
        {
            DBReadScope reading(store_);
            EXPECT_EQ(read(*store_, round == 0 ? "b" : "c"), "1");
        }
    }
}

TEST_F(LocalDBStorageTest, SettingsApplyToTheOpenStore) {
    DBStorageConfig wal;
    wal.setJournalMode(kJournalWal);
    ASSERT_EQ(store_->setConfig(wal), 0);
    DBStorageConfig back;
    store_->getConfig(back);
    eJournalMode mode{};
    back.getJournalMode(mode);
    EXPECT_EQ(mode, kJournalWal);
    ASSERT_EQ(store_->putFragment(fragment("a", "1")), 0);
    EXPECT_EQ(store_->checkpoint(), 0);
    EXPECT_EQ(sql("pragma journal_mode"), "wal\n") << sql("pragma journal_mode");
    DBStorageConfig bad;
    bad.setLockingMode(static_cast<eLockingMode>(9));
    EXPECT_EQ(store_->setConfig(bad), 10);
    EXPECT_EQ(read(*store_, "a"), "1");
}

TEST_F(LocalDBStorageTest, MovingTheContentCarriesTheFilesAlong) {
    for (int mode : {0, 1}) {
        dbtest::ScratchDir source, target;
        std::shared_ptr<IDBStorage> from, to;
        ASSERT_EQ(LocalDBStorage::open(from, source.path() / "book.vzb", "from", DBStorageConfig(),
                                       3, "QZCustomVfs"),
                  0);
        ASSERT_EQ(LocalDBStorage::open(to, target.path() / "book.vzb", "to", DBStorageConfig(), 3,
                                       "QZCustomVfs"),
                  0);
        boost::filesystem::create_directories(source.path() / "res");
        std::ofstream(source.path() / "res" / "img") << "png";
        std::ofstream(source.path() / "ManifestFile") << "m";
        ASSERT_EQ(from->putFragment(fragment("img", "res/img", {}, kPathPayload)), 0);
        ASSERT_EQ(from->putFragment(fragment("s", "section")), 0);
        ASSERT_EQ(to->putFragment(fragment("old", "x")), 0);
        ASSERT_EQ(from->moveContentTo(to, mode), 0) << mode;
        ASSERT_TRUE(to);
        EXPECT_EQ(read(*to, "s"), "section");
        EXPECT_EQ(read(*to, "old"), "<14>");
        EXPECT_TRUE(boost::filesystem::exists(target.path() / "res" / "img"));
        EXPECT_TRUE(boost::filesystem::exists(target.path() / "ManifestFile"));
        EXPECT_EQ(std::string(to->getName()), "to");
    }
}

TEST_F(LocalDBStorageTest, MovingRefusesOtherKindsAndStopsBeforeMovingFiles) {
    std::shared_ptr<IDBStorage> same;
    ASSERT_EQ(LocalDBStorage::open(same, dir_.path() / "other.vzb", "o", DBStorageConfig(), 3,
                                   "QZCustomVfs"),
              0);
    EXPECT_EQ(store_->moveContentTo(same, 1), 0);  // same directory: nothing to do
    dbtest::ScratchDir target;
    std::shared_ptr<IDBStorage> to;
    ASSERT_EQ(LocalDBStorage::open(to, target.path() / "book.vzb", "to", DBStorageConfig(), 3,
                                   "QZCustomVfs"),
              0);
    ASSERT_EQ(store_->putFragment(fragment("img", "res/img", {}, kPathPayload)), 0);
    std::ofstream(dir_.path() / "ManifestFile") << "m";
    EXPECT_EQ(store_->moveContentTo(to, 1), 7);  // its file is missing
}

// ---- a book moved into another folder ----

namespace fs = boost::filesystem;

constexpr int kMovedFiles = 16;
constexpr int kMovedBlobs = 16;
constexpr char kMovedManifest[] = "the manifest of the moved book";

std::string movedFileId(int i) {
    return "pic" + std::to_string(i);
}
std::string movedFileBytes(int i) {
    return "image " + std::to_string(i) + std::string(300, 'p');
}
std::string movedBlobId(int i) {
    return "part" + std::to_string(i);
}
std::string movedBlobBytes(int i) {
    return std::string(1500, static_cast<char>('a' + i % 26)) + std::to_string(i);
}

std::string fileText(fs::path const& file) {
    std::ifstream in(file.string(), std::ios::binary);
    if (!in) return "<no file>";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::set<std::string> namesIn(fs::path const& folder) {
    std::set<std::string> names;
    boost::system::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.insert(it->path().filename().string());
    return names;
}

std::shared_ptr<IDBStorage> openStore(fs::path const& folder, char const* name, unsigned flags,
                                      int& rc, DBStorageConfig const& config = DBStorageConfig()) {
    std::shared_ptr<IDBStorage> store;
    rc = LocalDBStorage::open(store, folder / "book.vzb", name, config, flags, "QZCustomVfs");
    return store;
}

// The write-ahead log's settings; 0 pages: the log is never checkpointed on its own.
DBStorageConfig walSettings(int autoCheckpoint) {
    DBStorageConfig config;
    config.setJournalMode(kJournalWal);
    config.setAutoWalCheckpoint(autoCheckpoint);
    return config;
}

// What a save of the book holds: its first `files` path payloads with their files under "res",
// its first `blobs` blobs, and its manifest, with the bytes of that save.
struct BookSave {
    int files;
    std::string (*fileBytes)(int);
    int blobs;
    std::string (*blobBytes)(int);
    char const* manifest;
};

constexpr int kOlderFiles = kMovedFiles / 2;
std::string olderFileBytes(int i) {
    return "older image " + std::to_string(i);
}
std::string olderBlobBytes(int i) {
    return "older part " + std::to_string(i);
}

BookSave const kMovedBook{kMovedFiles, movedFileBytes, kMovedBlobs, movedBlobBytes, kMovedManifest};
// An older save of the same book: the first half of its files, under the same names, and of
// its blobs, with other bytes.
BookSave const kOlderSave{kOlderFiles, olderFileBytes, kOlderFiles, olderBlobBytes,
                          "the manifest of an older save"};

// A store in `folder` holding the save: path payloads with their files under "res", blobs, and
// the manifest beside them.
void writeBook(fs::path const& folder, BookSave const& save) {
    fs::create_directories(folder);
    int rc = 0;
    auto store = openStore(folder, "from", kOpenReadWrite | kOpenCreate, rc);
    ASSERT_EQ(rc, 0);
    fs::create_directories(folder / "res");
    for (int i = 0; i < save.files; ++i) {
        std::ofstream(folder / "res" / movedFileId(i), std::ios::binary) << save.fileBytes(i);
        ASSERT_EQ(store->putFragment(fragment(movedFileId(i), "res/" + movedFileId(i),
                                              {{"element_type", "bcRawMedia"}}, kPathPayload)),
                  0);
    }
    for (int i = 0; i < save.blobs; ++i)
        ASSERT_EQ(store->putFragment(fragment(movedBlobId(i), save.blobBytes(i))), 0);
    std::ofstream(folder / "ManifestFile", std::ios::binary) << save.manifest;
}

void writeMovedBook(fs::path const& folder) {
    writeBook(folder, kMovedBook);
}

// A store in `folder` with content of its own, a file under "res" among it.
void writeOldTarget(fs::path const& folder) {
    fs::create_directories(folder);
    int rc = 0;
    auto store = openStore(folder, "to", kOpenReadWrite | kOpenCreate, rc);
    ASSERT_EQ(rc, 0);
    fs::create_directories(folder / "res");
    std::ofstream(folder / "res" / "old") << "old";
    ASSERT_EQ(store->putFragment(fragment("old", "res/old", {}, kPathPayload)), 0);
}

// Empty when the store in `folder`, opened again, holds every fragment of the save, every file
// of its path payloads and its manifest, byte for byte; else what it lacks.
std::string lacking(fs::path const& folder, BookSave const& save = kMovedBook) {
    if (!fs::exists(folder / "book.vzb")) return "no database";
    int rc = 0;
    auto store = openStore(folder, "check", kOpenReadWrite, rc);
    if (rc != 0) return "opened with " + std::to_string(rc);
    int missing = 0;
    int missingFiles = 0;
    std::string first;
    auto lack = [&](std::string const& what) {
        if (missing++ == 0) first = what;
    };
    for (int i = 0; i < save.files; ++i) {
        std::string const id = movedFileId(i);
        std::shared_ptr<IFragment> found;
        if (store->getFragment(id.c_str(), found) != 0 ||
            found->getPayload()->getKind() != kPathPayload ||
            dbtest::payloadText(*found) != "res/" + id) {
            lack("fragment " + id);
        }
        if (fileText(folder / "res" / id) != save.fileBytes(i)) {
            ++missingFiles;
            lack("file res/" + id);
        }
    }
    for (int i = 0; i < save.blobs; ++i) {
        if (read(*store, movedBlobId(i)) != save.blobBytes(i)) lack("fragment " + movedBlobId(i));
    }
    if (fileText(folder / "ManifestFile") != save.manifest) lack("ManifestFile");
    if (missing == 0) return "";
    return std::to_string(missing) + " missing (" + std::to_string(missingFiles) + " of " +
           std::to_string(save.files) + " files), the first " + first;
}

// Empty when the open store reads the save's first path payload and blob; else what it read.
std::string opened(IDBStorage& store, BookSave const& save) {
    std::string const file = read(store, movedFileId(0));
    std::string const blob = read(store, movedBlobId(0));
    if (file == "res/" + movedFileId(0) && blob == save.blobBytes(0)) return "";
    return file + ", " + blob.substr(0, 16);
}

constexpr int kLateCommits = 5;
std::string lateId(int i) {
    return "late" + std::to_string(i);
}

// How much of the book, and of the commits made after it, the store reads.
std::string commitsIn(IDBStorage& store) {
    int files = 0;
    int blobs = 0;
    int late = 0;
    for (int i = 0; i < kMovedFiles; ++i)
        files += read(store, movedFileId(i)) == "res/" + movedFileId(i);
    for (int i = 0; i < kMovedBlobs; ++i) blobs += read(store, movedBlobId(i)) == movedBlobBytes(i);
    for (int i = 0; i < kLateCommits; ++i) late += read(store, lateId(i)) == lateId(i);
    return std::to_string(files) + "/" + std::to_string(kMovedFiles) + " path payloads, " +
           std::to_string(blobs) + "/" + std::to_string(kMovedBlobs) + " blobs, " +
           std::to_string(late) + "/" + std::to_string(kLateCommits) + " late commits";
}

std::string commitsIn(fs::path const& folder) {
    int rc = 0;
    auto store = openStore(folder, "check", kOpenReadWrite, rc);
    return rc == 0 ? commitsIn(*store) : "opened with " + std::to_string(rc);
}

// The hidden names in the folder and in its "res", joined.
std::string hiddenIn(fs::path const& folder) {
    std::string hidden;
    for (fs::path const& at : {folder, folder / "res"}) {
        for (std::string const& name : namesIn(at))
            if (name.front() == '.') hidden += (at / name).string() + " ";
    }
    return hidden;
}

// While it lives, the next connection opened on the database file fails to open, as one that
// finds no file descriptor left would; later ones open.
class RefusedOpen {
  public:
    explicit RefusedOpen(fs::path const& file) {
        s_file = fs::canonical(file).string();
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(refuse));
    }
    ~RefusedOpen() {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(refuse));
        s_file.clear();
    }
    RefusedOpen(RefusedOpen const&) = delete;
    RefusedOpen& operator=(RefusedOpen const&) = delete;
    // Whether a connection was refused.
    bool refused() const { return s_file.empty(); }

  private:
    static int refuse(sqlite3* connection, char**, sqlite3_api_routines const*) {
        char const* opened = sqlite3_db_filename(connection, "main");
        if (s_file.empty() || opened == nullptr || s_file != opened) return SQLITE_OK;
        s_file.clear();
        return SQLITE_CANTOPEN;
    }
    static inline std::string s_file;
};

void copyFolder(fs::path const& from, fs::path const& to) {
    fs::remove_all(to);
    fs::create_directories(to);
    for (fs::recursive_directory_iterator it(from), end; it != end; ++it) {
        fs::path const made = to / fs::relative(it->path(), from);
        if (fs::is_directory(it->path()))
            fs::create_directories(made);
        else  // written without a sync, which no trial needs
            std::ofstream(made.string(), std::ios::binary) << fileText(it->path());
    }
}

// The book, an older store of the target and an older save of the book, each in a folder of
// its own, kept as they were made so that every trial starts from them.
class StorageMoveFolders : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(writeMovedBook(madeSource()));
        ASSERT_NO_FATAL_FAILURE(writeOldTarget(madeTarget()));
        ASSERT_NO_FATAL_FAILURE(writeBook(madeOlderSave(), kOlderSave));
        restore();
    }
    fs::path madeSource() const { return root_.path() / "made-source"; }
    fs::path madeTarget() const { return root_.path() / "made-target"; }
    fs::path madeOlderSave() const { return root_.path() / "made-older-save"; }
    fs::path source() const { return root_.path() / "source"; }
    fs::path target() const { return root_.path() / "target"; }
    // The source holds the book, the target what `made` holds (by default the older store).
    void restore(fs::path const& made = {}) const {
        copyFolder(madeSource(), source());
        copyFolder(made.empty() ? madeTarget() : made, target());
    }
    // Opens the two stores of the move; 0 or the first failure.
    int openBoth(std::shared_ptr<IDBStorage>& from, std::shared_ptr<IDBStorage>& to) const {
        int rc = 0;
        from = openStore(source(), "from", kOpenReadWrite | kOpenCreate, rc);
        if (rc != 0) return rc;
        to = openStore(target(), "to", kOpenReadWrite | kOpenCreate, rc);
        return rc;
    }

    dbtest::ScratchDir root_;
};

class StorageMoveTest : public StorageMoveFolders, public ::testing::WithParamInterface<int> {};

// One name of the target's "res" is taken by a folder, so that the move cannot put that file
// there: it answers the failure, the source keeps every file and opens with the whole book,
// and the target holds nothing of it.
TEST_P(StorageMoveTest, AMoveThatFailsLeavesTheSourceWholeAndOpen) {
    int const mode = GetParam();
    fs::create_directories(target() / "res" / movedFileId(kMovedFiles / 2));
    std::shared_ptr<IDBStorage> from, to;
    ASSERT_EQ(openBoth(from, to), 0);
    EXPECT_EQ(from->moveContentTo(to, mode), 7);
    // The source's storage is open again.
    std::string const blob = read(*from, movedBlobId(1));
    EXPECT_TRUE(blob == movedBlobBytes(1)) << blob.substr(0, 16);
    EXPECT_EQ(read(*from, movedFileId(1)), "res/" + movedFileId(1));
    from.reset();
    to.reset();
    EXPECT_EQ(lacking(source()), "");
    EXPECT_EQ(namesIn(target() / "res"),
              (std::set<std::string>{"old", movedFileId(kMovedFiles / 2)}));
    EXPECT_FALSE(fs::exists(target() / "ManifestFile"));
}

// The target holds an older save of the book, and the name of its next file under "res" is taken
// by a folder: the move answers the failure, the source opens with the whole book, and the
// target keeps the older save, byte for byte, with no other name in its folders, and is open.
TEST_P(StorageMoveTest, AMoveThatFailsOverAnOlderSaveLeavesThatSaveAsItWas) {
    int const mode = GetParam();
    restore(madeOlderSave());
    fs::create_directories(target() / "res" / movedFileId(kOlderFiles));
    std::set<std::string> const names = namesIn(target());
    std::set<std::string> const files = namesIn(target() / "res");
    std::shared_ptr<IDBStorage> from, to;
    ASSERT_EQ(openBoth(from, to), 0);
    EXPECT_EQ(from->moveContentTo(to, mode), 7);
    EXPECT_EQ(opened(*from, kMovedBook), "");
    EXPECT_EQ(opened(*to, kOlderSave), "");
    from.reset();
    to.reset();
    EXPECT_EQ(lacking(source()), "");
    EXPECT_EQ(lacking(target(), kOlderSave), "");
    EXPECT_EQ(namesIn(target()), names);
    EXPECT_EQ(namesIn(target() / "res"), files);
}

// The target holds an older save of the book, and once its database holds the book it cannot
// be opened again over it: with mode 2 another handle has turned the target to the write-ahead
// log, so the target's own journal setting cannot be applied (busy); with mode 0 the book's
// database is renamed into the target, and the next connection opened on it fails to open.
// The move answers the failure, both folders are as they were, and both storages are open.
TEST_F(StorageMoveFolders, AMoveWhoseTargetCannotOpenAgainLeavesBothFoldersAsTheyWere) {
    for (int mode : {2, 0}) {
        SCOPED_TRACE(mode);
        restore(madeOlderSave());
        std::shared_ptr<IDBStorage> from, to, peer;
        ASSERT_EQ(openBoth(from, to), 0);
        std::optional<RefusedOpen> refused;
        int rc = 0;
        if (mode == 2) {
            peer = openStore(target(), "peer", kOpenReadWrite, rc, walSettings(0));
            ASSERT_EQ(rc, 0);
        } else {
            refused.emplace(target() / "book.vzb");
        }
        EXPECT_EQ(from->moveContentTo(to, mode), mode == 2 ? 8 : 7);
        EXPECT_TRUE(mode == 2 || refused->refused());
        refused.reset();
        EXPECT_EQ(opened(*from, kMovedBook), "");
        EXPECT_EQ(opened(*to, kOlderSave), "");
        from.reset();
        to.reset();
        peer.reset();
        EXPECT_EQ(lacking(source()), "");
        EXPECT_EQ(lacking(target(), kOlderSave), "");
        EXPECT_EQ(hiddenIn(target()), "");
    }
}

// Another handle keeps the book's database in the write-ahead log, with commits not yet
// checkpointed, and the target has the default settings: a move by renaming answers a failure,
// and the source holds every commit: read through its storage, opened again once every handle
// is closed, and opened again after the same move in a run that ended without closing anything.
TEST_F(StorageMoveFolders, AMoveByRenamingADatabaseKeptInAnotherHandlesLogLosesNoCommit) {
    std::string const every =
        std::to_string(kMovedFiles) + "/" + std::to_string(kMovedFiles) + " path payloads, " +
        std::to_string(kMovedBlobs) + "/" + std::to_string(kMovedBlobs) + " blobs, " +
        std::to_string(kLateCommits) + "/" + std::to_string(kLateCommits) + " late commits";
    std::shared_ptr<IDBStorage> from, peer, to;
    auto prepare = [&] {
        int rc = 0;
        from = openStore(source(), "from", kOpenReadWrite | kOpenCreate, rc, walSettings(0));
        if (rc == 0) peer = openStore(source(), "peer", kOpenReadWrite, rc, walSettings(0));
        for (int i = 0; rc == 0 && i < kLateCommits; ++i)
            rc = peer->putFragment(fragment(lateId(i), lateId(i)));
        if (rc == 0) to = openStore(target(), "to", kOpenReadWrite | kOpenCreate, rc);
        return rc;
    };
    auto move = [&] { return from->moveContentTo(to, 0); };
    restore(madeOlderSave());
    ASSERT_EQ(prepare(), 0);
    EXPECT_NE(move(), 0);
    EXPECT_EQ(commitsIn(*from), every);
    from.reset();
    peer.reset();
    to.reset();
    EXPECT_EQ(commitsIn(source()), every);
    EXPECT_EQ(lacking(target(), kOlderSave), "");

    restore(madeOlderSave());
    testkill::KilledRun const run = testkill::runKilledAtChange(prepare, move, 0);
    ASSERT_EQ(run.problem, "");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(commitsIn(source()), every);
}

// The move with nothing in its way: the target holds the whole book and opens over it; the
// source keeps its database (with mode 0 a new empty one) and neither the files nor the
// manifest, and its storage is closed.
TEST_P(StorageMoveTest, AMoveWithNothingInTheWayCarriesTheWholeBook) {
    int const mode = GetParam();
    std::shared_ptr<IDBStorage> from, to;
    ASSERT_EQ(openBoth(from, to), 0);
    ASSERT_EQ(from->moveContentTo(to, mode), 0);
    ASSERT_TRUE(to);
    std::string const blob = read(*to, movedBlobId(2));
    EXPECT_TRUE(blob == movedBlobBytes(2)) << blob.substr(0, 16);
    EXPECT_EQ(read(*to, "old"), "<14>");
    EXPECT_EQ(read(*from, movedBlobId(2)), "<3>");
    from.reset();
    to.reset();
    EXPECT_EQ(lacking(target()), "");
    EXPECT_EQ(namesIn(source() / "res"), std::set<std::string>{});
    EXPECT_FALSE(fs::exists(source() / "ManifestFile"));
    int rc = 0;
    auto left = openStore(source(), "from", kOpenReadWrite, rc);
    ASSERT_EQ(rc, 0);
    std::string const kept = read(*left, movedBlobId(2));
    EXPECT_TRUE(kept == (mode == 0 ? "<14>" : movedBlobBytes(2))) << kept.substr(0, 16);
}

// A target in exclusive locking mode keeps its lock once it has been read: the move still
// carries the whole book into it, over its older save, and leaves nothing else there.
TEST_P(StorageMoveTest, AMoveIntoATargetThatKeepsItsLockCarriesTheWholeBook) {
    int const mode = GetParam();
    restore(madeOlderSave());
    DBStorageConfig keeping;
    keeping.setLockingMode(kLockingExclusive);
    int rc = 0;
    auto from = openStore(source(), "from", kOpenReadWrite | kOpenCreate, rc);
    ASSERT_EQ(rc, 0);
    auto to = openStore(target(), "to", kOpenReadWrite | kOpenCreate, rc, keeping);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(opened(*to, kOlderSave), "");
    ASSERT_EQ(from->moveContentTo(to, mode), 0);
    EXPECT_EQ(opened(*to, kMovedBook), "");
    from.reset();
    to.reset();
    EXPECT_EQ(lacking(target()), "");
    EXPECT_EQ(hiddenIn(target()), "");
}

// The move runs in a child killed as it begins its first change to the files, then its second,
// and so on to its last: after each kill the source or the target, opened again, holds the
// whole book. The target holds a store of its own, or an older save of the book whose files
// the move replaces.
TEST_P(StorageMoveTest, AMoveKilledAtAnyChangeLeavesTheSourceOrTheTargetWhole) {
    int const mode = GetParam();
    for (fs::path const& made : {madeTarget(), madeOlderSave()}) {
        SCOPED_TRACE(made.filename().string());
        restore(made);
        std::shared_ptr<IDBStorage> from, to;
        auto prepare = [&] { return openBoth(from, to); };
        auto move = [&] { return from->moveContentTo(to, mode); };
        testkill::KilledRun whole = testkill::runKilledAtChange(prepare, move, 0);
        ASSERT_EQ(whole.problem, "");
        ASSERT_EQ(whole.exitCode, 0);
        ASSERT_GT(whole.changes, kMovedFiles);
        ASSERT_EQ(lacking(target()), "");
        std::vector<std::string> broken;
        for (int killAt = 1; killAt <= whole.changes; ++killAt) {
            restore(made);
            testkill::KilledRun run = testkill::runKilledAtChange(prepare, move, killAt);
            ASSERT_EQ(run.problem, "") << killAt;
            ASSERT_TRUE(run.killed || run.exitCode == 0) << killAt;
            std::string const inSource = lacking(source());
            std::string const inTarget = lacking(target());
            if (!inSource.empty() && !inTarget.empty()) {
                broken.push_back("killed at change " + std::to_string(killAt) + ": the source " +
                                 inSource + ", the target " + inTarget);
            }
        }
        EXPECT_TRUE(broken.empty()) << broken.size() << " of " << whole.changes
                                    << " kills left neither folder whole; " << broken.front();
    }
}

// A target on another file system, where no file can be linked: the files are copied, and a
// move by renaming the database file, which cannot cross, fails with the source whole and the
// target as it was.
TEST(StorageMoveAcrossFileSystems, FilesAreCopiedWhereTheyCannotBeLinked) {
    dbtest::ScratchDir source;
    fs::path const elsewhere = "/dev/shm";
    struct stat here {
    }, there{};
    if (::stat(source.path().c_str(), &here) != 0 || ::stat(elsewhere.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev) {
        GTEST_SKIP() << "no second file system at " << elsewhere;
    }
    for (int mode : {2, 0}) {
        SCOPED_TRACE(mode);
        dbtest::ScratchDir target(elsewhere);
        fs::remove_all(source.path());
        ASSERT_NO_FATAL_FAILURE(writeMovedBook(source.path()));
        ASSERT_NO_FATAL_FAILURE(writeOldTarget(target.path()));
        int rc = 0;
        auto from = openStore(source.path(), "from", kOpenReadWrite, rc);
        ASSERT_EQ(rc, 0);
        auto to = openStore(target.path(), "to", kOpenReadWrite, rc);
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(from->moveContentTo(to, mode), mode == 0 ? 7 : 0);
        // After the failure both storages are open again; after the move the source's is closed.
        EXPECT_EQ(read(*from, movedFileId(0)), mode == 0 ? "res/" + movedFileId(0) : "<3>");
        EXPECT_EQ(read(*to, "old"), mode == 0 ? "res/old" : "<14>");
        from.reset();
        to.reset();
        EXPECT_EQ(lacking(mode == 0 ? source.path() : target.path()), "");
        EXPECT_EQ(namesIn(target.path() / "res").size(),
                  mode == 0 ? 1u : static_cast<std::size_t>(kMovedFiles) + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, StorageMoveTest, ::testing::Values(2, 0),
                         [](::testing::TestParamInfo<int> const& info) {
                             return "Mode" + std::to_string(info.param);
                         });

}  // namespace
