// Joinable threads with a virtual body.
#include <errno.h>
#include <sched.h>
#include <unistd.h>

#include <exception>

#include "basethreads.h"
#include "check.h"

namespace {

// Set when a thread's object is destroyed from its own body, so the entry function no longer
// touches it.
thread_local bool t_deletedSelf = false;

}  // namespace

Thread::Thread() {
    checkCall(pthread_attr_init(&attr_), "pthread_attr_init(&attr_)");
}

Thread::~Thread() {
    // An object destroyed from its own body cannot join itself, so the thread is detached and the
    // thread-local flag tells the entry function to leave the object alone.
    if (id_ != 0 && pthread_equal(id_, pthread_self())) {
        pthread_detach(id_);
        running_ = false;
        selfExit_ = true;
        t_deletedSelf = true;
    } else if (id_ != 0 && !joined_) {
        // Cancellation takes effect at a cancellation point, so the join can block until the body
        // reaches one.
        if (is_running()) cancel();
        join(id_);
    }
    pthread_attr_destroy(&attr_);
}

void Thread::setRunning(bool running) {
    mutex_.lock();
    running_ = running;
    mutex_.unlock();
}

void Thread::start() {
    mutex_.lock();
    // Created under the mutex so that id_ is stored before the new thread gets past
    // setRunning(true), which needs the same mutex.
    int rc = pthread_create(&id_, &attr_, thread_process, this);
    mutex_.unlock();
    checkCall(rc, "pthread_create");
}

bool Thread::is_running() {
    mutex_.lock();
    bool running = running_;
    mutex_.unlock();
    return running;
}

void Thread::cancel() {
    if (id_ == 0) return;
    error_ = pthread_cancel(id_);
    // Marks the thread as stopped once the request is accepted, although the body may still be
    // running; join to know that it has ended.
    if (error_ == 0) setRunning(false);
}

void Thread::join(pthread_t id) {
    if (id == 0 || pthread_equal(id, pthread_self())) return;
    pthread_join(id, nullptr);
}

void* Thread::thread_process(void* object) {
    Thread* self = static_cast<Thread*>(object);
    self->setRunning(true);
    // Runs however the body ends: return, exception, cancellation or exit.
    struct Ending {
        Thread* self;
        // Recorded before run starts; a higher count in the destructor means an exception is
        // leaving the body.
        int exceptions = std::uncaught_exceptions();
        ~Ending() {
            // Must come first, because self is dangling once the body has destroyed its object.
            if (t_deletedSelf) return;
            if (std::uncaught_exceptions() > exceptions) {
                self->error_ = -1;
                self->status_ = 0;
            }
            thread_cleanup_process(self);
        }
    } ending{self};
    self->run();
    return nullptr;
}

void Thread::thread_cleanup_process(void* object) {
    // Cancelled or exited: the body ended.
    if (!t_deletedSelf) {
        Thread* self = static_cast<Thread*>(object);
        self->setRunning(false);
    }
}

void Thread::yield() {
    sched_yield();
}
void Thread::exit() {
    pthread_exit(nullptr);
}
void Thread::testcancel() {
    pthread_testcancel();
}
pthread_t Thread::current_id() {
    return pthread_self();
}

void Thread::sleepCurrent(unsigned seconds) {
    // Checks for a pending cancellation before and after the sleep, so a cancelled thread ends
    // here.
    testcancel();
    yield();
    ::sleep(seconds);
    testcancel();
}

void Thread::nanosleepCurrent(time_t seconds, long nanoseconds) {
    testcancel();
    yield();
    struct timespec span = {seconds, nanoseconds};
    // The remaining time is written back into span, so an interrupted sleep resumes with the rest:
    // 5 s interrupted after 2 s continues for 3 s. Errors other than EINTR end the loop.
    while (::nanosleep(&span, &span) != 0 && errno == EINTR) {
    }
    testcancel();
}
