/* Fixed-block memory pool: groups of equal blocks, chosen by the smallest block that fits. */
#ifndef WANMODEM_MEMPOOL_H
#define WANMODEM_MEMPOOL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct mempool mempool;

/* One group of blocks; an array of them ends with a size of 0, sizes ascending. */
typedef struct mempool_def {
    uint32_t block_size;
    uint32_t block_count;
} mempool_def;

mempool* mempool_create(const mempool_def* defs, int thread_safe);
void* mempool_alloc(mempool* pool, int32_t size);
void mempool_free(mempool* pool, void* ptr);
void mempool_destroy(mempool* pool);
void mempool_dump(mempool* pool);

#ifdef __cplusplus
}
#endif

#endif
