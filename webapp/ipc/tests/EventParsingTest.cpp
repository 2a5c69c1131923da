// Event parsing and the ready-made listeners.
#include <gtest/gtest.h>

#include <syslogcap.h>

#include "IpcTestSupport.h"
#include "webappipc/SystemEventListeners.h"
#include "webapputil/HostSymbols.h"
#include "webapputil/QwaLog.h"

using namespace webappipc_test;
using quorin::qwa::device::DeviceRegistrationStatus;
using Data = SystemEventListener::SystemEventData;

namespace {

SystemEventDataList ints(std::initializer_list<int> values) {
    SystemEventDataList out;
    for (int v : values) out.push_back(Data::ofInt(v));
    return out;
}

struct LogCapture {
    LogCapture() {
        g_vexo33_log_mask = 0xFFFFFFFFu;
        syslogcap::clear();
    }
    ~LogCapture() { g_vexo33_log_mask = 0; }
    std::string all() {
        std::string out;
        for (const auto& t : syslogcap::texts()) out += t + "\n";
        return out;
    }
};

}  // namespace

TEST(TirroSipcEventUtils, ParsesTimeMccAndRegistration) {
    TirroSipcEventUtils u;
    EXPECT_EQ(310, u.parseMCCChangedEvent("com.vexo33.wan.event", "mccChanged", ints({310})));
    {
        LogCapture log;
        EXPECT_EQ(-1, u.parseMCCChangedEvent("com.vexo33.wan.event", "mccChanged", ints({1, 2})));
        EXPECT_NE(
            std::string::npos,
            log.all().find(":qwa_error_tirroSipcEventUtils_parseMCCChangedEvent_wrongDataSize:"
                           "data.size()=2 Error parsing MCC change event: data size does not "
                           "equal 1:"));
    }
    {
        LogCapture log;
        EXPECT_EQ(0, u.parseTimeChangedEvent("com.vexo33.time", nullptr, ints({5})));
        EXPECT_NE(std::string::npos,
                  log.all().find("source=com.vexo33.time,event=NULL Error parsing "
                                 "time change event"));
    }
    EXPECT_EQ(0, u.parseTimeChangedEvent("com.vexo33.time", "timeChanged", ints({0})));
    const char* src = "com.vexo33.quorinRegistrationService";
    const char* ev = "registrationChanged";
    const std::tuple<int, int, int> table[] = {
        {1, 2, 2}, {2, 1, 1}, {3, 2, 3}, {4, 1, 3}, {9, 0, 0}};
    for (const auto& [value, plain, transitions] : table) {
        EXPECT_EQ(plain, u.parseRegistrationChangedEvent(src, ev, ints({value}), false)) << value;
        EXPECT_EQ(transitions, u.parseRegistrationChangedEvent(src, ev, ints({value}), true))
            << value;
    }
    LogCapture log;
    EXPECT_EQ(0, u.parseRegistrationChangedEvent(src, ev, {Data::ofString("x")}, true));
    EXPECT_NE(
        std::string::npos,
        log.all().find("Error parsing registration change event: data type is not an integer"));
}

namespace {

struct UserStore : TirroUserStoreEventListener {
    std::vector<int> states;
    void onDriveModeStateChanged(int state) override { states.push_back(state); }
};
struct Memory : TirroMemoryEventListener {
    std::vector<int> levels;
    void onMemoryEvent(int level) override { levels.push_back(level); }
};
struct DynConfig : TirroDynamicConfigUpdateEventListener {
    std::vector<std::list<std::string>> updates;
    void onDynamicConfigUpdated(const std::list<std::string>& keys) override {
        updates.push_back(keys);
    }
};
struct Registration : TirroDeviceRegistrationEventListener {
    std::vector<int> statuses;
    void onDeviceRegistrationStatusChanged(DeviceRegistrationStatus s) override {
        statuses.push_back(s);
    }
};

}  // namespace

TEST(SystemEventListeners, TypedCalls) {
    UserStore store;
    {
        LogCapture log;
        store.onEvent("com.vexo33.volumd", "userstoreIsLikelyToUnMount", ints({1}));
        EXPECT_TRUE(syslogcap::texts().empty());
    }
    store.onEvent("com.vexo33.volumd", "driveModeStateChanged", ints({1}));
    EXPECT_EQ(std::vector<int>{1}, store.states);

    Memory memory;
    memory.onEvent("com.vexo33.pmond", "processTooLarge", {});
    memory.onEvent("com.vexo33.pmond", "systemMemoryLow", {});
    {
        LogCapture log;
        memory.onEvent("com.vexo33.pmond", "other", {});
        memory.onEvent("com.vexo33.elsewhere", "systemMemoryLow", {});
        EXPECT_NE(std::string::npos, log.all().find("Unknown event [other]"));
        EXPECT_NE(std::string::npos, log.all().find("Invalid event source [com.vexo33.elsewhere]"));
    }
    EXPECT_EQ((std::vector<int>{257, 1}), memory.levels);

    DynConfig dyn;
    SystemEventDataList keys = ints({2});
    keys.push_back(Data::ofString("a"));
    keys.push_back(Data::ofString("b"));
    dyn.onEvent("com.vexo33.dynconfig", "dynamicConfigUpdated", keys);
    dyn.onEvent("com.vexo33.dynconfig", "dynamicConfigUpdated", ints({0}));
    {
        LogCapture log;
        dyn.onEvent("com.vexo33.dynconfig", "dynamicConfigUpdated", {});
        EXPECT_NE(std::string::npos, log.all().find("Update is sent but there are no entries"));
    }
    ASSERT_EQ(2u, dyn.updates.size());
    EXPECT_EQ((std::list<std::string>{"a", "b"}), dyn.updates[0]);
    EXPECT_TRUE(dyn.updates[1].empty());

    Registration reg;
    const char* src = "com.vexo33.quorinRegistrationService";
    for (int v : {3, 4, 1, 2}) reg.onEvent(src, "registrationChanged", ints({v}));
    reg.onEvent(src, "registrationChanged", {Data::ofString("x")});
    EXPECT_EQ((std::vector<int>{2, 1, 0}), reg.statuses);
}

TEST(SystemEventData, IntegerOnly) {
    EXPECT_EQ(3, Data::ofInt(3).getIntValue());
    try {
        Data::ofString("x").getIntValue();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("getIntValue() called when data type is not integer", e.what());
    }
}
