// Replacing a file through a temporary file: the new bytes replace the old whole, and a
// write that fails part-way (the process may not grow files past a limit) leaves the old
// file as it was and no temporary file behind.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include <boost/filesystem.hpp>

#include "DatabaseFixtures.h"
#include "storage/DurableFile.h"

namespace {

namespace fs = boost::filesystem;

std::string contentOf(fs::path const& file) {
    std::ifstream in(file.string(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::size_t entries(fs::path const& folder) {
    std::size_t n = 0;
    for (fs::directory_iterator it(folder), end; it != end; ++it) ++n;
    return n;
}

TEST(DurableFile, ReplacesTheWholeFile) {
    dbtest::ScratchDir dir;
    fs::path const file = dir.path() / "notes";
    ASSERT_TRUE(qzsdk::replaceFileDurably(file, "first"));
    ASSERT_TRUE(qzsdk::replaceFileDurably(file, "the second, longer"));
    ASSERT_TRUE(qzsdk::replaceFileDurably(file, ""));
    EXPECT_EQ(contentOf(file), "");
    EXPECT_EQ(entries(dir.path()), 1u);

    fs::path const ready = dir.path() / "ready";
    std::ofstream(ready.string()) << "moved";
    ASSERT_TRUE(qzsdk::moveFileDurably(ready, file));
    EXPECT_EQ(contentOf(file), "moved");
    EXPECT_FALSE(fs::exists(ready));
    EXPECT_FALSE(qzsdk::moveFileDurably(dir.path() / "absent", file));
    EXPECT_EQ(contentOf(file), "moved");
}

TEST(DurableFile, AWriteThatFailsPartWayLeavesTheOldFile) {
    dbtest::ScratchDir dir;
    fs::path const file = dir.path() / "ManifestFile";
    std::string const old = "the manifest as it was";
    ASSERT_TRUE(qzsdk::replaceFileDurably(file, old));
    std::string const larger(64 * 1024, 'x');
    {
        dbtest::FileSizeLimit limit(4096);
        EXPECT_FALSE(qzsdk::replaceFileDurably(file, larger));
    }
    EXPECT_EQ(contentOf(file), old);
    EXPECT_EQ(entries(dir.path()), 1u);  // no temporary file is left
    // A folder that does not exist takes nothing.
    EXPECT_FALSE(qzsdk::replaceFileDurably(dir.path() / "missing" / "notes", "x"));
}

}  // namespace
