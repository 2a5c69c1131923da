// The public display and rotation operations: each checks the configuration (and the
// rectangle where it is one) before it calls the back end's slot.
#include <sipc.h>

#include "vigl.h"

namespace {

// Forwards each public call to a function pointer in the configuration's tables. A bad
// configuration usually gives 22, and an empty slot usually gives 0, so a back end can leave out
// what it does not support. Setting the orientation is the one call with several steps: it holds
// back panel updates, rotates, tells the display about the new layout and releases the updates.
constexpr int32_t kInvalid = 22;

bool configBad(const vigl_config* config) {
    // Once this returns false, the configuration and its three tables are non-null, so the callers
    // can follow them. The individual slots may still be null.
    return vigl_check_config(config) != 0;
}

}  // namespace

extern "C" {

SipcStatus vigl_sipc_disp_cb(SipcHandleStruct*, const char*, const char*, void*) {
    return sipcErrNone;
}

int32_t vigl_display_pause(vigl_config* c) {
    if (configBad(c)) return kInvalid;
    if (!c->display->get_autorefresh || !c->display->set_autorefresh) return 0;
    int32_t on = c->display->get_autorefresh();
    // Writes only when refresh is on; if it is already off, the 0 just read is returned.
    return on ? c->display->set_autorefresh(0) : on;
}

int32_t vigl_display_resume(vigl_config* c) {
    if (configBad(c)) return kInvalid;
    if (!c->display->get_autorefresh || !c->display->set_autorefresh) return 0;
    int32_t on = c->display->get_autorefresh();
    // When refresh is already on, the non-zero state itself is returned, so a non-zero result here
    // need not mean failure.
    return on ? on : c->display->set_autorefresh(1);
}

int32_t vigl_display_unpaused_rect(vigl_config* c, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (configBad(c)) return kInvalid;
    // The rectangle goes through unchecked, so the back end must cope with negative or zero sizes.
    return c->display->unpaused_rect ? c->display->unpaused_rect(x, y, w, h) : 0;
}

int32_t vigl_display_flash_rect(vigl_config* c, int32_t x, int32_t y, int32_t w, int32_t h,
                                int32_t mode, int32_t wipe_flags) {
    // The configuration is tested first, then the rectangle; both failures give the same 22.
    if (configBad(c) || vigl_check_display_rect(x, y, w, h)) return kInvalid;
    return c->display->refresh_rect ? c->display->refresh_rect(x, y, w, h, mode, wipe_flags) : 0;
}

int32_t vigl_display_enable_fastmode_rect(vigl_config* c, int32_t x, int32_t y, int32_t w,
                                          int32_t h, int32_t fast_mode) {
    if (configBad(c) || vigl_check_display_rect(x, y, w, h)) return kInvalid;
    return c->display->enable_fastmode_rect
               ? c->display->enable_fastmode_rect(x, y, w, h, fast_mode)
               : 0;
}

int32_t vigl_display_disable_fastmode(vigl_config* c) {
    if (configBad(c)) return kInvalid;
    return c->display->disable_fastmode ? c->display->disable_fastmode() : 0;
}

int32_t vigl_display_set_sensitivity(vigl_config* c, int32_t x, int32_t y, int32_t w, int32_t h,
                                     int32_t mode) {
    if (configBad(c)) return kInvalid;
    return c->display->set_sensitivity ? c->display->set_sensitivity(x, y, w, h, mode) : 0;
}

int32_t vigl_display_enable_reboot_mode(vigl_config* c) {
    if (configBad(c)) return kInvalid;
    return c->display->enable_reboot_mode ? c->display->enable_reboot_mode() : 0;
}

int32_t vigl_display_damage_notify(vigl_config* c, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (configBad(c)) return kInvalid;
    // No rectangle check is made here either.
    return c->display->damage_notify ? c->display->damage_notify(x, y, w, h) : 0;
}

int32_t vigl_display_debug_params(vigl_config* c, const char* key, int32_t value) {
    if (configBad(c)) return kInvalid;
    // A null key is dropped with result 0 and never reaches the back end.
    return c->display->debug_params && key ? c->display->debug_params(key, value) : 0;
}

char* vigl_display_get_reader_reagl_config(vigl_config* c) {
    // Null covers both a bad configuration and an empty slot. A returned string belongs to the
    // caller, as the Lua wrapper shows by freeing it.
    if (configBad(c) || !c->display->get_reader_reagl_config) return nullptr;
    return c->display->get_reader_reagl_config();
}

int32_t vigl_display_sensitivity_direction(vigl_config* c, int32_t direction) {
    if (configBad(c)) return kInvalid;
    return c->display->sensitivity_direction ? c->display->sensitivity_direction(direction) : 0;
}

int32_t vigl_display_define_wipe_curve(vigl_config* c, int32_t index, int32_t value) {
    if (configBad(c)) return kInvalid;
    return c->display->define_wipe_curve ? c->display->define_wipe_curve(index, value) : 0;
}

int32_t vigl_display_signal_user_action(vigl_config* c) {
    if (configBad(c)) return kInvalid;
    return c->display->signal_user_action ? c->display->signal_user_action() : 0;
}

int32_t vigl_set_epdc_grayscale_mode(vigl_config* c, const char* mode) {
    // Unlike its neighbours, this gives 0 for a bad configuration as well as for an empty slot.
    if (configBad(c) || !c->display->set_epdc_grayscale_mode) return 0;
    return c->display->set_epdc_grayscale_mode(mode);
}

int32_t vigl_rotation_set_policy(vigl_config*, int32_t) {
    return 0;
}

int32_t vigl_rotation_get_policy(vigl_config* c) {
    // -1 marks failure because 0 is a valid answer.
    if (configBad(c) || !c->rotation->get_policy) return -1;
    return c->rotation->get_policy();
}

int32_t vigl_rotation_get_orientation(vigl_config* c) {
    if (configBad(c) || !c->rotation->get_orientation) return -1;
    return c->rotation->get_orientation();
}

int32_t vigl_rotation_set_orientation(vigl_config* c, int32_t orientation) {
    // A bad configuration gives 11 here, so callers can tell it from the 22 used below.
    if (configBad(c)) return 11;
    const vigl_display_ops* d = c->display;
    // Every path from here on must reach the matching call with 0 below; an early return in
    // between would leave updates held.
    if (d->pause_epdc_updates) d->pause_epdc_updates(1);
    int32_t current = c->rotation->get_orientation ? c->rotation->get_orientation() : -1;
    int32_t result = kInvalid;
    // Asking for the current orientation skips the rotation and returns 22. If the back end cannot
    // report one, current is -1 and a request from 0 to 3 goes ahead.
    if (current != orientation && c->rotation->set_orientation) {
        result = c->rotation->set_orientation(orientation);
        if (result == 0 && d->handle_rotation_event)
            d->handle_rotation_event(orientation == 0 || orientation == 1 ? 1 : 0);
    }
    if (d->pause_epdc_updates) d->pause_epdc_updates(0);
    return result;
}

}  // extern "C"
