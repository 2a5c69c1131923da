// The worker thread: the start-up decision runs first, then queued requests by priority, a
// rescan (priority 1) before keyboard packages (priority 2) queued earlier.
#include <gtest/gtest.h>
#include <packinstall.h>
#include <plog.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "TestWait.h"

namespace {

SipcStatus userStoreAvailable(SipcHandleStruct*, const char*, int* value, void*) {
    *value = 1;
    return 0;
}

std::atomic<int> g_mounted{0};
void onMounted(SipcHandleStruct*, const char*, SipcEventHandleStruct*, void*) {
    ++g_mounted;
}

std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool contains(const std::vector<std::string>& all, const std::string& line) {
    return std::find(all.begin(), all.end(), line) != all.end();
}

// The daemon's start, with its worker, which a process makes once.
void startupThenRequestsByPriority() {
    char tmpl[] = "/tmp/cpdworker.XXXXXX";
    const std::string root = mkdtemp(tmpl);
    for (const char* dir : {"/bin", "/var", "/var/local", "/var/local/system", "/mnt", "/mnt/us",
                            "/mnt/us/system", "/mnt/us/system/fonts"})
        mkdir((root + dir).c_str(), 0755);
    for (const char* tool :
         {"csp-unbundle", "csp-instbundle", "csp-update-props", "csp-unbundle-all", "reboot"}) {
        const std::string path = root + "/bin/" + tool;
        // Each tool logs its call; the unbundling of a.kbd then waits while the gate exists,
        // until the test opens it.
        std::ofstream(path) << "#!/bin/sh\necho \"$(basename \"$0\")${*:+ $*}\" >> '" << root
                            << "/commands'\ncase \"$*\" in *a.kbd) [ -p '" << root
                            << "/gate' ] && read _ < '" << root << "/gate';; esac\nexit 0\n";
        chmod(path.c_str(), 0755);
    }
    setenv("PATH", (root + "/bin:" + getenv("PATH")).c_str(), 1);
    setenv("QZ_TEST_ROOT", root.c_str(), 1);
    SipcHandleStruct* volumd = SipcOpen("com.vexo33.volumd");
    SipcRegisterIntProperty(volumd, "userstoreIsAvailable", userStoreAvailable, nullptr, nullptr);
    SipcHandleStruct* listener = SipcOpen("com.vexo33.cpdlistener");
    SipcSubscribeExt(listener, "com.vexo33.voruvidevedo", "fontsMounted", onMounted, nullptr);
    ASSERT_EQ(sipc_init(), 0);
    ASSERT_EQ(cpd_main(), 0);
    ASSERT_TRUE(testwait::until([] { return g_mounted.load() > 0; }));
    ASSERT_EQ(g_mounted.load(), 1);
    // No checksum file yet: the first start installs without checking.
    EXPECT_EQ(lines(root + "/commands").at(0), "csp-instbundle --skip-checksum");

    // While a.kbd is being unbundled, b.kbd and then a rescan are queued. Requests come over the
    // bus, which names their caller.
    const std::string gate = root + "/gate";
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    ASSERT_EQ(SipcSetStringProperty(listener, "com.vexo33.voruvidevedo", "installKeyboard",
                                    R"({"path":"/mnt/us/a.kbd","lang":"de"})"),
              0u);
    ASSERT_TRUE(testwait::until(
        [&] { return contains(lines(root + "/commands"), "csp-unbundle /mnt/us/a.kbd"); }));
    ASSERT_EQ(SipcSetStringProperty(listener, "com.vexo33.voruvidevedo", "installKeyboard",
                                    R"({"path":"/mnt/us/b.kbd","lang":"fr"})"),
              0u);
    pushCpdRequest(createRequest(nullptr, nullptr, CPD_RESCAN));
    // Opening the gate waits for the waiting tool; once both ends are open no later tool waits.
    const int release = open(gate.c_str(), O_WRONLY);
    ASSERT_GE(release, 0);
    unlink(gate.c_str());
    close(release);
    ASSERT_TRUE(testwait::until([] { return g_mounted.load() >= 2; }));
    std::vector<std::string> ran;
    ASSERT_TRUE(testwait::until([&] {
        ran = lines(root + "/commands");
        return !ran.empty() && ran.back() == "csp-unbundle /mnt/us/b.kbd";
    }));
    std::vector<std::string> order;
    for (const auto& line : ran)
        if (line.rfind("csp-unbundle ", 0) == 0 || line == "csp-update-props")
            order.push_back(line);
    // a.kbd was running; the rescan (its properties update) comes before b.kbd.
    ASSERT_GE(order.size(), 3u);
    const std::vector<std::string> tail(order.end() - 3, order.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"csp-unbundle /mnt/us/a.kbd", "csp-update-props",
                                              "csp-unbundle /mnt/us/b.kbd"}));
    EXPECT_EQ(g_mounted.load(), 2);
    SipcClose(listener);
    (void)!system(("rm -rf '" + root + "'").c_str());
}

// Each run gets a process of its own, so the test also holds when it is repeated; what failed
// in the child is on its output.
TEST(PackageWorker, StartupThenRequestsByPriority) {
    EXPECT_EXIT(
        {
            startupThenRequestsByPriority();
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
