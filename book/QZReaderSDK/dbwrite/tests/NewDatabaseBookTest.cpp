// A database book begun empty: it is given a book id on its first metadata load, keeps it
// through saves and reopening, and can be saved, reopened, saved again and collected as
// often as its owner likes.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <string>

#include "../../export/tests/support/WholeBook.h"
#include "../../storage/tests/support/DatabaseFixtures.h"
#include "model/BookMetadata.h"
#include "model/CategorisedMetadata.h"
#include "qzsdk/IDigitalBook.h"
#include "storage/BookFactory.h"
#include "storage/DBStorageConfig.h"
#include "storage/LocalDBStorage.h"

namespace {

using namespace qzsdk;
namespace fs = boost::filesystem;

class NewDatabaseBook : public ::testing::Test {
  protected:
    void SetUp() override {
        BookFactory::initialize();
        fs::create_directories(folder());
        std::shared_ptr<IDBStorage> db;
        ASSERT_EQ(LocalDBStorage::open(db, file(), "book", DBStorageConfig(), 3, "QZCustomVfs"), 0);
        ASSERT_EQ(BookFactory::getBook(book_, db), 0);
    }
    void TearDown() override {
        book_.reset();
        BookFactory::terminate();
    }
    fs::path folder() const { return fs::path(dir_.path()) / "book"; }
    fs::path file() const { return folder() / "book.vzb"; }
    int reopen() {
        book_.reset();
        return BookFactory::getBook(folder().string().c_str(), book_);
    }
    // The book id of the title metadata, or "<code>" when it cannot be read.
    std::string bookId() {
        std::shared_ptr<ICategorisedMetadata> title;
        if (int rc = book_->getCategorisedMetadata(BookMetadata::kTitleCategory, title); rc != 0) {
            return "<" + std::to_string(rc) + ">";
        }
        std::vector<std::shared_ptr<ICategorisedMetadatum>> found;
        if (int rc = title->getMetadata("book_id", found); rc != 0) {
            return "<" + std::to_string(rc) + ">";
        }
        if (found.size() != 1) return "<" + std::to_string(found.size()) + " ids>";
        PropertyValue value;
        if (found[0]->getValue(value) != 0 || !value.isString()) return "<no text>";
        return value.asRawString(book_->getStringTable());
    }
    std::string storedLength(char const* id) {
        return dbtest::cli(file(), std::string("select length(payload_value) from fragments "
                                               "where id = '") +
                                       id + "'");
    }

    exporttest::TempDir dir_;
    std::shared_ptr<IDigitalBook> book_;
};

TEST_F(NewDatabaseBook, SavesReopensSavesAgainAndCollects) {
    std::string const id = bookId();
    ASSERT_EQ(id.size(), 23u) << id;
    EXPECT_EQ(id.back(), '0');
    ASSERT_EQ(book_->save(0), 0);
    // The categorised metadata is stored as a value, never as no bytes at all.
    EXPECT_NE(storedLength("book_metadata"), "0\n");
    EXPECT_NE(storedLength("book_metadata"), "");

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(reopen(), 0);
        std::shared_ptr<IMetadata> metadata;
        ASSERT_EQ(book_->getBookMetadata(metadata), 0);
        EXPECT_NE(metadata, nullptr);
        EXPECT_EQ(bookId(), id);
        ASSERT_EQ(book_->save(0), 0);
        ASSERT_EQ(book_->collectGarbage({}), 0);
        EXPECT_EQ(bookId(), id);
    }
    ASSERT_EQ(reopen(), 0);
    EXPECT_EQ(bookId(), id);
    int unreferenced = -1;
    ASSERT_EQ(book_->countUnreferencedFragments(unreferenced), 0);
    EXPECT_EQ(unreferenced, 0);
}

// The id is given by the metadata load itself: reading the book metadata first, before any
// category is asked for, already gives the title category its id.
TEST_F(NewDatabaseBook, TheMetadataLoadGivesTheBookId) {
    std::shared_ptr<IMetadata> metadata;
    ASSERT_EQ(book_->getBookMetadata(metadata), 0);
    ASSERT_EQ(book_->save(1), 0);
    ASSERT_EQ(reopen(), 0);
    std::string const id = bookId();
    EXPECT_EQ(id.size(), 23u) << id;
}

}  // namespace

// A book copied into a local database carries a book id in the stored title metadata, also
// when its source has none, and keeps the source's own title metadata beside it.
TEST(BookIdOfAnExport, AnExportIntoALocalDatabaseStoresABookId) {
    BookFactory::initialize();
    {
        exporttest::TempDir sourceDir, storeDir;
        std::shared_ptr<IDigitalBook> source;
        ASSERT_EQ(exporttest::openWholeBook(sourceDir, source), 0);
        fs::path const folder = fs::path(storeDir.path()) / "book";
        ASSERT_EQ(exporttest::exportToDatabaseBook(*source, folder.string()), 0);
        std::string const stored = dbtest::cli(
            folder / "book.vzb", "select payload_value from fragments where id = 'book_metadata'");
        EXPECT_NE(stored.find("book_id"), std::string::npos) << stored;
        EXPECT_NE(stored.find("Whole Book"), std::string::npos) << stored;
    }
    BookFactory::terminate();
}
