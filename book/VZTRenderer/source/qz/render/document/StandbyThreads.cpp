// Threads kept for the indexer's supervisors and workers: handing jobs to idle threads, making
// a thread when none idles, and ending the threads of a pool that goes away.
#include "qz/render/document/StandbyThreads.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <exception>
#include <thread>

#include "qz/base/RenderLog.h"

namespace qz {

namespace {

// Far below the reader's thread: indexing lays out pages nobody waits for yet, and on a core
// shared with the reader it takes only what the reader leaves (19: about 1.5 % of a busy core
// each, against about 10 % at 10).
constexpr int kStandbyNiceness = 19;
// A reader opens a book or two at once, each with a supervisor and a few workers.
constexpr size_t kStandbyThreadsKept = 12;
// What an idle thread is called until its next job names it.
constexpr const char* kStandbyName = "Standby";

}  // namespace

void StandbyJob::wait() {
    std::unique_lock<std::mutex> lock(lock_);
    done_.wait(lock, [this] { return finished_; });
}

bool StandbyJob::finished() {
    std::lock_guard<std::mutex> lock(lock_);
    return finished_;
}

void StandbyJob::finish() {
    std::lock_guard<std::mutex> lock(lock_);
    finished_ = true;
    done_.notify_all();
}

struct StandbyThreads::Slot {
    std::condition_variable wake;
    std::function<void()> job;
    std::shared_ptr<StandbyJob> done;
};

StandbyThreads& StandbyThreads::indexing() {
    // Kept for the process's life: its threads may still be ending jobs while statics go away.
    static auto* threads = new StandbyThreads(kStandbyNiceness, kStandbyThreadsKept);
    return *threads;
}

StandbyThreads::StandbyThreads(int niceness, size_t keepIdle)
    : niceness_(niceness), keepIdle_(keepIdle) {}

StandbyThreads::~StandbyThreads() {
    std::unique_lock<std::mutex> lock(lock_);
    closing_ = true;
    for (const auto& slot : idle_) slot->wake.notify_one();
    idle_.clear();
    allGone_.wait(lock, [this] { return threads_ == 0; });
}

size_t StandbyThreads::idleCount() {
    std::lock_guard<std::mutex> lock(lock_);
    return idle_.size();
}

std::shared_ptr<StandbyJob> StandbyThreads::run(std::function<void()> job) {
    auto done = std::make_shared<StandbyJob>();
    run(std::move(job), done);
    return done;
}

void StandbyThreads::run(std::function<void()> job, std::shared_ptr<StandbyJob> done) {
    std::shared_ptr<Slot> slot;
    bool fresh = false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (idle_.empty()) {
            slot = std::make_shared<Slot>();
            fresh = true;
            ++threads_;
        } else {
            slot = std::move(idle_.back());
            idle_.pop_back();
        }
        slot->job = std::move(job);
        slot->done = done;
    }
    if (!fresh) {
        slot->wake.notify_one();
        return;
    }
    try {
        std::thread(&StandbyThreads::threadMain, this, slot).detach();
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(lock_);
            --threads_;
            allGone_.notify_all();
        }
        slot->job = nullptr;
        done->finish();
        throw;
    }
}

void StandbyThreads::prepare(size_t count) {
    std::lock_guard<std::mutex> lock(lock_);
    while (idle_.size() < count && idle_.size() < keepIdle_ && !closing_) {
        auto slot = std::make_shared<Slot>();
        std::thread(&StandbyThreads::threadMain, this, slot).detach();
        ++threads_;
        idle_.push_back(std::move(slot));
    }
}

bool StandbyThreads::waitForJob(std::unique_lock<std::mutex>& lock, Slot& slot) {
    for (;;) {
        if (slot.job) return true;
        if (closing_) return false;
        slot.wake.wait(lock);
    }
}

void StandbyThreads::threadMain(std::shared_ptr<Slot> slot) {
    pthread_setname_np(pthread_self(), kStandbyName);
    if (niceness_ != 0) (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), niceness_);
    for (;;) {
        std::unique_lock<std::mutex> lock(lock_);
        if (!waitForJob(lock, *slot)) {  // the pool goes away
            --threads_;
            allGone_.notify_all();
            return;
        }
        std::function<void()> job = std::move(slot->job);
        slot->job = nullptr;
        std::shared_ptr<StandbyJob> done = std::move(slot->done);
        lock.unlock();
        runJob(job);
        job = nullptr;  // what the job holds goes before anyone learns it ended
        pthread_setname_np(pthread_self(), kStandbyName);
        lock.lock();
        // Back on standby before the job counts as ended: whoever waited for it and starts
        // the next finds this thread.
        const bool keep = !closing_ && idle_.size() < keepIdle_;
        if (keep) {
            idle_.push_back(slot);
        } else {
            --threads_;
            allGone_.notify_all();
        }
        lock.unlock();
        done->finish();
        if (!keep) return;  // the pool may be gone already
    }
}

void StandbyThreads::runJob(const std::function<void()>& job) {
    try {
        job();
    } catch (const std::exception& e) {
        logErrorf("Standby thread: a job failed: %s", e.what());
    } catch (...) {
        logError("Standby thread: a job failed");
    }
}

}  // namespace qz
