// The sorted lookups over a section's PID map against a walk over every entry in map order:
// maps out of order, with repeated elements, offsets and PIDs, and maps that grow between
// lookups all give the entry the walk gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "dbwrite/PIDMapIndex.h"

namespace {

using qzsdk::ElementID;
using qzsdk::PIDMapEntry;
using qzsdk::PIDMapIndex;

// The walk the index replaces: the last entry starting at or before the key, the later on a tie.
PIDMapEntry const* walkOffset(std::vector<PIDMapEntry> const& entries, ElementID element,
                              std::uint32_t offset) {
    PIDMapEntry const* best = nullptr;
    for (PIDMapEntry const& entry : entries) {
        if (entry.elementId == element && entry.offset <= offset &&
            (!best || entry.offset >= best->offset)) {
            best = &entry;
        }
    }
    return best;
}

PIDMapEntry const* walkPid(std::vector<PIDMapEntry> const& entries, std::uint32_t pid) {
    PIDMapEntry const* best = nullptr;
    for (PIDMapEntry const& entry : entries) {
        if (entry.pid <= pid && (!best || entry.pid >= best->pid)) best = &entry;
    }
    return best;
}

// Every key from 0 to a little past the largest in the map answers the walk's entry (the same
// entry, not only an equal one).
void expectSameAsWalk(std::vector<PIDMapEntry> const& entries, PIDMapIndex& index) {
    std::uint32_t maxPid = 0, maxOffset = 0;
    ElementID maxElement = 0;
    for (PIDMapEntry const& e : entries) {
        maxPid = std::max(maxPid, e.pid);
        maxOffset = std::max(maxOffset, e.offset);
        maxElement = std::max(maxElement, e.elementId);
    }
    for (std::uint32_t pid = 0; pid <= maxPid + 2; ++pid) {
        EXPECT_EQ(index.entryAtPid(entries, pid), walkPid(entries, pid)) << "pid " << pid;
    }
    for (ElementID element = 0; element <= maxElement + 1; ++element) {
        for (std::uint32_t offset = 0; offset <= maxOffset + 2; ++offset) {
            EXPECT_EQ(index.entryAtOffset(entries, element, offset),
                      walkOffset(entries, element, offset))
                << "element " << element << " offset " << offset;
        }
    }
}

TEST(PIDMapIndex, AnswersAsTheWalkOverEveryEntry) {
    struct Case {
        char const* name;
        std::vector<PIDMapEntry> entries;
    } const cases[] = {
        {"empty", {}},
        {"in order", {{1, 10, 0}, {5, 11, 0}, {9, 10, 4}, {12, 12, 0}}},
        {"out of order", {{9, 10, 4}, {1, 10, 0}, {12, 12, 0}, {5, 11, 0}}},
        {"repeated pids", {{1, 10, 0}, {5, 11, 0}, {5, 12, 0}, {5, 13, 2}, {8, 10, 3}}},
        {"repeated element offsets", {{1, 10, 0}, {4, 10, 0}, {7, 10, 2}, {9, 10, 2}}},
        {"whole duplicates", {{3, 10, 1}, {3, 10, 1}, {1, 11, 0}, {3, 10, 1}}},
        {"element zero", {{1, 0, 0}, {2, 0, 5}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        PIDMapIndex index;
        expectSameAsWalk(c.entries, index);
    }
}

TEST(PIDMapIndex, AGrowingMapIsSortedAgain) {
    std::vector<PIDMapEntry> entries{{5, 10, 0}, {1, 11, 0}};
    PIDMapIndex index;
    expectSameAsWalk(entries, index);
    entries.push_back({3, 10, 0});  // ties the first entry's element and offset
    entries.push_back({0, 12, 7});
    expectSameAsWalk(entries, index);
    entries.reserve(1000);  // moved storage: answers point into the map as it is now
    entries.push_back({2, 11, 1});
    expectSameAsWalk(entries, index);
}

TEST(PIDMapIndex, RandomMapsAnswerAsTheWalk) {
    std::mt19937 random(88);
    std::uniform_int_distribution<std::uint32_t> small(0, 12);
    for (int round = 0; round < 40; ++round) {
        std::vector<PIDMapEntry> entries(small(random) * 3);
        for (PIDMapEntry& e : entries) e = {small(random) * 2, small(random) % 5, small(random)};
        PIDMapIndex index;
        expectSameAsWalk(entries, index);
    }
}

}  // namespace
