// The resource files an export copies into the store's folder share the fate of the
// store's transaction: a rolled back export leaves no file of its own behind, and files
// that were there before stay.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <sstream>

#include "ExportFixtures.h"
#include "InMemoryDBStorage.h"
#include "WholeBook.h"
#include "export/BookExporter.h"

namespace {

using namespace qzsdk;
using exporttest::ExportObject;
using exporttest::FakeSource;
using exporttest::InMemoryDBStorage;
using exporttest::TableBook;

// Exports a small book with two images and looks at the store's resource folder afterwards. The
// fixture links one section to both images and gives the source their bytes; each test sets an
// in-memory store over the temporary directory and exports with resource copying on. Failures come
// from the store, which refuses a put after a set number of fragments. File contents are compared
// through this reader, which gives an empty string for a file that cannot be opened, so a missing
// file fails the comparison.
std::string fileText(boost::filesystem::path const& file) {
    std::ifstream in(file.string(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class ExportFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        source_.addMetadataAndDocumentData();
        source_.readingOrders = {{book_.symbol("sec1")}};
        auto section = source_.add("sec1", qzSymbol("section"));
        for (char const* name : {"img1", "img2"}) {
            // The dependency is what leads the export from the section to the image.
            section->dependOn(book_.symbol(name), qzSymbol("external_resource"));
            std::string location = std::string("images/") + name + ".png";
            source_.add(name, qzSymbol("external_resource"))
                ->properties->setProperty(
                    qzSymbol("location"),
                    PropertyValue::fromString(book_.getStringTable(), location.c_str(), -1));
            // Keyed by the same location as the property, images/img1.png for the first image; the
            // copied file is named img1.png.
            source_.resourceBytes[location] = std::string("bytes of ") + name;
        }
    }
    boost::filesystem::path folder() const { return boost::filesystem::path(dir_.path()) / "res"; }

    exporttest::TempDir dir_;
    TableBook book_;
    // Built from the book, so it must stay declared after it.
    FakeSource source_{book_};
};

TEST_F(ExportFiles, ARolledBackExportTakesItsFilesAway) {
    struct Case {
        char const* name;
        bool folderBefore;
        // With 3, the three roots are stored and the fourth put, the record of img1.png, is
        // refused. With 5, that record and img1 are stored as well, so img2.png is refused; with
        // 7, both images are in and sec1 is refused.
        std::size_t failAfter;  // stored fragments before the store refuses one
    } const cases[] = {
        // Metadata, book metadata and document data go first; then each resource, its
        // file's record before its own fragment.
        {"the first file's record is refused", false, 3},
        {"the second file's record is refused", false, 5},
        {"the section is refused", false, 7},
        {"the second file's record is refused, folder there before", true, 5},
    };
    for (Case const& c : cases) {
        boost::system::error_code ec;
        // Clears what the previous case left, since the cases share one directory.
        boost::filesystem::remove_all(folder(), ec);
        if (c.folderBefore) {
            boost::filesystem::create_directories(folder());
            // A file the export did not write, in the same folder, shows that the cleanup takes
            // single files and not the whole folder.
            dir_.write("res/other.png", "not ours");
        }
        auto db = std::make_shared<InMemoryDBStorage>(boost::filesystem::path(dir_.path()));
        db->failPutAfter = c.failAfter;
        EXPECT_NE(exportToDatabase(source_, db, true, false), 0) << c.name;
        EXPECT_TRUE(db->fragments.empty()) << c.name;
        EXPECT_FALSE(boost::filesystem::exists(folder() / "img1.png")) << c.name;
        EXPECT_FALSE(boost::filesystem::exists(folder() / "img2.png")) << c.name;
        if (c.folderBefore) {
            EXPECT_EQ(fileText(folder() / "other.png"), "not ours") << c.name;
        } else {
            // A folder that the export itself created goes away with its files.
            EXPECT_FALSE(boost::filesystem::exists(folder())) << c.name;
        }
    }
}

// The counterpart to the rollback: after a commit the cleanup must leave the copied files in
// place, with their full contents.
TEST_F(ExportFiles, ACommittedExportKeepsItsFiles) {
    auto db = std::make_shared<InMemoryDBStorage>(boost::filesystem::path(dir_.path()));
    ASSERT_EQ(exportToDatabase(source_, db, true, false), 0);
    EXPECT_EQ(fileText(folder() / "img1.png"), "bytes of img1");
    EXPECT_EQ(fileText(folder() / "img2.png"), "bytes of img2");
}

}  // namespace
