// The sponsored screensaver's offers and their reporting: the offer record and its JSON, the
// offer sources and fallbacks, the profile role, impressions, clicks, the offer viewer and the
// metrics.
#pragma once

#include <cairo.h>
#include <cjson/cJSON.h>
#include <stdint.h>
#include <sys/types.h>
#include <time.h>

#include <shaltor.h>

struct adscreensaver_rect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

struct adscreensaver_ad {
    char* ad_id;
    char* filepath;
    char* active_filepath;
    int is_default;
    int unlock_text_color;
    adscreensaver_rect screensvr_rect;
    adscreensaver_rect screensvr_active_rect;
    adscreensaver_rect cta_rect;
    cJSON* buttons;
    char* campaignDataType;
    char* footnote;
    char* title;
    char* subtitle;
    char* buttonText;
    char* reviewCount;
    char* reviewStars;
    char* reviewText;
    char* tirk_title;
    char* authors;
    char* screensvr_tmpl;
};

struct adscreensaver_button {
    adscreensaver_rect location;
    adscreensaver_rect hotspot;
    int has_hotspot;
    int enabled;
    int image_loaded;
    char* image_path;
    int32_t id;
    cairo_surface_t* surface;
    cairo_t* cr;
    char* label;
    int hint_dismiss;
};

// The module context; the fields the offers and reporting use are filled by the life cycle.
struct adscreensaver_ctx {
    adscreensaver_ad* current_ad;
    int state;
    cairo_surface_t* screensaver_surface;
    cairo_t* screensaver_cr;
    Window window;
    SipcHandleStruct* sipcHandle;
    int active_state;
    int swipe_seen;
    int32_t tap_limit;
    int raise_pending, expose_paint, expose_paint_rotation, userstore_rerender, bringing_up,
        use_default_image;
    const char* default_image_path;
    cairo_surface_t* active_surface;
    cairo_t* active_cr;
    int cta_enabled;
    uint32_t button_count;
    adscreensaver_button* buttons;
    int rerender;
};

// Process-wide values of the module.
struct AdscreensaverGlobals {
    int profile_role = 2;
    int kid_ss_index = 0;
    int adtcp = 0;
    int hibernate = 0;
    // When the active layer was raised: the date it is reported with, and the boot-time clock
    // its duration is measured on, which a clock set (a network time sync on waking) leaves alone.
    timespec active_start{0, 0};
    timespec active_start_boot{0, 0};
    adscreensaver_rect default_hotspot{0, 0, 0, 0};
};
extern AdscreensaverGlobals g_adscreensaver;

// Offer image paths from the bus must lie below one of these folders, and rectangles within
// these bounds; other offers are refused and other rectangles read as missing.
extern const char* const kAdscreensaverImageRoots[2];
constexpr int32_t kAdscreensaverMaxCoordinate = 8192;
constexpr off_t kAdscreensaverMaxImageBytes = 32L << 20;

// 1 for an image path from the bus that may be loaded: absolute, below an image root once links
// are resolved, a regular file of at most kAdscreensaverMaxImageBytes.
int module_adscreensaver_offer_image_allowed(const char* path);

void module_adscreensaver_init_globals(void);
adscreensaver_ad* module_adscreensaver_unwrapjson(const char* text);
void module_adscreensaver_free_offer(adscreensaver_ad* ad);
adscreensaver_ad* module_adscreensaver_fallback_offer(adscreensaver_ctx* ctx);
adscreensaver_ad* module_adscreensaver_nextad(adscreensaver_ctx* ctx, int peek);
int module_adscreensaver_parse_json_screen_rect(const cJSON* object, adscreensaver_rect* out,
                                                const adscreensaver_rect* fallback);
int module_adscreensaver_getActiveHouseholdProfileRole(void);
int module_adscreensaver_getActiveProfileRole(const char* text);
int module_adscreensaver_profile_switch(ShaltorModule* module, ShaltorSipcEvent* event, void* data);
void module_adscreensaver_inc_kid_ss_index(void);
int module_adscreensaver_is_curated_offer(const adscreensaver_ctx* ctx);

void module_adscreensaver_impression_start(adscreensaver_ctx* ctx, const char* ad_id, int page,
                                           int trigger);
void module_adscreensaver_impression_end(adscreensaver_ctx* ctx, const char* ad_id, int page,
                                         int trigger);
void module_adscreensaver_qv_impression(adscreensaver_ctx* ctx);
// The hit button's id, or null for no button.
int module_adscreensaver_notify_clicked_button(adscreensaver_ctx* ctx, const int* button_id);
int module_adscreensaver_launch_adviewer(adscreensaver_ctx* ctx, const char* ad_id, int start);
int module_adscreensaver_unload_adviewer(adscreensaver_ctx* ctx);
int module_adscreensaver_appmgr_command(adscreensaver_ctx* ctx, const char* command,
                                        const char* value);
void module_adscreensaver_emit_error_metric(const char* ad_id, int code, const char* text);
void module_adscreensaver_record_active_duration(void);

// Composition.
int module_adscreensaver_prerender(ShaltorModule* module, adscreensaver_ctx* ctx,
                                   adscreensaver_ad* next_ad);
int module_adscreensaver_render(adscreensaver_ctx* ctx);
int module_adscreensaver_render_button(const adscreensaver_rect* location, cairo_t* cr,
                                       cairo_surface_t* image, adscreensaver_ctx* ctx);
int module_adscreensaver_load_image(const char* path, int* width, int* height,
                                    cairo_surface_t** surface, cairo_t** cr);
void module_adscreensaver_free_all_surfaces(adscreensaver_ctx* ctx);
void module_adscreensaver_free_buttons(adscreensaver_ctx* ctx);
void module_adscreensaver_ensure_window_surface(adscreensaver_ctx* ctx);
void module_adscreensaver_destroy_window_surface(adscreensaver_ctx* ctx);
