// One worker thread of a task executor: fetches submissions from the queue and runs them,
// naming the thread after the task it runs.
#include <pthread.h>

#include <cstring>
#include <optional>
#include <system_error>

#include "concurrent/TaskExecutorImpl.h"
#include "log/Log.h"

namespace pndk::concurrent {
namespace {

constexpr const char* kRunTag = "TaskExecutorWorker::run()";

// Thread names hold at most 15 bytes; a longer one would be refused outright and leave the
// previous task's name in place. `current` holds the name this thread was last given; the
// system call is made only when the name changes (the thread keeps it between tasks).
void nameCurrentThread(const char* name, std::optional<ThreadName>& current) {
    if (name == nullptr) name = "unnamed";
    // Compared in place: the name is copied only when it changes.
    constexpr std::size_t kMax = sizeof(ThreadName) - 1;
    if (current && std::strncmp(name, current->data(), kMax) == 0) return;
    ThreadName next{};
    std::strncpy(next.data(), name, kMax);
    current = next;
    [[maybe_unused]] const int rc = ::pthread_setname_np(::pthread_self(), next.data());
}

}  // namespace

TaskExecutorWorker::TaskExecutorWorker(const std::shared_ptr<SubmittedTasksQueue>& queue)
    : queue_(queue) {}

TaskExecutorWorker::~TaskExecutorWorker() {
    terminate();
    queue_.reset();
    currentTask_.reset();
}

void TaskExecutorWorker::start() {
    thread_ = std::thread([this] {
        run();
        // Empty unless the worker was stopped from this very thread; then this is the last
        // reference and the worker is destroyed here.
        std::shared_ptr<TaskExecutorWorker> last = std::move(keepAlive_);
    });
}

void TaskExecutorWorker::runTask(SubmittedTask& task) {
    if (task.getState() == Executable::State::CANCELLED) {
        task.finishWithoutRunning();
        return;
    }
    nameCurrentThread(task.taskName(), threadName_);
    task.execute();
    if (task.hasStarted()) task.performCallback();
}

SubmittedTasksQueue* TaskExecutorWorker::lockQueue(std::shared_ptr<SubmittedTasksQueue>& held) {
    if (keptQueue_ != nullptr) return keptQueue_;
    held = queue_.lock();
    return held.get();
}

void TaskExecutorWorker::run() {
    log::log(log::INFO, kRunTag, "Starting task executor worker thread.");
    for (;;) {
        if (terminateRequested_.load() == 1) break;
        std::shared_ptr<SubmittedTasksQueue> held;
        SubmittedTasksQueue* const queue = lockQueue(held);
        // Without its queue a worker has nothing left to do.
        if (queue == nullptr) break;
        currentTask_ = queue->getNextTask();
        if (currentTask_) {
            held.reset();
            runTask(*currentTask_);
            currentTask_.reset();
            continue;
        }
        const bool open = queue->waitForTask(terminateRequested_);
        if (!open) break;
    }
    log::log(log::INFO, kRunTag, "Terminating task executor worker thread.");
}

void TaskExecutorWorker::terminate() {
    int expected = 0;
    if (!terminateRequested_.compare_exchange_strong(expected, 1)) return;
    if (const auto queue = queue_.lock()) queue->wakeAll();
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
        keepAlive_ = weak_from_this().lock();
        thread_.detach();
        return;
    }
    try {
        thread_.join();
    } catch (const std::system_error& e) {
        log::log(log::ERROR, "~TaskExecutorWorker()", "Worker thread join failed due to '%s'!\n",
                 e.what());
    }
}

}  // namespace pndk::concurrent
