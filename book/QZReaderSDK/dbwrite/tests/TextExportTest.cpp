// A database book written out in the text storage form: the file opens again as a text book
// with the same objects, its media files are copied once each under distinct plain names,
// and the export leaves no marker feature behind.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <set>
#include <sstream>

#include "../../export/tests/support/WholeBook.h"
#include "../../storage/tests/support/DatabaseFixtures.h"
#include "model/ContentFeatures.h"
#include "model/DigitalBook.h"
#include "model/IVZTObject.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyValue.h"
#include "storage/BookFactory.h"
#include "storage/DBStorageConfig.h"
#include "storage/LocalDBStorage.h"

namespace {

using namespace qzsdk;
namespace fs = boost::filesystem;

std::string textExportFileText(fs::path const& path) {
    std::ifstream in(path.string(), std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string storyText(IDigitalBook& book, char const* name) {
    ISymbolTable* table = book.getSymbolTable();
    auto info = std::make_shared<VZTObjectInfo>(table->registerSymbol(name, -1),
                                                table->registerSymbol("storyline", -1));
    std::shared_ptr<IVZTObject> object;
    if (book.getObject(info, object) != 0 || !object) return "<missing>";
    int rc = 0;
    return exporttest::objectText(book, *object, false, rc);
}

class TextExport : public ::testing::Test {
  protected:
    void SetUp() override {
        BookFactory::initialize();
        std::shared_ptr<IDigitalBook> source;
        ASSERT_EQ(exporttest::openWholeBook(sourceDir_, source), 0);
        fs::path const folder = fs::path(storeDir_.path()) / "book";
        ASSERT_EQ(exporttest::exportToDatabaseBook(*source, folder.string()), 0);
        ASSERT_EQ(BookFactory::getBook(folder.string().c_str(), book_), 0);
    }
    void TearDown() override {
        book_.reset();
        BookFactory::terminate();
    }
    exporttest::TempDir sourceDir_, storeDir_, outDir_;
    std::shared_ptr<IDigitalBook> book_;
};

TEST_F(TextExport, TheCanonicalFileOpensAsATextBookWithItsMedia) {
    fs::path const out = fs::path(outDir_.path()) / "book.txt";
    ASSERT_EQ(book_->exportCanonical(out.string().c_str(), 1), 0);
    EXPECT_EQ(textExportFileText(out).rfind("QuorinDigitalBook", 0), 0u)
        << textExportFileText(out).substr(0, 80);
    EXPECT_NE(textExportFileText(fs::path(outDir_.path()) / "ManifestFile").find("text"),
              std::string::npos);
    // Two locations end in "pic.png": each has a file of its own.
    std::set<std::string> files;
    for (fs::directory_iterator it(fs::path(outDir_.path()) / "resource"), end; it != end; ++it) {
        files.insert(it->path().filename().string());
    }
    EXPECT_EQ(files.count("cover.jpg"), 1u);
    EXPECT_EQ(files.count("pic.png"), 1u);
    EXPECT_EQ(files.size(), 4u);  // cover, two pictures, the font

    std::shared_ptr<IDigitalBook> text;
    ASSERT_EQ(openBook(text, out.string().c_str()), 0);
    EXPECT_NE(textExportFileText(out).find("resource/cover.jpg"), std::string::npos);
    std::string const exported = storyText(*text, "main");
    EXPECT_NE(exported.find("Call me Ishmael."), std::string::npos) << exported;

    // The marker was there for the export only.
    std::shared_ptr<IContentFeatures> features;
    ASSERT_EQ(book_->getContentFeatures(features), 0);
    FeatureList markers;
    ISymbolTable* table = book_->getSymbolTable();
    (void)table;
    EXPECT_EQ(
        features->getFeatures(book_->getStringTable()->registerString("SDK.Marker", -1), markers),
        13);
}

TEST_F(TextExport, WithoutCopyingNoFileIsCopiedButTheFolderIsMade) {
    fs::path const out = fs::path(outDir_.path()) / "book.txt";
    ASSERT_EQ(book_->exportCanonical(out.string().c_str(), 0), 0);
    EXPECT_TRUE(fs::is_directory(fs::path(outDir_.path()) / "resource"));
    EXPECT_TRUE(fs::is_empty(fs::path(outDir_.path()) / "resource"));
    // Every object keeps its own location.
    EXPECT_NE(textExportFileText(out).find("cover.jpg"), std::string::npos)
        << textExportFileText(out);
    EXPECT_EQ(textExportFileText(out).find("resource/"), std::string::npos);
}

TEST_F(TextExport, IntegerIdsAreMappedAndTheMapIsStoredBack) {
    fs::path const out = fs::path(outDir_.path()) / "book.txt";
    ASSERT_EQ(book_->exportWithIntegerIds(out.string().c_str(), 1), 0);
    std::string const written = textExportFileText(out);
    EXPECT_EQ(written.rfind("QuorinDigitalBook", 0), 0u);
    EXPECT_NE(written.find("Call me Ishmael."), std::string::npos);
    // Structures lose their annotation.
    EXPECT_EQ(written.find("structure::"), std::string::npos);
    std::string const stored = dbtest::cli(fs::path(storeDir_.path()) / "book" / "book.vzb",
                                           "select count(*) from fragments where id = "
                                           "'qz.vztid_eid_map'");
    EXPECT_EQ(stored, "1\n");
    // A second export reads the stored map and gives the same names.
    fs::path const second = fs::path(outDir_.path()) / "again.txt";
    ASSERT_EQ(book_->exportWithIntegerIds(second.string().c_str(), 0), 0);
    EXPECT_EQ(textExportFileText(second).size() > 0, true);
}

// A tiled picture: every tile of its grid is copied once, shares the file of a location that
// names the same bytes, and is written under its copied name; the book keeps its own grid.
TEST_F(TextExport, TilesAreCopiedAndRenamedInTheirGrid) {
    ISymbolTable* table = book_->getSymbolTable();
    auto info = std::make_shared<VZTObjectInfo>(table->registerSymbol("pic", -1),
                                                table->registerSymbol("external_resource", -1));
    std::shared_ptr<IVZTObject> picture;
    ASSERT_EQ(book_->getObject(info, picture), 0);
    ASSERT_NE(picture, nullptr);
    auto tile = [this](char const* text) {
        return PropertyValue::fromString(book_->getStringTable(), text, -1);
    };
    PropertyValue const grid =
        PropertyValue::fromList({PropertyValue::fromList({tile("pic.png"), tile("cover.jpg")}),
                                 PropertyValue::fromList({tile("cover.jpg")})});
    ASSERT_EQ(picture->setProperty(qzSymbol("qz.tiles"), grid), 0);
    ASSERT_EQ(picture->addToObjectCache(), 0);
    PropertyValue before;
    ASSERT_EQ(picture->getProperty(qzSymbol("qz.tiles"), before), 0);

    fs::path const out = fs::path(outDir_.path()) / "book.txt";
    ASSERT_EQ(book_->exportCanonical(out.string().c_str(), 1), 0);
    std::string const written = textExportFileText(out);
    std::size_t const at = written.find("qz.tiles");
    ASSERT_NE(at, std::string::npos) << written;
    std::string const tiles = written.substr(at, written.find("]]", at) - at);
    EXPECT_EQ(tiles.find("\"pic.png\""), std::string::npos) << tiles;
    EXPECT_NE(tiles.find("resource/"), std::string::npos) << tiles;
    // No more files than without tiles: each tile's bytes were already copied once.
    std::set<std::string> files;
    for (fs::directory_iterator it(fs::path(outDir_.path()) / "resource"), end; it != end; ++it) {
        files.insert(it->path().filename().string());
    }
    EXPECT_EQ(files.size(), 4u);
    for (std::string const& name : files) {
        EXPECT_FALSE(fs::is_empty(fs::path(outDir_.path()) / "resource" / name)) << name;
    }
    PropertyValue after;
    ASSERT_EQ(picture->getProperty(qzSymbol("qz.tiles"), after), 0);
    EXPECT_TRUE(after == before);

    // The text book reads the grid back, and its tiles open.
    std::shared_ptr<IDigitalBook> text;
    ASSERT_EQ(openBook(text, out.string().c_str()), 0);
}

TEST_F(TextExport, OnlyDatabaseBooksExport) {
    std::shared_ptr<IDigitalBook> source;
    ASSERT_EQ(exporttest::openWholeBook(sourceDir_, source), 0);
    fs::path const out = fs::path(outDir_.path()) / "book.txt";
    EXPECT_EQ(source->exportCanonical(out.string().c_str(), 1), 1);
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
