// Poll objects: a thread per object turns its condition into an event descriptor.
#include <errno.h>
#include <mono_clock.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "shm_common.h"

// Turns a new message in the buffer, or enough bytes or space in the queue, into a readable event
// descriptor that fits a caller's own poll loop. Creation allocates a record, opens an eventfd and
// starts one thread, which sleeps on the shared condition variable and adds one to the eventfd
// when its condition holds. The caller acknowledges the descriptor to reset it. The stop flag and
// the queue threshold are guarded by the shared object's own mutex, so the buffer or queue must
// stay mapped until its poll object has been destroyed.
struct ShmbufPoll {
    ShmbufHandle* handle;
    int fd;
    pthread_t thread;
    int priority;
    int stop;       // under the buffer's mutex
    uint64_t seen;  // the writer's number last reported
};

struct ShmQPoll {
    CircQueue* queue;
    int fd;
    pthread_t thread;
    int priority;
    int direction;  // non-zero: data; 0: space
    int threshold;  // bytes, under the queue's mutex
    int stop;       // under the queue's mutex
};

namespace {

// How often the buffer's poll thread looks at the writer's number besides the writer's notices,
// which come without the mutex and can be missed.
constexpr int kPollSliceMs = 50;

// Notices add up in the eventfd's counter, so several before an acknowledgement still make one
// readable state. EAGAIN means the counter is full; the descriptor is readable then anyway, and
// nothing is lost.
void pollNotify(int fd, const char* component) {
    uint64_t one = 1;
    while (write(fd, &one, sizeof one) < 0) {
        if (errno == EINTR) continue;
        if (errno != EAGAIN)
            plog_error("%sPollThreadError:errno=%d:%s", component, errno, strerror(errno));
        return;
    }
}

// One read returns the whole count and zeroes it, so three pending notices need one
// acknowledgement. EAGAIN only means that none was pending.
void pollAck(int fd, const char* line) {
    uint64_t value;
    while (read(fd, &value, sizeof value) < 0) {
        if (errno == EINTR) continue;
        if (errno != EAGAIN) plog_error("%s:errno=%d:%s", line, errno, strerror(errno));
        return;
    }
}

// A priority of zero or less keeps the inherited scheduling. A refused request is only logged and
// the thread runs on without real-time priority.
void pollRealtime(int priority, const char* component) {
    if (priority <= 0) return;
    struct sched_param param;
    memset(&param, 0, sizeof param);
    param.sched_priority = priority;
    int rc = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    if (rc != 0)
        plog_warn("%sPollThreadNotRT:errno=%d,prio=%d:%s", component, rc, priority, strerror(rc));
}

void* shmbufPollThread(void* arg) {
    auto* poll = static_cast<ShmbufPoll*>(arg);
    pollRealtime(poll->priority, "ShmBuf:Shmbuf");
    _SharedBuf_t* cb = poll->handle->cb;
    if (audioshm::lockShared(&cb->mutex) != 0) return nullptr;
    while (!poll->stop) {
        struct timespec slice;
        monoclock::deadlineAfterMs(kPollSliceMs, &slice);
        audioshm::waitShared(&cb->cond, &cb->mutex, &slice);
        uint64_t now = __atomic_load_n(&cb->wr_seqnum, __ATOMIC_ACQUIRE);
        // Timeouts and wake-ups both end here, so the number decides, not the wait's result. A
        // move from 5 to 8 within one slice gives a single notice.
        if (now != poll->seen && !poll->stop) {
            poll->seen = now;
            pollNotify(poll->fd, "ShmBuf:Shmbuf");
        }
    }
    pthread_mutex_unlock(&cb->mutex);
    return nullptr;
}

void* shmqPollThread(void* arg) {
    auto* poll = static_cast<ShmQPoll*>(arg);
    pollRealtime(poll->priority, "ShmQueue:ShmQ");
    CircQueue* q = poll->queue;
    if (audioshm::lockShared(&q->mutex) != 0) return nullptr;
    // The first look needs no notice: what was queued before the thread ran counts too.
    for (bool first = true; !poll->stop; first = false) {
        if (!first)
            audioshm::waitShared(poll->direction ? &q->data_avail : &q->space_avail, &q->mutex,
                                 nullptr);
        if (poll->stop) break;
        // These two calls take no lock, which is why they can run here with the queue's mutex
        // held.
        int avail = poll->direction ? ShmQDataAvail(q) : ShmQSpaceAvail(q);
        // With threshold 0 an empty queue is not reported on the first look, but it is after a
        // wake-up. A damaged queue yields -1, which is below any threshold that can be set.
        if (avail >= poll->threshold && (avail > 0 || !first))
            pollNotify(poll->fd, "ShmQueue:ShmQ");
    }
    pthread_mutex_unlock(&q->mutex);
    return nullptr;
}

// Allocates the record, its descriptor and its thread; null (everything undone) on failure.
template <typename Poll>
Poll* pollStart(Poll* poll, void* (*body)(void*), const char* failLine) {
    if (!poll) {
        plog_error("%s:errno=%d,meth=calloc:%s", failLine, ENOMEM, strerror(ENOMEM));
        return nullptr;
    }
    poll->fd = eventfd(0, EFD_NONBLOCK);
    if (poll->fd < 0) {
        plog_error("%s:errno=%d,meth=eventfd:%s", failLine, errno, strerror(errno));
        free(poll);
        return nullptr;
    }
    int rc = pthread_create(&poll->thread, nullptr, body, poll);
    if (rc != 0) {
        plog_error("%s:errno=%d,meth=pthread_create:%s", failLine, rc, strerror(rc));
        close(poll->fd);
        free(poll);
        return nullptr;
    }
    return poll;
}

// Stops the thread through the flag and a broadcast, so it never ends holding the mutex.
template <typename Poll>
void pollStop(Poll* poll, pthread_mutex_t* mutex, pthread_cond_t* cond, const char* failLine) {
    // Setting the flag under the mutex means the thread cannot be between its check and its wait,
    // so the broadcast is not missed.
    if (audioshm::lockShared(mutex) != 0) return;
    poll->stop = 1;
    pthread_cond_broadcast(cond);
    pthread_mutex_unlock(mutex);
    // The thread uses the descriptor and the record until it returns, so both are released only
    // after the join.
    int rc = pthread_join(poll->thread, nullptr);
    if (rc != 0) plog_error("%s:errno=%d,meth=pthread_join:%s", failLine, rc, strerror(rc));
    close(poll->fd);
    free(poll);
}

}  // namespace

extern "C" {

ShmbufPoll* ShmbufPollCreate(ShmbufHandle* handle, int priority) {
    if (!handle || !handle->cb) return nullptr;
    auto* poll = static_cast<ShmbufPoll*>(calloc(1, sizeof(ShmbufPoll)));
    if (poll) {
        poll->handle = handle;
        poll->priority = priority;
        // Starting from the current number means that only writes after this point raise a notice.
        poll->seen = __atomic_load_n(&handle->cb->wr_seqnum, __ATOMIC_ACQUIRE);
    }
    return pollStart(poll, shmbufPollThread, "ShmBuf:ShmbufPollCreateFail");
}

void ShmbufPollDestroy(ShmbufPoll* poll) {
    if (!poll) return;
    pollStop(poll, &poll->handle->cb->mutex, &poll->handle->cb->cond,
             "ShmBuf:ShmbufPollDestroyFail");
}

int ShmbufPollGetFd(ShmbufPoll* poll) {
    return poll ? poll->fd : -1;
}

void ShmbufPollAckFd(ShmbufPoll* poll) {
    if (poll) pollAck(poll->fd, "ShmBuf:ShmbufPollAckFdError");
}

ShmQPoll* ShmQPollCreate(CircQueue* queue, int direction, int priority) {
    if (!queue) return nullptr;
    auto* poll = static_cast<ShmQPoll*>(calloc(1, sizeof(ShmQPoll)));
    if (poll) {
        poll->queue = queue;
        poll->direction = direction;
        poll->priority = priority;
    }
    return pollStart(poll, shmqPollThread, "ShmQueue:ShmQPollCreateFail");
}

void ShmQPollDestroy(ShmQPoll* poll) {
    if (!poll) return;
    CircQueue* q = poll->queue;
    // This must be the condition the thread sleeps on; with the other one it would not wake and
    // the join would block.
    pollStop(poll, &q->mutex, poll->direction ? &q->data_avail : &q->space_avail,
             "ShmQueue:ShmQPollDestroyFail");
}

int ShmQPollGetFd(ShmQPoll* poll) {
    return poll ? poll->fd : -1;
}

void ShmQPollAckFd(ShmQPoll* poll) {
    if (poll) pollAck(poll->fd, "ShmQueue:ShmQPollAckFdError");
}

void ShmQPollSetThreshold(ShmQPoll* poll, int threshold) {
    if (!poll) return;
    if (audioshm::lockShared(&poll->queue->mutex) != 0) return;
    poll->threshold = threshold < 0 ? 0 : threshold;
    pthread_mutex_unlock(&poll->queue->mutex);
}

}  // extern "C"
