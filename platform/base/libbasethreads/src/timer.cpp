// The timer service and the timer manager that runs it on its own thread.
#include <errno.h>
#include <stdio.h>

#include <memory>

#include "basethreads.h"
#include "check.h"

namespace {

const uint32_t kMagic = 0xdeadbeef;

struct timespec now() {
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        checkCall(errno, "clock_gettime(CLOCK_MONOTONIC, &ts)");
    return ts;
}

bool later(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

struct timespec add(const struct timespec& a, const struct timespec& b) {
    struct timespec sum = {a.tv_sec + b.tv_sec, a.tv_nsec + b.tv_nsec};
    if (sum.tv_nsec >= 1000000000L) {
        sum.tv_sec += 1;
        sum.tv_nsec -= 1000000000L;
    }
    return sum;
}

class Locked {
  public:
    explicit Locked(Mutex& m) : m_(m) { m_.lock(); }
    ~Locked() { m_.unlock(); }

  private:
    Mutex& m_;
};

}  // namespace

TimerService::TimerService() : jobDone_(mutex_), wake_(mutex_) {}

TimerService::~TimerService() {
    stop_async();
    Locked lock(mutex_);
    for (TimerJob* job : jobs_) delete job;
    jobs_.clear();
}

// Inserts before the first job due later, so equal expiries keep their order; the mutex is
// held.
void TimerService::insert(TimerJob* job) {
    auto at = jobs_.begin();
    while (at != jobs_.end() && !later((*at)->expiry, job->expiry)) ++at;
    bool first = at == jobs_.begin();
    jobs_.insert(at, job);
    if (first) wake_.notify();
}

uint32_t TimerService::RegisterAbs(const struct timespec* when, Callback callback, void* data,
                                   const struct timespec* period, int count) {
    if (!when || !callback || count < -1) throw Exception("RegisterAbs: bad argument(s)");
    auto job = std::make_unique<TimerJob>();
    job->count = count;
    job->expiry = *when;
    job->callback = callback;
    job->data = data;
    job->magic = kMagic;
    if (period) {
        job->period = *period;
    } else {
        job->period = {0, 0};
        job->count = count == 0 ? 0 : 1;
    }
    Locked lock(mutex_);
    if (++lastId_ == 0) lastId_ = 1;
    job->id = lastId_;
    uint32_t id = job->id;
    if (job->count != 0) insert(job.release());
    return id;
}

uint32_t TimerService::RegisterAbs(const struct timespec* when, Callback callback, void* data,
                                   unsigned long periodMs, int count) {
    struct timespec period;
    msectime_to_ts(periodMs, &period);
    return RegisterAbs(when, callback, data, &period, count);
}

uint32_t TimerService::Register(const struct timespec* relative, Callback callback, void* data,
                                int count) {
    if (!relative) throw Exception("RegisterAbs: bad argument(s)");
    struct timespec when;
    reltime_to_abs(relative, &when);
    return RegisterAbs(&when, callback, data, relative, count);
}

uint32_t TimerService::Register(unsigned long milliseconds, Callback callback, void* data,
                                int count) {
    struct timespec relative;
    msectime_to_ts(milliseconds, &relative);
    return Register(&relative, callback, data, count);
}

void TimerService::Unregister(uint32_t id) {
    if (id == 0) return;
    Locked lock(mutex_);
    while (executing_ == id) jobDone_.wait();
    for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
        if ((*it)->id != id) continue;
        bool first = it == jobs_.begin();
        delete *it;
        jobs_.erase(it);
        if (first) wake_.notify();
        break;
    }
}

bool TimerService::Registered(uint32_t id) {
    if (id == 0) return false;
    Locked lock(mutex_);
    if (executing_ == id) return true;
    for (TimerJob* job : jobs_)
        if (job->id == id) return true;
    return false;
}

void TimerService::execute() {
    Locked lock(mutex_);
    ++runs_;
    while (runs_ > 0) {
        if (jobs_.empty()) {
            wake_.wait();
            continue;
        }
        TimerJob* job = jobs_.front();
        if (job->magic != kMagic)
            throw InternalException("FATAL ERROR: run: timerjob has bad magic");
        if (later(job->expiry, now())) {
            wake_.wait(job->expiry);
            continue;
        }
        executing_ = job->id;
        jobs_.pop_front();
        mutex_.unlock();
        try {
            job->callback(job->data);
        } catch (...) {
            mutex_.lock();
            executing_ = 0;
            delete job;
            jobDone_.notifyAll();
            throw;
        }
        mutex_.lock();
        if (job->count == -1 || job->count >= 2) {
            if (job->count != -1) --job->count;
            job->expiry = add(now(), job->period);
            insert(job);
        } else {
            delete job;
        }
        executing_ = 0;
        jobDone_.notifyAll();
    }
}

void TimerService::stop_async() {
    Locked lock(mutex_);
    --runs_;
    wake_.notifyAll();
}

TimerManager::~TimerManager() {
    stop_async();
    fprintf(stderr, "timer: ~TimerManager()...joining\n");
    join();
    fprintf(stderr, "timer: ~TimerManager()\n");
}

void TimerManager::run() {
    fprintf(stderr, "timer: TimerManager starting...\n");
    try {
        execute();
    } catch (const Exception& e) {
        fprintf(stderr, "timer: exception: %s\n", e.what());
    } catch (const std::exception& e) {
        fprintf(stderr, "timer: stl exception: %s\n", e.what());
    }
    fprintf(stderr, "timer: TimerManager thread finished\n");
}

void TimerManager::default_callback(void* pointer) {
    fprintf(stderr, "timer: timeout: %p\n", pointer);
}
