// Owners, blocks and the page pool.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ion_alloc.h"

namespace {

// Drives the allocator through owners, the blocks behind them and the global page list they share.
// An owner lives in its first block; once that is full, further requests go to blocks on its
// chain, and freeing the owner gives up all of them at once. Ordinary pages then go to the free
// list up to its limit, oversized blocks do not. Because the page list outlives a single test,
// each test starts by releasing it, directly or through the fixture.
constexpr int32_t kPage = 10240;
constexpr int32_t kHeader = ION_ALLOC_BLOCK_HEADER_SIZE;
// What one page can hand out after its own header; a request one byte larger no longer fits a
// page.
constexpr int32_t kPageData = kPage - kHeader;

// The owner pointer is the first address behind the block header, so stepping back by the header
// size finds the block. This holds only for a pointer from _ion_alloc_owner, not for later
// allocations.
_ion_block* first_block(void* owner) {
    return reinterpret_cast<_ion_block*>(static_cast<uint8_t*>(owner) - kHeader);
}

class PagePool : public ::testing::Test {
  protected:
    void SetUp() override {
        // Release must come first: initialising a pool that is already set up changes nothing, so
        // a page size left by an earlier test would stay in force.
        ion_release_page_pool();
        ion_initialize_page_pool(kPage, 4);
    }
    void TearDown() override { ion_release_page_pool(); }
};

TEST(PagePoolInit, SmallSizeBecomesHeaderSizeAndSecondCallKeepsFirst) {
    ion_release_page_pool();
    // 10 bytes could not even hold the block header, so the size is raised to the header size; the
    // negative size below ends the same way.
    ion_initialize_page_pool(10, 4);
    EXPECT_EQ(g_ion_alloc_page_list.page_size, kHeader);
    ion_initialize_page_pool(4096, 9);
    EXPECT_EQ(g_ion_alloc_page_list.page_size, kHeader);
    EXPECT_EQ(g_ion_alloc_page_list.free_page_limit, 4);
    ion_release_page_pool();
    // -1 marks the pool as not set up, which is what lets the next initialise call take effect.
    EXPECT_EQ(g_ion_alloc_page_list.page_size, -1);
    ion_initialize_page_pool(-5, 2);
    EXPECT_EQ(g_ion_alloc_page_list.page_size, kHeader);
    ion_release_page_pool();
}

TEST(PagePoolInit, FirstOwnerInitialisesDefaults) {
    ion_release_page_pool();
    void* owner = _ion_alloc_owner(16);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(g_ion_alloc_page_list.page_size, ION_DEFAULT_PAGE_SIZE);
    EXPECT_EQ(g_ion_alloc_page_list.free_page_limit, ION_DEFAULT_FREE_PAGE_LIMIT);
    _ion_free_owner(owner);
    ion_release_page_pool();
}

TEST_F(PagePool, AllocationsAreZeroedAlignedAndDistinct) {
    void* owner = _ion_alloc_owner(3);
    ASSERT_NE(owner, nullptr);
    std::vector<uint8_t*> seen;
    for (int32_t size : {1, 7, 8, 13, 100, 0, 4000}) {
        auto* p = static_cast<uint8_t*>(_ion_alloc_with_owner(owner, size));
        ASSERT_NE(p, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % ION_ALLOC_ALIGNMENT, 0u) << size;
        for (int32_t i = 0; i < size; i++) ASSERT_EQ(p[i], 0) << size;
        // Dirtying each allocation makes the zero check of the next one fail if the two overlap.
        std::memset(p, 0xAB, static_cast<size_t>(size));
        seen.push_back(p);
    }
    _ion_free_owner(owner);
}

TEST_F(PagePool, RejectsNegativeAndOverflowingSizes) {
    void* owner = _ion_alloc_owner(8);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(_ion_alloc_with_owner(owner, -1), nullptr);
    // Adding the block header to a size this close to INT32_MAX would overflow int32, so the
    // request must be refused before the sum is used.
    EXPECT_EQ(_ion_alloc_with_owner(owner, INT32_MAX), nullptr);
    EXPECT_EQ(_ion_alloc_with_owner(nullptr, 8), nullptr);
    EXPECT_EQ(_ion_alloc_owner(-4), nullptr);
    EXPECT_EQ(_ion_alloc_block(INT32_MAX - 4), nullptr);
    _ion_free_owner(owner);
}

struct BlockCase {
    const char* name;
    int32_t size;
    bool oversized;
};

class BlockSize : public PagePool, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BlockSize, FullOwnerGetsPageOrOversizedBlock) {
    const BlockCase& c = GetParam();
    void* owner = _ion_alloc_owner(kPageData);  // fills the first page exactly
    ASSERT_NE(owner, nullptr);
    _ion_block* first = first_block(owner);
    ASSERT_EQ(first->position, first->limit);
    ASSERT_NE(_ion_alloc_with_owner(owner, c.size), nullptr);
    ASSERT_NE(first->chain, nullptr);
    // An oversized request gets a block of exactly its size plus the header: kPageData + 8 gives
    // 10248 bytes. Anything that fits, even 8 bytes, takes a whole page of 10240.
    EXPECT_EQ(first->chain->size, c.oversized ? c.size + kHeader : kPage);
    _ion_free_owner(owner);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlockSize,
                         ::testing::Values(BlockCase{"fits_page", kPageData, false},
                                           BlockCase{"one_more_word", kPageData + 8, true},
                                           BlockCase{"small", 8, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PagePool, ChainKeepsPartlyUsedPageFirst) {
    void* owner = _ion_alloc_owner(kPageData);
    _ion_block* first = first_block(owner);
    ASSERT_NE(_ion_alloc_with_owner(owner, kPageData), nullptr);  // chain page 1, now full
    _ion_block* page1 = first->chain;
    ASSERT_NE(_ion_alloc_with_owner(owner, 64), nullptr);  // a new page at the head
    _ion_block* page2 = first->chain;
    EXPECT_NE(page2, page1);
    EXPECT_EQ(page2->next, page1);
    EXPECT_EQ(page2->size, kPage);

    // Putting the large block behind the head keeps the free room of page2 reachable, since small
    // requests look at the head of the chain.
    ASSERT_NE(_ion_alloc_with_owner(owner, 50000), nullptr);  // oversized: second in the chain
    EXPECT_EQ(first->chain, page2);
    ASSERT_NE(page2->next, nullptr);
    EXPECT_EQ(page2->next->size, 50000 + kHeader);
    EXPECT_EQ(page2->next->next, page1);

    uint8_t* before = page2->position;
    auto* small = static_cast<uint8_t*>(_ion_alloc_with_owner(owner, 16));
    EXPECT_EQ(small, before);  // still taken from the page at the head
    _ion_free_owner(owner);
}

TEST_F(PagePool, FreeListKeepsAtMostTheLimit) {
    std::vector<void*> owners;
    for (int i = 0; i < 6; i++) owners.push_back(_ion_alloc_owner(16));
    EXPECT_EQ(g_ion_alloc_page_list.free_page_count, 0);
    for (void* o : owners) _ion_free_owner(o);
    // Each of the six owners held one page; four pages stay on the list and the other two are
    // given up.
    EXPECT_EQ(g_ion_alloc_page_list.free_page_count, 4);
    // Pages on the free list are reused before the heap is asked.
    void* again = _ion_alloc_owner(16);
    EXPECT_EQ(g_ion_alloc_page_list.free_page_count, 3);
    _ion_free_owner(again);
    EXPECT_EQ(g_ion_alloc_page_list.free_page_count, 4);
    ion_release_page_pool();
    EXPECT_EQ(g_ion_alloc_page_list.free_page_count, 0);
    // Releasing empties the list but leaves the limit as it was set.
    EXPECT_EQ(g_ion_alloc_page_list.free_page_limit, 4);
}

TEST_F(PagePool, OversizedBlocksNeverEnterTheFreeList) {
    void* owner = _ion_alloc_owner(kPage * 3);
    ASSERT_NE(owner, nullptr);
    // 30720 bytes exceed a page, so the owner's very first block is already oversized.
    EXPECT_EQ(first_block(owner)->size, kPage * 3 + kHeader);
    _ion_free_owner(owner);
    EXPECT_EQ(g_ion_alloc_page_list.free_page_count, 0);
}

TEST_F(PagePool, ReallocCopiesOnlyWhatFits) {
    void* owner = _ion_alloc_owner(8);
    auto* old = static_cast<uint8_t*>(_ion_alloc_with_owner(owner, 32));
    for (int i = 0; i < 32; i++) old[i] = static_cast<uint8_t>(i + 1);
    auto* grown = static_cast<uint8_t*>(_ion_realloc_with_owner(owner, 64, old, 32));
    ASSERT_NE(grown, nullptr);
    // The old memory is still readable here because it belongs to the owner until the owner is
    // freed.
    EXPECT_EQ(std::memcmp(grown, old, 32), 0);
    EXPECT_EQ(grown[32], 0);
    // An old length above the new size never writes past the new memory.
    auto* shrunk = static_cast<uint8_t*>(_ion_realloc_with_owner(owner, 4, old, 32));
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(std::memcmp(shrunk, old, 4), 0);
    _ion_free_owner(owner);
}

}  // namespace
