// The waiting entries of a task queue whose ranks double at every hand-out.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "concurrent/SettledEntries.h"

namespace pndk::concurrent {

// Entries below the ceiling whose ranks all double at each tick of one clock. Two entries
// with the same rank keep the same rank until both reach the ceiling, so the entries are kept
// in groups of one rank, ordered by rank, each group best (oldest) first. A hand-out looks at
// the groups from the highest rank down and stops where no lower group can reach the best
// score found, which is after one or two groups unless ranks lie close together; the ranks
// themselves are never written per tick.
class DoublingEntries {
  public:
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }

    // Adds an entry whose rank is `rank` (below the ceiling) at count `now`.
    void push(QueueEntry entry, std::uint32_t rank, std::uint64_t now);
    // The entry that scores highest at count `now` (rank plus age, the most recent insertion
    // among equals), with its score; null when empty. Remembered for popBest().
    const QueueEntry* best(std::uint64_t now, std::int64_t& score);
    // Removes the entry the last best() returned, with nothing changed since.
    QueueEntry popBest();
    // Moves the entries whose rank has reached the ceiling at count `now` to `settled`,
    // scored at the ceiling.
    void settle(std::uint64_t now, SettledEntries& settled);
    // Moves every entry to the end of `out`, in no particular order, and leaves the set empty.
    void moveAllTo(std::vector<QueueEntry>& out);

  private:
    // Entries of one rank: `rank` at count `since`. Within a group an entry's score is its
    // age alone; they mostly arrive youngest last, which the set takes at O(1).
    struct Group {
        std::uint32_t rank;
        std::uint64_t since;
        SettledEntries entries;
        // The age and order of the group's best entry, kept beside the rank so a hand-out
        // that looks at many groups reads one place per group.
        std::int64_t topAge = 0;
        std::uint64_t topOrder = 0;
        // At least the largest age in this group and every group below it; never lower than
        // the bound of the group below. Left as it is when entries leave.
        std::int64_t ageBound = INT64_MIN;

        void noteTop() {
            const QueueEntry& top = entries.top();
            topAge = top.age;
            topOrder = top.order;
        }
    };

    static std::uint32_t rankAt(const Group& group, std::uint64_t now) {
        constexpr std::uint64_t kCeiling = 2147483647u;
        const std::uint64_t ticks = now - group.since;
        if (ticks >= 31) return static_cast<std::uint32_t>(kCeiling);
        const std::uint64_t grown = static_cast<std::uint64_t>(group.rank) << ticks;
        return static_cast<std::uint32_t>(grown > kCeiling ? kCeiling : grown);
    }
    void dropGroup(std::size_t index);

    // Ordered by rank, lowest first; every rank below the ceiling.
    std::deque<Group> groups_;
    // Emptied entry sets kept for new groups, with their room.
    std::vector<SettledEntries> spare_;
    std::size_t size_ = 0;
    std::size_t bestGroup_ = 0;
};

}  // namespace pndk::concurrent
