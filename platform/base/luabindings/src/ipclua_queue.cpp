// Work from the messaging thread, queued for the Lua thread and run from libev's default loop.
#include <ev.h>

#include "ipclua.h"

namespace {

// Passes work items from any thread to the one running the loop. Enqueue appends under
// g_queueMutex and signals g_async; the loop then calls drain, which pops items one at a time and
// runs them outside the lock. Init must come before enqueue, because a null g_queue means there is
// no queue to take work. Destroy frees whatever is still waiting without running it.
pthread_mutex_t g_queueMutex = PTHREAD_MUTEX_INITIALIZER;
GQueue* g_queue = nullptr;
ev_async g_async;
ev_timer g_timer;

// The item's hook runs while the struct is still valid. The struct itself goes to g_free, so it
// must come from GLib's allocator and the hook must not free it.
void freeItem(LuaSipcWorkItem* item) {
    if (item->free) item->free(item);
    g_free(item);
}

void drain(struct ev_loop*, ev_async*, int) {
    for (;;) {
        // The lock covers the pop alone, so an item's run can enqueue more work without
        // deadlocking on this mutex. libev may fold several sends into one callback, hence the
        // loop until the queue is empty.
        pthread_mutex_lock(&g_queueMutex);
        auto* item = g_queue ? static_cast<LuaSipcWorkItem*>(g_queue_pop_head(g_queue)) : nullptr;
        pthread_mutex_unlock(&g_queueMutex);
        if (!item) return;
        if (item->run) item->run(item);
        freeItem(item);
    }
}

void stopLoop(struct ev_loop* loop, ev_timer*, int) {
    ev_break(loop, EVBREAK_ALL);
}

}  // namespace

extern "C" SipcStatus lua_sipc_event_queue_init(void) {
    if (pthread_mutex_lock(&g_queueMutex) != 0) return sipcErrInternal;
    if (!g_queue) {
        g_queue = g_queue_new();
        struct ev_loop* loop = EV_DEFAULT;
        ev_async_init(&g_async, drain);
        ev_async_start(loop, &g_async);
        ev_unref(loop);  // the queue alone never keeps the loop running
    }
    pthread_mutex_unlock(&g_queueMutex);
    return sipcErrNone;
}

// Takes ownership of the item whatever it returns: on failure the item is freed here without being
// run.
extern "C" SipcStatus lua_sipc_event_queue_enqueue(LuaSipcWorkItem* item) {
    if (pthread_mutex_lock(&g_queueMutex) != 0) {
        freeItem(item);
        return sipcErrInternal;
    }
    if (!g_queue) {
        pthread_mutex_unlock(&g_queueMutex);
        freeItem(item);
        return sipcErrOpNotAllowed;
    }
    g_queue_push_tail(g_queue, item);
    // Sent under the lock, so destroy cannot stop the watcher between the push and the signal.
    ev_async_send(EV_DEFAULT, &g_async);
    pthread_mutex_unlock(&g_queueMutex);
    return sipcErrNone;
}

extern "C" SipcStatus lua_sipc_event_queue_destroy(void) {
    if (pthread_mutex_lock(&g_queueMutex) != 0) return sipcErrInternal;
    if (g_queue) {
        struct ev_loop* loop = EV_DEFAULT;
        // Restores the reference init dropped; ev_async_stop takes one off again, and the loop's
        // count would otherwise end one short.
        ev_ref(loop);
        ev_async_stop(loop, &g_async);
        while (auto* item = static_cast<LuaSipcWorkItem*>(g_queue_pop_head(g_queue)))
            freeItem(item);
        g_queue_free(g_queue);
        g_queue = nullptr;
    }
    pthread_mutex_unlock(&g_queueMutex);
    return sipcErrNone;
}

extern "C" void lua_sipc_event_loop(void) {
    struct ev_loop* loop = EV_DEFAULT;
    drain(loop, &g_async, 0);  // work queued before the loop ran
    ev_run(loop, 0);
}

extern "C" void lua_sipc_event_loop_timed(double seconds) {
    struct ev_loop* loop = EV_DEFAULT;
    // A repeat of 0 makes the timer fire once; while it is pending it keeps the loop alive even
    // with no other work.
    ev_timer_init(&g_timer, stopLoop, seconds, 0.);
    ev_timer_start(loop, &g_timer);
    ev_run(loop, 0);
    ev_timer_stop(loop, &g_timer);
}
