// Recycled blocks on one thread: every size is usable in full, freed blocks are reused by
// size, and the allocator serves shared objects.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "concurrent/RecycledBlocks.h"

using pndk::concurrent::RecycledBlocks;
using pndk::concurrent::RecyclingAllocator;

namespace {

TEST(RecycledBlocks, EverySizeIsAlignedAndUsableInFull) {
    const std::size_t sizes[] = {0, 1, 63, 64, 65, 200, 511, 512, 513, 4096};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        std::vector<void*> blocks;
        for (int i = 0; i < 100; ++i) {
            void* block = RecycledBlocks::allocate(size);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % RecycledBlocks::kAlignment, 0u);
            std::memset(block, 0xA5, size);
            blocks.push_back(block);
        }
        EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size());
        for (void* block : blocks) RecycledBlocks::deallocate(block, size);
    }
    RecycledBlocks::deallocate(nullptr, 64);
}

TEST(RecycledBlocks, AFreedBlockIsReusedForItsSizeOnly) {
    void* small = RecycledBlocks::allocate(40);
    RecycledBlocks::deallocate(small, 40);
    // Another size does not get it; the same size class does.
    void* larger = RecycledBlocks::allocate(300);
    EXPECT_NE(larger, small);
    void* again = RecycledBlocks::allocate(64);
    EXPECT_EQ(again, small);
    RecycledBlocks::deallocate(again, 64);
    RecycledBlocks::deallocate(larger, 300);
}

struct Tracked {
    explicit Tracked(int& alive) : alive(alive) { ++alive; }
    ~Tracked() { --alive; }
    int& alive;
    char payload[100] = {};
};

TEST(RecyclingAllocator, SharedObjectsAndArraysLiveAndDieAsUsual) {
    int alive = 0;
    {
        auto one = std::allocate_shared<Tracked>(RecyclingAllocator<Tracked>(), alive);
        std::weak_ptr<Tracked> watch = one;
        auto two = std::allocate_shared<Tracked>(RecyclingAllocator<Tracked>(), alive);
        EXPECT_EQ(alive, 2);
        one.reset();
        EXPECT_EQ(alive, 1);
        EXPECT_TRUE(watch.expired());
    }
    EXPECT_EQ(alive, 0);
    // More than one object at a time comes from operator new.
    std::vector<int, RecyclingAllocator<int>> numbers(1000, 7);
    numbers.resize(5000, 9);
    EXPECT_EQ(numbers[999], 7);
    EXPECT_EQ(numbers[4999], 9);
}

}  // namespace
