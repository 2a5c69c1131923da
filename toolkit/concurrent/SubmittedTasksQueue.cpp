// The waiting submissions of one executor: the lock-free intake, the ordering at each
// hand-out, and the ranking of waiting submissions.
#include "concurrent/SubmittedTasksQueue.h"

#include "concurrent/Prefetch.h"
#include "concurrent/RecycledBlocks.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>
#include <typeinfo>

namespace pndk::concurrent {
namespace {

// A submission of a derived type may report its own rank or priority, so only plain ones
// are ever kept ordered by a rank read once.
bool isPlain(const SubmittedTask& task) {
    return typeid(task) == typeid(SubmittedTask);
}

// Remembers `link` as this thread's newest and returns the one it made kLinksAhead links
// before (or null).
const QueueLink* recentLink(const QueueLink* link) {
    constexpr unsigned kLinksAhead = 8;
    struct Recent {
        const QueueLink* links[kLinksAhead];
        unsigned next;
    };
    static thread_local Recent recent{};
    const QueueLink*& slot = recent.links[recent.next++ % kLinksAhead];
    const QueueLink* const earlier = slot;
    slot = link;
    return earlier;
}

// Asks for the lines of a submission's record past its first one, which the hand-out has
// read already. The worker that runs it reads them all at once; fetched together, their
// misses overlap instead of coming one after another.
void prefetchRecord(const SubmittedTask* task) {
    const char* const bytes = reinterpret_cast<const char*>(task);
    for (std::size_t offset = 64; offset < sizeof(SubmittedTask); offset += 64) {
        prefetchLine(bytes + offset);
    }
}

}  // namespace

SubmittedTasksQueue::SubmittedTasksQueue(std::shared_ptr<TaskRankingStrategy> strategy)
    : seenRankEdits_(SubmittedTask::rankEdits()),
      clock_(RankClock::take()),
      strategy_(std::move(strategy)) {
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
    RankClock::giveBack(clock_);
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
    entry.plain = isPlain(*entry.task);
    entry.shared = false;
    // The floor and the count of entries are used only by the walk of the doubling rule;
    // they sit on a cache line the hand-out otherwise does not touch yet.
    if (entry.plain) {
        SubmittedTask& task = *entry.task;
        entry.age = task.ageIndex_;
        if (kind_ == StrategyKind::kDoublesRanks) {
            entry.floor = submittedTaskPriorityToInitialRank(task.priority_.load());
            // Held here alone, its rank is driven by this queue's clock: the walk then keeps
            // it in the entry and never writes it to the submission. Held elsewhere too,
            // every queue that holds it reads and writes the submission's rank.
            if (task.queueEntries_.load() > 1) {
                task.detachRankClock(clock_);
                entry.rank = task.getRank();
                entry.shared = true;
            } else {
                entry.shared = !task.attachRankClock(clock_, entry.rank);
            }
        } else {
            entry.rank = task.getRank();
        }
    }
    const bool driven = entry.plain && kind_ == StrategyKind::kDoublesRanks && !entry.shared;
    if (driven && entry.rank < SubmittedTask::HIGHEST_CURRENT_RANK_VALUE) {
        const std::uint32_t rank = entry.rank;
        doubling_.push(std::move(entry), rank, clock_->now());
        return;
    }
    if (!driven && !isSettled(*entry.task)) {
        moving_.push_back(std::move(entry));
        return;
    }
    entry.score =
        entry.plain ? static_cast<std::int64_t>(entry.rank) + entry.age : scoreOf(*entry.task);
    settled_.push(std::move(entry));
}

std::vector<SubmittedTasksQueue::Entry> SubmittedTasksQueue::takeAll() {
    std::vector<Entry> all;
    all.reserve(movingCount() + doubling_.size() + settled_.size());
    doubling_.moveAllTo(all);
    for (std::size_t i = movingHead_; i < moving_.size(); ++i) all.push_back(std::move(moving_[i]));
    moving_.clear();
    movingHead_ = 0;
    settled_.moveAllTo(all);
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
    // Queued again while already waiting somewhere: queues that update the rank they keep
    // must now read it from the submission, so they all place their entries afresh.
    QueueLink* link;
    if (task->queueEntries_.fetch_add(1) > 0) {
        SubmittedTask::countRankEdit();
        RecyclingAllocator<QueueLink> allocator;
        link = std::allocator_traits<RecyclingAllocator<QueueLink>>::allocate(allocator, 1);
        new (link) QueueLink{};
    } else {
        link = &task->queueLink_;
    }
    link->task = std::move(task);
    link->ahead = recentLink(link);
    link->next = intake_.load(std::memory_order_relaxed);
    while (!intake_.compare_exchange_weak(link->next, link)) {
    }
    // Closed meanwhile: the link may have come after close() emptied the queue, where
    // nothing would ever end it. Whichever of the two finds it ends it as cancelled.
    if (closed_.load()) {
        dropAfterClose();
        return handle;
    }
    // Only when a worker sleeps: one that is awake finds the link itself. Passing through the
    // mutex makes sure the sleeper is already waiting on the condition, not about to.
    if (sleepers_.load() > 0) {
        { std::lock_guard<std::mutex> lock(mutex_); }
        condition_.notify_one();
    }
    return handle;
}

void SubmittedTasksQueue::drainIntake() {
    QueueLink* link = intake_.exchange(nullptr);
    QueueLink* oldestFirst = nullptr;
    while (link != nullptr) {
        // Following the links one by one waits for each line in turn; the hint starts the
        // lines further along on their way meanwhile. The record's next line is read when the
        // submission is placed.
        prefetchLine(link->ahead);
        prefetchLineForWrite(reinterpret_cast<const char*>(link->task.get()) + 64);
        QueueLink* const next = link->next;
        link->next = oldestFirst;
        oldestFirst = link;
        link = next;
    }
    RecyclingAllocator<QueueLink> allocator;
    while (oldestFirst != nullptr) {
        QueueLink* const next = oldestFirst->next;
        std::shared_ptr<SubmittedTask> task = std::move(oldestFirst->task);
        // A submission's own link is free from here on; a made one is given back.
        if (oldestFirst != &task->queueLink_) {
            oldestFirst->~QueueLink();
            std::allocator_traits<RecyclingAllocator<QueueLink>>::deallocate(allocator, oldestFirst,
                                                                             1);
        }
        place(Entry{0, nextOrder_++, std::move(task)});
        oldestFirst = next;
    }
}

bool SubmittedTasksQueue::hasWaiting() const {
    return count_.load() != 0 || intake_.load() != nullptr;
}

std::int64_t SubmittedTasksQueue::walkOther(Entry& entry) {
    SubmittedTask& task = *entry.task;
    const std::int64_t score = scoreOf(task);
    updateRank(task);
    entry.settles = isSettled(task);
    if (entry.settles) entry.score = scoreOf(task);
    return score;
}

void SubmittedTasksQueue::settleMoving(const SubmittedTask* winner, std::size_t settling) {
    while (movingHead_ < moving_.size()) {
        Entry& entry = moving_[movingHead_];
        if (entry.task.get() == winner) {
            entry.task->queueEntries_.fetch_sub(1);
            entry.task.reset();
        } else if (entry.settles) {
            // Scored by the walk after its last update.
            settled_.push(std::move(entry));
            --settling;
        } else {
            break;
        }
        ++movingHead_;
    }
    // Entries further in: one that settles, or the winner still queued somewhere (it may be
    // here, behind the front).
    if (settling > 0 || winner->queueEntries_.load() > 0) sweepMoving(winner);
    // The taken front goes once it is half the vector, so each entry is moved O(1) times.
    if (movingHead_ > 0 && movingHead_ * 2 >= moving_.size()) {
        moving_.erase(moving_.begin(), moving_.begin() + static_cast<std::ptrdiff_t>(movingHead_));
        movingHead_ = 0;
    }
}

void SubmittedTasksQueue::sweepMoving(const SubmittedTask* winner) {
    std::size_t kept = movingHead_;
    for (std::size_t i = movingHead_; i < moving_.size(); ++i) {
        Entry& entry = moving_[i];
        if (entry.task.get() == winner) {
            entry.task->queueEntries_.fetch_sub(1);
        } else if (entry.settles) {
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
    if (!hasWaiting()) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    drainIntake();
    // A rank changed from outside since the last hand-out: order everything afresh.
    const std::uint64_t edits = SubmittedTask::rankEdits();
    if (edits != seenRankEdits_) {
        seenRankEdits_ = edits;
        rebuild();
    }
    // The entries a hand-out may change are walked newest first, each scored before the
    // strategy updates it; among equal scores the first seen, the most recent, wins.
    const Entry* bestMoving = nullptr;
    std::int64_t bestScore = 0;
    std::size_t settling = 0;
    for (std::size_t i = moving_.size(); i-- > movingHead_;) {
        Entry& entry = moving_[i];
        const std::int64_t score = walkOther(entry);
        if (bestMoving == nullptr || score > bestScore) {
            bestMoving = &entry;
            bestScore = score;
        }
        if (entry.settles) ++settling;
    }
    // The best of the three kinds of entries: walked, doubling and settled. Among equal
    // scores the most recent insertion wins.
    enum class From { kNone, kMoving, kDoubling, kSettled } from = From::kNone;
    Entry bestKey{0, 0, nullptr};
    if (bestMoving != nullptr) {
        from = From::kMoving;
        bestKey = Entry{bestScore, bestMoving->order, nullptr};
    }
    std::int64_t doublingScore = 0;
    if (const Entry* doubling =
            doubling_.empty() ? nullptr : doubling_.best(clock_->now(), doublingScore)) {
        const Entry key{doublingScore, doubling->order, nullptr};
        if (from == From::kNone || ranksBefore(bestKey, key)) {
            from = From::kDoubling;
            bestKey = key;
        }
    }
    if (!settled_.empty() && (from == From::kNone || ranksBefore(bestKey, settled_.top()))) {
        from = From::kSettled;
    }
    std::shared_ptr<SubmittedTask> best;
    switch (from) {
        case From::kNone:
            return nullptr;
        case From::kMoving:
            best = bestMoving->task;
            break;
        case From::kDoubling:
            best = doubling_.popBest().task;
            break;
        case From::kSettled:
            best = settled_.pop().task;
            break;
    }
    // Every rank this queue drives has now been through one more hand-out; the winner's
    // stays where this one left it.
    if (kind_ == StrategyKind::kDoublesRanks) {
        clock_->tick();
        best->detachRankClock(clock_);
    }
    // Its doubling or settled entry is gone; a walked one leaves in settleMoving.
    if (from != From::kMoving) best->queueEntries_.fetch_sub(1);
    if (!doubling_.empty()) doubling_.settle(clock_->now(), settled_);
    settleMoving(best.get(), settling);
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
    prefetchRecord(best.get());
    // Its record was asked for when it became the likely next winner, so the addresses of its
    // work and handle are at hand: their lines come while the worker starts.
    best->prefetchParts();
    // The likely next winners too, in a pipeline: the record of the one after next, and the
    // work and handle of the next, whose record was asked for at the previous hand-out (so
    // reading where they are does not wait). The worker would otherwise wait for all three in
    // turn when it starts the next run.
    if (!settled_.empty()) {
        const SubmittedTask& next = *settled_.top().task;
        prefetchRecord(&next);
        next.prefetchParts();
        if (const Entry* second = settled_.likelySecond()) prefetchRecord(second->task.get());
    }
    return best;
}

void SubmittedTasksQueue::close() {
    if (isClosed()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_.load()) return;
        closed_.store(true);
        condition_.notify_all();
    }
    dropAfterClose();
}

void SubmittedTasksQueue::dropAfterClose() {
    std::vector<Entry> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        drainIntake();
        dropped = takeAll();
        publishCount();
        for (const auto& entry : dropped) {
            entry.task->detachRankClock(clock_);
            entry.task->queueEntries_.fetch_sub(1);
        }
    }
    // Outside the queue's lock: ending a submission takes its own mutex. Newest first.
    for (auto it = dropped.rbegin(); it != dropped.rend(); ++it) it->task->finishWithoutRunning();
}

bool SubmittedTasksQueue::isEmpty() {
    std::lock_guard<std::mutex> lock(mutex_);
    return settled_.empty() && doubling_.empty() && movingCount() == 0 && intake_.load() == nullptr;
}

void SubmittedTasksQueue::publishCount() {
    count_.store(settled_.size() + doubling_.size() + movingCount());
}

bool SubmittedTasksQueue::readyToWake(const std::atomic<int>& stop) const {
    return closed_.load() || hasWaiting() || stop.load() != 0;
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
    for (;;) {
        // Counted before the look at the intake: a submitter links before it reads the count,
        // so either this look sees the link or the submitter sees this sleeper (and passes
        // through the mutex, which this worker holds until it waits, before it signals).
        sleepers_.fetch_add(1);
        if (readyToWake(stop)) {
            sleepers_.fetch_sub(1);
            break;
        }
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
