// The message buffer: creation, opening, the lock-free writer and the readers.
#include <errno.h>
#include <fcntl.h>
#include <mono_clock.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "audioshm_access.h"
#include "shm_common.h"

namespace {

// Keeps a ring of fixed-size messages in shared memory, filled by a writer that never takes the
// mutex, while each reader handle holds its own position. Opening checks the header and copies the
// sizes into the handle, and later indexing uses those copies. A write raises wr_front, copies the
// messages and then raises wr_seqnum; a reader takes wr_seqnum for what is complete, copies, and
// then checks wr_front to learn whether it was overrun. Message number s lies in slot s modulo the
// slot count. Nothing serialises writers against each other, so a buffer needs a single one at a
// time.
constexpr uint32_t kShmbufMaxTotal = 0x400000;
// Readers that wait re-check this often, since the writer signals without the mutex and a
// notice can fall between a reader's check and its wait.
constexpr int kShmbufWaitSliceMs = 50;

// The acquire load pairs with the writer's release store of wr_seqnum: a reader that sees the new
// number also sees the message bytes copied before it.
uint64_t loadSeq(const uint64_t* field) {
    return __atomic_load_n(field, __ATOMIC_ACQUIRE);
}

bool shmbufIsReader(const ShmbufHandle* h) {
    return h->mode == SHMBUF_READER || h->mode == SHMBUF_READER_WRITER;
}

bool shmbufOverwritten(const ShmbufHandle* h) {
    // A read-modify-write that the copy before it cannot pass: the front seen is at least the
    // one of any write that overlapped the copy.
    uint64_t front = __atomic_fetch_add(&h->cb->wr_front, 0, __ATOMIC_ACQ_REL);
    // A position ahead of the writer cannot be read either, so it is reported the same way as an
    // overrun.
    if (front < h->rd_seqnum) {
        plog_error(
            "ShmBuf:IsOverwritten:wr_front=%llu,rd_seqnum=%llu:wr_front should be the same "
            "or bigger than rd_seqnum",
            (unsigned long long)front, (unsigned long long)h->rd_seqnum);
        return true;
    }
    // With 5 slots and rd_seqnum 10, a front of 14 passes (distance 4) and 15 counts as
    // overwritten (distance 5). Slot 0, which holds message 10, is reused only by the write that
    // takes the front to 16, so the spare slot is a margin.
    return front - h->rd_seqnum > h->num_slots - 1;
}

// Copies n messages from the reader's slot on; the slot is advanced only by the caller.
void shmbufCopyOut(const ShmbufHandle* h, void* dst, uint32_t n) {
    const char* slots = reinterpret_cast<const char*>(h->cb) + sizeof(_SharedBuf_t);
    uint32_t slot = h->rd_slot;
    char* out = static_cast<char*>(dst);
    for (uint32_t i = 0; i < n; ++i) {
        memcpy(out + size_t{i} * h->msg_size, slots + size_t{slot} * h->msg_size, h->msg_size);
        slot = slot + 1 == h->num_slots ? 0 : slot + 1;
    }
}

// Slot and number move together, which keeps rd_slot equal to rd_seqnum modulo num_slots. With 5
// slots, slot 3 and n = 4 the slot becomes 2. The 64-bit sum cannot wrap before the modulo.
void shmbufAdvance(ShmbufHandle* h, uint32_t n) {
    h->rd_slot = static_cast<uint32_t>((h->rd_slot + uint64_t{n}) % h->num_slots);
    h->rd_seqnum += n;
}

}  // namespace

extern "C" {

int ShmbufCreate(const char* name, int msgSize, int numMsgs) {
    struct stat st;
    if (!name || stat(name, &st) == 0) {
        plog_error("ShmBuf:ShmbufCreateFailed:reason=file/shared_memory_exists,name=%s:",
                   name ? name : "(null)");
        return -10;
    }
    if (msgSize <= 0 || numMsgs <= 0) return -10;
    // One slot more than asked for, so that numMsgs messages can really be outstanding: 4 messages
    // of 100 bytes take 500 bytes plus the header. The 64-bit arithmetic keeps large int arguments
    // from overflowing, and the next check makes the total fit the header's 32-bit field.
    uint64_t total = uint64_t(msgSize) * (uint64_t(numMsgs) + 1) + sizeof(_SharedBuf_t);
    if (total > UINT32_MAX) return -10;
    int fd = audioshm_create(name, 0);
    if (fd < 0) {
        plog_error("ShmBuf:ShmbufCreateFailed:reason=shm_openError,name=%s,fd=%d:", name, fd);
        return -10;
    }
    if (total > kShmbufMaxTotal)
        plog_warn("ShmBuf:ShmbufCreateFailed:reason=shared_buf_sizetoobig,total_size=%d:",
                  (int)total);
    void* map = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(total)) == 0)
        map = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return -10;
    auto* cb = static_cast<_SharedBuf_t*>(map);
    pthread_mutexattr_t ma;
    pthread_condattr_t ca;
    // Each step runs only if the ones before it succeeded. The mutex and condition must be
    // process-shared because they live in the mapping, and the condition needs the monotonic clock
    // because the readers' deadlines are taken from it.
    bool ok = pthread_mutexattr_init(&ma) == 0;
    ok = ok && pthread_mutexattr_setpshared(&ma, PTHREAD_PROCESS_SHARED) == 0;
    ok = ok && pthread_mutexattr_setrobust(&ma, PTHREAD_MUTEX_ROBUST) == 0;
    ok = ok && pthread_condattr_init(&ca) == 0;
    ok = ok && pthread_condattr_setpshared(&ca, PTHREAD_PROCESS_SHARED) == 0;
    ok = ok && monoclock::useMonotonic(&ca) == 0;
    ok = ok && pthread_mutex_init(&cb->mutex, &ma) == 0;
    ok = ok && pthread_cond_init(&cb->cond, &ca) == 0;
    if (ok) {
        cb->wr_seqnum = 0;
        cb->wr_front = 0;
        cb->wr_slot = 0;
        cb->first_slot = sizeof(_SharedBuf_t);
        cb->msg_size = static_cast<uint32_t>(msgSize);
        cb->num_slots = static_cast<uint32_t>(numMsgs) + 1;
        cb->total_size = static_cast<uint32_t>(total);
    }
    // The named object outlives this mapping; the creator too needs ShmbufOpen to get a handle.
    munmap(map, total);
    return ok ? 0 : -10;
}

int ShmbufDelete(const char* name) {
    return shm_unlink(name);
}

// The zeroed record places a new reader at message 0. If more than num_slots - 1 messages have
// been written by then, its first read returns -2 until ShmbufReadStart or ShmbufSetReaderSeqNum
// moves it.
ShmbufHandle* ShmbufOpen(const char* name, int mode) {
    auto* h = static_cast<ShmbufHandle*>(calloc(1, sizeof(ShmbufHandle)));
    if (!h) {
        plog_error("ShmBuf:ShmbufOpenFailed:reason=mallocError:");
        return nullptr;
    }
    int fd = name ? shm_open(name, O_RDWR, 0) : -1;
    if (fd < 0) {
        plog_error("ShmBuf:ShmbufOpenFailed:reason=shm_openError,name=%s,fd=%d:",
                   name ? name : "(null)", fd);
        free(h);
        return nullptr;
    }
    _SharedBuf_t header;
    // The header is read through the descriptor first because it holds the size to map.
    ssize_t got = pread(fd, &header, sizeof header, 0);
    struct stat st;
    void* map = MAP_FAILED;
    if (got != static_cast<ssize_t>(sizeof header)) {
        plog_error("ShmBuf:ShmbufOpenFailed:reason=readError,ret=%zd,sizeof(_SharedBuf_t)=%lu:",
                   got, (unsigned long)sizeof header);
    } else if (fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) < header.total_size ||
               !audioshm::sharedBufHeaderValid(&header, header.total_size)) {
        plog_error("ShmBuf:ShmbufOpenFailed:reason=invalidHeader,name=%s,total_size=%u:", name,
                   header.total_size);
    } else {
        // Readers need write access as well: their waits lock the shared mutex, and the overrun
        // check is an atomic add on wr_front.
        map = mmap(nullptr, header.total_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED)
            plog_error("ShmBuf:ShmbufOpenFailed:reason=mmapError,cb=MAP_FAILED:");
    }
    close(fd);
    if (map != MAP_FAILED &&
        !audioshm::sharedBufHeaderValid(static_cast<_SharedBuf_t*>(map), header.total_size)) {
        plog_error("ShmBuf:ShmbufOpenFailed:reason=invalidHeader,name=%s,total_size=%u:", name,
                   header.total_size);
        munmap(map, header.total_size);
        map = MAP_FAILED;
    }
    if (map == MAP_FAILED) {
        free(h);
        return nullptr;
    }
    h->mode = mode;
    h->cb = static_cast<_SharedBuf_t*>(map);
    // The sizes come from the private copy that passed the check, so later changes to the shared
    // header cannot move an index or alter the length to unmap.
    h->mapped_size = header.total_size;
    h->msg_size = header.msg_size;
    h->num_slots = header.num_slots;
    return h;
}

void ShmbufClose(ShmbufHandle* handle) {
    if (!handle) return;
    if (handle->cb) munmap(handle->cb, handle->mapped_size);
    free(handle);
}

int ShmbufWrite(ShmbufHandle* handle, const void* src, int count) {
    if (!handle || count < 0) {
        plog_error("ShmBuf:ShmbufWriteFailed:reason=WrongArgument:");
        return -1;
    }
    if (!handle->cb) {
        plog_error("ShmBuf:ShmbufWriteFailed:reason=cbIsNull:");
        return -10;
    }
    if (handle->mode != SHMBUF_WRITER && handle->mode != SHMBUF_READER_WRITER) {
        plog_error("ShmBuf:ShmbufWriteFailed:reason=modeMismatch:");
        return -10;
    }
    _SharedBuf_t* cb = handle->cb;
    uint32_t slots = handle->num_slots, size = handle->msg_size;
    // wr_slot lives in shared memory, so it is checked against the handle's slot count before it
    // is used as an index.
    uint32_t first = cb->wr_slot;
    if (!src || first >= slots) return -10;
    // Relaxed order is enough here, since the writer is the one that changes this number.
    uint64_t seq = __atomic_load_n(&cb->wr_seqnum, __ATOMIC_RELAXED);
    uint64_t front = seq + static_cast<uint64_t>(count);
    // Published before any slot is touched: the exchange keeps the copy below it.
    __atomic_exchange_n(&cb->wr_front, front, __ATOMIC_ACQ_REL);
    // Of a write longer than the ring only the newest messages survive.
    uint32_t skip = static_cast<uint32_t>(count) > slots ? static_cast<uint32_t>(count) - slots : 0;
    // Skipped messages still use up their slots. With 5 slots, first = 3 and count = 12, skip is 7
    // and copying starts at slot 0; messages 7 to 11 fill slots 0 to 4, and the next write starts
    // at slot 0, which is (3 + 12) modulo 5.
    uint32_t slot = static_cast<uint32_t>((first + uint64_t{skip}) % slots);
    char* base = reinterpret_cast<char*>(cb) + sizeof(_SharedBuf_t);
    const char* in = static_cast<const char*>(src);
    for (uint32_t i = skip; i < static_cast<uint32_t>(count); ++i) {
        memcpy(base + size_t{slot} * size, in + size_t{i} * size, size);
        slot = slot + 1 == slots ? 0 : slot + 1;
    }
    cb->wr_slot = slot;
    // Stored last and with release order: a reader that sees this number finds all the messages
    // below it fully copied.
    __atomic_store_n(&cb->wr_seqnum, front, __ATOMIC_RELEASE);
    int rc = pthread_cond_broadcast(&cb->cond);
    if (rc != 0)
        plog_error("ShmBuf:ShmbufWriteFailed:reason=pthread_cond_broadcastError,ret_bdcast=%d:",
                   rc);
    return count;
}

// Returns the number of unread messages, -2 when the reader has fallen too far behind, and -10 for
// a missing buffer or a reader ahead of the writer. With 5 slots and the writer at 12, a reader at
// 8 gets 4 and one at 7 gets -2. The position is left alone.
int ShmbufDataAvail(ShmbufHandle* handle) {
    if (!handle || !handle->cb) return -10;
    uint64_t wr = loadSeq(&handle->cb->wr_seqnum);
    if (wr < handle->rd_seqnum) {
        plog_error(
            "ShmBuf:ShmbufDataAvail:wr_seqnum=%llu,rd_seqnum=%llu:wr_seqnum should be equal "
            "or bigger than rd_seqnum",
            (unsigned long long)wr, (unsigned long long)handle->rd_seqnum);
        return -10;
    }
    uint64_t d = wr - handle->rd_seqnum;
    if (d > handle->num_slots - 1) return -2;
    return static_cast<int>(d);
}

// Does not wait: 0 means nothing new. On -2 the position stays put and dst may already hold mixed
// data, so the caller has to discard it and reposition before reading on.
int ShmbufRead(ShmbufHandle* handle, void* dst, int maxMsgs) {
    if (!handle || !handle->cb || !dst || maxMsgs < 1) {
        plog_error("ShmBuf:ShmbufReadFailed:reason=WrongArgument,handle=%p,pout=%p,num_msgs=%d:",
                   (void*)handle, dst, maxMsgs);
        return -1;
    }
    int avail = ShmbufDataAvail(handle);
    if (avail == 0) return 0;
    if (avail < 0) return -2;
    uint32_t n = static_cast<uint32_t>(std::min(avail, maxMsgs));
    shmbufCopyOut(handle, dst, n);
    // The check has to follow the copy, because the writer may lap the reader while it runs. Only
    // a copy that passes advances the position.
    if (shmbufOverwritten(handle)) {
        plog_info("ShmBuf:ShmbufRead:reason=OverwrittenDetected:");
        return -2;
    }
    shmbufAdvance(handle, n);
    return static_cast<int>(n);
}

// Gathers numMsgs messages, in several batches if needed. A timeoutMs of 0 waits without limit;
// otherwise the number copied by the deadline is returned, which may be less than numMsgs or 0.
int ShmbufReadWait(ShmbufHandle* handle, void* dst, int numMsgs, int timeoutMs) {
    if (!handle || !handle->cb || !dst || numMsgs < 1 || timeoutMs < 0) {
        plog_error("ShmBuf:ShmbufReadWaitFailed:reason=WrongArg:");
        return -1;
    }
    struct timespec deadline;
    bool limited = timeoutMs > 0;
    if (limited && !monoclock::deadlineAfterMs(timeoutMs, &deadline)) return -10;
    _SharedBuf_t* cb = handle->cb;
    int copied = 0;
    char* out = static_cast<char*>(dst);
    while (copied < numMsgs) {
        if (audioshm::lockShared(&cb->mutex) != 0) return -10;
        // Negative results end the wait too; they are handled after the unlock, where the count is
        // taken afresh.
        while (ShmbufDataAvail(handle) == 0) {
            if (limited && monoclock::deadlinePassed(deadline)) {
                pthread_mutex_unlock(&cb->mutex);
                return copied;
            }
            struct timespec slice;
            monoclock::deadlineAfterMs(kShmbufWaitSliceMs, &slice);
            // The last slice is cut at the deadline: a timeout of 120 ms gives waits of about 50,
            // 50 and 20 ms when nothing arrives.
            if (limited && (slice.tv_sec > deadline.tv_sec ||
                            (slice.tv_sec == deadline.tv_sec && slice.tv_nsec > deadline.tv_nsec)))
                slice = deadline;
            int rc = audioshm::waitShared(&cb->cond, &cb->mutex, &slice);
            if (rc != 0 && rc != ETIMEDOUT) {
                plog_error(
                    "ShmBuf:ShmbufReadWaitFailed:reason=pthread_cond_timedwaitError,"
                    "return=%d:",
                    rc);
                pthread_mutex_unlock(&cb->mutex);
                return -10;
            }
        }
        // The mutex serves only the wait. Copying goes on without it, since the writer does not
        // take it and the check of wr_front is what detects an overrun.
        pthread_mutex_unlock(&cb->mutex);
        int avail = ShmbufDataAvail(handle);
        if (avail < 0) {
            plog_info("ShmBuf:ShmbufReadWait:reason=OverwrittenDetected_1:");
            return -2;
        }
        uint32_t n = static_cast<uint32_t>(std::min(avail, numMsgs - copied));
        shmbufCopyOut(handle, out + size_t{static_cast<uint32_t>(copied)} * handle->msg_size, n);
        if (shmbufOverwritten(handle)) {
            plog_info("ShmBuf:ShmbufReadWait:reason=OverwrittenDetected_2:");
            return -2;
        }
        shmbufAdvance(handle, n);
        copied += static_cast<int>(n);
    }
    return copied;
}

// Places the reader back messages before the writer: with the writer at 20, back = 3 starts at 17
// and back = 0 waits for the next message. A value beyond the writer's number starts at 0. The
// distance is not checked against the ring, so going back too far shows up as -2 on the next read.
uint64_t ShmbufReadStart(ShmbufHandle* handle, unsigned back) {
    if (!handle || !handle->cb) return 0;
    uint64_t wr = loadSeq(&handle->cb->wr_seqnum);
    uint64_t start = back > wr ? 0 : wr - back;
    plog_debug(0,
               "ShmBuf:ShmbufReadStart:handle=%p,old_rd_seqnum=%llu,wr_seqnum=%llu,distance=%llu:",
               (void*)handle, (unsigned long long)handle->rd_seqnum, (unsigned long long)wr,
               (unsigned long long)(wr - start));
    handle->rd_seqnum = start;
    handle->rd_slot = static_cast<uint32_t>(start % handle->num_slots);
    return start;
}

int ShmbufGetMsgSize(ShmbufHandle* handle) {
    if (!handle) return -1;
    if (!handle->cb) return -10;
    return static_cast<int>(handle->msg_size);
}

int ShmbufGetReaderSeqNum(ShmbufHandle* handle, uint64_t* out) {
    if (!handle || !out) return -1;
    if (!handle->cb || !shmbufIsReader(handle)) return -10;
    *out = handle->rd_seqnum;
    return 0;
}

// The new position is kept even when -2 is returned for a number that is overwritten or ahead of
// the writer.
int ShmbufSetReaderSeqNum(ShmbufHandle* handle, uint64_t seq) {
    if (!handle) return -1;
    if (!handle->cb || !shmbufIsReader(handle)) return -10;
    handle->rd_seqnum = seq;
    handle->rd_slot = static_cast<uint32_t>(seq % handle->num_slots);
    if (shmbufOverwritten(handle)) {
        plog_info(
            "ShmBuf:ShmbufSetReaderSeqNum:reason=NewSeqnumOutofRange,rd_seqnum=%llu,"
            "wr_seqnum=%llu:",
            (unsigned long long)seq, (unsigned long long)loadSeq(&handle->cb->wr_seqnum));
        return -2;
    }
    return 0;
}

// Reports wr_front, so during a write the number already covers messages still being copied, which
// ShmbufDataAvail does not count yet.
int ShmbufGetWriterSeqNum(ShmbufHandle* handle, uint64_t* out) {
    if (!handle || !out) return -1;
    if (!handle->cb) return -10;
    *out = loadSeq(&handle->cb->wr_front);
    return 0;
}

}  // extern "C"
