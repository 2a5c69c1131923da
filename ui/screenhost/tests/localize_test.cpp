// Regenerating the low-level screen images: module images as compressed raw gray, default
// images linked for the rest, the swap into place, and the removal that never follows links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <set>

#include "host_fixture.h"

namespace fs = std::filesystem;
using shtest::XHost;

namespace {

const char kImages[] = "/var/local/shaltor/low_level_screens/images";

std::set<std::string> entries(const std::string& dir) {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) out.insert(e.path().filename());
    return out;
}

std::string gunzip(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    std::string out;
    char buf[65536];
    int n;
    while (f && (n = gzread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    if (f) gzclose(f);
    return out;
}

}  // namespace

class Localize : public XHost {
  protected:
    void SetUp() override {
        XHost::SetUp();
        root_.writeFile("/var/local/devcaps.conf", "[framebuffer]\nstride=1280\n");
        root_.installProbe("probe_loc");
        root_.installProbe("probe_b");
        root_.writeFile("/usr/lib/shaltor/readme.txt", "x");
        root_.writeFile("/usr/lib/shaltor/noext", "x");
        root_.writeFile("/opt/quorin/low_level_screens/probe_loc.raw.gz", "default");
        root_.writeFile("/opt/quorin/low_level_screens/other.raw.gz", "default");
    }
};

TEST_F(Localize, ModuleImagesAndLinkedDefaultsReplaceTheSet) {
    ASSERT_EQ(shaltor_localize_low_level_images("de_DE"), 0);
    std::string images = root_.real(kImages);
    EXPECT_EQ(entries(images), (std::set<std::string>{"probe_loc.raw.gz", "other.raw.gz"}));
    EXPECT_TRUE(fs::is_symlink(images + "/other.raw.gz"));
    EXPECT_EQ(fs::read_symlink(images + "/other.raw.gz"),
              root_.real("/opt/quorin/low_level_screens/other.raw.gz"));
    ASSERT_FALSE(fs::is_symlink(images + "/probe_loc.raw.gz"));
    struct stat st;
    ASSERT_EQ(stat((images + "/probe_loc.raw.gz").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string raw = gunzip(images + "/probe_loc.raw.gz");
    ASSERT_EQ(raw.size(), 1280u * 1680u);
    EXPECT_NEAR(static_cast<unsigned char>(raw[0]), 0x80, 1);
    EXPECT_NEAR(static_cast<unsigned char>(raw[1263]), 0x80, 1);
    EXPECT_EQ(raw[1264], 0);  // the stride's padding
    EXPECT_NEAR(static_cast<unsigned char>(raw[1280]), 0x80, 1);

    // A second run leaves one set, no backup and no working folder.
    ASSERT_EQ(shaltor_localize_low_level_images("de_DE"), 0);
    EXPECT_EQ(entries(root_.real("/var/local/shaltor/low_level_screens")),
              (std::set<std::string>{"images"}));
}

TEST_F(Localize, LeftoverWorkingEntryThatIsNoFolderEndsTheRun) {
    ASSERT_EQ(shaltor_localize_low_level_images(nullptr), 0);
    root_.writeFile("/var/local/shaltor/low_level_screens/tmp_stale", "not a folder");
    EXPECT_EQ(shaltor_localize_low_level_images(nullptr), 22);
    EXPECT_EQ(entries(root_.real(kImages)),
              (std::set<std::string>{"probe_loc.raw.gz", "other.raw.gz"}));
}

TEST_F(Localize, RemovalUnlinksLinksWithoutFollowingThem) {
    std::string keep = root_.real("/keep");
    root_.writeFile("/keep/precious", "x");
    std::string doomed = root_.real("/doomed");
    fs::create_directories(doomed + "/sub");
    root_.writeFile("/doomed/sub/file", "x");
    fs::create_directory_symlink(keep, doomed + "/link");
    EXPECT_EQ(shaltor_file_utils_remove_recursive(doomed.c_str()), 0);
    EXPECT_FALSE(fs::exists(doomed));
    EXPECT_TRUE(fs::exists(keep + "/precious"));
    EXPECT_EQ(shaltor_file_utils_remove_recursive(doomed.c_str()), 2);
    EXPECT_EQ(shaltor_file_utils_remove_recursive((keep + "/precious").c_str()), 22);
}
