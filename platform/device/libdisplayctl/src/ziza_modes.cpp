// Requested flash modes, fast-update areas, white flashes and the animated wipe.
#include <string.h>
#include <unistd.h>

#include <devcaps.h>

#include "vigl_log.h"
#include "ziza_state.h"

namespace {

// Turns a requested flash mode or the active fast-update area into waveform settings on an
// UPDATE_AREA record, and sends the extra updates an effect needs. Those preliminary updates go
// out from local copies, so the caller's record keeps its own area and takes a fresh marker after
// each one. The forced-fidelity and fast-mode handlers leave the final settings in the record,
// while the wipe sends its strips itself and leaves the record empty. All of it reads the shared
// einkx state: the vigl_ entry points take stateLock themselves, the prv_ handlers take no lock.
struct FlashSetting {
    // Same order as the arguments of prv_set_record, which receives a row field by field.
    uint32_t waveform, bw, gray, mode, flags;
    // Handed back to the caller, not slept here; only the row for mode 5 has a value other than
    // zero.
    int64_t delay;
};

// Final settings of the flash modes 2 to 20 (index = mode).
constexpr FlashSetting kFlashModes[21] = {
    {3, 1, 3, 1, 0, 0}, {3, 1, 3, 1, 0, 0},         {1, 1, 2, 0, 3, 0}, {4, 4, 2, 0, 0, 0},
    {1, 1, 2, 0, 0, 0}, {1, 1, 2, 0, 2, 300000000}, {6, 1, 6, 0, 0, 0}, {5, 1, 5, 0, 0, 0},
    {3, 1, 3, 0, 0, 0}, {2, 1, 2, 0, 0, 0},         {8, 8, 8, 0, 0, 0}, {6, 1, 6, 1, 0, 0},
    {5, 1, 5, 1, 0, 0}, {3, 1, 3, 1, 0, 0},         {3, 1, 3, 1, 0, 0}, {2, 1, 2, 1, 0, 0},
    {9, 9, 9, 0, 0, 0}, {3, 1, 3, 1, 0, 0},         {2, 1, 2, 1, 0, 0}, {3, 1, 3, 1, 0, 0},
    {3, 1, 3, 1, 0, 0}};

// Points the record's alternate buffer at the region (a white flash through it).
void setAltRegion(UPDATE_AREA* w, const UPDATE_AREA* region) {
    w->alt_addr = zizaDev.altAddr;
    w->alt_width = region->width;
    w->alt_height = region->height;
    w->alt_top = region->top;
    w->alt_left = region->left;
    w->alt_rwidth = region->width;
    w->alt_rheight = region->height;
}

// Zero or negative means no pause; without the test a negative setting would turn into a huge
// unsigned wait.
void sleepMicros(int32_t us) {
    if (us > 0) usleep(static_cast<useconds_t>(us));
}

// Sends the record's area white through the alternate buffer, then takes the next marker.
void whiteFlash(UPDATE_AREA* r, uint32_t waveform, uint32_t gray) {
    // The request to restore the power-down delay is set before the copy below, so both records
    // carry it.
    if (einkx.pddOnSlowWhite) {
        prv_set_powerdown_delay(1);
        r->restore_pdd = 1;
    }
    // Working on a copy keeps the white settings and the alternate buffer out of the caller's
    // record, which still has to describe the real update.
    UPDATE_AREA w = *r;
    prv_set_record(&w, waveform, 1, gray, 1, 0x101);
    setAltRegion(&w, r);
    prv_display_ziza_v2_send_ioctl(&w);
    // Only this field comes back from the copy, so whatever the send left in it is not lost.
    r->restore_pdd = w.restore_pdd;
    prv_next_marker(r);
    sleepMicros(einkx.slowWhiteDelay);
}

void slowWhite2(UPDATE_AREA* r) {
    prv_perf_record("SlowWhite2", r);
    // Done here as well as in whiteFlash, so the delay also applies when the flash is skipped
    // below.
    if (einkx.pddOnSlowWhite) {
        prv_set_powerdown_delay(1);
        r->restore_pdd = 1;
    }
    VIGL_D("Temperature before flashing %d", prv_get_temperature());
    // The flash is skipped only when the capabilities load, the battery capability is present and
    // the temperature is 10 or less. At 11 it runs, and if devcap_initialize fails it runs at any
    // temperature.
    if (devcap_initialize() != 0 || !devcap_is_available("battery.high_impedance_below_10degc") ||
        prv_get_temperature() > 10)
        whiteFlash(r, 3, 3);
}

// The product is widened to 64 bits before multiplying, and the test is strict: on a 600 by 800
// screen the limit is 80000, so 400 by 200 is not larger.
bool largerThanSixth(const UPDATE_AREA* r) {
    return int64_t{r->width} * r->height > einkx.screenWidth * einkx.screenHeight / 6;
}

// Sends a full-width strip of the record without touching the record's own top and height, then
// pauses 20 ms before the wipe of the rest begins.
void sendSection(UPDATE_AREA* r, uint32_t top, uint32_t height) {
    UPDATE_AREA s = *r;
    s.top = top;
    s.height = height;
    prv_set_record(&s, 3, 1, 3, 0, 0);
    prv_perf_record("T Fade Main Section", &s);
    prv_send_update_clamped(&s);
    prv_next_marker(r);
    usleep(20000);
}

}  // namespace

extern "C" {

// Works in two stages: the switch sends whatever must precede the update, then the table gives the
// record its final settings. The result is the delay for the caller.
int64_t prv_display_ziza_v2_handle_forced_fidelity(UPDATE_AREA* r) {
    int32_t mode = r->flash_mode;
    VIGL_D("output->flags = %d", mode);
    // Changing the mode itself switches both stages: the white flash becomes slowWhite2, and the
    // table row moves from waveform 2 to waveform 3.
    if (mode == 18 && einkx.useSlowWhite2) mode = 19;
    switch (mode) {
        case 1:
            prv_display_ziza_v2_wipe(r);
            break;
        case 2:
            VIGL_D("XOR");
            break;
        case 10:
            VIGL_D("reagl");
            break;
        case 16:
            VIGL_D("reagld");
            break;
        case 17:
            prv_perf_record("FastWhite", r);
            whiteFlash(r, 1, 2);
            break;
        case 18:
            prv_perf_record("SlowWhite", r);
            whiteFlash(r, 1, 2);
            break;
        case 19:
            slowWhite2(r);
            break;
        // Sends the same area twice: here from a copy with update mode 0, and later through the
        // caller's record with row 20, which uses update mode 1.
        case 20: {
            prv_perf_record("SlowWhite", r);
            UPDATE_AREA first = *r;
            prv_set_record(&first, 3, 1, 3, 0, 0);
            prv_display_ziza_v2_send_ioctl(&first);
            prv_next_marker(r);
            break;
        }
        default:
            break;
    }
    int64_t delay = 0;
    // After a wipe the record is already sent and emptied, so it gets no table row.
    if (mode != 1) {
        // Modes below 2 or above 20 fall back to row 0, waveform 3 with update mode 1, which also
        // keeps the index inside the table.
        const FlashSetting& s = mode >= 2 && mode <= 20 ? kFlashModes[mode] : kFlashModes[0];
        prv_set_record(r, s.waveform, s.bw, s.gray, s.mode, s.flags);
        delay = s.delay;
    }
    // A large flashing update does the job of a sensitivity flash, so the accrued count starts
    // again. Waveform 9 counts even with update mode 0, waveform 8 does not count with either.
    // After a wipe the area is zero and this is skipped.
    if ((r->waveform == 9 || (r->update_mode == 1 && r->waveform != 8)) && largerThanSixth(r)) {
        VIGL_D("clearing accrued sensitivity");
        prv_sensitivity_restart();
    }
    return delay;
}

// Bit 0x2 marks the first update of a fast area, 0x4 the closing one, and neither means it is
// running. The outgoing record gets the settings, while the flags live on in the stored area
// between calls.
int64_t prv_display_ziza_v2_handle_fast_mode(UPDATE_AREA* r, UPDATE_AREA* fast) {
    VIGL_D("fast area flag");
    // A reference, so clearing bits here changes the stored area and moves it to its next phase.
    uint32_t& f = fast->area_flags;
    bool pan = f & 0x8u, kb = f & 0x10u, hl = f & 0x20u;
    if (f & 0x2u) {
        // The start bit is used up, so the next update takes the running branch.
        f &= ~0x2u;
        if (pan) {
            prv_perf_record("FastRectINIT-PAN", fast);
            UPDATE_AREA w = *r;
            prv_set_record(&w, 1, 1, 2, 0, 0x101);
            // The flash covers the record's area, but its alternate region takes the bounds of the
            // fast area.
            setAltRegion(&w, fast);
            prv_display_ziza_v2_send_ioctl(&w);
            prv_next_marker(r);
            prv_set_record(r, 4, 4, 2, 0, 2);
        } else if (hl) {
            prv_perf_record("FastRectINIT-HL", fast);
            prv_set_record(r, 1, 1, 2, 0, 2);
            // Starts the collected highlight area afresh, so bounds from an earlier session do not
            // enlarge the closing update.
            einkx.hl_area = UPDATE_AREA{};
            prv_area_union(&einkx.hl_area, r);
        }
        return 0;
    }
    if (!(f & 0x4u)) {
        if (pan) {
            prv_perf_record("FastRectPAN", fast);
            prv_set_record(r, 4, 4, 2, 0, 2);
            r->wait_complete = 1;
        } else if (hl) {
            prv_perf_record("FastRectHL", fast);
            prv_set_record(r, 1, 1, 2, 0, 2);
            r->wait_complete = 1;
            prv_area_union(&einkx.hl_area, r);
        } else if (kb) {
            VIGL_D("updating in KB fast mode");
            prv_perf_record("FastRectKB", fast);
            prv_set_record(r, 1, 1, 2, 0, 2);
            // The only path that returns a delay; it also leaves wait_complete alone, unlike the
            // two branches above.
            return 825000000;
        }
        return 0;
    }
    if (pan) {
        prv_perf_record("FastRectStop-PAN", fast);
        prv_set_record(r, 2, 1, 2, 1, 0);
        f = 0;
    } else if (hl) {
        prv_perf_record("FastRectStop-HL", fast);
        // Grows the closing update over everything highlighted since the start, not just the
        // current damage.
        prv_area_union(r, &einkx.hl_area);
        prv_set_record(r, 3, 1, 3, 0, 0);
        f = 0;
    } else if (kb) {
        prv_perf_record("FastRectStop-KB", fast);
        prv_set_record(r, 257, 1, 2, 0, 0);
        f = 0;
    }
    return 0;
}

// Cuts the area into strips along the direction of travel and sends them one by one with a pause
// between. Direction bits are 0x4 east, 0x2 south, 0x8 west and 0x1 north; 0x10 selects curve
// sizes.
void prv_display_ziza_v2_wipe(UPDATE_AREA* r) {
    prv_perf_record("Wipe", r);
    // The record is moved strip by strip, so its origin is kept for the restore at the end.
    const uint32_t left0 = r->left, top0 = r->top, W = r->width, H = r->height;
    uint32_t flags = r->area_flags;
    int32_t count = 14, delay = 15000;
    if (flags & 0x20u) {
        VIGL_D("FAST WIPE");
        count = 6, delay = 10000;
    } else if (flags & 0x40u) {
        VIGL_D("SMOOTH WIPE");
        count = 12, delay = 10000;
    } else {
        VIGL_D("ROLL WIPE");
    }
    VIGL_D("VIGL_CONFIGURATIONS_ON");
    if (einkx.forceCurve) flags |= 0x10u;
    // Only 1 to 15 overrides the count, because the pieces array holds 15 entries.
    if (einkx.wipeSections >= 1 && einkx.wipeSections <= 15) count = einkx.wipeSections;
    if (einkx.wipeSpeed) delay = einkx.wipeSpeed;
    bool horizontal = flags & 0xCu;
    bool tStyle = false;
    if (horizontal) {
        if (flags & 0x200u) {
            uint32_t B = static_cast<uint32_t>(einkx.tBottomSize);
            prv_perf_record("T BOTTOM Style", r);
            prv_perf_timestamp("start the T shape bottom");
            sendSection(r, r->top, H - B);
            r->top = H - B;
            r->height = B;
            tStyle = true;
        } else if (flags & 0x100u) {
            uint32_t T = static_cast<uint32_t>(einkx.tTopSize);
            prv_perf_record("T TOP Style", r);
            prv_perf_timestamp("start the T shape top");
            // The lower part goes out in one update and only the top T rows are wiped. With H 800
            // and T 100, the section is 700 rows starting 100 below the top.
            sendSection(r, r->top + T, H - T);
            r->top = top0;
            r->height = T;
            tStyle = true;
        }
        // A westward wipe steps back from the right edge, so it starts one full width to the
        // right; the east bit wins when both are set.
        if (flags & 0x8u && !(flags & 0x4u)) r->left = left0 + W;
    } else if (flags & 0x1u && !(flags & 0x2u)) {
        r->top = top0 + H;
    }
    uint32_t length = horizontal ? W : H;
    prv_set_record(r, 5, 1, 2, 1, 0);
    prv_perf_timestamp("begin wipe");
    int32_t pieces[15] = {};
    int32_t n = 0;
    if (flags & 0x10u) {
        VIGL_D("wipe style curve");
        // Entries are thousandths of the length and the first zero ends the curve: 50 on a length
        // of 600 gives a 30 pixel strip. They must add up to 1000 for the strips to cover the
        // area.
        for (; n < 14 && einkx.wipeCurve[n] != 0; ++n)
            pieces[n] = static_cast<int32_t>(int64_t{length} * einkx.wipeCurve[n] / 1000);
    } else {
        VIGL_D("wipe style linear");
        for (; n < count && n < 15; ++n) pieces[n] = static_cast<int32_t>(length / count);
    }
    int64_t sum = 0;
    for (int i = 0; i < n; ++i) sum += pieces[i];
    int64_t remainder = int64_t{horizontal ? r->width : r->height} - sum;
    uint32_t previous = 0;
    for (int i = 0; i < n; ++i) {
        // Spreads the pixels lost to integer division over the first strips, one each. For 600 in
        // 14 pieces the base is 42 and 12 remain, so twelve strips are 43 wide and two are 42: 516
        // + 84 = 600.
        uint32_t size = static_cast<uint32_t>(pieces[i] + (remainder - i > 0 ? 1 : 0));
        if (flags & 0x4u) {
            VIGL_D("EAST");
            // East and south advance by the size of the strip before, which is zero for the first
            // one; west and north step back by their own size.
            r->left += previous, r->width = size;
        } else if (flags & 0x2u) {
            VIGL_D("SOUTH");
            r->top += previous, r->height = size;
        } else if (flags & 0x8u) {
            VIGL_D("WEST");
            r->left -= size, r->width = size;
        } else {
            VIGL_D("NORTH");
            r->top -= size, r->height = size;
        }
        prv_perf_record("Fade Piece", r);
        // A copy is sent so that clamping cannot alter the position from which the next strip is
        // worked out.
        UPDATE_AREA piece = *r;
        prv_send_update_clamped(&piece);
        prv_next_marker(r);
        sleepMicros(delay);
        previous = size;
    }
    prv_perf_timestamp("start wait on wipe finish");
    prv_wait_for_completion(r->marker);
    prv_perf_timestamp("end wipe");
    // An empty area tells the caller that nothing is left to draw here.
    r->width = r->height = 0;
    r->left = left0;
    r->top = top0;
    if (!tStyle) prv_sensitivity_restart();
}

int32_t vigl_display_ziza_v2_enable_fastmode_rect(int32_t x, int32_t y, int32_t w, int32_t h,
                                                  int32_t fast_mode) {
    VIGL_D("ziza, fastmode_rect %dx%d+%d+%d @ %d fidelity\n", w, h, x, y, fast_mode);
    // Indexed by fast_mode: 0 is panning with a start phase, 1 keyboard, 2 highlight with a start
    // phase, 3 panning that goes straight to the running phase.
    static constexpr uint32_t kFastBits[4] = {0x1 | 0x2 | 0x8, 0x1 | 0x10, 0x1 | 0x2 | 0x20,
                                              0x1 | 0x8};
    pthread_mutex_lock(&einkx.stateLock);
    UPDATE_AREA& fast = einkx.fast_area;
    fast = UPDATE_AREA{};
    fast.left = static_cast<uint32_t>(x), fast.top = static_cast<uint32_t>(y);
    fast.width = static_cast<uint32_t>(w), fast.height = static_cast<uint32_t>(h);
    fast.area_flags = 0x1;
    prv_set_powerdown_delay(1);
    // Any other mode leaves just the enable bit, so the area is active without a kind.
    if (fast_mode >= 0 && fast_mode <= 3) fast.area_flags |= kFastBits[fast_mode];
    _update_fast_mode_flag_to_driver(static_cast<int32_t>(fast.area_flags));
    if (fast.area_flags & 0x8u) {
        // Panning also hands its bounds to accu_area. The gate is taken inside stateLock, the same
        // order as in disable_fastmode.
        ZizaHold gate(einkx.resumedGate);
        einkx.accu_area.left = fast.left, einkx.accu_area.top = fast.top;
        einkx.accu_area.width = fast.width, einkx.accu_area.height = fast.height;
        pthread_cond_signal(&einkx.resumed_damage_cv);
    }
    pthread_mutex_unlock(&einkx.stateLock);
    return 0;
}

int32_t vigl_display_ziza_v2_disable_fastmode(void) {
    VIGL_D("ziza, disable fastmode_rect\n");
    pthread_mutex_lock(&einkx.stateLock);
    UPDATE_AREA& fast = einkx.fast_area;
    if (fast.area_flags & 0x1u) {
        VIGL_D("disabling fastmode");
        if (einkx.autorefresh) {
            UPDATE_AREA copy;
            {
                ZizaHold gate(einkx.resumedGate);
                // Setting stop and clearing start together matters, because the handler tests the
                // start bit first and would otherwise never reach the closing branch.
                fast.area_flags = (fast.area_flags | 0x4u) & ~0x2u;
                copy = fast;
                copy.area_flags = 0;
            }
            // The lock is released for the repair, so state may change before it is taken again.
            pthread_mutex_unlock(&einkx.stateLock);
            prv_display_ziza_v2_repair_update(&copy);
            pthread_mutex_lock(&einkx.stateLock);
            fast.left = fast.top = fast.width = fast.height = 0;
            fast.area_flags = 0;
            _update_fast_mode_flag_to_driver(0);
            pthread_cond_signal(&einkx.resumed_damage_cv);
        } else {
            fast.area_flags = 0;
            fast.left = fast.top = fast.width = fast.height = 0;
        }
    } else {
        VIGL_D("already disabled");
    }
    // Runs even when fast mode was already off, so the delay ends at 0 either way.
    prv_set_powerdown_delay(0);
    pthread_mutex_unlock(&einkx.stateLock);
    return 0;
}

int32_t vigl_display_ziza_v2_define_wipe_curve(int32_t index, int32_t value) {
    VIGL_D("define curve index %d to %d", index, value);
    pthread_mutex_lock(&einkx.stateLock);
    // An index past the end stores no value and only zeroes the last slot. A negative index
    // changes nothing.
    if (index > 14) {
        VIGL_D("ignore index too large ::  %d", index);
        einkx.wipeCurve[14] = 0;
    } else if (index >= 0) {
        // A zero first entry would make an empty curve, so this pair serves as the reset command.
        if (index == 0 && value == 0) {
            VIGL_D("RESET to deault curve");
            memcpy(einkx.wipeCurve, defaultAnimationCurveDef, sizeof einkx.wipeCurve);
        } else {
            einkx.wipeCurve[index] = value;
        }
        VIGL_D("called vigl_display_ziza_v2_define_wipe_curve %d", value);
    }
    pthread_mutex_unlock(&einkx.stateLock);
    return 0;
}

int32_t vigl_display_ziza_v2_sensitivity_direction(int32_t direction) {
    pthread_mutex_lock(&einkx.stateLock);
    // Wipe direction bits for the next reader wipe, which puts the value back to 8 (west) once it
    // has run.
    einkx.sensDirection = static_cast<uint32_t>(direction);
    pthread_mutex_unlock(&einkx.stateLock);
    return 0;
}

}  // extern "C"
