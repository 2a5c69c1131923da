/* The display graphics layer: e-paper refresh, fast modes, sensitivity, rotation and the touch
 * device's settings, dispatched through back-end operation tables. */
#ifndef VIGL_H
#define VIGL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Back-end numbers: display 0 e-paper, 1 emulation; accelerometer 0 emulation; rotation
 * 0 Tirro, 1 emulation, 2 Orlina. */
typedef struct vigl_implementations {
    /* The same number means different things in different fields: 0 is e-paper for the display but
       emulation for the accelerometer, so values must not be carried from one field to another. */
    int32_t display;
    int32_t accelerometer;
    int32_t rotation;
} vigl_implementations;

/* One display back end as a table of functions. The entries take no configuration, so a back end
   has to keep its state outside the call arguments. The member order is part of the binary layout:
   moving or inserting an entry breaks positional initialisers and separately built users. */
typedef struct vigl_display_ops {
    int32_t (*init)(void);
    int32_t (*deinit)(void);
    int32_t (*set_autorefresh)(int32_t on);
    int32_t (*get_autorefresh)(void);
    /* Rectangles are given as a corner and a size, not as two corners: the area from (10, 20) to
       (110, 70) is passed as 10, 20, 100, 50. */
    int32_t (*unpaused_rect)(int32_t x, int32_t y, int32_t width, int32_t height);
    int32_t (*refresh_rect)(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mode,
                            int32_t wipe_flags);
    int32_t (*enable_fastmode_rect)(int32_t x, int32_t y, int32_t width, int32_t height,
                                    int32_t fast_mode);
    int32_t (*disable_fastmode)(void);
    int32_t (*set_sensitivity)(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mode);
    int32_t (*enable_reboot_mode)(void);
    /* Takes a portrait flag, whereas set_orientation in the rotation table takes an orientation
       number. Both are int32_t, so the compiler does not catch a mix-up. */
    int32_t (*handle_rotation_event)(int32_t portrait);
    int32_t (*damage_notify)(int32_t x, int32_t y, int32_t width, int32_t height);
    int32_t (*debug_params)(const char* key, int32_t value);
    /* The type does not say who owns the string, so look at the back end before freeing or keeping
       it. */
    char* (*get_reader_reagl_config)(void);
    int32_t (*sensitivity_direction)(int32_t direction);
    int32_t (*define_wipe_curve)(int32_t index, int32_t value);
    int32_t (*signal_user_action)(void);
    /* The mode is text here, unlike the integer modes of refresh_rect and set_sensitivity. */
    int32_t (*set_epdc_grayscale_mode)(const char* mode);
    int32_t (*pause_epdc_updates)(int32_t pause);
} vigl_display_ops;

/* shutdown stands before startup. Both have the same type, so a positional initialiser with the
   two swapped compiles without complaint. */
typedef struct vigl_accel_ops {
    int32_t (*shutdown)(void);
    int32_t (*startup)(void);
} vigl_accel_ops;

/* The getters have no separate status output, so a failure could only show in the returned number
   itself. */
typedef struct vigl_rotation_ops {
    int32_t (*set_policy)(int32_t policy);
    int32_t (*get_policy)(void);
    int32_t (*set_orientation)(int32_t orientation);
    int32_t (*get_orientation)(void);
} vigl_rotation_ops;

/* The handle every operation takes: the three tables chosen at initialisation. */
typedef struct vigl_config {
    /* The configuration refers to its tables and does not contain them, so the tables must outlive
       it. */
    const vigl_display_ops* display;
    const vigl_accel_ops* accel;
    const vigl_rotation_ops* rotation;
} vigl_config;

/* Left incomplete here: code that includes only this header can pass the pointer on but cannot
   read the structure or take its size. */
typedef struct SipcHandleStruct SipcHandleStruct;
extern SipcHandleStruct* hSipc;
extern uint32_t g_vigl_log_mask;

vigl_implementations* vigl_get_implementations(void);
vigl_config* vigl_init(void);
/* The structure is passed through a non-const pointer, so the signature does not promise that the
   caller's numbers stay unchanged. */
vigl_config* vigl_init_nondefault(vigl_implementations* implementations, const char* service);
int32_t vigl_deinit(vigl_config* config);
vigl_config* vigl_get_config(void);
int32_t vigl_check_config(const vigl_config* config);
int32_t vigl_check_display_rect(int32_t x, int32_t y, int32_t width, int32_t height);
/* Non-zero while the configuration was made by an initialisation and not yet finalised. */
int32_t vigl_config_is_live(const vigl_config* config);

/* These three look a table up by number, using the numbering given for vigl_implementations; the
   getters after them name one back end each. */
const vigl_display_ops* vigl_display_get_ops(int32_t number);
const vigl_accel_ops* vigl_accel_get_ops(int32_t number);
const vigl_rotation_ops* vigl_rotation_get_ops(int32_t number);
const vigl_display_ops* vigl_display_get_ziza_v2_ops(void);
const vigl_display_ops* vigl_display_get_emu_ops(void);
const vigl_accel_ops* vigl_accel_get_emu_ops(void);
const vigl_rotation_ops* vigl_rotation_get_tirro_ops(void);
const vigl_rotation_ops* vigl_rotation_get_emu_ops(void);
const vigl_rotation_ops* vigl_rotation_get_orlina_ops(void);
/* Returned untyped, so a caller has to know which structure the back end uses before casting it. */
void* vigl_display_get_config(void);

int32_t vigl_display_pause(vigl_config* config);
int32_t vigl_display_resume(vigl_config* config);
/* From here the calls take the configuration first. Since its tables were chosen at
   initialisation, the same call can reach the panel or the emulation. */
int32_t vigl_display_unpaused_rect(vigl_config* config, int32_t x, int32_t y, int32_t width,
                                   int32_t height);
/* After the configuration, the arguments match those of refresh_rect in the display table, in the
   same order. */
int32_t vigl_display_flash_rect(vigl_config* config, int32_t x, int32_t y, int32_t width,
                                int32_t height, int32_t mode, int32_t wipe_flags);
int32_t vigl_display_enable_fastmode_rect(vigl_config* config, int32_t x, int32_t y, int32_t width,
                                          int32_t height, int32_t fast_mode);
int32_t vigl_display_disable_fastmode(vigl_config* config);
int32_t vigl_display_set_sensitivity(vigl_config* config, int32_t x, int32_t y, int32_t width,
                                     int32_t height, int32_t mode);
int32_t vigl_display_enable_reboot_mode(vigl_config* config);
int32_t vigl_display_damage_notify(vigl_config* config, int32_t x, int32_t y, int32_t width,
                                   int32_t height);
int32_t vigl_display_debug_params(vigl_config* config, const char* key, int32_t value);
char* vigl_display_get_reader_reagl_config(vigl_config* config);
int32_t vigl_display_sensitivity_direction(vigl_config* config, int32_t direction);
int32_t vigl_display_define_wipe_curve(vigl_config* config, int32_t index, int32_t value);
int32_t vigl_display_signal_user_action(vigl_config* config);
int32_t vigl_set_epdc_grayscale_mode(vigl_config* config, const char* mode);
int32_t vigl_rotation_set_policy(vigl_config* config, int32_t policy);
int32_t vigl_rotation_get_policy(vigl_config* config);
int32_t vigl_rotation_get_orientation(vigl_config* config);
int32_t vigl_rotation_set_orientation(vigl_config* config, int32_t orientation);
/* None of the three operation tables has an entry for this setting. */
int32_t vigl_set_grip_suppression(vigl_config* config, int32_t value);

/* Rotation variants and the touch device's settings. */
int32_t vigl_rotation_emu_set_policy(int32_t policy);
/* The four functions of each variant have the signatures of the vigl_rotation_ops entries, so they
   can be put into such a table directly. Called by name, they bypass the configuration and its
   choice of back end. */
int32_t vigl_rotation_emu_get_policy(void);
int32_t vigl_rotation_emu_set_orientation(int32_t orientation);
int32_t vigl_rotation_emu_get_orientation(void);
int32_t vigl_rotation_tirro_set_policy(int32_t policy);
int32_t vigl_rotation_tirro_get_policy(void);
int32_t vigl_rotation_tirro_set_orientation(int32_t orientation);
int32_t vigl_rotation_tirro_get_orientation(void);
int32_t vigl_rotation_orlina_set_policy(int32_t policy);
int32_t vigl_rotation_orlina_get_policy(void);
int32_t vigl_rotation_orlina_set_orientation(int32_t orientation);
int32_t vigl_rotation_orlina_get_orientation(void);
int32_t VIGLRotation_is_screen_inverted(void* unused);
char* getDefaultOrientation(void);

#ifdef __cplusplus
}
#endif

#endif /* VIGL_H */
