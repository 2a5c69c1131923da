// The engine's memory budget: the allocator record handed to the engine, the limit taken from
// the memory the system can still give, and the error id left by a refused allocation.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "bridge_internal.h"
#include "testroot.h"

namespace {

// Every block carries its requested size in a header aligned like any allocation; the budget
// counts four bytes of it per block.
constexpr size_t kBlockHeader = alignof(std::max_align_t);
constexpr int64_t kCountedHeader = 4;
// Kept back from the memory found free: 20480 KB is 20 MB.
constexpr int kReserveKBytes = 20480;

// In bytes, 16 MB until initializeMemoryHandler or a limit setter replaces it.
int32_t g_limit = 16777216;
// Requested bytes of the live blocks plus four for each; 64 bits wide so that adding a 32-bit size
// cannot wrap past the limit test.
int64_t g_allocated = 0;
int32_t g_errorId = 0;

uint32_t& headerOf(void* block) {
    return *reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(block) - kBlockHeader);
}

// Charges the block first and takes the charge back on refusal. The test is strict: with a limit
// of 100 and 90 in use, a size of 6 brings the total to 100 and passes, while 8 gives 102 and is
// refused. A failed malloc also returns null but leaves the error id as it was.
void* budgetAlloc(FPDFEMB_MEMMGR*, unsigned int size) {
    g_allocated += int64_t{size} + kCountedHeader;
    if (g_allocated > g_limit) {
        g_allocated -= int64_t{size} + kCountedHeader;
        g_errorId = 1;
        return nullptr;
    }
    auto* raw = static_cast<unsigned char*>(std::malloc(size_t{size} + kBlockHeader));
    if (raw == nullptr) {
        g_allocated -= int64_t{size} + kCountedHeader;
        return nullptr;
    }
    *reinterpret_cast<uint32_t*>(raw) = size;
    g_errorId = 0;
    return raw + kBlockHeader;
}

// The four counted header bytes were charged when the block was made, so just the size difference
// matters here. On either failure the old block stays valid and its charge stands.
void* budgetRealloc(FPDFEMB_MEMMGR* record, void* block, unsigned int size) {
    if (block == nullptr) return budgetAlloc(record, size);
    const uint32_t old = headerOf(block);
    if (g_allocated - old + size > g_limit) {
        g_errorId = 1;
        return nullptr;
    }
    auto* raw = static_cast<unsigned char*>(std::realloc(
        static_cast<unsigned char*>(block) - kBlockHeader, size_t{size} + kBlockHeader));
    if (raw == nullptr) return nullptr;
    // Worked in 64 bits so that shrinking gives a negative change: from 100 to 40 bytes adds -60.
    g_allocated += int64_t{size} - old;
    *reinterpret_cast<uint32_t*>(raw) = size;
    g_errorId = 0;
    return raw + kBlockHeader;
}

void budgetFree(FPDFEMB_MEMMGR*, void* block) {
    if (block == nullptr) return;
    // The size must be read from the header before the block is released.
    g_allocated -= int64_t{headerOf(block)} + kCountedHeader;
    std::free(static_cast<unsigned char*>(block) - kBlockHeader);
}

// The sum of the numbers after every occurrence of key, in 64 bits.
int64_t sumAfterKey(const std::string& text, const std::string& key) {
    int64_t sum = 0;
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        size_t i = at + key.size();
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        int64_t value = 0;
        // The cap on value keeps the multiplication by ten inside 64 bits however long the digit
        // run is.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value < (INT64_MAX / 100)) {
            value = value * 10 + (text[i++] - '0');
        }
        // Capped so that the later product with a 4096-byte page still fits.
        sum = std::min<int64_t>(sum + value, INT64_MAX / 8192);
    }
    return sum;
}

}  // namespace

FPDFEMB_MEMMGR Manager = {budgetAlloc, budgetAlloc, budgetRealloc, budgetFree};

int getSystemFreeMemoryInKBytes() {
    std::ifstream in(qzDevicePath("/proc/zoneinfo"), std::ios::binary);
    if (!in) return 0;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int64_t page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
    auto kbytes = [&](const char* key) { return (sumAfterKey(text, key) * page) >> 10; };
    const int64_t low = kbytes("low");
    const int64_t free = kbytes("nr_free_pages");
    const int64_t file = kbytes("nr_active_file") + kbytes("nr_inactive_file");
    const int64_t slab = kbytes("nr_slab_reclaimable");
    // Half of the file cache, or the low mark if smaller, is held back, and likewise for slab.
    // With free 100000, low 5000, file 40000 and slab 6000 the result is 95000 + 35000 + 3000 =
    // 133000.
    const int64_t result =
        free - low + (file - std::min(file / 2, low)) + (slab - std::min(slab / 2, low));
    return static_cast<int>(std::clamp<int64_t>(result, 0, INT_MAX));
}

int initializeMemoryHandler() {
    const int64_t available = int64_t{getSystemFreeMemoryInKBytes()} - kReserveKBytes;
    const int64_t kbytes = available < g_memoryLimit ? available : g_memoryLimit;
    // 3000000 KB would be 3072000000 bytes, so it is cut to 2147483647.
    g_limit = static_cast<int32_t>(std::clamp<int64_t>(kbytes * 1024, INT32_MIN, INT32_MAX));
    pdfreader_message(4, "initializeMemoryHandler", "Setting memory limit to: %d Bytes", g_limit);
    // The limit is set before this call because the engine can allocate through Manager from here
    // on.
    return FPDFEMB_Init(&Manager);
}

void setMemoryLimitsFromLibrary(int limitBytes, int halftoneLimit) {
    // Lowering the limit below what is in use frees nothing; new requests are refused until enough
    // blocks are returned.
    g_limit = limitBytes;
    FPDFEMB_SetHalftoneLimit(halftoneLimit);
}

void setMemoryLimits(int limitBytes, int halftoneLimit) {
    setMemoryLimitsFromLibrary(limitBytes, halftoneLimit);
}

int resetErrorId() {
    const int id = g_errorId;
    g_errorId = 0;
    return id;
}

int getAndResetErrorId() {
    return resetErrorId();
}

namespace pdfbridge {

int32_t memoryLimit() {
    return g_limit;
}
int64_t allocatedBytes() {
    return g_allocated;
}

}  // namespace pdfbridge
