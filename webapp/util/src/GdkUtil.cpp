// initGdk, the GDK lock guard and the checking GDK lock.
#include "webapputil/GdkUtil.h"

#include <gtk/gtk.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "webapputil/QwaLog.h"

namespace quorin::qwa::util {

namespace {

std::atomic<int> gdkInitialised{0};
std::shared_ptr<DebugUILocks> debugLocksInstance;

void debugLockCallback() {
    debugLocksInstance->lock();
}
void debugUnlockCallback() {
    debugLocksInstance->unlock();
}

}  // namespace

DebugUILocks::DebugUILocks() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
    pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

DebugUILocks::~DebugUILocks() {
    if (pthread_mutex_lock(&mutex_) == EDEADLK) {
        QWA_LOG_E("gdkutil_debug_locks_leaked_lock",
                  "UI thread was locked on process shutdown. lockOwnerThreadId=%lu",
                  static_cast<unsigned long>(owner_));
        std::exit(35);
    }
    pthread_mutex_unlock(&mutex_);
    pthread_mutex_destroy(&mutex_);
}

void DebugUILocks::lock() {
    if (pthread_mutex_lock(&mutex_) == EDEADLK) {
        QWA_LOG_E("gdkutil_debug_locks_deadlock",
                  "EDEADLK returned from GDK threads mutex lock attempt. About to abort the "
                  "process...");
        std::exit(35);
    }
    owner_ = pthread_self();
    QWA_LOG_D("DebugUILocks.lock", " - Thread %lu has locked the UI mutex.",
              static_cast<unsigned long>(owner_));
}

void DebugUILocks::unlock() {
    QWA_LOG_D("DebugUILocks.lock", " - Thread %lu is un-locking the UI mutex.",
              static_cast<unsigned long>(owner_));
    pthread_t formerOwner = owner_;
    owner_ = 0;
    if (formerOwner == 0)
        QWA_LOG_E("gdkutil_debug_locks_doubleunlock",
                  "Unlock called on ui mux when it was not unlocked! currentThread=%lu",
                  static_cast<unsigned long>(pthread_self()));
    if (pthread_mutex_unlock(&mutex_) == EPERM) {
        QWA_LOG_E("gdkutil_debug_locks_unsafeunlock",
                  "UI mutex unlock attempt by a thread that did not own the lock!, "
                  "currentThread=%lu,lockOwner=%lu,lockOwner",
                  static_cast<unsigned long>(pthread_self()),
                  static_cast<unsigned long>(formerOwner));
        std::exit(35);
    }
}

void initGdk(bool debugLocks) {
    int expected = 0;
    if (!gdkInitialised.compare_exchange_strong(expected, 1)) {
        QWA_LOG_W("gdkutil_initgdk",
                  "initGdk method was called after it was already invoked. Subsequent "
                  "invocations have no effect.");
        return;
    }
    gtk_rc_parse_string("gtk-enable-tooltips = 0");
    if (debugLocks) {
        QWA_LOG_D("GdkUtil", " - about to enable deadlock debugging of the GDK ui threads lock.");
        debugLocksInstance = std::make_shared<DebugUILocks>();
        gdk_threads_set_lock_functions(debugLockCallback, debugUnlockCallback);
    }
    // g_type_init and its debug-flag form are deprecated (GLib's type system initialises
    // itself); only these calls are let through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (debugLocks) {
        g_type_init_with_debug_flags(static_cast<GTypeDebugFlags>(3));
    } else {
        g_type_init();
    }
#pragma GCC diagnostic pop
    gdk_threads_init();
}

void shutdownGdk() {}

GdkThreadsAutoLock::GdkThreadsAutoLock() {
    gdk_threads_enter();
}
GdkThreadsAutoLock::~GdkThreadsAutoLock() {
    gdk_threads_leave();
}

}  // namespace quorin::qwa::util
