// The e-paper back end's state and the operations its parts share.
#pragma once

#include <X11/Xlib.h>
#include <pthread.h>
#include <stdint.h>
#include <time.h>

#include "vigl.h"
#include "vigl_epaper.h"

// Holds the shared state and the call surface of the e-paper back end. One global Einkx carries
// the screen size, the areas, the sensitivity and wipe settings and the thread gates, while one
// global ZizaDevice carries the descriptor, the marker counter and the lifecycle locks. Reported
// damage goes into the queue, is merged into accu_area by the accumulation thread and leaves as an
// UPDATE_AREA record. The operations below take such records by pointer and fill or change them in
// place, so the order of the calls decides what reaches the panel. Code that looks at accu_area
// while the threads run needs stateLock.
struct Einkx {
    Display* display = nullptr;
    Window root = 0;
    int64_t screenWidth = 0;
    int64_t screenHeight = 0;
    uint32_t pixelCount = 0;
    pthread_t resumedThread{}, pausedThread{}, accuThread{};
    bool threadsStarted = false;
    int32_t autorefresh = 0;
    UPDATE_AREA accu_area{};
    UPDATE_AREA fast_area{};
    UPDATE_AREA hl_area{};
    // Stored clamped to the screen: a request for -5, -5, 10000, 10000 becomes 0, 0, 1072, 1448.
    // While refresh is off only damage inside this area goes out, and the rest stays in accu_area.
    UPDATE_AREA unpaused_area{};
    int32_t sensPercent = 100;
    // Counted in pixels and able to exceed one screen: mode -2 over all of 1072 x 1448 gives 1385
    // % of 1552256, which is 21498745.
    uint32_t sensitivity_pixels_threshold = 0;
    int32_t sensFactor = 6;
    int32_t sensWaveform = 257;
    // The stored mode can differ from the requested one: -6 is kept as -4, and a request of 50 as
    // -255.
    int32_t sensMode = -1;
    int32_t sensX = 0, sensY = 0, sensW = 0, sensH = 0;
    // Goes back to 0 when a flash is triggered, so the next accrual starts afresh.
    uint32_t accrued_pixel = 0;
    int32_t sensTimer = 0;
    timespec lastFlash{};
    int32_t readerSensMode = 0, readerTimer = 0, readerCount = 0, readerCountInverted = 0;
    int32_t tempLow = 0, tempHigh = 0;
    int32_t sensitivity_debounce_on = 0;
    timespec lastUserAction{};
    int32_t debounce = 2;
    uint8_t useSlowWhite2 = 0;
    int32_t slowWhiteDelay = 0;
    int32_t pddOnSlowWhite = 0;
    int32_t imageHeavyWaveform = 6;
    int32_t wipeSpeed = 0, wipeSections = 0, forceCurve = 0, styleT = 0;
    int32_t tTopSize = 30, tBottomSize = 40;
    // Piece sizes of a curved wipe, ended early by a 0. Even with no 0 in it a wipe stops after 14
    // pieces, and writing 0 at index 0 brings the default curve back.
    int32_t wipeCurve[15] = {};
    uint32_t sensDirection = 8;
    // The braces only zero these locks; unlike those in ZizaDevice they have no static
    // initialiser, so pthread_mutex_init must run before the first lock.
    pthread_mutex_t resumedGate{}, pausedGate{}, stateLock{}, requestLock{};
    pthread_cond_t resumed_damage_cv{}, paused_damage_cv{};
    // Needs its init call before use; after deinit an enqueue returns 22 and the size reads -1.
    vigl_display_rect_queue queue{};
    int32_t colorInverted = 0;
    int32_t driverPaused = 0;
};

// What the back end keeps besides the state.
struct ZizaDevice {
    // -1 stands for no open device, because 0 is a valid descriptor.
    int fd = -1;
    uint32_t marker = 0;
    uint32_t insideUnpaused = 0;
    uint32_t altAddr = 0;
    uint32_t virtualWidth = 0;
    pthread_mutex_t deviceLock = PTHREAD_MUTEX_INITIALIZER;
    // Lifecycle locks and the stop flag.
    pthread_mutex_t stopLock = PTHREAD_MUTEX_INITIALIZER;
    // Holding this keeps the accumulation thread from merging, so several damage reports can pile
    // up and leave as one update.
    pthread_mutex_t initLock = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_t resumedSide = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_t pausedSide = PTHREAD_MUTEX_INITIALIZER;
    bool stop = false;
    bool threadLocksHeld = false;
};

// The record vigl_display_get_config hands out.
struct ZizaPrivate {
    // Points at the live state rather than a snapshot, so readers see later changes and need the
    // same locks as the back end.
    Einkx* state;
    int* fd;
};

extern Einkx einkx;
extern ZizaDevice zizaDev;

// Holds an error-checking mutex for a scope, releasing it only when this scope took it.
class ZizaHold {
  public:
    // If the thread already owns an error-checking mutex, the lock call fails, took_ stays false
    // and the outer scope keeps ownership. A mutex of the default type gives no such guarantee, so
    // do not nest holds on one.
    explicit ZizaHold(pthread_mutex_t& m) : m_(m), took_(pthread_mutex_lock(&m) == 0) {}
    ~ZizaHold() {
        if (took_) pthread_mutex_unlock(&m_);
    }
    // A copy would unlock the same mutex a second time.
    ZizaHold(const ZizaHold&) = delete;
    ZizaHold& operator=(const ZizaHold&) = delete;

  private:
    pthread_mutex_t& m_;
    bool took_;
};

extern "C" {
// Area helpers.
int prv_area_is_inside(const UPDATE_AREA* a, const UPDATE_AREA* b);
// Symmetric in its arguments and 0 for an empty area: 100 x 100 at 0,0 against 100 x 100 at 50,50
// shares 50 x 50, so 2500.
uint32_t prv_area_overlap_pixels(const UPDATE_AREA* a, const UPDATE_AREA* b);
// Grows a in place to the rectangle around both and keeps its other fields, such as the waveform.
void prv_area_union(UPDATE_AREA* a, const UPDATE_AREA* b);
int prv_area_is_empty(const UPDATE_AREA* a);
int prv_area_is_full_screen(const UPDATE_AREA* a);

// Submission.
void prv_display_ziza_v2_repair_update(UPDATE_AREA* record);
// Returns the delay before the greyscale repair in nanoseconds, 300000000 for flash mode 5, and
// sets the record's waveform and flags on the way.
int64_t prv_display_ziza_v2_update_prepare_to_send(UPDATE_AREA* record, int greyscale_repair);
int32_t prv_display_ziza_v2_send_ioctl(UPDATE_AREA* record);
int32_t prv_send_update_clamped(UPDATE_AREA* record);
void _clear_accu(const UPDATE_AREA* sent);
int32_t prv_get_temperature(void);
int32_t prv_set_powerdown_delay(int32_t on);
int32_t prv_wait_for_completion(uint32_t marker);
int32_t prv_wait_for_submission(uint32_t marker);
// Advances the marker counter after a completion wait on its value and stores it in the record.
void prv_next_marker(UPDATE_AREA* record);
void prv_perf_timestamp(const char* label);
void prv_perf_record(const char* label, const UPDATE_AREA* record);
void prv_set_record(UPDATE_AREA* r, uint32_t waveform, uint32_t bw, uint32_t gray, uint32_t mode,
                    uint32_t flags);
// Copies the waveform, mode, marker, temperature, flags and requested flash fields.
void prv_copy_mode_fields(UPDATE_AREA* to, const UPDATE_AREA* from);

// Accumulation and threads.
int prv_display_ziza_v2_x_init(void);
void prv_display_ziza_v2_x_deinit(void);

// Flash modes, fast mode and wipe.
int64_t prv_display_ziza_v2_handle_forced_fidelity(UPDATE_AREA* record);
int64_t prv_display_ziza_v2_handle_fast_mode(UPDATE_AREA* record, UPDATE_AREA* fast);
void prv_display_ziza_v2_wipe(UPDATE_AREA* record);

// Sensitivity.
void prv_display_ziza_v2_handle_sensitivity(UPDATE_AREA* record);
void prv_sensitivity_restart(void);
void prv_display_ziza_v2_temperature_compensate(int32_t temperature);
void prv_display_ziza_v2_restart_temperature_probe(void);
void prv_display_ziza_v2_stop_temperature_probe(void);
void prv_display_ziza_v2_cancel_repairs(void);

// Slots.
int32_t vigl_display_ziza_v2_init(void);
int32_t vigl_display_ziza_v2_deinit(void);
int32_t vigl_display_ziza_v2_set_autorefresh(int32_t on);
int32_t vigl_display_ziza_v2_get_autorefresh(void);
int32_t vigl_display_ziza_v2_unpaused_rect(int32_t x, int32_t y, int32_t w, int32_t h);
int32_t vigl_display_ziza_v2_refresh_rect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t mode,
                                          int32_t wipe_flags);
int32_t vigl_display_ziza_v2_enable_fastmode_rect(int32_t x, int32_t y, int32_t w, int32_t h,
                                                  int32_t fast_mode);
int32_t vigl_display_ziza_v2_disable_fastmode(void);
int32_t vigl_display_ziza_v2_set_fullflash_sensitivity(int32_t x, int32_t y, int32_t w, int32_t h,
                                                       int32_t mode);
int32_t vigl_display_ziza_v2_enable_reboot_mode(void);
int32_t vigl_display_ziza_v2_handle_rotation_event(int32_t portrait);
int32_t vigl_display_ziza_v2_damage_notify(int32_t x, int32_t y, int32_t w, int32_t h);
int32_t vigl_display_ziza_v2_debug_params(const char* key, int32_t value);
char* vigl_display_ziza_v2_get_reader_reagl_config(void);
int32_t vigl_display_ziza_v2_sensitivity_direction(int32_t direction);
int32_t vigl_display_ziza_v2_define_wipe_curve(int32_t index, int32_t value);
int32_t vigl_display_ziza_v2_signal_user_action(void);
int32_t vigl_display_ziza_v2_set_epdc_mode(const char* mode);
int32_t vigl_display_ziza_v2_pause_epdc_updates(int32_t pause);
}
