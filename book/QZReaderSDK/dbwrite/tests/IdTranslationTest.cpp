// The database-backed object-id map (lookups in the database, new ids in memory until
// flushed) and the mapper that renames objects with stable suffixed fragment ids.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include "../../storage/tests/support/DatabaseFixtures.h"
#include "dbwrite/VZTIDTranslationTable.h"
#include "storage/BookFactory.h"
#include "qzsdk/IDigitalBook.h"
#include "storage/DBStorageConfig.h"
#include "storage/LocalDBStorage.h"

namespace {

using namespace qzsdk;
namespace fs = boost::filesystem;

// Each test works on its own database in a scratch folder. `storage_` is built over the same
// `db_`, so a row the tests put straight into `db_` is visible to whatever asks through
// `storage_`, and the other way round.
class IdTranslation : public ::testing::Test {
  protected:
    void SetUp() override {
        BookFactory::initialize();
        fs::create_directories(dir_.path() / "book");
        ASSERT_EQ(LocalDBStorage::open(db_, dir_.path() / "book" / "book.vzb", "book",
                                       DBStorageConfig(), 3, "QZCustomVfs"),
                  0);
        ASSERT_EQ(db_->createIdTranslationTable(), 0);
        ASSERT_EQ(TDXStorage::create(storage_, "book", db_, 2), 0);
    }
    // Released by hand because the members would otherwise live until the fixture is destroyed,
    // which comes after `BookFactory::terminate()`.
    void TearDown() override {
        storage_.reset();
        db_.reset();
        BookFactory::terminate();
    }
    dbtest::ScratchDir dir_;
    std::shared_ptr<IDBStorage> db_;
    std::shared_ptr<IBookStorage> storage_;
};

TEST_F(IdTranslation, LookupsAskTheDatabaseAndNewIdsWaitForTheFlush) {
    // The stored id lies well away from the first id handed out in memory (65537), so each check
    // below tells by the number alone which side answered.
    ASSERT_EQ(db_->putIdTranslation(70000, "stored"), 0);
    // The table gets a bare pointer, so `storage_` has to outlive it; as a local it is gone before
    // TearDown resets the storage.
    VZTIDTranslationTable table(storage_.get());
    // Asked as the map that writers and position infos hold: the database answers.
    VZTIDToEIDMap const& map = table;
    VZTIDToEIDMap::Entry entry;
    ASSERT_EQ(map.find("stored", entry), 0);
    EXPECT_EQ(entry.id, 70000);
    EXPECT_EQ(map.find("absent", entry), 13);
    // A text the database maps still gets an id of its own in memory.
    ASSERT_EQ(table.assign("stored", entry), 0);
    // `assign` does not consult the database: "stored" is 70000 there, yet it gets 65537, the
    // first id this table gives out. Asking again returns the same id, not the next one.
    EXPECT_EQ(entry.id, 65537);
    VZTIDToEIDMap::Entry again;
    ASSERT_EQ(table.assign("stored", again), 0);
    EXPECT_EQ(again.id, 65537);
    std::string text;
    EXPECT_EQ(table.findIdString(text, 65537), 13);  // the database only
    ASSERT_EQ(table.findIdString(text, 70000), 0);
    EXPECT_EQ(text, "stored");
    unsigned length = 0;
    ASSERT_NE(table.idStringForEID(70000, &length), nullptr);
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(table.idStringForEID(80000, &length), nullptr);

    ASSERT_EQ(table.assign("fresh", entry), 0);
    VZTIDToEIDMap::Entry found;
    EXPECT_EQ(map.find("fresh", found), 13);  // in memory only, until the flush
    // The flush has to write the id already handed out, not a new one, since callers may have used
    // it by then. Both the map and the database are asked for it.
    ASSERT_EQ(table.flushToStorage(nullptr), 0);
    ASSERT_EQ(map.find("fresh", found), 0);
    EXPECT_EQ(found.id, entry.id);
    int eid = 0;
    ASSERT_EQ(db_->getEidForVztId("fresh", eid), 0);
    EXPECT_EQ(eid, entry.id);

    // Without a storage, lookups simply miss, while a flush reports failure because it has nowhere
    // to write.
    VZTIDTranslationTable other(nullptr);
    EXPECT_EQ(other.find("stored", entry), 13);
    EXPECT_EQ(other.idStringForEID(70000, &length), nullptr);
    EXPECT_EQ(other.flushToStorage(nullptr), 1);
}

TEST_F(IdTranslation, TheMapperKeepsSuffixesAndRenamesStably) {
    std::shared_ptr<IDigitalBook> book;
    ASSERT_EQ(BookFactory::getBook(book, db_), 0);
    CustomVZTIDMapper mapper(book.get());
    std::string ad, base, spm, whole, again;
    // The suffixed name is translated before its base on purpose: the stem "story" must get its
    // new name here, so that the later "story" and "story-spm" share it.
    ASSERT_EQ(mapper.translate("story-ad", ad), 0);
    ASSERT_EQ(mapper.translate("story", base), 0);
    ASSERT_EQ(mapper.translate("story-spm", spm), 0);
    EXPECT_EQ(ad, base + "-ad");
    EXPECT_EQ(spm, base + "-spm");
    EXPECT_EQ(base.rfind("c", 0), 0u);
    // Nothing stands before the suffix, so the text is renamed as a whole and the suffix is not
    // carried over.
    ASSERT_EQ(mapper.translate("-ad", whole), 0);
    EXPECT_EQ(whole.find("-ad"), std::string::npos);
    ASSERT_EQ(mapper.translate("story", again), 0);
    EXPECT_EQ(again, base);
    EXPECT_EQ(mapper.lookup("story-ad", again), 0);
    EXPECT_EQ(again, ad);
    // Unlike `translate`, `lookup` makes no new name: a text that was not translated before is a
    // miss.
    EXPECT_EQ(mapper.lookup("never", again), 13);
    EXPECT_EQ(mapper.translate("", again), 38);
    EXPECT_EQ(CustomVZTIDMapper(nullptr).translate("x", again), 38);

    // The storage re-keys its fragments through the mapper.
    auto shared = std::make_shared<CustomVZTIDMapper>(book.get());
    ASSERT_EQ(db_->putFragment(dbtest::fragment("frag", "bytes", {{"child", "frag-ad"}})), 0);
    ASSERT_EQ(db_->putFragment(dbtest::fragment("frag-ad", "aux")), 0);
    std::shared_ptr<IBookStorage> storage;
    ASSERT_EQ(book->getBookStorage(storage), 0);
    ASSERT_EQ(static_cast<TDXStorage&>(*storage).remapFragmentIds(shared), 0);
    std::string renamed;
    // "frag" was not translated by the test, so finding it here shows that the remap went through
    // this mapper and left its names in it.
    ASSERT_EQ(shared->lookup("frag", renamed), 0);
    EXPECT_EQ(dbtest::read(*db_, renamed), "bytes");
    EXPECT_EQ(dbtest::read(*db_, renamed + "-ad"), "aux");
}

}  // namespace
