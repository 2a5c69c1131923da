// GDK start-up and the GDK thread lock: initGdk, GdkThreadsAutoLock and the checking form of
// the lock (DebugUILocks) that turns lock misuse into a logged exit.
#pragma once

#include <pthread.h>

#include "webapputil/NotCopyable.h"

namespace quorin::qwa::util {

// Once per process, before any other GDK or GTK call; later calls only warn.
void initGdk(bool debugLocks);
void shutdownGdk();

// Holds the GDK thread lock for its scope.
class GdkThreadsAutoLock {
  public:
    GdkThreadsAutoLock();
    ~GdkThreadsAutoLock();
    GdkThreadsAutoLock(const GdkThreadsAutoLock&) = delete;
    GdkThreadsAutoLock& operator=(const GdkThreadsAutoLock&) = delete;
};

// The GDK lock over an error-checking mutex: locking twice on one thread, unlocking on a thread
// that does not hold it and exiting while holding it end the process with status 35.
class DebugUILocks : public tamarelo::util::NotCopyable {
  public:
    DebugUILocks();
    virtual ~DebugUILocks();
    void lock();
    void unlock();

  private:
    pthread_mutex_t mutex_;
    pthread_t owner_ = 0;
};

}  // namespace quorin::qwa::util
