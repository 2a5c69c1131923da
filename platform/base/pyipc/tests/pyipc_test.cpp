// Two Python processes talk over a private bus through the module, and a Python process reads
// the statuses of a service of this process.
#include <gtest/gtest.h>
#include <private_bus.h>
#include <sipc.h>
#include <stdlib.h>

#include <string>

#include "TestWait.h"

namespace {

void usePythonModule() {
    setenv("PYTHONPATH", PYIPC_DIR, 1);
#ifdef PYIPC_PRELOAD
    setenv("LD_PRELOAD", PYIPC_PRELOAD, 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
#endif
}

TEST(PythonBinding, TwoProcessesOverTheBus) {
    sipc_testing::PrivateBus bus;
    ASSERT_TRUE(bus.running());
    usePythonModule();
    std::string scripts = PYIPC_SCRIPTS;
    const std::string guard = std::to_string(testwait::kHangGuard.count());
    pid_t server = sipc_testing::spawn("/usr/bin/python3.11", {scripts + "/server.py", guard});
    pid_t client = sipc_testing::spawn("/usr/bin/python3.11", {scripts + "/client.py", guard});
    EXPECT_EQ(sipc_testing::waitExit(client), 0);
    EXPECT_EQ(sipc_testing::waitExit(server), 0);
    unsetenv("LD_PRELOAD");
}

// Each property "s<N>" fails with the status N.
SipcStatus failWithTheNamedStatus(SipcHandleStruct*, const char* name, int*, void*) {
    return static_cast<SipcStatus>(strtoul(name + 1, nullptr, 10));
}

TEST(PythonBinding, StatusTextsAreTheModulesOwn) {
    sipc_testing::PrivateBus bus;
    ASSERT_TRUE(bus.running());
    const char* service = "com.test.statuses";
    SipcHandleStruct* handle = SipcOpen(service);
    ASSERT_NE(handle, nullptr);
    for (int status = 1; status <= 21; ++status) {
        std::string name = "s" + std::to_string(status);
        ASSERT_EQ(
            SipcRegisterIntProperty(handle, name.c_str(), failWithTheNamedStatus, nullptr, nullptr),
            0u);
    }
    for (const char* name : {"s81", "s82", "s83", "s999"}) {
        ASSERT_EQ(SipcRegisterIntProperty(handle, name, failWithTheNamedStatus, nullptr, nullptr),
                  0u);
    }
    usePythonModule();
    pid_t reader = sipc_testing::spawn("/usr/bin/python3.11",
                                       {std::string(PYIPC_SCRIPTS) + "/statuses.py", service});
    EXPECT_EQ(sipc_testing::waitExit(reader), 0);
    unsetenv("LD_PRELOAD");
    SipcClose(handle);
}

}  // namespace
