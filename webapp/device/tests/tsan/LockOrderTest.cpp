// Device properties over the real system event manager: questions from another thread while
// wake-up and change events arrive on the main loop, and what those events change.
#include <gtest/gtest.h>
#include <sipc.h>

#include <atomic>
#include <memory>
#include <thread>

#include "IpcTestSupport.h"
#include "webappdevice/DeviceProperties.h"
#include "webappipc/SipcHandlerFactory.h"

namespace {

using namespace quorin::qwa::device;
using quorin::qwa::sipc::SipcHandlerFactory;
using quorin::qwa::sipc::TirroSipcEventUtils;
using webappipc_test::pumpBriefly;
using webappipc_test::pumpUntil;

// A service of this process that answers one integer property and sends events.
class Service {
  public:
    Service(const char* name, const char* property, int value) : value_(value) {
        handle_ = SipcOpen(name);
        SipcRegisterIntProperty(handle_, property, &Service::get, nullptr, this);
    }
    ~Service() { SipcClose(handle_); }
    void set(int value) { value_ = value; }
    void send(const char* event, std::initializer_list<int> values = {}) {
        SipcEventHandleStruct* e = SipcNewEvent(handle_, event);
        for (int v : values) SipcAddIntParam(e, v);
        SipcSendEvent(handle_, e);
        SipcEventFree(e);
    }

  private:
    static SipcStatus get(SipcHandleStruct*, const char*, int* value, void* data) {
        *value = static_cast<Service*>(data)->value_;
        return 0;
    }
    SipcHandleStruct* handle_ = nullptr;
    std::atomic<int> value_;
};

struct Bus {
    std::shared_ptr<TirroSipcEventUtils> utils = std::make_shared<TirroSipcEventUtils>();
    Service wan{"com.vexo33.wan", "mcc", 310};
    Service registration{"com.vexo33.quorinRegistrationService", "isRegistered", 1};
    Service powerd{"com.vexo33.powerd", "unused", 0};
    std::shared_ptr<quorin::qwa::sipc::SipcHandler> handler =
        SipcHandlerFactory::getSipcHandler("com.vexo33.webapptest.device");
};

TEST(DevicePropertiesEvents, WakeUpsAndChangesArriveThroughTheEventManager) {
    Bus bus;
    DeviceProperties properties(bus.handler, bus.utils);
    EXPECT_EQ(310, properties.getMCCCountryCode());
    EXPECT_EQ(DEVICE_REGISTERED, properties.getDeviceRegistrationStatus());
    bus.wan.set(262);
    bus.registration.set(0);
    EXPECT_EQ(310, properties.getMCCCountryCode());
    bus.powerd.send("resuming");
    ASSERT_TRUE(pumpUntil([&] { return properties.getMCCCountryCode() == 262; }));
    EXPECT_EQ(DEVICE_NOT_REGISTERED, properties.getDeviceRegistrationStatus());
    bus.registration.send(bus.utils->getRegistrationChangedEventName(), {3});
    ASSERT_TRUE(
        pumpUntil([&] { return properties.getDeviceRegistrationStatus() == DEVICE_REGISTERED; }));
}

TEST(DevicePropertiesEvents, QuestionsFromAnotherThreadWhileEventsArrive) {
    Bus bus;
    for (int round = 0; round < 10; ++round) {
        auto properties = std::make_unique<DeviceProperties>(bus.handler, bus.utils);
        std::atomic<bool> done{false};
        std::thread asker([&] {
            for (int i = 0; i < 50; ++i) {
                properties->getMCCCountryCode();
                properties->getDeviceRegistrationStatus();
            }
            done = true;
        });
        while (!done) {
            bus.powerd.send("resuming");
            bus.registration.send(bus.utils->getRegistrationChangedEventName(), {3});
            g_main_context_iteration(nullptr, FALSE);
        }
        asker.join();
        pumpBriefly();
        EXPECT_EQ(DEVICE_REGISTERED, properties->getDeviceRegistrationStatus());
        properties.reset();
        pumpBriefly();
    }
}

}  // namespace

// GLib and GDK are not built with the race checker: the memory calls they make for a main-loop
// source (allocated by the scheduling thread, freed by the main loop) carry no synchronisation
// it can see.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libglib-2.0.so.0\ncalled_from_lib:libgobject-2.0.so.0\n"
           "called_from_lib:libgio-2.0.so.0\ncalled_from_lib:libgdk-x11-2.0.so.0\n";
}
