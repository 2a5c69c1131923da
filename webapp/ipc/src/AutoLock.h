// AutoLock: a scoped lock over a process mutex that reports a self-deadlock as an exception.
#pragma once

#include <pthread.h>

#include <cerrno>
#include <stdexcept>

namespace quorin::qwa::util {

class AutoLock {
  public:
    explicit AutoLock(pthread_mutex_t& mutex) : mutex_(mutex) {
        if (pthread_mutex_lock(&mutex_) == EDEADLK)
            throw std::runtime_error("mutex deadlock detected!");
    }
    ~AutoLock() { pthread_mutex_unlock(&mutex_); }
    AutoLock(const AutoLock&) = delete;
    AutoLock& operator=(const AutoLock&) = delete;

  private:
    pthread_mutex_t& mutex_;
};

}  // namespace quorin::qwa::util
