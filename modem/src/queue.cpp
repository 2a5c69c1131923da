// The bounded blocking queue: a ring of fixed-size slots under one mutex and condition variable.
#include <errno.h>
#include <pthread.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <cstdio>
#include <new>

#include "vlib_log.h"
#include "wanmodem/vqueue.h"

struct vqueue {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    uint32_t element_size;
    uint16_t num_elements;
    uint16_t write_index;
    uint16_t read_index;
    uint16_t flags;
};

namespace {

constexpr uint16_t kQueueFull = 0x1;
constexpr uint16_t kQueueCancelled = 0x2;
constexpr uint32_t kQueueDumpBit = 0x100;

constexpr size_t slotsOffset() {
    return (sizeof(vqueue) + alignof(max_align_t) - 1) / alignof(max_align_t) *
           alignof(max_align_t);
}

uint8_t* slotAt(vqueue* q, uint16_t index) {
    return reinterpret_cast<uint8_t*>(q) + slotsOffset() + size_t{index} * q->element_size;
}

bool queueEmpty(const vqueue* q) {
    return q->read_index == q->write_index && !(q->flags & kQueueFull);
}

void plainCopy(void* dst, const void* src, void* arg, uint32_t element_size) {
    const uint32_t count = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(arg));
    memcpy(dst, src, count == 0 || count > element_size ? element_size : count);
}

void dumpLocked(vqueue* q) {
    if (!wanmodem::vlogEnabled(kQueueDumpBit)) return;
    wanmodem::vlogDebug(kQueueDumpBit, "queue %p: %u slots of %u bytes", static_cast<void*>(q),
                        q->num_elements, q->element_size);
    for (uint16_t s = 0; s < q->num_elements; ++s) {
        const uint8_t* slot = slotAt(q, s);
        for (uint32_t off = 0; off < q->element_size; off += 16) {
            char line[16 * 3 + 8] = {0};
            size_t len = 0;
            for (uint32_t k = off; k < q->element_size && k < off + 16; ++k) {
                len +=
                    static_cast<size_t>(snprintf(line + len, sizeof line - len, "%02x ", slot[k]));
            }
            const char* mark = off != 0 ? "" : s == q->write_index ? " i" : "";
            const char* mark2 = off == 0 && s == q->read_index ? " o" : "";
            wanmodem::vlogDebug(kQueueDumpBit, "%2u: %s%s%s", s, line, mark, mark2);
        }
    }
}

}  // namespace

extern "C" {

vqueue* q_create(uint32_t element_size_in, int32_t num_elements) {
    if (element_size_in == 0 || num_elements < 1 || num_elements > 0xFFFF ||
        element_size_in > 0x10000000u) {
        VLOG_E("E vlib:param:num_elements=%d,element_size_in=%d:bad parameters\n", num_elements,
               static_cast<int>(element_size_in));
        return nullptr;
    }
    const uint32_t element_size = (element_size_in + 3u) & ~3u;
    const size_t total = slotsOffset() + size_t{element_size} * static_cast<size_t>(num_elements);
    void* mem = calloc(1, total);
    if (!mem) {
        VLOG_E("E vlib:nospace:num_elements=%d,element_size=%d:can't allocate queue\n",
               num_elements, static_cast<int>(element_size));
        return nullptr;
    }
    vqueue* q = static_cast<vqueue*>(mem);
    int err = pthread_mutex_init(&q->mutex, nullptr);
    if (err != 0) {
        VLOG_E("E vlib:mutexinit:errno=%d:can't initialize mutex\n", err);
        free(mem);
        return nullptr;
    }
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    err = pthread_cond_init(&q->cond, &attr);
    pthread_condattr_destroy(&attr);
    if (err != 0) {
        VLOG_E("E vlib:condinit:errno=%d:can't initialize condition var\n", err);
        pthread_mutex_destroy(&q->mutex);
        free(mem);
        return nullptr;
    }
    q->element_size = element_size;
    q->num_elements = static_cast<uint16_t>(num_elements);
    return q;
}

void q_destroy(vqueue* q) {
    if (!q) return;
    pthread_cond_destroy(&q->cond);
    pthread_mutex_destroy(&q->mutex);
    free(q);
}

int q_add_with_copy_callback(vqueue* q, const void* item, q_copy_callback copy, void* arg) {
    if (!q || !item || !copy) return Q_NULL;
    pthread_mutex_lock(&q->mutex);
    if (q->flags & kQueueFull) {
        pthread_mutex_unlock(&q->mutex);
        return Q_FULL;
    }
    copy(slotAt(q, q->write_index), item, arg, q->element_size);
    q->write_index = static_cast<uint16_t>((q->write_index + 1) % q->num_elements);
    if (q->write_index == q->read_index) q->flags |= kQueueFull;
    pthread_cond_signal(&q->cond);
    dumpLocked(q);
    pthread_mutex_unlock(&q->mutex);
    return Q_OK;
}

int q_add(vqueue* q, const void* item, uint32_t byte_count) {
    return q_add_with_copy_callback(q, item, plainCopy,
                                    reinterpret_cast<void*>(uintptr_t{byte_count}));
}

int q_get_with_copy_callback(vqueue* q, void* dst, q_copy_callback copy, void* arg, int timeout_s) {
    if (!q) return Q_NULL;
    if (!dst || !copy) return Q_NULL;
    timespec deadline{};
    if (timeout_s > 0) {
        if (clock_gettime(CLOCK_MONOTONIC, &deadline) != 0) return Q_CLOCK;
        deadline.tv_sec += timeout_s;
    }
    pthread_mutex_lock(&q->mutex);
    while (queueEmpty(q)) {
        if (q->flags & kQueueCancelled) {
            pthread_mutex_unlock(&q->mutex);
            return Q_CANCELLED;
        }
        if (timeout_s == 0) {
            pthread_mutex_unlock(&q->mutex);
            return Q_EMPTY;
        }
        const int err = timeout_s > 0 ? pthread_cond_timedwait(&q->cond, &q->mutex, &deadline)
                                      : pthread_cond_wait(&q->cond, &q->mutex);
        if (err == ETIMEDOUT && queueEmpty(q)) {
            pthread_mutex_unlock(&q->mutex);
            return Q_TIMEOUT;
        }
    }
    copy(dst, slotAt(q, q->read_index), arg, q->element_size);
    q->read_index = static_cast<uint16_t>((q->read_index + 1) % q->num_elements);
    q->flags &= static_cast<uint16_t>(~kQueueFull);
    dumpLocked(q);
    pthread_mutex_unlock(&q->mutex);
    return Q_OK;
}

int q_get(vqueue* q, void* dst, uint32_t byte_count, int timeout_s) {
    return q_get_with_copy_callback(q, dst, plainCopy,
                                    reinterpret_cast<void*>(uintptr_t{byte_count}), timeout_s);
}

void q_cancel(vqueue* q) {
    if (!q) return;
    pthread_mutex_lock(&q->mutex);
    q->flags |= kQueueCancelled;
    pthread_cond_signal(&q->cond);
    pthread_mutex_unlock(&q->mutex);
}

uint32_t q_num_elements(const vqueue* q) {
    return q ? q->num_elements : 0xFFFFFFFFu;
}

uint32_t q_element_size(const vqueue* q) {
    return q ? q->element_size : 0xFFFFFFFFu;
}

void queue_dump_all(vqueue* q) {
    if (!q) return;
    pthread_mutex_lock(&q->mutex);
    dumpLocked(q);
    pthread_mutex_unlock(&q->mutex);
}

}  // extern "C"
