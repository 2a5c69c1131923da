// Stream discovery: stream-info files and pings reach the program, refused or unreadable files
// are removed, the directory is prepared and removed, names stay in the directory.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "TestWait.h"
#include "mixer/discovery.h"
#include "mixer_host.h"
#include "mixer_test_support.h"

namespace {

// Runs stream discovery against a private directory tree under the test temp folder. Files written
// by the Util functions are picked up by the discovery thread, which reports them to the
// TestConnect host, so the tests poll for the result instead of expecting it at once. The host's
// list of added streams is shared with that thread and is read under the host's mutex.
class DiscoveryFixture : public MixerLogFixture {
  protected:
    void SetUp() override {
        MixerLogFixture::SetUp();
        root_ = ::testing::TempDir() + "mixroot_" + std::to_string(getpid());
        std::string cmdRoot = root_ + "/var/run";
        mkdir(root_.c_str(), 0755);
        mkdir((root_ + "/var").c_str(), 0755);
        mkdir(cmdRoot.c_str(), 0755);
        // The root must be set before UtilMixerDir is called, so that dir_ falls inside this
        // test's tree.
        setenv("QZ_TEST_ROOT", root_.c_str(), 1);
        dir_ = mixer::UtilMixerDir();
    }
    // rmdir removes empty directories only, so the tree is taken down from the innermost level
    // outwards.
    void TearDown() override {
        rmdir((root_ + "/var/run/mixer").c_str());
        rmdir((root_ + "/var/run").c_str());
        rmdir((root_ + "/var").c_str());
        rmdir(root_.c_str());
        unsetenv("QZ_TEST_ROOT");
    }
    bool exists(const std::string& name) {
        struct stat st;
        return stat((dir_ + "/" + name).c_str(), &st) == 0;
    }
    std::string root_, dir_;
};

TEST_F(DiscoveryFixture, StreamsAndPingsReachTheProgram) {
    TestConnect host;
    mixer::Discovery d;
    ASSERT_TRUE(d.Init(&host));
    mixer::sStreamInfo info;
    info.name = "client1";
    info.text = "shmQ";
    info.number = 3;
    info.first = 16000;
    info.second = 1;
    info.third = 2;
    info.meta = "speech";
    ASSERT_EQ(mixer::UtilWriteFile(info), 0);
    ASSERT_TRUE(testwait::until([&] {
        std::lock_guard<std::mutex> l(host.mutex);
        return !host.added.empty();
    }));
    {
        std::lock_guard<std::mutex> l(host.mutex);
        ASSERT_EQ(host.added.size(), 1u);
        EXPECT_EQ(host.added[0], "client1");
        const auto& got = host.infos[0];
        EXPECT_EQ(got.text, "shmQ");
        EXPECT_EQ(got.number, 3);
        EXPECT_EQ(got.first, 16000u);
        EXPECT_EQ(got.third, 2u);
        EXPECT_EQ(got.meta, "speech");
    }
    EXPECT_TRUE(exists("client1"));
    // From here the host turns streams down, which shows as the removal of their files.
    host.refuse = true;
    info.name = "client2";
    ASSERT_EQ(mixer::UtilWriteFile(info), 0);
    EXPECT_TRUE(testwait::until([&] { return !exists("client2"); }));
    mixer::UtilPing();
    EXPECT_TRUE(testwait::until([&] { return host.pings.load() == 1; }));
    // Checked without polling: the file has to be gone by the time the ping is counted.
    EXPECT_FALSE(exists("Ping"));
    info.name = "../escape";
    EXPECT_EQ(mixer::UtilWriteFile(info), -1);
    d.DeInit();
    struct stat st;
    EXPECT_NE(stat(dir_.c_str(), &st), 0);
}

TEST_F(DiscoveryFixture, DirectoryRemovalEndsTheThread) {
    TestConnect host;
    mixer::Discovery d;
    ASSERT_TRUE(d.Init(&host));
    ASSERT_EQ(rmdir(dir_.c_str()), 0);
    EXPECT_TRUE(testwait::until(
        [] { return mixerLogged("E Mixer_Discovery:runLoop:IN_DELETE_SELF:Exiting"); }));
    d.DeInit();
}

TEST_F(DiscoveryFixture, DirectoryCheckAndFileFields) {
    // A plain file takes the directory's place, so UtilCheckDir has to unlink it before it can
    // create the directory.
    std::ofstream(dir_) << "not a directory";
    EXPECT_TRUE(mixer::UtilCheckDir());
    EXPECT_TRUE(
        mixerLogged("I Mixer_Utils:UtilCheckDir:Deleted mixer directory and created back:"));
    // In order, the lines fill name, text, number, first, second, third and meta: abc reads as 0,
    // 12x as 12, the blank line as 0. The 300 characters exceed the line buffer, so the line after
    // them is not reached.
    std::ofstream(dir_ + "/odd") << "odd\ntext\nabc\n12x\n\n"
                                 << std::string(300, 'm') << "\nlast\n";
    mixer::sStreamInfo info;
    ASSERT_EQ(mixer::UtilReadFile("odd", info), 0);
    EXPECT_EQ(info.number, 0);
    EXPECT_EQ(info.first, 12u);
    EXPECT_EQ(info.second, 0u);
    EXPECT_EQ(info.third, 0u);  // the first 199 characters of the long line
    EXPECT_EQ(info.meta, "");   // reading ended at the long line
    EXPECT_EQ(mixer::UtilReadFile("missing", info), -1);
    EXPECT_EQ(mixer::UtilReadFile("../odd", info), -1);
    mixer::UtilRemoveFile("odd");
    EXPECT_FALSE(exists("odd"));
}

}  // namespace
