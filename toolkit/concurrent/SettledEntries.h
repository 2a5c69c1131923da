// The waiting entries of a task queue whose order no hand-out changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pndk::concurrent {

class SubmittedTask;

// One waiting entry of a queue: `order` grows with every insertion; `score` is the rank plus
// the age index, kept up to date for settled entries only.
struct QueueEntry {
    std::int64_t score;
    std::uint64_t order;
    std::shared_ptr<SubmittedTask> task;
    // For a walked entry: its rank reached a value no hand-out changes, as seen right after
    // the walk updated it (while the submission is still in the cache).
    bool settles = false;
    // The submission is a plain SubmittedTask, not of a derived type.
    bool plain = false;
    // For a plain submission, read when it was placed (a rank or priority change from outside
    // is a counted edit, after which every entry is placed again): the initial rank of its
    // priority, the floor of its rank; its rank, which a queue that keeps it alone updates
    // here and in the submission; its age index; and whether it was queued more than once,
    // so other queues may change its rank too.
    std::uint32_t floor = 0;
    std::uint32_t rank = 0;
    std::int64_t age = 0;
    bool shared = false;
};

// True if `a` is handed out after `b`: a lower score, or an older insertion among equals.
inline bool ranksBefore(const QueueEntry& a, const QueueEntry& b) {
    return a.score < b.score || (a.score == b.score && a.order < b.order);
}

// Entries ordered by ranksBefore, best first. Entries that arrive ranking below every entry
// of the run arrive last to go — the usual case: submissions of one priority, or ones
// settling in age order — join a sorted run at O(1); the others go to a heap at O(log n).
// The best is the better of the run's head and the heap's top.
class SettledEntries {
  public:
    bool empty() const { return runSize_ == 0 && heap_.empty(); }
    std::size_t size() const { return runSize_ + heap_.size(); }

    void push(QueueEntry entry);
    // The best entry; the set must not be empty.
    const QueueEntry& top() const;
    // An entry that is likely to be handed out right after the best one, or null; only a
    // hint for asking for its lines early.
    const QueueEntry* likelySecond() const {
        return runSize_ > 1 ? &runAt(1) : (heap_.empty() ? nullptr : &heap_.front());
    }
    // Removes the best entry and returns it; the set must not be empty.
    QueueEntry pop();
    // Removes every entry `drop` returns true for.
    void removeIf(const std::function<bool(const QueueEntry&)>& drop);
    // Moves every entry to the end of `out`, in no particular order, and leaves the set empty.
    void moveAllTo(std::vector<QueueEntry>& out);

  private:
    struct HeapOrder {
        bool operator()(const QueueEntry& a, const QueueEntry& b) const {
            return ranksBefore(a, b);
        }
    };

    bool runHasBest() const;
    QueueEntry& runAt(std::size_t i) { return run_[(runHead_ + i) & (run_.size() - 1)]; }
    const QueueEntry& runAt(std::size_t i) const {
        return run_[(runHead_ + i) & (run_.size() - 1)];
    }
    void growRun();

    // A ring of runSize_ entries from runHead_, best first; its size is zero or a power of two.
    std::vector<QueueEntry> run_;
    std::size_t runHead_ = 0;
    std::size_t runSize_ = 0;
    // A max-heap under ranksBefore.
    std::vector<QueueEntry> heap_;
};

}  // namespace pndk::concurrent
