// The package daemon: request types and priorities, package requests from the bus, the retry
// rule, and the package commands a font scan runs.
#include <gtest/gtest.h>
#include <packinstall.h>
#include <plog.h>
#include <sys/stat.h>
#include <syslogcap.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class PackageDaemonTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/cpdroot.XXXXXX";
        root_ = mkdtemp(tmpl);
        for (const char* dir : {"/bin", "/var", "/var/local", "/var/local/system", "/mnt",
                                "/mnt/us", "/mnt/us/system", "/mnt/us/system/fonts"})
            mkdir((root_ + dir).c_str(), 0755);
        // The package commands and "reboot" record their arguments.
        for (const char* tool : {"csp-unbundle", "csp-instbundle", "csp-update-props",
                                 "csp-unbundle-all", "csp-unbundle-vox", "reboot"}) {
            const std::string path = root_ + "/bin/" + tool;
            std::ofstream(path) << "#!/bin/sh\necho \"$(basename \"$0\")${*:+ $*}\" >> '" << root_
                                << "/commands'\nexit ${CPD_TEST_STATUS:-0}\n";
            chmod(path.c_str(), 0755);
        }
        setenv("PATH", (root_ + "/bin:" + getenv("PATH")).c_str(), 1);
        setenv("QZ_TEST_ROOT", root_.c_str(), 1);
        g_vexo33_log_mask = 0xffffffffu;
        ASSERT_EQ(sipc_init(), 0);
    }
    static void TearDownTestSuite() {
        sipc_cleanup();
        (void)!system(("rm -rf '" + root_ + "'").c_str());
    }
    void SetUp() override {
        unlink((root_ + "/commands").c_str());
        syslogcap::clear();
    }
    std::vector<std::string> commands() {
        std::ifstream in(root_ + "/commands");
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    static inline std::string root_;
};

TEST_F(PackageDaemonTest, TypesAndPriorities) {
    struct Case {
        int id, priority, waits;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 1, 1},
                 {6, 2, 0}, {7, 2, 0}, {8, 2, 0}, {9, 2, 0}, {10, 2, 0}};
    for (const auto& c : cases) {
        const CpdRequestType* type = getCpdRequestTypeById(c.id);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->priority, c.priority) << c.id;
        EXPECT_EQ(type->waitForAvailability, c.waits) << c.id;
    }
    EXPECT_EQ(getCpdRequestTypeById(11), nullptr);
    EXPECT_EQ(createRequest("p", "de", -1), nullptr);
    CpdRequest* keyboard = createRequest("/mnt/us/k", "de", CPD_INSTALL_KEYBOARD);
    CpdRequest* rescan = createRequest(nullptr, nullptr, CPD_RESCAN);
    CpdRequest* scan = createRequest(nullptr, nullptr, CPD_FULL_SCAN);
    EXPECT_EQ(requestPriorityComparator(keyboard, rescan), 1);
    EXPECT_EQ(requestPriorityComparator(scan, rescan), -1);
    EXPECT_EQ(requestPriorityComparator(rescan, rescan), 0);
    freeRequest(keyboard);
    freeRequest(rescan);
    freeRequest(scan);
}

TEST_F(PackageDaemonTest, BusRequestsAreChecked) {
    struct Case {
        const char* name;
        const char* value;
        SipcStatus status;
    } cases[] = {
        {"installKeyboard", R"({"path":"/mnt/us/a.kbd","lang":"de"})", 0},
        {"scanFont", R"({"path":"/mnt/us/f.bundle","lang":"ja","workflow":"update"})", 0},
        {"installTts", R"({"path":"/mnt/us/v.vox","lang":"en_US"})", 0},
        {"installKeyboard", R"({"path":"/mnt/us/a.kbd"})", 12},
        {"installKeyboard", "not json", 12},
        {"installOther", R"({"path":"/mnt/us/a","lang":"de"})", 12},
        {"installKeyboard", R"({"path":"/etc/passwd","lang":"de"})", 12},
        {"installKeyboard", R"({"path":"/mnt/us/../../etc/passwd","lang":"de"})", 12},
        {"installKeyboard", R"({"path":"/mnt/us/a.kbd","lang":"de; reboot"})", 12},
    };
    // The requests come over the bus, which names their caller (this process's user).
    SipcHandleStruct* daemon = SipcOpen("com.vexo33.testpackages");
    SipcHandleStruct* client = SipcOpen("com.vexo33.testclient");
    for (const char* name : {"installKeyboard", "scanFont", "installTts", "installOther"})
        SipcRegisterStringProperty(daemon, name, nullptr, prvInstallCpCallback, nullptr);
    for (const auto& c : cases)
        EXPECT_EQ(SipcSetStringProperty(client, "com.vexo33.testpackages", c.name, c.value),
                  c.status)
            << c.value;
    SipcClose(client);
    SipcClose(daemon);
    EXPECT_EQ(prvInstallCpCallback(nullptr, "installKeyboard", nullptr, nullptr), 12u);
    // Outside a request the bus cannot name the caller: refused, as is a reboot.
    EXPECT_EQ(prvInstallCpCallback(nullptr, "installKeyboard", cases[0].value, nullptr), 9u);
    EXPECT_EQ(prvRebootDevice(nullptr, "rebootDevice", "1", nullptr), 9u);
}

TEST_F(PackageDaemonTest, AFontScanRunsTheTwoPackageCommands) {
    CpdRequest* request = createRequest("/mnt/us/documents/de.bundle", "de", CPD_SCAN_FONT);
    processCpdRequest(request);
    freeRequest(request);
    const auto ran = commands();
    ASSERT_GE(ran.size(), 3u);
    EXPECT_EQ(ran[0], "csp-unbundle /mnt/us/documents/de.bundle");
    EXPECT_EQ(ran[1], "csp-instbundle /mnt/us/system/fonts/de.font");
    EXPECT_EQ(ran[2], "csp-update-props");
}

int g_runs = 0;
int g_posted = -1;
int alwaysRun(CpdRequest*) {
    return CPD_RUN;
}
int failWith(CpdRequest*) {
    ++g_runs;
    return atoi(getenv("CPD_FAKE_STATUS"));
}
int remember(CpdRequest*, int status) {
    g_posted = status;
    return status;
}

TEST_F(PackageDaemonTest, FailuresAreTriedThreeTimes) {
    const CpdRequestType fake{99, 2, 0, alwaysRun, failWith, remember};
    CpdRequest request{nullptr, nullptr, &fake};
    struct Case {
        const char* status;
        int runs;
    } cases[] = {{"5", 3}, {"0", 1}, {"4", 1}, {"6", 1}, {"1", 1}, {"-1", 3}, {"2", 3}};
    for (const auto& c : cases) {
        std::ofstream(root_ + "/mnt/us/system/fonts/a.bin") << "x";
        setenv("CPD_FAKE_STATUS", c.status, 1);
        g_runs = 0;
        processCpdRequest(&request);
        EXPECT_EQ(g_runs, c.runs) << c.status;
        EXPECT_EQ(g_posted, atoi(c.status)) << c.status;
        // After the last try a status of 2 removes the pending font bins.
        EXPECT_EQ(access((root_ + "/mnt/us/system/fonts/a.bin").c_str(), F_OK) == 0,
                  std::string(c.status) != "2")
            << c.status;
    }
}

TEST_F(PackageDaemonTest, CommandsReportTheirExitStatus) {
    const char* ok[] = {"true", nullptr};
    const char* fail[] = {"false", nullptr};
    const char* missing[] = {"no-such-command-here", nullptr};
    const char* killed[] = {"sh", "-c", "kill -9 $$", nullptr};
    EXPECT_EQ(execSystemCmd(ok), 0);
    EXPECT_EQ(execSystemCmd(fail), 1);
    EXPECT_EQ(execSystemCmd(missing), -1);
    EXPECT_EQ(execSystemCmd(killed), 2);
    EXPECT_EQ(execSystemCmd(nullptr), -1);
}

TEST_F(PackageDaemonTest, ChecksumFollowsTheFontFolder) {
    ASSERT_EQ(persistDirectoryListingChecksum(), 0);
    EXPECT_EQ(compareChecksum(), 0);
    std::ifstream in(root_ + "/var/local/system/fontBundle.checksum");
    std::string persisted;
    in >> persisted;
    EXPECT_EQ(persisted.size(), 32u);
    std::ofstream(root_ + "/mnt/us/system/fonts/xx.font") << "new font";
    EXPECT_EQ(compareChecksum(), 1);
    EXPECT_EQ(isFirstTimeBoot(), 0);
}

}  // namespace
