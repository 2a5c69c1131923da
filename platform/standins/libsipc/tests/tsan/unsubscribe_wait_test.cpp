// Unsubscribing and closing while an event's callback runs: the call waits for the callback,
// unless the callback makes it itself.
#include <gtest/gtest.h>
#include <sipc.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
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

enum class Transport { InProcess, Bus };
enum class Op { Unsubscribe, Close };

struct Case {
    const char* name;
    Transport transport;
    Op op;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

SipcStatus runOp(Op op, SipcHandleStruct* listener) {
    return op == Op::Unsubscribe ? SipcUnsubscribeExt(listener, kSender, kEvent, nullptr)
                                 : SipcClose(listener);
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

// What the callback shares with the test; freed by the test once the subscription is gone.
struct Held {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    bool finished = false;
    std::atomic<bool> opReturned{false};
    bool opReturnedWhileRunning = false;
    // Set for the case where the callback itself unsubscribes or closes.
    bool selfOp = false;
    Op op = Op::Unsubscribe;
    SipcStatus selfStatus = sipcErrUnknown;
};

void heldCallback(SipcHandleStruct* handle, const char*, SipcEventHandleStruct*, void* data) {
    auto* held = static_cast<Held*>(data);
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

class UnsubscribeWait : public ::testing::TestWithParam<Case> {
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
        ASSERT_EQ(SipcSubscribeExt(listener_, kSender, kEvent, heldCallback, held_.get()),
                  sipcErrNone);
    }

    void TearDown() override {
        if (listener_) SipcClose(listener_);
        SipcClose(sender_);
        bus_.reset();
    }

    void send() {
        ASSERT_EQ(SipcCreateAndSendEventWithParameters(sender_, kEvent, "%d", 1), sipcErrNone);
    }

    std::unique_ptr<sipc_testing::PrivateBus> bus_;
    SipcHandleStruct* sender_ = nullptr;
    SipcHandleStruct* listener_ = nullptr;
    std::unique_ptr<Held> held_;
};

TEST_P(UnsubscribeWait, FromAnotherThreadWaitsForTheRunningCallback) {
    send();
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
    {
        std::lock_guard lock(held_->mutex);
        held_->released = true;
        held_->changed.notify_all();
    }
    other.join();
    if (GetParam().op == Op::Close) listener_ = nullptr;
    EXPECT_EQ(status, sipcErrNone);
    // Once the call has returned the callback is over, and its data may go.
    std::lock_guard lock(held_->mutex);
    EXPECT_TRUE(held_->finished);
    EXPECT_FALSE(held_->opReturnedWhileRunning);
}

TEST_P(UnsubscribeWait, FromInsideTheCallbackReturns) {
    {
        // Under the lock: the event reaches the callback through a socket, which orders nothing
        // the race checker can see.
        std::lock_guard lock(held_->mutex);
        held_->selfOp = true;
    }
    send();
    std::unique_lock lock(held_->mutex);
    ASSERT_TRUE(testwait::on(held_->changed, lock, [&] { return held_->finished; }));
    EXPECT_EQ(held_->selfStatus, sipcErrNone);
    lock.unlock();
    // The subscription, or the whole handle, is gone.
    if (GetParam().op == Op::Close) {
        EXPECT_EQ(SipcClose(listener_), sipcErrInvalidHandle);
        listener_ = nullptr;
    } else {
        EXPECT_EQ(SipcUnsubscribeExt(listener_, kSender, kEvent, nullptr),
                  sipcErrUnsubscribeFailed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnsubscribeWait,
    ::testing::Values(Case{"UnsubscribeInProcess", Transport::InProcess, Op::Unsubscribe},
                      Case{"CloseInProcess", Transport::InProcess, Op::Close},
                      Case{"UnsubscribeOverTheBus", Transport::Bus, Op::Unsubscribe},
                      Case{"CloseOverTheBus", Transport::Bus, Op::Close}),
    caseName);

}  // namespace
