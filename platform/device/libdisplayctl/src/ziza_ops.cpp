// The e-paper back end's operation table.
#include "ziza_state.h"

namespace {

// Gathers the back end's functions in one constant table and hands out its address through a C
// getter. The entries are positional, so their order must match the members of vigl_display_ops.
const vigl_display_ops kZizaOps = {
    vigl_display_ziza_v2_init,
    vigl_display_ziza_v2_deinit,
    vigl_display_ziza_v2_set_autorefresh,
    vigl_display_ziza_v2_get_autorefresh,
    vigl_display_ziza_v2_unpaused_rect,
    vigl_display_ziza_v2_refresh_rect,
    vigl_display_ziza_v2_enable_fastmode_rect,
    vigl_display_ziza_v2_disable_fastmode,
    vigl_display_ziza_v2_set_fullflash_sensitivity,
    vigl_display_ziza_v2_enable_reboot_mode,
    vigl_display_ziza_v2_handle_rotation_event,
    vigl_display_ziza_v2_damage_notify,
    vigl_display_ziza_v2_debug_params,
    vigl_display_ziza_v2_get_reader_reagl_config,
    vigl_display_ziza_v2_sensitivity_direction,
    vigl_display_ziza_v2_define_wipe_curve,
    vigl_display_ziza_v2_signal_user_action,
    vigl_display_ziza_v2_set_epdc_mode,
    vigl_display_ziza_v2_pause_epdc_updates,
};

}  // namespace

// The table is static, so the pointer stays valid while the library is loaded and must not be
// freed.
extern "C" const vigl_display_ops* vigl_display_get_ziza_v2_ops(void) {
    return &kZizaOps;
}
