// The worker thread, its sleep and wake-up, and the hand-over of callbacks to the main loop.
#include "webapputil/AsynchronousQueueWorker.h"

#include <gdk/gdk.h>

#include <mutex>

#include "webapputil/QwaLog.h"

namespace quorin::qwa::internal {

namespace {

// A record (and the data it carries) is made on the worker and read on the main loop after a
// hand-over through GLib's own locks, which ThreadSanitizer cannot see. Both sides also pass
// this mutex, so the hand-over is ordered for it too.
std::mutex& handoffMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

AsynchronousQueueWorkerImpl::AsynchronousQueueWorkerImpl() {
    pthread_condattr_init(&conditionAttributes);
    pthread_condattr_setclock(&conditionAttributes, CLOCK_MONOTONIC);
    pthread_mutex_init(&mutex, nullptr);
    pthread_mutex_init(&joinMutex, nullptr);
    pthread_cond_init(&condition, &conditionAttributes);
}

AsynchronousQueueWorkerImpl::~AsynchronousQueueWorkerImpl() {
    shutdownAndJoinWorkerThread();
    pthread_mutex_destroy(&joinMutex);
    pthread_mutex_destroy(&mutex);
    pthread_condattr_destroy(&conditionAttributes);
    pthread_cond_destroy(&condition);
}

int AsynchronousQueueWorkerImpl::startWorkerThread() {
    pthread_mutex_lock(&joinMutex);
    int result = pthread_create(&workerThread, nullptr, workerFirstStep, this);
    threadStarted = result == 0;
    pthread_mutex_unlock(&joinMutex);
    return result;
}

void* AsynchronousQueueWorkerImpl::workerFirstStep(void* self) {
    static_cast<AsynchronousQueueWorkerImpl*>(self)->mainWorker();
    return nullptr;
}

void AsynchronousQueueWorkerImpl::shutdownWorkerThread() {
    pthread_mutex_lock(&mutex);
    stopped = true;
    QWA_LOG_D(
        "virtual void quorin::qwa::internal::AsynchronousQueueWorkerImpl::"
        "shutdownWorkerThread()",
        "Shutting down worker thread");
    pthread_mutex_unlock(&mutex);
    signalConditionVariable(&condition);
}

void AsynchronousQueueWorkerImpl::shutdownAndJoinWorkerThread() {
    shutdownWorkerThread();
    pthread_mutex_lock(&joinMutex);
    if (threadStarted) {
        threadStarted = false;
        if (pthread_equal(workerThread, pthread_self()))
            pthread_detach(workerThread);  // the worker's own item ends its owner
        else
            pthread_join(workerThread, nullptr);
    }
    pthread_mutex_unlock(&joinMutex);
}

bool AsynchronousQueueWorkerImpl::isWorkerThreadStopped() {
    pthread_mutex_lock(&mutex);
    bool result = stopped;
    pthread_mutex_unlock(&mutex);
    return result;
}

bool AsynchronousQueueWorkerImpl::workerThreadShouldWait() {
    return !isWorkerThreadStopped();
}

bool AsynchronousQueueWorkerImpl::isWorkerProcessing() {
    pthread_mutex_lock(&mutex);
    bool result = processing;
    pthread_mutex_unlock(&mutex);
    return result;
}

void AsynchronousQueueWorkerImpl::forceSignalWorker() {
    pthread_mutex_lock(&mutex);
    processing = true;
    signalConditionVariable(&condition);
    pthread_mutex_unlock(&mutex);
}

void AsynchronousQueueWorkerImpl::signalConditionVariable(pthread_cond_t* cond) {
    pthread_cond_signal(cond);
}

void AsynchronousQueueWorkerImpl::mainWorker() {
    while (!isWorkerThreadStopped()) {
        while (!isQueueEmpty() && !isWorkerThreadStopped())
            if (!dequeueRequest()) return;
        if (!workerThreadShouldWait()) continue;
        pthread_mutex_lock(&mutex);
        // The emptiness test and the start of the wait are one step under the mutex, so an
        // item added in between still wakes the worker.
        if (!stopped && queueEmptyWhileLocked()) {
            processing = false;
            pthread_cond_wait(&condition, &mutex);
            processing = true;
        }
        pthread_mutex_unlock(&mutex);
    }
}

void AsynchronousQueueWorkerImpl::addFunctionToDefaultMainLoop(GSourceFunc callback,
                                                               GDestroyNotify destroy,
                                                               gpointer data) {
    auto* record = new AddCallbackStoreInner{callback, destroy, data, this, 0, {}};
    { std::lock_guard published(handoffMutex()); }
    std::lock_guard lock(record->sourceIdLock);
    record->sourceId = gdk_threads_add_idle_full(G_PRIORITY_DEFAULT_IDLE, safeExecuteStatic, record,
                                                 safeDestructStatic);
}

gboolean AsynchronousQueueWorkerImpl::safeExecuteStatic(gpointer data) {
    auto* record = static_cast<AddCallbackStoreInner*>(data);
    return record == nullptr ? FALSE : safeExecute(*record);
}

void AsynchronousQueueWorkerImpl::safeDestructStatic(gpointer data) {
    safeDestruct(static_cast<AddCallbackStoreInner*>(data));
}

gboolean AsynchronousQueueWorkerImpl::safeExecute(AddCallbackStoreInner& record) {
    { std::lock_guard taken(handoffMutex()); }
    // The id is stored before the callback may run.
    { std::lock_guard lock(record.sourceIdLock); }
    record.callback(record.data);
    record.sourceId = 0;
    return FALSE;
}

void AsynchronousQueueWorkerImpl::safeDestruct(AddCallbackStoreInner* record) {
    if (record == nullptr) return;
    { std::lock_guard taken(handoffMutex()); }
    std::unique_lock lock(record->sourceIdLock);
    if (record->sourceId != 0) {
        if (g_main_context_find_source_by_id(nullptr, record->sourceId) != nullptr)
            g_source_remove(record->sourceId);
        else if (record->destroy != nullptr)
            record->destroy(record->data);
    }
    lock.unlock();
    delete record;
}

}  // namespace quorin::qwa::internal
