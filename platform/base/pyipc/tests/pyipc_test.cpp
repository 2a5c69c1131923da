// Two Python processes talk over a private bus through the module.
#include <gtest/gtest.h>
#include <private_bus.h>
#include <stdlib.h>

#include <string>

namespace {

TEST(PythonBinding, TwoProcessesOverTheBus) {
    sipc_testing::PrivateBus bus;
    ASSERT_TRUE(bus.running());
    setenv("PYTHONPATH", PYIPC_DIR, 1);
#ifdef PYIPC_PRELOAD
    setenv("LD_PRELOAD", PYIPC_PRELOAD, 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
#endif
    std::string scripts = PYIPC_SCRIPTS;
    pid_t server = sipc_testing::spawn("/usr/bin/python3.11", {scripts + "/server.py"});
    pid_t client = sipc_testing::spawn("/usr/bin/python3.11", {scripts + "/client.py"});
    EXPECT_EQ(sipc_testing::waitExit(client, 30000), 0);
    EXPECT_EQ(sipc_testing::waitExit(server, 30000), 0);
    unsetenv("LD_PRELOAD");
}

}  // namespace
