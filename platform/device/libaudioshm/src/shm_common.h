// Internals shared by the buffer, the queue and their poll objects: header checks, the size of
// each queue mapping, shared locks and waits.
#pragma once

#include <plog.h>
#include <stddef.h>
#include <time.h>

#include "audioshm.h"

namespace audioshm {

// A header is trusted only after these checks against the size actually mapped.
bool sharedBufHeaderValid(const _SharedBuf_t* cb, size_t mapped);
bool circQueueHeaderValid(const CircQueue* queue, size_t mapped);

// Queue handles are bare mappings; the size mapped is kept here, not taken from the header.
void rememberMapping(const CircQueue* queue, size_t size);
size_t forgetMapping(const CircQueue* queue);
size_t mappedSize(const CircQueue* queue);  // 0 when not opened here

// The process-shared mutexes are robust (set up at creation): a peer that dies holding one leaves
// it to the next locker, which marks it consistent again. The data under it is kept as the dead
// peer left it; every reader of the queue and buffer checks positions against the mapped size
// anyway. 0 when locked (a dead holder's lock taken over), else the error; the mutex is then not
// held.
int lockShared(pthread_mutex_t* mutex);
// A condition wait that marks the mutex consistent when its holder died; the wait's result. The
// deadline, if any, is on the monotonic clock (monoclock::deadlineAfterMs).
int waitShared(pthread_cond_t* cond, pthread_mutex_t* mutex, const struct timespec* deadline);

}  // namespace audioshm
