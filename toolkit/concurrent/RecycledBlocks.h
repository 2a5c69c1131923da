// Recycled memory for the records an executor makes per submission, and an allocator over it.
#pragma once

#include <cstddef>
#include <new>

namespace pndk::concurrent {

// Small blocks that are handed back to a pool instead of to the system allocator. Each thread
// keeps a short free list per size; full batches move between threads through one shared
// store, so a block freed by a worker is taken again by the thread that submits, and a steady
// stream of submissions allocates nothing from the system. Blocks above kLargestBlock bytes
// go straight to operator new.
class RecycledBlocks {
  public:
    static constexpr std::size_t kLargestBlock = 512;
    // Every block is aligned at least this much (recycled ones start on a cache line).
    static constexpr std::size_t kAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

    static void* allocate(std::size_t bytes);
    static void deallocate(void* block, std::size_t bytes) noexcept;
};

// Allocator for std::allocate_shared and containers: single objects of a small type come
// from RecycledBlocks, everything else from operator new.
template <typename T>
class RecyclingAllocator {
  public:
    using value_type = T;

    RecyclingAllocator() noexcept = default;
    template <typename U>
    RecyclingAllocator(const RecyclingAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (recycles(n)) return static_cast<T*>(RecycledBlocks::allocate(sizeof(T)));
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* block, std::size_t n) noexcept {
        if (recycles(n)) {
            RecycledBlocks::deallocate(block, sizeof(T));
        } else {
            ::operator delete(block);
        }
    }

    template <typename U>
    bool operator==(const RecyclingAllocator<U>&) const noexcept {
        return true;
    }

  private:
    static constexpr bool recycles(std::size_t n) {
        return n == 1 && sizeof(T) <= RecycledBlocks::kLargestBlock &&
               alignof(T) <= RecycledBlocks::kAlignment;
    }
};

}  // namespace pndk::concurrent
