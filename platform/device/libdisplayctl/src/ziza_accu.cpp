// Damage accumulation: the rectangle queue, the accumulation thread that merges reported
// damage, the two refresh threads, automatic refresh, the unpaused area and pausing the driver.
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include <devseam.h>

#include "vigl_log.h"
#include "ziza_state.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kAccuStackSize = 1u << 20;  // instrumented code needs far larger frames
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr size_t kAccuStackSize = 1u << 20;
#else
// The three threads started in prv_display_ziza_v2_x_init run on a stack of this size, 16 KiB, and
// so does what they call, log formatting included. Large local buffers don't belong in their call
// paths.
constexpr size_t kAccuStackSize = 16384;
#endif
#else
constexpr size_t kAccuStackSize = 16384;
#endif

// Written to valid once the lock and the condition both exist; the other queue calls compare
// against it before they touch the lock.
constexpr uint32_t kQueueValid = 0xffffffffu;

// Reads the flag under its own small lock, under which nothing else is locked, so the refresh
// threads can call it while they hold stateLock.
bool accuStopping() {
    pthread_mutex_lock(&zizaDev.stopLock);
    bool stop = zizaDev.stop;
    pthread_mutex_unlock(&zizaDev.stopLock);
    return stop;
}

// An error-checking mutex answers a second lock by the same thread, or an unlock by a thread that
// doesn't own it, with an error code, where a plain one may hang or be undefined.
void initErrorCheck(pthread_mutex_t* m) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK);
    pthread_mutex_init(m, &attr);
    pthread_mutexattr_destroy(&attr);
}

// Grows box, kept as inclusive left, top, right and bottom edges, to cover r. A rectangle at left
// 10 with width 5 spans 10 to 14; merged with one spanning 20 to 29 it gives 10 to 29. The sums
// run in 64 bits so that left plus width cannot overflow. While have is false the old contents of
// box are ignored.
void mergeBox(bool& have, int64_t box[4], const vigl_display_rect& r) {
    int64_t l = r.left, t = r.top, rr = int64_t{r.left} + r.width - 1,
            b = int64_t{r.top} + r.height - 1;
    if (!have) {
        box[0] = l, box[1] = t, box[2] = rr, box[3] = b;
        have = true;
        return;
    }
    box[0] = std::min(box[0], l);
    box[1] = std::min(box[1], t);
    box[2] = std::max(box[2], rr);
    box[3] = std::max(box[3], b);
}

// Adds one merged batch to accu_area; the caller holds stateLock. The edges are inclusive, hence
// the + 1: edges 10 and 29 give a width of 20.
void addBatch(const int64_t box[4]) {
    UPDATE_AREA r{};
    r.left = static_cast<uint32_t>(box[0]);
    r.top = static_cast<uint32_t>(box[1]);
    r.width = static_cast<uint32_t>(box[2] - box[0] + 1);
    r.height = static_cast<uint32_t>(box[3] - box[1] + 1);
    prv_perf_record("AccuDamaged", &r);
    uint32_t pixels = r.width * r.height;
    // In accu_area marker serves as a running pixel count, not as a driver marker. Only pixels
    // outside the old area are added: a 100x100 batch that overlaps it by 50x100 adds 10000 - 5000
    // = 5000. This has to come before the union, after which the batch would lie wholly inside the
    // area and add nothing.
    einkx.accu_area.marker += pixels - prv_area_overlap_pixels(&r, &einkx.accu_area);
    prv_area_union(&einkx.accu_area, &r);
}

// Sleeps in the blocking dequeue, folds what is queued into one box, adds that to accu_area and
// wakes one refresh thread. A burst of reported damage thus costs one union and one wake-up.
void* accuThread(void*) {
    for (;;) {
        vigl_display_rect rect{};
        int32_t res = vigl_display_rect_queue_dequeue(&einkx.queue, &rect);
        // Tested before initLock is taken: vigl_display_ziza_v2_deinit holds that lock while this
        // thread is joined, and the zero record queued after stop is raised leads straight to this
        // test.
        if (accuStopping()) break;
        // Blocks here until vigl_display_ziza_v2_init has finished its set-up. The order is
        // initLock first, then stateLock; initLock is dropped once the batch is collected.
        pthread_mutex_lock(&zizaDev.initLock);
        if (res != 0)
            VIGL_E("dqd", "vigl_display_rect_queue_dequeue failed. res = %d errno = %d", res,
                   errno);
        pthread_mutex_lock(&einkx.stateLock);
        bool have = false;
        int64_t box[4] = {};
        // While the driver is paused, records are still dequeued but dropped, so damage reported
        // during a pause is not replayed after it.
        if (!einkx.driverPaused) {
            mergeBox(have, box, rect);
            for (;;) {
                int32_t size = vigl_display_rect_queue_size(&einkx.queue);
                if (size == -1) {
                    VIGL_E("dqs", "vigl_display_rect_queue_size failed. errno = %d", errno);
                    break;
                }
                if (size == 0) break;
                res = vigl_display_rect_queue_dequeue(&einkx.queue, &rect);
                if (res != 0) {
                    VIGL_E("dqd", "vigl_display_rect_queue_dequeue failed. res = %d errno = %d",
                           res, errno);
                    break;
                }
                mergeBox(have, box, rect);
            }
        }
        pthread_mutex_unlock(&zizaDev.initLock);
        if (have) addBatch(box);
        // A sensMode of -1 switches this tally off. Otherwise the bounding area counts only if it
        // covers at least a sixth of the screen: on 600x800 the limit is 480000 / 6 = 80000
        // pixels, so an area of 200x300 adds nothing and one of 300x300 adds 90000.
        if (einkx.sensMode != -1) {
            int64_t candidate = int64_t{einkx.accu_area.width} * einkx.accu_area.height;
            VIGL_D("acu pixels added %d", static_cast<int>(candidate));
            if (candidate >= einkx.screenWidth * einkx.screenHeight / 6)
                einkx.accrued_pixel += static_cast<uint32_t>(candidate);
            VIGL_D("new total acu pixels %d", einkx.accrued_pixel);
        }
        prv_perf_record("AccuGlobal", &einkx.accu_area);
        VIGL_D("accrued_pixel=%d\n", einkx.accrued_pixel);
        // Signalled with stateLock held, so a refresh thread is either already waiting or has yet
        // to test accu_area. Each of the two waits on its own condition, and autorefresh selects
        // which one is woken.
        pthread_cond_signal(einkx.autorefresh ? &einkx.resumed_damage_cv : &einkx.paused_damage_cv);
        pthread_mutex_unlock(&einkx.stateLock);
    }
    return nullptr;
}

// While automatic refresh is on, sends the whole accumulated area. The send runs with stateLock
// held, and prv_display_ziza_v2_repair_update passes the record to _clear_accu, which finds it
// equal to accu_area and empties that, so the next round goes back to waiting.
void* resumedThread(void*) {
    for (;;) {
        if (accuStopping()) break;
        pthread_mutex_lock(&zizaDev.resumedSide);
        pthread_mutex_lock(&einkx.stateLock);
        // Assigned only when the left side of the loop condition holds. With work pending the loop
        // ends without asking, and the test at the top of the next round catches a stop request.
        bool stop = false;
        // Waiting also while automatic refresh is off keeps the thread from spinning.
        while ((prv_area_is_empty(&einkx.accu_area) || !einkx.autorefresh) &&
               !(stop = accuStopping()))
            pthread_cond_wait(&einkx.resumed_damage_cv, &einkx.stateLock);
        if (!stop && einkx.autorefresh) {
            ZizaHold gate(einkx.resumedGate);
            // The send rewrites its record, so it gets a copy. The pixel count in marker is
            // replaced there by a driver marker.
            UPDATE_AREA copy = einkx.accu_area;
            copy.update_mode = 0;
            if (!prv_area_is_empty(&copy)) {
                prv_perf_record("ResumedAutoThread", &copy);
                prv_display_ziza_v2_repair_update(&copy);
            }
        }
        pthread_mutex_unlock(&einkx.stateLock);
        pthread_mutex_unlock(&zizaDev.resumedSide);
        if (stop) break;
    }
    return nullptr;
}

// True when accumulated damage touches the unpaused area, the one case in which pausedThread has
// something to send. It reads both areas, so stateLock must be held.
bool pausedHasWork() {
    return !prv_area_is_empty(&einkx.unpaused_area) && !prv_area_is_empty(&einkx.accu_area) &&
           prv_area_overlap_pixels(&einkx.unpaused_area, &einkx.accu_area) > 0;
}

// Sends the part of the accumulated damage that lies in the unpaused area. _clear_accu then takes
// that part out of accu_area, so pausedHasWork turns false and pausedThread waits again.
void sendUnpausedPart() {
    ZizaHold gate(einkx.pausedGate);
    UPDATE_AREA copy = einkx.accu_area;
    const UPDATE_AREA& up = einkx.unpaused_area;
    if (prv_area_is_empty(&up) || prv_area_is_empty(&copy) ||
        prv_area_overlap_pixels(&up, &copy) == 0)
        return;
    prv_perf_record("PausedAutoThread", &up);
    UPDATE_AREA r{};
    prv_copy_mode_fields(&r, &copy);
    // If one area has full-screen size, the other one is taken as the overlap; only two smaller
    // areas need the computation below.
    const UPDATE_AREA* from = prv_area_is_full_screen(&copy) ? &up
                              : prv_area_is_full_screen(&up) ? &copy
                                                             : nullptr;
    if (from) {
        r.left = from->left, r.top = from->top, r.width = from->width, r.height = from->height;
    } else {
        // Right and bottom are exclusive here, so there is no + 1: spans from 100 to 300 and from
        // 250 to 350 give left 250 and width 300 - 250 = 50. The overlap test above ensures that
        // both differences are positive.
        int64_t l = std::max(up.left, copy.left), t = std::max(up.top, copy.top);
        int64_t rr = std::min(int64_t{up.left} + up.width, int64_t{copy.left} + copy.width);
        int64_t b = std::min(int64_t{up.top} + up.height, int64_t{copy.top} + copy.height);
        r.left = static_cast<uint32_t>(l), r.top = static_cast<uint32_t>(t);
        r.width = static_cast<uint32_t>(rr - l), r.height = static_cast<uint32_t>(b - t);
    }
    prv_display_ziza_v2_repair_update(&r);
}

// Counterpart of resumedThread for when automatic refresh is off. pausedSide stays held through
// the wait, since pthread_cond_wait releases only stateLock.
void* pausedThread(void*) {
    for (;;) {
        if (accuStopping()) break;
        pthread_mutex_lock(&zizaDev.pausedSide);
        pthread_mutex_lock(&einkx.stateLock);
        bool stop = false;
        while ((!pausedHasWork() || einkx.autorefresh) && !(stop = accuStopping()))
            pthread_cond_wait(&einkx.paused_damage_cv, &einkx.stateLock);
        if (!stop && !einkx.autorefresh) sendUnpausedPart();
        pthread_mutex_unlock(&einkx.stateLock);
        pthread_mutex_unlock(&zizaDev.pausedSide);
        if (stop) break;
    }
    return nullptr;
}

// Needs the queue's lock held. The queue stays usable: with head and tail null the next enqueue
// starts a new list.
void freeNodes(vigl_display_rect_queue* q) {
    for (vigl_rect_node* n = q->head; n;) {
        vigl_rect_node* next = n->next;
        free(n);
        n = next;
    }
    q->head = q->tail = nullptr;
    q->count = 0;
}

}  // namespace

extern "C" {

// Returns 0 or the pthread error number. valid is set last, so a queue whose set-up failed is
// refused by the other calls.
int32_t vigl_display_rect_queue_init(vigl_display_rect_queue* q) {
    q->valid = 0;
    q->count = 0;
    q->head = q->tail = nullptr;
    int res = pthread_mutex_init(&q->lock, nullptr);
    if (res) return res;
    res = pthread_cond_init(&q->cond, nullptr);
    if (res) {
        pthread_mutex_destroy(&q->lock);
        return res;
    }
    q->valid = kQueueValid;
    return 0;
}

// Clears valid first, so later calls are turned away before they reach the destroyed lock, and a
// second deinit returns at once. Threads that may wait in dequeue have to be joined beforehand.
void vigl_display_rect_queue_deinit(vigl_display_rect_queue* q) {
    if (q->valid != kQueueValid) return;
    q->valid = 0;
    if (pthread_mutex_trylock(&q->lock) == 0) {
        freeNodes(q);
        pthread_mutex_unlock(&q->lock);
    }
    pthread_mutex_destroy(&q->lock);
    pthread_cond_destroy(&q->cond);
}

// Appends a copy of the record and wakes a waiting dequeue. 22 (EINVAL) means that the queue is
// not initialised and 12 (ENOMEM) that no node could be allocated; in both cases nothing is
// queued.
int32_t vigl_display_rect_queue_enqueue(vigl_display_rect_queue* q, const vigl_display_rect* r) {
    if (q->valid != kQueueValid) return 22;
    int res = pthread_mutex_lock(&q->lock);
    if (res) return res;
    auto* node = static_cast<vigl_rect_node*>(malloc(sizeof(vigl_rect_node)));
    if (!node) {
        pthread_mutex_unlock(&q->lock);
        return 12;
    }
    node->rect = *r;
    node->next = nullptr;
    if (q->tail)
        q->tail->next = node;
    else
        q->head = node;
    q->tail = node;
    ++q->count;
    pthread_cond_signal(&q->cond);
    pthread_mutex_unlock(&q->lock);
    return 0;
}

// Takes the oldest record, blocking without a time limit while the queue is empty. It doesn't look
// at the stop flag, which is why prv_display_ziza_v2_x_deinit queues a zero record. On an error
// return r is left unwritten.
int32_t vigl_display_rect_queue_dequeue(vigl_display_rect_queue* q, vigl_display_rect* r) {
    if (q->valid != kQueueValid) return 22;
    int res = pthread_mutex_lock(&q->lock);
    if (res) return res;
    while (!q->head) pthread_cond_wait(&q->cond, &q->lock);
    vigl_rect_node* node = q->head;
    q->head = node->next;
    // Without this, tail would point at the node freed below and the next enqueue would write
    // through it.
    if (!q->head) q->tail = nullptr;
    --q->count;
    *r = node->rect;
    free(node);
    pthread_mutex_unlock(&q->lock);
    return 0;
}

// Returns -1 for an uninitialised queue or a failed lock, which accuThread has to tell apart from
// the 0 of an empty one.
int32_t vigl_display_rect_queue_size(vigl_display_rect_queue* q) {
    if (q->valid != kQueueValid || pthread_mutex_lock(&q->lock) != 0) return -1;
    int32_t n = q->count;
    pthread_mutex_unlock(&q->lock);
    return n;
}

// Returns 1 on success and 0 on failure. The caller holds initLock, resumedSide and pausedSide:
// the threads are created here but touch no area until those locks are released, so the areas can
// still be reset after pthread_create.
int prv_display_ziza_v2_x_init(void) {
    int32_t wasOn = einkx.autorefresh;
    einkx.display = XOpenDisplay(nullptr);
    if (!einkx.display) return 0;
    einkx.root = DefaultRootWindow(einkx.display);
    if (!einkx.root) return 0;
    int res = vigl_display_rect_queue_init(&einkx.queue);
    if (res) {
        VIGL_E("dqi", "vigl_display_rect_queue_init failed. res = %d errno = %d", res, errno);
        return 0;
    }
    initErrorCheck(&einkx.resumedGate);
    initErrorCheck(&einkx.pausedGate);
    initErrorCheck(&einkx.stateLock);
    initErrorCheck(&einkx.requestLock);
    pthread_cond_init(&einkx.resumed_damage_cv, nullptr);
    pthread_cond_init(&einkx.paused_damage_cv, nullptr);
    VIGL_D("In spawn thread\n");
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);
    pthread_attr_setstacksize(&attr, kAccuStackSize);
    pthread_create(&einkx.resumedThread, &attr, resumedThread, nullptr);
    einkx.unpaused_area = UPDATE_AREA{};
    pthread_create(&einkx.pausedThread, &attr, pausedThread, nullptr);
    einkx.accu_area = UPDATE_AREA{};
    pthread_create(&einkx.accuThread, &attr, accuThread, nullptr);
    einkx.hl_area = UPDATE_AREA{};
    pthread_attr_destroy(&attr);
    einkx.threadsStarted = true;
    einkx.autorefresh = wasOn;
    VIGL_D("Out spawn thread\n");
    return 1;
}

// The order matters: raise stop, wake and join the threads, and only then destroy the locks and
// conditions they use.
void prv_display_ziza_v2_x_deinit(void) {
    pthread_mutex_lock(&zizaDev.stopLock);
    zizaDev.stop = true;
    pthread_mutex_unlock(&zizaDev.stopLock);
    if (einkx.threadsStarted) {
        vigl_display_rect zero{};
        vigl_display_rect_queue_enqueue(&einkx.queue, &zero);
        // The threads wait for the side locks the initialising thread may still hold.
        bool held = zizaDev.threadLocksHeld;
        if (held) {
            pthread_mutex_unlock(&zizaDev.pausedSide);
            pthread_mutex_unlock(&zizaDev.resumedSide);
            pthread_mutex_unlock(&zizaDev.initLock);
        }
        pthread_join(einkx.accuThread, nullptr);
        // A refresh thread tests stop with stateLock held. Broadcasting under the same lock means
        // that it has either seen stop or is already waiting, so the wake-up cannot be lost.
        pthread_mutex_lock(&einkx.stateLock);
        pthread_cond_broadcast(&einkx.resumed_damage_cv);
        pthread_cond_broadcast(&einkx.paused_damage_cv);
        pthread_mutex_unlock(&einkx.stateLock);
        pthread_join(einkx.resumedThread, nullptr);
        pthread_join(einkx.pausedThread, nullptr);
        // Taken again because the caller is then a failed set-up that goes on to initFailure,
        // which unlocks all three.
        if (held) {
            pthread_mutex_lock(&zizaDev.initLock);
            pthread_mutex_lock(&zizaDev.resumedSide);
            pthread_mutex_lock(&zizaDev.pausedSide);
        }
        einkx.threadsStarted = false;
        vigl_display_rect_queue_deinit(&einkx.queue);
        pthread_cond_destroy(&einkx.resumed_damage_cv);
        pthread_cond_destroy(&einkx.paused_damage_cv);
        pthread_mutex_destroy(&einkx.requestLock);
        pthread_mutex_destroy(&einkx.resumedGate);
        pthread_mutex_destroy(&einkx.pausedGate);
        pthread_mutex_destroy(&einkx.stateLock);
    }
    // Reached also when no thread was started, to close a display opened by an x_init that failed
    // further on.
    einkx.root = 0;
    if (einkx.display) XCloseDisplay(einkx.display);
    einkx.display = nullptr;
}

// The initialiser follows the member order of the record, y before x, unlike the parameters. A
// record that could not be queued is only logged; the caller still gets 0.
int32_t vigl_display_ziza_v2_damage_notify(int32_t x, int32_t y, int32_t w, int32_t h) {
    vigl_display_rect r{y, x, w, h};
    int32_t res = vigl_display_rect_queue_enqueue(&einkx.queue, &r);
    if (res) VIGL_E("dqe", "vigl_display_rect_queue_enqueue. res = %d errno = %d", res, errno);
    return 0;
}

// The refresh threads test the flag under the state lock before each send, and each send
// holds its side's gate only while it runs: any thread may switch, and switching off waits
// for a resumed send in progress.
int32_t vigl_display_ziza_v2_set_autorefresh(int32_t on) {
    VIGL_D("ziza, set_autorefresh : %d\n", on);
    // stateLock is destroyed after stop is raised, so a stopped back end answers before touching
    // it.
    if (accuStopping()) return 0;
    pthread_mutex_lock(&einkx.stateLock);
    // Compares on with off, not the values: going from 1 to 2 changes nothing and the stored 1
    // stays.
    if ((on != 0) != (einkx.autorefresh != 0)) {
        einkx.autorefresh = on;
        if (on) {
            prv_perf_timestamp("signaling resumed_damage_cv");
            pthread_cond_signal(&einkx.resumed_damage_cv);
        } else {
            // The refresh threads send with stateLock held, so neither can be sending now.
            // repairOnTimer sends under resumedGate alone, and taking that gate below waits for
            // it.
            prv_perf_timestamp("signaling paused_damage_cv");
            pthread_cond_signal(&einkx.paused_damage_cv);
            { ZizaHold gate(einkx.resumedGate); }
            if (!(zizaDev.insideUnpaused & 1u)) {
                VIGL_D("waiting on last update submit before pause finishes %d/n", zizaDev.marker);
                pthread_mutex_lock(&zizaDev.deviceLock);
                prv_wait_for_submission(zizaDev.marker);
                pthread_mutex_unlock(&zizaDev.deviceLock);
            }
        }
    }
    pthread_mutex_unlock(&einkx.stateLock);
    prv_perf_timestamp("ziza, set autorefresh done");
    return 0;
}

int32_t vigl_display_ziza_v2_get_autorefresh(void) {
    VIGL_D("ziza, get_autorefresh\n");
    if (accuStopping()) return 0;
    pthread_mutex_lock(&einkx.stateLock);
    int32_t on = einkx.autorefresh;
    pthread_mutex_unlock(&einkx.stateLock);
    return on;
}

// Each value is limited on its own: negative becomes 0, and anything above the screen size becomes
// that size. The sum is not limited: on a 600 wide screen x 500 with w 300 is stored unchanged,
// and prv_send_update_clamped cuts such a width to 100 on sending.
int32_t vigl_display_ziza_v2_unpaused_rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    VIGL_D("ziza, unpaused_rect %dx%d+%d+%d\n", w, h, x, y);
    pthread_mutex_lock(&einkx.stateLock);
    UPDATE_AREA& up = einkx.unpaused_area;
    up.left = x < 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(x, einkx.screenWidth));
    up.top = y < 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(y, einkx.screenHeight));
    up.width = w < 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(w, einkx.screenWidth));
    up.height = h < 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(h, einkx.screenHeight));
    pthread_mutex_unlock(&einkx.stateLock);
    return 0;
}

// Pausing tells the driver, drops the queued records, then sets driverPaused and empties accu_area
// under stateLock; from then on accuThread and repairOnTimer discard their work. A failed request
// is only logged and the state changes all the same.
int32_t vigl_display_ziza_v2_pause_epdc_updates(int32_t pause) {
    if (pause) {
        VIGL_I("pause_epdc_updates", "Pausing epdc driver, flushing vigl pipeline");
        if (qz_dev_ioctl(zizaDev.fd, 0x40044633ul, nullptr) != 0)
            VIGL_E("pause ioctl failed", "errno = %d", errno);
        if (pthread_mutex_lock(&einkx.queue.lock) == 0) {
            freeNodes(&einkx.queue);
            pthread_mutex_unlock(&einkx.queue.lock);
        }
        pthread_mutex_lock(&einkx.stateLock);
        einkx.driverPaused = 1;
        einkx.accu_area = UPDATE_AREA{};
        pthread_mutex_unlock(&einkx.stateLock);
        return 0;
    }
    VIGL_I("pause_epdc_updates", "Unpausing epdc driver");
    if (qz_dev_ioctl(zizaDev.fd, 0x40044635ul, nullptr) != 0)
        VIGL_E("unpause ioctl failed", "errno = %d", errno);
    pthread_mutex_lock(&einkx.stateLock);
    einkx.driverPaused = 0;
    pthread_mutex_unlock(&einkx.stateLock);
    return 0;
}

}  // extern "C"
