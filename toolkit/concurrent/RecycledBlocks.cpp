// Recycled memory for the records an executor makes per submission, and an allocator over it.
#include "concurrent/RecycledBlocks.h"

#include "concurrent/Prefetch.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

// The address sanitizer: GCC tells by __SANITIZE_ADDRESS__, clang by __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define QZ_ASAN_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZ_ASAN_BUILD 1
#endif
#endif

#if defined(QZ_ASAN_BUILD)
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
// Blocks move between a thread and the shared store this many at a time; a thread keeps at
// most twice as many of one size.
constexpr std::uint32_t kBatch = 32;
constexpr std::uint32_t kSlots = 2 * kBatch;
// Free blocks of one size the shared store keeps; more go back to the system.
constexpr std::size_t kStoredBlocks = 4096;

// A thread's free blocks of one size, the most recently freed last. The addresses are kept
// here rather than linked through the blocks, so handing out a block another thread freed
// reads nothing from it (in address-sanitized builds the free blocks stay poisoned).
struct FreeSlots {
    std::uint32_t count = 0;
    void* blocks[kSlots];
};

struct ThreadCache {
    FreeSlots sizes[kSizes];
};

// The thread's cache, made on first use; null again once the thread has retired it. Initial
// exec: read at a fixed offset from the thread pointer rather than through a lookup call.
__attribute__((tls_model("initial-exec"))) thread_local ThreadCache* t_cache = nullptr;
// The thread is ending and its cache is gone: blocks go straight to and from the system.
__attribute__((tls_model("initial-exec"))) thread_local bool t_retired = false;

// The shared store. Never destroyed: threads return their blocks while the process exits.
struct Store {
    std::mutex mutex;
    std::vector<void*> blocks[kSizes];
    // How many blocks of each size are stored, written under the mutex: a thread that finds
    // none goes to the system without taking the mutex.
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

// Blocks start on a cache line and fill whole lines, so a block never shares a line with
// another that a different thread may be writing.
constexpr std::align_val_t kLine{kStep};

void* newBlock(std::size_t index) {
    return ::operator new(blockBytes(index), kLine);
}

void releaseBlock(void* block) {
    ::operator delete(block, kLine);
}

// Hands blocks to the shared store; those it has no room for go back to the system.
void storeBlocks(std::size_t index, void* const* blocks, std::size_t count) {
    std::size_t kept = 0;
    if (count != 0) {
        Store& shared = sharedStore();
        std::lock_guard<std::mutex> lock(shared.mutex);
        std::vector<void*>& stored = shared.blocks[index];
        kept = std::min(count, kStoredBlocks - std::min(kStoredBlocks, stored.size()));
        stored.insert(stored.end(), blocks, blocks + kept);
        shared.stored[index].store(stored.size(), std::memory_order_relaxed);
    }
    for (std::size_t i = kept; i < count; ++i) releaseBlock(blocks[i]);
}

void refill(FreeSlots& slots, std::size_t index) {
    Store& shared = sharedStore();
    if (shared.stored[index].load(std::memory_order_relaxed) == 0) return;
    std::lock_guard<std::mutex> lock(shared.mutex);
    std::vector<void*>& stored = shared.blocks[index];
    const std::size_t count = std::min<std::size_t>(kBatch, stored.size());
    std::copy(stored.end() - static_cast<std::ptrdiff_t>(count), stored.end(), slots.blocks);
    stored.resize(stored.size() - count);
    shared.stored[index].store(stored.size(), std::memory_order_relaxed);
    slots.count = static_cast<std::uint32_t>(count);
}

// Moves the kBatch least recently freed blocks to the shared store.
void spill(FreeSlots& slots, std::size_t index) {
    storeBlocks(index, slots.blocks, kBatch);
    std::copy(slots.blocks + kBatch, slots.blocks + slots.count, slots.blocks);
    slots.count -= kBatch;
}

// Asks for the lines of the block this thread hands out next, for writing. A block freed by
// another thread usually sits in that thread's cache: fetched now, the transfer overlaps
// with filling the block just handed out, instead of stalling the first store into it.
// Only the cache is touched; the block's contents are not read.
void prefetchForWrite(void* block, std::size_t index) {
    const char* const bytes = static_cast<const char*>(block);
    for (std::size_t offset = 0; offset < blockBytes(index); offset += kStep) {
        prefetchLineForWrite(bytes + offset);
    }
}

// Hands the thread's blocks to the store when the thread ends.
struct Retirer {
    bool registered = false;
    ~Retirer() {
        ThreadCache* const cache = t_cache;
        t_retired = true;
        t_cache = nullptr;
        if (cache == nullptr) return;
        for (std::size_t i = 0; i < kSizes; ++i) {
            storeBlocks(i, cache->sizes[i].blocks, cache->sizes[i].count);
        }
        delete cache;
    }
};

thread_local Retirer t_retirer;

ThreadCache* makeCache() {
    auto* cache = new (std::nothrow) ThreadCache;
    if (cache == nullptr) return nullptr;
    // The first use of the thread-local registers its destructor for this thread.
    t_retirer.registered = true;
    t_cache = cache;
    return cache;
}

// The calling thread's cache; null once the thread is ending.
ThreadCache* threadCache() {
    ThreadCache* const cache = t_cache;
    if (cache != nullptr) return cache;
    if (t_retired) return nullptr;
    return makeCache();
}

}  // namespace

void* RecycledBlocks::allocate(std::size_t bytes) {
    if (bytes > kLargestBlock) return ::operator new(bytes);
    const std::size_t index = sizeIndex(bytes);
    ThreadCache* const cache = threadCache();
    if (cache == nullptr) return newBlock(index);
    FreeSlots& slots = cache->sizes[index];
    if (slots.count == 0) refill(slots, index);
    if (slots.count == 0) return newBlock(index);
    void* const block = slots.blocks[--slots.count];
    QZ_UNPOISON(block, blockBytes(index));
    if (slots.count != 0) prefetchForWrite(slots.blocks[slots.count - 1], index);
    return block;
}

void RecycledBlocks::deallocate(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (bytes > kLargestBlock) {
        ::operator delete(block);
        return;
    }
    ThreadCache* const cache = threadCache();
    if (cache == nullptr) {
        releaseBlock(block);
        return;
    }
    const std::size_t index = sizeIndex(bytes);
    QZ_POISON(block, blockBytes(index));
    FreeSlots& slots = cache->sizes[index];
    if (slots.count == kSlots) spill(slots, index);
    slots.blocks[slots.count++] = block;
}

}  // namespace pndk::concurrent
