// The select loop: descriptor registrations, one-shot timers ordered by expiry, the exec lock.
#include <errno.h>
#include <stdlib.h>
#include <sys/select.h>
#include <time.h>

#include <list>

#include "powerkit.h"
#include "powerkit_log.h"

namespace {

struct FdRegistration {
    int fd;
    loop_fd_callback callback;
    void* data;
};

struct LoopTimer {
    struct timeval expiry;
    loop_timer_callback callback;
    void* data;
    bool cancelled;
};

std::list<FdRegistration> g_read_fds;
std::list<FdRegistration> g_write_fds;
std::list<LoopTimer*> timers;
thread_local int timerDepth = 0;

// Expiry minus now, or zero when due; a clock that cannot be read ends the process.
void time_diff(struct timeval* out, const LoopTimer* timer) {
    struct timeval now;
    if (util_get_monotonic_time(&now) != 0) {
        POWERKIT_TRACE("loop", "Failed to get monotonic time. Aborting");
        exit(1);
    }
    if (comp_times(&timer->expiry, &now) <= 0) {
        out->tv_sec = 0;
        out->tv_usec = 0;
        return;
    }
    out->tv_sec = timer->expiry.tv_sec - now.tv_sec;
    out->tv_usec = timer->expiry.tv_usec - now.tv_usec;
    if (out->tv_usec < 0) {
        out->tv_usec += 1000000;
        --out->tv_sec;
    }
}

int loopAddFd(std::list<FdRegistration>& list, int fd, loop_fd_callback callback, void* data) {
    try {
        list.push_front(FdRegistration{fd, callback, data});
    } catch (...) {
        plog_error("def:oom::Out of memory");
        return 1;
    }
    return 0;
}

int loopRemoveFd(std::list<FdRegistration>& list, int fd) {
    size_t before = list.size();
    list.remove_if([fd](const FdRegistration& r) { return r.fd == fd; });
    return list.size() < before ? 0 : 1;
}

void loopCancel(loop_timer_callback callback, bool& found) {
    for (LoopTimer* t : timers)
        if (t->callback == callback && !t->cancelled) {
            t->cancelled = true;
            found = true;
        }
}

void loopPurgeCancelled() {
    for (auto it = timers.begin(); it != timers.end();) {
        if ((*it)->cancelled) {
            delete *it;
            it = timers.erase(it);
        } else {
            ++it;
        }
    }
}

// Adds every registration to its set; the highest descriptor, or -1.
int loopFillSets(fd_set* readSet, fd_set* writeSet) {
    FD_ZERO(readSet);
    FD_ZERO(writeSet);
    int highest = -1;
    for (const auto& r : g_read_fds)
        if (r.fd >= 0 && r.fd < FD_SETSIZE) {
            FD_SET(r.fd, readSet);
            if (r.fd > highest) highest = r.fd;
        }
    for (const auto& r : g_write_fds)
        if (r.fd >= 0 && r.fd < FD_SETSIZE) {
            FD_SET(r.fd, writeSet);
            if (r.fd > highest) highest = r.fd;
        }
    return highest;
}

// Serves one ready descriptor: the first read registration set in the read set, else the first
// write registration set in the write set.
void loopServeOne(fd_set* readSet, fd_set* writeSet) {
    for (const auto& r : g_read_fds)
        if (r.fd >= 0 && r.fd < FD_SETSIZE && FD_ISSET(r.fd, readSet)) {
            FdRegistration chosen = r;
            chosen.callback(chosen.fd, chosen.data);
            FD_CLR(chosen.fd, readSet);
            return;
        }
    for (const auto& r : g_write_fds)
        if (r.fd >= 0 && r.fd < FD_SETSIZE && FD_ISSET(r.fd, writeSet)) {
            FdRegistration chosen = r;
            chosen.callback(chosen.fd, chosen.data);
            FD_CLR(chosen.fd, writeSet);
            return;
        }
}

void loopFireFirst() {
    if (timers.empty()) return;
    LoopTimer* first = timers.front();
    timers.pop_front();
    if (!first->cancelled) first->callback(first->data);
    delete first;
}

}  // namespace

extern "C" {

int g_stop_loop = 0;
pthread_mutex_t* g_timer_mutex = nullptr;
pthread_t g_loop_thread_id;
SpipHandle* g_hSigPipe = nullptr;
KrDB* myKrDBHandle = nullptr;

int loop_init(void) {
    g_hSigPipe = SpipInit();
    __atomic_store_n(&g_stop_loop, 0, __ATOMIC_RELEASE);
    if (!g_hSigPipe) {
        plog_error("def:sigp::Failed to init signal pipe");
        return 1;
    }
    return 0;
}

void set_timer_mutex(pthread_mutex_t* mutex) {
    g_timer_mutex = mutex;
}

// Nested use on one thread (a callback adding a timer while the loop holds the lock) takes and
// gives the lock only at the outermost level, so the loop keeps it while callbacks run.
int timer_lock(void) {
    if (!g_timer_mutex) return 0;
    if (timerDepth > 0) {
        ++timerDepth;
        return 0;
    }
    int rc = pthread_mutex_lock(g_timer_mutex);
    if (rc != 0 && rc != EDEADLK) return rc;
    timerDepth = 1;
    return 0;
}

int timer_unlock(void) {
    if (!g_timer_mutex) return 0;
    if (timerDepth > 1) {
        --timerDepth;
        return 0;
    }
    timerDepth = 0;
    int rc = pthread_mutex_unlock(g_timer_mutex);
    return rc == EPERM ? 0 : rc;
}

int loop_add_read_fd(int fd, loop_fd_callback callback, void* data) {
    return loopAddFd(g_read_fds, fd, callback, data);
}

int loop_add_write_fd(int fd, loop_fd_callback callback, void* data) {
    return loopAddFd(g_write_fds, fd, callback, data);
}

int loop_remove_read_fd(int fd) {
    return loopRemoveFd(g_read_fds, fd);
}
int loop_remove_write_fd(int fd) {
    return loopRemoveFd(g_write_fds, fd);
}

int loop_add_timer(long seconds, long microseconds, loop_timer_callback callback, void* data) {
    if (timer_lock() != 0) return 1;
    struct timeval now;
    LoopTimer* timer = nullptr;
    if (util_get_monotonic_time(&now) == 0)
        timer = new (std::nothrow) LoopTimer{{}, callback, data, false};
    if (!timer) {
        timer_unlock();
        return 1;
    }
    timer->expiry.tv_sec = now.tv_sec + seconds;
    timer->expiry.tv_usec = now.tv_usec + microseconds;
    while (timer->expiry.tv_usec > 999999) {
        timer->expiry.tv_usec -= 1000000;
        ++timer->expiry.tv_sec;
    }
    bool found = false;
    loopCancel(callback, found);
    auto at = timers.begin();
    while (at != timers.end() && comp_times(&(*at)->expiry, &timer->expiry) <= 0) ++at;
    at = timers.insert(at, timer);
    if (at == timers.begin() && !pthread_equal(pthread_self(), g_loop_thread_id) &&
        SpipSignal(g_hSigPipe) <= 0) {
        plog_warn("def:sigps::Failed to signal signal pipe");
        POWERKIT_TRACE("loop", "Failed to signal pipe.  Timers may not fire correctly");
    }
    return timer_unlock() == 0 ? 0 : 1;
}

loop_timer_callback loop_remove_timer(loop_timer_callback callback) {
    if (timer_lock() != 0) return nullptr;
    bool found = false;
    loopCancel(callback, found);
    timer_unlock();
    return found ? callback : nullptr;
}

int loop_get_remaining_time(loop_timer_callback callback, struct timeval* out) {
    if (timer_lock() != 0) return 1;
    int result = 1;
    for (const LoopTimer* t : timers)
        if (t->callback == callback && !t->cancelled) {
            time_diff(out, t);
            result = 0;
            break;
        }
    timer_unlock();
    return result;
}

void loop_run(void) {
    if (timer_lock() != 0) {
        plog_error("def:execl::Failed to get exec lock");
        return;
    }
    g_loop_thread_id = pthread_self();
    while (!__atomic_load_n(&g_stop_loop, __ATOMIC_ACQUIRE)) {
        loopPurgeCancelled();
        struct timeval limit, *wait = nullptr;
        if (!timers.empty()) {
            time_diff(&limit, timers.front());
            wait = &limit;
        } else {
            POWERKIT_TRACE("loop", "No more timers to process");
        }
        fd_set readSet, writeSet;
        int highest = loopFillSets(&readSet, &writeSet);
        if (timer_unlock() != 0) {
            plog_error("def:execu::Failed to release exec lock");
            return;
        }
        int pipeFd = SpipGetWaitFd(g_hSigPipe);
        if (pipeFd >= 0 && pipeFd < FD_SETSIZE) {
            FD_SET(pipeFd, &readSet);
            if (pipeFd > highest) highest = pipeFd;
        }
        int ready = select(highest + 1, &readSet, &writeSet, nullptr, wait);
        if (timer_lock() != 0) {
            plog_error("def:execl::Failed to get exec lock");
            return;
        }
        if (ready == 0) {
            loopFireFirst();
        } else if (ready < 0) {
            plog_warn("def:sel:err=%d:Select failed", ready);
        } else if (pipeFd >= 0 && FD_ISSET(pipeFd, &readSet)) {
            if (SpipClearSignal(g_hSigPipe) <= 0) plog_warn("def:sigpc::Failed to clear sig pipe");
        } else {
            for (int i = 0; i < ready; ++i) loopServeOne(&readSet, &writeSet);
        }
    }
    timer_unlock();
}

int loop_stop(void) {
    __atomic_store_n(&g_stop_loop, 1, __ATOMIC_RELEASE);
    return SpipSignal(g_hSigPipe);
}

void loop_cleanup(void) {}

void loop_dump_timers(void) {
    POWERKIT_TRACE("loop", "List of timers: ");
    for (const LoopTimer* t : timers) {
        struct timeval left;
        time_diff(&left, t);
        plog_debug(0, "def:\tfiring in: %d.%d callback: %p invalid: %d (%s:%s:%d)",
                   static_cast<int>(left.tv_sec), static_cast<int>(left.tv_usec),
                   reinterpret_cast<void*>(t->callback), t->cancelled ? 1 : 0, __func__, "loop",
                   __LINE__);
    }
}

}  // extern "C"
