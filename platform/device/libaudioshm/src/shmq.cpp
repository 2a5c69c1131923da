// The byte queue: creation, opening, waits for space and data, hang-up and producer corrections.
#include <errno.h>
#include <fcntl.h>
#include <mono_clock.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "audioshm_access.h"
#include "shm_common.h"

namespace {

// Carries a byte stream between processes through a ring in shared memory, guarded by one mutex
// with a condition for data and one for space. ShmQCreate lays out an empty queue and unmaps it;
// ShmQOpen checks the header, maps the queue and records the mapped size, from which the ring size
// is derived at each use. Writers copy in at write_pos and signal data, readers copy out at
// read_pos and signal space. Equal positions mean empty, so one byte of the ring stays unused. The
// first hang-up sticks: it wakes both sides and ends writing, while queued bytes can still be
// read.
constexpr uint32_t kShmQMaxCapacity = 0x3FFFFFFE;

// The mutex gives the ordering where it is held. The atomic access matters to the queries that
// take no lock, which must not see a half-written value.
uint32_t qLoad(const uint32_t* field) {
    return __atomic_load_n(field, __ATOMIC_RELAXED);
}
void qStore(uint32_t* field, uint32_t value) {
    __atomic_store_n(field, value, __ATOMIC_RELAXED);
}

// The ring size when the queue was opened here and its positions lie inside the ring, else 0.
uint32_t shmqRing(const CircQueue* q) {
    size_t mapped = audioshm::mappedSize(q);
    if (mapped <= sizeof(CircQueue)) return 0;
    // Derived from the size recorded at opening and not from ring_size in the header, so another
    // process cannot enlarge the ring beyond the mapping.
    uint32_t ring = static_cast<uint32_t>(mapped - sizeof(CircQueue));
    if (qLoad(&q->write_pos) >= ring || qLoad(&q->read_pos) >= ring) {
        plog_error("ShmQueue:damagedHeader:w=%u,r=%u,ring=%u:", qLoad(&q->write_pos),
                   qLoad(&q->read_pos), ring);
        return 0;
    }
    return ring;
}

// Adding the ring first keeps the unsigned difference from going below zero: with ring 8,
// write_pos 2 and read_pos 6 the result is (2 + 8 - 6) modulo 8 = 4.
uint32_t shmqData(const CircQueue* q, uint32_t ring) {
    return (qLoad(&q->write_pos) + ring - qLoad(&q->read_pos)) % ring;
}
// Always ring - 1 less the queued bytes: with ring 8, write_pos 2 and read_pos 6 it is 19 modulo 8
// = 3, beside 4 bytes of data. For the largest queue created here the sum stays below three times
// 0x3FFFFFFF, which still fits in 32 bits.
uint32_t shmqSpace(const CircQueue* q, uint32_t ring) {
    return (qLoad(&q->read_pos) + 2 * ring - qLoad(&q->write_pos) - 1) % ring;
}
char* shmqRingStart(CircQueue* q) {
    return reinterpret_cast<char*>(q) + sizeof(CircQueue);
}

// The caller holds the mutex and passes n no larger than the free space. With ring 8, write_pos 6
// and n = 4, two bytes go to the end and two to the start, and write_pos becomes 2.
void shmqCopyIn(CircQueue* q, uint32_t ring, const char* src, uint32_t n) {
    uint32_t w = qLoad(&q->write_pos);
    uint32_t first = std::min(n, ring - w);
    memcpy(shmqRingStart(q) + w, src, first);
    memcpy(shmqRingStart(q), src + first, n - first);
    qStore(&q->write_pos, (w + n) % ring);
}

// Needs the mutex and n no larger than the queued bytes. Without a wrap the second copy has length
// 0: with ring 8, read_pos 5 and n = 2, both bytes come from the first copy and read_pos becomes
// 7.
void shmqCopyOut(CircQueue* q, uint32_t ring, char* dst, uint32_t n) {
    uint32_t r = qLoad(&q->read_pos);
    uint32_t first = std::min(n, ring - r);
    memcpy(dst, shmqRingStart(q) + r, first);
    memcpy(dst + first, shmqRingStart(q), n - first);
    qStore(&q->read_pos, (r + n) % ring);
}

bool shmqInitSync(CircQueue* q, const char* name) {
    pthread_mutexattr_t ma;
    pthread_condattr_t ca;
    int rc;
    if ((rc = pthread_mutexattr_init(&ma)) != 0) {
        plog_error("ShmQueue:ShmQCreateFailed:reason=mutexAttrInitFailed,name=%s,error=%d:", name,
                   rc);
        return false;
    }
    if ((rc = pthread_mutexattr_setpshared(&ma, PTHREAD_PROCESS_SHARED)) != 0) {
        plog_error("ShmQueue:ShmQCreateFailed:reason=mutexAttrSetSharedFailed,name=%s,error=%d:",
                   name, rc);
        return false;
    }
    if ((rc = pthread_mutexattr_setrobust(&ma, PTHREAD_MUTEX_ROBUST)) != 0) {
        plog_error("ShmQueue:ShmQCreateFailed:reason=mutexAttrSetRobustFailed,name=%s,error=%d:",
                   name, rc);
        return false;
    }
    if ((rc = pthread_mutex_init(&q->mutex, &ma)) != 0) {
        plog_error("ShmQueue:ShmQCreateFailed:reason=mutexInitFailed,name=%s,error=%d:", name, rc);
        return false;
    }
    // From here on a failure leaves an initialised mutex behind, so the remaining steps are
    // chained to a common end that destroys it.
    if ((rc = pthread_condattr_init(&ca)) != 0) {
        plog_error("ShmQueue:ShmQCreateFailed:reason=condAttrInitFailed,name=%s,error=%d:", name,
                   rc);
    } else if ((rc = pthread_condattr_setpshared(&ca, PTHREAD_PROCESS_SHARED)) != 0) {
        plog_error(
            "ShmQueue:ShmQCreateFailed:reason=condAttrSetSharedFailed,name=%s,error=%d:", name, rc);
    } else if ((rc = monoclock::useMonotonic(&ca)) != 0) {
        // Timed waits pass deadlines on the monotonic clock, so the conditions have to measure
        // time on it too.
        plog_error(
            "ShmQueue:ShmQCreateFailed:reason=condAttrSetClockFailed,name=%s,error=%d:", name, rc);
    } else if ((rc = pthread_cond_init(&q->data_avail, &ca)) != 0) {
        plog_error(
            "ShmQueue:ShmQCreateFailed:reason=condDataAvailInitFailed,name=%s,error=%d:", name, rc);
    } else if ((rc = pthread_cond_init(&q->space_avail, &ca)) != 0) {
        plog_error("ShmQueue:ShmQCreateFailed:reason=condSpaceAvailInitFailed,name=%s,error=%d:",
                   name, rc);
        // Only this last step can fail with data_avail already set up, so only here is it undone.
        pthread_cond_destroy(&q->data_avail);
    }
    if (rc != 0) pthread_mutex_destroy(&q->mutex);
    return rc == 0;
}

}  // namespace

extern "C" {

int ShmQCreate(const char* name, unsigned capacity) {
    if (!name) {
        plog_error("ShmQueue:ShmQCreateFailed:reason=nullName,name=(null),error=0:");
        return -1;
    }
    if (capacity == 0 || capacity > kShmQMaxCapacity) {
        plog_error("ShmQueue:ShmQCreateFailed:reason=invalidSize,name=%s,error=0:", name);
        return -1;
    }
    int fd = audioshm_create(name, 0);
    if (fd < 0) {
        if (errno == EEXIST)
            plog_error("ShmQueue:ShmQCreateFailed:reason=shmAlreadyExists,name=%s,error=EEXIST:",
                       name);
        else
            plog_error("ShmQueue:ShmQCreateFailed:reason=shmOpenFailed,name=%s,error=%d:", name,
                       errno);
        return -1;
    }
    // The extra byte tells a full ring from an empty one: a capacity of 100 gives a ring of 101,
    // and ShmQCapacity reports 100 again.
    size_t total = sizeof(CircQueue) + size_t{capacity} + 1;
    if (ftruncate(fd, static_cast<off_t>(total)) != 0) {
        plog_error("ShmQueue:ShmQCreateFailed:reason=shmSetSizeFailed,name=%s,error=%d:", name,
                   errno);
        close(fd);
        // Once the object exists, each failure removes its name, so that a later attempt does not
        // meet a half-made queue.
        shm_unlink(name);
        return -1;
    }
    void* map = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED) {
        plog_error("ShmQueue:ShmQCreateFailed:reason=mmapFailed,name=%s,error=%d:", name, errno);
        shm_unlink(name);
        return -1;
    }
    auto* q = static_cast<CircQueue*>(map);
    if (!shmqInitSync(q, name)) {
        shm_unlink(name);
        munmap(map, total);
        return -1;
    }
    q->total_size = static_cast<uint32_t>(total);
    q->ring_offset = sizeof(CircQueue);
    q->ring_size = capacity + 1;
    q->write_pos = 0;
    q->read_pos = 0;
    q->hangup_type = 0;
    // Nothing is recorded for this temporary mapping; the creator must call ShmQOpen like any
    // other user.
    munmap(map, total);
    return 0;
}

int ShmQDelete(const char* name) {
    return shm_unlink(name);
}

CircQueue* ShmQOpen(const char* name) {
    int fd = name ? shm_open(name, O_RDWR, 0) : -1;
    if (fd < 0) {
        if (errno == ENOENT)
            plog_debug(
                0, "ShmQueue:ShmQOpenFailed:reason=shmDoesNotExist,name=%s,error=ENOENT:", name);
        else
            plog_error("ShmQueue:ShmQOpenFailed:reason=shmOpenFailed,name=%s,error=%d:",
                       name ? name : "(null)", errno);
        return nullptr;
    }
    CircQueue header;
    struct stat st;
    void* map = MAP_FAILED;
    // The size to map is in the header, so that is read first. The object must be at least that
    // long, because touching mapped pages past its end would raise SIGBUS.
    ssize_t got = pread(fd, &header, sizeof header, 0);
    if (got != static_cast<ssize_t>(sizeof header)) {
        plog_error("ShmQueue:ShmQOpenFailed:reason=invalidMemoryRead,name=%s,error=0:", name);
    } else if (fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) < header.total_size ||
               !audioshm::circQueueHeaderValid(&header, header.total_size)) {
        plog_error("ShmQueue:ShmQOpenFailed:reason=invalidShmOpenMemorySize,name=%s,error=0:",
                   name);
    } else {
        map = mmap(nullptr, header.total_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED)
            plog_error("ShmQueue:ShmQOpenFailed:reason=mmapFailed,name=%s,error=0:", name);
    }
    close(fd);
    if (map == MAP_FAILED) return nullptr;
    auto* q = static_cast<CircQueue*>(map);
    // The header may have changed between the read and the mapping; a differing size is refused.
    if (q->total_size != header.total_size) {
        plog_error("ShmQueue:ShmQOpenFailed:reason=mmapSizeAllocatedFailed,name=%s,error=0:", name);
        munmap(map, header.total_size);
        return nullptr;
    }
    // Without this record shmqRing returns 0, and the queue's reads, writes and counts would treat
    // the handle as unusable.
    audioshm::rememberMapping(q, header.total_size);
    return q;
}

void ShmQClose(CircQueue* queue) {
    if (!queue) {
        plog_error("ShmQueue:ShmQClose:reason=nullHandle:");
        return;
    }
    // The record goes before the mapping does: after munmap the same address may be handed to
    // another ShmQOpen, whose record would then be lost. A handle with no recorded size is not
    // unmapped.
    size_t size = audioshm::forgetMapping(queue);
    if (size) munmap(queue, size);
}

int ShmQIsHungUp(CircQueue* queue) {
    if (!queue) {
        plog_error("ShmQueue:ShmQIsHungUpFailed:reason=nullHandle:");
        return -1;
    }
    return qLoad(&queue->hangup_type) != 0 ? 1 : 0;
}

int ShmQGetHangUpType(CircQueue* queue) {
    if (!queue) {
        plog_error("ShmQueue:ShmQGetHangUpTypeFailed:reason=nullHandle:");
        return 0;
    }
    return static_cast<int>(qLoad(&queue->hangup_type));
}

void ShmQHangUp(CircQueue* queue, int type) {
    if (!queue) {
        plog_error("ShmQueue:ShmQHangUpFailed:reason=nullHandle:");
        return;
    }
    if (type == 0) {
        plog_error("ShmQueue:ShmQHangUpNone:reason=passedInNoneType:");
        return;
    }
    if (audioshm::lockShared(&queue->mutex) != 0) return;
    uint32_t current = qLoad(&queue->hangup_type);
    // Only the first type is kept; later calls change nothing and wake nobody.
    if (current == 0) {
        plog_debug(0, "ShmQueue:ShmQHangUpSet:reason=hangingUp,type=%d:", type);
        qStore(&queue->hangup_type, static_cast<uint32_t>(type));
        // Readers sleep on one condition and writers on the other, so both are needed. Holding the
        // mutex keeps a waiter from missing the change between its check and its sleep.
        pthread_cond_broadcast(&queue->data_avail);
        pthread_cond_broadcast(&queue->space_avail);
    } else {
        plog_debug(0, "ShmQueue:ShmQHangUpAlreadySet:reason=alreadyHungUp,type=%d,currentType=%d:",
                   type, (int)current);
    }
    pthread_mutex_unlock(&queue->mutex);
}

// A positive timeoutMs limits the wait, 0 returns at once and a negative value waits without
// limit. The result is the free space, which can be less than length after a timeout, so the
// caller must compare it; -1 means hung up or unusable. The space is not reserved, and another
// writer may take it after the unlock.
int ShmQWaitForAvailWrite(CircQueue* queue, unsigned length, int timeoutMs) {
    if (!queue) {
        plog_error("ShmQueue:ShmQWaitForAvailWriteFail:reason=nullHandle:");
        return -1;
    }
    struct timespec deadline;
    // Computed once, before the lock, so that time spent getting the mutex counts and wake-ups
    // without enough space do not extend the limit.
    if (timeoutMs > 0 && !monoclock::deadlineAfterMs(timeoutMs, &deadline)) {
        plog_error("ShmQueue:ShmQWaitForAvailWriteFail:reason=noTime:");
        return -1;
    }
    if (audioshm::lockShared(&queue->mutex) != 0) return -1;
    uint32_t ring = shmqRing(queue);
    if (qLoad(&queue->hangup_type) != 0 || ring == 0) {
        plog_info("ShmQueue:ShmQWaitForAvailWriteFail:reason=queueAlreadyHungUp:");
        pthread_mutex_unlock(&queue->mutex);
        return -1;
    }
    // More than the ring can ever hold would wait without limit for nothing.
    if (length > ring - 1 && timeoutMs < 0) {
        plog_error(
            "ShmQueue:ShmQWaitForAvailWriteFail:reason=lengthAboveCapacity,length=%u,"
            "capacity=%u:",
            length, ring - 1);
        pthread_mutex_unlock(&queue->mutex);
        return -1;
    }
    while (shmqSpace(queue, ring) < length && timeoutMs != 0 && qLoad(&queue->hangup_type) == 0) {
        int rc = audioshm::waitShared(&queue->space_avail, &queue->mutex,
                                      timeoutMs > 0 ? &deadline : nullptr);
        if (rc == ETIMEDOUT) {
            plog_debug(0, "ShmQueue:ShmQWaitForAvailWriteTimeout:reason=TimedOut:");
            break;
        }
        if (rc != 0 && rc != EINTR) {
            plog_error("ShmQueue:ShmQWaitForAvailWriteErr:recode=%d:", rc);
            break;
        }
        // The mutex was released during the wait, so the positions are checked again before space
        // is computed from them.
        if ((ring = shmqRing(queue)) == 0) break;
    }
    int result = qLoad(&queue->hangup_type) != 0 || ring == 0
                     ? -1
                     : static_cast<int>(shmqSpace(queue, ring));
    pthread_mutex_unlock(&queue->mutex);
    return result;
}

// Waits without limit until all bytes are stored. With capacity 7 and an empty queue, a write of
// 10 stores 7 and sleeps; once a reader takes 5, the last 3 follow. A hang-up on the way gives -1,
// yet the bytes stored before it stay queued for the reader.
int ShmQWrite(CircQueue* queue, const char* src, unsigned length) {
    if (!queue) {
        plog_error("ShmQueue:ShmQWrite:reason=nullHandle:");
        return -1;
    }
    if (audioshm::lockShared(&queue->mutex) != 0) return -1;
    if (qLoad(&queue->hangup_type) != 0) {
        plog_info("ShmQueue:ShmQWriteFailed:reason=queueAlreadyHungUp:");
        pthread_mutex_unlock(&queue->mutex);
        return -1;
    }
    unsigned done = 0;
    while (done < length) {
        uint32_t ring = shmqRing(queue);
        if (ring == 0) break;
        uint32_t space = shmqSpace(queue, ring);
        if (space == 0) {
            audioshm::waitShared(&queue->space_avail, &queue->mutex, nullptr);
            if (qLoad(&queue->hangup_type) != 0) {
                plog_info("ShmQueue:ShmQWriteFailed:reason=queueTerminated:");
                break;
            }
            continue;
        }
        uint32_t n = std::min(space, length - done);
        shmqCopyIn(queue, ring, src + done, n);
        done += n;
        // Signalled after each piece and not at the end: a write longer than the free space
        // depends on a reader emptying the ring meanwhile.
        pthread_cond_broadcast(&queue->data_avail);
    }
    pthread_mutex_unlock(&queue->mutex);
    return done == length ? static_cast<int>(length) : -1;
}

// Waits only until minBytes are there, then takes what is queued up to maxBytes. With minBytes 4
// and maxBytes 10, 6 queued bytes are returned at once, while 2 are taken and at least 2 more
// awaited. With minBytes 0 it does not wait for data.
int ShmQRead(CircQueue* queue, char* dst, unsigned minBytes, unsigned maxBytes) {
    if (!queue) {
        plog_error("ShmQueue:ShmQRead:reason=nullHandle:");
        return -1;
    }
    if (audioshm::lockShared(&queue->mutex) != 0) return -1;
    unsigned done = 0;
    while (done < maxBytes) {
        uint32_t ring = shmqRing(queue);
        if (ring == 0) break;
        uint32_t data = shmqData(queue, ring);
        if (data == 0) {
            // The hang-up is looked at only when the ring is empty, so bytes queued before it are
            // delivered first; after that the result may be below minBytes, down to 0.
            if (done < minBytes && qLoad(&queue->hangup_type) == 0) {
                audioshm::waitShared(&queue->data_avail, &queue->mutex, nullptr);
                continue;
            }
            break;
        }
        uint32_t n = std::min(data, maxBytes - done);
        shmqCopyOut(queue, ring, dst + done, n);
        done += n;
        pthread_cond_broadcast(&queue->space_avail);
    }
    pthread_mutex_unlock(&queue->mutex);
    if (done < maxBytes)
        plog_debug(0, "ShmQueue:ShmQRead:reason=writingComplete,bytesRead=%u:", done);
    return static_cast<int>(done);
}

// Takes no lock, so unless the caller holds the mutex the result is a snapshot that may be
// outdated at once. A queue whose positions lie outside the ring gives -1.
int ShmQSpaceAvail(CircQueue* queue) {
    if (!queue) {
        plog_error("ShmQueue:ShmQSpaceAvail:reason=nullHandle:");
        return -1;
    }
    uint32_t ring = shmqRing(queue);
    return ring ? static_cast<int>(shmqSpace(queue, ring)) : -1;
}

int ShmQDataAvail(CircQueue* queue) {
    if (!queue) {
        plog_error("ShmQueue:ShmQDataAvail:reason=nullHandle:");
        return -1;
    }
    uint32_t ring = shmqRing(queue);
    return ring ? static_cast<int>(shmqData(queue, ring)) : -1;
}

// An unusable queue gives 0 here, not -1, which is kept for a null handle.
int ShmQCapacity(CircQueue* queue) {
    if (!queue) {
        plog_error("ShmQueue:ShmQCapacityFail:reason=nullHandle:");
        return -1;
    }
    uint32_t ring = shmqRing(queue);
    return ring < 2 ? 0 : static_cast<int>(ring - 1);
}

int ShmQDiscardData(CircQueue* queue) {
    if (!queue) {
        plog_error("ShmQueue:ShmQDiscardData:reason=nullHandle:");
        return -1;
    }
    if (audioshm::lockShared(&queue->mutex) != 0) return -1;
    uint32_t ring = shmqRing(queue);
    int dropped = -1;
    if (ring) {
        dropped = static_cast<int>(shmqData(queue, ring));
        // Moving the write position back empties the queue and leaves the reader's position alone.
        qStore(&queue->write_pos, qLoad(&queue->read_pos));
    }
    pthread_mutex_unlock(&queue->mutex);
    return dropped;
}

// Takes back up to bytes of the newest data while leaving at least keep bytes for the reader. With
// 100 queued and keep 30, a request for 50 takes 50 and one for 90 takes 70; with 30 or fewer
// queued it takes 0. Failure is -1 cast to unsigned, the largest value, so callers must test for
// it before using the result as a count.
unsigned ShmQWriteRewind(CircQueue* queue, unsigned bytes, unsigned keep) {
    if (!queue) {
        plog_error("ShmQueue:ShmQWriteRewind:reason=nullHandle:");
        return static_cast<unsigned>(-1);
    }
    if (audioshm::lockShared(&queue->mutex) != 0) return static_cast<unsigned>(-1);
    uint32_t ring = shmqRing(queue);
    unsigned taken = ring ? 0 : static_cast<unsigned>(-1);
    if (ring) {
        uint32_t queued = shmqData(queue, ring);
        if (queued > keep) {
            taken = std::min(bytes, queued - keep);
            // The ring is added before subtracting so that the step back can cross the start: with
            // ring 8, write_pos 2 and 4 bytes taken, the new position is 6.
            qStore(&queue->write_pos, (qLoad(&queue->write_pos) + ring - taken) % ring);
        }
    }
    pthread_mutex_unlock(&queue->mutex);
    return taken;
}

}  // extern "C"
