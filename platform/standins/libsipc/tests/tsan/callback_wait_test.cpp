// Unsubscribing, unregistering and closing while an event's callback or a property's getter
// runs: the call waits for the callback, unless the callback makes it itself.
#include <gtest/gtest.h>
#include <sipc.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "TestWait.h"
#include "private_bus.h"

namespace {

constexpr const char* kSender = "com.vexo33.gatesender";
constexpr const char* kListener = "com.vexo33.gatelistener";
constexpr const char* kEvent = "held";
constexpr const char* kProperty = "heldProperty";

enum class Transport { InProcess, Bus };
// What is held: an event's callback, or a property's getter asked from another thread.
enum class Callback { Event, Getter };
enum class Op { Unsubscribe, Unregister, Close };

struct Case {
    const char* name;
    Transport transport;
    Callback callback;
    Op op;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

SipcStatus runOp(Op op, SipcHandleStruct* listener) {
    switch (op) {
        case Op::Unsubscribe:
            return SipcUnsubscribeExt(listener, kSender, kEvent, nullptr);
        case Op::Unregister:
            return SipcUnregisterProperty(listener, kProperty, nullptr);
        case Op::Close:
            return SipcClose(listener);
    }
    return sipcErrUnknown;
}

// Whether a thread of this process sleeps in the kernel (state 'S' in its stat line).
bool threadSleeps(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::stringstream text;
    text << in.rdbuf();
    const std::string line = text.str();
    const size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}

// What the callback shares with the test; freed by the test once the callback is gone.
struct Held {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    bool finished = false;
    std::atomic<bool> opReturned{false};
    bool opReturnedWhileRunning = false;
    // Set for the case where the callback itself unsubscribes, unregisters or closes.
    bool selfOp = false;
    Op op = Op::Unsubscribe;
    SipcStatus selfStatus = sipcErrUnknown;
};

// The body of both callbacks: runs the case's call itself, or stays until the test releases it.
void holdOrRunOp(SipcHandleStruct* handle, Held* held) {
    std::unique_lock lock(held->mutex);
    if (held->selfOp) {
        lock.unlock();
        SipcStatus st = runOp(held->op, handle);
        lock.lock();
        held->selfStatus = st;
        held->finished = true;
        held->changed.notify_all();
        return;
    }
    held->entered = true;
    held->changed.notify_all();
    held->changed.wait(lock, [&] { return held->released; });
    held->opReturnedWhileRunning = held->opReturned.load();
    held->finished = true;
}

void heldCallback(SipcHandleStruct* handle, const char*, SipcEventHandleStruct*, void* data) {
    holdOrRunOp(handle, static_cast<Held*>(data));
}

SipcStatus heldGetter(SipcHandleStruct* handle, const char*, int* value, void* data) {
    *value = 1;
    holdOrRunOp(handle, static_cast<Held*>(data));
    return sipcErrNone;
}

class CallbackWait : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        if (GetParam().transport == Transport::Bus)
            bus_ = std::make_unique<sipc_testing::PrivateBus>();
        sender_ = SipcOpen(kSender);
        ASSERT_NE(sender_, nullptr);
        listener_ = SipcOpen(kListener);
        ASSERT_NE(listener_, nullptr);
        held_ = std::make_unique<Held>();
        held_->op = GetParam().op;
        if (GetParam().callback == Callback::Event)
            ASSERT_EQ(SipcSubscribeExt(listener_, kSender, kEvent, heldCallback, held_.get()),
                      sipcErrNone);
        else
            ASSERT_EQ(
                SipcRegisterIntProperty(listener_, kProperty, heldGetter, nullptr, held_.get()),
                sipcErrNone);
    }

    void TearDown() override {
        release();
        if (reader_.joinable()) reader_.join();
        if (listener_) SipcClose(listener_);
        SipcClose(sender_);
        bus_.reset();
    }

    // Starts the callback: sends the event, or asks for the property from a thread of its own.
    void trigger() {
        if (GetParam().callback == Callback::Event) {
            ASSERT_EQ(SipcCreateAndSendEventWithParameters(sender_, kEvent, "%d", 1), sipcErrNone);
            return;
        }
        reader_ = std::thread([this] {
            int value = 0;
            SipcGetIntProperty(sender_, kListener, kProperty, &value);
        });
    }

    void release() {
        std::lock_guard lock(held_->mutex);
        held_->released = true;
        held_->changed.notify_all();
    }

    std::unique_ptr<sipc_testing::PrivateBus> bus_;
    SipcHandleStruct* sender_ = nullptr;
    SipcHandleStruct* listener_ = nullptr;
    std::unique_ptr<Held> held_;
    std::thread reader_;
};

TEST_P(CallbackWait, FromAnotherThreadWaitsForTheRunningCallback) {
    trigger();
    {
        std::unique_lock lock(held_->mutex);
        ASSERT_TRUE(testwait::on(held_->changed, lock, [&] { return held_->entered; }));
    }
    std::atomic<pid_t> tid{0};
    SipcStatus status = sipcErrUnknown;
    std::thread other([&] {
        tid = static_cast<pid_t>(syscall(SYS_gettid));
        status = runOp(GetParam().op, listener_);
        held_->opReturned = true;
    });
    // The call has either returned already, or sleeps waiting for the callback.
    EXPECT_TRUE(testwait::untilStepping(
        [&] { return held_->opReturned || (tid != 0 && threadSleeps(tid)); },
        [] { std::this_thread::yield(); }));
    release();
    other.join();
    if (GetParam().op == Op::Close) listener_ = nullptr;
    EXPECT_EQ(status, sipcErrNone);
    // Once the call has returned the callback is over, and its data may go.
    std::lock_guard lock(held_->mutex);
    EXPECT_TRUE(held_->finished);
    EXPECT_FALSE(held_->opReturnedWhileRunning);
}

TEST_P(CallbackWait, FromInsideTheCallbackReturns) {
    {
        // Under the lock: the event reaches the callback through a socket, which orders nothing
        // the race checker can see.
        std::lock_guard lock(held_->mutex);
        held_->selfOp = true;
    }
    trigger();
    std::unique_lock lock(held_->mutex);
    ASSERT_TRUE(testwait::on(held_->changed, lock, [&] { return held_->finished; }));
    EXPECT_EQ(held_->selfStatus, sipcErrNone);
    lock.unlock();
    if (reader_.joinable()) reader_.join();
    // The subscription, the property or the whole handle is gone.
    switch (GetParam().op) {
        case Op::Close:
            EXPECT_EQ(SipcClose(listener_), sipcErrInvalidHandle);
            listener_ = nullptr;
            break;
        case Op::Unsubscribe:
            EXPECT_EQ(runOp(Op::Unsubscribe, listener_), sipcErrUnsubscribeFailed);
            break;
        case Op::Unregister:
            EXPECT_EQ(runOp(Op::Unregister, listener_), sipcErrNoSuchProp);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallbackWait,
    ::testing::Values(
        Case{"UnsubscribeInProcess", Transport::InProcess, Callback::Event, Op::Unsubscribe},
        Case{"CloseInProcess", Transport::InProcess, Callback::Event, Op::Close},
        Case{"UnsubscribeOverTheBus", Transport::Bus, Callback::Event, Op::Unsubscribe},
        Case{"CloseOverTheBus", Transport::Bus, Callback::Event, Op::Close},
        Case{"GetterUnregisterInProcess", Transport::InProcess, Callback::Getter, Op::Unregister},
        Case{"GetterCloseInProcess", Transport::InProcess, Callback::Getter, Op::Close},
        Case{"GetterUnregisterOverTheBus", Transport::Bus, Callback::Getter, Op::Unregister},
        Case{"GetterCloseOverTheBus", Transport::Bus, Callback::Getter, Op::Close}),
    caseName);

}  // namespace
