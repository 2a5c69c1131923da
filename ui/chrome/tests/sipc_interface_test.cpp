// The chrome's messaging interface: its properties, events in and out, and other services.
#include <fluvan.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "chrome_env.h"

namespace {

using chrometest::kService;
using chrometest::pumpUntil;

// A service of its own on the bus that records the events it receives.
class Peer {
  public:
    // Events arrive on the callback thread started here, not on the test's, which is why events_
    // is used only under the mutex.
    explicit Peer(const char* name) : handle_(SipcOpen(name)) { SipcStartCbThread(handle_); }
    ~Peer() { SipcClose(handle_); }
    SipcHandleStruct* handle() { return handle_; }
    // A static function with a plain signature, as the messaging library takes a function pointer;
    // the Peer comes back through `data`, so it must be the one given when subscribing.
    static void record(SipcHandleStruct*, const char* name, SipcEventHandleStruct* event,
                       void* data) {
        auto* self = static_cast<Peer*>(data);
        std::string line = name;
        // The kinds of the parameters are not known beforehand: each turn tries a string, then an
        // integer, and stops when neither can be read. An event "ping" with 5 and "x" becomes
        // "ping i:5 s:x".
        for (;;) {
            const char* s = nullptr;
            int i = 0;
            if (SipcGetStringParam(event, &s) == 0)
                line += std::string(" s:") + s;
            else if (SipcGetIntParam(event, &i) == 0)
                line += " i:" + std::to_string(i);
            else
                break;
        }
        std::lock_guard lock(self->mutex_);
        self->events_.push_back(line);
    }
    // Returns a copy made under the lock, so the test can look through it while more events
    // arrive.
    std::vector<std::string> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }

  private:
    SipcHandleStruct* handle_;
    std::mutex mutex_;
    std::vector<std::string> events_;
};

class Messaging : public ::testing::Test {
  protected:
    void SetUp() override {
        chrometest::verboseLog();
        chrometest::clearLog();
    }
    void TearDown() override {
        chrometest::pumpIdle();
        chrometest::keepChromeAlive();
    }
};

// The setter learns at once whether its JSON was accepted, but the dialog is only made in a later
// turn of the main loop, hence the wait after the reply of 0.
TEST_F(Messaging, JsonPropertiesRejectBadJsonAndRunTheirAction) {
    Peer peer("com.vexo33.peer");
    EXPECT_EQ(SipcSetStringProperty(peer.handle(), kService, "fluvanAlert", "{not json"), 12u);
    EXPECT_EQ(SipcSetStringProperty(peer.handle(), kService, "fluvanAlert",
                                    "{\"name\":\"net_alert\",\"clientParams\":{\"show\":true}}"),
              0u);
    ASSERT_TRUE(pumpUntil([] { return fluvanCaseGetByName("net_alert") != nullptr; }));
    FluvanCase* c = fluvanCaseGetByName("net_alert");
    EXPECT_EQ(c->role, 6u);
    // The page is not listening yet, so the parameters wait in the case's queue, kept as the text
    // of the inner object alone.
    ASSERT_EQ(g_queue_get_length(c->pendingClientParams), 1u);
    auto* entry =
        static_cast<FluvanPendingClientParams*>(g_queue_peek_head(c->pendingClientParams));
    EXPECT_STREQ(entry->clientParams, "{\"show\":true}");
    fluvanCaseRemove("net_alert");
}

TEST_F(Messaging, EventsBecomeJsonInParameterOrder) {
    Peer peer("com.vexo33.evsrc");
    struct Row {
        const char* format;
        std::string expected;
    } rows[] = {
        {"", "{\"eventName\":\"ev\",\"eventSrc\":\"com.vexo33.evsrc\",\"eventValues\":[]}"},
        {"mixed",
         "{\"eventName\":\"ev\",\"eventSrc\":\"com.vexo33.evsrc\",\"eventValues\":[\"a\",3,\"b\"]"
         "}"},
    };
    for (const auto& r : rows) {
        SipcEventHandleStruct* ev = SipcNewEvent(peer.handle(), "ev");
        // The format is only tested for being empty; any other text adds the same three
        // parameters.
        if (*r.format) {
            SipcAddStringParam(ev, "a");
            SipcAddIntParam(ev, 3);
            SipcAddStringParam(ev, "b");
        }
        // The conversion leaves the event with the caller, so the printed text, the JSON tree and
        // the event are each freed here.
        cJSON* json = sipc_convertEventToJson("ev", ev);
        ASSERT_NE(json, nullptr);
        char* text = cJSON_PrintUnformatted(json);
        EXPECT_EQ(text, r.expected);
        cJSON_free(text);
        cJSON_Delete(json);
        SipcEventFree(ev);
    }
}

// The chrome remembers which application was in front before. After app.a and app.b, one failure
// goes back to app.a and a second leaves none, so getAppId() is null. Each wait must end before
// the next event is sent, or a step could pass unseen.
TEST_F(Messaging, ApplicationEventsTrackTheApplicationInFront) {
    Peer appmgr("com.vexo33.appmgrd");
    SipcCreateAndSendEventWithParameters(appmgr.handle(), "appStateChange", "%s%s%d", "app.a", "go",
                                         0);
    ASSERT_TRUE(pumpUntil([] { return g_strcmp0(getAppId(), "app.a") == 0; }));
    SipcCreateAndSendEventWithParameters(appmgr.handle(), "appStateChange", "%s%s%d", "app.b", "go",
                                         0);
    ASSERT_TRUE(pumpUntil([] { return g_strcmp0(getAppId(), "app.b") == 0; }));
    SipcCreateAndSendEvent(appmgr.handle(), "appFailedInGo");
    ASSERT_TRUE(pumpUntil([] { return g_strcmp0(getAppId(), "app.a") == 0; }));
    SipcCreateAndSendEvent(appmgr.handle(), "appFailedInGo");
    ASSERT_TRUE(pumpUntil([] { return getAppId() == nullptr; }));
}

TEST_F(Messaging, SubscribingTwiceIsQuiet) {
    sipc_subscribeToEvent("com.vexo33.appmgrd", "appStateChange");
    EXPECT_TRUE(chrometest::logLinesWith("failed to subscribe").empty());
}

TEST_F(Messaging, SentEventsSkipParametersOfOtherKinds) {
    Peer peer("com.vexo33.listener");
    // The subscription is to the chrome's own service: the name "anything" given to
    // sipc_sendEvent() below does not change who the event comes from.
    ASSERT_EQ(SipcSubscribeExt(peer.handle(), kService, "ping", Peer::record, &peer), 0u);
    SipcEventParam a{}, b{}, c{};
    a.kind = SIPC_EVENT_PARAM_INT;
    a.value.intValue = 5;
    // A kind that is neither integer nor string is left out, and the parameters around it keep
    // their order.
    b.kind = 2;
    c.kind = SIPC_EVENT_PARAM_STRING;
    c.value.stringValue = "x";
    SipcEventParam* list[] = {&a, &b, &c};
    sipc_sendEvent("anything", "ping", list, 3);
    ASSERT_TRUE(pumpUntil([&] { return !peer.events().empty(); }));
    EXPECT_EQ(peer.events()[0], "ping i:5 s:x");
}

TEST_F(Messaging, LimitedChromeAnswersOnlyItsThreeProperties) {
    Peer peer("com.vexo33.peer2");
    // The state is changed while the interface is down, because the set of properties answered is
    // settled when it is initialised.
    deInitSipcInterface();
    setEnableState(FLUVAN_ENABLE_LIMITED);
    initSipcInterface(kService);
    EXPECT_NE(SipcSetStringProperty(peer.handle(), kService, "fluvanAlert", "{}"), 0u);
    EXPECT_EQ(SipcSetStringProperty(peer.handle(), kService, "applicationWindow", "{}"), 0u);
    // Brings the full interface back for the tests that follow in this process; the alert accepted
    // below shows that it took effect.
    deInitSipcInterface();
    setEnableState(FLUVAN_ENABLE_FULL);
    initSipcInterface(kService);
    EXPECT_EQ(
        SipcSetStringProperty(peer.handle(), kService, "fluvanAlert", "{\"name\":\"x_alert\"}"),
        0u);
    EXPECT_TRUE(pumpUntil([] { return fluvanCaseGetByName("x_alert") != nullptr; }));
    fluvanCaseRemove("x_alert");
}

// While disabled, the chrome refuses "customDialog" but must still answer "disableEnableFluvan",
// or nothing on the bus could enable it again.
TEST_F(Messaging, DisablingRemovesEveryCaseAndEnablingRestoresTheProperties) {
    Peer peer("com.vexo33.peer3");
    fluvanCaseGetOrCreate("doomed_bar", 3);
    EXPECT_EQ(SipcSetStringProperty(peer.handle(), kService, "disableEnableFluvan", "disable"), 0u);
    // The reply comes before the change itself, which takes a turn of the main loop; counting the
    // cases before this wait could still find "doomed_bar".
    ASSERT_TRUE(pumpUntil([] { return getEnableState() == FLUVAN_ENABLE_DISABLED; }));
    EXPECT_EQ(fluvanCaseGetCount(), 0);
    EXPECT_NE(SipcSetStringProperty(peer.handle(), kService, "customDialog", "{}"), 0u);
    chrometest::keepChromeAlive();
    EXPECT_EQ(SipcSetStringProperty(peer.handle(), kService, "disableEnableFluvan", "enable"), 0u);
    ASSERT_TRUE(pumpUntil([] { return getEnableState() == FLUVAN_ENABLE_FULL; }));
    EXPECT_EQ(SipcSetStringProperty(peer.handle(), kService, "debugInfo", "version"), 0u);
}

}  // namespace
