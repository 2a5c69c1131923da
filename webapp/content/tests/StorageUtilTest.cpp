// Application storage: locations, purge through quarantine, recursive deletion, URIs.
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "ContentTestSupport.h"
#include "WafAppStorageInternal.h"
#include "webappcontent/WafAppStorageUtil.h"

namespace webappcontent_test {
namespace {

using quorin::qwa::WafAppStorageUtil;
namespace storage = quorin::qwa::storage;

// Checks where application storage lies, how it is purged and how its URIs map to paths. The purge
// test works on a scratch root through the storage namespace, while the location test only
// compares strings for the fixed root. Together they pin down that deletion removes links without
// touching their targets, leaves an empty quarantine folder behind and refuses application names
// that are empty or climb upward.
bool exists(const std::string& path) {
    return g_file_test(path.c_str(), G_FILE_TEST_EXISTS) ||
           g_file_test(path.c_str(), G_FILE_TEST_IS_SYMLINK);
}

TEST(AppStorage, LocationsAndUris) {
    EXPECT_EQ("/mnt/us/apps/app1", WafAppStorageUtil::getStorageLocation("app1", "apps"));
    EXPECT_EQ("/mnt/us/apps/.delete/", WafAppStorageUtil::getQuarantineLocation("apps"));
    struct Case {
        std::string uri, path;
    };
    // A trailing slash, or its absence, must survive the conversion in both directions.
    for (Case c : {Case{"file:///mnt/us/apps/", "/mnt/us/apps/"},
                   Case{"file:///mnt/us/apps", "/mnt/us/apps"}}) {
        EXPECT_EQ(c.path, WafAppStorageUtil::uriToPath(c.uri));
        EXPECT_EQ(c.uri, WafAppStorageUtil::pathToURI(c.path));
    }
    std::string web = "http://example.com/x";
    EXPECT_THROW(WafAppStorageUtil::uriToPath(web), std::invalid_argument);
}

TEST(AppStorage, PurgeGoesThroughQuarantine) {
    Scratch s;
    std::string root = s.path();
    // Purging storage that was never made succeeds and must not create the "apps" folder as a side
    // effect.
    EXPECT_TRUE(storage::purgeStorage(root, "app1", "apps"));
    EXPECT_FALSE(exists(s.path("apps")));

    ASSERT_TRUE(storage::initializeStorage(root, "app1", "apps"));
    s.file("apps/app1/deep/file.txt", "data");
    s.file("kept.txt", "kept");
    // The link inside the application's folder points at a file outside it, so following links
    // during deletion would destroy kept.txt.
    ASSERT_EQ(0, symlink(s.path("kept.txt").c_str(), s.path("apps/app1/link").c_str()));
    EXPECT_TRUE(storage::purgeStorage(root, "app1", "apps"));
    EXPECT_FALSE(exists(s.path("apps/app1")));
    EXPECT_TRUE(exists(s.path("kept.txt")));
    EXPECT_TRUE(exists(s.path("apps/.delete/")));
    GDir* quarantine = g_dir_open(s.path("apps/.delete").c_str(), 0, nullptr);
    // g_dir_read_name leaves out "." and "..", so null on the first call means the quarantine is
    // empty.
    EXPECT_EQ(nullptr, g_dir_read_name(quarantine));
    g_dir_close(quarantine);

    std::string made = storage::generateQuarantineLocation(root, "app1", "apps");
    // The last six characters vary, so only the length is compared: the fixed part up to "app1_"
    // plus 6.
    EXPECT_EQ(s.path("apps/.delete/app1_").size() + 6, made.size());
    for (const char* bad : {"..", "a/../../x", ""}) {
        EXPECT_FALSE(storage::purgeStorage(root, bad, "apps")) << bad;
        EXPECT_FALSE(storage::initializeStorage(root, bad, "apps")) << bad;
    }
}

TEST(AppStorage, RecursiveDeleteWantsADirectory) {
    Scratch s;
    s.file("plain.txt", "x");
    std::string fileUri = s.uri("plain.txt");
    // A regular file is refused and must still be there afterwards.
    EXPECT_FALSE(WafAppStorageUtil::recursiveDelete(fileUri));
    EXPECT_TRUE(exists(s.path("plain.txt")));
    g_mkdir(s.path("empty").c_str(), 0755);
    std::string dirUri = s.uri("empty");
    EXPECT_TRUE(WafAppStorageUtil::recursiveDelete(dirUri));
    EXPECT_FALSE(exists(s.path("empty")));
}

}  // namespace
}  // namespace webappcontent_test
