// The process's one messaging thread: a GLib main loop on a context of its own.
#include <glib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "sipc_internal.h"

namespace sipc_internal {
namespace {

struct MessagingThread {
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GThread* thread = nullptr;
    std::thread::id id;
};

gpointer runLoop(gpointer data) {
    auto* mt = static_cast<MessagingThread*>(data);
    g_main_context_push_thread_default(mt->context);
    g_main_loop_run(mt->loop);
    g_main_context_pop_thread_default(mt->context);
    return nullptr;
}

MessagingThread& instance() {
    // Lives for the whole process: callbacks may still be queued at exit.
    static MessagingThread* mt = [] {
        auto* m = new MessagingThread;
        m->context = g_main_context_new();
        m->loop = g_main_loop_new(m->context, FALSE);
        std::mutex started;
        std::condition_variable cv;
        bool ready = false;
        m->thread = g_thread_new("sipc", runLoop, m);
        // Learn the thread's id from inside it.
        struct Probe {
            MessagingThread* m;
            std::mutex* mu;
            std::condition_variable* cv;
            bool* ready;
        } probe{m, &started, &cv, &ready};
        g_main_context_invoke(
            m->context,
            [](gpointer p) -> gboolean {
                auto* pr = static_cast<Probe*>(p);
                std::lock_guard lock(*pr->mu);
                pr->m->id = std::this_thread::get_id();
                *pr->ready = true;
                pr->cv->notify_all();
                return G_SOURCE_REMOVE;
            },
            &probe);
        std::unique_lock lock(started);
        cv.wait(lock, [&] { return ready; });
        return m;
    }();
    return *mt;
}

struct Job {
    std::function<void()> fn;
};

gboolean runJob(gpointer data) {
    auto* job = static_cast<Job*>(data);
    job->fn();
    return G_SOURCE_REMOVE;
}

void freeJob(gpointer data) {
    delete static_cast<Job*>(data);
}

}  // namespace

GMainContext* messagingContext() {
    return instance().context;
}

bool onMessagingThread() {
    return std::this_thread::get_id() == instance().id;
}

void postToMessagingThread(std::function<void()> fn) {
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, runJob, new Job{std::move(fn)}, freeJob);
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
