/* Window-name hints for the device's window manager: a builder of window titles
 * ("L:<kind>_N:<name>" followed by "_<key>:<value>" hints) and the client messages that set
 * flash triggers and flash screen regions. Setters return 0, 1 for a bad argument, 2 when a
 * number cannot be turned into text. */
#ifndef WINHINTS_H
#define WINHINTS_H

#include <X11/Xlib.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Offers window-manager hints to C and C++ callers by two separate routes. One gathers hints in a
   WinMgrName, passed as the first argument to the setters and to win_mgr_utils_to_string. The
   other needs no WinMgrName: it sends an X client message about an existing window at once. The
   message functions all go through prvSendClientMessage and so share its argument checks and
   results. */
typedef struct WinMgrName WinMgrName;

/* A plain struct without defaults, so a local one holds indeterminate values in C until the caller
   has set all four fields. */
typedef struct WinMgrInset {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} WinMgrInset;

WinMgrName* win_mgr_utils_new_name(int kind, const char* name);
WinMgrName* win_mgr_utils_new_application_name(void);
WinMgrName* win_mgr_utils_new_overlay_name(void);
WinMgrName* win_mgr_utils_new_dialog_name(void);
WinMgrName* win_mgr_utils_new_alert_name(void);
WinMgrName* win_mgr_utils_new_keyboard_name(void);
WinMgrName* win_mgr_utils_new_ext_keyboard_name(void);
WinMgrName* win_mgr_utils_new_screen_saver_name(void);
char* win_mgr_utils_to_string(const WinMgrName* name);
/* WinMgrName is an incomplete type here, so callers cannot take its size or create one themselves;
   they hold only pointers from the win_mgr_utils_new_ functions and hand them back through this
   call. */
int win_mgr_utils_free_name(WinMgrName* name);

int win_mgr_utils_add_flash_on_show(WinMgrName* name, int value);
int win_mgr_utils_add_flash_on_hide(WinMgrName* name, int value);
int win_mgr_utils_add_flash_on_update(WinMgrName* name, int value);
int win_mgr_utils_add_kb_visibility(WinMgrName* name, int value);
int win_mgr_utils_add_persistent_chrome(WinMgrName* name, int value);
int win_mgr_utils_set_modality(WinMgrName* name, int value);
int win_mgr_utils_set_draw_mode(WinMgrName* name, int value);
int win_mgr_utils_add_dialog_hide(WinMgrName* name, int value);
int win_mgr_utils_add_orientation(WinMgrName* name, int mask);

int win_mgr_utils_add_accepts_kb(WinMgrName* name, int flag);
int win_mgr_utils_add_always_show_search_bar(WinMgrName* name, int flag);
int win_mgr_utils_add_whole_screen_app(WinMgrName* name, int flag);
int win_mgr_utils_add_is_screen_reader_supported(WinMgrName* name, int flag);
int win_mgr_utils_add_is_quell_pad_supported(WinMgrName* name, int flag);
int win_mgr_utils_add_is_grip_suppression_supported(WinMgrName* name, int flag);
int win_mgr_utils_add_is_modal(WinMgrName* name, int flag);
int win_mgr_utils_add_is_rotation_dialog(WinMgrName* name, int flag);
int win_mgr_utils_add_is_chrome_dialog(WinMgrName* name, int flag);
int win_mgr_utils_add_custom_search_bar(WinMgrName* name, int flag);
int win_mgr_utils_add_rounded_corners(WinMgrName* name, int flag);

int win_mgr_utils_set_corner_radius(WinMgrName* name, int radius);
int win_mgr_utils_set_border_width(WinMgrName* name, int width);
int win_mgr_utils_set_sensitive_mode(WinMgrName* name, int value, int present);
int win_mgr_utils_set_after_hide_damage_timeout(WinMgrName* name, int value, int present);
int win_mgr_utils_set_after_show_damage_timeout(WinMgrName* name, int value, int present);
/* The portrait pair comes before the landscape pair, and width before height. All are plain ints,
   so swapped arguments compile without a warning. */
int win_mgr_utils_set_size_hints(WinMgrName* name, int portraitWidth, int portraitHeight,
                                 int landscapeWidth, int landscapeHeight, int flags);
int win_mgr_utils_set_draw_mode_inset(WinMgrName* name, const WinMgrInset* inset);
/* The corners go row by row, top left, top right, bottom left, bottom right, and not clockwise. */
int win_mgr_utils_set_custom_corner_radii(WinMgrName* name, int topLeft, int topRight,
                                          int bottomLeft, int bottomRight);

int win_mgr_utils_add_id(WinMgrName* name, const char* text);
int win_mgr_utils_add_ovk_test_framework_id(WinMgrName* name, const char* text);
int win_mgr_utils_add_requires_kb(WinMgrName* name, const char* text);
int win_mgr_utils_add_alias(WinMgrName* name, const char* text);
int win_mgr_utils_add_query_id(WinMgrName* name, const char* text);
int win_mgr_utils_add_ewc(WinMgrName* name, const char* text);
int win_mgr_utils_add_tap_away_parent(WinMgrName* name, const char* text);
int win_mgr_utils_add_tap_away_child(WinMgrName* name, const char* text);
int win_mgr_utils_add_tap_away_button(WinMgrName* name, const char* text);
int win_mgr_utils_add_custom_prop(WinMgrName* name, const char* key, const char* value);

int prvAddBooleanKey(WinMgrName* name, int keyIndex, int flag);
int prvAddIntKey(WinMgrName* name, int keyIndex, int value, int present);

/* Client messages: 0 sent, 1 no display or window, 3 the send failed. */
int win_mgr_utils_create_flash_trigger(Display* display, Window window, int triggerType,
                                       int fidelity, int waitTimeout, int afterDamageTimeout, int x,
                                       int y, int w, int h);
/* Values are narrowed when packed: triggerType and fidelity keep their low 8 bits, the timeouts
   and the rectangle 16 bits each, and flags all 32. A width of 70000 would go out as 70000 - 65536
   = 4464. */
int win_mgr_utils_create_flash_trigger_with_flags(Display* display, Window window, int triggerType,
                                                  int fidelity, int waitTimeout,
                                                  int afterDamageTimeout, int x, int y, int w,
                                                  int h, uint32_t flags);
/* The message carries nothing but the low 8 bits of triggerType, the same byte that the create
   functions send first. */
int win_mgr_utils_clear_flash_trigger(Display* display, Window window, int triggerType);
/* Position and size are narrowed to 16 bits and fidelity to 8. No timeouts or flags go with this
   message. */
int win_mgr_utils_flash_region(Display* display, Window window, int fidelity, int x, int y, int w,
                               int h);
/* The payload must have at least length readable bytes, and length must lie from 0 to 20; other
   lengths return 1 before X is called. A result of 0 means that the event was sent, not that a
   window manager acted on it. */
int prvSendClientMessage(Display* display, Window window, const char* type,
                         const unsigned char* payload, int length);

#ifdef __cplusplus
}
#endif

#endif /* WINHINTS_H */
