// A submission to a task executor: its state, rank, age index and priority, and the run of
// its work and completion callback.
#include "concurrent/SubmittedTask.h"

#include <stdexcept>

#include "concurrent/Prefetch.h"
#include "concurrent/RecycledBlocks.h"

#include "log/Log.h"

namespace pndk::concurrent {
namespace {

using State = Executable::State;
using Result = Executable::Result;

constexpr const char* kExecuteTag = "SubmittedTask::execute()";

// Submissions made so far in this process; the first one gets age index 2147483646. Each
// counter has a cache line of its own: submitters write the first, every hand-out reads the
// second.
alignas(64) std::atomic<std::uint64_t> g_submissionCount{0};
// Rank and priority changes made outside the queues' hand-outs.
alignas(64) std::atomic<std::uint64_t> g_rankEdits{0};

const char* printableName(const char* name) {
    return name != nullptr ? name : "unnamed";
}

}  // namespace

void SubmittedTask::logMove(State state) const {
    // The name and state are looked up only when the line will be written.
    if (log::getLogLevel() < log::INFO) return;
    log::log(log::INFO, kExecuteTag, "Moving current task '%s' into %s state.",
             printableName(taskName()), taskStateToName(state));
}

SubmittedTask::LambdaFunctionTask::LambdaFunctionTask(const Function& function, const char* name)
    : function_(function), name_(name) {}

Executable::Result SubmittedTask::LambdaFunctionTask::execute() {
    return function_();
}

std::int64_t SubmittedTask::takeAgeIndex() {
    const std::uint64_t count = g_submissionCount.fetch_add(1) + 1;
    return static_cast<std::int64_t>(HIGHEST_CURRENT_RANK_VALUE) - static_cast<std::int64_t>(count);
}

SubmittedTask::SubmittedTask(std::int64_t ageIndex, TaskPriority priority, Callback callback)
    : ageIndex_(ageIndex),
      rankWord_(submittedTaskPriorityToInitialRank(priority)),
      priority_(priority),
      callback_(std::move(callback)) {}

SubmittedTask::SubmittedTask(std::shared_ptr<Task> task, TaskPriority priority, Callback callback)
    : SubmittedTask(takeAgeIndex(), priority, std::move(callback)) {
    task_ = std::move(task);
    if (!task_) {
        log::log(log::WARNING, "SubmittedTask::SubmittedTask", "Given a null pointer for a task.");
    }
}

SubmittedTask::SubmittedTask(const Function& function, TaskPriority priority, Callback callback,
                             const char* name)
    : SubmittedTask(takeAgeIndex(), priority, std::move(callback)) {
    task_ = std::allocate_shared<LambdaFunctionTask>(RecyclingAllocator<LambdaFunctionTask>(),
                                                     function, name);
}

SubmittedTask::~SubmittedTask() = default;

namespace {

// The proxy and the weak link its functions read, in one allocation. Each function holds a
// plain pointer to the link, which fits in the function object itself, so building a proxy
// costs one allocation instead of one per function. The functions are called through the
// proxy, which owns them and the link alike.
struct LinkedProxy : SubmittedTaskProxy {
    LinkedProxy(const std::weak_ptr<SubmittedTask>& task,
                std::shared_ptr<const std::atomic<int>> endSignal);
    std::weak_ptr<SubmittedTask> link;
    // The submission's completion signal as it outlives it; null if it was gone already.
    std::shared_ptr<const std::atomic<int>> ended;
};

LinkedProxy::LinkedProxy(const std::weak_ptr<SubmittedTask>& task,
                         std::shared_ptr<const std::atomic<int>> endSignal)
    : link(task), ended(std::move(endSignal)) {
    const std::weak_ptr<SubmittedTask>* const linked = &link;
    const std::atomic<int>* const endedSignal = ended.get();
    getState = [linked]() {
        const auto live = linked->lock();
        return live ? live->getState() : State::DONE;
    };
    getResult = [linked]() {
        const auto live = linked->lock();
        return live ? live->getResult() : Result::SUCCESS;
    };
    updatePriority = [linked](TaskPriority priority) {
        if (const auto live = linked->lock()) live->setPriority(priority);
    };
    cancel = [linked]() {
        if (const auto live = linked->lock()) live->cancel();
    };
    waitForCompletion = [linked, endedSignal]() {
        if (const auto live = linked->lock()) {
            // The strong reference keeps the signal's owner alive for the whole wait.
            live->waitForCompletion();
        } else if (endedSignal != nullptr) {
            // Gone, so it has ended. A failed lock orders nothing: reading the signal it left
            // makes what the work did visible to the caller.
            (void)endedSignal->load(std::memory_order_acquire);
        }
    };
}

}  // namespace

std::shared_ptr<SubmittedTaskProxy> SubmittedTask::provideProxy(
    const std::weak_ptr<SubmittedTask>& task) {
    std::shared_ptr<const std::atomic<int>> endSignal;
    if (const auto live = task.lock()) endSignal = live->provideEndSignal();
    return std::allocate_shared<LinkedProxy>(RecyclingAllocator<LinkedProxy>(), task,
                                             std::move(endSignal));
}

std::shared_ptr<const std::atomic<int>> SubmittedTask::provideEndSignal() {
    std::lock_guard<SmallMutex> lock(mutex_);
    if (!endSignal_) {
        endSignal_ = std::make_shared<std::atomic<int>>(0);
        // Sequentially consistent with the completion: either signalCompletion() sees this
        // flag, or this sees the completion, or both.
        proxied_.store(true);
        if (completed_.load() != 0) endSignal_->store(1, std::memory_order_release);
    }
    return endSignal_;
}

std::shared_ptr<TaskHandle> SubmittedTask::attachNewHandle(
    const std::shared_ptr<SubmittedTask>& task) {
    // Made without a proxy, the handle reads nothing through one; setHandle gives it the
    // submission's state and result.
    auto handle = std::allocate_shared<TaskHandle>(RecyclingAllocator<TaskHandle>(), nullptr);
    handle->submission_ = task;
    task->setHandle(handle);
    return handle;
}

void SubmittedTask::pushToHandle(bool pushState, bool pushResult) {
    if (const auto handle = handle_.lock()) {
        if (pushResult) handle->setResult(result_.load(std::memory_order_relaxed));
        if (pushState) handle->setState(state_.load(std::memory_order_relaxed));
    }
}

void SubmittedTask::prefetchParts() const {
    // The run copies the pointer to the work for the callback and drops its weak link to the
    // handle: both lines are written.
    if (const Task* const task = task_.get()) prefetchLineForWrite(task);
    if (const void* const handle = handleAddress_.load(std::memory_order_relaxed)) {
        prefetchLineForWrite(handle);
    }
}

void SubmittedTask::setHandle(const std::shared_ptr<TaskHandle>& handle) {
    std::lock_guard<SmallMutex> lock(mutex_);
    handle_ = handle;
    handleAddress_.store(handle.get(), std::memory_order_relaxed);
    if (handle) {
        handle->setState(state_.load(std::memory_order_relaxed));
        handle->setResult(result_.load(std::memory_order_relaxed));
    }
}

std::weak_ptr<TaskHandle> SubmittedTask::getHandle() const {
    std::lock_guard<SmallMutex> lock(mutex_);
    return handle_;
}

const char* SubmittedTask::taskName() const {
    return task_ ? task_->name() : "Null Task";
}

TaskPriority SubmittedTask::getPriority() const {
    return priority_.load();
}

void SubmittedTask::setPriority(TaskPriority priority) {
    priority_.store(priority);
    setRank(submittedTaskPriorityToInitialRank(priority));
}

namespace {

constexpr std::uint64_t kRankBits = 0x7fffffffu;
constexpr std::uint64_t kDrivenBit = 0x80000000u;

std::uint32_t rankOf(std::uint64_t word) {
    return static_cast<std::uint32_t>(word & kRankBits);
}

bool isDriven(std::uint64_t word) {
    return (word & kDrivenBit) != 0;
}

std::uint64_t drivenWord(std::uint32_t rank, std::uint64_t now) {
    return rank | kDrivenBit | (now << 32);
}

// The rank of a driven word once the clock shows `now`: doubled per tick since its base, up
// to the ceiling (the doubling rule; a rank never falls below its floor by doubling).
std::uint32_t drivenRank(std::uint64_t word, std::uint64_t now) {
    const std::uint32_t ticks =
        static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(word >> 32);
    const std::uint64_t rank = rankOf(word);
    if (ticks >= 31) return SubmittedTask::HIGHEST_CURRENT_RANK_VALUE;
    const std::uint64_t grown = rank << ticks;
    return grown > SubmittedTask::HIGHEST_CURRENT_RANK_VALUE
               ? SubmittedTask::HIGHEST_CURRENT_RANK_VALUE
               : static_cast<std::uint32_t>(grown);
}

}  // namespace

std::uint32_t SubmittedTask::readRank(std::uint64_t& word, const RankClock*& driver) const {
    for (;;) {
        if (!isDriven(word)) {
            driver = nullptr;
            return rankOf(word);
        }
        driver = rankClock_.load();
        const std::uint32_t rank = drivenRank(word, driver->now());
        // Unchanged word: the clock read belongs to it.
        const std::uint64_t again = rankWord_.load();
        if (again == word) return rank;
        word = again;
    }
}

std::uint32_t SubmittedTask::getRank() const {
    std::uint64_t word = rankWord_.load();
    const RankClock* driver = nullptr;
    return readRank(word, driver);
}

void SubmittedTask::setRank(const std::uint32_t& rank) {
    storeRank(rank);
    // Counted after the store, so a queue that sees the count also sees the rank.
    g_rankEdits.fetch_add(1);
}

void SubmittedTask::storeRank(std::uint32_t rank) {
    const std::uint32_t capped =
        rank > HIGHEST_CURRENT_RANK_VALUE ? HIGHEST_CURRENT_RANK_VALUE : rank;
    const std::uint32_t floor = submittedTaskPriorityToInitialRank(getPriority());
    const std::uint32_t stored = capped < floor ? floor : capped;
    std::uint64_t word = rankWord_.load();
    for (;;) {
        // A driven rank stays driven, from the clock's count now.
        const std::uint64_t next =
            isDriven(word) ? drivenWord(stored, rankClock_.load()->now()) : stored;
        if (rankWord_.compare_exchange_weak(word, next)) return;
    }
}

bool SubmittedTask::attachRankClock(const RankClock* clock, std::uint32_t& rank) {
    std::uint64_t word = rankWord_.load();
    for (;;) {
        const RankClock* driver = nullptr;
        rank = readRank(word, driver);
        if (driver != nullptr) return driver == clock;
        // At the ceiling no hand-out changes it: nothing to drive.
        if (rank == HIGHEST_CURRENT_RANK_VALUE) return true;
        // Published by the exchange below, which orders it before the driven word.
        rankClock_.store(clock, std::memory_order_relaxed);
        if (rankWord_.compare_exchange_weak(word, drivenWord(rank, clock->now()))) return true;
    }
}

void SubmittedTask::detachRankClock(const RankClock* clock) {
    std::uint64_t word = rankWord_.load();
    for (;;) {
        if (!isDriven(word) || rankClock_.load() != clock) return;
        if (rankWord_.compare_exchange_weak(word, drivenRank(word, clock->now()))) return;
    }
}

void SubmittedTask::countRankEdit() {
    g_rankEdits.fetch_add(1);
}

std::uint64_t SubmittedTask::rankEdits() {
    return g_rankEdits.load();
}

Executable::State SubmittedTask::getState() const {
    return state_.load(std::memory_order_acquire);
}

Executable::Result SubmittedTask::getResult() const {
    return result_.load(std::memory_order_acquire);
}

bool SubmittedTask::isCancelled() const {
    return getState() == State::CANCELLED;
}

void SubmittedTask::setState(State state) {
    std::lock_guard<SmallMutex> lock(mutex_);
    state_.store(state, std::memory_order_release);
    pushToHandle(true, false);
}

void SubmittedTask::setResult(Result result) {
    std::lock_guard<SmallMutex> lock(mutex_);
    result_.store(result, std::memory_order_release);
    pushToHandle(false, true);
}

void SubmittedTask::updateTaskState(State state) {
    setState(state);
    logMove(state);
}

void SubmittedTask::cancel() {
    std::lock_guard<SmallMutex> lock(mutex_);
    const State state = state_.load(std::memory_order_relaxed);
    if (state == State::DONE || state == State::CANCELLED) return;
    state_.store(State::CANCELLED, std::memory_order_release);
    pushToHandle(true, false);
}

bool SubmittedTask::isFinishedResult(Result result) {
    return result == Result::SUCCESS || result == Result::FAILURE;
}

bool SubmittedTask::hasStarted() const {
    return started_.load(std::memory_order_acquire);
}

Executable::Result SubmittedTask::execute() {
    // Entering EXECUTING and testing for a cancellation are one step, so a cancel that lands
    // just before the run is not overwritten.
    {
        std::unique_lock<SmallMutex> lock(mutex_);
        if (state_.load(std::memory_order_relaxed) == State::CANCELLED) {
            lock.unlock();
            finishWithoutRunning();
            return getResult();
        }
        state_.store(State::EXECUTING, std::memory_order_release);
        started_.store(true, std::memory_order_release);
        pushToHandle(true, false);
    }
    logMove(State::EXECUTING);

    Result result = Result::PENDING;
    for (;;) {
        if (isCancelled()) {
            result = Result::RUN_AGAIN;
            break;
        }
        // A submission without a task has nothing to call: it ends unfinished at once.
        if (!task_) {
            result = Result::PENDING;
            break;
        }
        try {
            result = task_->execute();
        } catch (const std::exception&) {
            handleAndLogUnknownException(std::current_exception(), true);
            result = Result::FAILURE;
            break;
        } catch (...) {
            handleAndLogUnknownException(nullptr, true);
            result = Result::FAILURE;
            break;
        }
        if (result != Result::RUN_AGAIN) break;
    }

    // The final state and result are decided in one step: a cancellation either arrived in
    // time and the state stays CANCELLED, or it comes after DONE and changes nothing.
    bool done = false;
    bool claimed = false;
    {
        std::lock_guard<SmallMutex> lock(mutex_);
        if (state_.load(std::memory_order_relaxed) == State::CANCELLED) {
            result_.store(isFinishedResult(result) ? result : Result::CANCELLED,
                          std::memory_order_release);
        } else {
            result_.store(result, std::memory_order_release);
            state_.store(State::DONE, std::memory_order_release);
            done = true;
        }
        pushToHandle(true, true);
        // Claimed in the same step as the final state: the completion needs no exchange of its own.
        claimed = claimPromise();
    }
    if (done) {
        logMove(State::DONE);
    }
    // Nothing leaves a run: a signal already set elsewhere has released the waiters.
    if (claimed) signalCompletion();
    return getResult();
}

void SubmittedTask::performCallback() {
    if (!callback_) return;
    try {
        callback_(task_);
    } catch (const std::exception&) {
        handleAndLogUnknownException(std::current_exception(), false);
    } catch (...) {
        log::log(log::WARNING, "SubmittedTask::performCallback()",
                 "Caught unknown exception during running of '%s'.", printableName(taskName()));
    }
}

void SubmittedTask::handleAndLogUnknownException(std::exception_ptr exception, bool storeOnHandle) {
    if (!exception) exception = std::make_exception_ptr(std::runtime_error("Unknown exception"));
    const char* what = "Unknown exception";
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        what = e.what();
        log::log(log::WARNING, kExecuteTag, "Caught exception during running of '%s'. (%s)",
                 printableName(taskName()), what);
    } catch (...) {
        log::log(log::WARNING, kExecuteTag, "Caught exception during running of '%s'. (%s)",
                 printableName(taskName()), what);
    }
    if (storeOnHandle) {
        if (const auto handle = getHandle().lock()) handle->setException(exception);
    }
}

bool SubmittedTask::claimPromise() {
    if (promiseSet_.load(std::memory_order_relaxed)) return false;
    promiseSet_.store(true, std::memory_order_relaxed);
    return true;
}

void SubmittedTask::finishWithoutRunning() {
    {
        std::lock_guard<SmallMutex> lock(mutex_);
        // A run that has begun (from another queue holding the same submission) ends it and
        // sets the signal itself, even when a cancel arrived during it.
        if (started_.load(std::memory_order_relaxed)) return;
        if (!claimPromise()) return;
        state_.store(State::CANCELLED, std::memory_order_release);
        result_.store(Result::CANCELLED, std::memory_order_release);
        pushToHandle(true, true);
    }
    signalCompletion();
}

void SubmittedTask::setPromiseValue() {
    {
        std::lock_guard<SmallMutex> lock(mutex_);
        if (!claimPromise()) throw std::future_error(std::future_errc::promise_already_satisfied);
    }
    signalCompletion();
}

void SubmittedTask::signalCompletion() {
    // Both flags are sequentially consistent: either this sees the request for a future, or
    // getFuture() sees the signal set, or both (the promise is then fulfilled only once).
    completed_.store(1);
    if (proxied_.load()) {
        std::lock_guard<SmallMutex> lock(mutex_);
        endSignal_->store(1, std::memory_order_release);
    }
    if (futureRequested_.load()) {
        std::lock_guard<SmallMutex> lock(mutex_);
        if (promise_ && !promiseFulfilled_) {
            promiseFulfilled_ = true;
            promise_->set_value(true);
        }
    }
    // Sequentially consistent with waitForCompletion(): either a sleeper is counted here, or
    // it sees the signal before it sleeps.
    if (sleepers_.load() != 0) completed_.notify_all();
}

std::shared_future<bool> SubmittedTask::getFuture() const {
    std::lock_guard<SmallMutex> lock(mutex_);
    if (!promise_) {
        promise_ = std::make_unique<std::promise<bool>>();
        future_ = promise_->get_future().share();
        futureRequested_.store(true);
        // Asked for after the end: the signal is already set, so the future is ready.
        if (completed_.load() != 0) {
            promiseFulfilled_ = true;
            promise_->set_value(true);
        }
    }
    return future_;
}

void SubmittedTask::waitForCompletion() const {
    if (completed_.load(std::memory_order_acquire) != 0) return;
    sleepers_.fetch_add(1);
    while (completed_.load() == 0) completed_.wait(0);
    sleepers_.fetch_sub(1);
}

}  // namespace pndk::concurrent
