// Opening the front light, its driver requests, and setting and reading its levels.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>

#include <devseam.h>
#include <plog.h>

#include "fl_internal.h"

// Opens the front light device and turns raw intensities, smooth levels and amber levels into
// driver requests. FL_Open decides between two kinds of light: a single-channel one, whose levels
// go through smoothMap to one raw value, and a colour one, whose brightness row and amber level
// together select the white and amber registers. The public setters stop a running fade of the
// value they change, or refuse, and write with the handle's mutex held; the getters may report a
// fade's end value instead of the device's. FL_Close ends both fade threads before it frees the
// handle.
extern "C" unsigned long fl_amber1_request(void);
extern "C" unsigned long fl_amber2_request(void);

namespace {

constexpr unsigned long kSetIntensity = 0x40044C01ul;
constexpr unsigned long kSetIntensityForced = 0x40044C04ul;
constexpr unsigned long kGetIntensity = 0x80044C02ul;
constexpr unsigned long kGetMaxIntensity = 0x80044C03ul;

int lightIoctl(FlHandle* h, unsigned long request, int* value) {
    return qz_dev_ioctl(h->fd, request, value);
}

void initConditions(FlHandle* h) {
    pthread_mutex_init(&h->mutex, nullptr);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // Fade steps sleep on the two wake conditions until an absolute deadline, and the monotonic
    // clock keeps changes of the wall clock from stretching or cutting them. The two ended
    // conditions are waited on without a deadline, so they keep the default clock.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&h->fadeEnded, nullptr);
    pthread_cond_init(&h->wake, &attr);
    pthread_cond_init(&h->amberFade.ended, nullptr);
    pthread_cond_init(&h->amberFade.wake, &attr);
    pthread_condattr_destroy(&attr);
}

// Both fade threads must have ended before this, since they use the mutex, the conditions and the
// handle itself. The mutex and fadeEnded are destroyed inside _fl_deinit.
void destroyHandle(FlHandle* h) {
    if (h->fd >= 0) qz_dev_close(h->fd);
    pthread_cond_destroy(&h->wake);
    pthread_cond_destroy(&h->amberFade.ended);
    pthread_cond_destroy(&h->amberFade.wake);
    _fl_deinit(h);
    delete h;
}

// The raw value the getters report while a fade may run (colour lights: the white register).
int reportedRaw(FlHandle* h, int* raw) {
    pthread_mutex_lock(&h->mutex);
    int state = h->fadeState, live = h->reportLive;
    // Without reportLive, a downward fade with lightOn false, such as one to off, reports the
    // value it started from until it ends; other fades report their target. Fading from 80 to 20
    // gives 20, fading from 80 to 0 gives 80.
    int value = h->lightOn ? h->fadeTarget : h->fadeStart;
    if (state == 1) value = h->fadeTarget;
    bool cafl = h->cafl;
    int row = h->brightnessRow, amber = h->amber;
    pthread_mutex_unlock(&h->mutex);
    if (cafl) {
        if (state != 0 && !live) row = value;
        *raw = lightctl::caflWhite(row, amber);
        return 0;
    }
    if (state == 0 || live) {
        if (_fl_get_intensity(h, raw) != 0) {
            *raw = 0;
            return -3;
        }
        return 0;
    }
    *raw = value;
    return 0;
}

}  // namespace

namespace lightctl {

bool isOpen(const FlHandle* h) {
    return h && h->fd >= 0;
}

}  // namespace lightctl

extern "C" {

int _fl_set_intensity(FlHandle* h, int raw, int forced) {
    if (!lightctl::isOpen(h)) return -3;
    if (lightIoctl(h, forced ? kSetIntensityForced : kSetIntensity, &raw) != 0) {
        plog_error(
            "def:frontlight:_fl_set_intensity:Setting FL_IOCTL_SET_INTENSITY (forced = %d) "
            "failed with errno = %s",
            forced, strerror(errno));
        return -3;
    }
    return 0;
}

int _fl_set_amber1_intensity(FlHandle* h, int value) {
    if (!lightctl::isOpen(h)) return -3;
    if (lightIoctl(h, fl_amber1_request(), &value) != 0) {
        plog_error(
            "def:frontlight:_fl_set_amber1_intensity:Setting FL_IOCTL_SET_INTENSITY_AMBER_1 "
            "failed with errno = %s! val = %d",
            strerror(errno), value);
        return -3;
    }
    return 0;
}

int _fl_set_amber2_intensity(FlHandle* h, int value) {
    // A negative value stands for a light without a second amber channel. It counts as success, so
    // set_cafl_intensities can pass its third register without a check.
    if (value < 0) return 0;
    if (!lightctl::isOpen(h)) return -3;
    if (lightIoctl(h, fl_amber2_request(), &value) != 0) {
        plog_error(
            "def:frontlight:_fl_set_amber2_intensity:Setting FL_IOCTL_SET_INTENSITY_AMBER_2 "
            "failed with errno = %s! val = %d",
            strerror(errno), value);
        return -3;
    }
    return 0;
}

int _fl_get_intensity(FlHandle* h, int* value) {
    if (!lightctl::isOpen(h) || !value) return -3;
    return lightIoctl(h, kGetIntensity, value) == 0 ? 0 : -3;
}

int _fl_get_max_intensity(FlHandle* h, int* value) {
    if (!lightctl::isOpen(h) || !value) return -3;
    return lightIoctl(h, kGetMaxIntensity, value) == 0 ? 0 : -3;
}

// Swaps the default mutex from initConditions for an error-checking one, where relocking by the
// owner or unlocking by another thread returns an error. It must run before any thread uses the
// handle, as the old mutex is destroyed first.
int _fl_init(FlHandle* h) {
    if (!lightctl::isOpen(h)) return 3;
    pthread_mutex_destroy(&h->mutex);
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK);
    pthread_mutex_init(&h->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    return 0;
}

int _fl_deinit(FlHandle* h) {
    if (!h) return 3;
    pthread_mutex_destroy(&h->mutex);
    pthread_cond_destroy(&h->fadeEnded);
    return 0;
}

// Call with the mutex held, so that amber and brightnessRow belong together. The ambers are
// written before white and the first failure ends the sequence, leaving registers already written
// at their new values. The forced flag concerns white alone.
int set_cafl_intensities(FlHandle* h, int forced) {
    int regs[3];
    cafl_get_register_values(regs, h->amber, h->brightnessRow);
    if (_fl_set_amber1_intensity(h, regs[1]) != 0) return -3;
    if (_fl_set_amber2_intensity(h, regs[2]) != 0) return -3;
    return _fl_set_intensity(h, regs[0], forced);
}

int FL_Open(FlHandle** out, int maxSmooth, int turbo) {
    // These limits keep smooth levels below kSmoothEntries and the normal range, maxSmooth less
    // turbo, from going negative: 24 and 4 leave 20 normal levels. The output handle is set on
    // success alone.
    if (!out || maxSmooth > lightctl::kSmoothEntries - 1 || maxSmooth < 0 || turbo > maxSmooth ||
        turbo < 0)
        return -3;
    FlHandle* h = new (std::nothrow) FlHandle;
    if (!h) return -3;
    initConditions(h);
    h->fd = qz_dev_open("/dev/frontlight", O_RDWR);
    if (h->fd < 0) {
        destroyHandle(h);
        return -1;
    }
    h->maxSmoothIntensity = maxSmooth;
    h->turboLevels = turbo;
    if (_fl_init(h) != 0 || _fl_get_max_intensity(h, &h->maxIntensity) != 0) {
        destroyHandle(h);
        return -3;
    }
    if (is_cafl_available()) {
        if (cafl_init() != 0) {
            destroyHandle(h);
            return -3;
        }
        h->cafl = true;
        h->amber = 0;
        h->brightnessRow = 0;
        plog_info("def:frontlight:FL_Open:Amber = %d, brightness = %d.", 0, -1);
    } else {
        h->smoothMap = flmap_init();
        // The usable maximum is the smaller of the driver's limit and the top of the map: a driver
        // limit of 255 with a map top of 200 gives 200.
        int top = lightctl::mapTop(h->smoothMap);
        if (top < h->maxIntensity) h->maxIntensity = top;
    }
    *out = h;
    return 0;
}

int FL_Close(FlHandle* h) {
    if (!h) return -3;
    pthread_mutex_lock(&h->mutex);
    lightctl::stopFadeLocked(h);
    pthread_mutex_unlock(&h->mutex);
    lightctl::stopAmberFade(h);
    destroyHandle(h);
    return 0;
}

int FL_SetRawIntensity(FlHandle* h, int raw, int forced) {
    if (!lightctl::isOpen(h)) return -3;
    pthread_mutex_lock(&h->mutex);
    if (h->fadeState != 0) {
        // A fade towards off is not interrupted: the request fails and the fade goes on. Other
        // fades are ended first, so that no later fade step overwrites the new value.
        if (!h->lightOn) {
            pthread_mutex_unlock(&h->mutex);
            return -3;
        }
        lightctl::stopFadeLocked(h);
    }
    if (raw > h->maxIntensity) raw = h->maxIntensity;
    int result = _fl_set_intensity(h, raw, forced);
    if (result != 0) plog_debug(0, "def:powerd:FL_SetRawIntensity:Error:: setting intensity fails");
    h->lightOn = raw > 0;
    pthread_mutex_unlock(&h->mutex);
    return result;
}

int FL_SetSmoothIntensity(FlHandle* h, int level) {
    return FL_SetSmoothIntensity2(h, level, 0);
}

int FL_SetSmoothIntensity2(FlHandle* h, int level, int forced) {
    if (!lightctl::isOpen(h)) return -3;
    if (h->cafl) {
        // Level -1 means off and is row 0 of the register tables, so levels -1 to 24 become rows 0
        // to 25. Unlike the raw setter, this path also cancels a fade towards off.
        if (level < -1 || level > 24) return -3;
        pthread_mutex_lock(&h->mutex);
        if (h->fadeState != 0) {
            plog_info(
                "def:frontlight:FL_SetSmoothIntensity2:Cancelling fading thread, Amber = %d, "
                "brightness = %d.",
                h->amber, h->brightnessRow - 1);
            lightctl::stopFadeLocked(h);
        }
        // Set after the stop, because the fade thread can still advance brightnessRow while
        // stopFadeLocked waits.
        h->brightnessRow = level + 1;
        h->lightOn = level >= 0;
        plog_info("def:frontlight:FL_SetSmoothIntensity2:Amber = %d, brightness = %d.", h->amber,
                  level);
        int result = set_cafl_intensities(h, forced);
        pthread_mutex_unlock(&h->mutex);
        return result;
    }
    if (level < 0) return -3;
    int top = std::min(level, h->maxSmoothIntensity);
    // The level is limited twice, by maxSmoothIntensity and by the level that flmap_inv finds for
    // the device maximum. With limits 24 and 20, level 30 first becomes 24 and then 20.
    int nearest = flmap_inv(h->smoothMap, h->maxSmoothIntensity, h->maxIntensity);
    if (top > nearest || level > h->maxSmoothIntensity) {
        top = std::min(top, nearest);
        plog_debug(0,
                   "def:powerd:FL_SetSmoothIntensity2:Intensity index updated %d, Intensity value "
                   "from flmap = %d, fl->maxSmoothIntensity = %d, fl->maxIntensity = %d",
                   top, h->smoothMap[top], h->maxSmoothIntensity, h->maxIntensity);
    }
    return FL_SetRawIntensity(h, h->smoothMap[top], forced);
}

int FL_SetAmberIntensity(FlHandle* h, int amber) {
    if (!lightctl::isOpen(h) || !h->cafl || amber < 0 || amber > 24) return -3;
    // Called before locking, since stopAmberFade takes the mutex itself. A brightness fade keeps
    // running; it notices the changed amber and starts its current row again.
    lightctl::stopAmberFade(h);
    pthread_mutex_lock(&h->mutex);
    h->amber = amber;
    plog_info("def:frontlight:FL_SetAmberIntensity:Amber = %d, brightness = %d.", amber,
              h->brightnessRow - 1);
    int result = set_cafl_intensities(h, 1);
    pthread_mutex_unlock(&h->mutex);
    return result;
}

int FL_GetRawIntensity(FlHandle* h, int* raw) {
    if (!lightctl::isOpen(h) || !raw) return -3;
    return reportedRaw(h, raw);
}

int FL_GetSmoothIntensity(FlHandle* h, int* level) {
    if (!lightctl::isOpen(h) || !level) return -3;
    if (h->cafl) {
        pthread_mutex_lock(&h->mutex);
        int row = h->brightnessRow;
        if (h->fadeState == 1 || (h->fadeState == 2 && h->lightOn)) row = h->fadeTarget;
        if (h->fadeState == 2 && !h->lightOn) row = h->fadeStart;
        pthread_mutex_unlock(&h->mutex);
        *level = row - 1;
        return 0;
    }
    int raw = 0;
    if (reportedRaw(h, &raw) != 0) return -3;
    *level = flmap_inv(h->smoothMap, h->maxSmoothIntensity, raw);
    return 0;
}

int CAFL_GetSmoothAmberIntensity(FlHandle* h, int* amber) {
    if (!amber) {
        plog_error("def:frontlight:%s:pointer is null", "CAFL_GetSmoothAmberIntensity");
        return -3;
    }
    if (!lightctl::isOpen(h) || !h->cafl) return -3;
    pthread_mutex_lock(&h->mutex);
    *amber = h->amber;
    pthread_mutex_unlock(&h->mutex);
    return 0;
}

int CAFL_GetRawAmberIntensity(FlHandle* h, int* pair) {
    if (!pair) {
        plog_error("def:frontlight:%s:pointer is null", "CAFL_GetRawAmberIntensity");
        return -3;
    }
    if (!lightctl::isOpen(h) || !h->cafl) return -3;
    int regs[3];
    pthread_mutex_lock(&h->mutex);
    cafl_get_register_values(regs, h->amber, h->brightnessRow);
    pthread_mutex_unlock(&h->mutex);
    pair[0] = regs[1];
    pair[1] = regs[2];
    return 0;
}

int FL_GetMaxIntensity(FlHandle* h, int* level) {
    if (!lightctl::isOpen(h) || !level) return -3;
    *level = h->maxSmoothIntensity;
    return 0;
}

int FL_GetTurboIntensityLevels(FlHandle* h, int* levels) {
    if (!lightctl::isOpen(h) || !levels) return -3;
    *levels = h->turboLevels;
    return 0;
}

int FL_GetNormalSmoothIntensity(FlHandle* h, int* level) {
    if (!lightctl::isOpen(h) || !level) return -3;
    *level = h->maxSmoothIntensity - h->turboLevels;
    return 0;
}

int FL_ConvertRawToSmooth(FlHandle* h, int raw, int* level) {
    if (!lightctl::isOpen(h) || !level || h->cafl || raw < 0 || raw > h->maxIntensity) return -3;
    *level = flmap_inv(h->smoothMap, h->maxSmoothIntensity, raw);
    return 0;
}

int FL_ConvertSmoothToRaw(FlHandle* h, int level, int* raw) {
    if (!lightctl::isOpen(h) || !raw || level < 0 || level > h->maxSmoothIntensity) return -3;
    // For a colour light the answer is the white register at amber 0, whatever amber is set now.
    if (h->cafl) {
        pthread_mutex_lock(&h->mutex);
        *raw = lightctl::caflWhite(level + 1, 0);
        pthread_mutex_unlock(&h->mutex);
        return 0;
    }
    *raw = h->smoothMap[level];
    return 0;
}

}  // extern "C"
