// Sound cues: a queue that keeps the newest cue and a player thread over an audio stream.
#include "srearcons.h"

#include <glib-unix.h>
#include <glib.h>
#include <sys/eventfd.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include <audiolink.h>
#include <plog.h>

#include "zelm.h"

pthread_mutex_t earcon_mutex = PTHREAD_MUTEX_INITIALIZER;

namespace {

constexpr const char* kEarconDir = "/usr/share/earcon/";
const char* const kEarconFiles[] = {
    "qrn_acc_item_select.wav",
    "qrn_acc_swipe_no_next_item.wav",
    "qrn_acc_empty_screen_area.wav",
    "qrn_acc_item_activate.wav",
    "qrn_acc_alert_warning_dialogue.wav",
    "qrn_acc_screen_reader_on.wav",
    "qrn_acc_loading_complete.wav",
    "qrn_acc_loading_loop.wav",
};
constexpr int kEarconCount = sizeof(kEarconFiles) / sizeof(kEarconFiles[0]);
constexpr int kLoadingDelayMs = 100;

enum PlayerState { kPlaying = 0, kIdle = 1, kStopRequested = 2 };

struct Earcon {
    int code;
    char* path;
    unsigned char repeat;
};

struct QueueItem {
    Earcon earcon;
    unsigned long requestId;
};

// The cue queue: producers on any thread, one consumer (the player thread).
class CueQueue {
  public:
    void push(QueueItem* item) {
        {
            std::lock_guard lock(mutex_);
            items_.push_back(item);
        }
        ready_.notify_one();
    }
    QueueItem* pop() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !items_.empty(); });
        QueueItem* item = items_.front();
        items_.pop_front();
        return item;
    }
    bool empty() {
        std::lock_guard lock(mutex_);
        return items_.empty();
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<QueueItem*> items_;
};

CueQueue* g_queue = nullptr;
AudioStream* g_stream = nullptr;
int g_state = kIdle;  // under earcon_mutex
std::atomic<unsigned char> g_currentRepeat{0};
std::atomic<bool> g_loadingPending{false};
std::atomic<guint> g_loadingSource{0};

void wallTime(int* seconds, int* micros) {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    *seconds = static_cast<int>(tv.tv_sec);
    *micros = static_cast<int>(tv.tv_usec);
}

void freeItem(QueueItem* item) {
    if (!item) return;
    free(item->earcon.path);
    delete item;
}

// A repeating cue waiting to be put back by the main loop; handed over under its own lock.
std::mutex g_requeueMutex;
QueueItem* g_requeueItem = nullptr;

// Puts a repeating cue back, unless another cue was queued since it ended: that cue must not
// be dropped for having the loop queued behind it.
gboolean requeueEarcon(gpointer) {
    QueueItem* item = nullptr;
    {
        std::lock_guard lock(g_requeueMutex);
        item = std::exchange(g_requeueItem, nullptr);
    }
    if (!item) return G_SOURCE_REMOVE;
    if (g_currentRepeat.load() && g_queue->empty())
        g_queue->push(item);
    else
        freeItem(item);
    return G_SOURCE_REMOVE;
}

// The player thread wakes the main loop through this counter, watched by a source made once
// by earcon_init: no main-loop source is made or freed on the player thread. -1 when the
// counter could not be made; the player then adds a one-off source instead.
int g_requeueWake = -1;

gboolean onRequeueWake(gint fd, GIOCondition, gpointer) {
    uint64_t count = 0;
    if (read(fd, &count, sizeof count) < 0 && errno != EAGAIN)
        plog_error("E asr:RequeueWakeFailed:errorCode=%d:", errno);
    requeueEarcon(nullptr);
    return G_SOURCE_CONTINUE;
}

void scheduleRequeue(QueueItem* item) {
    QueueItem* replaced = nullptr;
    {
        std::lock_guard lock(g_requeueMutex);
        replaced = std::exchange(g_requeueItem, item);
    }
    freeItem(replaced);
    const uint64_t one = 1;
    if (g_requeueWake < 0 || write(g_requeueWake, &one, sizeof one) != sizeof one)
        g_timeout_add(0, requeueEarcon, nullptr);
}

bool playItem(const QueueItem* item) {
    int s = 0, us = 0;
    wallTime(&s, &us);
    plog_perf(
        "P asr:earconPlayerThread:Timestamp-%d.%06d:asr_perf_log:asr_end_marker_earcon:Earcon "
        "dequeued. Id:%lu:",
        s, us, item->requestId);
    int rc = audio_playWaveFile(g_stream, item->earcon.path, item->requestId);
    if (rc != 0) plog_error("E asr:Unable to play WAV file!:err=%d:", rc);
    wallTime(&s, &us);
    plog_perf(
        "P asr:earconPlayerThread:Timestamp-%d.%06d:Earcon audio processing completed. "
        "Id:%lu:",
        s, us, item->requestId);
    return rc != 0;
}

void* earconPlayerThread(void*) {
    bool needsResume = false;
    for (;;) {
        auto* item = g_queue->pop();
        if (!item) return nullptr;
        // A cue is superseded when another was queued after it. The check, the resume and the
        // state change happen under the lock earcon_enqueue queues under, so a cue queued at
        // any moment either supersedes this one here or finds it playing and stops it.
        pthread_mutex_lock(&earcon_mutex);
        bool superseded = !g_queue->empty() || item->earcon.repeat != g_currentRepeat.load();
        if (!superseded) {
            if (needsResume) audio_resumeStream(g_stream);
            g_state = kPlaying;
        }
        pthread_mutex_unlock(&earcon_mutex);
        if (superseded) {
            plog_debug(0, "D asr:Dropping earcons (%s:%s:%d)", __FILE__, __func__, __LINE__);
            freeItem(item);
            continue;
        }
        bool failed = playItem(item);
        pthread_mutex_lock(&earcon_mutex);
        needsResume = g_state == kStopRequested || failed;
        g_state = kIdle;
        pthread_mutex_unlock(&earcon_mutex);
        if (item->earcon.repeat && g_currentRepeat.load() && g_queue->empty())
            scheduleRequeue(item);
        else
            freeItem(item);
    }
}

gboolean loadingEarconTimeout(gpointer) {
    g_loadingSource = 0;
    if (g_loadingPending.load()) earcon_enqueue(EARCON_LOADING_LOOP, 1);
    return G_SOURCE_REMOVE;
}

}  // namespace

extern "C" {

void earcon_init(void) {
    if (g_queue) return;
    g_queue = new CueQueue;
    g_requeueWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (g_requeueWake >= 0) g_unix_fd_add(g_requeueWake, G_IO_IN, onRequeueWake, nullptr);
    AudioStreamParams params{2, 16, 48000, "ASRStream"};
    if (audio_initializeStream(&g_stream, &params) != 0) {
        g_stream = nullptr;
        plog_error("E def:asr:Failed to initialize stream for earcon:");
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    pthread_create(&thread, &attr, earconPlayerThread, nullptr);
    if (pthread_attr_destroy(&attr) != 0)
        plog_error(
            "E asr:InitializeEarconFailed:reason=CannotCleanupThreadAttributes,errorCode=%d:",
            errno);
}

int earcon_enqueue(int code, unsigned char repeat) {
    if (code == -1) return 0;
    plog_info("I asr: earcon_enqueue Code : %d:repeat :%d:", code, repeat);
    // An unknown code has no file: nothing is queued and nothing playing is cut.
    if (code < 0 || code >= kEarconCount || !g_queue) return 0;
    auto* item = new QueueItem{};
    item->earcon.code = code;
    item->earcon.path = strdup((std::string(kEarconDir) + kEarconFiles[code]).c_str());
    item->earcon.repeat = repeat;
    char* id = getRequestId();
    item->requestId = id ? strtoul(id, nullptr, 10) : 0;
    free(id);
    unsigned long requestId = item->requestId;
    pthread_mutex_lock(&earcon_mutex);
    if (g_state != kIdle) {
        g_state = kStopRequested;
        audio_stopStream(g_stream);
    }
    g_currentRepeat = repeat;
    g_queue->push(item);
    pthread_mutex_unlock(&earcon_mutex);
    if (code != EARCON_LOADING_LOOP) g_loadingPending = false;
    int s = 0, us = 0;
    wallTime(&s, &us);
    plog_perf("P asr:earcon_enqueue:Timestamp-%d.%06d:Earcon enqueued. Id:%lu,Name:%s:", s, us,
              requestId, kEarconFiles[code]);
    return 0;
}

int processLoadingEarcon(int mode) {
    if (mode == 0) {
        if (g_loadingPending.exchange(true)) return 0;
        guint id = g_timeout_add(kLoadingDelayMs, loadingEarconTimeout, nullptr);
        g_loadingSource = id;
        return static_cast<int>(id);
    }
    if (mode == 1) {
        g_loadingPending = false;
        guint id = g_loadingSource.exchange(0);
        if (id) g_source_remove(id);
        return 0;
    }
    return mode;
}

void earcon_deinit(void) {
    if (g_stream) audio_destroyStream(g_stream);
    g_stream = nullptr;
}

}  // extern "C"
