#include "concurrent/SubmittedTasksQueue.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <typeinfo>

namespace pndk::concurrent {
namespace {

// A submission of a derived type may report its own rank or priority, so only plain ones
// are ever kept ordered by a rank read once.
bool isPlain(const SubmittedTask& task) {
    return typeid(task) == typeid(SubmittedTask);
}

}  // namespace

SubmittedTasksQueue::SubmittedTasksQueue(std::shared_ptr<TaskRankingStrategy> strategy)
    : seenRankEdits_(SubmittedTask::rankEdits()), strategy_(std::move(strategy)) {
    // Only the exact known strategies are trusted to do what their rule says; a derived one
    // may do anything and gets the full walk.
    const TaskRankingStrategy* known = strategy_.get();
    if (known == nullptr || typeid(*known) == typeid(HighestPriorityTaskRankingStrategy)) {
        kind_ = StrategyKind::kKeepsRanks;
    } else if (typeid(*known) == typeid(NoStarveTaskRankingStrategy)) {
        kind_ = StrategyKind::kDoublesRanks;
    } else {
        kind_ = StrategyKind::kOther;
    }
}

SubmittedTasksQueue::~SubmittedTasksQueue() {
    close();
}

std::int64_t SubmittedTasksQueue::scoreOf(const SubmittedTask& task) {
    // Summed in 64 bits: a rank near the ceiling plus an age index cannot wrap.
    return static_cast<std::int64_t>(task.getRank()) + task.getAgeIndex();
}

bool SubmittedTasksQueue::isSettled(const SubmittedTask& task) const {
    switch (kind_) {
        case StrategyKind::kKeepsRanks:
            return isPlain(task);
        case StrategyKind::kDoublesRanks:
            return isPlain(task) && task.getRank() == SubmittedTask::HIGHEST_CURRENT_RANK_VALUE;
        case StrategyKind::kOther:
            break;
    }
    return false;
}

void SubmittedTasksQueue::place(Entry entry) {
    entry.settles = false;
    if (!isSettled(*entry.task)) {
        moving_.push_back(std::move(entry));
        return;
    }
    entry.score = scoreOf(*entry.task);
    settled_.push(std::move(entry));
}

std::vector<SubmittedTasksQueue::Entry> SubmittedTasksQueue::takeAll() {
    std::vector<Entry> all = std::move(moving_);
    settled_.moveAllTo(all);
    moving_.clear();
    std::sort(all.begin(), all.end(),
              [](const Entry& a, const Entry& b) { return a.order < b.order; });
    return all;
}

void SubmittedTasksQueue::rebuild() {
    if (kind_ == StrategyKind::kOther) return;  // nothing is kept ordered
    for (auto& entry : takeAll()) place(std::move(entry));
}

void SubmittedTasksQueue::updateRank(SubmittedTask& task) {
    switch (kind_) {
        case StrategyKind::kKeepsRanks:
            return;
        case StrategyKind::kDoublesRanks: {
            const std::uint32_t next = NoStarveTaskRankingStrategy::nextRank(task.getRank());
            // Queued more than once, it may also sit ordered elsewhere: count the change.
            if (task.queueEntries_.load() > 1) {
                task.setRank(next);
            } else {
                task.storeRank(next);
            }
            return;
        }
        case StrategyKind::kOther:
            strategy_->updateRank(&task);
            return;
    }
}

std::shared_ptr<TaskHandle> SubmittedTasksQueue::addTask(std::shared_ptr<SubmittedTask> task) {
    if (!task || isClosed()) return nullptr;
    auto handle = SubmittedTask::attachNewHandle(task);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Tested again under the lock: a submission must not land in a queue that close()
        // has already emptied, where nothing would ever end it.
        if (closed_.load()) return nullptr;
        task->queueEntries_.fetch_add(1);
        place(Entry{0, nextOrder_++, std::move(task)});
        publishCount();
    }
    // Signalled after the unlock so the woken worker does not block again on the mutex, and
    // only when a worker sleeps: one that is awake finds the entry itself. A worker counts
    // itself asleep under the mutex after finding the queue empty, so either it saw this
    // entry or this read sees it.
    if (sleepers_.load() > 0) condition_.notify_one();
    return handle;
}

void SubmittedTasksQueue::settleMoving(const SubmittedTask* winner) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < moving_.size(); ++i) {
        Entry& entry = moving_[i];
        if (entry.task.get() == winner) {
            entry.task->queueEntries_.fetch_sub(1);
        } else if (entry.settles) {
            // Scored by the walk after its last update.
            settled_.push(std::move(entry));
        } else {
            if (kept != i) moving_[kept] = std::move(entry);
            ++kept;
        }
    }
    moving_.erase(moving_.begin() + static_cast<std::ptrdiff_t>(kept), moving_.end());
}

std::shared_ptr<SubmittedTask> SubmittedTasksQueue::getNextTask() {
    if (isClosed()) return nullptr;
    // Nothing waits: answered without the mutex, as if it had been taken a moment earlier.
    if (count_.load() == 0) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    // A rank changed from outside since the last hand-out: order everything afresh.
    const std::uint64_t edits = SubmittedTask::rankEdits();
    if (edits != seenRankEdits_) {
        seenRankEdits_ = edits;
        rebuild();
    }
    // The entries a hand-out may change are walked newest first, each scored before the
    // strategy updates it; among equal scores the first seen, the most recent, wins.
    std::shared_ptr<SubmittedTask> best;
    std::int64_t bestScore = 0;
    std::uint64_t bestOrder = 0;
    for (auto it = moving_.rbegin(); it != moving_.rend(); ++it) {
        const std::int64_t score = scoreOf(*it->task);
        if (!best || score > bestScore) {
            best = it->task;
            bestScore = score;
            bestOrder = it->order;
        }
        updateRank(*it->task);
        it->settles = isSettled(*it->task);
        if (it->settles) it->score = scoreOf(*it->task);
    }
    if (!settled_.empty()) {
        const Entry& top = settled_.top();
        if (!best || ranksBefore(Entry{bestScore, bestOrder, nullptr}, top)) {
            best = settled_.pop().task;
            best->queueEntries_.fetch_sub(1);
        }
    }
    if (!best) return nullptr;
    settleMoving(best.get());
    struct Publish {
        SubmittedTasksQueue& queue;
        ~Publish() { queue.publishCount(); }
    } publish{*this};
    if (best->queueEntries_.load() > 0 && !settled_.empty()) {
        settled_.removeIf([&](const Entry& e) {
            if (e.task != best) return false;
            e.task->queueEntries_.fetch_sub(1);
            return true;
        });
    }
    return best;
}

void SubmittedTasksQueue::close() {
    if (isClosed()) return;
    std::vector<Entry> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_.load()) return;
        closed_.store(true);
        dropped = takeAll();
        publishCount();
        for (const auto& entry : dropped) entry.task->queueEntries_.fetch_sub(1);
        condition_.notify_all();
    }
    // Outside the queue's lock: ending a submission takes its own mutex. Newest first.
    for (auto it = dropped.rbegin(); it != dropped.rend(); ++it) it->task->finishWithoutRunning();
}

bool SubmittedTasksQueue::isEmpty() {
    std::lock_guard<std::mutex> lock(mutex_);
    return settled_.empty() && moving_.empty();
}

void SubmittedTasksQueue::publishCount() {
    count_.store(settled_.size() + moving_.size());
}

bool SubmittedTasksQueue::readyToWake(const std::atomic<int>& stop) const {
    return closed_.load() || count_.load() != 0 || stop.load() != 0;
}

bool SubmittedTasksQueue::spinForTask(const std::atomic<int>& stop) const {
    // Long enough to catch a submitter that is still producing, short against a sleep and a
    // wake-up. The watcher yields between looks: on a busy system a busy-wait would hold the
    // very processor the submitter needs.
    constexpr auto kWatch = std::chrono::microseconds(50);
    const auto until = std::chrono::steady_clock::now() + kWatch;
    for (;;) {
        if (readyToWake(stop)) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::yield();
    }
}

bool SubmittedTasksQueue::waitForTask(const std::atomic<int>& stop) {
    if (spinForTask(stop)) return !closed_.load();
    std::unique_lock<std::mutex> lock(mutex_);
    while (!readyToWake(stop)) {
        sleepers_.fetch_add(1);
        condition_.wait(lock);
        sleepers_.fetch_sub(1);
    }
    return !closed_.load();
}

void SubmittedTasksQueue::wakeAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    condition_.notify_all();
}

}  // namespace pndk::concurrent
