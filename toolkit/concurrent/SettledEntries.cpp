// The waiting entries of a task queue whose order no hand-out changes.
#include "concurrent/SettledEntries.h"

#include <algorithm>
#include <utility>

namespace pndk::concurrent {

// Keeps entries in two ordered stores, a ring and a heap, and hands out the better of their two
// fronts. push() picks the store by comparing with the ring's tail alone; top() and pop() both
// choose through runHasBest(), so they agree on the entry. Growing copies the ring out from its
// head to slot 0.
void SettledEntries::growRun() {
    std::vector<QueueEntry> larger(run_.empty() ? 16 : run_.size() * 2);
    for (std::size_t i = 0; i < runSize_; ++i) larger[i] = std::move(runAt(i));
    run_ = std::move(larger);
    runHead_ = 0;
}

void SettledEntries::push(QueueEntry entry) {
    // An empty run takes any entry, even one ranking below the heap's top, because runHasBest()
    // compares both fronts later.
    if (runSize_ == 0 || ranksBefore(entry, runAt(runSize_ - 1))) {
        if (runSize_ == run_.size()) growRun();
        runAt(runSize_) = std::move(entry);
        ++runSize_;
        return;
    }
    heap_.push_back(std::move(entry));
    std::push_heap(heap_.begin(), heap_.end(), HeapOrder());
}

bool SettledEntries::runHasBest() const {
    if (runSize_ == 0) return false;
    return heap_.empty() || ranksBefore(heap_.front(), runAt(0));
}

const QueueEntry& SettledEntries::top() const {
    return runHasBest() ? runAt(0) : heap_.front();
}

QueueEntry SettledEntries::pop() {
    if (runHasBest()) {
        QueueEntry best = std::move(runAt(0));
        // The mask wraps the head: in a ring of 16, slot 15 is followed by 16 & 15 = 0.
        runHead_ = (runHead_ + 1) & (run_.size() - 1);
        --runSize_;
        return best;
    }
    std::pop_heap(heap_.begin(), heap_.end(), HeapOrder());
    QueueEntry best = std::move(heap_.back());
    heap_.pop_back();
    return best;
}

void SettledEntries::removeIf(const std::function<bool(const QueueEntry&)>& drop) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < runSize_; ++i) {
        if (drop(runAt(i))) continue;
        // kept never passes i, so survivors stay in order and no unread entry is overwritten.
        if (kept != i) runAt(kept) = std::move(runAt(i));
        ++kept;
    }
    // Dropped entries can remain in these tail slots; resetting them releases their hold on the
    // submissions.
    for (std::size_t i = kept; i < runSize_; ++i) runAt(i) = QueueEntry{};
    runSize_ = kept;
    const auto end = std::remove_if(heap_.begin(), heap_.end(), drop);
    heap_.erase(end, heap_.end());
    // remove_if can break the heap order, which push_heap and pop_heap require.
    std::make_heap(heap_.begin(), heap_.end(), HeapOrder());
}

void SettledEntries::moveAllTo(std::vector<QueueEntry>& out) {
    out.reserve(out.size() + size());
    for (std::size_t i = 0; i < runSize_; ++i) out.push_back(std::move(runAt(i)));
    for (auto& entry : heap_) out.push_back(std::move(entry));
    for (std::size_t i = 0; i < runSize_; ++i) runAt(i) = QueueEntry{};
    runHead_ = 0;
    runSize_ = 0;
    heap_.clear();
}

}  // namespace pndk::concurrent
