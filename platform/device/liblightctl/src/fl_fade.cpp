// Fades: the raw fade of single-channel lights, the brightness and amber fades of colour
// lights, and how they are stopped.
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <devcaps.h>
#include <plog.h>

#include "fl_internal.h"

namespace {

// Whether the device ramps upward fades in two speeds: -1 not looked up yet.
int g_doubleRamp = -1;
pthread_mutex_t g_doubleRampLock = PTHREAD_MUTEX_INITIALIZER;

// Looks the capability up on the first call and keeps the answer for the whole process. A failed
// initialization, a missing value or a text other than "true" counts as no double ramp.
bool doubleRamp() {
    pthread_mutex_lock(&g_doubleRampLock);
    if (g_doubleRamp < 0) {
        char* value = devcap_initialize() == 0
                          ? devcap_get_string("frontlight", "has_double_ramp_algo")
                          : nullptr;
        g_doubleRamp = value && strcmp(value, "true") == 0 ? 1 : 0;
        if (g_doubleRamp)
            plog_info("def:liblightctl:FL_FADE:Double ramp algo is present");
        else
            plog_info("def:liblightctl:FL_FADE:Double ramp algo is not present");
        free(value);
    }
    bool on = g_doubleRamp == 1;
    pthread_mutex_unlock(&g_doubleRampLock);
    return on;
}

// Steps a single-channel light from fadeStart to fadeTarget, sleeping fadeDelayMs before each
// write. It ends at the target, on cancellation or on a failed write; the callback runs in the
// first case alone, which includes a light already at its target.
void* rawFadeThread(void* arg) {
    auto* h = static_cast<FlHandle*>(arg);
    bool ramp = doubleRamp();
    pthread_mutex_lock(&h->mutex);
    int current = h->fadeStart, target = h->fadeTarget, step = h->fadeStep, delay = h->fadeDelayMs;
    FL_FadeCallback callback = h->callback;
    h->fadeState = current > target ? 2 : 1;
    bool down = h->fadeState == 2;
    pthread_mutex_unlock(&h->mutex);
    if (down) step = -step;
    int result = 0;
    bool reached = current == target;
    while (current != target) {
        if (!lightctl::fadeSleep(h, delay)) break;
        if (!down && ramp) step = current < h->smoothMap[15] ? 50 : 10;
        current += step;
        // The last step is cut to the target: from 0 to 25 in steps of 10 the values are 10, 20,
        // 25.
        if ((down && current < target) || (!down && current > target)) current = target;
        pthread_mutex_lock(&h->mutex);
        int written = _fl_set_intensity(h, current, 0);
        pthread_mutex_unlock(&h->mutex);
        if (written != 0) {
            result = -3;
            break;
        }
        reached = current == target;
    }
    // Runs without the mutex, so the callback can use the getters. fadeState is still set, so a
    // callback that starts or stops a brightness fade on this handle would wait for its own
    // thread.
    if (reached && result == 0 && callback) callback(target);
    h->fadeResult = result;
    _fl_do_fade_cleanup(h);
    return nullptr;
}

// The brightness fade of a colour light, row by row through the register tables.
void* caflFadeThread(void* arg) {
    auto* h = static_cast<FlHandle*>(arg);
    pthread_mutex_lock(&h->mutex);
    int row = h->fadeStart, target = h->fadeTarget, step = h->fadeStep, delay = h->fadeDelayMs;
    FL_FadeCallback callback = h->callback;
    h->fadeState = row > target ? 2 : 1;
    int rowStep = row > target ? -1 : 1;
    pthread_mutex_unlock(&h->mutex);
    if (rowStep < 0) step = -step;
    int result = 0;
    bool cancelled = false;
    while (row != target && result == 0 && !cancelled) {
        int next = row + rowStep;
        // The white difference at amber 0 divided by step gives the number of substeps to the next
        // row, at least 1. White 40 to 53 with step 5 gives 2. A step of 0 would break the
        // division, so CAFL_FadeBrightness refuses it.
        int count = (lightctl::caflWhite(next, 0) - lightctl::caflWhite(row, 0)) / step;
        if (count < 0) count = -count;
        if (count < 1) count = 1;
        pthread_mutex_lock(&h->mutex);
        int amber = h->amber;
        int from[3], to[3];
        cafl_get_register_values(from, amber, row);
        cafl_get_register_values(to, amber, next);
        pthread_mutex_unlock(&h->mutex);
        int value[3] = {from[0], from[1], from[2]}, inc[3];
        for (int c = 0; c < 3; ++c) {
            // The channels share this count. White rises by 13 / 2 = 6 to 46 and 52; an amber
            // going from 3 to 4 would get 0 and is moved by 1 instead, then held at 4 by the limit
            // below.
            inc[c] = (to[c] - from[c]) / count;
            if (inc[c] == 0 && to[c] != from[c]) inc[c] = to[c] > from[c] ? 1 : -1;
        }
        bool redo = false;
        for (int i = 0; i < count && !redo; ++i) {
            if (!lightctl::fadeSleep(h, delay)) {
                cancelled = true;
                break;
            }
            for (int c = 0; c < 3; ++c) {
                value[c] += inc[c];
                if ((inc[c] > 0 && value[c] > to[c]) || (inc[c] < 0 && value[c] < to[c]))
                    value[c] = to[c];
            }
            pthread_mutex_lock(&h->mutex);
            // Another thread changed amber during the sleep, so these register values no longer
            // fit. The outer loop starts again from the same row with the new amber.
            if (h->amber != amber) {
                redo = true;
            } else if (_fl_set_amber1_intensity(h, value[1]) != 0 ||
                       _fl_set_amber2_intensity(h, value[2]) != 0 ||
                       _fl_set_intensity(h, value[0], 0) != 0) {
                result = 3;
            }
            pthread_mutex_unlock(&h->mutex);
            if (result) break;
        }
        if (redo || cancelled || result) continue;
        if (!lightctl::fadeSleep(h, delay)) {
            cancelled = true;
            break;
        }
        pthread_mutex_lock(&h->mutex);
        // Writes the table values of the new row, which makes up for the division remainder, 52 to
        // 53 in the example, and takes in a late amber change. brightnessRow moves on after the
        // three writes succeed, so a cancelled fade leaves it at the last completed row.
        cafl_get_register_values(to, h->amber, next);
        if (_fl_set_amber1_intensity(h, to[1]) != 0 || _fl_set_amber2_intensity(h, to[2]) != 0 ||
            _fl_set_intensity(h, to[0], 0) != 0)
            result = 3;
        else
            h->brightnessRow = row = next;
        pthread_mutex_unlock(&h->mutex);
    }
    if (row == target && result == 0 && !cancelled && callback) callback(target);
    h->fadeResult = result;
    _fl_do_fade_cleanup(h);
    return nullptr;
}

// Moves amber one level per delay and rewrites the registers for it. The mutex is held throughout
// the loop except while waiting, which is when brightness fades and setters get their turn.
void* amberFadeThread(void* arg) {
    auto* h = static_cast<FlHandle*>(arg);
    FlAmberFade& a = h->amberFade;
    int result = 0;
    pthread_mutex_lock(&h->mutex);
    bool terminated = a.terminate != 0;
    int target = a.target, delay = a.delayMs;
    FL_FadeCallback callback = a.callback;
    if (!terminated) a.running = a.start > a.target ? 2 : 1;
    while (!terminated && h->amber != target) {
        timespec deadline{};
        if (ms_to_abs_mono(&deadline, delay) != 0) {
            plog_error("def:liblightctl:Error creating timespec for sleep:err = %s",
                       strerror(errno));
            result = 3;
            break;
        }
        while (!a.terminate && pthread_cond_timedwait(&a.wake, &h->mutex, &deadline) != ETIMEDOUT) {
        }
        if (a.terminate) {
            plog_info("def:liblightctl:Amber thread cancelled:Terminate = %d", a.terminate);
            terminated = true;
            break;
        }
        // amber and brightnessRow are read afresh after each wait, since a brightness fade may
        // have moved the row. h->amber takes the new level after the writes succeed, and that
        // change is what makes caflFadeThread redo its row.
        int amber = h->amber + (h->amber < target ? 1 : -1);
        int regs[3];
        cafl_get_register_values(regs, amber, h->brightnessRow);
        if (_fl_set_amber1_intensity(h, regs[1]) != 0 ||
            _fl_set_amber2_intensity(h, regs[2]) != 0 || _fl_set_intensity(h, regs[0], 0) != 0) {
            result = -3;
            break;
        }
        h->amber = amber;
    }
    bool reached = !terminated && result == 0 && h->amber == target;
    pthread_mutex_unlock(&h->mutex);
    if (reached && callback) callback(target);
    pthread_mutex_lock(&h->mutex);
    a.running = 0;
    a.callback = nullptr;
    a.result = result;
    pthread_cond_broadcast(&a.ended);
    pthread_mutex_unlock(&h->mutex);
    return nullptr;
}

// Starts the brightness fade thread; joins it at once for a blocking call.
int startFade(FlHandle* h, void* (*body)(void*), int blocking) {
    // Entered with the mutex held and left with it released on every path. The state is set before
    // the thread exists, so a stopFadeLocked call from another thread waits even if the new thread
    // has not run yet.
    h->fadeState = 2;
    h->fadeResult = 0;
    if (pthread_create(&h->fadeThread, nullptr, body, h) != 0) {
        h->fadeState = 0;
        pthread_mutex_unlock(&h->mutex);
        return -3;
    }
    h->fadeJoinable = true;
    pthread_mutex_unlock(&h->mutex);
    if (!blocking) return 0;
    pthread_join(h->fadeThread, nullptr);
    pthread_mutex_lock(&h->mutex);
    h->fadeJoinable = false;
    pthread_mutex_unlock(&h->mutex);
    return h->fadeResult;
}

}  // namespace

namespace lightctl {

// Waits between fade steps; the caller must not hold the mutex. True means the delay passed, false
// means cancelled or no deadline could be made. A negative delay counts as 0.
bool fadeSleep(FlHandle* h, int ms) {
    timespec deadline{};
    if (ms_to_abs_mono(&deadline, ms < 0 ? 0 : ms) != 0) return false;
    pthread_mutex_lock(&h->mutex);
    while (!h->cancel && pthread_cond_timedwait(&h->wake, &h->mutex, &deadline) != ETIMEDOUT) {
    }
    bool go = !h->cancel;
    pthread_mutex_unlock(&h->mutex);
    return go;
}

// The caller holds the mutex. The wait releases it, which lets the fade thread finish; joining
// with it held is possible because the thread needs the mutex for the last time in
// _fl_do_fade_cleanup, where fadeState becomes 0.
void stopFadeLocked(FlHandle* h) {
    if (h->fadeState != 0) {
        h->cancel = true;
        pthread_cond_broadcast(&h->wake);
        while (h->fadeState != 0) pthread_cond_wait(&h->fadeEnded, &h->mutex);
    }
    if (h->fadeJoinable) {
        pthread_join(h->fadeThread, nullptr);
        h->fadeJoinable = false;
    }
    h->cancel = false;
}

void stopAmberFade(FlHandle* h) {
    FlAmberFade& a = h->amberFade;
    pthread_mutex_lock(&h->mutex);
    if (a.running != 0) {
        a.terminate = 1;
        pthread_cond_broadcast(&a.wake);
        while (a.running != 0) pthread_cond_wait(&a.ended, &h->mutex);
    }
    bool join = a.joinable;
    a.joinable = false;
    pthread_mutex_unlock(&h->mutex);
    if (join) pthread_join(a.thread, nullptr);
    pthread_mutex_lock(&h->mutex);
    a.terminate = 0;
    pthread_mutex_unlock(&h->mutex);
}

}  // namespace lightctl

extern "C" {

// Last step of both brightness fade threads. A fadeState of 0 is what stopFadeLocked waits for, so
// it is set together with the broadcast under the mutex.
void _fl_do_fade_cleanup(FlHandle* h) {
    pthread_mutex_lock(&h->mutex);
    h->fadeState = 0;
    h->callback = nullptr;
    h->reportLive = 0;
    pthread_cond_broadcast(&h->fadeEnded);
    pthread_mutex_unlock(&h->mutex);
}

void _cafl_do_unlock_cleanup(FlHandle* h) {
    pthread_mutex_unlock(&h->mutex);
}

int FL_Fade(FlHandle* h, int target, int step, int delayMs, FL_FadeCallback callback, int blocking,
            int reportLive) {
    if (!lightctl::isOpen(h) || h->cafl || target < 0 || target > h->maxIntensity) return -3;
    pthread_mutex_lock(&h->mutex);
    // Target 0 clears lightOn, which makes FL_SetRawIntensity refuse requests while the fade runs;
    // a delay of -1 keeps lightOn set and the fade open to interruption.
    h->lightOn = target > 0 || delayMs == -1;
    lightctl::stopFadeLocked(h);
    int start = 0;
    // Read after the old fade has stopped, so the new one goes on from the value that one left.
    if (_fl_get_intensity(h, &start) != 0) {
        pthread_mutex_unlock(&h->mutex);
        return -3;
    }
    h->fadeStart = start;
    h->fadeTarget = target;
    h->fadeStep = step;
    h->fadeDelayMs = delayMs;
    h->callback = callback;
    h->reportLive = reportLive;
    int result = startFade(h, rawFadeThread, blocking);
    return blocking ? 0 : result;
}

int FL_FadeSmoothWithCallback(FlHandle* h, int level, int step, int delayMs,
                              FL_FadeCallback callback, int blocking, int reportLive) {
    if (!lightctl::isOpen(h) || level < 0 || level > h->maxSmoothIntensity) return -3;
    if (h->cafl)
        return CAFL_FadeBrightness(h, level, step, delayMs, callback, blocking, reportLive);
    return FL_Fade(h, h->smoothMap[level], step, delayMs, callback, blocking, reportLive);
}

int FL_FadeSmooth(FlHandle* h, int level, int step, int delayMs, int blocking, int reportLive) {
    return FL_FadeSmoothWithCallback(h, level, step, delayMs, nullptr, blocking, reportLive);
}

int CAFL_FadeBrightness(FlHandle* h, int level, int step, int delayMs, FL_FadeCallback callback,
                        int blocking, int reportLive) {
    if (!lightctl::isOpen(h) || !h->cafl || level < -1 || level > 24 || step == 0) return -3;
    pthread_mutex_lock(&h->mutex);
    h->lightOn = level >= 0;
    lightctl::stopFadeLocked(h);
    h->fadeStart = h->brightnessRow;
    h->fadeTarget = level + 1;
    h->fadeStep = step;
    h->fadeDelayMs = delayMs;
    h->callback = callback;
    h->reportLive = reportLive;
    return startFade(h, caflFadeThread, blocking);
}

int CAFL_FadeAmber(FlHandle* h, int amber, int delayMs, FL_FadeCallback callback, int blocking) {
    if (!lightctl::isOpen(h) || !h->cafl || amber < 0 || amber > 24) return -3;
    lightctl::stopAmberFade(h);
    FlAmberFade& a = h->amberFade;
    pthread_mutex_lock(&h->mutex);
    a.start = h->amber;
    a.target = amber;
    a.delayMs = delayMs;
    a.callback = callback;
    // Set before the thread exists, so that stopAmberFade waits for a thread that has not run yet.
    // The brightness fade has its own state and can run at the same time.
    a.running = 1;
    a.terminate = 0;
    a.result = 0;
    if (pthread_create(&a.thread, nullptr, amberFadeThread, h) != 0) {
        a.running = 0;
        pthread_mutex_unlock(&h->mutex);
        return -3;
    }
    a.joinable = true;
    pthread_mutex_unlock(&h->mutex);
    if (!blocking) return 0;
    pthread_mutex_lock(&h->mutex);
    a.joinable = false;
    pthread_mutex_unlock(&h->mutex);
    pthread_join(a.thread, nullptr);
    return a.result;
}

}  // extern "C"
