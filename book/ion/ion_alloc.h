// Owners and the page pool. The library never frees single objects: records, buffers
// and strings are carved out of an owner (a chain of blocks grown by pointer bumping)
// and released together with it.
#ifndef ION_ALLOC_H
#define ION_ALLOC_H

#include "ion_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// The process-wide pool of free pages, guarded by a spin lock.
typedef struct _ion_alloc_page_list {
    int32_t page_size;        // -1 while not initialised
    int32_t free_page_count;  // pages now on the free list
    int32_t free_page_limit;  // most pages kept free; -1 for no limit
    void* free_list;          // first free page; each holds the next in its first word
} _ion_alloc_page_list;

extern _ion_alloc_page_list g_ion_alloc_page_list;

// Header of one block of memory; the data area follows it.
typedef struct _ion_block {
    int32_t size;              // bytes of the whole block, header included
    struct _ion_block* next;   // next block of the owner's chain
    struct _ion_block* chain;  // first block: the first block of the further chain
    uint8_t* position;         // next free byte
    uint8_t* limit;            // one past the last byte
} _ion_block;

// Allocations are handed out at this alignment, and the data area starts at it.
#define ION_ALLOC_ALIGNMENT 8
#define ION_ALLOC_BLOCK_HEADER_SIZE \
    ((int32_t)((sizeof(_ion_block) + ION_ALLOC_ALIGNMENT - 1) & ~(size_t)(ION_ALLOC_ALIGNMENT - 1)))

// Page size and free limit used when the first owner finds the pool not initialised.
#define ION_DEFAULT_PAGE_SIZE 0x8000
#define ION_DEFAULT_FREE_PAGE_LIMIT 16

void ion_initialize_page_pool(int32_t page_size, int32_t free_page_limit);
void ion_release_page_pool(void);

void* _ion_alloc_owner(int32_t size);
void* _ion_alloc_with_owner(void* owner, int32_t size);
// The same without zeroing: for buffers the caller fills before reading them.
void* _ion_alloc_with_owner_uncleared(void* owner, int32_t size);
void* _ion_alloc_with_owner_helper(_ion_block* block, int32_t size, int force_new);
void* _ion_realloc_with_owner(void* owner, int32_t new_size, const void* old, int32_t old_length);
void _ion_free_owner(void* owner);

_ion_block* _ion_alloc_block(int32_t size);
_ion_block* _ion_alloc_page(void);
void _ion_release_page(_ion_block* block);
void _ion_free_block(_ion_block* block);

#ifdef __cplusplus
}
#endif

#endif
