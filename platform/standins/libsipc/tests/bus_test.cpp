// Properties, events, hash arrays and names of the bus library, on both transports.
#include <gio/gio.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include "bus_fixture.h"

using namespace sipc_test;

namespace {

std::string uidText() {
    return std::to_string(getuid());
}

}  // namespace

TEST_P(PeerTest, StringAndIntegerPropertiesRoundTrip) {
    EXPECT_EQ(getText(kPeer, "text"), "initial");
    ASSERT_EQ(SipcSetStringProperty(client_, kPeer, "text", "hello"), 0u);
    EXPECT_EQ(getText(kPeer, "text"), "hello");

    // A value longer than the first buffer makes the getter answer 10 and be asked again.
    std::string longText(5000, 'x');
    ASSERT_EQ(SipcSetStringProperty(client_, kPeer, "text", longText.c_str()), 0u);
    EXPECT_EQ(getText(kPeer, "text"), longText);

    int v = 0;
    ASSERT_EQ(SipcGetIntProperty(client_, kPeer, "number", &v), 0u);
    EXPECT_EQ(v, 7);
    ASSERT_EQ(SipcSetIntProperty(client_, kPeer, "number", -42), 0u);
    ASSERT_EQ(SipcGetIntProperty(client_, kPeer, "number", &v), 0u);
    EXPECT_EQ(v, -42);
}

TEST_P(PeerTest, FailuresReachTheCallerWithTheirStatus) {
    struct Case {
        const char* what;
        SipcStatus status;
    };
    SipcStatus st = 0;
    getText(kPeer, "missing", &st);
    EXPECT_EQ(st, sipcErrNoSuchProp);
    getText("com.vexo33.nobody", "text", &st);
    EXPECT_EQ(st, sipcErrNoSuchSource);
    // A callback's own number passes unchanged.
    EXPECT_EQ(SipcSetStringProperty(client_, kPeer, "custom", "x"), 4711u);
    // Write-only property read, and a property read as the wrong kind.
    getText(kPeer, "custom", &st);
    EXPECT_EQ(st, sipcErrOpNotAllowed);
    int v = 0;
    EXPECT_EQ(SipcGetIntProperty(client_, kPeer, "text", &v), sipcErrOpNotSupported);
}

TEST_P(PeerTest, HasharrayRequestAndReply) {
    SipcHasharrayHandleStruct* request = SipcHasharrayNew(client_);
    int i0 = -1, i1 = -1;
    ASSERT_EQ(SipcHasharrayAddHash(request, &i0), 0u);
    ASSERT_EQ(SipcHasharrayAddHash(request, &i1), 0u);
    SipcHasharrayPutString(request, i0, "title", "Lorem ipsum");
    SipcHasharrayPutInt(request, i0, "size", -5);
    SipcHasharrayHandleStruct* reply = nullptr;
    ASSERT_EQ(SipcAccessHasharrayProperty(client_, kPeer, "echo", request, &reply), 0u);
    ASSERT_NE(reply, nullptr);
    ASSERT_EQ(SipcHasharrayGetHashCount(reply), 3);  // both hashes, the empty one kept
    const char* title = nullptr;
    int size = 0, served = 0, nkeys = -1;
    EXPECT_EQ(SipcHasharrayGetString(reply, 0, "title", &title), 0u);
    EXPECT_STREQ(title, "Lorem ipsum");
    EXPECT_EQ(SipcHasharrayGetInt(reply, 0, "size", &size), 0u);
    EXPECT_EQ(size, -5);
    EXPECT_EQ(SipcHasharrayKeys(reply, 1, nullptr, &nkeys), 0u);
    EXPECT_EQ(nkeys, 0);
    EXPECT_EQ(SipcHasharrayGetInt(reply, 2, "served", &served), 0u);
    EXPECT_EQ(served, 1);
    SipcHasharrayDestroy(reply);
    SipcHasharrayDestroy(request);

    // Without a request the callback sees none.
    reply = nullptr;
    ASSERT_EQ(SipcAccessHasharrayProperty(client_, kPeer, "echo", nullptr, &reply), 0u);
    EXPECT_EQ(SipcHasharrayGetHashCount(reply), 1);
    SipcHasharrayDestroy(reply);
    EXPECT_EQ(SipcAccessHasharrayProperty(client_, kPeer, "text", nullptr, &reply),
              sipcErrOpNotSupported);
    EXPECT_EQ(reply, nullptr);
}

TEST_P(PeerTest, EventsReachOneAndAllSubscriptionsInOrder) {
    Collector one, all;
    ASSERT_EQ(SipcSubscribeExt(client_, kPeer, "changed", Collector::callback, &one), 0u);
    ASSERT_EQ(SipcSubscribeExt(client_, kPeer, nullptr, Collector::callback, &all), 0u);
    EXPECT_EQ(SipcSubscribeExt(client_, kPeer, "changed", Collector::callback, &one),
              sipcErrDupSubscript);

    ASSERT_EQ(SipcSetStringProperty(client_, kPeer, "text", "abc"), 0u);
    ASSERT_TRUE(one.waitFor(1));
    ASSERT_TRUE(all.waitFor(1));
    Received r = one.events()[0];
    EXPECT_EQ(r.name, "changed");
    EXPECT_EQ(r.source, kPeer);
    EXPECT_EQ(r.params, (std::vector<std::string>{"s:abc", "i:3"}));

    ASSERT_EQ(SipcUnsubscribeExt(client_, kPeer, "changed", nullptr), 0u);
    EXPECT_EQ(SipcUnsubscribeExt(client_, kPeer, "changed", nullptr), sipcErrUnsubscribeFailed);
    ASSERT_EQ(SipcSetStringProperty(client_, kPeer, "text", "de"), 0u);
    // Events are delivered in order: once the next one reached the wide subscription, the
    // one before it has been handed to every subscription that still wanted it.
    ASSERT_EQ(SipcSetStringProperty(client_, kPeer, "text", "f"), 0u);
    ASSERT_TRUE(all.waitFor(3));
    EXPECT_EQ(one.events().size(), 1u);
    EXPECT_EQ(all.events()[1].params, (std::vector<std::string>{"s:de", "i:2"}));
    EXPECT_EQ(all.events()[2].params, (std::vector<std::string>{"s:f", "i:1"}));
}

TEST_P(PeerTest, ASecondOwnerOfANameIsRefused) {
    SipcStatus st = 0;
    EXPECT_EQ(SipcOpenEx(kPeer, &st), nullptr);
    EXPECT_EQ(st, sipcErrDupServiceName);
    EXPECT_STREQ(SipcGetErrorString(st), "duplicate service name");
    EXPECT_EQ(SipcRequestAlias(client_, kPeer), sipcErrDupServiceName);
}

TEST_P(PeerTest, CallbacksLearnTheVerifiedCaller) {
    EXPECT_EQ(getText(kPeer, "caller"), uidText() + ":" + kClient);
    SipcHandleStruct* anonymous = SipcOpenNoName();
    ASSERT_NE(anonymous, nullptr);
    char* value = nullptr;
    ASSERT_EQ(SipcGetStringProperty(anonymous, kPeer, "caller", &value), 0u);
    EXPECT_EQ(std::string(value), uidText() + ":(none)");
    SipcFreeString(value);
    SipcClose(anonymous);
    uid_t uid;
    EXPECT_EQ(SipcGetCaller(client_, &uid, nullptr), sipcErrOpNotAllowed);  // not in a callback
}

TEST_P(PeerTest, CallbacksMayCallBackIntoTheirCaller) {
    // The peer's getter reads the client's property while the client waits for it.
    EXPECT_EQ(getText(kPeer, "relay"), "relayed:from-client");

    // An event callback on the messaging thread calls the peer, which calls this process back.
    Collector events;
    std::string relayed;
    events.onEvent = [&](const Received&) {
        char* value = nullptr;
        if (SipcGetStringProperty(client_, kPeer, "relay", &value) == sipcErrNone) relayed = value;
        SipcFreeString(value);
    };
    ASSERT_EQ(SipcSubscribeExt(client_, kPeer, "changed", Collector::callback, &events), 0u);
    ASSERT_EQ(SipcSetStringProperty(client_, kPeer, "text", "go"), 0u);
    ASSERT_TRUE(events.waitFor(1));
    EXPECT_EQ(relayed, "relayed:from-client");
}

INSTANTIATE_TEST_SUITE_P(Transports, PeerTest, ::testing::Values(Mode::InProcess, Mode::Bus),
                         modeName);

class BusOnlyTest : public PeerTest {};

TEST_P(BusOnlyTest, ACallTimesOut) {
    setenv("SIPC_TIMEOUT_MS", "300", 1);
    SipcHandleStruct* impatient = SipcOpenNoName();
    unsetenv("SIPC_TIMEOUT_MS");
    ASSERT_NE(impatient, nullptr);
    char* value = nullptr;
    // The peer holds its answer until it is released, or for longer than the handle waits
    // but shorter than the default wait: only the handle's own limit ends the call first.
    EXPECT_EQ(SipcGetStringProperty(impatient, kPeer, "slow", &value), sipcErrTimedOut);
    EXPECT_EQ(value, nullptr);
    kill(peerPid_, SIGUSR1);
    SipcClose(impatient);
}

TEST_P(BusOnlyTest, ADeadPeerIsNoSource) {
    kill(peerPid_, SIGKILL);
    waitpid(peerPid_, nullptr, 0);
    peerPid_ = -1;
    int v = 0;
    EXPECT_EQ(SipcGetIntProperty(client_, kPeer, "number", &v), sipcErrNoSuchSource);
    // Its name is free again.
    SipcHandleStruct* again = SipcOpen(kPeer);
    EXPECT_NE(again, nullptr);
    SipcClose(again);
}

TEST_P(BusOnlyTest, CommandLineToolsReachTheBus) {
    auto run = [](const std::string& cmd) {
        std::string out;
        FILE* p = popen(cmd.c_str(), "r");
        char buf[256];
        while (p && fgets(buf, sizeof buf, p)) out += buf;
        int rc = p ? pclose(p) : -1;
        return std::make_pair(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, out);
    };
    std::string prop = SIPC_PROP;
    EXPECT_EQ(run(prop + " com.vexo33.peer text"), std::make_pair(0, std::string("initial\n")));
    EXPECT_EQ(run(prop + " com.vexo33.peer text 'new value'").first, 0);
    EXPECT_EQ(getText(kPeer, "text"), "new value");
    EXPECT_EQ(run(prop + " -i com.vexo33.peer number 0x10").first, 0);
    EXPECT_EQ(run(prop + " -i com.vexo33.peer number"), std::make_pair(0, std::string("16\n")));
    EXPECT_EQ(run(prop + " com.vexo33.peer missing 2>/dev/null").first, 1);

    Collector events;
    ASSERT_EQ(SipcSubscribeExt(client_, "com.vexo33.hal", nullptr, Collector::callback, &events),
              0u);
    std::string send = SIPC_SEND_EVENT;
    EXPECT_EQ(run(send + " -r 3 com.vexo33.hal passwordIsValid 5 s:12 word").first, 0);
    ASSERT_TRUE(events.waitFor(1));
    Received r = events.events()[0];
    EXPECT_EQ(r.name, "passwordIsValid");
    EXPECT_EQ(r.source, "com.vexo33.hal");
    EXPECT_EQ(r.params, (std::vector<std::string>{"i:5", "s:12", "s:word"}));
    // A service owned by someone else cannot be spoken for.
    EXPECT_EQ(run(send + " com.vexo33.peer fake 2>/dev/null").first, 1);
}

TEST_P(BusOnlyTest, EventsFromAnotherSenderThanTheServiceAreDropped) {
    Collector events;
    ASSERT_EQ(SipcSubscribeExt(client_, kPeer, "changed", Collector::callback, &events), 0u);
    GDBusConnection* raw = g_dbus_connection_new_for_address_sync(
        bus_->address().c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    ASSERT_NE(raw, nullptr);
    GVariant* owner = g_dbus_connection_call_sync(
        raw, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetNameOwner", g_variant_new("(s)", kClient), G_VARIANT_TYPE("(s)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    const char* clientUnique = nullptr;
    g_variant_get(owner, "(&s)", &clientUnique);
    // A forged event, sent straight to the subscriber and to everyone.
    for (const char* destination : {clientUnique, static_cast<const char*>(nullptr)}) {
        GVariantBuilder params;
        g_variant_builder_init(&params, G_VARIANT_TYPE("av"));
        g_variant_builder_add(&params, "v", g_variant_new_string("forged"));
        ASSERT_TRUE(g_dbus_connection_emit_signal(
            raw, destination, "/com/vexo33/sipc", "com.vexo33.sipc", "Event",
            g_variant_new("(sav)", "changed", &params), nullptr));
    }
    g_dbus_connection_flush_sync(raw, nullptr, nullptr);
    g_variant_unref(owner);
    ASSERT_EQ(SipcSetStringProperty(client_, kPeer, "text", "real"), 0u);
    ASSERT_EQ(SipcSetStringProperty(client_, kPeer, "text", "next"), 0u);
    ASSERT_TRUE(events.waitFor(2));
    ASSERT_EQ(events.events().size(), 2u);
    EXPECT_EQ(events.events()[0].params, (std::vector<std::string>{"s:real", "i:4"}));
    EXPECT_EQ(events.events()[1].params, (std::vector<std::string>{"s:next", "i:4"}));
    g_object_unref(raw);
}

TEST_P(BusOnlyTest, EventsOfSendersThatAreGoneAreKept) {
    // Each sender owns the service name only while it runs: it is gone, and the name
    // released, by the time the subscriber looks at most of its events.
    Collector events;
    ASSERT_EQ(SipcSubscribeExt(client_, "com.vexo33.hal", nullptr, Collector::callback, &events),
              0u);
    constexpr int kSenders = 12;
    std::string send = SIPC_SEND_EVENT;
    for (int i = 0; i < kSenders; ++i) {
        ASSERT_EQ(system((send + " com.vexo33.hal tick " + std::to_string(i)).c_str()), 0);
    }
    ASSERT_TRUE(events.waitFor(kSenders)) << events.events().size() << " events arrived";
    for (int i = 0; i < kSenders; ++i) {
        EXPECT_EQ(events.events()[i].params, (std::vector<std::string>{"i:" + std::to_string(i)}));
    }
}

TEST_P(BusOnlyTest, AliasesAndSubscriptionTables) {
    ASSERT_EQ(SipcRequestAlias(client_, "com.vexo33.clientalias"), 0u);
    FILE* p = popen((std::string(SIPC_PROP) + " com.vexo33.clientalias text").c_str(), "r");
    char buf[64] = {0};
    ASSERT_NE(p, nullptr);
    ASSERT_NE(fgets(buf, sizeof buf, p), nullptr);
    pclose(p);
    EXPECT_STREQ(buf, "from-client\n");

    Collector a, b;
    SipcSubscriptionEntry entries[] = {{kPeer, "changed", Collector::callback, &a, 0},
                                       {kPeer, "other", Collector::callback, &b, 0},
                                       {nullptr, nullptr, nullptr, nullptr, 0}};
    ASSERT_EQ(SipcSubscribeExtMulti(client_, entries), 0u);
    EXPECT_EQ(SipcSubscribeExtMulti(client_, entries), sipcErrDupSubscript);
    ASSERT_EQ(SipcSetStringProperty(client_, kPeer, "text", "m"), 0u);
    ASSERT_TRUE(a.waitFor(1));
    EXPECT_EQ(b.events().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Transports, BusOnlyTest, ::testing::Values(Mode::Bus), modeName);
