// Stripping a database book: references to auxiliary data under the keys and properties of
// the listed namespaces go from the stored objects, everything else stays; file books are
// refused. A storage that answers the strip's begin with 10 (a transaction already open, or
// none to be had) is written without a commit of the strip's own; a transaction the caller
// holds open on the local database, which will not nest one, makes the strip fail before it
// writes anything, and stays the caller's to commit or roll back.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <iterator>

#include "../../export/tests/support/WholeBook.h"
#include "support/ExportedDatabaseBook.h"
#include "../../storage/tests/support/DatabaseFixtures.h"
#include "dbwrite/BookStripper.h"
#include "model/DigitalBook.h"
#include "model/IVZTObject.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"
#include "storage/BookFactory.h"
#include "storage/DBStorageConfig.h"
#include "storage/LocalDBStorage.h"
#include "storage/LocalFileStorage.h"

namespace {

using namespace qzsdk;
namespace fs = boost::filesystem;

class Stripping : public dbwritetest::ExportedDatabaseBookTest {
  protected:
    DigitalBook& book() { return static_cast<DigitalBook&>(*book_); }
    std::shared_ptr<IVZTObject> object(char const* type, char const* id) {
        ISymbolTable* table = book_->getSymbolTable();
        auto info = std::make_shared<VZTObjectInfo>(table->registerSymbol(id, -1),
                                                    table->registerSymbol(type, -1));
        std::shared_ptr<IVZTObject> out;
        book_->getObject(info, out);
        return out;
    }
    std::string text(char const* type, char const* id) {
        auto found = object(type, id);
        if (!found) return "<missing>";
        int rc = 0;
        return exporttest::objectText(*book_, *found, false, rc);
    }
    SymbolID symbol(char const* text) { return book_->getSymbolTable()->registerSymbol(text, -1); }
};

TEST_F(Stripping, KeysAndNamespacesGoAndTheRestStays) {
    // A style with properties in two namespaces, one only a longer name of the other.
    auto style = object("style", "base");
    ASSERT_NE(style, nullptr);
    ASSERT_EQ(style->setProperty(symbol("acme.note"), PropertyValue::fromUnsignedInt(5)), 0);
    ASSERT_EQ(style->setProperty(symbol("acme.sub.note"), PropertyValue::fromUnsignedInt(6)), 0);
    ASSERT_EQ(style->addToObjectCache(), 0);
    ASSERT_EQ(book_->save(0), 0);
    ASSERT_EQ(reopen(), 0);
    std::string const styleBefore = text("style", "base");
    ASSERT_NE(styleBefore.find("acme.note"), std::string::npos) << styleBefore;
    std::string const mainBefore = text("storyline", "main");
    ASSERT_NE(mainBefore.find("main-ad"), std::string::npos) << mainBefore;
    std::string const asideBefore = text("storyline", "aside");

    ASSERT_EQ(book().stripAuxiliaryData({qzSymbol("default")}, {"acme"}, 0), 0);
    ASSERT_EQ(reopen(), 0);
    std::string const styleAfter = text("style", "base");
    EXPECT_EQ(styleAfter.find("acme.note"), std::string::npos) << styleAfter;
    EXPECT_NE(styleAfter.find("acme.sub.note"), std::string::npos) << styleAfter;
    std::string const mainAfter = text("storyline", "main");
    EXPECT_EQ(mainAfter.find("main-ad"), std::string::npos) << mainAfter;
    EXPECT_NE(mainAfter.find("story_name"), std::string::npos) << mainAfter;
    EXPECT_EQ(text("storyline", "aside"), asideBefore);
    EXPECT_EQ(dbtest::cli(folder() / "book.vzb", "pragma integrity_check"), "ok\n");
}

TEST_F(Stripping, RemovalRulesOfTheParts) {
    BookStripper none(&book(), {}, {});
    auto list = std::make_shared<__PropertyList>(book_.get());
    list->setProperty(symbol("acme.note"), PropertyValue::fromUnsignedInt(1));
    EXPECT_EQ(none.removeProperties(list), 13);  // no namespaces given
    BookStripper empty(&book(), {}, {""});
    list->setProperty(symbol("plain_name_x"), PropertyValue::fromUnsignedInt(1));
    EXPECT_EQ(empty.removeProperties(list), 0);  // a name without a dot is in ""
    EXPECT_FALSE(list->hasProperty(symbol("plain_name_x"), false));
    EXPECT_TRUE(list->hasProperty(symbol("acme.note"), false));
    BookStripper shorter(&book(), {}, {"ac"});
    EXPECT_EQ(shorter.removeProperties(list), 13);
    auto story = object("storyline", "main");
    ASSERT_NE(story, nullptr);
    std::shared_ptr<__PropertyList> out;
    EXPECT_EQ(shorter.propertyListOf(story, out), 13);
}

TEST_F(Stripping, FileBooksAreRefused) {
    auto* file = dynamic_cast<DigitalBook*>(source_.get());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->stripAuxiliaryData({qzSymbol("default")}, 0), 1);
}

// The local database refuses a second transaction (3, which the book reports as 25): the
// strip fails before writing anything and leaves the caller's transaction open, to the
// caller.
TEST_F(Stripping, ACallersOpenTransactionStaysTheCallers) {
    std::shared_ptr<IDBStorage> db;
    ASSERT_EQ(book_->getDatabaseStorage(db), 0);
    ASSERT_EQ(db->beginTransaction(), 0);
    EXPECT_EQ(book().stripAuxiliaryData({qzSymbol("default")}, 0), dbStorageResultToError(3));
    // Still open: the caller ends it.
    ASSERT_EQ(db->rollbackTransaction(), 0);
    ASSERT_EQ(reopen(), 0);
    EXPECT_NE(text("storyline", "main").find("main-ad"), std::string::npos);
}

// A storage answering 10 to the begin is written all the same, with no commit of the
// strip's: a book kept as files, one per fragment, loses the reference at once.
TEST(StrippingWithoutATransaction, TheStripWritesWithoutACommitOfItsOwn) {
    BookFactory::initialize();
    {
        exporttest::TempDir sourceDir, storeDir;
        std::shared_ptr<IDigitalBook> source, book;
        ASSERT_EQ(exporttest::openWholeBook(sourceDir, source), 0);
        std::shared_ptr<IDBStorage> files;
        ASSERT_EQ(StorageFactory::getInstance(files, storeDir.path(), "f", kLocalFileStorage,
                                              DBStorageConfig(), 3),
                  0);
        ASSERT_EQ(files->beginTransaction(), 10);
        ASSERT_EQ(source->exportToDatabase(files, true, false), 0);
        ASSERT_EQ(BookFactory::getBook(book, files), 0);
        auto mainText = [&] {
            std::ifstream in((fs::path(storeDir.path()) / "f" / "main").string(),
                             std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        };
        ASSERT_NE(mainText().find("main-ad"), std::string::npos) << mainText();
        auto* digital = dynamic_cast<DigitalBook*>(book.get());
        ASSERT_NE(digital, nullptr);
        ASSERT_EQ(digital->stripAuxiliaryData({qzSymbol("default")}, 0), 0);
        EXPECT_EQ(mainText().find("main-ad"), std::string::npos) << mainText();
        EXPECT_NE(mainText().find("story_name"), std::string::npos) << mainText();
    }
    BookFactory::terminate();
}

}  // namespace
