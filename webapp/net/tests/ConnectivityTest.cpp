// The connection utility wrapper's translations and event fan-out, and the proxy resolver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IpcTestSupport.h"
#include "webappipc/SipcHandlerFactory.h"
#include "webappnet/ConutilsWrapper.h"
#include "webappnet/ProxyResolver.h"

namespace {

using namespace quorin::qwa::connectivity;

// Answers for the library calls instead of the connection manager, and records them.
class ScriptedWrapper : public TirroConutilsWrapper {
  public:
    // The base constructor still sets up the real library over a bus handler; only the overridden
    // calls are scripted.
    ScriptedWrapper()
        : TirroConutilsWrapper(
              quorin::qwa::sipc::SipcHandlerFactory::getSipcHandler("com.vexo33.webapptest.net")) {}
    // Mutable because the overrides that append to it are const.
    mutable std::vector<std::string> calls;
    int result = 0;
    bool radioOn = true;
    bool radioSwitches = true;
    int active = 2;

    int callConEnsureConnection(ConUIPromptLevel level) const override {
        calls.push_back("any " + std::to_string(level));
        return result;
    }
    int callConEnsureWifiConnection(ConUIPromptLevel level) const override {
        calls.push_back("wifi " + std::to_string(level));
        return result;
    }
    // Ignores its argument and records "radio on" either way, which fits ensureConnection because
    // that only ever passes true.
    bool callConSetWirelessEnabled(bool) const override {
        calls.push_back("radio on");
        return radioSwitches;
    }
    // This query and the next leave no record, so the expected call lists hold just attempts and
    // radio switches.
    bool callConWirelessEnabled() const override { return radioOn; }
    int callConActiveInterface() const override { return active; }
};

// Writes each callback as a short tagged string, so order and converted values can be compared in
// one go.
struct Recorder : ConnectivityEventListener {
    std::vector<std::string> seen;
    void onInterfaceChanged(int value) override { seen.push_back("if " + std::to_string(value)); }
    void onConnectionReset() override { seen.push_back("reset"); }
    void onWirelessStateChanged(int value) override {
        seen.push_back("radio " + std::to_string(value));
    }
};

TEST(ConutilsWrapper, PromptLevelsAndResults) {
    ScriptedWrapper wrapper;
    struct Case {
        int level;
        bool wifiOnly;
        int result;
        ConnectivityRequestFinalStatusCode status;
        const char* call;
    };
    // The digit in the last column is the library's prompt level, not the caller's. In the second
    // row, level 1 becomes library level 0, the Wi-Fi call is chosen and result 2 comes back as
    // CONNECTIVITY_FAILED. Level 9 and result 8 cover the two default branches, and level 3 with
    // the radio already on shows that no switch is attempted.
    const Case cases[] = {
        {0, false, 0, CONNECTIVITY_CONNECTED, "any 1"},
        {1, true, 2, CONNECTIVITY_FAILED, "wifi 0"},
        {2, false, 6, CONNECTIVITY_NO_CONNECTION, "any 2"},
        {9, false, 7, CONNECTIVITY_POLICY_FORBIDS, "any 0"},
        {0, false, 8, CONNECTIVITY_UNRECOGNISED, "any 1"},
        {3, false, 1, CONNECTIVITY_NO_CONNECTION, "any 0"},
    };
    for (const Case& c : cases) {
        wrapper.calls.clear();
        wrapper.result = c.result;
        EXPECT_EQ(c.status, wrapper.ensureConnection(c.level, c.wifiOnly)) << c.result;
        EXPECT_EQ(std::vector<std::string>{c.call}, wrapper.calls) << c.result;
    }
    wrapper.calls.clear();
    // With the radio off and refusing to switch, level 3 must stop early: "radio on" is the only
    // call recorded, so no attempt followed.
    wrapper.radioOn = false;
    wrapper.radioSwitches = false;
    EXPECT_EQ(CONNECTIVITY_NO_CONNECTION, wrapper.ensureConnection(3, false));
    EXPECT_EQ(std::vector<std::string>{"radio on"}, wrapper.calls);

    // One value outside the accepted range, which falls back to 0, then one inside it.
    wrapper.active = -1;
    EXPECT_EQ(0, wrapper.getActiveInterface());
    wrapper.active = 1;
    EXPECT_EQ(1, wrapper.getActiveInterface());
}

TEST(ConutilsWrapper, EventsReachListenersInOrder) {
    ScriptedWrapper wrapper;
    Recorder first, second, never;
    wrapper.subscribeToConnectivityEvents(&first);
    wrapper.subscribeToConnectivityEvents(&second);
    // Removing a listener that was never added reports false and must leave the other two in
    // place.
    EXPECT_FALSE(wrapper.unsubscribeFromConnectivityEvents(&never));
    // The values outlive the calls, which read them through the pointer. 5 and 7 are outside the
    // known interface and wireless ranges.
    int five = 5, zero = 0, one = 1, seven = 7;
    TirroConutilsWrapper::onConutilsEvent(0, &five, &wrapper);
    TirroConutilsWrapper::onConutilsEvent(0, &one, &wrapper);
    TirroConutilsWrapper::onConutilsEvent(2, &zero, &wrapper);
    TirroConutilsWrapper::onConutilsEvent(2, &seven, &wrapper);
    TirroConutilsWrapper::onConutilsEvent(2, nullptr, &wrapper);
    TirroConutilsWrapper::onConutilsEvent(1, nullptr, &wrapper);
    TirroConutilsWrapper::onConutilsEvent(3, nullptr, &wrapper);
    TirroConutilsWrapper::onConutilsEvent(1, nullptr, nullptr);
    // Eight events give six entries. Interface 5 turns into 3, wireless 0 into 2, and both
    // wireless 7 and null data into 0. Event 3 is unknown and the last call has no context, so
    // neither leaves an entry.
    const std::vector<std::string> expected{"if 3",    "if 1",    "radio 2",
                                            "radio 0", "radio 0", "reset"};
    EXPECT_EQ(expected, first.seen);
    EXPECT_EQ(expected, second.seen);
    EXPECT_TRUE(wrapper.unsubscribeFromConnectivityEvents(&first));
    // One more reset reaches only the remaining listener: the first stays at six entries and the
    // second grows to seven.
    TirroConutilsWrapper::onConutilsEvent(1, nullptr, &wrapper);
    EXPECT_EQ(expected.size(), first.seen.size());
    EXPECT_EQ(expected.size() + 1, second.seen.size());
}

// The connection utilities are set up once per process and keep the bus handle of the first
// wrapper: they still reach the bus after every wrapper has gone.
TEST(ConutilsWrapper, TheUtilitiesReachTheBusAfterTheWrappersHaveGone) {
    { ScriptedWrapper first; }
    { ScriptedWrapper second; }
    // The bound is loose because the active interface depends on the machine running the test.
    EXPECT_GE(ConActiveInterface(), -1);  // reads the active interface over the kept handle
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
TEST(ProxyResolver, NoProxyInUseAndMissingOutput) {
    ScriptedWrapper wrapper;  // the connection utilities are set up
    GError* error = nullptr;
    GObject* made = soup_proxy_uri_resolver_tirro_new(&error);
    ASSERT_NE(nullptr, made);
    EXPECT_TRUE(SOUP_IS_SESSION_FEATURE(made));
    auto* resolver = SOUP_PROXY_URI_RESOLVER(made);
    SoupURI* target = soup_uri_new("https://example.com/");
    // A non-null marker that is never dereferenced. Finding null afterwards proves that the
    // resolver cleared the output itself.
    SoupURI* proxy = reinterpret_cast<SoupURI*>(0x1);
    EXPECT_EQ(static_cast<guint>(SOUP_STATUS_OK),
              soup_proxy_uri_resolver_get_proxy_uri_sync(resolver, target, nullptr, &proxy));
    EXPECT_EQ(nullptr, proxy);
    // Goes through the interface's function table so that the null output reaches the resolver's
    // own argument check.
    EXPECT_EQ(static_cast<guint>(SOUP_STATUS_CANT_RESOLVE_PROXY),
              SOUP_PROXY_URI_RESOLVER_GET_CLASS(resolver)->get_proxy_uri_sync(resolver, target,
                                                                              nullptr, nullptr));
    struct Answer {
        bool called = false;
        guint status = 0;
    } answer;
    soup_proxy_uri_resolver_get_proxy_uri_async(
        resolver, target, nullptr, nullptr,
        [](SoupProxyURIResolver*, guint status, SoupURI* uri, gpointer user) {
            auto* seen = static_cast<Answer*>(user);
            // Set only when no proxy was given, so an unexpected URI leaves it false and fails the
            // wait below.
            seen->called = uri == nullptr;
            seen->status = status;
        },
        &answer);
    // The lookup is already done here, but its callback must wait for the main loop instead of
    // running inside the call.
    EXPECT_FALSE(answer.called);
    EXPECT_TRUE(webappipc_test::pumpUntil([&] { return answer.called; }));
    EXPECT_EQ(static_cast<guint>(SOUP_STATUS_OK), answer.status);
    soup_uri_free(target);
    g_object_unref(made);
}
G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace
