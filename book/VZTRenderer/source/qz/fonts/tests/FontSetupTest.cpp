// Tests of the font start-up: scanning font directories, resolving font files, rescans and
// symbolic links.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "qz/fonts/FontSetup.h"

namespace qz::fontaccess {
namespace {

namespace fs = std::filesystem;

// The directory name holds the process id and the test name, so runs side by side do not share
// files. The record of font files is static and outlives a fixture, so it is cleared before and
// after each test.
class FontSetupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("qz_fontsetup_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
        FontSetup::clearFontFiles();
    }
    void TearDown() override {
        FontSetup::clearFontFiles();
        fs::remove_all(root_);
    }
    // Writes a one-byte file that is no font, which is enough because scanning goes by name. The
    // temporary stream closes at the end of its statement, so the file is complete before a scan.
    fs::path touch(const fs::path& relative) {
        const fs::path p = root_ / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
        return p;
    }
    fs::path root_;
};

// The fixture never starts the font system, so this holds only while nothing else in the process
// has done so.
TEST_F(FontSetupTest, NothingInstalledBeforeStartUp) {
    EXPECT_EQ(FontSetup::getFactory(), nullptr);
    EXPECT_EQ(FontSetup::getStringTable(), nullptr);
}

TEST_F(FontSetupTest, ScanRecordsFontFilesByLowerCaseName) {
    touch("a/Alpha.TTF");
    touch("b/deep/er/beta.otf");
    touch("c/.ttf");
    touch("c/gamma.woff");
    touch("c/notes.txt");
    ASSERT_TRUE(FontSetup::scanFontDir(root_.string()));
    EXPECT_EQ(FontSetup::resolveFontFile("alpha.ttf"), (root_ / "a/Alpha.TTF").string());
    EXPECT_EQ(FontSetup::resolveFontFile("ALPHA.TTF"), (root_ / "a/Alpha.TTF").string());
    EXPECT_EQ(FontSetup::resolveFontFile("Beta.otf"), (root_ / "b/deep/er/beta.otf").string());
    // A name that is nothing but an extension is not recorded.
    EXPECT_EQ(FontSetup::resolveFontFile(".ttf"), "");
    EXPECT_EQ(FontSetup::resolveFontFile("gamma.woff"), "");
}

TEST_F(FontSetupTest, FirstFileOfANameWins) {
    const fs::path first = touch("one/Same.ttf");
    ASSERT_TRUE(FontSetup::scanFontDir((root_ / "one").string()));
    // Created after the first scan, so the order of registration is certain. The two names differ
    // only in case and share one entry.
    touch("two/SAME.TTF");
    ASSERT_TRUE(FontSetup::scanFontDir((root_ / "two").string()));
    EXPECT_EQ(FontSetup::resolveFontFile("same.ttf"), first.string());

    // Within one walk, a name in two subdirectories is recorded once.
    touch("three/x/Twice.ttf");
    touch("three/y/twice.TTF");
    ASSERT_TRUE(FontSetup::scanFontDir((root_ / "three").string()));
    const std::string found = FontSetup::resolveFontFile("twice.ttf");
    // The order in which a directory walk visits its entries is not specified, so either file may
    // come first.
    EXPECT_TRUE(found == (root_ / "three/x/Twice.ttf").string() ||
                found == (root_ / "three/y/twice.TTF").string())
        << found;
}

TEST_F(FontSetupTest, MissingDirectoryIsRefused) {
    EXPECT_FALSE(FontSetup::scanFontDir((root_ / "absent").string()));
}

TEST_F(FontSetupTest, ResolveFontFile) {
    const fs::path direct = touch("direct.ttf");
    EXPECT_EQ(FontSetup::resolveFontFile(""), "");
    // An existing path is returned as it stands, without any scan before it.
    EXPECT_EQ(FontSetup::resolveFontFile(direct.string()), direct.string());
    const fs::path gone = touch("sub/Gone.ttf");
    ASSERT_TRUE(FontSetup::scanFontDir(root_.string()));
    EXPECT_EQ(FontSetup::resolveFontFile("gone.ttf"), gone.string());
    fs::remove(gone);
    // Being recorded is not enough: the file must still exist when it is resolved.
    EXPECT_EQ(FontSetup::resolveFontFile("gone.ttf"), "");
    EXPECT_EQ(FontSetup::resolveFontFile("never-seen.ttf"), "");
}

TEST_F(FontSetupTest, AddAndRescanDirectories) {
    const fs::path dir = root_ / "added";
    fs::create_directories(dir);
    touch("added/Early.ttf");
    FontSetup::addFontDir(dir.string());
    const auto dirs = FontSetup::fontDirs();
    ASSERT_FALSE(dirs.empty());
    EXPECT_EQ(dirs.back(), dir.string());
    // No rescan was asked for, so adding a directory must scan it at once.
    EXPECT_NE(FontSetup::resolveFontFile("early.ttf"), "");

    touch("added/Late.ttf");
    EXPECT_EQ(FontSetup::resolveFontFile("late.ttf"), "");
    FontSetup::rescanFontDirs();
    EXPECT_NE(FontSetup::resolveFontFile("late.ttf"), "");

    FontSetup::clearFontFiles();
    EXPECT_EQ(FontSetup::resolveFontFile("late.ttf"), "");
    {
        // The caller has to hold the registry mutex for the Locked call. The block ends the lock
        // before fontDirs() is called.
        std::lock_guard lock(FontSetup::registryMutex());
        FontSetup::clearFontDirsLocked();
    }
    EXPECT_TRUE(FontSetup::fontDirs().empty());
}

// The target lies outside the scanned directory, so finding its font would mean that the link was
// followed.
TEST_F(FontSetupTest, SymbolicLinksToDirectoriesAreNotFollowed) {
    touch("real/Linked.ttf");
    fs::create_directories(root_ / "scan");
    fs::create_directory_symlink(root_ / "real", root_ / "scan" / "link");
    ASSERT_TRUE(FontSetup::scanFontDir((root_ / "scan").string()));
    EXPECT_EQ(FontSetup::resolveFontFile("linked.ttf"), "");
}

}  // namespace
}  // namespace qz::fontaccess
