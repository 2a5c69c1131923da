// The process's one messaging thread: a GLib main loop on a context of its own.
#include <glib.h>
#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "sipc_internal.h"

namespace sipc_internal {
namespace {

struct MessagingThread {
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread::id id;
};

MessagingThread& instance() {
    // Lives for the whole process: callbacks may still be queued at exit.
    static MessagingThread* mt = [] {
        auto* m = new MessagingThread;
        m->context = g_main_context_new();
        m->loop = g_main_loop_new(m->context, FALSE);
        std::thread thread([m] {
            pthread_setname_np(pthread_self(), kMessagingThreadName);
            g_main_context_push_thread_default(m->context);
            g_main_loop_run(m->loop);
            g_main_context_pop_thread_default(m->context);
        });
        m->id = thread.get_id();
        thread.detach();
        return m;
    }();
    return *mt;
}

// Jobs wait in a queue of ours; an idle source per job wakes the thread to run the next one, so
// the hand-over between threads is visible to race checkers.
struct JobQueue {
    std::mutex mutex;
    std::deque<std::function<void()>> jobs;
};

JobQueue& jobQueue() {
    static JobQueue* q = new JobQueue;  // the messaging thread may outlive static destructors
    return *q;
}

gboolean runNextJob(gpointer) {
    std::function<void()> job;
    {
        JobQueue& q = jobQueue();
        std::lock_guard lock(q.mutex);
        if (q.jobs.empty()) return G_SOURCE_REMOVE;
        job = std::move(q.jobs.front());
        q.jobs.pop_front();
    }
    job();
    return G_SOURCE_REMOVE;
}

}  // namespace

GMainContext* messagingContext() {
    return instance().context;
}

bool onMessagingThread() {
    return std::this_thread::get_id() == instance().id;
}

void postToMessagingThread(std::function<void()> fn) {
    // The source is made before the job is queued: GLib hands it to the messaging thread, which
    // frees it, behind locks race checkers cannot see, and the queue's lock then orders its
    // making before that free.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, runNextJob, nullptr, nullptr);
    {
        JobQueue& q = jobQueue();
        std::lock_guard lock(q.mutex);
        q.jobs.push_back(std::move(fn));
    }
    g_source_attach(source, instance().context);
    g_source_unref(source);
}

void runOnMessagingThread(std::function<void()> fn) {
    if (onMessagingThread()) {
        fn();
        return;
    }
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    postToMessagingThread([&] {
        fn();
        std::lock_guard lock(mu);
        done = true;
        cv.notify_all();
    });
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return done; });
}

}  // namespace sipc_internal
