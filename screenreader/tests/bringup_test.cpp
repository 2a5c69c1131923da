// Bring-up requests run the start and stop scripts until the hardware layer reports the state.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "TestWait.h"
#include "sr_test_host.h"
#include "srbringup.h"

// Absent from a device's bus library, over which this suite also runs.
extern "C" SipcStatus SipcGetCaller(SipcHandleStruct* handle, uid_t* uid, const char** service)
    __attribute__((weak));

namespace {

constexpr const char* kScriptDir = "/usr/bin/sipcd-scripts/sipc-events/";

class SrBringUp : public ::testing::Test {
  protected:
    void SetUp() override {
        unsetenv("LD_PRELOAD");  // a bus library put in place is this program's, not the scripts'
        for (const char* name : {"initVocaro.sh", "stopVocaro.sh"}) {
            std::string path = std::string(kScriptDir) + name;
            srtest::writeDeviceFile(
                path,
                "#!/bin/sh\necho \"$(basename \"$0\") $#:$1\" >> \"$(dirname \"$0\")/ran.log\"\n");
            chmod(srtest::deviceFile(path).c_str(), 0755);
        }
        srtest::writeDeviceFile(std::string(kScriptDir) + "ran.log", "");
        main_loop = g_main_loop_new(nullptr, FALSE);
        initializeVocaroHelper();
    }
    void TearDown() override {
        g_main_loop_unref(main_loop);
        main_loop = nullptr;
    }
    // Runs the main loop until the library ends it (true) or until all the loop had ready, and
    // what that made ready, has run (false). The report arrives while the loop runs, as the bus
    // delivers it.
    static bool reportAndRun(int cmd) {
        static int pending;
        pending = cmd;
        g_idle_add(
            [](gpointer) -> gboolean {
                handleVocaroCmd(pending, nullptr);
                return G_SOURCE_REMOVE;
            },
            nullptr);
        return runUntilQuit();
    }
    // The library's work runs from sources of the main loop; a source of a lower priority than
    // all of them is the marker after which it can no longer end the loop. A hang guard stops
    // a loop that neither ends nor reaches the marker.
    static bool runUntilQuit() {
        bool marked = false, hung = false;
        guint marker = g_idle_add_full(G_PRIORITY_LOW, stopLoop, &marked, nullptr);
        guint guard = g_timeout_add(
            static_cast<guint>(std::chrono::milliseconds(testwait::kHangGuard).count()), stopLoop,
            &hung);
        g_main_loop_run(main_loop);
        if (!marked) g_source_remove(marker);
        if (!hung) g_source_remove(guard);
        EXPECT_FALSE(hung) << "the main loop neither ended nor ran out of work";
        return !marked && !hung;
    }
    // Sets the flag and ends the loop.
    static gboolean stopLoop(gpointer flag) {
        *static_cast<bool*>(flag) = true;
        g_main_loop_quit(main_loop);
        return G_SOURCE_REMOVE;
    }
    static std::string ran() {
        std::ifstream in(srtest::deviceFile(std::string(kScriptDir) + "ran.log"));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(SrBringUp, StartRequestRunsTheScriptWithItsValueUntilStarted) {
    SipcHandleStruct* service = SipcOpen("com.vexo33.test.vocarohelper");
    ASSERT_NE(service, nullptr);
    SipcRegisterStringProperty(service, "startVocaro", nullptr, vocaroPropCallback, nullptr);
    EXPECT_EQ(SipcSetStringProperty(srtest::hostHandle(), "com.vexo33.test.vocarohelper",
                                    "startVocaro", "fast; rm -rf /"),
              sipcErrNone);
    EXPECT_FALSE(runUntilQuit());
    SipcClose(service);
    EXPECT_EQ(ran(), "initVocaro.sh 1:fast; rm -rf /\n");
    EXPECT_TRUE(reportAndRun(VOCARO_STARTED));
}

TEST_F(SrBringUp, RequestWhoseCallerCannotBeNamedIsRefused) {
    if (SipcGetCaller == nullptr) GTEST_SKIP() << "the bus library cannot name callers";
    EXPECT_EQ(vocaroPropCallback(nullptr, "startVocaro", "fast", nullptr), sipcErrAccessNotAllowed);
    EXPECT_FALSE(runUntilQuit());
    EXPECT_EQ(ran(), "");
}

// A device's bus library cannot name callers: its policy decides who reaches the service.
TEST_F(SrBringUp, OverABusThatCannotNameCallersRequestsAreTaken) {
    if (SipcGetCaller != nullptr) GTEST_SKIP() << "the bus library names callers";
    EXPECT_EQ(vocaroPropCallback(nullptr, "startVocaro", "fast", nullptr), sipcErrNone);
    EXPECT_FALSE(runUntilQuit());
    EXPECT_EQ(ran(), "initVocaro.sh 1:fast\n");
    EXPECT_TRUE(reportAndRun(VOCARO_STARTED));
}

TEST_F(SrBringUp, StoppedWhileStartingRunsTheStartScriptAgain) {
    handleVocaroCmd(VOCARO_START, nullptr);
    handleVocaroCmd(VOCARO_STOPPED, nullptr);
    EXPECT_FALSE(runUntilQuit());
    EXPECT_EQ(ran(), "initVocaro.sh 1:startVocaro\ninitVocaro.sh 1:startVocaro\n");
}

TEST_F(SrBringUp, StopBeforeStartedWaitsForStarted) {
    handleVocaroCmd(VOCARO_START, "x");
    handleVocaroCmd(VOCARO_STOP, "y");
    EXPECT_FALSE(runUntilQuit());
    EXPECT_EQ(ran(), "initVocaro.sh 1:x\n");
    handleVocaroCmd(VOCARO_STARTED, nullptr);
    EXPECT_FALSE(runUntilQuit());
    EXPECT_EQ(ran(), "initVocaro.sh 1:x\nstopVocaro.sh 1:stopVocaro\n");
    EXPECT_TRUE(reportAndRun(VOCARO_STOPPED));
}

TEST_F(SrBringUp, ReportBeforeAnyRequestEndsAtOnce) {
    EXPECT_TRUE(reportAndRun(VOCARO_STARTED));
    EXPECT_EQ(ran(), "");
    EXPECT_EQ(processVocaroCmd(createVocaroCmdData(7, nullptr)), 0);
}

}  // namespace
