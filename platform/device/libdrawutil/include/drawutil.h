/* Localised text and images for system screens: layouts (rectangles, fonts, colours) come from
 * translations of keys derived from a message id. Results are errno values: 0, 2 (no
 * translation), 12 (memory or Pango objects), 22 (bad argument or unparsable translation). */
#ifndef DRAWUTIL_H
#define DRAWUTIL_H

#include <cairo.h>
#include <pango/pango.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PixelRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
} PixelRect;

typedef struct DrawTextDefaults {
    int32_t fontSize;      /* points */
    int32_t spacing;       /* Pango units */
    int32_t weight;        /* Pango weight */
    int32_t wrap;          /* Pango wrap mode */
    int32_t ellipsize;     /* Pango ellipsize mode */
    int32_t baseDirection; /* Pango direction; 6 leaves the context's alone */
} DrawTextDefaults;

typedef struct DrawTextResult {
    int32_t ellipsized;
    int32_t lineCount;
    int32_t ink[4]; /* x, y, width, height in Pango units */
    int32_t logical[4];
} DrawTextResult;

typedef double (*DrawUtilConvertFunc)(const char* text);

extern int32_t screen_width;
extern int32_t screen_height;
extern const DrawUtilConvertFunc convertFuncs[2];

void updateDeviceScreenResolution(void);
float render_utils_get_scaling_factor(void);
int prv_screen_convert_pixel_from_point(float points, int dpi);
/* Type 0 stores integers in the slots (as int bit patterns), type 1 floats. */
int render_utils_gettext_list(const char* id, float* values, int count, int type);
int render_utils_gettext_value(const char* id, float* value, int type);
int render_utils_image_gettext_pango_rect(const char* id, PixelRect* rect, int dpi);
int render_utils_cairo_set_source_with_pattern_id(const char* id, cairo_t* cr);
int render_utils_image_draw_pango_rect(PangoLayout* layout, cairo_t* cr, const char* text,
                                       const PixelRect* rect, int alignment, int placement);
int render_utils_image_gettext_draw_defaults(cairo_t* cr, int alignment, int placement,
                                             const DrawTextDefaults* defaults, int dpi,
                                             const char* id, ...);
int render_utils_image_gettext_draw_defaults_with_message(cairo_t* cr, int alignment, int placement,
                                                          const DrawTextDefaults* defaults, int dpi,
                                                          const char* prefix, const char* text);
int render_utils_image_gettext_draw_defaults_with_message_and_result(
    cairo_t* cr, int alignment, int placement, const DrawTextDefaults* defaults, int dpi,
    const char* prefix, const char* text, DrawTextResult* result);
/* An 8-bit surface (A8, read as gray) of a BPG (kind 0) or JPEG (kind 1) file that owns its
 * pixels. */
cairo_surface_t* cairo_image_surface_create_from_image(const char* path, int kind);

#ifdef __cplusplus
}
#endif

#endif /* DRAWUTIL_H */
