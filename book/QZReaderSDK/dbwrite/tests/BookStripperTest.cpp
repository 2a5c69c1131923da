// Stripping a database book: references to auxiliary data under the keys and properties of
// the listed namespaces go from the stored objects, everything else stays; file books are
// refused; an open transaction of the caller is used and left open.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include "../../export/tests/support/WholeBook.h"
#include "../../storage/tests/support/DatabaseFixtures.h"
#include "dbwrite/BookStripper.h"
#include "model/DigitalBook.h"
#include "model/IVZTObject.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"
#include "storage/BookFactory.h"
#include "storage/DBStorageConfig.h"
#include "storage/LocalDBStorage.h"

namespace {

using namespace qzsdk;
namespace fs = boost::filesystem;

class Stripping : public ::testing::Test {
  protected:
    void SetUp() override {
        BookFactory::initialize();
        ASSERT_EQ(exporttest::openWholeBook(sourceDir_, source_), 0);
        ASSERT_EQ(exporttest::exportToDatabaseBook(*source_, folder().string()), 0);
        ASSERT_EQ(reopen(), 0);
    }
    void TearDown() override {
        book_.reset();
        source_.reset();
        BookFactory::terminate();
    }
    fs::path folder() const { return fs::path(storeDir_.path()) / "book"; }
    int reopen() {
        book_.reset();
        return BookFactory::getBook(folder().string().c_str(), book_);
    }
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

    exporttest::TempDir sourceDir_, storeDir_;
    std::shared_ptr<IDigitalBook> source_, book_;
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

// The local database refuses a second transaction: the strip fails before writing anything
// and leaves the caller's transaction to the caller.
TEST_F(Stripping, ACallersOpenTransactionStaysTheCallers) {
    std::shared_ptr<IDBStorage> db;
    ASSERT_EQ(book_->getDatabaseStorage(db), 0);
    ASSERT_EQ(db->beginTransaction(), 0);
    EXPECT_NE(book().stripAuxiliaryData({qzSymbol("default")}, 0), 0);
    ASSERT_EQ(db->rollbackTransaction(), 0);
    ASSERT_EQ(reopen(), 0);
    EXPECT_NE(text("storyline", "main").find("main-ad"), std::string::npos);
}

}  // namespace
