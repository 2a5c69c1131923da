// Queues (capacity, time-outs, cancelling) and memory pools (block choice, exhaustion, frees).
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "syslogcap.h"
#include "wanmodem/mempool.h"
#include "wanmodem/vqueue.h"

namespace {

// Exercises the queue and the memory pool directly, without a modem. The queue tests use a single
// thread and check the status codes, the order and the waiting. A pool answers a failed request
// with a null pointer, and a refused free returns nothing, so these tests also search the captured
// log for the reason. The log is cleared first, so that a match, or the lack of one, belongs to
// the calls under test.
bool poolLogged(const char* needle) {
    for (const std::string& t : syslogcap::texts()) {
        if (t.find(needle) != std::string::npos) return true;
    }
    return false;
}

TEST(Queue, CapacityOrderAndSizes) {
    vqueue* q = q_create(5, 10);
    ASSERT_NE(q, nullptr);
    // The element size 5 is rounded up to 8. The count is the capacity: it is already 10 while the
    // queue is empty.
    EXPECT_EQ(q_element_size(q), 8u);
    EXPECT_EQ(q_num_elements(q), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(q_add(q, &i, sizeof i), Q_OK);
    int extra = 99;
    EXPECT_EQ(q_add(q, &extra, sizeof extra), Q_FULL);
    int got = -1;
    EXPECT_EQ(q_get(q, &got, sizeof got, 0), Q_OK);
    EXPECT_EQ(got, 0);
    // Taking one element frees one slot, so the value refused a moment ago now fits and must come
    // out last, after 1 to 9.
    EXPECT_EQ(q_add(q, &extra, sizeof extra), Q_OK);
    for (int i = 1; i < 10; ++i) {
        ASSERT_EQ(q_get(q, &got, sizeof got, 0), Q_OK);
        EXPECT_EQ(got, i);
    }
    ASSERT_EQ(q_get(q, &got, sizeof got, 0), Q_OK);
    EXPECT_EQ(got, 99);
    q_destroy(q);
    EXPECT_EQ(q_create(0, 4), nullptr);
    EXPECT_EQ(q_create(4, 0), nullptr);
    EXPECT_EQ(q_num_elements(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(q_add(nullptr, &got, 4), Q_NULL);
}

TEST(Queue, TimeOutsAndCancel) {
    vqueue* q = q_create(4, 2);
    int v = 0;
    // A wait of 0 returns at once with Q_EMPTY, while a wait that runs out gives Q_TIMEOUT. The
    // size 0 used in this test still moves the whole value, as the 1 read below shows.
    EXPECT_EQ(q_get(q, &v, 0, 0), Q_EMPTY);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(q_get(q, &v, 0, 1), Q_TIMEOUT);
    // The queue waits on the monotonic clock: never less than the second asked for.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    int one = 1;
    q_add(q, &one, 0);
    q_cancel(q);
    EXPECT_EQ(q_get(q, &v, 0, -1), Q_OK);  // queued elements survive the cancel
    EXPECT_EQ(v, 1);
    // The cancel shows only once the queue is empty, and it ends even a get with a wait of -1.
    EXPECT_EQ(q_get(q, &v, 0, -1), Q_CANCELLED);
    q_destroy(q);
}

// Each entry is a block size and a number of blocks; the zero entry ends the table.
const mempool_def kDefs[] = {{64, 15}, {128, 5}, {256, 5}, {0, 0}};

TEST(MemPool, BlockChoiceExhaustionAndAlignment) {
    mempool* pool = mempool_create(kDefs, 1);
    ASSERT_NE(pool, nullptr);
    syslogcap::clear();
    void* blocks[5];
    for (void*& b : blocks) {
        // 65 does not fit a 64-byte block, so the next size is used, and five requests empty that
        // group.
        b = mempool_alloc(pool, 65);  // takes 128-byte blocks
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % alignof(max_align_t), 0u);
    }
    EXPECT_EQ(mempool_alloc(pool, 100), nullptr);  // larger groups are not tried
    EXPECT_TRUE(poolLogged("no free blocks available"));
    // This proves that the 256-byte group had free blocks when the request for 100 was turned
    // down.
    EXPECT_NE(mempool_alloc(pool, 256), nullptr);
    EXPECT_EQ(mempool_alloc(pool, 257), nullptr);
    EXPECT_TRUE(poolLogged("no blocks in pool big enough"));
    EXPECT_EQ(mempool_alloc(pool, 0), nullptr);
    mempool_free(pool, blocks[0]);
    // The other four blocks are still held, so the one just freed is the only 128-byte block that
    // can come back.
    EXPECT_EQ(mempool_alloc(pool, 128), blocks[0]);
    mempool_destroy(pool);
}

TEST(MemPool, DoubleFreeIsRefused) {
    mempool* pool = mempool_create(kDefs, 0);
    void* a = mempool_alloc(pool, 10);
    void* b = mempool_alloc(pool, 10);
    syslogcap::clear();
    mempool_free(pool, a);
    EXPECT_FALSE(poolLogged("freeing unallocated block"));
    mempool_free(pool, a);
    EXPECT_TRUE(poolLogged("freeing unallocated block"));
    // The refused free did not corrupt the free list: a and then the rest come back once.
    EXPECT_EQ(mempool_alloc(pool, 10), a);
    // Had the second free linked the block again, this request would get the same memory as the
    // one before and two owners would share it.
    EXPECT_NE(mempool_alloc(pool, 10), a);
    mempool_free(pool, b);
    EXPECT_EQ(mempool_create(nullptr, 0), nullptr);
    mempool_destroy(pool);
}

}  // namespace
