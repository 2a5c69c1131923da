// The update timer: the driver's debug switch, the system-log follower and the watcher thread.
#include "painttimer.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "testroot.h"

namespace {

// Times display updates by switching on the driver's debug output and following its lines in the
// system log. painttimer_start_timer opens the log at its end, turns the switch on, notes the
// wall-clock time and starts a watcher thread, which polls every 100 ms and lets readLine fill in
// the record's results. painttimer_get_end_time joins the watcher and copies the results;
// painttimer_free turns the switch off and releases everything, and is still needed after it. The
// log follower is one per process and guarded by a mutex, so a line read for one timer is not seen
// by another.
constexpr const char* kMessages = "/var/log/messages";
constexpr const char* kDebugSwitch = "/sys/devices/platform/mxc_epdc_fb/mxc_epdc_debug";
constexpr size_t kLineBytes = 256;

// The process-wide follower of the system log.
struct LogFollower {
    std::string path;
    FILE* stream = nullptr;
    char* line = nullptr;
    struct stat status {};
    // Tells a replaced log from one that has merely reached its end.
    ino_t inode = 0;
};
LogFollower g_follower;
std::mutex g_followerLock;

// What the library keeps beside the public record.
struct TimerBox {
    // Must stay the first member: boxOf casts the public pointer straight back to the box.
    painttimer_record record;
    // True while there is a thread left to join, so that it is joined only once.
    bool watcherCreated;
    // Set by painttimer_free and ends any watcher, whereas the record's stop flag ends only one
    // without a timeout.
    int cancel;
};

TimerBox* boxOf(painttimer_record* t) {
    return reinterpret_cast<TimerBox*>(t);
}

void closeFollower() {
    std::lock_guard<std::mutex> hold(g_followerLock);
    if (g_follower.stream) fclose(g_follower.stream);
    g_follower.stream = nullptr;
    free(g_follower.line);
    g_follower.line = nullptr;
}

bool openFollower() {
    std::lock_guard<std::mutex> hold(g_followerLock);
    g_follower.path = qzDevicePath(kMessages);
    free(g_follower.line);
    g_follower.line = static_cast<char*>(malloc(kLineBytes));
    if (g_follower.stream) fclose(g_follower.stream);
    g_follower.stream = fopen(g_follower.path.c_str(), "r");
    // Starting at the end skips lines logged before the timer, which would otherwise supply old
    // markers.
    if (g_follower.stream && fseek(g_follower.stream, 0, SEEK_END) == 0 &&
        fstat(fileno(g_follower.stream), &g_follower.status) == 0 && g_follower.line) {
        g_follower.inode = g_follower.status.st_ino;
        return true;
    }
    if (g_follower.stream) fclose(g_follower.stream);
    g_follower.stream = nullptr;
    return false;
}

bool writeSwitch(FILE* f, const char* value) {
    if (!f) {
        f = fopen(qzDevicePath(kDebugSwitch).c_str(), "r+");
        if (!f) return false;
        fputs(value, f);
        fclose(f);
        return true;
    }
    rewind(f);
    fputs(value, f);
    // The stream stays open in the caller, so without the flush the value would sit in its buffer
    // instead of reaching the driver.
    fflush(f);
    return true;
}

// Number after a label in a line; false when absent.
bool numberAfter(const char* line, const char* label, long long* out, const char** rest) {
    const char* p = strstr(line, label);
    if (!p) return false;
    p += strlen(label);
    char* end = nullptr;
    *out = strtoll(p, &end, 10);
    // Lets the caller look for the next label only behind this number.
    if (rest) *rest = end;
    return end != p;
}

// 2 a marker line was used, 1 a line without an end marker, 0 nothing new, -1 error.
int readLine(painttimer_record* t) {
    std::lock_guard<std::mutex> hold(g_followerLock);
    LogFollower& f = g_follower;
    if (!f.stream || !f.line) return -1;
    // A stream that has hit the end can keep reporting it, so the flag is cleared to see lines
    // appended since.
    clearerr(f.stream);
    if (!fgets(f.line, kLineBytes, f.stream)) {
        if (ferror(f.stream)) return -1;
        struct stat now {};
        // At the end of the log, the same inode means there is simply nothing new. A different one
        // means the log was replaced: the new file is opened from its beginning, so lines already
        // in it are still read.
        if (stat(f.path.c_str(), &now) != 0 || now.st_ino == f.inode) return 0;
        fclose(f.stream);
        f.stream = fopen(f.path.c_str(), "r");
        if (!f.stream) return -1;
        if (fstat(fileno(f.stream), &f.status) != 0) {
            fclose(f.stream);
            f.stream = nullptr;
            return -1;
        }
        f.inode = f.status.st_ino;
        return 0;
    }
    int result = 1;
    long long value = 0;
    if (numberAfter(f.line, "update start marker=", &value, nullptr))
        if (t->start_marker == 0) {
            t->start_marker = static_cast<uint32_t>(value);
            result = 2;
        }
    const char* rest = nullptr;
    long long end = 0;
    if (numberAfter(f.line, "update end marker=", &value, &rest)) {
        if (!numberAfter(rest, "end time=", &end, nullptr)) end = 0;
        // Both times are wall-clock milliseconds. Cutting the end to 32 bits does no harm, because
        // the difference is cut the same way and comes out right while the real gap fits in 32
        // bits.
        int32_t elapsed = static_cast<int32_t>(static_cast<int32_t>(end) - t->start_time);
        // Counting begins with the end of the latched update, and from then on every end line
        // counts. With start marker 7, an end for 6 changes no result, the end for 7 sets both
        // times and a total of 1, and the end for 8 moves the finish time and makes it 2.
        if (t->first_marker != 0) {
            t->results.finish_update_ms = elapsed;
            ++t->results.total_updates;
        } else if (static_cast<uint32_t>(value) == t->start_marker) {
            t->first_marker = t->start_marker;
            t->results.first_update_ms = t->results.finish_update_ms = elapsed;
            ++t->results.total_updates;
        }
        result = 2;
    }
    return result;
}

bool stopRequested(painttimer_record* t) {
    return __atomic_load_n(&t->stop, __ATOMIC_ACQUIRE) ||
           __atomic_load_n(&boxOf(t)->cancel, __ATOMIC_ACQUIRE);
}

int drainLines(painttimer_record* t, bool* marker) {
    int r;
    while ((r = readLine(t)) > 0)
        if (r == 2) *marker = true;
    if (r < 0) return r;
    // One more read after a 0, since that 0 may mean the log was just reopened and its first line
    // is waiting.
    r = readLine(t);
    if (r == 2) *marker = true;
    return r < 0 ? r : 0;
}

void* watcherThread(void* arg) {
    auto* t = static_cast<painttimer_record*>(arg);
    sigset_t all;
    sigfillset(&all);
    // Leaves the process's signals to its other threads, so handlers do not run here or cut the
    // sleeps short.
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    int result = 0;
    if (t->timeout == 0 && t->timeout_mode == 0) {
        while (!stopRequested(t)) {
            usleep(100000);
            bool marker = false;
            if ((result = drainLines(t, &marker)) < 0) break;
        }
    } else {
        int countdown = t->timeout;
        // Measures quiet time, not total time: a marker line restarts the countdown. With 300 and
        // no markers it ends after three polls. The stop flag is not looked at, so
        // painttimer_get_end_time waits until the display has been quiet that long.
        while (countdown > 1 && !__atomic_load_n(&boxOf(t)->cancel, __ATOMIC_ACQUIRE)) {
            countdown -= 100;
            usleep(100000);
            bool marker = false;
            if ((result = drainLines(t, &marker)) < 0) break;
            if (marker) countdown = t->timeout;
        }
    }
    // Runs on the watcher thread, also after a cancel, so it must not call painttimer_get_end_time
    // or painttimer_free: either would join the thread it runs on.
    if (t->callback) t->callback(t, result, &t->results);
    __atomic_store_n(&t->running, 0, __ATOMIC_RELEASE);
    return reinterpret_cast<void*>(static_cast<intptr_t>(result));
}

}  // namespace

extern "C" {

int gettimeofday_in_ms(int64_t* out) {
    timeval now{};
    int r = gettimeofday(&now, nullptr);
    // Widened before multiplying, so a 32-bit time_t cannot overflow.
    if (r == 0 && out) *out = int64_t{now.tv_sec} * 1000 + now.tv_usec / 1000;
    return r;
}

painttimer_record* painttimer_start_timer(int32_t timeout_ms, painttimer_done_fn callback) {
    auto* box = static_cast<TimerBox*>(calloc(1, sizeof(TimerBox)));
    if (!box) return nullptr;
    painttimer_record* t = &box->record;
    t->timeout = timeout_ms;
    t->callback = callback;
    t->timeout_mode = 0;
    bool opened = false;
    // Up to three tries a second apart, so a missing log can block the caller for about two
    // seconds.
    for (int attempt = 0; attempt < 3 && !(opened = openFollower()); ++attempt)
        if (attempt < 2) sleep(1);
    // Returns a timer without a watcher, not null; the caller still has to free it.
    if (!opened) return t;
    FILE* sw = fopen(qzDevicePath(kDebugSwitch).c_str(), "r+");
    if (!sw) {
        closeFollower();
        free(box);
        return nullptr;
    }
    // On before the start time is taken, so updates from that moment on are logged.
    writeSwitch(sw, "1");
    if (gettimeofday_in_ms(&t->start_time) != 0 ||
        pthread_create(&t->watcher, nullptr, watcherThread, t) != 0) {
        writeSwitch(sw, "0");
        fclose(sw);
        closeFollower();
        free(box);
        return nullptr;
    }
    fclose(sw);
    box->watcherCreated = true;
    t->running = 1;
    return t;
}

// A timer whose log never opened has no watcher: it answers -1 at once.
int painttimer_get_end_time(painttimer_record* t, painttimer_results* out) {
    if (!t) return -22;
    __atomic_store_n(&t->stop, 1, __ATOMIC_RELEASE);
    TimerBox* box = boxOf(t);
    if (!box->watcherCreated) return -1;
    // The results are copied only after the join, when the watcher can no longer change them. A
    // second call finds no watcher and gets -1.
    void* value = nullptr;
    int joined = pthread_join(t->watcher, &value);
    box->watcherCreated = false;
    if (joined == 0 && out) *out = t->results;
    return static_cast<int>(reinterpret_cast<intptr_t>(value));
}

void painttimer_free(painttimer_record* t) {
    if (!t) return;
    writeSwitch(nullptr, "0");
    TimerBox* box = boxOf(t);
    if (box->watcherCreated) {
        __atomic_store_n(&box->cancel, 1, __ATOMIC_RELEASE);
        // The watcher uses both the follower and the box, so it must have ended before either is
        // released.
        pthread_join(t->watcher, nullptr);
    }
    closeFollower();
    free(box);
}

// Both name and r are used unchecked, so neither may be null.
int painttimer_log_perf_data(void*, const char* name, const painttimer_results* r) {
    printf(
        "%s %s INFO : PERF: %s(%s) first_update_ms %d, finish_update_ms %d, total_updates %d\n\n",
        name, "0", name, "ms", r->first_update_ms, r->finish_update_ms, r->total_updates);
    return 0;
}

}  // extern "C"
