// The manifest of a book directory: reading what was written, extra fields, missing and
// broken files, and descriptions that cannot be written.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TextBook.h"
#include "model/Manifest.h"
#include "storage/BookFactory.h"

namespace {

using namespace qzsdk;

// Gives each test a book directory of its own, into which manifests are written through the code
// under test or directly as text.
class ManifestTest : public ::testing::Test {
  protected:
    void SetUp() override { BookFactory::initialize(); }
    void TearDown() override { BookFactory::terminate(); }
    // Returns the raw bytes of the manifest, so a test can look at the written form without going
    // through readManifest. A file that cannot be opened gives an empty text.
    std::string read() {
        std::ifstream in(dir_.path() + "/ManifestFile");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    modeltest::TextBookDir dir_;
};

TEST_F(ManifestTest, WrittenManifestReadsBack) {
    std::unordered_map<std::string, std::list<std::string>> description{
        {"storage_type", {"text"}}, {"digital_content_name", {"bök.txt"}}};
    ASSERT_EQ(writeManifest(dir_.path().c_str(), description), 0);
    std::string text = read();
    EXPECT_NE(text.find("QuorinQZManifest"), std::string::npos);
    EXPECT_NE(text.find("digital_content_manifest::"), std::string::npos);
    EXPECT_NE(text.find("bök.txt"), std::string::npos);  // not escaped

    std::shared_ptr<Manifest> manifest;
    ASSERT_EQ(readManifest(dir_.path().c_str(), manifest), 0);
    std::int64_t version = 0;
    std::string type, name;
    manifest->getVersion(version);
    manifest->getStorageType(type);
    manifest->getContentName(name);
    // The version is not part of the description; writeManifest adds it by itself.
    EXPECT_EQ(version, 1);
    EXPECT_EQ(type, "text");
    EXPECT_EQ(name, "bök.txt");
}

TEST_F(ManifestTest, ReadingCases) {
    // The first field may be null, and type is what the manifest holds even after a failure: in
    // the text that breaks off, the result is 34 but the storage_type read before the break is
    // kept. The header is not required for reading, and an unknown field is skipped along with its
    // nested list.
    struct Case {
        char const* file;  // null: no file
        int result;
        char const* type;
    } const cases[] = {
        {nullptr, 13, ""},
        {"QuorinQZManifest digital_content_manifest::{version: 1, storage_type: \"text\", "
         "extra: [1, 2], digital_content_name: \"b.txt\"}",
         0, "text"},
        {"{storage_type: \"db\"}", 0, "db"},
        {"{storage_type: sym}", 0, ""},  // a symbol is not the string the reader wants
        {"{storage_type: \"text\", ", 34, "text"},
        {"", 34, ""},  // no reader can be made over no bytes
    };
    for (auto const& c : cases) {
        std::string path = dir_.path() + "/ManifestFile";
        // Clears what the previous case left behind, so each case sees only its own file or none
        // at all.
        std::remove(path.c_str());
        if (c.file) dir_.write("ManifestFile", c.file);
        std::shared_ptr<Manifest> manifest;
        EXPECT_EQ(readManifest(dir_.path().c_str(), manifest), c.result)
            << (c.file ? c.file : "none");
        // The pointer can still be null when reading failed early, for instance without a file, so
        // the type is compared only if a manifest was made.
        if (manifest) {
            std::string type;
            manifest->getStorageType(type);
            EXPECT_EQ(type, c.type) << c.file;
        }
    }
    std::shared_ptr<Manifest> manifest;
    EXPECT_EQ(readManifest((dir_.path() + "/absent").c_str(), manifest), 13);
    EXPECT_EQ(readManifest(nullptr, manifest), 13);
}

TEST_F(ManifestTest, DescriptionsThatCannotBeWritten) {
    using Description = std::unordered_map<std::string, std::list<std::string>>;
    Description empty;
    EXPECT_EQ(writeManifest(dir_.path().c_str(), empty), 1);
    // The values are lists, but storage_type must have exactly one entry, so two are refused just
    // like none.
    Description twoTypes{{"storage_type", {"text", "db"}}, {"digital_content_name", {"b"}}};
    EXPECT_EQ(writeManifest(dir_.path().c_str(), twoTypes), 1);
    // The header goes out before the description is checked. A refused write therefore leaves a
    // file behind, and its presence does not show that writing succeeded.
    EXPECT_NE(read().find("QuorinQZManifest"), std::string::npos);  // the header is written
    Description noName{{"storage_type", {"text"}}};
    EXPECT_EQ(writeManifest(dir_.path().c_str(), noName), 1);
    Description fine{{"storage_type", {"text"}}, {"digital_content_name", {"b"}}};
    // The description is the one part that is valid here, so 20 comes from the missing directory,
    // in which no file can be created.
    EXPECT_EQ(writeManifest((dir_.path() + "/absent").c_str(), fine), 20);
}

}  // namespace
