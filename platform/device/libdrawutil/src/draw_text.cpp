// Text drawn into rectangles with the layout stored in the translation catalogue.
#include <glib.h>
#include <libintl.h>
#include <pango/pangocairo.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "drawutil.h"
#include "drawutil_log.h"

namespace {

// Draws a message into a rectangle, with the layout read from translations whose keys are a prefix
// plus a suffix such as ".rect". The variadic entry point formats the translation of its id and
// uses the same id as the prefix; the two "with_message" ones take finished text. They meet in
// drawWithLayout, which reads the settings, builds the Pango objects, fills the background and
// passes the layout to render_utils_image_draw_pango_rect. A missing weight, size or spacing falls
// back to the defaults, but a missing rectangle ends the call with 2.
constexpr DrawTextDefaults kBuiltInDefaults = {24, 0, 700, 0, 0, 6};

// drawWithLayout picks these by position (0 weight, 3 rectangle, 7 background), and kKeyNames
// follows the same order for its log lines. The suffixes are lookup keys, so a changed letter
// makes the lookup miss.
const char* const kKeyFormats[9] = {"%s.weight",      "%s.fontsize",       "%s.spacing",
                                    "%s.rect",        "%s.fontfamily",     "%s.fontstyle",
                                    "%s.ellipsisize", "%s.bgcolorpattern", "%s.textcolorpattern"};
const char* const kKeyNames[9] = {"idWeight",    "idFont",       "idSpacing",
                                  "idRect",      "idFontFamily", "idFontStyle",
                                  "idEllipsize", "idBgPattern",  "idTextPattern"};

// gettext returns its argument when it finds nothing, so a translation equal to its id also counts
// as missing. The text is set either way and must not be freed.
bool translated(const char* id, const char** text) {
    *text = gettext(id);
    return strcmp(*text, id) != 0;
}

// The conversions of a printf format in order (length modifier and conversion; "*" for a
// width or precision taken from the arguments); false for forms we do not compare.
bool conversionsOf(const char* format, std::string& out) {
    // For example "%-5.*ld of %s%%" gives "*ld,s,": flags and digits are dropped because they take
    // no argument, while a star takes an int and is kept.
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        std::string conversion;
        while (*p && strchr("-+ #0'", *p)) ++p;
        for (; *p && strchr("0123456789.*$", *p); ++p) {
            if (*p == '$') return false;  // positional arguments
            if (*p == '*') conversion += '*';
        }
        while (*p && strchr("hlLqjzt", *p)) conversion += *p++;
        // The end of the string is tested first because strchr also finds the terminating zero,
        // which would let a format ending in a lone percent sign through.
        if (!*p || !strchr("diouxXeEfFgGaAcspn", *p)) return false;
        // This conversion writes through its argument, so a translation that holds it is not used
        // as a format.
        if (*p == 'n') return false;
        conversion += *p;
        out += conversion + ",";
    }
    return true;
}

// A translation serves as the format only when it takes the same arguments as the id.
const char* safeFormat(const char* id, const char* translation) {
    // An id "%s %d" gives "s,d," and a translation "%d %s" gives "d,s,"; using the latter would
    // read the arguments with the wrong types, so the id itself becomes the format. The match is
    // by letter: %i and %d count as different.
    std::string a, b;
    if (conversionsOf(id, a) && conversionsOf(translation, b) && a == b) return translation;
    return id;
}

// A missing translation (2) is not logged as an error here, since the caller can go on with its
// default. With type 0 the slot holds the bits of an int, not a float value.
int readNumber(const char* key, const char* param, int type, float* slot, const char* prefix) {
    int r = render_utils_gettext_value(key, slot, type);
    if (r && r != 2)
        plog_error("drawDefaults:GET_PARAM:err=%d,id=%s,param=%s:%s", r, prefix, param,
                   strerror(r));
    return r;
}

// Frees the keys on every way out of drawWithLayout. g_free accepts null, so a partly filled array
// is fine.
struct KeyNames {
    char* keys[9] = {};
    ~KeyNames() {
        for (char* k : keys) g_free(k);
    }
};

// Releases whatever had been made when drawWithLayout returns, the layout first. The tests are
// needed because g_object_unref does not accept null.
struct PangoObjects {
    PangoFontDescription* font = nullptr;
    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;
    ~PangoObjects() {
        if (layout) g_object_unref(layout);
        if (context) g_object_unref(context);
        if (font) pango_font_description_free(font);
    }
};

// The match is exact and case-sensitive: "italic" gives the normal style.
int styleOf(const char* key) {
    const char* text;
    if (!translated(key, &text)) return PANGO_STYLE_NORMAL;
    plog_debug(0, "drawDefaults:GET_PARAM:fontStyle=%s:", text);
    if (strcmp(text, "Oblique") == 0) return PANGO_STYLE_OBLIQUE;
    if (strcmp(text, "Italic") == 0) return PANGO_STYLE_ITALIC;
    return PANGO_STYLE_NORMAL;
}

// An unknown word is treated like a missing entry and keeps the fallback.
int ellipsizeOf(const char* key, int fallback) {
    const char* text;
    if (!translated(key, &text)) return fallback;
    plog_debug(0, "drawDefaults:GET_PARAM:ellipsize=%s:", text);
    if (strcmp(text, "START") == 0) return PANGO_ELLIPSIZE_START;
    if (strcmp(text, "MIDDLE") == 0) return PANGO_ELLIPSIZE_MIDDLE;
    if (strcmp(text, "END") == 0) return PANGO_ELLIPSIZE_END;
    return fallback;
}

// An empty entry counts as missing too. If the shared font key has no translation either, gettext
// returns the key and that becomes the family name.
std::string familyOf(const char* key) {
    const char* text;
    if (!translated(key, &text) || !*text) text = gettext("shaltor.font.name");
    plog_debug(0, "drawDefaults:GET_PARAM:fontFamily=%s:", text);
    return text;
}

int drawWithLayout(cairo_t* cr, int alignment, int placement, const DrawTextDefaults* d, int dpi,
                   const char* prefix, const char* text, DrawTextResult* result) {
    static const char* kFn = "prv_render_utils_image_gettext_draw_defaults";
    if (!cr) return drawutilBadArgs(kFn, "(cr != NULL)");
    if (!prefix) return drawutilBadArgs(kFn, "(prefix_fmt != NULL)");
    if (!text) return drawutilBadArgs(kFn, "(text != NULL)");
    // Null defaults mean 24 points, weight 700, no extra spacing and the context's own direction.
    if (!d) d = &kBuiltInDefaults;
    KeyNames names;
    for (int i = 0; i < 9; ++i) {
        names.keys[i] = g_strdup_printf(kKeyFormats[i], prefix);
        if (!names.keys[i]) {
            plog_error("%s:OUT_OF_MEMORY::failed to allocate %s", kFn, kKeyNames[i]);
            return 12;
        }
    }
    float slot;
    int weight = d->weight, size = d->fontSize, spacing = d->spacing;
    // The integer comes back as raw bits in a float, so memcpy recovers it; a plain conversion
    // would turn 700 into almost zero. Result 2 keeps the default already in the variable, and any
    // other error returns before anything is painted.
    int r = readNumber(names.keys[0], "weight", 0, &slot, prefix);
    if (r == 0)
        memcpy(&weight, &slot, sizeof weight);
    else if (r == 2)
        plog_debug(0, "drawDefaults:GET_PARAM:err=%d,id=%s,param=weight:%s, using default=%d", r,
                   prefix, strerror(r), d->weight);
    else
        return r;
    r = readNumber(names.keys[1], "fontsize", 0, &slot, prefix);
    if (r == 0)
        memcpy(&size, &slot, sizeof size);
    else if (r == 2)
        plog_debug(0, "drawDefaults:GET_PARAM:err=%d,id=%s,param=fontsize:%s, using default=%d", r,
                   prefix, strerror(r), d->fontSize);
    else
        return r;
    // Read as a float and scaled to Pango units, so "1.5" becomes 1536. The default is in those
    // units already and is not scaled.
    r = readNumber(names.keys[2], "spacing", 1, &slot, prefix);
    if (r == 0)
        spacing = static_cast<int>(slot * 1024);
    else if (r == 2)
        plog_debug(0, "drawDefaults:GET_PARAM:err=%d,id=%s,param=spacing:%s, using default=%d", r,
                   prefix, strerror(r), d->spacing);
    else
        return r;
    PixelRect rect{};
    // There is no default for the rectangle, so even a missing translation ends the call here.
    r = render_utils_image_gettext_pango_rect(names.keys[3], &rect, dpi);
    if (r) {
        plog_error("drawDefaults:GET_PARAM:err=%d,id=%s,param=rect:%s", r, prefix, strerror(r));
        return r;
    }
    std::string family = familyOf(names.keys[4]);
    int style = styleOf(names.keys[5]);
    int ellipsize = ellipsizeOf(names.keys[6], d->ellipsize);
    PangoObjects p;
    p.font = pango_font_description_new();
    if (!p.font) return drawutilMissingObject(kFn, "fontDesc");
    pango_font_description_set_family(p.font, family.c_str());
    pango_font_description_set_style(p.font, static_cast<PangoStyle>(style));
    pango_font_description_set_weight(p.font, static_cast<PangoWeight>(weight));
    pango_font_description_set_size(p.font, size * PANGO_SCALE);
    p.context = pango_cairo_create_context(cr);
    if (!p.context) return drawutilMissingObject(kFn, "pangoContext");
    // The font size is in points, and this turns it into pixels: 24 points at 300 dpi are 100
    // pixels.
    pango_cairo_context_set_resolution(p.context, dpi);
    p.layout = pango_layout_new(p.context);
    if (!p.layout) return drawutilMissingObject(kFn, "textLayout");
    pango_layout_set_wrap(p.layout, static_cast<PangoWrapMode>(d->wrap));
    pango_layout_set_font_description(p.layout, p.font);
    pango_layout_set_spacing(p.layout, spacing);
    pango_layout_set_ellipsize(p.layout, static_cast<PangoEllipsizeMode>(ellipsize));
    // With automatic direction left on, the text's own letters would override the requested
    // direction. The layout already exists when its context changes, so it has to be told.
    if (d->baseDirection != 6) {
        pango_context_set_base_dir(p.context, static_cast<PangoDirection>(d->baseDirection));
        pango_layout_set_auto_dir(p.layout, FALSE);
        pango_layout_context_changed(p.layout);
    }
    float rgb[3];
    // The background is optional: any failure to read three numbers skips the fill. It is painted
    // before the text, which would otherwise be covered.
    if (render_utils_gettext_list(names.keys[7], rgb, 3, 1) == 0) {
        cairo_set_source_rgb(cr, rgb[0], rgb[1], rgb[2]);
        cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
        cairo_fill(cr);
    }
    // Comes after the fill because cairo keeps a single current source for both.
    render_utils_cairo_set_source_with_pattern_id(names.keys[8], cr);
    r = render_utils_image_draw_pango_rect(p.layout, cr, text, &rect, alignment, placement);
    if (r) {
        plog_error("drawDefaults:CANNOT_DRAW_MESSAGE:err=%d,prefix=%s:%s", r, prefix, strerror(r));
        return r;
    }
    // Measured after drawing, because that call gives the layout its text, width and height, on
    // which the line count and ellipsis depend.
    if (result) {
        result->ellipsized = pango_layout_is_ellipsized(p.layout);
        result->lineCount = pango_layout_get_line_count(p.layout);
        PangoRectangle ink, logical;
        pango_layout_get_extents(p.layout, &ink, &logical);
        const int32_t i[4] = {ink.x, ink.y, ink.width, ink.height};
        const int32_t l[4] = {logical.x, logical.y, logical.width, logical.height};
        memcpy(result->ink, i, sizeof i);
        memcpy(result->logical, l, sizeof l);
    }
    return 0;
}

}  // namespace

extern "C" {

int render_utils_image_draw_pango_rect(PangoLayout* layout, cairo_t* cr, const char* text,
                                       const PixelRect* rect, int alignment, int placement) {
    static const char* kFn = "render_utils_image_draw_pango_rect";
    if (!layout) return drawutilBadArgs(kFn, "(layout != NULL)");
    if (!cr) return drawutilBadArgs(kFn, "(cr != NULL)");
    if (!text) return drawutilBadArgs(kFn, "(text != NULL)");
    if (!rect) return drawutilBadArgs(kFn, "(rect != NULL)");
    // Pango lays out in units of 1/1024 pixel. The width sets where lines wrap and align; the
    // height limits the text when ellipsizing is on.
    pango_layout_set_width(layout, rect->width * PANGO_SCALE);
    pango_layout_set_height(layout, rect->height * PANGO_SCALE);
    pango_layout_set_alignment(layout, static_cast<PangoAlignment>(alignment));
    pango_layout_set_text(layout, text, -1);
    int height = 0;
    pango_layout_get_size(layout, nullptr, &height);
    // Rounds up to whole pixels: 1024 units give 1 and 1025 give 2, so a partly used pixel row
    // still counts.
    int textHeight = (height + 1023) >> 10;
    // Placement 0 centres, 2 sets the text at the bottom and other values at the top. In a box at
    // y 100 with height 60, text 20 high starts at 120, 140 or 100. Text taller than the box
    // starts above it when centred or at the bottom.
    int top = placement == 0   ? rect->y + (rect->height - textHeight) / 2
              : placement == 2 ? rect->y + rect->height - textHeight
                               : rect->y;
    cairo_move_to(cr, rect->x, top);
    pango_cairo_show_layout(cr, layout);
    return 0;
}

int render_utils_image_gettext_draw_defaults_with_message_and_result(
    cairo_t* cr, int alignment, int placement, const DrawTextDefaults* defaults, int dpi,
    const char* prefix, const char* text, DrawTextResult* result) {
    return drawWithLayout(cr, alignment, placement, defaults, dpi, prefix, text, result);
}

int render_utils_image_gettext_draw_defaults_with_message(cairo_t* cr, int alignment, int placement,
                                                          const DrawTextDefaults* defaults, int dpi,
                                                          const char* prefix, const char* text) {
    return drawWithLayout(cr, alignment, placement, defaults, dpi, prefix, text, nullptr);
}

int render_utils_image_gettext_draw_defaults(cairo_t* cr, int alignment, int placement,
                                             const DrawTextDefaults* defaults, int dpi,
                                             const char* id, ...) {
    static const char* kFn = "render_utils_image_gettext_draw_defaults";
    if (!cr) return drawutilBadArgs(kFn, "(cr != NULL)");
    if (!id) return drawutilBadArgs(kFn, "(prefix_fmt != NULL)");
    const char* translation;
    // Without a translated message nothing is drawn, even if layout entries exist for the id.
    if (!translated(id, &translation)) {
        plog_error("drawDefaults:GET_PARAM:err=%d,id=%s,param=message:%s", 2, id, strerror(2));
        return 2;
    }
    va_list args;
    va_start(args, id);
    char* text = nullptr;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int n = vasprintf(&text, safeFormat(id, translation), args);
#pragma GCC diagnostic pop
    va_end(args);
    // After a failure the contents of the pointer are undefined, so it is not freed on this path.
    if (n < 0) {
        plog_error("%s:OUT_OF_MEMORY::failed to allocate %s", kFn, "message");
        return 12;
    }
    // The formatted text has to stay alive until drawing ends; it is freed whether or not that
    // succeeded.
    int r = drawWithLayout(cr, alignment, placement, defaults, dpi, id, text, nullptr);
    free(text);
    return r;
}

}  // extern "C"
