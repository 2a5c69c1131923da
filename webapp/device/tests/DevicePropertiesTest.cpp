// Device properties: caching, change events, wake-up invalidation and failing questions.
#include <gtest/gtest.h>

#include "FakeSipcHandler.h"
#include "webappdevice/DeviceProperties.h"

namespace webappdevice_test {
namespace {

using namespace quorin::qwa::device;
using quorin::qwa::sipc::SystemEventListener;
using quorin::qwa::sipc::TirroSipcEventUtils;

struct Rig {
    std::shared_ptr<FakeSipcHandler> bus = std::make_shared<FakeSipcHandler>();
    std::shared_ptr<TirroSipcEventUtils> utils = std::make_shared<TirroSipcEventUtils>();
    std::unique_ptr<DeviceProperties> properties = std::make_unique<DeviceProperties>(bus, utils);
};

SystemEventDataList ints(std::initializer_list<int> values) {
    SystemEventDataList data;
    for (int v : values) data.push_back(SystemEventListener::SystemEventData::ofInt(v));
    return data;
}

TEST(DeviceProperties, MccIsCachedUntilWakeUp) {
    Rig rig;
    EXPECT_EQ(3u, rig.bus->subscriberCount());
    rig.bus->ints["com.vexo33.wan/mcc"] = 310;
    EXPECT_EQ(310, rig.properties->getMCCCountryCode());
    rig.bus->ints["com.vexo33.wan/mcc"] = 262;
    EXPECT_EQ(310, rig.properties->getMCCCountryCode());
    EXPECT_EQ(1u, rig.bus->asked.size());
    rig.bus->deliver("com.vexo33.powerd", "somethingElse", {});
    EXPECT_EQ(310, rig.properties->getMCCCountryCode());
    rig.bus->deliver("com.vexo33.powerd", "outOfShutdown", {});
    EXPECT_EQ(262, rig.properties->getMCCCountryCode());
    // A failing question stores -1 and keeps the value valid until the next wake-up.
    rig.bus->ints.clear();
    rig.bus->deliver("com.vexo33.powerd", "resuming", {});
    EXPECT_EQ(-1, rig.properties->getMCCCountryCode());
    rig.properties.reset();
    EXPECT_EQ(0u, rig.bus->subscriberCount());
}

TEST(DeviceProperties, RegistrationAnswersAndEvents) {
    Rig rig;
    struct Case {
        int answer;
        DeviceRegistrationStatus status;
    };
    for (Case c : {Case{5, DEVICE_REGISTERED}, Case{0, DEVICE_NOT_REGISTERED}}) {
        rig.bus->ints["com.vexo33.quorinRegistrationService/isRegistered"] = c.answer;
        rig.bus->deliver("com.vexo33.powerd", "notReadyToSuspend", {});
        EXPECT_EQ(c.status, rig.properties->getDeviceRegistrationStatus()) << c.answer;
    }
    rig.bus->ints.clear();
    rig.bus->deliver("com.vexo33.powerd", "resuming", {});
    EXPECT_EQ(DEVICE_REGISTRATION_UNKNOWN, rig.properties->getDeviceRegistrationStatus());
    size_t asked = rig.bus->asked.size();
    EXPECT_EQ(DEVICE_REGISTRATION_UNKNOWN, rig.properties->getDeviceRegistrationStatus());
    EXPECT_EQ(asked + 1, rig.bus->asked.size());
    rig.bus->deliver("com.vexo33.quorinRegistrationService", "registrationChanged", ints({3}));
    EXPECT_EQ(DEVICE_REGISTERED, rig.properties->getDeviceRegistrationStatus());
    rig.bus->deliver("com.vexo33.quorinRegistrationService", "registrationChanged", ints({4}));
    EXPECT_EQ(DEVICE_NOT_REGISTERED, rig.properties->getDeviceRegistrationStatus());
}

TEST(DeviceProperties, FailedSubscriptionAsksEveryTime) {
    Rig rig;
    rig.bus->failSubscribe = true;
    rig.bus->ints["com.vexo33.wan/mcc"] = 310;
    EXPECT_EQ(310, rig.properties->getMCCCountryCode());
    EXPECT_EQ(310, rig.properties->getMCCCountryCode());
    EXPECT_EQ(2u, rig.bus->asked.size());
}

}  // namespace
}  // namespace webappdevice_test
