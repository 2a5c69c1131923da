// A database book made by an export and reopened from its folder or its file: it answers
// position ids as the source book does, builds indexes, and one stored by an older save with an
// empty categorised-metadata record still opens and is mended by the next save.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <string>

#include "../../export/tests/support/WholeBook.h"
#include "../../storage/tests/support/DatabaseFixtures.h"
#include "model/IBookPositionInfo.h"
#include "model/ObjectCache.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/Position.h"
#include "search/SearchManager.h"
#include "storage/BookFactory.h"

namespace {

using namespace qzsdk;
namespace fs = boost::filesystem;

class ReopenedDatabaseBook : public ::testing::Test {
  protected:
    void SetUp() override {
        BookFactory::initialize();
        ASSERT_EQ(exporttest::openWholeBook(sourceDir_, source_), 0);
        ASSERT_EQ(exporttest::exportToDatabaseBook(*source_, folder().string()), 0);
    }
    void TearDown() override {
        book_.reset();
        source_.reset();
        BookFactory::terminate();
    }
    fs::path folder() const { return fs::path(storeDir_.path()) / "book"; }
    fs::path file() const { return folder() / "book.vzb"; }
    int open(fs::path const& path) {
        book_.reset();
        return BookFactory::getBook(path.string().c_str(), book_);
    }
    static unsigned maxPid(IDigitalBook& book, int& rc) {
        std::shared_ptr<IBookPositionInfo> info;
        unsigned max = 0;
        rc = book.getBookPositionInfo(info);
        if (rc == 0) rc = info->getMaxPID(max);
        return max;
    }
    std::string storedLength(char const* id) {
        return dbtest::cli(file(), std::string("select length(payload_value) from fragments "
                                               "where id = '") +
                                       id + "'");
    }

    exporttest::TempDir sourceDir_, storeDir_;
    std::shared_ptr<IDigitalBook> source_, book_;
};

TEST_F(ReopenedDatabaseBook, AnswersPositionIdsWithoutBeingCountedFirst) {
    ASSERT_EQ(open(folder()), 0);
    std::shared_ptr<IBookPositionInfo> info;
    ASSERT_EQ(book_->getBookPositionInfo(info), 0);
    int rc = -1;
    unsigned const expected = maxPid(*book_, rc);
    ASSERT_EQ(rc, 0);
    ASSERT_GT(expected, 0u);
    // Each id leads to a position and back.
    for (unsigned pid : {0u, expected / 2, expected}) {
        Position position;
        ASSERT_EQ(info->getPositionForPID(pid, position), 0) << pid;
        unsigned back = 0;
        ASSERT_EQ(info->getPIDForPosition(position, back), 0) << pid;
        EXPECT_EQ(back, pid);
    }
    // Saved, the counts are stored and read back.
    ASSERT_EQ(book_->save(0), 0);
    EXPECT_NE(storedLength("qz.section_pid_count_map"), "");
    ASSERT_EQ(open(folder()), 0);
    EXPECT_EQ(maxPid(*book_, rc), expected);
}

// Opened from its folder or from its file, the book has the object cache that an index build
// scans; from its folder it is writable and builds the index, from its file it is read-only and
// its store refuses the index table.
TEST_F(ReopenedDatabaseBook, BuildsAnIndexOpenedFromItsFolder) {
    struct Case {
        fs::path path;
        char const* property;
        int built;
    };
    for (Case const& c : {Case{folder(), "format", 0}, Case{file(), "location", 1}}) {
        SCOPED_TRACE(c.path.string());
        ASSERT_EQ(open(c.path), 0);
        std::shared_ptr<ObjectCache> cache;
        EXPECT_EQ(book_->getObjectCache(cache), 0);
        EXPECT_NE(cache, nullptr);
        std::shared_ptr<ISearchManager> manager;
        ASSERT_EQ(book_->getSearchManager(manager), 0);
        SymbolID symbol = book_->getSymbolTable()->registerSymbol(c.property, -1);
        EXPECT_EQ(manager->createIndex("media", c.property, static_cast<ElementTypeExt>(symbol)),
                  c.built);
    }
    EXPECT_NE(dbtest::cli(file(), "select count(*) from index_media_format"), "");
}

TEST_F(ReopenedDatabaseBook, AnEmptyCategorisedMetadataRecordOpensAndIsMended) {
    // What a second save of an older release left behind.
    dbtest::cli(file(), "update fragments set payload_value = x'' where id = 'book_metadata'");
    ASSERT_EQ(storedLength("book_metadata"), "0\n");
    ASSERT_EQ(open(folder()), 0);
    std::shared_ptr<IMetadata> metadata;
    EXPECT_EQ(book_->getBookMetadata(metadata), 0);
    EXPECT_NE(metadata, nullptr);
    ASSERT_EQ(book_->save(0), 0);
    EXPECT_NE(storedLength("book_metadata"), "0\n");
    ASSERT_EQ(open(folder()), 0);
    EXPECT_EQ(book_->getBookMetadata(metadata), 0);
}

}  // namespace
