// Owners and the process-wide page pool.
#include "ion_alloc.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

extern "C" {
// A page_size of -1 marks the pool as not initialised. The limit of 16 given here is replaced when
// ion_initialize_page_pool sets the size.
_ion_alloc_page_list g_ion_alloc_page_list = {-1, 0, 16, nullptr};
}

namespace {

// 0 means free, 1 means held.
std::atomic<int> g_pool_lock{0};

// Spin lock around the pool's fields; held only for a few instructions.
class PoolLock {
  public:
    PoolLock() {
        int expected = 0;
        while (!g_pool_lock.compare_exchange_weak(expected, 1, std::memory_order_acq_rel)) {
            // A failed exchange stores the value it saw in expected. Without the reset the next
            // try would swap 1 for 1 and count a held lock as taken.
            expected = 0;
        }
    }
    ~PoolLock() { g_pool_lock.store(0, std::memory_order_release); }
    // A copy would release the lock a second time in its destructor.
    PoolLock(const PoolLock&) = delete;
    PoolLock& operator=(const PoolLock&) = delete;
};

constexpr int64_t kAlign = ION_ALLOC_ALIGNMENT;
constexpr int64_t kHeader = ION_ALLOC_BLOCK_HEADER_SIZE;

// Rounds up to the allocation alignment; -1 when the size is negative or overflows.
int64_t aligned_size(int32_t size) {
    if (size < 0) return -1;
    // The sum is made in 64 bits so that it cannot wrap. 13 becomes 16 and 0 stays 0, while
    // INT32_MAX would round to 2^31 and is refused.
    int64_t rounded = (static_cast<int64_t>(size) + kAlign - 1) & ~(kAlign - 1);
    return rounded > INT32_MAX ? -1 : rounded;
}

// Accepts null, so that an owner whose chain is still empty needs no test of its own. A request
// that fills the block exactly fits.
bool has_room(const _ion_block* block, int64_t size) {
    return block != nullptr && block->limit - block->position >= size;
}

// Hands out the next `size` bytes of the block, zeroed unless the caller fills them itself.
void* take(_ion_block* block, int64_t size, bool clear = true) {
    // There is no bounds check here: the block must have room, either tested with has_room or
    // because it was just made for this size.
    uint8_t* p = block->position;
    block->position += size;
    if (clear) std::memset(p, 0, static_cast<size_t>(size));
    return p;
}

// An owner is the first allocation in its first block, so the block's header lies directly in
// front of it. This holds only for pointers that came from _ion_alloc_owner.
_ion_block* first_block_of(void* owner) {
    return reinterpret_cast<_ion_block*>(static_cast<uint8_t*>(owner) - kHeader);
}

void set_up_block(_ion_block* block, int32_t size) {
    block->size = size;
    block->next = nullptr;
    block->chain = nullptr;
    block->position = reinterpret_cast<uint8_t*>(block) + kHeader;
    block->limit = reinterpret_cast<uint8_t*>(block) + size;
}

// The lock is dropped before the call because ion_initialize_page_pool takes it itself and the
// spin lock is not recursive. If two threads both get this far, the second call finds the size set
// and returns.
void initialize_if_needed() {
    bool initialised;
    {
        PoolLock lock;
        initialised = g_ion_alloc_page_list.page_size != -1;
    }
    if (!initialised) ion_initialize_page_pool(ION_DEFAULT_PAGE_SIZE, ION_DEFAULT_FREE_PAGE_LIMIT);
}

}  // namespace

extern "C" {

void ion_initialize_page_pool(int32_t page_size, int32_t free_page_limit) {
    PoolLock lock;
    // The first caller's settings stand until ion_release_page_pool resets the size; later calls
    // change nothing.
    if (g_ion_alloc_page_list.page_size != -1) return;
    // A page must hold at least its own header; a negative size counts as too small.
    if (page_size < kHeader) page_size = static_cast<int32_t>(kHeader);
    g_ion_alloc_page_list.free_page_limit = free_page_limit;
    g_ion_alloc_page_list.page_size = page_size;
}

// Frees the pages on the free list only. Pages still held by owners stay valid and go to the C
// heap when they are released, unless the pool has been set up again with their size.
void ion_release_page_pool(void) {
    PoolLock lock;
    void* page = g_ion_alloc_page_list.free_list;
    while (page != nullptr) {
        // The link lies inside the page itself, so it must be read before the page is freed.
        void* next = *static_cast<void**>(page);
        std::free(page);
        page = next;
    }
    g_ion_alloc_page_list.free_list = nullptr;
    g_ion_alloc_page_list.free_page_count = 0;
    g_ion_alloc_page_list.page_size = -1;
}

_ion_block* _ion_alloc_page(void) {
    int32_t page_size;
    {
        PoolLock lock;
        page_size = g_ion_alloc_page_list.page_size;
        void* page = g_ion_alloc_page_list.free_list;
        if (page != nullptr) {
            g_ion_alloc_page_list.free_list = *static_cast<void**>(page);
            g_ion_alloc_page_list.free_page_count--;
            auto* block = static_cast<_ion_block*>(page);
            // While the page was on the free list its first word held the link, which overwrote
            // the size field, so the size is set again.
            block->size = page_size;
            return block;
        }
    }
    if (page_size < kHeader) return nullptr;  // the pool is not initialised
    // Called after the lock is released, so that other threads do not spin while malloc works.
    auto* block = static_cast<_ion_block*>(std::malloc(static_cast<size_t>(page_size)));
    if (block != nullptr) block->size = page_size;
    return block;
}

// Returns an empty block with room for at least size bytes. With 0x8000-byte pages and a 40-byte
// header, 32728 bytes still fit a page, while 32736 get a heap block of their own. If the pool is
// not initialised, its -1 is below any need and the block comes from the heap.
_ion_block* _ion_alloc_block(int32_t size) {
    if (size < 0) return nullptr;
    int64_t needed = static_cast<int64_t>(size) + kHeader;
    int32_t page_size;
    {
        PoolLock lock;
        page_size = g_ion_alloc_page_list.page_size;
    }
    _ion_block* block;
    if (needed > page_size) {
        if (needed > INT32_MAX) return nullptr;
        block = static_cast<_ion_block*>(std::malloc(static_cast<size_t>(needed)));
        if (block == nullptr) return nullptr;
        set_up_block(block, static_cast<int32_t>(needed));
    } else {
        block = _ion_alloc_page();
        if (block == nullptr) return nullptr;
        // The limit covers the whole page, not just the size asked for; later small allocations
        // use the rest.
        set_up_block(block, block->size);
    }
    return block;
}

void _ion_release_page(_ion_block* block) {
    if (block == nullptr) return;
    {
        PoolLock lock;
        auto& pool = g_ion_alloc_page_list;
        // Only blocks of exactly the current page size are pages; anything else, and every
        // block once the pool is released, goes back to the C heap.
        bool keep = block->size == pool.page_size &&
                    (pool.free_page_limit == -1 || pool.free_page_count < pool.free_page_limit);
        // The link to the next free page is written over the start of the header, so the block's
        // fields must not be read after this.
        if (keep) {
            *reinterpret_cast<void**>(block) = pool.free_list;
            pool.free_list = block;
            pool.free_page_count++;
            return;
        }
    }
    std::free(block);
}

void _ion_free_block(_ion_block* block) {
    _ion_release_page(block);
}

}  // extern "C"

namespace {

// Looks for room in the owner's first block and then in the head of its chain, and otherwise adds
// a block. Blocks further down are not searched, so what is left in them stays unused until the
// owner is freed.
void* alloc_in_chain(_ion_block* block, int32_t size, bool force_new, bool clear) {
    if (block == nullptr) return nullptr;
    int64_t rounded = aligned_size(size);
    // A size of 0 passes and yields the current position without moving it, so the next allocation
    // may return the same address.
    if (rounded < 0) return nullptr;
    if (!force_new) {
        if (has_room(block, rounded)) return take(block, rounded, clear);
        if (has_room(block->chain, rounded)) return take(block->chain, rounded, clear);
    }
    _ion_block* fresh = _ion_alloc_block(static_cast<int32_t>(rounded));
    if (fresh == nullptr) return nullptr;
    int32_t page_size;
    {
        PoolLock lock;
        page_size = g_ion_alloc_page_list.page_size;
    }
    bool oversized = fresh->size > page_size;
    // An oversized block is filled completely by this one allocation. As the head it would hide
    // the room left in the current page, so it goes second. With an empty chain it does become the
    // head, and the next small allocation that needs a block puts a page in front of it.
    if (oversized && block->chain != nullptr) {
        // Keep the partly used page at the head of the chain for later small allocations.
        fresh->next = block->chain->next;
        block->chain->next = fresh;
    } else {
        fresh->next = block->chain;
        block->chain = fresh;
    }
    return take(fresh, rounded, clear);
}

}  // namespace

extern "C" {

void* _ion_alloc_with_owner_helper(_ion_block* block, int32_t size, int force_new) {
    return alloc_in_chain(block, size, force_new != 0, true);
}

void* _ion_alloc_owner(int32_t size) {
    int64_t rounded = aligned_size(size);
    if (rounded < 0) return nullptr;
    // Must come before the block is made, or the first owner would get a heap block cut to its
    // size instead of a page.
    initialize_if_needed();
    _ion_block* block = _ion_alloc_block(static_cast<int32_t>(rounded));
    if (block == nullptr) return nullptr;
    // This has to be the block's first allocation, since first_block_of finds the header by
    // stepping back from the owner.
    return take(block, rounded);
}

void* _ion_alloc_with_owner(void* owner, int32_t size) {
    if (owner == nullptr) return nullptr;
    return _ion_alloc_with_owner_helper(first_block_of(owner), size, 0);
}

// The bytes may be leftovers from an earlier use of a pooled page.
void* _ion_alloc_with_owner_uncleared(void* owner, int32_t size) {
    if (owner == nullptr) return nullptr;
    return alloc_in_chain(first_block_of(owner), size, false, false);
}

// Allocates anew and copies. Growing 10 bytes to 64 copies 10 and leaves the other 54 zero. The
// old memory stays in place until the owner is freed, so older pointers into it remain valid, also
// when null is returned.
void* _ion_realloc_with_owner(void* owner, int32_t new_size, const void* old, int32_t old_length) {
    void* fresh = _ion_alloc_with_owner(owner, new_size);
    if (fresh == nullptr) return nullptr;
    int32_t keep = old_length < new_size ? old_length : new_size;
    if (old != nullptr && keep > 0) std::memcpy(fresh, old, static_cast<size_t>(keep));
    return fresh;
}

void _ion_free_owner(void* owner) {
    if (owner == nullptr) return;
    _ion_block* first = first_block_of(owner);
    _ion_block* block = first->chain;
    while (block != nullptr) {
        // Read before the block goes, because releasing it frees it or writes the pool's link into
        // it.
        _ion_block* next = block->next;
        _ion_free_block(block);
        block = next;
    }
    // Last, since the first block holds the chain pointer and the owner's own memory.
    _ion_free_block(first);
}

}  // extern "C"
