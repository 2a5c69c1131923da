// System events: shared subscriptions, parameters, delivery on the main loop in order (also from
// another process over the bus), and no lock-order inversion with listeners.
#include <gtest/gtest.h>

#include <private_bus.h>

#include <atomic>
#include <optional>

#include "IpcTestSupport.h"
#include "webappipc/SipcHandlerFactory.h"
#include "webappipc/TirroSystemEventManager.h"

using namespace webappipc_test;

namespace {

constexpr const char* kSource = "com.vexo33.webapptest.source";

// A manager whose messaging subscription can be made to fail.
class FailingManager : public TirroSystemEventManager {
  public:
    using TirroSystemEventManager::TirroSystemEventManager;
    bool failSubscribe = false;

  protected:
    SipcStatus SipcSubscribeExtWrapper(SipcHandleStruct* handle, const char* source,
                                       const char* event, SipcEventCallback callback,
                                       void* userData) override {
        if (failSubscribe) return sipcErrSubscriptFailed;
        return TirroSystemEventManager::SipcSubscribeExtWrapper(handle, source, event, callback,
                                                                userData);
    }
};

// A manager that keeps what it would give the messaging library and plays the library's late
// callbacks itself: events of kSource without parameters.
class CapturingManager : public TirroSystemEventManager {
  public:
    using TirroSystemEventManager::TirroSystemEventManager;
    void* userData = nullptr;
    static void callBack(void* data, const char* event) {
        sipcEventCallback(nullptr, event, nullptr, data);
    }

  protected:
    SipcStatus SipcSubscribeExtWrapper(SipcHandleStruct*, const char*, const char*,
                                       SipcEventCallback, void* data) override {
        userData = data;
        return sipcErrNone;
    }
    SipcStatus SipcUnsubscribeExtWrapper(SipcHandleStruct*, const char*, const char*,
                                         void**) override {
        return sipcErrNone;
    }
    SipcStatus SipcGetIntParamWrapper(SipcEventHandleStruct*, int*) override {
        return sipcErrNoSuchParam;
    }
    const char* SipcGetEventSourceWrapper(SipcEventHandleStruct*) override { return kSource; }
};

}  // namespace

// A callback of a manager's subscription that arrives after the manager is gone reaches nobody,
// also when a new manager lives at the same address.
TEST(TirroSystemEventManager, LateCallbacksReachOnlyTheirOwnManager) {
    std::optional<CapturingManager> manager;
    RecordingListener first, second;
    manager.emplace("com.vexo33.webapptest.late");
    manager->subscribe(kSource, "late", &first);
    void* stale = manager->userData;
    const void* place = &*manager;
    manager.reset();
    manager.emplace("com.vexo33.webapptest.late");
    ASSERT_EQ(place, &*manager);
    manager->subscribe(kSource, "late", &second);
    CapturingManager::callBack(stale, "late");
    CapturingManager::callBack(manager->userData, "late");
    ASSERT_TRUE(pumpUntil([&] { return second.count() == 1; }));
    pumpBriefly();
    EXPECT_EQ(1u, second.count());
    EXPECT_EQ(0u, first.count());
    EXPECT_TRUE(manager->unsubscribe(kSource, "late", &second));
}

TEST(TirroSystemEventManager, ParametersReachListenersOnTheMainLoop) {
    auto handler = SipcHandlerFactory::getSipcHandler("com.vexo33.webapptest.events");
    RecordingListener listener;
    handler->subscribe(kSource, "params", &listener);
    sendEvent(kSource, "params", {"i7", "i2", "sa", "sb", "sc"});
    sendEvent(kSource, "params", {"i2", "i7", "sa", "sb", "sc"});
    sendEvent(kSource, "params", {"sa", "sb"});
    ASSERT_TRUE(pumpUntil([&] { return listener.count() == 3; }));
    EXPECT_EQ("i:7,i:2,s:a,s:b", listener.calls[0].data);
    EXPECT_EQ("i:2,i:7,s:a,s:b,s:c", listener.calls[1].data);
    EXPECT_EQ("", listener.calls[2].data);
    for (const auto& call : listener.calls) EXPECT_EQ(std::this_thread::get_id(), call.thread);
    EXPECT_TRUE(handler->unsubscribe(kSource, "params", &listener));
}

TEST(TirroSystemEventManager, SharedSubscriptionAndUnsubscription) {
    auto handler = SipcHandlerFactory::getSipcHandler("com.vexo33.webapptest.shared");
    std::weak_ptr<SipcHandler> weak = handler;
    RecordingListener a, b;
    a.throws = true;  // a failing listener does not keep the next from its call
    handler->subscribe(kSource, "shared", &a);
    handler->subscribe(kSource, "shared", &b);
    handler->subscribe(kSource, "shared", &b);
    sendEvent(kSource, "shared", {});
    ASSERT_TRUE(pumpUntil([&] { return b.count() == 2; }));
    EXPECT_EQ(1u, a.count());
    EXPECT_FALSE(handler->unsubscribe(kSource, "never", &a));
    RecordingListener stranger;
    EXPECT_FALSE(handler->unsubscribe(kSource, "shared", &stranger));
    EXPECT_TRUE(handler->unsubscribe(kSource, "shared", &b));
    EXPECT_TRUE(handler->unsubscribe(kSource, "shared", &a));
    // While subscribed, the manager keeps its handler alive.
    handler.reset();
    EXPECT_FALSE(weak.expired());
    auto again = SipcHandlerFactory::getSipcHandler("com.vexo33.webapptest.shared");
    EXPECT_TRUE(again->unsubscribe(kSource, "shared", &b));
    again.reset();
    EXPECT_TRUE(weak.expired());  // the last subscription let the handler go
    EXPECT_THROW(
        SipcHandlerFactory::getSipcHandler("com.vexo33.webapptest.x")->subscribe(nullptr, "e", &a),
        std::invalid_argument);
}

TEST(TirroSystemEventManager, FailedSubscriptionReleasesTheHandler) {
    std::weak_ptr<SipcHandler> weak;
    {
        auto handler = SipcHandlerFactory::getSipcHandler("com.vexo33.webapptest.failing");
        weak = handler;
        FailingManager manager("com.vexo33.webapptest.failing");
        manager.failSubscribe = true;
        RecordingListener l;
        EXPECT_THROW(manager.subscribe(kSource, "e", &l), SipcException);
        manager.failSubscribe = false;
        manager.subscribe(kSource, "e", &l);
        EXPECT_TRUE(manager.unsubscribe(kSource, "e", &l));
    }
    EXPECT_TRUE(weak.expired());
}

TEST(TirroSystemEventManager, RecordsNeverReachADestroyedManager) {
    RecordingListener listener;
    {
        auto handler = SipcHandlerFactory::getSipcHandler("com.vexo33.webapptest.gone");
        handler->subscribe(kSource, "late", &listener);
        pumpBriefly();
        ASSERT_FALSE(g_main_context_pending(nullptr));  // what comes next is the record
        sendEvent(kSource, "late", {"i1"});
        // Once the messaging thread has put the record on the main loop, everything is dropped
        // before the main loop runs it (the wait does not run the main loop).
        ASSERT_TRUE(testwait::until([] { return g_main_context_pending(nullptr) != FALSE; }));
        handler->unsubscribe(kSource, "late", &listener);
    }
    pumpBriefly();
    EXPECT_EQ(0u, listener.count());
    EXPECT_FALSE(TirroSystemEventManager::glibSerilizationFunction(nullptr));
}

TEST(TirroSystemEventManager, ListenerLocksDoNotNestInsideTheManager) {
    auto handler = SipcHandlerFactory::getSipcHandler("com.vexo33.webapptest.locks");
    std::mutex listenerLock;
    RecordingListener delivering;
    delivering.before = [&] { std::lock_guard lock(listenerLock); };
    handler->subscribe(kSource, "lock", &delivering);
    std::atomic<bool> stop{false};
    std::thread other([&] {
        RecordingListener churn;
        while (!stop) {
            std::lock_guard lock(listenerLock);  // a client holding its lock subscribes
            handler->subscribe(kSource, "churn", &churn);
            handler->unsubscribe(kSource, "churn", &churn);
        }
    });
    for (int i = 0; i < 20; ++i) sendEvent(kSource, "lock", {"i1"});
    EXPECT_TRUE(pumpUntil([&] { return delivering.count() == 20; }));
    stop = true;
    other.join();
    handler->unsubscribe(kSource, "lock", &delivering);
}

TEST(TirroSystemEventManager, EventsFromAnotherProcessArriveInOrder) {
    sipc_testing::PrivateBus bus;
    ASSERT_TRUE(bus.running());
    auto handler = SipcHandlerFactory::getSipcHandler("com.vexo33.webapptest.busclient");
    RecordingListener listener;
    handler->subscribe("com.vexo33.webapptest.sender", "first", &listener);
    handler->subscribe("com.vexo33.webapptest.sender", "second", &listener);
    pid_t pid = sipc_testing::spawn(
        WEBAPPIPC_EVENT_SENDER,
        {"com.vexo33.webapptest.sender", "first:i1", "second:i2,sx", "first:i3"});
    EXPECT_EQ(0, sipc_testing::waitExit(pid, 10000));
    ASSERT_TRUE(pumpUntil([&] { return listener.count() == 3; }));
    EXPECT_EQ("first", listener.calls[0].event);
    EXPECT_EQ("i:1", listener.calls[0].data);
    EXPECT_EQ("second", listener.calls[1].event);
    EXPECT_EQ("i:2,s:x", listener.calls[1].data);
    EXPECT_EQ("i:3", listener.calls[2].data);
    EXPECT_EQ("com.vexo33.webapptest.sender", listener.calls[0].source);
    handler->unsubscribe("com.vexo33.webapptest.sender", "first", &listener);
    handler->unsubscribe("com.vexo33.webapptest.sender", "second", &listener);
}

TEST(SipcHandlerFactory, ConcurrentUseAndRelease) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 50; ++i) {
                auto h = SipcHandlerFactory::getSipcHandler("com.vexo33.webapptest.race");
                EXPECT_NE(nullptr, h->getUnderlyingSipcHandle());
            }
        });
    for (auto& t : threads) t.join();
}

// GLib and GDK are not built with the race checker: the memory calls they make for a main-loop
// source (allocated by the scheduling thread, freed by the main loop) carry no synchronisation
// it can see.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libglib-2.0.so.0\ncalled_from_lib:libgobject-2.0.so.0\n"
           "called_from_lib:libgio-2.0.so.0\ncalled_from_lib:libgdk-x11-2.0.so.0\n";
}
