// Exceptions, the mutex and the condition event.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "basethreads.h"
#include "check.h"

// Turns error numbers from pthread calls into exceptions, with the mutex and the condition event
// built on that one check. Callers hold the Mutex while waiting on a ThreadEvent; the wait
// releases it while blocked and has it again on return. Timed waits use absolute deadlines on the
// monotonic clock, so setting the wall clock does not stretch or shorten them.
SyscallException::SyscallException(const std::string& call, int error)
    : Exception(call + " (" + std::to_string(error) + ")"), error_(error) {}

// Expects the error number itself, as pthread calls return it, not -1 with errno. Throwing during
// unwinding could end the process, hence the printed line in that case.
void checkCall(int result, const char* call) {
    if (result == 0) return;
    if (std::uncaught_exceptions() > 0) {
        fprintf(stderr, "%s%s\n", call, strerror(result));
        return;
    }
    throw SyscallException(call, result);
}

Mutex::Mutex() {
    checkCall(pthread_mutex_init(&mutex_, nullptr), "pthread_mutex_init(&mutex_,NULL)");
}

Mutex::~Mutex() {
    int rc = pthread_mutex_destroy(&mutex_);
    // Destructors are noexcept by default, so throwing here would terminate the program.
    if (rc != 0) fprintf(stderr, "pthread_mutex_destroy(&mutex_)%s\n", strerror(rc));
}

void Mutex::lock() {
    checkCall(pthread_mutex_lock(&mutex_), "pthread_mutex_lock(&mutex_)");
}

void Mutex::unlock() {
    checkCall(pthread_mutex_unlock(&mutex_), "pthread_mutex_unlock(&mutex_)");
}

bool Mutex::try_lock() {
    int rc = pthread_mutex_trylock(&mutex_);
    // A held mutex is an ordinary outcome, reported as false; other errors throw.
    if (rc == EBUSY) return false;
    checkCall(rc, "pthread_mutex_trylock");
    return true;
}

ThreadEvent::ThreadEvent(Mutex& mutex) : mutex_(mutex) {
    checkCall(pthread_condattr_init(&ca_), "pthread_condattr_init( &ca_ )");
    // The clock must be set before the condition is created from these attributes, and it has to
    // match the one read in the millisecond wait.
    checkCall(pthread_condattr_setclock(&ca_, CLOCK_MONOTONIC),
              "pthread_condattr_setclock( &ca_, CLOCK_MONOTONIC)");
    checkCall(pthread_cond_init(&condition_, &ca_), "pthread_cond_init(&condition_, &ca_)");
}

ThreadEvent::~ThreadEvent() {
    pthread_cond_destroy(&condition_);  // a busy condition is left as it is
    pthread_condattr_destroy(&ca_);
}

void ThreadEvent::wait() {
    int rc = pthread_cond_wait(&condition_, mutex_.native());
    if (rc == EINVAL) checkCall(rc, "pthread_cond_wait");
}

bool ThreadEvent::wait(const struct timespec& deadline) {
    int rc = pthread_cond_timedwait(&condition_, mutex_.native(), &deadline);
    if (rc == EINVAL) checkCall(rc, "pthread_cond_timedwait");
    // True means "not timed out", which includes spurious wake-ups.
    return rc != ETIMEDOUT;
}

bool ThreadEvent::wait(unsigned long milliseconds) {
    struct timespec deadline;
    // clock_gettime reports failure through errno, so it is converted to the form checkCall
    // expects.
    checkCall(clock_gettime(CLOCK_MONOTONIC, &deadline) == 0 ? 0 : errno,
              "clock_gettime(CLOCK_MONOTONIC, &ts)");
    deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    // Both parts are below one second, so one carry is enough: 10.7 s plus 2500 ms gives 12 s and
    // 1200000000 ns, which becomes 13 s and 200000000 ns.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return wait(deadline);
}

void ThreadEvent::notify() {
    checkCall(pthread_cond_signal(&condition_), "pthread_cond_signal(&condition_)");
}

void ThreadEvent::notifyAll() {
    checkCall(pthread_cond_broadcast(&condition_), "pthread_cond_broadcast(&condition_)");
}
