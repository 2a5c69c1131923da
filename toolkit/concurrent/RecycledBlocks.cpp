#include "concurrent/RecycledBlocks.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QZ_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define QZ_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define QZ_POISON(address, size) ((void)(address), (void)(size))
#define QZ_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace pndk::concurrent {
namespace {

// Blocks come in sizes of 64, 128, … kLargestBlock bytes.
constexpr std::size_t kStep = 64;
constexpr std::size_t kSizes = RecycledBlocks::kLargestBlock / kStep;
// Blocks move between a thread and the shared store this many at a time; a thread keeps
// fewer than twice as many of one size.
constexpr std::uint32_t kBatch = 32;
// Batches of one size the shared store keeps; more go back to the system.
constexpr std::size_t kStoredBatches = 128;

// A free block holds the link to the next one in its first bytes; the rest stays untouched
// (and, in address-sanitized builds, poisoned until the block is handed out again).
struct FreeBlock {
    FreeBlock* next;
};

struct FreeList {
    FreeBlock* head;
    std::uint32_t count;
};

// A thread's free lists. Zero-initialised and trivially destructible, so reading it costs no
// initialisation check; the Retirer below returns its blocks when the thread ends.
struct ThreadCache {
    FreeList lists[kSizes];
    bool armed;    // the Retirer is registered for this thread
    bool retired;  // the thread is ending: blocks go straight to the system
};

// Initial-exec: read at a fixed offset from the thread pointer rather than through a lookup
// call on every allocation. The cache is small enough for the space the loader reserves.
__attribute__((tls_model("initial-exec"))) thread_local ThreadCache t_cache;

// The shared store. Never destroyed: threads return their blocks while the process exits.
struct Store {
    std::mutex mutex;
    std::vector<FreeList> batches[kSizes];
    // The number of batches of each size, written under the mutex: a thread that finds none
    // goes to the system without taking the mutex.
    std::atomic<std::size_t> stored[kSizes] = {};
};

Store& sharedStore() {
    static Store* const shared = new Store;
    return *shared;
}

constexpr std::size_t sizeIndex(std::size_t bytes) {
    return bytes == 0 ? 0 : (bytes - 1) / kStep;
}

constexpr std::size_t blockBytes(std::size_t index) {
    return (index + 1) * kStep;
}

void releaseToSystem(FreeBlock* block) {
    while (block != nullptr) {
        FreeBlock* next = block->next;
        ::operator delete(block);
        block = next;
    }
}

// Hands a chain of blocks to the shared store, or to the system once the store is full.
void storeBatch(std::size_t index, FreeList batch) {
    if (batch.head == nullptr) return;
    {
        Store& shared = sharedStore();
        std::lock_guard<std::mutex> lock(shared.mutex);
        std::vector<FreeList>& batches = shared.batches[index];
        if (batches.size() < kStoredBatches) {
            batches.push_back(batch);
            shared.stored[index].store(batches.size(), std::memory_order_relaxed);
            return;
        }
    }
    releaseToSystem(batch.head);
}

struct Retirer {
    bool registered = false;
    ~Retirer() {
        ThreadCache& cache = t_cache;
        cache.retired = true;
        for (std::size_t i = 0; i < kSizes; ++i) {
            storeBatch(i, cache.lists[i]);
            cache.lists[i] = FreeList{nullptr, 0};
        }
    }
};

thread_local Retirer t_retirer;

void arm(ThreadCache& cache) {
    // The first use of the thread-local registers its destructor for this thread.
    t_retirer.registered = true;
    cache.armed = true;
}

void refill(ThreadCache& cache, std::size_t index) {
    if (!cache.armed) arm(cache);
    Store& shared = sharedStore();
    if (shared.stored[index].load(std::memory_order_relaxed) == 0) return;
    std::lock_guard<std::mutex> lock(shared.mutex);
    std::vector<FreeList>& batches = shared.batches[index];
    if (batches.empty()) return;
    cache.lists[index] = batches.back();
    batches.pop_back();
    shared.stored[index].store(batches.size(), std::memory_order_relaxed);
}

// Moves kBatch blocks to the shared store: those freed just before the newest one, which
// stays here as the next to be handed out (it is the likeliest to be in the cache).
void spill(FreeList& list, std::size_t index) {
    FreeBlock* const newest = list.head;
    FreeBlock* const first = newest->next;
    FreeBlock* last = first;
    for (std::uint32_t i = 1; i < kBatch; ++i) last = last->next;
    newest->next = last->next;
    list.count -= kBatch;
    last->next = nullptr;
    storeBatch(index, FreeList{first, kBatch});
}

}  // namespace

void* RecycledBlocks::allocate(std::size_t bytes) {
    if (bytes > kLargestBlock) return ::operator new(bytes);
    const std::size_t index = sizeIndex(bytes);
    ThreadCache& cache = t_cache;
    FreeList& list = cache.lists[index];
    if (list.head == nullptr && !cache.retired) refill(cache, index);
    if (FreeBlock* block = list.head) {
        QZ_UNPOISON(block, blockBytes(index));
        list.head = block->next;
        --list.count;
        return block;
    }
    return ::operator new(blockBytes(index));
}

void RecycledBlocks::deallocate(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    ThreadCache& cache = t_cache;
    if (bytes > kLargestBlock || cache.retired) {
        ::operator delete(block);
        return;
    }
    if (!cache.armed) arm(cache);
    const std::size_t index = sizeIndex(bytes);
    FreeList& list = cache.lists[index];
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = list.head;
    QZ_POISON(freed + 1, blockBytes(index) - sizeof(FreeBlock));
    list.head = freed;
    if (++list.count >= 2 * kBatch) spill(list, index);
}

}  // namespace pndk::concurrent
