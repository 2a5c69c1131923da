// Connection requests over the connection test wrapper: refusals, blacklist, delivery on the
// main loop, cancelling, grants; and the blacklist's rules.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "FakeSipcHandler.h"
#include "IpcTestSupport.h"
#include "TestWait.h"
#include "webappnet/ConnectivityRequestor.h"

namespace {

using namespace quorin::qwa::connectivity;
using quorin::qwa::device::DevicePropertiesInterface;
using quorin::qwa::device::DeviceRegistrationStatus;
using webappdevice_test::FakeSipcHandler;
using webappipc_test::pumpBriefly;
using webappipc_test::pumpUntil;

struct FixedDevice : DevicePropertiesInterface {
    std::atomic<int> status{2};
    std::atomic<int> mcc{310};
    DeviceRegistrationStatus getDeviceRegistrationStatus() override {
        return static_cast<DeviceRegistrationStatus>(status.load());
    }
    int getMCCCountryCode() override { return mcc; }
};

// The wrapper's behaviour without the library: a scripted result, proxy use and interface.
struct FakeConutils : ConutilsWrapper {
    std::atomic<int> attempts{0};
    std::atomic<bool> proxy{false};
    std::atomic<int> active{2};
    ConnectivityRequestFinalStatusCode result = CONNECTIVITY_CONNECTED;
    ConnectivityRequestFinalStatusCode ensureConnection(ConnectivityPromptLevel,
                                                        bool) const override {
        auto* self = const_cast<FakeConutils*>(this);
        self->attempts++;
        if (prompts) return self->prompt();
        self->passHold();
        return result;
    }
    int getActiveInterface() const override { return active; }
    void subscribeToConnectivityEvents(ConnectivityEventListener*) override {}
    bool unsubscribeFromConnectivityEvents(ConnectivityEventListener*) override { return false; }
    bool shouldUseProxy() const override { return proxy; }
    bool callConWirelessEnabled() const override { return true; }
    void cancelUIPrompts() const override { const_cast<FakeConutils*>(this)->cancelPrompts(); }

    // While held, an attempt waits until the test lets it go.
    void hold() {
        std::lock_guard lock(holdMutex);
        held = true;
    }
    void letGo() {
        std::lock_guard lock(holdMutex);
        held = false;
        holdChanged.notify_all();
    }
    void passHold() {
        std::unique_lock lock(holdMutex);
        testwait::on(holdChanged, lock, [&] { return !held; });
    }
    std::mutex holdMutex;
    std::condition_variable holdChanged;
    bool held = false;

    // An attempt that shows prompts: it ends when the prompts are cancelled (or, should they
    // never be, after the hang guard, as a user who never answers).
    std::atomic<bool> prompts{false};
    std::atomic<int> cancels{0};
    std::atomic<bool> endedByCancel{false};
    ConnectivityRequestFinalStatusCode prompt() {
        std::unique_lock lock(promptMutex);
        endedByCancel = testwait::on(promptDone, lock, [&] { return cancelled; });
        return CONNECTIVITY_FAILED;
    }
    void cancelPrompts() {
        ++cancels;
        std::lock_guard lock(promptMutex);
        cancelled = true;
        promptDone.notify_all();
    }
    std::mutex promptMutex;
    std::condition_variable promptDone;
    bool cancelled = false;
};

struct Results : EnsureConnectionCallbackInterface {
    std::vector<int> seen;
    void onEnsureConnectionResult(ConnectivityRequestFinalStatusCode status) override {
        seen.push_back(status);
    }
};

// What a requestor refers to, which outlives it.
struct Parts {
    std::shared_ptr<FakeSipcHandler> bus = std::make_shared<FakeSipcHandler>();
    FixedDevice device;
    FakeConutils conutils;
    BlacklistEntryManager blacklist{"app", bus, device,
                                    std::make_shared<quorin::qwa::sipc::TirroSipcEventUtils>()};
};

struct Rig : Parts {
    ConnectivityRequestor requestor{bus, blacklist, device, conutils};
};

TEST(ConnectivityRequestor, MapsBlacklistReasons) {
    const std::pair<int, int> table[] = {{1, 1}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {0, 9}, {42, 9}};
    for (auto [reason, status] : table)
        EXPECT_EQ(status, ConnectivityRequestor::mapBlacklistReasonToResponse(
                              static_cast<ConnectivityRequestBlacklistReason>(reason)))
            << reason;
}

TEST(ConnectivityRequestor, AnswersOnTheMainLoop) {
    Rig rig;
    auto results = std::make_shared<Results>();
    int a = 0, b = 0;
    EXPECT_EQ(0, rig.requestor.ensureConnection(0, {NETWORK_ACCESS_USER_SUPPLIED}, results, &a));
    EXPECT_EQ(0, rig.requestor.ensureConnection(0, {}, results, &a));
    ASSERT_TRUE(pumpUntil([&] { return !results->seen.empty(); }));
    pumpBriefly();
    EXPECT_EQ(std::vector<int>{0}, results->seen);

    rig.device.status = 1;
    rig.requestor.ensureConnection(0, {}, results, &b);
    ASSERT_TRUE(pumpUntil([&] { return results->seen.size() == 2; }));
    EXPECT_EQ(2, results->seen[1]);
    EXPECT_EQ(1, rig.conutils.attempts);

    rig.device.status = 2;
    rig.blacklist.addBlacklistEntry(BLACKLIST_DEVICE_ROAMING, 3600, 310);
    EXPECT_EQ(CONNECTIVITY_CONNECTED, rig.requestor.ensureConnectionSynchronous(0, {}));
    rig.conutils.proxy = true;
    EXPECT_EQ(CONNECTIVITY_BLACKLIST_ROAMING, rig.requestor.ensureConnectionSynchronous(0, {}));
}

// Waits until the requestor's worker has made its attempts and handed the answers over.
bool attemptsHandedOver(FakeConutils& conutils, ConnectivityRequestor& requestor, int count) {
    return testwait::until(
        [&] { return conutils.attempts >= count && !requestor.isWorkerProcessing(); });
}

TEST(ConnectivityRequestor, CancelledRequestsAreNeverAnswered) {
    Rig rig;
    auto results = std::make_shared<Results>();
    int a = 0, b = 0;
    // The first attempt is held while both requests are cancelled, so the second is still
    // queued then.
    rig.conutils.hold();
    rig.requestor.ensureConnection(0, {}, results, &a);
    rig.requestor.ensureConnection(0, {}, results, &b);
    ASSERT_TRUE(pumpUntil([&] { return rig.conutils.attempts == 1; }));
    rig.requestor.cancelConnectivityRequest(&a);
    rig.requestor.cancelAllConnectivityRequests();
    rig.conutils.letGo();
    // The held attempt has ended and its answer is on the main loop, which then runs it.
    ASSERT_TRUE(attemptsHandedOver(rig.conutils, rig.requestor, 1));
    pumpBriefly();
    EXPECT_TRUE(results->seen.empty());
    EXPECT_EQ(1, rig.conutils.attempts);
}

// An answer still waiting in the main loop belongs to its requestor and its request: a new
// requestor at the same address, or a new request under the same handle, never takes it.
TEST(ConnectivityRequestor, LateAnswersReachOnlyTheirOwnRequest) {
    Parts parts;
    std::optional<ConnectivityRequestor> requestor;
    auto stale = std::make_shared<Results>();
    auto fresh = std::make_shared<Results>();
    int handle = 0;
    requestor.emplace(parts.bus, parts.blacklist, parts.device, parts.conutils);
    const void* first = &*requestor;
    requestor->ensureConnection(0, {}, stale, &handle);
    ASSERT_TRUE(attemptsHandedOver(parts.conutils, *requestor, 1));
    requestor.reset();
    requestor.emplace(parts.bus, parts.blacklist, parts.device, parts.conutils);
    ASSERT_EQ(first, &*requestor);
    requestor->ensureConnection(0, {}, fresh, &handle);
    ASSERT_TRUE(pumpUntil([&] { return !fresh->seen.empty(); }));
    EXPECT_TRUE(stale->seen.empty());

    // One requestor: a request cancelled after its attempt, and the handle used again.
    ASSERT_TRUE(attemptsHandedOver(parts.conutils, *requestor, 2));
    requestor->ensureConnection(0, {}, stale, &handle);
    ASSERT_TRUE(attemptsHandedOver(parts.conutils, *requestor, 3));
    requestor->cancelConnectivityRequest(&handle);
    parts.conutils.result = CONNECTIVITY_FAILED;
    requestor->ensureConnection(0, {}, fresh, &handle);
    ASSERT_TRUE(pumpUntil([&] { return fresh->seen.size() == 2; }));
    pumpBriefly();
    EXPECT_TRUE(stale->seen.empty());
    EXPECT_EQ((std::vector<int>{CONNECTIVITY_CONNECTED, CONNECTIVITY_FAILED}), fresh->seen);
}

// Destroying a requestor whose attempt waits at a prompt cancels the prompt instead of waiting
// for the user; the main thread goes on at once. One with no attempt running cancels nobody's
// prompts.
TEST(ConnectivityRequestor, DestructionCancelsAWaitingPrompt) {
    Parts parts;
    auto results = std::make_shared<Results>();
    int handle = 0;
    std::optional<ConnectivityRequestor> requestor;
    requestor.emplace(parts.bus, parts.blacklist, parts.device, parts.conutils);
    requestor.reset();
    EXPECT_EQ(0, parts.conutils.cancels);

    parts.conutils.prompts = true;
    requestor.emplace(parts.bus, parts.blacklist, parts.device, parts.conutils);
    requestor->ensureConnection(0, {}, results, &handle);
    ASSERT_TRUE(testwait::until([&] { return parts.conutils.attempts > 0; }));
    ASSERT_EQ(1, parts.conutils.attempts);
    requestor.reset();
    EXPECT_EQ(1, parts.conutils.cancels);
    EXPECT_TRUE(parts.conutils.endedByCancel);
    pumpBriefly();
    EXPECT_TRUE(results->seen.empty());
}

TEST(ConnectivityRequestor, IsConnectedFollowsGrants) {
    Rig rig;
    const ConnectivityUtils::NetworkAccessGrantsList wifiOnly{NETWORK_ACCESS_USER_SUPPLIED};
    const ConnectivityUtils::NetworkAccessGrantsList sponsored{NETWORK_ACCESS_USER_SUPPLIED,
                                                               NETWORK_ACCESS_SPONSORED};
    rig.conutils.active = 1;
    EXPECT_FALSE(rig.requestor.isConnected(wifiOnly));
    EXPECT_TRUE(rig.requestor.isConnected(sponsored));
    rig.conutils.active = 2;
    EXPECT_TRUE(rig.requestor.isConnected(wifiOnly));
    rig.conutils.active = 0;
    EXPECT_FALSE(rig.requestor.isConnected(sponsored));
}

TEST(ConnectivityUtils, GrantsAndForceConnect) {
    using Feature = quorin::tamarelo::config::Config::Feature;
    Feature sponsored{
        "http://pruvet/features/Connectivity",
        true,
        {{"NetworkAccessGrants", "userSupplied,Sponsored"}, {"canForceConnect", "TRUE"}}};
    Feature plain{"http://pruvet/features/connectivity", true, {{"canForceConnect", "yes"}}};
    Feature other{"http://pruvet/features/other", true, {}};
    std::vector<Feature> features{other, sponsored};
    EXPECT_EQ(&features[1], ConnectivityUtils::extractConnectivityFeature(features));
    ConnectivityUtils::NetworkAccessGrantsList grants;
    ConnectivityUtils::getNetworkAccessGrants(grants, sponsored);
    EXPECT_EQ((ConnectivityUtils::NetworkAccessGrantsList{NETWORK_ACCESS_USER_SUPPLIED,
                                                          NETWORK_ACCESS_SPONSORED}),
              grants);
    EXPECT_FALSE(ConnectivityUtils::widgetIsWifiOnly(grants));
    grants.clear();
    ConnectivityUtils::getNetworkAccessGrants(grants, plain);
    EXPECT_EQ(ConnectivityUtils::NetworkAccessGrantsList{NETWORK_ACCESS_USER_SUPPLIED}, grants);
    EXPECT_TRUE(ConnectivityUtils::widgetIsWifiOnly(grants));
    EXPECT_TRUE(ConnectivityUtils::getForceConnectivityGrant(sponsored));
    EXPECT_FALSE(ConnectivityUtils::getForceConnectivityGrant(plain));
}

TEST(Blacklist, RoamingExpiryAndClockShifts) {
    Rig rig;
    rig.blacklist.addBlacklistEntry(BLACKLIST_DEVICE_ROAMING, 3600, 310);
    EXPECT_EQ(BLACKLIST_DEVICE_ROAMING, rig.blacklist.getApplicationBlacklistReason());
    rig.device.mcc = 262;
    EXPECT_EQ(BLACKLIST_NONE, rig.blacklist.getApplicationBlacklistReason());
    rig.device.mcc = 310;
    EXPECT_EQ(BLACKLIST_NONE, rig.blacklist.getApplicationBlacklistReason());

    rig.blacklist.addBlacklistEntry(BLACKLIST_DEVICE_ROAMING, 3600, 1000);
    rig.blacklist.addBlacklistEntry(BLACKLIST_DEVICE_ROAMING, 3600, 1001);
    rig.blacklist.addBlacklistEntry(BLACKLIST_DEVICE_ROAMING, 3600, -1);
    rig.blacklist.addBlacklistEntry(BLACKLIST_REASON_3, -5, 0);
    rig.device.mcc = 1000;
    EXPECT_EQ(BLACKLIST_DEVICE_ROAMING, rig.blacklist.getApplicationBlacklistReason());

    rig.blacklist.addBlacklistEntry(BLACKLIST_REASON_4, 0, 0);
    EXPECT_EQ(BLACKLIST_NONE, rig.blacklist.getApplicationBlacklistReason());

    rig.blacklist.addBlacklistEntry(BLACKLIST_REASON_1, 3600, 7);
    rig.device.mcc = 5;
    EXPECT_EQ(BLACKLIST_REASON_1, rig.blacklist.getApplicationBlacklistReason());
    rig.blacklist.adjustExpirationDate(0);
    EXPECT_EQ(BLACKLIST_REASON_1, rig.blacklist.getApplicationBlacklistReason());
    rig.bus->deliver("com.vexo33.time", "timeChanged",
                     {quorin::qwa::sipc::SystemEventListener::SystemEventData::ofInt(-7200)});
    EXPECT_EQ(BLACKLIST_NONE, rig.blacklist.getApplicationBlacklistReason());

    // A bar longer than 32 bits of seconds keeps its full length.
    rig.blacklist.addBlacklistEntry(BLACKLIST_REASON_5, 5000000000L, 0);
    EXPECT_EQ(BLACKLIST_REASON_5, rig.blacklist.getApplicationBlacklistReason());
    EXPECT_THROW(BlacklistedApplicationEntry(BLACKLIST_NONE, 1, 0), std::invalid_argument);
    try {
        BlacklistedApplicationEntry(BLACKLIST_DEVICE_ROAMING, 1, 1001);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(
            "When blacklisting for roaming, country code must be >= 0 and <=1000 but found: 1001",
            e.what());
    }
}

}  // namespace

// GLib's main-loop sources are made on the worker and run or freed on the main loop, under
// GLib's own locks; GLib's own accesses are its business.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libglib-2.0.so.0\ncalled_from_lib:libgobject-2.0.so.0\n"
           "called_from_lib:libgdk-x11-2.0.so.0\n";
}
