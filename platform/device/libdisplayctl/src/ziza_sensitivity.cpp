// Full-flash sensitivity: the policy per screen, the accrued pixels and timers that trigger a
// flash, temperature compensation with its probe timer, the reader settings and tuning keys.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <mutex>

#include <cjson/cJSON.h>

#include "vigl_log.h"
#include "ziza_state.h"
#include "ziza_timer.h"

// The JSON functions come from the host process.
#pragma weak cJSON_CreateObject
#pragma weak cJSON_AddNumberToObject
#pragma weak cJSON_Print
#pragma weak cJSON_Delete

namespace {

// The temperature probe, stopped by finalisation (which waits for a callback in flight).
std::mutex g_probeLock;
// Accessed under g_probeLock; empty before the first restart and after a stop.
std::unique_ptr<ZizaTimer> g_probe;

// The monotonic clock does not jump when the wall time is set; a failed read gives zero.
timespec monotonicNow() {
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) now = timespec{};
    return now;
}

// Strictly later, so two equal stamps, such as two that are still zero, give false.
bool sensLater(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// One probe: false ends the probe once no mode needs it.
bool probeTemperature() {
    // Read before stateLock is taken, so the lock is not held during the sensor read.
    int32_t t = prv_get_temperature();
    VIGL_D("timerTemp Dorurur Temp @%d\n", t);
    pthread_mutex_lock(&einkx.stateLock);
    // Mode -4 flashes without looking at the threshold and -1 bypasses sensitivity, so neither
    // needs temperature updates.
    if (einkx.sensMode == -4 || einkx.sensMode == -1) {
        pthread_mutex_unlock(&einkx.stateLock);
        VIGL_D("timerTemp going down\n");
        return false;
    }
    prv_display_ziza_v2_temperature_compensate(t);
    VIGL_D("threshold set to %d\n", einkx.sensitivity_pixels_threshold);
    pthread_mutex_unlock(&einkx.stateLock);
    return true;
}

// Replaces the record's area with the given rectangle and makes it a flashing update, waveform 3
// when gc is set and 2 otherwise. It also restarts the accrual, so callers need not.
void flashArea(UPDATE_AREA* r, int32_t x, int32_t y, int32_t w, int32_t h, bool gc) {
    VIGL_D("SensitivityTriggered - accrued @ %d, threshold @ %d%% mode @ %d, of %dx%d\n",
           einkx.accrued_pixel, einkx.sensitivity_pixels_threshold, einkx.sensMode, w, h);
    uint32_t wf = gc ? 3 : 2;
    prv_set_record(r, wf, 1, wf, 1, 0);
    r->left = static_cast<uint32_t>(x), r->top = static_cast<uint32_t>(y);
    r->width = static_cast<uint32_t>(w), r->height = static_cast<uint32_t>(h);
    prv_sensitivity_restart();
}

void readerWipe(UPDATE_AREA* r, uint32_t extra) {
    // 0x50 adds the curve and smooth bits of the wipe. With direction 8 and extra 0x100 the flags
    // are 0x158: a smooth westward curve wipe in the T top style.
    r->area_flags = einkx.sensDirection + extra + 0x50u;
    prv_display_ziza_v2_wipe(r);
    // A direction set from outside lasts for one wipe.
    einkx.sensDirection = 8;
}

// What a reader sensitivity mode makes of a record: its debug line and settings.
struct ReaderChoice {
    int32_t mode;
    const char* line;
    // Passed to prv_set_record in this order, with flags 0.
    uint32_t waveform, bw, gray, update;
};

// Mode 5 has no row because the wipe is chosen before the lookup; other values without a row end
// in a plain flash of the sensitivity area.
constexpr ReaderChoice kReaderTriggered[] = {
    {1, "sensitivity full REAGL on trigger", 9, 9, 9, 1},
    {2, "sensitivity full REAGL", 8, 8, 8, 1},
    {3, "sensitivity full REAGLD", 9, 9, 9, 1},
    {6, "sensitivity partial REAGLD", 9, 9, 9, 0},
    {7, "sensitivity part REAGL", 8, 8, 8, 0},
};

// Used below the threshold: mode 1 drops to waveform 8 here, and modes 4 and 8 have rows only in
// this table. Values without a row get the non-flashing update.
constexpr ReaderChoice kReaderAccrued[] = {
    {1, "sensitivity partial REAGL", 8, 8, 8, 1}, {8, "sensitivity partial REAGL", 8, 8, 8, 1},
    {2, "sensitivity full REAGL", 8, 8, 8, 1},    {3, "sensitivity full REAGLD", 9, 9, 9, 1},
    {4, "sensitivity full GL", 6, 6, 1, 1},       {6, "sensitivity partial REAGLD", 9, 9, 9, 0},
    {7, "sensitivity part REAGL", 8, 8, 8, 0},
};

// Applies the table's row for the reader sensitivity mode; false when it has none.
template <size_t N>
bool applyReaderChoice(const ReaderChoice (&table)[N], UPDATE_AREA* r) {
    for (const ReaderChoice& c : table) {
        if (c.mode != einkx.readerSensMode) continue;
        VIGL_D("%s", c.line);
        prv_set_record(r, c.waveform, c.bw, c.gray, c.update, 0);
        return true;
    }
    return false;
}

void handleTriggered(UPDATE_AREA* r) {
    VIGL_D("sensitivity triggered");
    // Outside reader mode the stored area is flashed at once, with waveform 3 if the stored one is
    // 3 or 6, else 2.
    if (einkx.sensMode != -2) {
        flashArea(r, einkx.sensX, einkx.sensY, einkx.sensW, einkx.sensH,
                  einkx.sensWaveform == 3 || einkx.sensWaveform == 6);
        return;
    }
    if (einkx.readerSensMode == 5)
        readerWipe(r, 0);
    else if (!applyReaderChoice(kReaderTriggered, r))
        flashArea(r, einkx.sensX, einkx.sensY, einkx.sensW, einkx.sensH, einkx.sensWaveform == 3);
    // Needed for the table rows, which only set the record; without it the next large update would
    // trigger again.
    prv_sensitivity_restart();
}

void readerNonFlash(UPDATE_AREA* r) {
    VIGL_D("reader sensitivity non flash partial screen");
    // The flags already on the record are kept, unlike in the table rows, which clear them.
    prv_set_record(r, 257, 1, static_cast<uint32_t>(einkx.sensWaveform), 0, r->flags);
}

// Picks settings for a large update that has not reached the threshold. It does not change
// accrued_pixel itself.
void handleAccrue(UPDATE_AREA* r) {
    VIGL_D("sensitivity accrue");
    // The reader table and wipe apply only when the update is exactly as tall as the sensitivity
    // area; width is not compared. Other reader updates fall through to the non-flashing settings.
    if (einkx.sensMode == -2 && static_cast<int32_t>(r->height) == einkx.sensH) {
        if (einkx.readerSensMode == 5) {
            VIGL_D("sensitivity reader non flash wipe");
            readerWipe(r, static_cast<uint32_t>(einkx.styleT));
        } else if (!applyReaderChoice(kReaderAccrued, r)) {
            readerNonFlash(r);
        }
        return;
    }
    if (einkx.sensMode == -2) {
        readerNonFlash(r);
    } else if (einkx.sensMode == -7 || einkx.sensWaveform == 6) {
        VIGL_D("sensitivity acrue GL flashing");
        uint32_t wf = static_cast<uint32_t>(einkx.sensWaveform);
        // These modes flash on each large update, with the stored waveform for both the waveform
        // and gray settings.
        prv_set_record(r, wf, 1, wf, 1, r->flags);
    } else {
        VIGL_D("sensitivity non flashing");
        prv_set_record(r, 257, 1, static_cast<uint32_t>(einkx.sensWaveform), 0, r->flags);
    }
}

void storeMode(int32_t w, int32_t h, int32_t mode) {
    // Avoids a division by zero while the pixel count is still unset.
    int32_t pc = einkx.pixelCount ? static_cast<int32_t>(einkx.pixelCount) : 1;
    // Arguments are the stored mode, waveform, percentage, factor and timer in seconds. The
    // threshold is derived from them later by temperature_compensate.
    auto set = [](int32_t stored, int32_t wf, int32_t pct, int32_t factor, int32_t timer) {
        einkx.sensMode = stored, einkx.sensWaveform = wf, einkx.sensPercent = pct;
        einkx.sensFactor = factor, einkx.sensTimer = timer;
    };
    switch (mode) {
        case 0:
            set(0, 2, 0, 1, 0);
            break;
        case -4:
            set(-4, 2, 0, 1, 0);
            break;
        // Stored as -4, so it behaves the same afterwards and differs only in using waveform 3.
        case -6:
            set(-4, 3, 0, 6, 0);
            break;
        case -3:
        // The percentage is the area's share of the screen: 600 by 400 on 600 by 800 gives 50.
        // With factor 6 the threshold becomes 300 - 15 = 285 percent of the screen's pixels.
        case -5:
            set(-3, 2, w * 100 * h / pc, 6, 0);
            break;
        // The reader count acts as the factor on a full screen: a count of 6 gives 600 - 15 = 585
        // percent.
        case -2:
            set(-2, 3, 100, einkx.colorInverted ? einkx.readerCountInverted : einkx.readerCount,
                einkx.readerTimer);
            einkx.sensDirection = 8;
            break;
        // The waveform is copied now, so a later useGcManga change takes effect when the mode is
        // set again.
        case -7:
            set(-7, einkx.imageHeavyWaveform, 100, 6, 0);
            einkx.sensDirection = 8;
            break;
        // Also wipes the rectangle that the caller stored just before.
        case -1:
            set(-1, 257, 0, 6, 0);
            einkx.sensX = einkx.sensY = einkx.sensW = einkx.sensH = 0;
            einkx.sensitivity_pixels_threshold = 0;
            break;
        // A positive mode is itself a percentage of the given area: 50 on half the screen stores
        // 25. Unlisted negative modes count as 100.
        default:
            set(-255, 3, w * (mode > 0 ? mode : 100) * h / pc, 6, 0);
            break;
    }
}

}  // namespace

extern "C" {

// Resets both triggers together, the pixel count and the time that the timer and debounce are
// measured from.
void prv_sensitivity_restart(void) {
    einkx.accrued_pixel = 0;
    einkx.lastFlash = monotonicNow();
}

void prv_display_ziza_v2_temperature_compensate(int32_t t) {
    VIGL_D("sensitivity temperature_compensate temp=%d", t);
    int64_t a;
    // The range includes tempLow and excludes tempHigh. Outside it the threshold is 0, so a single
    // accrued pixel is enough to trigger a flash.
    if (t < einkx.tempLow || t >= einkx.tempHigh)
        a = 0;
    else if (einkx.sensMode == -255)
        a = einkx.sensPercent;
    else {
        a = int64_t{einkx.sensFactor} * einkx.sensPercent;
        // Takes 15 percentage points off so the flash comes slightly before the full count, and
        // never goes below zero.
        a = a > 15 ? a - 15 : 0;
    }
    // The product is computed in floating point and the fraction is dropped: 25 percent of 480000
    // pixels is 120000.
    einkx.sensitivity_pixels_threshold =
        static_cast<uint32_t>(static_cast<double>(a) * einkx.pixelCount / 100.0);
    VIGL_D("sensitivity_pixels_threshold = %u", einkx.sensitivity_pixels_threshold);
}

void prv_display_ziza_v2_restart_temperature_probe(void) {
    pthread_mutex_lock(&zizaDev.deviceLock);
    {
        std::lock_guard<std::mutex> hold(g_probeLock);
        // A live probe is kept as it is, so repeated mode changes do not restart its schedule.
        if (g_probe && !g_probe->finished()) {
            VIGL_D("timerTemp timer %d already running\n", g_probe->id());
        } else {
            // Only a finished timer gets here. Its callback takes stateLock, which
            // set_fullflash_sensitivity holds during this call, so waiting for a running callback
            // could deadlock.
            if (g_probe) g_probe->stop();
            g_probe = std::make_unique<ZizaTimer>(probeTemperature, std::chrono::nanoseconds(100),
                                                  std::chrono::seconds(120));
            VIGL_D("timerTemp Arming the timer %d for temp probing call back\n", g_probe->id());
            VIGL_D("timerTemp Armed the timer %d for temp probing call back @ +%ds \n",
                   g_probe->id(), 120);
        }
    }
    pthread_mutex_unlock(&zizaDev.deviceLock);
}

void prv_display_ziza_v2_stop_temperature_probe(void) {
    std::unique_ptr<ZizaTimer> probe;
    {
        std::lock_guard<std::mutex> hold(g_probeLock);
        // Taken out under the lock but joined after it is released. Do not call this with
        // stateLock held, since a callback in flight may need that lock to finish.
        probe.swap(g_probe);
    }
    probe.reset();  // stops and joins
}

// Checks run from cheapest exit to flash: update size, debounce, page modes, then timer and pixel
// count. Every early return without a flash leaves the record's settings unchanged.
void prv_display_ziza_v2_handle_sensitivity(UPDATE_AREA* r) {
    if (einkx.sensMode == -1 ||
        int64_t{r->width} * r->height <= einkx.screenWidth * einkx.screenHeight / 6) {
        VIGL_D("normal auto update");
        return;
    }
    VIGL_D("sensitivity mode");
    int64_t now = monotonicNow().tv_sec;
    int64_t last = einkx.lastFlash.tv_sec;
    VIGL_D("check debounce curTime=%d, lastFlash=%d, debounce=%d, sensitivity_debounce_on=%d",
           static_cast<int>(now), static_cast<int>(last), einkx.debounce,
           einkx.sensitivity_debounce_on);
    // Compares whole seconds and includes the end: with a flash at 100 and a debounce of 2,
    // updates up to 102 stay normal and 103 goes on.
    if (einkx.sensitivity_debounce_on && last + einkx.debounce >= now) {
        VIGL_D("sensitivity debounced = use normal");
        return;
    }
    // Once the period has passed, debounce stays off until set_fullflash_sensitivity arms it
    // again.
    einkx.sensitivity_debounce_on = 0;
    // A timer of 0 is off. With a flash at 100 and a timer of 60 it expires at 161, not at 160.
    bool expired = einkx.sensTimer != 0 && last + einkx.sensTimer < now;
    if (expired)
        VIGL_D("sensitivity trigger on timer expired curTime=%d, lastFlash=%d, timer=%d",
               static_cast<int>(now), static_cast<int>(last), einkx.sensTimer);
    // These modes flash on each large update that gets this far, without using the timer or the
    // count.
    if (einkx.sensMode == 0 || einkx.sensMode == -4) {
        VIGL_D("pages sensitivity trigger flashpages or next");
        bool gc = einkx.sensWaveform == 3;
        // Inclusive last column and row, in 64 bits so the sums cannot overflow. For an area from
        // 0 with width 600, column 599 is still inside.
        int64_t rr = int64_t{r->left} + r->width - 1, bb = int64_t{r->top} + r->height - 1;
        if (int64_t{r->left} < einkx.sensX || int64_t{r->top} < einkx.sensY ||
            rr >= int64_t{einkx.sensX} + einkx.sensW || bb >= int64_t{einkx.sensY} + einkx.sensH) {
            VIGL_D("update area greater than sensitivity area, flash full screen");
            // Flashing only the sensitivity area would miss part of this update, so the whole
            // screen is used.
            flashArea(r, 0, 0, static_cast<int32_t>(einkx.screenWidth),
                      static_cast<int32_t>(einkx.screenHeight), gc);
        } else {
            flashArea(r, einkx.sensX, einkx.sensY, einkx.sensW, einkx.sensH, gc);
        }
        return;
    }
    if (expired) {
        handleTriggered(r);
    } else if (einkx.accrued_pixel > einkx.sensitivity_pixels_threshold) {
        VIGL_D("pages sensitivity trigger acrrued past threshold");
        handleTriggered(r);
    } else {
        handleAccrue(r);
    }
}

int32_t vigl_display_ziza_v2_set_fullflash_sensitivity(int32_t x, int32_t y, int32_t w, int32_t h,
                                                       int32_t mode) {
    VIGL_D("ziza, set_fullflash_sensitivity @ %d\n", mode);
    pthread_mutex_lock(&einkx.stateLock);
    // Stored before storeMode, which clears the rectangle again for mode -1.
    einkx.sensX = x, einkx.sensY = y, einkx.sensW = w, einkx.sensH = h;
    // Arms the debounce only if no user action has come since the last flash, so a mode change by
    // itself does not flash twice in a row.
    if (sensLater(einkx.lastFlash, einkx.lastUserAction)) {
        VIGL_D("sensitivity_debounce_on");
        einkx.sensitivity_debounce_on = 1;
    }
    storeMode(w, h, mode);
    // Mode -1 already has a zero threshold and needs no probe.
    if (mode != -1) {
        prv_display_ziza_v2_restart_temperature_probe();
        // deviceLock is always taken inside stateLock here, never the other way round. Reading now
        // gives a threshold at once instead of at the next probe.
        pthread_mutex_lock(&zizaDev.deviceLock);
        int32_t t = prv_get_temperature();
        pthread_mutex_unlock(&zizaDev.deviceLock);
        prv_display_ziza_v2_temperature_compensate(t);
    }
    pthread_mutex_unlock(&einkx.stateLock);
    return 0;
}

char* vigl_display_ziza_v2_get_reader_reagl_config(void) {
    // The weak symbol is null when the host process does not provide the library.
    if (!cJSON_CreateObject) return nullptr;
    cJSON* object = cJSON_CreateObject();
    if (!object) return nullptr;
    // The values are copied under the lock and the JSON is built after it is released.
    pthread_mutex_lock(&einkx.stateLock);
    bool reader = einkx.sensMode == -2;
    // In reader mode sensFactor holds the count in use; otherwise this reports the count that
    // entering reader mode would pick.
    int32_t count = reader                ? einkx.sensFactor
                    : einkx.colorInverted ? einkx.readerCountInverted
                                          : einkx.readerCount;
    int32_t timer = reader ? einkx.sensTimer : einkx.readerTimer;
    int32_t mode = einkx.readerSensMode;
    pthread_mutex_unlock(&einkx.stateLock);
    cJSON_AddNumberToObject(object, "readerCount", count);
    cJSON_AddNumberToObject(object, "readerTimer", timer);
    cJSON_AddNumberToObject(object, "readerSensitivityMode", mode);
    char* text = cJSON_Print(object);
    cJSON_Delete(object);
    VIGL_D("vigl reader reagl params:%s", text ? text : "");
    // cJSON_Print allocated this text separately from the object, so it outlives the delete and
    // the caller has to free it. It may be null.
    return text;
}

int32_t vigl_display_ziza_v2_debug_params(const char* key, int32_t value) {
    pthread_mutex_lock(&einkx.stateLock);
    VIGL_D("vigl debug param request key=%s, value=%d", key, value);
    // The key must not be null, as strcmp reads it. An unknown key changes nothing and still
    // returns 0.
    auto is = [key](const char* name) { return strcmp(key, name) == 0; };
    if (is("wipeSpeed")) {
        VIGL_D("change wipe speed");
        einkx.wipeSpeed = value;
    } else if (is("wipeSections")) {
        einkx.wipeSections = value;
    } else if (is("forceCurve")) {
        einkx.forceCurve = value;
    } else if (is("styleT")) {
        // Becomes a wipe flag: 1 selects the T top style, 2 the T bottom style, anything else
        // neither.
        einkx.styleT = value == 1 ? 0x100 : value == 2 ? 0x200 : 0;
    } else if (is("readerSensitivityMode")) {
        VIGL_D("setting reader sens mode to %d", value);
        einkx.readerSensMode = value;
    } else if (is("readerCount")) {
        VIGL_D("setting reader count to %d", value);
        einkx.readerCount = value;
        // The threshold depends on the count, so an active reader mode recomputes it now;
        // otherwise the value waits for the next switch to reader mode.
        if (einkx.sensMode == -2) {
            einkx.sensFactor = value;
            pthread_mutex_lock(&zizaDev.deviceLock);
            int32_t t = prv_get_temperature();
            pthread_mutex_unlock(&zizaDev.deviceLock);
            prv_display_ziza_v2_temperature_compensate(t);
        }
    } else if (is("readerTimer")) {
        VIGL_D("readerTimer %d", value);
        einkx.readerTimer = value;
        // The timer is compared afresh on each large update, so no recalculation is needed.
        if (einkx.sensMode == -2) einkx.sensTimer = value;
    } else if (is("useGcManga")) {
        VIGL_D("useGcManga %d", value);
        einkx.imageHeavyWaveform = value == 1 ? 3 : 6;
    } else if (is("useSlowWhite2")) {
        VIGL_D("useSlowWhite2 %d", value);
        einkx.useSlowWhite2 = value != 0;
    } else if (is("slowWhiteDelay")) {
        VIGL_D("slowWhiteDelay %d", value);
        einkx.slowWhiteDelay = value;
    } else if (is("usePowerDownDelayOnSlowWhite")) {
        VIGL_D("usePowerDownDelayOnSlowWhite %d", value);
        einkx.pddOnSlowWhite = value;
    } else if (is("sensTempLow")) {
        VIGL_D("sensTempLow %d", value);
        // Takes effect when the threshold is next computed, by the probe or a mode change.
        einkx.tempLow = value;
    } else if (is("sensTempHigh")) {
        VIGL_D("sensTempHigh %d", value);
        einkx.tempHigh = value;
    } else if (is("sensDebounce")) {
        VIGL_D("sensDebounce %d", value);
        einkx.debounce = value;
    }
    pthread_mutex_unlock(&einkx.stateLock);
    return 0;
}

int32_t vigl_display_ziza_v2_signal_user_action(void) {
    VIGL_D("vigl_display_ziza_v2_signal_user_action");
    pthread_mutex_lock(&einkx.stateLock);
    // Makes the last flash older than the user action, so a following mode change does not arm the
    // debounce unless another flash comes first.
    einkx.lastUserAction = monotonicNow();
    einkx.sensitivity_debounce_on = 0;
    pthread_mutex_unlock(&einkx.stateLock);
    return 0;
}

}  // extern "C"
