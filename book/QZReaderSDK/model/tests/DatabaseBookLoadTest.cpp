// A digital book loaded over a database storage: what the load sets up, what it refuses,
// and the database-only answers that tell such a book from a file book.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>

#include "TestObject.h"
#include "model/DigitalBook.h"
#include "model/ObjectCache.h"
#include "storage/BookFactory.h"
#include "qzsdk/ISymbolTable.h"
#include "search/SearchManager.h"
#include "storage/DBStorageConfig.h"
#include "storage/IBookStorage.h"
#include "storage/IDBStorage.h"
#include "storage/LocalDBStorage.h"
#include "storage/NoteFragment.h"

namespace {

using namespace qzsdk;
namespace fs = boost::filesystem;

class DatabaseBookLoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        BookFactory::initialize();
        dir_ = fs::temp_directory_path() / fs::unique_path("dbbook-%%%%-%%%%");
        fs::create_directories(dir_);
        ASSERT_EQ(LocalDBStorage::open(db_, dir_ / "book.vzb", "store", DBStorageConfig(), 3,
                                       "QZCustomVfs"),
                  0);
    }
    void TearDown() override {
        db_.reset();
        fs::remove_all(dir_);
        BookFactory::terminate();
    }
    fs::path dir_;
    std::shared_ptr<IDBStorage> db_;
};

TEST_F(DatabaseBookLoadTest, AnEmptyStoreLoadsAsAnEditableBook) {
    std::shared_ptr<IDigitalBook> book;
    ASSERT_EQ(openBook(book, db_, "mine"), 0);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->getName(), "mine");
    EXPECT_STREQ(book->getBookDirectory(), "");
    EXPECT_STREQ(book->getBookFileName(), "");
    ASSERT_NE(book->getSymbolTable(), nullptr);
    ASSERT_NE(book->getStringTable(), nullptr);
    EXPECT_NE(book->getIonReaderPool(), nullptr);
    std::shared_ptr<IBookStorage> storage;
    ASSERT_EQ(book->getBookStorage(storage), 0);
    EXPECT_EQ(storage->getStorageType(), kDatabaseStorage);
    std::shared_ptr<IDBStorage> database;
    ASSERT_EQ(book->getDatabaseStorage(database), 0);
    EXPECT_EQ(database, db_);
    EXPECT_TRUE(book->isLocalDatabaseBook());
    // The object cache of an editable book, and an empty book's content.
    std::shared_ptr<ObjectCache> cache;
    ASSERT_EQ(book->getObjectCache(cache), 0);
    EXPECT_NE(cache, nullptr);
    std::shared_ptr<IBookContent> content;
    EXPECT_EQ(book->getBookContent(content), 0);
    EXPECT_NE(content, nullptr);
    // Every call gives a new search manager; the empty book has nothing to find.
    std::shared_ptr<ISearchManager> first, second;
    ASSERT_EQ(book->getSearchManager(first), 0);
    ASSERT_EQ(book->getSearchManager(second), 0);
    EXPECT_NE(first, second);
    std::shared_ptr<ISearchCriteria> criteria;
    ASSERT_EQ(first->getNewSearchCriteria(criteria), 0);
    std::shared_ptr<ISearchResult> result;
    ASSERT_EQ(first->search(criteria, result), 0);
    EXPECT_EQ(result->size(), 0);
    // The book is loaded once.
    EXPECT_EQ(static_cast<DigitalBook&>(*book).loadFromDatabaseStorage(db_, "again"), 3);
}

TEST_F(DatabaseBookLoadTest, RefusedLoadsLeaveTheBookInThePointer) {
    std::shared_ptr<IDigitalBook> book;
    EXPECT_EQ(openBook(book, std::shared_ptr<IDBStorage>(), "none"), 38);
    EXPECT_NE(book, nullptr);

    // A store with changes staged and not committed is not opened as if they were saved.
    ASSERT_EQ(db_->beginStaging(), 0);
    std::shared_ptr<IPayload> payload;
    makeBufferPayload(payload, nullptr, 0, 0);
    ASSERT_EQ(db_->putFragment(std::make_shared<NoteFragment>("c1", payload)), 0);
    book.reset();
    EXPECT_EQ(openBook(book, db_, "staged"), 26);
    ASSERT_NE(book, nullptr);
    std::shared_ptr<IBookStorage> storage;
    EXPECT_EQ(book->getBookStorage(storage), 0);

    // Staging begun with nothing in it is no change.
    ASSERT_EQ(db_->dropStaging(), 0);
    ASSERT_EQ(db_->beginStaging(), 0);
    book.reset();
    EXPECT_EQ(openBook(book, db_, "clean"), 0);
}

// Objects of a type are the stored ones, with the cache's new objects and without its
// deleted ones.
TEST_F(DatabaseBookLoadTest, ObjectsOfATypeFollowTheCache) {
    for (char const* id : {"t1", "t2"}) {
        std::shared_ptr<IPayload> payload;
        makeBufferPayload(payload, nullptr, 0, 0);
        auto fragment = std::make_shared<NoteFragment>(id, payload);
        fragment->addProperty(std::make_shared<NoteFragmentProperty>("element_type", "structure"));
        ASSERT_EQ(db_->putFragment(fragment), 0);
    }
    std::shared_ptr<IDigitalBook> book;
    ASSERT_EQ(openBook(book, db_, "typed"), 0);
    std::shared_ptr<IBookContent> content;
    ASSERT_EQ(book->getBookContent(content), 0);
    auto sorted = [&] {
        std::vector<std::string> ids;
        EXPECT_EQ(content->getObjectIdsOfType(qzSymbol("structure"), ids), 0);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_EQ(sorted(), (std::vector<std::string>{"t1", "t2"}));
    auto added = std::make_shared<modeltest::TestObject>(
        book.get(), book->getSymbolTable()->registerSymbol("t3", -1));
    ASSERT_EQ(added->addToObjectCache(), 0);
    auto gone = std::make_shared<modeltest::TestObject>(
        book.get(), book->getSymbolTable()->registerSymbol("t1", -1));
    ASSERT_EQ(gone->addToObjectCache(), 0);
    gone->setDeleted();
    EXPECT_EQ(sorted(), (std::vector<std::string>{"t2", "t3"}));
    std::vector<std::string> none;
    EXPECT_EQ(content->getObjectIdsOfType(qzSymbol("style"), none), 0);
    EXPECT_TRUE(none.empty());
}

TEST_F(DatabaseBookLoadTest, AFileBookHasNoDatabase) {
    auto book = std::make_shared<DigitalBook>();
    std::shared_ptr<IDBStorage> database;
    EXPECT_EQ(book->getDatabaseStorage(database), 19);
    EXPECT_FALSE(book->isLocalDatabaseBook());
    std::shared_ptr<ObjectCache> cache;
    EXPECT_EQ(book->getObjectCache(cache), 1);
    EXPECT_EQ(cache, nullptr);
}

}  // namespace
