// The waiting entries of a task queue whose ranks double at every hand-out.
#include "concurrent/DoublingEntries.h"

#include <algorithm>
#include <utility>

#include "concurrent/SubmittedTask.h"

namespace pndk::concurrent {
namespace {

constexpr std::uint32_t kCeiling = SubmittedTask::HIGHEST_CURRENT_RANK_VALUE;

}  // namespace

void DoublingEntries::push(QueueEntry entry, std::uint32_t rank, std::uint64_t now) {
    ++size_;
    // Ranks only double, so the groups keep their order; new entries mostly have the lowest.
    const auto at = std::partition_point(groups_.begin(), groups_.end(),
                                         [&](const Group& g) { return rankAt(g, now) < rank; });
    std::deque<Group>::iterator group;
    if (at != groups_.end() && rankAt(*at, now) == rank) {
        group = at;
    } else {
        Group fresh{rank, now, {}};
        if (!spare_.empty()) {
            fresh.entries = std::move(spare_.back());
            spare_.pop_back();
        }
        group = at == groups_.begin() ? (groups_.push_front(std::move(fresh)), groups_.begin())
                                      : groups_.insert(at, std::move(fresh));
    }
    // One rank throughout the group: the age alone orders it.
    const std::int64_t age = entry.age;
    entry.score = age;
    group->entries.push(std::move(entry));
    group->noteTop();
    // The bounds from this group up cover the new age. New entries are mostly the youngest,
    // so this usually stops at once.
    if (group != groups_.begin()) {
        group->ageBound = std::max(group->ageBound, (group - 1)->ageBound);
    }
    for (auto it = group; it != groups_.end() && it->ageBound < age; ++it) it->ageBound = age;
}

const QueueEntry* DoublingEntries::best(std::uint64_t now, std::int64_t& score) {
    const Group* found = nullptr;
    std::uint64_t foundOrder = 0;
    std::size_t i = groups_.size();
    for (auto it = groups_.rbegin(); it != groups_.rend(); ++it) {
        --i;
        const Group& group = *it;
        const std::int64_t rank = rankAt(group, now);
        // No entry here or below can reach the best score: not even the oldest one.
        if (found != nullptr && rank + group.ageBound < score) break;
        const std::int64_t candidate = rank + group.topAge;
        if (found == nullptr || candidate > score ||
            (candidate == score && group.topOrder > foundOrder)) {
            found = &group;
            foundOrder = group.topOrder;
            score = candidate;
            bestGroup_ = i;
        }
    }
    return found == nullptr ? nullptr : &found->entries.top();
}

QueueEntry DoublingEntries::popBest() {
    Group& group = groups_[bestGroup_];
    QueueEntry taken = group.entries.pop();
    if (group.entries.empty()) {
        dropGroup(bestGroup_);
    } else {
        group.noteTop();
    }
    --size_;
    return taken;
}

void DoublingEntries::dropGroup(std::size_t index) {
    spare_.push_back(std::move(groups_[index].entries));
    if (index + 1 == groups_.size()) {
        groups_.pop_back();
    } else if (index == 0) {
        groups_.pop_front();
    } else {
        groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void DoublingEntries::settle(std::uint64_t now, SettledEntries& settled) {
    while (!groups_.empty() && rankAt(groups_.back(), now) == kCeiling) {
        Group& group = groups_.back();
        // Oldest first: they join the settled run in order.
        while (!group.entries.empty()) {
            QueueEntry entry = group.entries.pop();
            entry.rank = kCeiling;
            entry.score = static_cast<std::int64_t>(kCeiling) + entry.age;
            settled.push(std::move(entry));
            --size_;
        }
        dropGroup(groups_.size() - 1);
    }
}

void DoublingEntries::moveAllTo(std::vector<QueueEntry>& out) {
    for (Group& group : groups_) {
        group.entries.moveAllTo(out);
        spare_.push_back(std::move(group.entries));
    }
    groups_.clear();
    size_ = 0;
}

}  // namespace pndk::concurrent
