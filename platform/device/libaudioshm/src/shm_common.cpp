// Header checks, the queue mapping sizes and shared waits.
#include <errno.h>
#include <mono_clock.h>

#include <map>
#include <mutex>

#include "shm_common.h"

// The host's mask word takes the place of this one when the host exports it.
__attribute__((weak)) uint32_t g_vexo33_log_mask = 0;

namespace audioshm {

// The size is checked first, since the fields may only be read if the mapping holds a whole
// header. The product is formed in 64 bits because 65536 slots of 65536 bytes would wrap to 0 in
// 32. Eight messages of 1920 bytes need 9 slots, so 17280 bytes must follow the header exactly.
bool sharedBufHeaderValid(const _SharedBuf_t* cb, size_t mapped) {
    if (mapped < sizeof(_SharedBuf_t)) return false;
    uint64_t slots = cb->num_slots, size = cb->msg_size;
    return cb->first_slot == sizeof(_SharedBuf_t) && size > 0 && slots >= 2 &&
           cb->total_size == mapped && sizeof(_SharedBuf_t) + slots * size == mapped &&
           cb->wr_slot < cb->num_slots;
}

// ring_size is the capacity plus one, so it is at least 1 and a capacity of 100 allows positions 0
// to 100.
bool circQueueHeaderValid(const CircQueue* queue, size_t mapped) {
    if (mapped < sizeof(CircQueue)) return false;
    return queue->total_size == mapped && queue->ring_offset == sizeof(CircQueue) &&
           queue->ring_size >= 1 && sizeof(CircQueue) + uint64_t{queue->ring_size} == mapped &&
           queue->write_pos < queue->ring_size && queue->read_pos < queue->ring_size;
}

namespace {
std::mutex& mappingMutex() {
    static std::mutex m;
    return m;
}
// Sizes by mapping address, to be used only under mappingMutex. They are kept in this process
// because a CircQueue pointer carries no private handle and its total_size lies in memory that
// other processes can write.
std::map<const CircQueue*, size_t>& mappingSizes() {
    static std::map<const CircQueue*, size_t> sizes;
    return sizes;
}
}  // namespace

void rememberMapping(const CircQueue* queue, size_t size) {
    std::lock_guard<std::mutex> lock(mappingMutex());
    mappingSizes()[queue] = size;
}

// Finding and erasing happen under one lock, so of two calls for the same queue only one gets the
// size; the other gets 0.
size_t forgetMapping(const CircQueue* queue) {
    std::lock_guard<std::mutex> lock(mappingMutex());
    auto it = mappingSizes().find(queue);
    if (it == mappingSizes().end()) return 0;
    size_t size = it->second;
    mappingSizes().erase(it);
    return size;
}

size_t mappedSize(const CircQueue* queue) {
    std::lock_guard<std::mutex> lock(mappingMutex());
    auto it = mappingSizes().find(queue);
    return it == mappingSizes().end() ? 0 : it->second;
}

namespace {
// EOWNERDEAD means that the caller now holds the lock. The mutex must be marked consistent before
// it is unlocked, or it becomes unusable for everyone.
int recoverOwnerDead(pthread_mutex_t* mutex, int rc) {
    if (rc != EOWNERDEAD) return rc;
    plog_warn("AudioShm:ownerDied:reason=peerDiedHoldingLock,recovering:");
    return pthread_mutex_consistent(mutex);
}
}  // namespace

int lockShared(pthread_mutex_t* mutex) {
    return recoverOwnerDead(mutex, pthread_mutex_lock(mutex));
}

// A null deadline waits without limit. Waiting takes the mutex again, so it can also meet a dead
// owner; that gives 0 after recovery, and the caller must test its condition again.
int waitShared(pthread_cond_t* cond, pthread_mutex_t* mutex, const struct timespec* deadline) {
    int rc = deadline ? monoclock::condWaitUntil(cond, mutex, *deadline)
                      : pthread_cond_wait(cond, mutex);
    return recoverOwnerDead(mutex, rc);
}

}  // namespace audioshm
