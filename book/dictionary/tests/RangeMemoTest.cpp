// The flat table of looked-up entries' pids: what it keeps, overwrites, and lets go of when full.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

#include "RangeMemo.h"

namespace {

using QZDictionary::RangeMemo;

// The pids of an entry as the tests keep them: a function of the entry and of a round.
uint32_t startOf(qzsdk::SymbolID entry, int round) {
    return entry * 10 + static_cast<uint32_t>(round);
}
uint32_t endOf(qzsdk::SymbolID entry, int round) {
    return entry * 10 + 5 + static_cast<uint32_t>(round);
}

TEST(RangeMemoTest, KeepsWhatItWasGivenAndFindsNothingElse) {
    RangeMemo memo(8);
    uint32_t start = 1;
    uint32_t end = 2;
    EXPECT_FALSE(memo.find(7, start, end));  // nothing kept yet
    EXPECT_EQ(start, 1u);
    memo.keep(7, 70, 75);
    memo.keep(0, 1, 2);  // entry 0 names nothing and is not kept
    EXPECT_EQ(memo.size(), 1u);
    EXPECT_FALSE(memo.find(0, start, end));
    EXPECT_FALSE(memo.find(8, start, end));
    ASSERT_TRUE(memo.find(7, start, end));
    EXPECT_EQ(start, 70u);
    EXPECT_EQ(end, 75u);
    // Kept again: the new pids, still one entry.
    memo.keep(7, 71, 76);
    EXPECT_EQ(memo.size(), 1u);
    ASSERT_TRUE(memo.find(7, start, end));
    EXPECT_EQ(start, 71u);
    EXPECT_EQ(end, 76u);
}

// Entries numbered in turn, entries far apart and random ones: each found with its own pids
// up to the capacity, whatever slots their numbers fall into.
TEST(RangeMemoTest, EveryKeptEntryIsFoundUpToTheCapacity) {
    std::mt19937 random(3);
    std::uniform_int_distribution<qzsdk::SymbolID> any(1, 0xFFFFFFFFu);
    for (const std::size_t capacity : {1u, 2u, 3u, 100u, 1024u}) {
        for (int kind = 0; kind < 3; ++kind) {
            RangeMemo memo(capacity);
            std::map<qzsdk::SymbolID, int> kept;
            for (std::size_t i = 0; kept.size() < capacity; ++i) {
                const qzsdk::SymbolID entry = kind == 0 ? static_cast<qzsdk::SymbolID>(i + 1)
                                              : kind == 1
                                                  ? static_cast<qzsdk::SymbolID>((i + 1) << 20)
                                                  : any(random);
                memo.keep(entry, startOf(entry, 0), endOf(entry, 0));
                kept.emplace(entry, 0);
            }
            EXPECT_EQ(memo.size(), capacity);
            for (const auto& [entry, round] : kept) {
                uint32_t start = 0;
                uint32_t end = 0;
                ASSERT_TRUE(memo.find(entry, start, end))
                    << capacity << " " << kind << " " << entry;
                EXPECT_EQ(start, startOf(entry, round));
                EXPECT_EQ(end, endOf(entry, round));
            }
        }
    }
}

// A new entry past the capacity starts the table afresh: only it is kept then. An entry kept
// again when the table is full takes no new room.
TEST(RangeMemoTest, StartsAfreshWhenFull) {
    RangeMemo memo(4);
    for (qzsdk::SymbolID entry = 1; entry <= 4; ++entry)
        memo.keep(entry, startOf(entry, 0), endOf(entry, 0));
    memo.keep(2, startOf(2, 1), endOf(2, 1));
    EXPECT_EQ(memo.size(), 4u);
    uint32_t start = 0;
    uint32_t end = 0;
    ASSERT_TRUE(memo.find(2, start, end));
    EXPECT_EQ(start, startOf(2, 1));
    memo.keep(9, startOf(9, 0), endOf(9, 0));
    EXPECT_EQ(memo.size(), 1u);
    for (qzsdk::SymbolID entry = 1; entry <= 4; ++entry)
        EXPECT_FALSE(memo.find(entry, start, end)) << entry;
    ASSERT_TRUE(memo.find(9, start, end));
    EXPECT_EQ(start, startOf(9, 0));
    EXPECT_EQ(end, endOf(9, 0));
}

}  // namespace
