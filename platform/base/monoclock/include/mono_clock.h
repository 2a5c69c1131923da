// Deadlines and timed waits on the monotonic clock, which a clock set by the user or by the
// network leaves alone: a wait of a second stays a second when the date jumps.
#pragma once

#include <errno.h>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>

#include <cstdint>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MONO_CLOCK_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define MONO_CLOCK_TSAN 1
#endif
#ifdef MONO_CLOCK_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace monoclock {

inline constexpr long kNanosPerSecond = 1000000000L;

// The monotonic clock's now plus `ms` milliseconds (none below 0); false when the clock fails.
inline bool deadlineAfterMs(int64_t ms, struct timespec* out) {
    if (clock_gettime(CLOCK_MONOTONIC, out) != 0) return false;
    if (ms < 0) ms = 0;
    out->tv_sec += static_cast<time_t>(ms / 1000);
    out->tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (out->tv_nsec >= kNanosPerSecond) {
        out->tv_nsec -= kNanosPerSecond;
        out->tv_sec += 1;
    }
    return true;
}

// Whether a deadline of deadlineAfterMs has come; a failing clock counts as passed.
inline bool deadlinePassed(const struct timespec& deadline) {
    struct timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return true;
    return now.tv_sec > deadline.tv_sec ||
           (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec);
}

// Milliseconds on the monotonic clock, for measuring spans; 0 when the clock fails.
inline int64_t nowMs() {
    struct timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// Sets a condition's clock: every timed wait on it then takes monotonic deadlines. Works for
// process-shared conditions too.
inline int useMonotonic(pthread_condattr_t* attr) {
    return pthread_condattr_setclock(attr, CLOCK_MONOTONIC);
}

// Waits on a condition until a monotonic deadline, whatever clock the condition was made
// with (a peer process may have made a shared one).
inline int condWaitUntil(pthread_cond_t* cond, pthread_mutex_t* mutex,
                         const struct timespec& deadline) {
    return pthread_cond_clockwait(cond, mutex, CLOCK_MONOTONIC, &deadline);
}

// Waits on a semaphore until a monotonic deadline: 0 when taken, else -1 with errno set.
inline int semWaitUntil(sem_t* sem, const struct timespec& deadline) {
    int rc = sem_clockwait(sem, CLOCK_MONOTONIC, &deadline);
#ifdef MONO_CLOCK_TSAN
    // The race checker sees sem_post, but not this wait: take what the post released.
    if (rc == 0) __tsan_acquire(sem);
#endif
    return rc;
}

}  // namespace monoclock
