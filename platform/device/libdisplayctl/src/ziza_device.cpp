// The e-paper back end's device side: set-up of the frame buffer, the submission path from
// an update record to the driver, clearing of accumulated damage and repair updates.
#include <errno.h>
#include <fcntl.h>
#include <linux/fb.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <list>
#include <memory>
#include <mutex>

#include <devseam.h>

#include "vigl_log.h"
#include "ziza_state.h"
#include "ziza_timer.h"

typedef char* RegStringList;
// Weak, so its address is null when no linked library defines the function; colourInverted tests
// for that before calling.
extern "C" int getDynamicConfigValue(const char* key, RegStringList* value) __attribute__((weak));

Einkx einkx;
ZizaDevice zizaDev;

extern "C" const int32_t defaultAnimationCurveDef[15] = {110, 110, 110, 110, 110, 70, 70, 70,
                                                         70,  70,  30,  30,  20,  20, 0};

namespace {

constexpr unsigned long kSendUpdate = 0x4048462Eul;
constexpr unsigned long kWaitComplete = 0xC008462Ful;
constexpr unsigned long kPowerDownDelay = 0x40044630ul;
// The same code stands as a literal in vigl_display_ziza_v2_pause_epdc_updates, so a change has to
// reach both places.
constexpr unsigned long kPause = 0x40044633ul;
constexpr unsigned long kWaitSubmission = 0x40044637ul;
constexpr unsigned long kTemperature = 0x80044638ul;
constexpr unsigned long kWaveformType = 0x80044639ul;
constexpr unsigned long kMaterialType = 0x8004463Aul;

// Holds addresses, not copies: whoever gets this from vigl_display_get_config sees the live state,
// and a descriptor that turns to -1 after deinit.
ZizaPrivate g_private = {&einkx, &zizaDev.fd};

// Repair copies waiting on their timers. Finalisation stops the timers, waiting for a
// callback already running, so none outlives the back end.
std::mutex g_repairLock;
std::list<std::unique_ptr<ZizaTimer>> g_repairs;

// Inclusive right edge in 64 bits: left 100 and width 50 give 149, and an empty area at left 0
// gives -1 instead of wrapping to a huge unsigned value.
int64_t right(const UPDATE_AREA* a) {
    return int64_t{a->left} + a->width - 1;
}
int64_t bottom(const UPDATE_AREA* a) {
    return int64_t{a->top} + a->height - 1;
}

// Timer callback that sends the follow-up of an earlier update. If automatic refresh has been
// switched off or the driver paused in the meantime, the follow-up is dropped, not postponed.
void repairOnTimer(const UPDATE_AREA& copy) {
    pthread_mutex_lock(&einkx.stateLock);
    bool send = einkx.autorefresh && !einkx.driverPaused;
    // Released before the wait below, which can last as long as a panel update and would otherwise
    // hold up accuThread, both refresh threads and the setters.
    pthread_mutex_unlock(&einkx.stateLock);
    if (!send) return;
    UPDATE_AREA area = copy;
    prv_perf_record("TimerCB", &area);
    // The record got its marker right after the update it follows, within one hold of deviceLock:
    // if that update was 41, this one is 42, and 42 - 1 names the update to wait for.
    prv_wait_for_completion(area.marker - 1);
    ZizaHold gate(einkx.resumedGate);
    prv_display_ziza_v2_send_ioctl(&area);
}

// Arms a timer that sends the record again after delay nanoseconds. The callback captures a copy
// because the record belongs to the caller and may be gone when the timer fires. Finished timers
// are removed here, at the next arming, so the list does not grow with each repair.
void setRepairOnTimer(const UPDATE_AREA* record, int64_t delay) {
    std::lock_guard<std::mutex> hold(g_repairLock);
    g_repairs.remove_if([](const std::unique_ptr<ZizaTimer>& t) { return t->finished(); });
    UPDATE_AREA copy = *record;
    auto timer = std::make_unique<ZizaTimer>(
        [copy] {
            repairOnTimer(copy);
            return false;
        },
        std::chrono::nanoseconds(delay), std::chrono::nanoseconds(0));
    VIGL_D("timerRepair Arming the timer %d for repair call back\n", timer->id());
    // The log shows only the part of the delay below one second: 1500000000 appears as 500000000.
    VIGL_D("timerRepair Armed the timer %d for repair call back @ +%dns \n", timer->id(),
           static_cast<int>(delay % 1000000000));
    g_repairs.push_back(std::move(timer));
}

// Used for the log alone; codes outside 1 to 4, 0 included, read as v220.
const char* materialName(int material) {
    switch (material) {
        case 1:
            return "v320";
        case 2:
            return "Carta 1.2";
        case 3:
            return "V400";
        case 4:
            return "V400SU";
        default:
            return "v220";
    }
}

// One bit of the waveform type selects between two sets of defaults. With it set, material 1 gets
// a timer of 420 and both counts 14; material 3 gets 1800, 60 and, inverted, 20; a code outside 1
// to 4 gets 420, 60 and 60, with a lower temperature limit of 17 in place of 0.
void applyPanelDefaults(int waveformType, int material) {
    if (waveformType & 0x2) {
        VIGL_I("waveform_type", "Waveform type is 5BIT\n");
        VIGL_I("material_type", "Material type is %s\n", materialName(material));
        einkx.readerSensMode = 8;
        einkx.useSlowWhite2 = 1;
        einkx.slowWhiteDelay = 40000;
        bool carta = material >= 2 && material <= 4;
        einkx.readerTimer = carta ? 1800 : 420;
        einkx.readerCount = material == 1 ? 14 : 60;
        einkx.readerCountInverted = material == 1 ? 14 : carta ? 20 : 60;
        einkx.tempLow = material >= 1 && material <= 4 ? 0 : 17;
        einkx.tempHigh = 38;
        return;
    }
    VIGL_I("waveform_type", "Waveform type is 4BIT, Material type : %d", material);
    einkx.readerSensMode = 0;
    einkx.readerTimer = 0;
    einkx.useSlowWhite2 = 0;
    einkx.slowWhiteDelay = 0;
    einkx.readerCount = 6;
    einkx.readerCountInverted = 6;
    // This combination is only logged: the temperature limits keep their earlier values and set-up
    // carries on.
    if (material == 1 || material == 2) {
        VIGL_E("xinit", "4bit wabeform type for material type : %d is not supproted \n", material);
    } else {
        VIGL_I("material_type", "Material type is v220\n");
        einkx.tempLow = 17;
        einkx.tempHigh = 38;
    }
}

// Opens the frame buffer and reads what the back end needs of it; false on failure.
bool devsInit(int* waveformType) {
    // A value of -1 marks that no descriptor is open. After a failure further down fd stays open,
    // and initFailure closes it.
    zizaDev.fd = -1;
    // Restarts the numbering; the marker is incremented before use, so the first record prepared
    // gets 2.
    zizaDev.marker = 1;
    zizaDev.insideUnpaused = 0;
    zizaDev.fd = qz_dev_open("/dev/fb0", O_RDWR);
    if (zizaDev.fd < 0) return false;
    fb_var_screeninfo var{};
    fb_fix_screeninfo fix{};
    if (qz_dev_ioctl(zizaDev.fd, FBIOGET_VSCREENINFO, &var) != 0) return false;
    if (qz_dev_ioctl(zizaDev.fd, FBIOGET_FSCREENINFO, &fix) != 0) return false;
    zizaDev.virtualWidth = var.xres_virtual;
    // The address just past yres lines, counting one byte a pixel: 800 lines of 608 virtual pixels
    // end 486400 bytes after smem_start. The sum is formed in 64 bits and the stored address keeps
    // the low 32.
    zizaDev.altAddr = static_cast<uint32_t>(fix.smem_start + uint64_t{var.yres} * var.xres_virtual);
    einkx.screenWidth = var.xres;
    einkx.screenHeight = var.yres;
    // The result of this request is not looked at, whereas a failed waveform query below ends the
    // set-up.
    prv_set_powerdown_delay(0);
    *waveformType = 0;
    if (qz_dev_ioctl(zizaDev.fd, kWaveformType, waveformType) != 0) {
        VIGL_E("waveform_type", "Error getting waveform type\n");
        return false;
    }
    return true;
}

// Common exit of a failed vigl_display_ziza_v2_init, whose result of 0 it supplies. The caller
// holds initLock, resumedSide and pausedSide; deviceLockHeld says whether it holds deviceLock too,
// since locking that twice would hang. Threads already started must be joined before, because the
// descriptor is closed here.
int32_t initFailure(bool deviceLockHeld) {
    if (!deviceLockHeld) pthread_mutex_lock(&zizaDev.deviceLock);
    if (zizaDev.fd >= 0) {
        VIGL_E("fbaccess", "Could not access framebuffer device\n");
        qz_dev_close(zizaDev.fd);
        zizaDev.fd = -1;
    }
    pthread_mutex_unlock(&zizaDev.deviceLock);
    zizaDev.threadLocksHeld = false;
    pthread_mutex_unlock(&zizaDev.pausedSide);
    pthread_mutex_unlock(&zizaDev.resumedSide);
    pthread_mutex_unlock(&zizaDev.initLock);
    return 0;
}

bool colourInverted() {
    if (!getDynamicConfigValue) return false;
    // This function frees the returned string whether or not it matches; free also accepts the
    // null that value starts with.
    RegStringList value = nullptr;
    bool inverted = getDynamicConfigValue("winmgr.colorinverse.pref", &value) == 0 && value &&
                    strcmp(value, "Y8INV") == 0;
    free(value);
    return inverted;
}

}  // namespace

extern "C" {

void* vigl_display_get_config(void) {
    return &g_private;
}
// This call and the three after it do no work: they report success or hand back their argument.
int32_t vigl_display_update_queue_init(void) {
    return 0;
}
void* vigl_display_update_queue_deinit(void* pointer) {
    return pointer;
}
int32_t prv_display_ziza_v2_wait_for_completion_thread(void) {
    return 0;
}
int32_t _update_fast_mode_flag_to_driver(int32_t) {
    return 0;
}

int prv_area_is_empty(const UPDATE_AREA* a) {
    return a->width == 0 || a->height == 0;
}

// Compares the size only, so a record of full size counts wherever it starts. The screen sides are
// those last set by vigl_display_ziza_v2_handle_rotation_event, so a record has to use the current
// orientation.
int prv_area_is_full_screen(const UPDATE_AREA* a) {
    return a->width == einkx.screenWidth && a->height == einkx.screenHeight;
}

// True if a lies within b, shared edges included, so equal areas are inside each other. An empty
// area is never inside another and never contains one.
int prv_area_is_inside(const UPDATE_AREA* a, const UPDATE_AREA* b) {
    return !prv_area_is_empty(a) && !prv_area_is_empty(b) && a->left >= b->left &&
           a->top >= b->top && right(a) <= right(b) && bottom(a) <= bottom(b);
}

// Edges are inclusive, so the + 1 is needed: spans 0 to 99 and 60 to 159 share 99 - 60 + 1 = 40
// columns, while 0 to 99 and 100 to 199 share 0. Areas further apart give a negative side, which
// counts as no overlap.
uint32_t prv_area_overlap_pixels(const UPDATE_AREA* a, const UPDATE_AREA* b) {
    if (prv_area_is_empty(a) || prv_area_is_empty(b)) return 0;
    if (prv_area_is_inside(a, b)) return a->width * a->height;
    if (prv_area_is_inside(b, a)) return b->width * b->height;
    int64_t w = std::min(right(a), right(b)) - std::max<int64_t>(a->left, b->left) + 1;
    int64_t h = std::min(bottom(a), bottom(b)) - std::max<int64_t>(a->top, b->top) + 1;
    return w > 0 && h > 0 ? static_cast<uint32_t>(w * h) : 0;
}

// Leaves the rectangle, prefbw and prefgray of the target alone. marker is among the copied
// fields, whichever of its two meanings it has in the source.
void prv_copy_mode_fields(UPDATE_AREA* to, const UPDATE_AREA* from) {
    to->waveform = from->waveform;
    to->update_mode = from->update_mode;
    to->marker = from->marker;
    to->temp = from->temp;
    to->flags = from->flags;
    to->flash_mode = from->flash_mode;
    to->area_flags = from->area_flags;
}

// Replaces a with the smallest rectangle that covers both, gaps included: spans 0 to 99 and 150 to
// 199 give a width of 200. The mode fields and marker of a are kept, so the pixel count that
// addBatch has just updated survives. An empty side is ignored, so its position doesn't stretch
// the result.
void prv_area_union(UPDATE_AREA* a, const UPDATE_AREA* b) {
    UPDATE_AREA out{};
    prv_copy_mode_fields(&out, a);
    if (prv_area_is_empty(a)) {
        out.left = b->left, out.top = b->top, out.width = b->width, out.height = b->height;
    } else if (prv_area_is_empty(b)) {
        out.left = a->left, out.top = a->top, out.width = a->width, out.height = a->height;
    } else {
        out.left = std::min(a->left, b->left);
        out.top = std::min(a->top, b->top);
        out.width = static_cast<uint32_t>(std::max(right(a), right(b)) - out.left + 1);
        out.height = static_cast<uint32_t>(std::max(bottom(a), bottom(b)) - out.top + 1);
    }
    *a = out;
}

void prv_perf_timestamp(const char* label) {
    // Tested first to save the clock call when this class of log output is off.
    if (!(g_vigl_log_mask & 0x20u)) return;
    timeval now{};
    gettimeofday(&now, nullptr);
    VIGL_P("%s timestamp=%d:%06d\n", label, static_cast<int>(now.tv_sec),
           static_cast<int>(now.tv_usec));
}

// marker is printed as pixcount, which fits accu_area; in a record already prepared for sending
// the same field holds the driver marker.
void prv_perf_record(const char* label, const UPDATE_AREA* r) {
    VIGL_P("%s @ %dx%d+%d+%d pixcount=%d mode=%d prefbw=%d, prefgray=%d, wvf=%d flags=%d temp=%d\n",
           label, r->width, r->height, r->left, r->top, r->marker, r->update_mode, r->prefbw,
           r->prefgray, r->waveform, r->flags, r->temp);
}

void prv_set_record(UPDATE_AREA* r, uint32_t waveform, uint32_t bw, uint32_t gray, uint32_t mode,
                    uint32_t flags) {
    r->waveform = waveform;
    r->prefbw = bw;
    r->prefgray = gray;
    r->update_mode = mode;
    r->flags = flags;
}

int32_t prv_set_powerdown_delay(int32_t on) {
    int32_t delay = on ? 1000 : 0;
    return qz_dev_ioctl(zizaDev.fd, kPowerDownDelay, &delay);
}

int32_t prv_wait_for_completion(uint32_t marker) {
    uint32_t arg[2] = {marker, 0};
    return qz_dev_ioctl(zizaDev.fd, kWaitComplete, arg);
}

int32_t prv_wait_for_submission(uint32_t marker) {
    return qz_dev_ioctl(zizaDev.fd, kWaitSubmission, &marker);
}

// Waits for the newest marker to complete before handing out the next: with zizaDev.marker at 41
// it waits for 41 and gives the record 42.
void prv_next_marker(UPDATE_AREA* record) {
    prv_wait_for_completion(zizaDev.marker);
    record->marker = ++zizaDev.marker;
}

// A failed query is reported on stderr and replaced by 27, so the caller gets a number and no
// error. Readings are limited too: 200 becomes 150.
int32_t prv_get_temperature(void) {
    int32_t t = 0;
    if (qz_dev_ioctl(zizaDev.fd, kTemperature, &t) != 0) {
        fprintf(stderr, "Error getting dorurur temperature: %s\n", strerror(errno));
        t = 27;
    }
    return std::clamp(t, -150, 150);
}

// Trims the record to the screen in place and submits it, one request at a time under requestLock.
// The position is limited first so that w - r->left cannot go negative: on a 600 wide screen left
// 500 with width 300 becomes width 100, and left 700 becomes left 600 with width 0.
int32_t prv_send_update_clamped(UPDATE_AREA* r) {
    pthread_mutex_lock(&einkx.requestLock);
    int64_t w = einkx.screenWidth, h = einkx.screenHeight;
    r->left = static_cast<uint32_t>(std::min<int64_t>(r->left, w));
    r->top = static_cast<uint32_t>(std::min<int64_t>(r->top, h));
    r->width = static_cast<uint32_t>(std::min<int64_t>(r->width, w - r->left));
    r->height = static_cast<uint32_t>(std::min<int64_t>(r->height, h - r->top));
    int32_t result = qz_dev_ioctl(zizaDev.fd, kSendUpdate, r);
    pthread_mutex_unlock(&einkx.requestLock);
    return result;
}

// Submits the record and, for waveforms 8 and 9, update_mode 1 or wait_complete, blocks until the
// driver reports completion. An empty record returns 0 without a request. Otherwise the result is
// that of the submission, or of the wait if there was one.
int32_t prv_display_ziza_v2_send_ioctl(UPDATE_AREA* r) {
    prv_perf_record("Repair", r);
    prv_perf_record("fast_area", &einkx.fast_area);
    VIGL_D("einkx.fast_area.flags 0x%x\n", einkx.fast_area.area_flags);
    if (prv_area_is_empty(r)) {
        VIGL_D("nothing to repair\n");
        return 0;
    }
    bool reagl = r->waveform == 8 || r->waveform == 9;
    VIGL_D("isreagl %d", reagl ? 1 : 0);
    int32_t result = prv_send_update_clamped(r);
    if (result < 0) {
        VIGL_W("fbioctl", "Something wrong happened when trying to update\n");
    } else if (reagl || r->update_mode == 1 || r->wait_complete) {
        VIGL_D("Waiting for marker\n");
        result = prv_wait_for_completion(r->marker);
        if (result < 0) {
            VIGL_D("Error waiting for marker %d to complete - got '%s'\n", r->marker,
                   strerror(errno));
            VIGL_W("fbioctl", "Error waiting for marker to complete\n");
        }
    }
    // Runs after a failed update too. The flag is cleared in the caller's record, so a timed
    // repair copied from it later does not restore the delay a second time.
    if (r->restore_pdd) {
        r->restore_pdd = 0;
        prv_set_powerdown_delay(0);
    }
    return result;
}

// Takes the area about to be sent out of accu_area, so that the refresh threads don't send it
// again. It edits accu_area and therefore needs stateLock held by the caller.
void _clear_accu(const UPDATE_AREA* sent) {
    UPDATE_AREA& accu = einkx.accu_area;
    // Equality is the usual case for resumedThread, whose record is a copy of accu_area itself.
    bool same = sent->top == accu.top && sent->left == accu.left && sent->width == accu.width &&
                sent->height == accu.height;
    if (same || prv_area_is_full_screen(sent) || prv_area_is_inside(&accu, sent)) {
        VIGL_D("ClearAccu=memset(0)\n");
        accu = UPDATE_AREA{};
        return;
    }
    // A record inside the accumulated damage but not inside the unpaused area leaves accu_area
    // whole, so the larger area is still sent later.
    if (prv_area_is_empty(&accu) ||
        (prv_area_is_inside(sent, &accu) && !prv_area_is_inside(sent, &einkx.unpaused_area))) {
        VIGL_D("ClearAccu=noop\n");
        return;
    }
    VIGL_D("ClearAccu=cutting rectangle\n");
    accu.marker -= prv_area_overlap_pixels(sent, &accu);
    // accu_area is a single rectangle, so one strip of it is kept, by the first test that fits. If
    // it spans 0 to 599 and the record covers 400 to 599, the width becomes 400 - 0 = 400. If the
    // record covers 0 to 199 instead, the next test gives left 200 and width 600 - 200 = 400.
    if (sent->left > accu.left) {
        accu.width = sent->left - accu.left;
        VIGL_D("ClearAccu=cut right rectangle\n");
    } else if (right(sent) < right(&accu)) {
        // The width is computed before left moves, because it needs the old left edge; the same
        // goes for height and top in the last branch.
        accu.width = accu.left + accu.width - sent->left - sent->width;
        accu.left = sent->left + sent->width;
        VIGL_D("ClearAccu=cut left rectangle\n");
    } else if (accu.top < sent->top) {
        accu.height = sent->top - accu.top;
        VIGL_D("ClearAccu=cut bottom rectangle\n");
    } else {
        accu.height = accu.top + accu.height - sent->top - sent->height;
        accu.top = sent->top + sent->height;
        VIGL_D("ClearAccu=cut top rectangle\n");
    }
}

// Gives the record a fresh marker and default settings, then lets at most one handler adjust them.
// The result is the delay in nanoseconds after which a greyscale repair is to follow, 0 for none.
// It advances zizaDev.marker, so prv_display_ziza_v2_repair_update calls it with deviceLock held.
int64_t prv_display_ziza_v2_update_prepare_to_send(UPDATE_AREA* record, int greyscale_repair) {
    if (!record) return 0;
    VIGL_D("+++++prv_display_ziza_v2_update_prepare_to_send");
    UPDATE_AREA r = *record;
    r.marker = ++zizaDev.marker;
    // Bit 0 records that the latest update lay inside the unpaused area; one that does not clears
    // the whole word. While the bit is set, the waits in prv_display_ziza_v2_repair_update and
    // vigl_display_ziza_v2_set_autorefresh are skipped.
    if (prv_area_is_inside(&r, &einkx.unpaused_area))
        zizaDev.insideUnpaused |= 1u;
    else
        zizaDev.insideUnpaused = 0;
    r.prefbw = 1;
    r.temp = 0x1001;
    r.waveform = 257;
    r.prefgray = 3;
    int64_t delay = 0;
    // The first match wins: a repair ignores flash_mode and the fast area, a nonzero flash_mode
    // beats the fast area, and sensitivity takes the rest. The repair branch leaves delay at 0, so
    // a repair asks for no further repair.
    if (greyscale_repair) {
        VIGL_D("greyscale repair");
        prv_set_record(&r, 257, 1, 3, 0, 0);
    } else if (r.flash_mode != 0) {
        delay = prv_display_ziza_v2_handle_forced_fidelity(&r);
    } else if ((einkx.fast_area.area_flags & 0x1u) && prv_area_is_inside(&r, &einkx.fast_area)) {
        delay = prv_display_ziza_v2_handle_fast_mode(&r, &einkx.fast_area);
    } else {
        prv_display_ziza_v2_handle_sensitivity(&r);
    }
    VIGL_D("-----prv_display_ziza_v2_update_prepare_to_send");
    *record = r;
    return delay;
}

// Clears the area from the accumulated damage, prepares the record, waits for the previous update
// where needed, sends, and arms a follow-up if one was asked for. The caller must hold stateLock
// because of _clear_accu; resumedThread, sendUnpausedPart and vigl_display_ziza_v2_refresh_rect
// do. deviceLock keeps a second call from taking a marker between this one's marker and its
// request.
void prv_display_ziza_v2_repair_update(UPDATE_AREA* record) {
    prv_perf_timestamp("start prv_display_ziza_v2_repair_update");
    if (!record) {
        VIGL_D("Update passed was NULL\n");
        prv_perf_timestamp("done prv_display_ziza_v2_repair_update");
        return;
    }
    pthread_mutex_lock(&zizaDev.deviceLock);
    _clear_accu(record);
    // Read before the next call advances the marker: with 41 here the record gets 42, and the
    // waits below are for 41.
    uint32_t previous = zizaDev.marker;
    int64_t delay = prv_display_ziza_v2_update_prepare_to_send(record, 0);
    // An update of mode 1 waits for the one before it: a full-screen one until completion, a
    // smaller one only until submission and only while automatic refresh is on. A failed wait is
    // logged and the update is sent anyway.
    if (record->update_mode == 1 && !(zizaDev.insideUnpaused & 1u)) {
        prv_perf_timestamp("prv_display_ziza_v2_repair_update:: wait for last update to complete");
        int32_t waited = 0;
        if (prv_area_is_full_screen(record)) {
            VIGL_D("wait for completion %d", previous);
            waited = prv_wait_for_completion(previous);
        } else if (einkx.autorefresh) {
            VIGL_D("wait for submission %d", previous);
            waited = prv_wait_for_submission(previous);
        }
        prv_perf_timestamp(
            "prv_display_ziza_v2_repair_update:: wait for last update to complete done");
        if (waited < 0)
            VIGL_I("waitForUpdate", "Error waiting for marker %d to complete - got '%s'\n",
                   previous, strerror(errno));
    }
    prv_perf_timestamp(
        "prv_display_ziza_v2_repair_update:: calling prv_display_ziza_v2_send_ioctl");
    prv_display_ziza_v2_send_ioctl(record);
    prv_perf_timestamp("prv_display_ziza_v2_repair_update:: done prv_display_ziza_v2_send_ioctl");
    // The record is reused once its first send is over: it gets a marker of its own and the
    // greyscale settings, and the timer keeps a copy.
    if (delay > 0) {
        prv_perf_record("RedoingUpdate", record);
        prv_display_ziza_v2_update_prepare_to_send(record, 1);
        setRepairOnTimer(record, delay);
    }
    pthread_mutex_unlock(&zizaDev.deviceLock);
    prv_perf_timestamp("done prv_display_ziza_v2_repair_update");
}

// The list is moved out under the lock and destroyed after its release, since joining a timer can
// last as long as its callback waits for the driver.
void prv_display_ziza_v2_cancel_repairs(void) {
    std::list<std::unique_ptr<ZizaTimer>> repairs;
    {
        std::lock_guard<std::mutex> hold(g_repairLock);
        repairs.swap(g_repairs);
    }
    repairs.clear();  // stops and joins each timer
}

// Returns 1 on success and 0 on failure. The three side locks are held from before the threads are
// created until the defaults are in place, so no thread works with half-set state. threadLocksHeld
// tells prv_display_ziza_v2_x_deinit that it must release them before joining.
int32_t vigl_display_ziza_v2_init(void) {
    VIGL_D("ziza v2, initialization\n");
    pthread_mutex_lock(&zizaDev.stopLock);
    zizaDev.stop = false;
    pthread_mutex_unlock(&zizaDev.stopLock);
    pthread_mutex_lock(&zizaDev.initLock);
    pthread_mutex_lock(&zizaDev.resumedSide);
    pthread_mutex_lock(&zizaDev.pausedSide);
    zizaDev.threadLocksHeld = true;
    int waveformType = 0;
    pthread_mutex_init(&zizaDev.deviceLock, nullptr);
    pthread_mutex_lock(&zizaDev.deviceLock);
    if (!devsInit(&waveformType)) return initFailure(true);
    pthread_mutex_unlock(&zizaDev.deviceLock);
    if (!prv_display_ziza_v2_x_init()) {
        VIGL_E("xinit", "Could not open X Display or connect to proper extensions\n");
        return initFailure(false);
    }
    einkx.pixelCount = static_cast<uint32_t>(einkx.screenWidth * einkx.screenHeight);
    einkx.sensDirection = 8;
    einkx.sensFactor = 6;
    einkx.colorInverted = colourInverted() ? 1 : 0;
    einkx.sensTimer = 0;
    int material = 0;
    if (qz_dev_ioctl(zizaDev.fd, kMaterialType, &material) != 0) {
        VIGL_E("material_type", "Error getting material type\n");
        // The threads exist by now, so they have to be joined before initFailure closes the
        // descriptor.
        prv_display_ziza_v2_x_deinit();
        return initFailure(false);
    }
    applyPanelDefaults(waveformType, material);
    einkx.debounce = 2;
    einkx.pddOnSlowWhite = 0;
    einkx.wipeSpeed = einkx.wipeSections = einkx.forceCurve = 0;
    einkx.tTopSize = 30;
    einkx.tBottomSize = 40;
    einkx.imageHeavyWaveform = 6;
    // Copies as many bytes as the destination holds, so the table must not be shorter than
    // wipeCurve.
    memcpy(einkx.wipeCurve, defaultAnimationCurveDef, sizeof einkx.wipeCurve);
    zizaDev.threadLocksHeld = false;
    pthread_mutex_unlock(&zizaDev.pausedSide);
    pthread_mutex_unlock(&zizaDev.resumedSide);
    pthread_mutex_unlock(&zizaDev.initLock);
    return 1;
}

int32_t vigl_display_ziza_v2_deinit(void) {
    VIGL_D("ziza, de-initializaton\n");
    prv_display_ziza_v2_stop_temperature_probe();
    // Placed before x_deinit because repairOnTimer takes stateLock and resumedGate, which are
    // destroyed there.
    prv_display_ziza_v2_cancel_repairs();
    pthread_mutex_lock(&zizaDev.initLock);
    if (einkx.threadsStarted || einkx.display) prv_display_ziza_v2_x_deinit();
    pthread_mutex_lock(&zizaDev.deviceLock);
    if (zizaDev.fd >= 0) qz_dev_close(zizaDev.fd);
    zizaDev.fd = -1;
    pthread_mutex_unlock(&zizaDev.deviceLock);
    pthread_mutex_destroy(&zizaDev.deviceLock);
    pthread_mutex_unlock(&zizaDev.initLock);
    return 0;
}

int32_t vigl_display_ziza_v2_refresh_rect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t mode,
                                          int32_t wipe_flags) {
    VIGL_D("ziza, refresh_rect %dx%d+%d+%d @ %d fidelity with flags %d\n", w, h, x, y, mode,
           wipe_flags);
    prv_perf_timestamp("refresh rect :: start");
    UPDATE_AREA r{};
    r.left = static_cast<uint32_t>(x);
    r.top = static_cast<uint32_t>(y);
    r.width = static_cast<uint32_t>(w);
    r.height = static_cast<uint32_t>(h);
    if (prv_area_is_empty(&r)) {
        VIGL_D("empty area refresh rect request");
    } else {
        // The cast makes negative modes count as above 12: -1 becomes 4294967295 and gets
        // update_mode 1. The mode is also stored in flash_mode, so a nonzero one takes the forced
        // fidelity branch during preparation.
        r.update_mode = static_cast<uint32_t>(mode) > 12 ? 1 : 0;
        prv_perf_record("FlashRect", &r);
        r.flash_mode = mode;
        pthread_mutex_lock(&einkx.stateLock);
        // Explicit wipe_flags win; without them mode 1 gets 0x48 and other modes get none.
        r.area_flags = wipe_flags ? static_cast<uint32_t>(wipe_flags) : mode == 1 ? 0x48u : 0u;
        prv_display_ziza_v2_repair_update(&r);
        pthread_mutex_unlock(&einkx.stateLock);
    }
    prv_perf_timestamp("refresh rect :: done");
    return 0;
}

int32_t vigl_display_ziza_v2_enable_reboot_mode(void) {
    VIGL_D("ziza, enable_reboot_mode\n");
    pthread_mutex_lock(&einkx.stateLock);
    pthread_cond_signal(&einkx.resumed_damage_cv);
    pthread_cond_signal(&einkx.paused_damage_cv);
    pthread_mutex_unlock(&einkx.stateLock);
    // stateLock holds off the refresh threads and vigl_display_ziza_v2_refresh_rect, and
    // resumedGate holds off repairOnTimer, so none of their sends is under way when the pause
    // request goes out.
    pthread_mutex_lock(&einkx.stateLock);
    {
        ZizaHold gate(einkx.resumedGate);
        pthread_mutex_lock(&zizaDev.deviceLock);
        qz_dev_ioctl(zizaDev.fd, kPause, nullptr);
        pthread_mutex_unlock(&zizaDev.deviceLock);
    }
    pthread_mutex_unlock(&einkx.stateLock);
    return 0;
}

// Swaps the stored sides only if they contradict the requested orientation, so a repeated event
// changes nothing: 800x600 with portrait set becomes 600x800 and stays so.
int32_t vigl_display_ziza_v2_handle_rotation_event(int32_t portrait) {
    pthread_mutex_lock(&einkx.stateLock);
    bool swap =
        portrait ? einkx.screenHeight < einkx.screenWidth : einkx.screenWidth < einkx.screenHeight;
    if (swap) std::swap(einkx.screenWidth, einkx.screenHeight);
    VIGL_D("rotated to %d, width %d : height %d", portrait, static_cast<int>(einkx.screenWidth),
           static_cast<int>(einkx.screenHeight));
    pthread_mutex_unlock(&einkx.stateLock);
    return 0;
}

// Ignores its argument and returns 0, so a caller learns only from the log that nothing changed.
int32_t vigl_display_ziza_v2_set_epdc_mode(const char*) {
    VIGL_W("windowmanager",
           "vigl_display_ziza_v2_set_epdc_mode called for device where nightmode feature is not "
           "available");
    return 0;
}

}  // extern "C"
