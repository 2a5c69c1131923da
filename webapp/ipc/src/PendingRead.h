// PendingRead: a property read that waits, on the reading thread, for the GTK main loop to answer
// it from the UI object; a detach or the bound ends the wait instead.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "webappipc/SipcPropertyPublisherToGTKBridge.h"
#include "webapputil/Exceptions.h"

namespace quorin::qwa::sipc {

inline constexpr const char* kBridgeDetached =
    "Asynchronous publisher has detached from this bridge.";

template <typename T>
class PendingRead {
  public:
    using Stored = typename BridgeValue<T>::Stored;

    PendingRead(std::string name, std::weak_ptr<SipcPropertyPublisherToGTKBridge<T>> bridge)
        : name(std::move(name)), bridge(std::move(bridge)) {}
    PendingRead(const PendingRead&) = delete;
    PendingRead& operator=(const PendingRead&) = delete;

    // Main loop: whether the reader still waits for an answer.
    bool awaited() {
        std::lock_guard lock(mutex_);
        return state_ == State::Waiting;
    }
    void answer(Stored value) {
        end(State::Answered, [&] { value_ = std::move(value); });
    }
    void fail(std::exception_ptr error) {
        end(State::Failed, [&] { error_ = std::move(error); });
    }
    void detach() {
        end(State::Detached, [] {});
    }

    // Reader: the answer, or the UI object's exception, the detached failure, or a failure once
    // `bound` has passed without an answer.
    Stored await(std::chrono::milliseconds bound) {
        std::unique_lock lock(mutex_);
        if (!ended_.wait_for(lock, bound, [&] { return state_ != State::Waiting; })) {
            state_ = State::Abandoned;
            throw SipcException(name + " was not answered by the UI object in time.");
        }
        if (state_ == State::Failed) std::rethrow_exception(error_);
        if (state_ == State::Detached) throw SipcException(kBridgeDetached);
        return value_;
    }

    const std::string name;
    const std::weak_ptr<SipcPropertyPublisherToGTKBridge<T>> bridge;

  private:
    enum class State { Waiting, Answered, Failed, Detached, Abandoned };

    // The first end counts; a reader that gave up takes nothing more.
    template <typename Fill>
    void end(State state, Fill&& fill) {
        std::lock_guard lock(mutex_);
        if (state_ != State::Waiting) return;
        fill();
        state_ = state;
        ended_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable ended_;
    State state_ = State::Waiting;
    Stored value_{};
    std::exception_ptr error_;
};

}  // namespace quorin::qwa::sipc
