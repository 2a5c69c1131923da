// Questions from another thread while wake-up and change events arrive under the event
// manager's lock: the locks of the device properties nest in one order only.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FakeSipcHandler.h"
#include "webappdevice/DeviceProperties.h"

namespace webappdevice_test {
namespace {

using namespace quorin::qwa::device;

TEST(DevicePropertiesLocks, QuestionsAndEventsTogether) {
    auto bus = std::make_shared<FakeSipcHandler>();
    bus->ints["com.vexo33.wan/mcc"] = 310;
    bus->ints["com.vexo33.quorinRegistrationService/isRegistered"] = 1;
    auto utils = std::make_shared<quorin::qwa::sipc::TirroSipcEventUtils>();
    for (int round = 0; round < 20; ++round) {
        DeviceProperties properties(bus, utils);
        std::atomic<bool> done{false};
        std::thread asker([&] {
            for (int i = 0; i < 50; ++i) {
                properties.getMCCCountryCode();
                properties.getDeviceRegistrationStatus();
            }
            done = true;
        });
        while (!done) {
            bus->deliver("com.vexo33.powerd", "resuming", {});
            bus->deliver("com.vexo33.quorinRegistrationService", "registrationChanged", {});
        }
        asker.join();
        EXPECT_EQ(DEVICE_REGISTERED, properties.getDeviceRegistrationStatus());
    }
}

}  // namespace
}  // namespace webappdevice_test
