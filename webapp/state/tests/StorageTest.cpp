// The state tree: quota with oldest-first eviction, the index, saving and loading by state id.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <fstream>

#include "StateTestSupport.h"
#include "webappstate/StateProvider.h"
#include "webappstate/StateStorage.h"

namespace webappstate_test {
namespace {

// Drives the state tree on a real file system and judges it mostly by which files exist
// afterwards. Tree gives each storage test a root of its own in a scratch folder, writeFile plants
// files of known size and age there, and Tree::save runs one writer under the quota the test
// picks. The provider test works in the provider's fixed root instead, so it puts the process id
// into its application id and removes that application's folder itself.
void writeFile(const std::string& path, size_t bytes, long mtime) {
    std::ofstream(path) << std::string(bytes, 'x');
    struct utimbuf times {
        mtime, mtime
    };
    // The temporary stream above is closed at the end of its statement, so no late write can
    // replace the time set here.
    utime(path.c_str(), &times);
}

bool exists(const std::string& path) {
    return g_file_test(path.c_str(), G_FILE_TEST_EXISTS);
}

std::shared_ptr<TirroExecutionContextState> smallState(const char* appId, const char* stateId) {
    auto state = std::make_shared<TirroExecutionContextState>(appId, stateId);
    state->pushBackCurrentItem(HistoryItem(1, 1, std::string("file:///index.html"), "t"));
    return state;
}

struct Tree {
    // Declared before root, so it is destroyed last and the folder goes only after root is
    // released.
    ScratchFolder scratch;
    std::shared_ptr<GFile> root;
    Tree() { root = getRootFolder((scratch.uri() + "/tree").c_str(), nullptr, true); }
    std::string path(const std::string& rest) const { return scratch.path() + "/tree/" + rest; }
    bool save(const char* appId, const char* stateId, unsigned quota) {
        TirroExecutionContextStateWriter writer(getStateFile(appId, stateId, *root), root, quota);
        return writer.writeAll(smallState(appId, stateId), nullptr);
    }
};

TEST(StateStorage, RootIsPrivateAndIdsStayInside) {
    Tree tree;
    struct stat info {};
    ASSERT_EQ(0, stat(tree.path("").c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777);
    for (const char* bad : {"..", "a/b", "", "."})
        EXPECT_THROW(getStateFile(bad, "s", *tree.root), std::invalid_argument) << bad;
    EXPECT_THROW(getStateFile("a", "../../x", *tree.root), std::invalid_argument);
}

TEST(StateStorage, OldestFilesGoFirstAcrossApplications) {
    Tree tree;
    g_mkdir(tree.path("a").c_str(), 0700);
    g_mkdir(tree.path("b").c_str(), 0700);
    // The three files hold 1800 bytes. Under a quota of 1300, dropping b/old.xml leaves 1200,
    // still too much beside the new document; dropping a/same1.xml leaves 600, and then it fits.
    // Age decides, not the folder a file lies in.
    writeFile(tree.path("b/old.xml"), 600, 1000);
    writeFile(tree.path("a/same1.xml"), 600, 2000);
    writeFile(tree.path("b/newest.xml"), 600, 3000);
    TirroExecutionContextStateFileIndex index(*tree.root, nullptr);
    EXPECT_EQ(3u, index.size());
    EXPECT_EQ(1800u, index.getIndexedSizeBytes());
    EXPECT_NE(std::string::npos, index.toString().find("/* modifiedTime */ 1000: { fileUri:"));

    ASSERT_TRUE(tree.save("c", "new", 1300));
    EXPECT_FALSE(exists(tree.path("b/old.xml")));
    EXPECT_FALSE(exists(tree.path("a/same1.xml")));
    EXPECT_TRUE(exists(tree.path("b/newest.xml")));
    EXPECT_TRUE(exists(tree.path("c/new.xml")));
    // Saving again replaces the file.
    ASSERT_TRUE(tree.save("c", "new", 1300));
}

TEST(StateStorage, RootFilesCountButStayAndSubFoldersStopWrites) {
    Tree tree;
    // This file alone exceeds the quota of 4000 and is not evicted, so the save returns false
    // rather than throwing.
    writeFile(tree.path("loose"), 5000, 1000);
    EXPECT_FALSE(tree.save("a", "s", 4000));
    EXPECT_TRUE(exists(tree.path("loose")));
    std::remove(tree.path("loose").c_str());
    EXPECT_TRUE(tree.save("a", "s", 4000));
    // Folder "a" exists because of the save just before; g_mkdir makes no parent folders.
    g_mkdir(tree.path("a/sub").c_str(), 0700);
    EXPECT_THROW(tree.save("a", "t", 4000), std::runtime_error);
}

TEST(StateProvider, SavesAndLoadsByStateId) {
    EXPECT_EQ(204800u, TirroExecutionContextStateProvider::maxStateDataBytes);
    EXPECT_STREQ("file:///tmp/qwa/.sessions",
                 TirroExecutionContextStateProvider::stateFileRootFolder);
    std::string appId = "webappstate-test-" + std::to_string(getpid());
    TirroExecutionContextStateProvider provider(appId.c_str());
    auto fresh = provider.newMutableExecutionContextState();
    EXPECT_EQ(36u, std::string(fresh->getStateId()).size());
    EXPECT_STRNE(fresh->getStateId(), provider.newMutableExecutionContextState()->getStateId());
    fresh->pushBackItem(HistoryItem(1, 1, std::string("file:///a"), ""));
    // Only this item is pushed as the current one, hence the current id of 2 after loading.
    fresh->pushBackCurrentItem(HistoryItem(2, 1, std::string("file:///b"), "b", "{}"));
    ASSERT_TRUE(provider.persistState(fresh));
    auto loaded = provider.loadState(fresh->getStateId());
    EXPECT_STREQ(appId.c_str(), loaded->getAppId());
    ASSERT_EQ(2u, loaded->getHistoryItems().size());
    EXPECT_EQ(2, loaded->getHistoryCurrentItemId());
    EXPECT_THROW(provider.loadState("never-saved"), std::runtime_error);
    std::string command = "rm -rf /tmp/qwa/.sessions/" + appId;
    ASSERT_EQ(0, std::system(command.c_str()));
}

TEST(StateProvider, LoadWithoutRootNamesIt) {
    ScratchFolder scratch;
    std::string root = scratch.uri() + "/missing";
    try {
        loadStateInternal("a", "s", root.c_str(), nullptr);
        // FAIL() returns from the test instead of throwing, so the handler below does not take it
        // for the expected error.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(root + " did not exist.", e.what());
    }
    EXPECT_FALSE(exists(scratch.path() + "/missing"));
    // The root is still missing here, so std::invalid_argument shows that the null id is reported
    // ahead of the missing root.
    EXPECT_THROW(loadStateInternal(nullptr, "s", root.c_str(), nullptr), std::invalid_argument);
}

}  // namespace
}  // namespace webappstate_test
