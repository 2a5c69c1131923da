// The caller's handle on one submission: its state and result, priority changes and
// cancellation.
#include "concurrent/TaskHandle.h"

#include "concurrent/SubmittedTask.h"

namespace pndk::concurrent {
namespace {

Executable::State initialState(const std::shared_ptr<SubmittedTaskProxy>& proxy) {
    return proxy && proxy->getState ? proxy->getState() : Executable::State::DONE;
}

Executable::Result initialResult(const std::shared_ptr<SubmittedTaskProxy>& proxy) {
    return proxy && proxy->getResult ? proxy->getResult() : Executable::Result::SUCCESS;
}

}  // namespace

TaskHandle::TaskHandle(const std::shared_ptr<SubmittedTaskProxy>& proxy)
    : state_(initialState(proxy)), result_(initialResult(proxy)), proxy_(proxy) {}

TaskHandle::~TaskHandle() = default;

void TaskHandle::updatePriority(TaskPriority priority) {
    if (proxy_) {
        if (proxy_->updatePriority) proxy_->updatePriority(priority);
    } else if (const auto live = submission_.lock()) {
        live->setPriority(priority);
    }
}

void TaskHandle::cancel() {
    if (proxy_) {
        if (proxy_->cancel) proxy_->cancel();
    } else if (const auto live = submission_.lock()) {
        live->cancel();
    }
}

void TaskHandle::waitForCompletion() {
    if (proxy_) {
        if (proxy_->waitForCompletion) proxy_->waitForCompletion();
    } else if (const auto live = submission_.lock()) {
        // The strong reference keeps the signal's owner alive for the whole wait.
        live->waitForCompletion();
    } else {
        // The submission is gone, so it has ended. A failed lock orders nothing: reading the
        // state it left here makes what the task did visible to the caller.
        (void)state_.load(std::memory_order_acquire);
    }
}

bool TaskHandle::isDone() const {
    const Executable::State state = getState();
    return state == Executable::State::DONE || state == Executable::State::CANCELLED;
}

std::exception_ptr TaskHandle::getException() const {
    std::lock_guard<SmallMutex> lock(exceptionMutex_);
    return exception_;
}

void TaskHandle::setException(const std::exception_ptr& exception) {
    std::lock_guard<SmallMutex> lock(exceptionMutex_);
    exception_ = exception;
}

}  // namespace pndk::concurrent
