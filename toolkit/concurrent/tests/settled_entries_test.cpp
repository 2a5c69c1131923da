// The ordered store of settled queue entries against a plain sort on random workloads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "concurrent/SettledEntries.h"

using pndk::concurrent::QueueEntry;
using pndk::concurrent::ranksBefore;
using pndk::concurrent::SettledEntries;

namespace {

// The reference: every entry in a vector, the best found by a full scan.
struct Reference {
    std::vector<QueueEntry> entries;

    std::size_t best() const {
        std::size_t best = 0;
        for (std::size_t i = 1; i < entries.size(); ++i) {
            if (ranksBefore(entries[best], entries[i])) best = i;
        }
        return best;
    }
};

struct SettledEntriesWorkload {
    const char* name;
    // Chance in 100 that a new score continues the falling run instead of being random.
    int falling;
    // Range of random scores; a narrow one makes many ties.
    std::int64_t scoreRange;
    int pushesPerPop;
};

TEST(SettledEntries, HandsOutInTheOrderOfAFullScan) {
    const SettledEntriesWorkload workloads[] = {
        {"random scores", 0, 1000000, 2}, {"falling runs with interruptions", 90, 1000000, 2},
        {"only ties", 0, 1, 2},           {"few scores, drains often", 30, 4, 1},
        {"one falling run", 100, 1, 3},
    };
    for (const SettledEntriesWorkload& w : workloads) {
        SCOPED_TRACE(w.name);
        std::mt19937_64 random(7);
        SettledEntries settled;
        Reference reference;
        std::uint64_t order = 0;
        std::int64_t falling = 1 << 30;
        for (int step = 0; step < 4000; ++step) {
            const int action = static_cast<int>(random() % (w.pushesPerPop + 1));
            if (action > 0 || reference.entries.empty()) {
                std::int64_t score;
                if (static_cast<int>(random() % 100) < w.falling) {
                    falling -= static_cast<std::int64_t>(random() % 3);  // ties included
                    score = falling;
                } else {
                    score = static_cast<std::int64_t>(random() % w.scoreRange) + (1 << 29);
                }
                const QueueEntry entry{score, order++, nullptr};
                settled.push(entry);
                reference.entries.push_back(entry);
            } else if (random() % 16 == 0) {
                // Drop every entry with an odd order, as a queue drops a duplicate submission.
                settled.removeIf([](const QueueEntry& e) { return e.order % 2 == 1; });
                std::erase_if(reference.entries,
                              [](const QueueEntry& e) { return e.order % 2 == 1; });
            } else {
                const std::size_t best = reference.best();
                ASSERT_FALSE(settled.empty());
                EXPECT_EQ(settled.top().order, reference.entries[best].order);
                const QueueEntry popped = settled.pop();
                ASSERT_EQ(popped.order, reference.entries[best].order) << "step " << step;
                reference.entries.erase(reference.entries.begin() +
                                        static_cast<std::ptrdiff_t>(best));
            }
            ASSERT_EQ(settled.size(), reference.entries.size());
        }
        while (!reference.entries.empty()) {
            const std::size_t best = reference.best();
            ASSERT_EQ(settled.pop().order, reference.entries[best].order);
            reference.entries.erase(reference.entries.begin() + static_cast<std::ptrdiff_t>(best));
        }
        EXPECT_TRUE(settled.empty());
    }
}

TEST(SettledEntries, MoveAllToTakesEveryEntryAndLeavesItEmpty) {
    SettledEntries settled;
    // Falling scores fill the run, rising ones the heap.
    for (std::uint64_t i = 0; i < 40; ++i) {
        settled.push(QueueEntry{
            i % 2 == 0 ? 1000 - static_cast<std::int64_t>(i) : static_cast<std::int64_t>(i), i,
            nullptr});
    }
    std::vector<QueueEntry> all{QueueEntry{0, 999, nullptr}};
    settled.moveAllTo(all);
    EXPECT_TRUE(settled.empty());
    ASSERT_EQ(all.size(), 41u);
    std::vector<std::uint64_t> orders;
    for (const auto& e : all) orders.push_back(e.order);
    std::sort(orders.begin(), orders.end());
    for (std::uint64_t i = 0; i < 40; ++i) EXPECT_EQ(orders[i], i);
    // Usable again afterwards.
    settled.push(QueueEntry{5, 100, nullptr});
    settled.push(QueueEntry{7, 101, nullptr});
    EXPECT_EQ(settled.pop().order, 101u);
    EXPECT_EQ(settled.pop().order, 100u);
}

}  // namespace
