// Sorted views over a section's PID map entries.
#include "dbwrite/PIDMapIndex.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace qzsdk {

void PIDMapIndex::refreshElements(std::vector<PIDMapEntry> const& entries) {
    // The entry count is the sole test of staleness: changing an entry's element or offset in
    // place does not get the view sorted again.
    if (elementsIndexed_ == entries.size()) return;
    byElement_.resize(entries.size());
    std::iota(byElement_.begin(), byElement_.end(), 0u);
    // Equal keys keep map order, so the last of a run of equals is the later entry.
    std::stable_sort(byElement_.begin(), byElement_.end(),
                     [&entries](std::uint32_t a, std::uint32_t b) {
                         return std::tie(entries[a].elementId, entries[a].offset) <
                                std::tie(entries[b].elementId, entries[b].offset);
                     });
    elementsIndexed_ = entries.size();
}

void PIDMapIndex::refreshPids(std::vector<PIDMapEntry> const& entries) {
    if (pidsIndexed_ == entries.size()) return;
    byPid_.resize(entries.size());
    std::iota(byPid_.begin(), byPid_.end(), 0u);
    auto const pidLess = [&entries](std::uint32_t a, std::uint32_t b) {
        return entries[a].pid < entries[b].pid;
    };
    // Maps are written in PID order: most need no sorting at all.
    if (!std::is_sorted(byPid_.begin(), byPid_.end(), pidLess)) {
        std::stable_sort(byPid_.begin(), byPid_.end(), pidLess);
    }
    pidsIndexed_ = entries.size();
}

PIDMapEntry const* PIDMapIndex::entryAtOffset(std::vector<PIDMapEntry> const& entries,
                                              ElementID element, std::uint32_t offset) {
    refreshElements(entries);
    // upper_bound gives the first entry past the key, so the answer is the one before it. With
    // element 7 starting at offsets 0 and 40, offset 25 lands on the 40 entry and steps back to 0,
    // while offset 40 steps back to the 40 entry itself.
    auto const after = std::upper_bound(
        byElement_.begin(), byElement_.end(), std::tie(element, offset),
        [&entries](std::tuple<ElementID const&, std::uint32_t const&> const& key, std::uint32_t n) {
            return key < std::tie(entries[n].elementId, entries[n].offset);
        });
    if (after == byElement_.begin()) return nullptr;
    PIDMapEntry const& found = entries[*(after - 1)];
    // The entry before may belong to a smaller element: if element 7 first starts at offset 10,
    // offset 5 steps back out of element 7 and the answer is null.
    return found.elementId == element ? &found : nullptr;
}

PIDMapEntry const* PIDMapIndex::entryAtPid(std::vector<PIDMapEntry> const& entries,
                                           std::uint32_t pid) {
    refreshPids(entries);
    // Entry PIDs 1 and 11 answer PID 10 with the first entry and PID 11 with the second; PID 0 has
    // nothing to step back to.
    auto const after = std::upper_bound(
        byPid_.begin(), byPid_.end(), pid,
        [&entries](std::uint32_t key, std::uint32_t n) { return key < entries[n].pid; });
    return after == byPid_.begin() ? nullptr : &entries[*(after - 1)];
}

}  // namespace qzsdk
