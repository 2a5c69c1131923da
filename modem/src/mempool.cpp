// Fixed-block memory pool: one allocation holding the header, the group table and every block.
#include <pthread.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "vlib_log.h"
#include "wanmodem/mempool.h"

namespace mempool_detail {

struct PoolGroup {
    uint32_t block_size;  // defined size rounded up to a multiple of 4
    void* free_head;      // first free block header of the group
};

// Two pointer-sized words in front of every user area.
struct BlockHeader {
    void* link_or_pool;  // next free block while free, the owning pool while allocated
    PoolGroup* group;
};

constexpr size_t kAlign = alignof(max_align_t);
constexpr uint32_t kPoolDumpBit = 0x20;
constexpr size_t kMaxPoolBytes = size_t{1} << 30;

constexpr size_t alignUp(size_t v) {
    return (v + kAlign - 1) / kAlign * kAlign;
}

// Blocks are laid out at max_align_t steps, so every user area is suitably aligned for any type.
size_t blockStride(uint32_t block_size) {
    return alignUp(sizeof(BlockHeader)) + alignUp(block_size);
}

}  // namespace mempool_detail

using mempool_detail::alignUp;
using mempool_detail::BlockHeader;
using mempool_detail::blockStride;
using mempool_detail::kAlign;
using mempool_detail::kMaxPoolBytes;
using mempool_detail::kPoolDumpBit;
using mempool_detail::PoolGroup;

struct mempool {
    int32_t thread_safe;
    pthread_mutex_t mutex;
    int32_t num_groups;
    PoolGroup groups[1];  // num_groups entries
};

namespace {

size_t headerBytes(int32_t groups) {
    return alignUp(offsetof(mempool, groups) + sizeof(PoolGroup) * static_cast<size_t>(groups));
}

class PoolLock {
  public:
    explicit PoolLock(mempool* p) : pool_(p->thread_safe ? p : nullptr) {
        if (pool_) pthread_mutex_lock(&pool_->mutex);
    }
    ~PoolLock() {
        if (pool_) pthread_mutex_unlock(&pool_->mutex);
    }
    PoolLock(const PoolLock&) = delete;
    PoolLock& operator=(const PoolLock&) = delete;

  private:
    mempool* pool_;
};

void dumpPoolLocked(mempool* pool) {
    if (!wanmodem::vlogEnabled(kPoolDumpBit)) return;
    wanmodem::vlogDebug(kPoolDumpBit, "pool %p: %d groups", static_cast<void*>(pool),
                        pool->num_groups);
    for (int32_t g = 0; g < pool->num_groups; ++g) {
        PoolGroup& grp = pool->groups[g];
        wanmodem::vlogDebug(kPoolDumpBit, "group %d at %p: blocksize=%u, free=%p", g,
                            static_cast<void*>(&grp), grp.block_size, grp.free_head);
        for (void* b = grp.free_head; b; b = static_cast<BlockHeader*>(b)->link_or_pool) {
            BlockHeader* h = static_cast<BlockHeader*>(b);
            wanmodem::vlogDebug(kPoolDumpBit, "  block %p: next=%p, group=%p", b, h->link_or_pool,
                                static_cast<void*>(h->group));
        }
    }
}

}  // namespace

extern "C" {

mempool* mempool_create(const mempool_def* defs, int thread_safe) {
    if (!defs) {
        VLOG_E("E vlib:param:defs=%p:bad parameter given to mempool_create\n",
               static_cast<const void*>(defs));
        return nullptr;
    }
    int32_t groups = 0;
    size_t total = 0;
    for (const mempool_def* d = defs; d->block_size != 0; ++d, ++groups) {
        const uint32_t size = (d->block_size + 3u) & ~3u;
        if (d->block_size > 0x7FFFFFF0u || d->block_count > kMaxPoolBytes ||
            blockStride(size) * d->block_count > kMaxPoolBytes - total) {
            VLOG_E("E vlib:nospace:size=%d:no space to allocate pool\n", -1);
            return nullptr;
        }
        total += blockStride(size) * d->block_count;
    }
    total += headerBytes(groups > 0 ? groups : 1);
    void* mem = aligned_alloc(kAlign, alignUp(total));
    if (!mem) {
        VLOG_E("E vlib:nospace:size=%d:no space to allocate pool\n", static_cast<int>(total));
        return nullptr;
    }
    memset(mem, 0, alignUp(total));
    mempool* pool = static_cast<mempool*>(mem);
    pool->thread_safe = thread_safe;
    if (thread_safe) {
        const int err = pthread_mutex_init(&pool->mutex, nullptr);
        if (err != 0) {
            VLOG_E("E vlib:mutexinit:errno=%d:failed to initialize mutex\n", err);
            free(mem);
            return nullptr;
        }
    }
    pool->num_groups = groups;
    uint8_t* cursor = static_cast<uint8_t*>(mem) + headerBytes(groups > 0 ? groups : 1);
    for (int32_t g = 0; g < groups; ++g) {
        PoolGroup& grp = pool->groups[g];
        grp.block_size = (defs[g].block_size + 3u) & ~3u;
        const size_t stride = blockStride(grp.block_size);
        BlockHeader* prev = nullptr;
        for (uint32_t i = 0; i < defs[g].block_count; ++i, cursor += stride) {
            BlockHeader* h = reinterpret_cast<BlockHeader*>(cursor);
            h->group = &grp;
            h->link_or_pool = nullptr;
            if (prev) {
                prev->link_or_pool = h;
            } else {
                grp.free_head = h;
            }
            prev = h;
        }
    }
    return pool;
}

void* mempool_alloc(mempool* pool, int32_t size) {
    if (!pool || size <= 0) {
        VLOG_E("E vlib:param:pool=%p,size=%d:bad parameters given to mempool_alloc\n",
               static_cast<void*>(pool), size);
        return nullptr;
    }
    PoolLock lock(pool);
    PoolGroup* grp = nullptr;
    for (int32_t g = 0; g < pool->num_groups && !grp; ++g) {
        if (pool->groups[g].block_size >= static_cast<uint32_t>(size)) grp = &pool->groups[g];
    }
    if (!grp) {
        VLOG_E("E vlib:toobig:pool=%p,size=%d:no blocks in pool big enough\n",
               static_cast<void*>(pool), size);
        return nullptr;
    }
    if (!grp->free_head) {
        VLOG_E("E vlib:nofree:pool=%p,size=%d,blocksize=%d:no free blocks available\n",
               static_cast<void*>(pool), size, static_cast<int>(grp->block_size));
        return nullptr;
    }
    BlockHeader* h = static_cast<BlockHeader*>(grp->free_head);
    grp->free_head = h->link_or_pool;
    h->link_or_pool = pool;
    dumpPoolLocked(pool);
    return reinterpret_cast<uint8_t*>(h) + alignUp(sizeof(BlockHeader));
}

void mempool_free(mempool* pool, void* ptr) {
    if (!pool || !ptr) {
        VLOG_E("E vlib:param:pool=%p,chunk=%p:bad parameters given to mempool_free\n",
               static_cast<void*>(pool), ptr);
        return;
    }
    PoolLock lock(pool);
    BlockHeader* h =
        reinterpret_cast<BlockHeader*>(static_cast<uint8_t*>(ptr) - alignUp(sizeof(BlockHeader)));
    if (h->link_or_pool != pool) {
        VLOG_E("E vlib:unalloc:pool=%p,chunk=%p:freeing unallocated block\n",
               static_cast<void*>(pool), ptr);
        return;
    }
    h->link_or_pool = h->group->free_head;
    h->group->free_head = h;
    dumpPoolLocked(pool);
}

void mempool_destroy(mempool* pool) {
    if (!pool) {
        VLOG_E("E vlib:param:pool=%p:bad parameters given to mempool_destroy\n",
               static_cast<void*>(pool));
        return;
    }
    if (pool->thread_safe) pthread_mutex_destroy(&pool->mutex);
    free(pool);
}

void mempool_dump(mempool* pool) {
    if (!pool) return;
    PoolLock lock(pool);
    dumpPoolLocked(pool);
}

}  // extern "C"
