// AsynchronousQueueWorker<T>: a queue of items processed one at a time on a worker thread of its
// own, with results handed back to the default GLib main loop.
#pragma once

#include <glib.h>
#include <pthread.h>

#include <deque>
#include <mutex>

#include "webapputil/NotCopyable.h"

namespace quorin::qwa::internal {

class AsynchronousQueueWorkerImpl;

// One hand-over of a callback to the main loop. The main loop touches only the record, never
// the worker, which may be gone by the time the source runs.
struct AddCallbackStoreInner {
    GSourceFunc callback;
    GDestroyNotify destroy;
    gpointer data;
    AsynchronousQueueWorkerImpl* worker;
    guint sourceId;
    std::mutex sourceIdLock;  // held while the id is stored, so it is there before the run
};

class AsynchronousQueueWorkerImpl : public tamarelo::util::NotCopyable {
  public:
    AsynchronousQueueWorkerImpl();
    virtual ~AsynchronousQueueWorkerImpl();

    virtual bool dequeueRequest() = 0;
    virtual bool isQueueEmpty() = 0;
    virtual bool workerThreadShouldWait();
    // Runs callback(data) once on the default main loop, or destroy(data) when the source goes
    // before it runs.
    virtual void addFunctionToDefaultMainLoop(GSourceFunc callback, GDestroyNotify destroy,
                                              gpointer data);
    virtual void signalConditionVariable(pthread_cond_t* condition);
    virtual int startWorkerThread();
    // Asks the worker to stop; items still queued are not processed.
    virtual void shutdownWorkerThread();

    // Stops the worker and waits until its thread has ended. The most derived owner calls it
    // from its destructor, before the parts processRequest uses are gone.
    void shutdownAndJoinWorkerThread();
    bool isWorkerThreadStopped();
    bool isWorkerProcessing();
    void forceSignalWorker();

    static void* workerFirstStep(void* self);

  protected:
    // isQueueEmpty for a caller that holds the mutex.
    virtual bool queueEmptyWhileLocked() = 0;

    pthread_mutex_t mutex;
    pthread_cond_t condition;

  private:
    void mainWorker();
    // The idle source's function and destroy notification: null records are ignored, others
    // go to safeExecute and safeDestruct.
    static gboolean safeExecuteStatic(gpointer record);
    static void safeDestructStatic(gpointer record);
    // Runs the record's callback on the main loop; the source runs once.
    static gboolean safeExecute(AddCallbackStoreInner& record);
    // Hands the data to destroy when the callback never ran, then deletes the record.
    static void safeDestruct(AddCallbackStoreInner* record);

    pthread_t workerThread{};
    pthread_condattr_t conditionAttributes;
    bool stopped = false;
    bool processing = true;
    bool threadStarted = false;
    pthread_mutex_t joinMutex;
};

}  // namespace quorin::qwa::internal

namespace quorin::qwa {

template <typename T>
class AsynchronousQueueWorker : public internal::AsynchronousQueueWorkerImpl {
  public:
    ~AsynchronousQueueWorker() override { shutdownAndJoinWorkerThread(); }

    // False ends the worker thread.
    virtual bool processRequest(T item) = 0;

    virtual void addToQueueAndWakeUpWorker(T item, bool signal) {
        pthread_mutex_lock(&mutex);
        queue.push_back(item);
        if (signal) signalConditionVariable(&condition);
        pthread_mutex_unlock(&mutex);
    }

    bool isQueueEmpty() override {
        pthread_mutex_lock(&mutex);
        bool empty = queue.empty();
        pthread_mutex_unlock(&mutex);
        return empty;
    }

    bool queueEmptyWhileLocked() override { return queue.empty(); }

    bool dequeueRequest() override {
        pthread_mutex_lock(&mutex);
        if (queue.empty()) {
            pthread_mutex_unlock(&mutex);
            return true;
        }
        T item = queue.front();
        queue.pop_front();
        pthread_mutex_unlock(&mutex);
        return processRequest(item);
    }

  private:
    std::deque<T> queue;
};

}  // namespace quorin::qwa
