// Numbers, rectangles and colours read from translations, and the screen's scale.
#include <errno.h>
#include <glib.h>
#include <libintl.h>
#include <stdlib.h>
#include <string.h>

#include <devcaps.h>

#include "drawutil.h"
#include "drawutil_log.h"

extern "C" {
// Reads numbers from comma-separated translations and scales rectangles to the screen.
// render_utils_gettext_list does the parsing; the single value, rectangle and colour readers ask
// it for 1, 4 or 3 items and pass its error on. Rectangles then go from points to pixels with a
// factor that depends on the screen size. That size is kept in these two globals, where -1 means
// not yet known.
int32_t screen_width = -1;
int32_t screen_height = -1;
}

namespace {

// Stops at the first character that is not a digit: "12px" gives 12, and text without a number
// gives 0.
double convertInteger(const char* text) {
    return atoi(text);
}

// Expects a decimal point whatever the locale. A value out of range is logged but still returned.
double convertFloat(const char* text) {
    errno = 0;
    double v = g_ascii_strtod(text, nullptr);
    if (errno) plog_error("prv_atof:PARSE_FAILED:errorno is %d:", errno);
    return v;
}

// Type 0 puts the bits of an int into the float slot, so the reader must copy them out with
// memcpy.
void storeValue(float* slot, double value, int type) {
    if (type == 0) {
        int i = static_cast<int>(value);
        memcpy(slot, &i, sizeof i);
    } else {
        *slot = static_cast<float>(value);
    }
}

void queryResolution(const char* key, int32_t* out, const char* what) {
    // A known size is not asked for again. After a failure the value stays -1, so the next call
    // tries once more.
    if (*out != -1) return;
    int value = -1;
    int status = devcap_initialize();
    if (status == 0) {
        int found = devcap_get_int("screen", key, &status);
        if (status == 0) value = found;
    }
    if (status != 0)
        plog_error(
            "renderutils: :updateDeviceScreenResolution:Failed to retrieve the screen %s "
            "from devcap:",
            what);
    *out = value;
}

}  // namespace

extern "C" {

// Indexed by the type argument, so the order must agree with storeValue: 0 integer, 1 float.
const DrawUtilConvertFunc convertFuncs[2] = {convertInteger, convertFloat};

void updateDeviceScreenResolution(void) {
    queryResolution("resolution.width", &screen_width, "width");
    queryResolution("resolution.height", &screen_height, "height");
}

float render_utils_get_scaling_factor(void) {
    updateDeviceScreenResolution();
    // Both sides must match exactly; an unknown size (-1) gives 1.0.
    return screen_width == 1264 && screen_height == 1680 ? 1.16f : 1.0f;
}

int prv_screen_convert_pixel_from_point(float points, int dpi) {
    // Cuts to whole pixels before scaling and again after: 10 points at 300 dpi give 41.67, then
    // 41, then 47.56 and finally 47. Scaling first would give 48.
    float pixels = static_cast<float>(static_cast<int>(points * static_cast<float>(dpi) / 72.0f));
    return static_cast<int>(pixels * render_utils_get_scaling_factor());
}

int render_utils_gettext_list(const char* id, float* values, int count, int type) {
    if (!id) return drawutilBadArgs("render_utils_gettext_list", "(id != NULL)");
    if (!values) return drawutilBadArgs("render_utils_gettext_list", "(values != NULL)");
    if (type < 0 || type >= 2)
        return drawutilBadArgs("render_utils_gettext_list", "type < ARRAY_SIZE(convertFuncs)");
    const char* text = gettext(id);
    if (strcmp(text, id) == 0) {
        plog_debug(0, "gettextList:GETTEXT_DNE:id='%s',str='%s':%s", id, text, strerror(ENOENT));
        return 2;
    }
    // A copy on the heap: translations have no length limit.
    char* copy = g_strdup(text);
    char* save = nullptr;
    int stored = 0;
    // strtok_r writes into its input, and gettext's string must not be changed. It also skips
    // empty items, so "1,,2" counts as two.
    char* token = strtok_r(copy, ",", &save);
    for (; token && stored < count; token = strtok_r(nullptr, ",", &save))
        storeValue(&values[stored++], convertFuncs[type](token), type);
    // A token left over means too many items: for three, "0,0,0,1" fails just as "0,0" does. The
    // slots may be partly filled by then, so callers use them only after a 0.
    bool extra = token != nullptr;
    g_free(copy);
    if (stored != count || extra) {
        plog_error("gettextList:PARSE_FAILED:idx=%d,max_idx=%d,id='%s',str='%s':", stored, count,
                   id, text);
        return 22;
    }
    return 0;
}

int render_utils_gettext_value(const char* id, float* value, int type) {
    return render_utils_gettext_list(id, value, 1, type);
}

int render_utils_image_gettext_pango_rect(const char* id, PixelRect* rect, int dpi) {
    if (!id) return drawutilBadArgs("render_utils_image_gettext_pango_rect", "(id != NULL)");
    if (!rect) return drawutilBadArgs("render_utils_image_gettext_pango_rect", "(rect != NULL)");
    float v[4];
    int r = render_utils_gettext_list(id, v, 4, 1);
    // The caller's rectangle stays untouched on failure.
    if (r) return r;
    rect->x = prv_screen_convert_pixel_from_point(v[0], dpi);
    rect->y = prv_screen_convert_pixel_from_point(v[1], dpi);
    rect->width = prv_screen_convert_pixel_from_point(v[2], dpi);
    rect->height = prv_screen_convert_pixel_from_point(v[3], dpi);
    return 0;
}

int render_utils_cairo_set_source_with_pattern_id(const char* id, cairo_t* cr) {
    if (!id)
        return drawutilBadArgs("render_utils_cairo_set_source_with_pattern_id",
                               "(patternId != NULL)");
    if (!cr)
        return drawutilBadArgs("render_utils_cairo_set_source_with_pattern_id", "(cr != NULL)");
    float rgb[3];
    int r = render_utils_gettext_list(id, rgb, 3, 1);
    if (r) return r;
    cairo_set_source_rgb(cr, rgb[0], rgb[1], rgb[2]);
    return 0;
}

}  // extern "C"
