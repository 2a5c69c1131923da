// The loader and the event queue on the bus: loading, binding, shared subscriptions, dispatch
// order, the "load"/"unload"/"uiQuery" properties and the announcements.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <sipc.h>

#include "host_fixture.h"

using shtest::BusHost;
using shtest::logLinesWith;
using shtest::probeLines;

namespace {

int count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

bool libraryLoaded(const char* file) {
    void* h = dlopen(file, RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

// A service of the test that sends events and reads the host's properties.
struct Peer {
    explicit Peer(const char* name) : handle(SipcOpen(name)) {}
    ~Peer() {
        if (handle) SipcClose(handle);
    }
    void send(const char* event, int param, bool withParam = true) {
        SipcEventHandleStruct* ev = SipcNewEvent(handle, event);
        if (withParam) SipcAddIntParam(ev, param);
        SipcSendEvent(handle, ev);
        SipcEventFree(ev);
    }
    SipcHandleStruct* handle;
};

}  // namespace

class Loader : public BusHost {
  protected:
    void SetUp() override {
        BusHost::SetUp();
        for (const char* p : {"probe_a", "probe_b", "probe_nosym", "blankscreen"})
            root_.installProbe(p);
    }
};

TEST_F(Loader, LoadsBindsAndRefusesASecondLoad) {
    ASSERT_EQ(load("probe_a"), 0);
    EXPECT_EQ(load("probe_a"), 22);
    EXPECT_EQ(logLinesWith("E moduleLoad:MODULE_ALREADY_LOADED:module=probe_a:").size(), 1u);
    EXPECT_EQ(count(probeLines(), "probe_a:init"), 1);
    // The table lists one pair twice: one subscription, one warning, the later handler wins.
    EXPECT_EQ(subscriptionCount("com.test.src", "ping"), 1);
    EXPECT_EQ(logLinesWith("DUPLICATE_SIPC_CALLBACK:module=probe_a").size(), 1u);
    ShaltorModule* m = conf_.modules_head;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->x11_mask, ExposureMask);
    EXPECT_NE(m->zelm_handler, nullptr);
}

TEST_F(Loader, FindsOnlyTheExactFileName) {
    root_.installModule(std::string(SHALTOR_PROBE_DIR) + "/probe_b.so", "probe_c.so.1");
    root_.installModule(std::string(SHALTOR_PROBE_DIR) + "/probe_b.so", "Probe_D.so");
    for (const char* name : {"probe_c", "probe_d", "missing"}) EXPECT_EQ(load(name), 2) << name;
    EXPECT_EQ(conf_.modules_head, nullptr);
}

TEST_F(Loader, SharedPairIsSubscribedOnceAndCounted) {
    ASSERT_EQ(load("probe_a"), 0);
    ASSERT_EQ(load("probe_b"), 0);
    EXPECT_EQ(subscriptionCount("com.test.src", "ping"), 2);
    ASSERT_EQ(unloadByName("probe_a"), 0);
    EXPECT_EQ(subscriptionCount("com.test.src", "ping"), 1);
    Peer peer("com.test.src");
    peer.send("ping", 7);
    pumpUntil([] { return count(probeLines(), "probe_b:ping:com.test.src:7") == 1; });
    EXPECT_EQ(count(probeLines(), "probe_b:ping:com.test.src:7"), 1);
    ASSERT_EQ(unloadByName("probe_b"), 0);
    EXPECT_EQ(subscriptionCount("com.test.src", "ping"), 0);
    EXPECT_EQ(conf_.ipc.subscribed_head, nullptr);
    // Nothing of the modules is subscribed any more: the next event queues nothing. A module
    // loaded again afterwards is the marker: the bus delivers its event after the first one.
    peer.send("ping", 8);
    ASSERT_EQ(load("probe_b"), 0);
    peer.send("ping", 9);
    EXPECT_TRUE(pumpUntil([] { return count(probeLines(), "probe_b:ping:com.test.src:9") == 1; }));
    EXPECT_EQ(count(probeLines(), "probe_b:ping:com.test.src:8"), 0);
}

TEST_F(Loader, FailingInitOrBindingLeavesNothingBehind) {
    shtest::setProbeResult("probe_b", "init", 5);
    EXPECT_EQ(load("probe_b"), 5);
    EXPECT_EQ(subscriptionCount("com.test.src", "ping"), 0);
    EXPECT_EQ(logLinesWith("E moduleLoad:MODULE_INIT_FAILED:err=5,module=probe_b:").size(), 1u);
    EXPECT_FALSE(libraryLoaded(root_.real("/usr/lib/shaltor/probe_b.so").c_str()));

    EXPECT_EQ(load("probe_nosym"), 2);
    EXPECT_EQ(logLinesWith("W getSymbol:DLSYM_FAILED:symbol_name=zelmCallback:").size(), 1u);
    EXPECT_EQ(logLinesWith("E moduleLoad:FAILED_TO_GET_SYMBOLS:err=2,module=probe_nosym:").size(),
              1u);
    EXPECT_FALSE(libraryLoaded(root_.real("/usr/lib/shaltor/probe_nosym.so").c_str()));
    EXPECT_EQ(conf_.modules_head, nullptr);
    EXPECT_EQ(conf_.ipc.subscribed_head, nullptr);
}

TEST_F(Loader, BlankScreenRegistersNothing) {
    ASSERT_EQ(load("blankscreen"), 0);
    ShaltorModule* m = conf_.modules_head;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->callbacks_head, nullptr);
    EXPECT_EQ(m->x11_handler, nullptr);
    EXPECT_EQ(m->x11_mask, 0);
    EXPECT_EQ(m->zelm_handler, nullptr);
    EXPECT_EQ(logLinesWith("I moduleLoad:SKIP_REGISTER_CALLBACKS:module=blankscreen:").size(), 1u);
}

TEST_F(Loader, EventsReachModulesInLoadOrderUntilOneFails) {
    ASSERT_EQ(load("probe_a"), 0);
    ASSERT_EQ(load("probe_b"), 0);
    Peer peer("com.test.src");
    peer.send("ping", 0, false);
    pumpUntil([] { return count(probeLines(), "probe_b:ping:com.test.src:none") == 1; });
    std::vector<std::string> lines = probeLines();
    auto a = std::find(lines.begin(), lines.end(), "probe_a:ping:com.test.src:none");
    auto b = std::find(lines.begin(), lines.end(), "probe_b:ping:com.test.src:none");
    ASSERT_NE(a, lines.end());
    ASSERT_NE(b, lines.end());
    EXPECT_LT(a, b);
    EXPECT_EQ(count(lines, "probe_a:first:ping"), 0);  // the later table entry won

    shtest::setProbeResult("probe_a", "ping", 5);
    peer.send("ping", 3);
    pumpUntil([] { return count(probeLines(), "probe_a:ping:com.test.src:3") == 1; });
    // The next event, which probe_a passes on, is the marker: probe_b has it after the first.
    shtest::setProbeResult("probe_a", "ping", 0);
    peer.send("ping", 4);
    EXPECT_TRUE(pumpUntil([] { return count(probeLines(), "probe_b:ping:com.test.src:4") == 1; }));
    EXPECT_EQ(count(probeLines(), "probe_b:ping:com.test.src:3"), 0);
    EXPECT_EQ(logLinesWith("E event_dispatch:EVENT_DISPATCH_FAILED:err=5,type=sipc").size(), 1u);
}

TEST_F(Loader, LoadPropertyQueuesNamesInOrder) {
    ASSERT_EQ(
        shaltor_event_callback_loaders_set(nullptr, "load", "probe_a probe_b  blankscreen", &conf_),
        0u);
    std::vector<std::string> names;
    pthread_mutex_lock(&conf_.event_mutex);
    for (ShaltorEvent* n = conf_.queue.head; n; n = n->next) {
        EXPECT_EQ(n->type, SHALTOR_EVENT_TYPE_LOAD);
        names.push_back(n->u.loader.loader_name);
    }
    pthread_mutex_unlock(&conf_.event_mutex);
    EXPECT_EQ(names, (std::vector<std::string>{"probe_a", "probe_b", "blankscreen"}));
    EXPECT_EQ(shaltor_event_callback_loaders_set(nullptr, "other", "x", &conf_), 0u);
    EXPECT_EQ(logLinesWith("SET_PROP_FAILED:prop=other,source=com.vexo33.shaltor").size(), 1u);
}

TEST_F(Loader, QueueIsBounded) {
    ShaltorEventQueue queue{};
    for (int i = 0; i < SHALTOR_EVENT_QUEUE_MAX; ++i)
        ASSERT_EQ(shaltor_event_enqueue_loader(&queue, "m", SHALTOR_LOADER_LOAD), 0);
    EXPECT_EQ(shaltor_event_enqueue_loader(&queue, "m", SHALTOR_LOADER_LOAD), 11);
    EXPECT_EQ(queue.count, static_cast<size_t>(SHALTOR_EVENT_QUEUE_MAX));
    EXPECT_EQ(shaltor_event_enqueue_loader(&queue, "m", 2), 22);
    shaltor_event_destroy_Q(&queue);
    EXPECT_EQ(shaltor_event_is_Q_empty(&queue), 1);
}

TEST_F(Loader, LoadGetterListsModulesAndAsksForRoom) {
    Peer peer("com.test.reader");
    char* text = nullptr;
    ASSERT_EQ(SipcGetStringProperty(peer.handle, "com.vexo33.shaltor", "load", &text), 0u);
    EXPECT_STREQ(text, "");
    SipcFreeString(text);
    ASSERT_EQ(load("probe_a"), 0);
    ASSERT_EQ(load("blankscreen"), 0);
    ASSERT_EQ(SipcGetStringProperty(peer.handle, "com.vexo33.shaltor", "load", &text), 0u);
    EXPECT_STREQ(text, "probe_a blankscreen");
    SipcFreeString(text);
    ASSERT_EQ(SipcGetStringProperty(peer.handle, "com.vexo33.shaltor", "unload", &text), 0u);
    EXPECT_STREQ(text, "");
    SipcFreeString(text);
    char small[19];
    size_t size = sizeof small;  // one byte short of "probe_a blankscreen"
    EXPECT_EQ(shaltor_event_callback_loaders_get(nullptr, "load", small, &size, &conf_), 10u);
    EXPECT_EQ(size, 20u);
}

TEST_F(Loader, LoaderEventsAnnounceOnTheBusAndToInit) {
    // initctl is the test's script on the PATH; it records its arguments.
    std::string bin = root_.real("/bin");
    std::string record = root_.real("/initctl.args");
    mkdir(bin.c_str(), 0700);
    std::ofstream(bin + "/initctl") << "#!/bin/sh\necho \"$@\" >> '" << record << "'\n";
    chmod((bin + "/initctl").c_str(), 0700);
    std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);

    std::vector<std::string> seen;
    std::mutex seenLock;
    Peer listener("com.test.listener");
    auto cb = [](SipcHandleStruct*, const char* name, SipcEventHandleStruct* ev, void* data) {
        const char* param = nullptr;
        SipcGetStringParam(ev, &param);
        auto* out = static_cast<std::pair<std::mutex*, std::vector<std::string>*>*>(data);
        std::lock_guard<std::mutex> hold(*out->first);
        out->second->push_back(std::string(name) + ":" + (param ? param : ""));
    };
    std::pair<std::mutex*, std::vector<std::string>*> sink{&seenLock, &seen};
    ASSERT_EQ(SipcSubscribeExt(listener.handle, "com.vexo33.shaltor", "moduleLoaded", cb, &sink),
              0u);
    ASSERT_EQ(SipcSubscribeExt(listener.handle, "com.vexo33.shaltor", "moduleUnloaded", cb, &sink),
              0u);
    auto seenHas = [&](const std::string& s) {
        std::lock_guard<std::mutex> hold(seenLock);
        return std::count(seen.begin(), seen.end(), s) > 0;
    };
    ASSERT_EQ(SipcSetStringProperty(listener.handle, "com.vexo33.shaltor", "load", "probe_b"), 0u);
    pumpUntil([&] { return seenHas("moduleLoaded:probe_b"); });
    EXPECT_TRUE(seenHas("moduleLoaded:probe_b"));
    ASSERT_EQ(
        SipcSetStringProperty(listener.handle, "com.vexo33.shaltor", "unload", "probe_b ghost"),
        0u);
    pumpUntil([&] { return seenHas("moduleUnloaded:probe_b"); });
    EXPECT_TRUE(seenHas("moduleUnloaded:probe_b"));
    EXPECT_EQ(logLinesWith("W loaderEventHandler:MODULE_NOT_LOADED:err=2,moduleName=ghost").size(),
              1u);
    setenv("PATH", oldPath.c_str(), 1);
    std::ifstream in(record);
    std::stringstream args;
    args << in.rdbuf();
    EXPECT_EQ(args.str(),
              "emit --no-wait shaltor_loaded_probe_b\nemit --no-wait shaltor_unloaded_probe_b\n");
    SipcUnsubscribeExt(listener.handle, "com.vexo33.shaltor", "moduleLoaded", nullptr);
    SipcUnsubscribeExt(listener.handle, "com.vexo33.shaltor", "moduleUnloaded", nullptr);
}

TEST_F(Loader, IntrospectionRequestsGoToTheModuleAndBackToTheCaller) {
    ASSERT_EQ(load("probe_a"), 0);
    Peer caller("com.test.reader");
    std::string reply;
    std::mutex replyLock;
    auto setter = [](SipcHandleStruct*, const char*, const char* value, void* data) -> SipcStatus {
        auto* out = static_cast<std::pair<std::mutex*, std::string*>*>(data);
        std::lock_guard<std::mutex> hold(*out->first);
        *out->second = value;
        return 0;
    };
    std::pair<std::mutex*, std::string*> sink{&replyLock, &reply};
    ASSERT_EQ(SipcRegisterStringProperty(caller.handle, "reply", nullptr, setter, &sink), 0u);
    auto replyText = [&] {
        std::lock_guard<std::mutex> hold(replyLock);
        return reply;
    };
    const char* request =
        R"({"module":"probe_a","callback":"com.test.reader","callback_property":"reply",)"
        R"("mode":"list_widgets","requestString":{"id":7}})";
    ASSERT_EQ(SipcSetStringProperty(caller.handle, "com.vexo33.shaltor", "uiQuery", request), 0u);
    pumpUntil([&] { return !replyText().empty(); });
    EXPECT_EQ(replyText(), R"({"echo":{"id":7}})");

    // A null answer is replaced; a mode outside the three words is dropped.
    shtest::setProbeResult("probe_a", "zelm-null", 1);
    {
        std::lock_guard<std::mutex> hold(replyLock);
        reply.clear();
    }
    ASSERT_EQ(SipcSetStringProperty(caller.handle, "com.vexo33.shaltor", "uiQuery", request), 0u);
    pumpUntil([&] { return !replyText().empty(); });
    EXPECT_EQ(replyText(), "{Error:{reason:\"Null Response\"}}");
    std::string bad = request;
    bad.replace(bad.find("list_widgets"), 12, "query");
    ASSERT_EQ(SipcSetStringProperty(caller.handle, "com.vexo33.shaltor", "uiQuery", bad.c_str()),
              0u);
    EXPECT_EQ(shaltor_event_is_Q_empty(&conf_.queue), 1);
    EXPECT_EQ(logLinesWith("SET_PROP_FAILED:prop=uiQuery").size(), 1u);

    // A reply addressed to another service than the caller's is refused.
    std::string foreign = request;
    foreign.replace(foreign.find("com.test.reader"), 15, "com.test.victim");
    ASSERT_EQ(
        SipcSetStringProperty(caller.handle, "com.vexo33.shaltor", "uiQuery", foreign.c_str()), 0u);
    EXPECT_EQ(shaltor_event_is_Q_empty(&conf_.queue), 1);
    SipcUnregisterProperty(caller.handle, "reply", &sink);
}
