// Composition of the sponsored screensaver: the offer's main image (sponsored image, curated
// template or fallback) into the window surface, its buttons and active image, and the active
// layer with the unlock text.
#include <libintl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include <cairo-xlib.h>
#include <drawutil.h>
#include <shaltor_log.h>
#include <testroot.h>

#include "adscreensaver.h"

namespace {

// Builds the sponsored screensaver's picture in two stages that share the module context.
// Prerender opens a fresh window surface, picks a main image from the offer kind, loads the
// buttons or the active image, and paints the main image; when something needed is missing it
// turns to a backup offer or the fallback image. Render then adds the buttons or active image and
// the unlock text on the same window context, so it needs a prerender first. On success prerender
// makes the offer ctx->current_ad and frees the one before; on failure the offer stays with the
// caller.
struct MainImage {
    cairo_surface_t* surface = nullptr;
    int width = 0;
    int height = 0;
    // There is no destructor, so prerender has to call this before it returns with a picture still
    // held. Calling it on an empty record does nothing.
    void drop() {
        if (surface) cairo_surface_destroy(surface);
        surface = nullptr;
        width = height = 0;
    }
    // Takes over the caller's reference without adding one, so the caller must not destroy the
    // surface afterwards. The previous picture is released first.
    void take(cairo_surface_t* s) {
        drop();
        surface = s;
        width = cairo_image_surface_get_width(s);
        height = cairo_image_surface_get_height(s);
    }
};

// Accepts regular files only; a null path, a missing file or a directory gives false, so the asset
// lookup's result can be passed in unchecked.
bool readable(const char* path) {
    struct stat st;
    return path && stat(qzDevicePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isMonthlySummary(const adscreensaver_ad* ad) {
    return ad->campaignDataType && strcmp(ad->campaignDataType, "MONTHLY_READING_SUMMARY") == 0;
}

// A screen-sized background in the level the offer kind asks for; null on failure.
cairo_surface_t* background(const adscreensaver_ad* ad) {
    int w = shaltor_image_screenwidth(), h = shaltor_image_screenheight();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_status_t st = cairo_surface_status(s);
    if (st != CAIRO_STATUS_SUCCESS) {
        sh_error("%s:CAIRO_FAILED:sts=%d:%s", "background", st, cairo_status_to_string(st));
        cairo_surface_destroy(s);
        return nullptr;
    }
    bool invert = needSmartInvert();
    // The monthly summary gets the opposite background to other offers, and smart invert swaps
    // both. Cairo clamps colour components to the range 0 to 1, so 15 paints full white and 0
    // black.
    double level = isMonthlySummary(ad) ? (invert ? 0 : 15) : (invert ? 15 : 0);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, level, level, level);
    cairo_paint(cr);
    cairo_destroy(cr);
    return s;
}

// Returns a context on a transparent, screen-sized layer with the text colour already set. The
// caller destroys the context when done.
cairo_t* textLayer(const adscreensaver_ad* ad) {
    cairo_surface_t* s = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, shaltor_image_screenwidth(), shaltor_image_screenheight());
    cairo_t* cr = cairo_create(s);
    // The context keeps its own reference, so the surface lives until the context is destroyed and
    // callers have one object to release.
    cairo_surface_destroy(s);
    // The offer's colour runs on a scale where 15 is white: 15 gives 1.0 and 0 gives 0.0. Smart
    // invert mirrors it, so 15 becomes 0.0.
    double level = ad->unlock_text_color / 15.0;
    if (needSmartInvert()) level = 1 - level;
    cairo_set_source_rgba(cr, level, level, level, 1);
    return cr;
}

// Lays the text over the target; where the layer is transparent the target shows through. The
// layer stays with the caller.
void paintLayer(cairo_surface_t* target, cairo_t* layer) {
    cairo_t* cr = cairo_create(target);
    cairo_set_source_surface(cr, cairo_get_target(layer), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
}

// One text of a template; logs and reports a failure under its quoted name.
int qvText(cairo_t* layer, int placement, DrawTextResult* res, const char* id, const char* text,
           const char* what, const adscreensaver_ad* ad) {
    // The variant with results is used only when the caller wants the layout outcome, such as line
    // count or ellipsis.
    int err =
        res ? shaltor_image_gettext_draw_defaults_with_results(layer, 1, placement, nullptr, res,
                                                               id, text, nullptr)
            : shaltor_image_gettext_draw_defaults(layer, 1, placement, nullptr, id, text, nullptr);
    if (err) {
        sh_error("adscreensaver:QV draw failed:err=%d,string=%s:%s", err, what, strerror(err));
        module_adscreensaver_emit_error_metric(ad->ad_id, err,
                                               (std::string("\"") + what + "\"").c_str());
    }
    return err;
}

// The curated text template; the screen-sized main image or null.
cairo_surface_t* textTemplate(const adscreensaver_ad* ad) {
    // The comma expression logs the bad argument and then yields null, the failure value of this
    // function.
    if (!ad->title) return SH_BAD_ARGS_IN("textTemplate", "(current_ad->title != NULL)"), nullptr;
    if (!ad->tirk_title)
        return SH_BAD_ARGS_IN("textTemplate", "(current_ad->tirk_title != NULL)"), nullptr;
    cairo_surface_t* bg = background(ad);
    if (!bg) {
        module_adscreensaver_emit_error_metric(ad->ad_id, 1, "CAIRO_SURFACE_CREATE_FAILED");
        return nullptr;
    }
    cairo_t* layer = textLayer(ad);
    DrawTextResult res{};
    // The large form is tried first, and its result tells whether the text had to be cut.
    qvText(layer, 2, &res, "qv.tirk_title.large", ad->tirk_title, "tirk_title draw failed", ad);
    // The large text is already on the layer, so the second form needs a new one or both would
    // overlap. This must happen before the other texts are drawn, as they would be lost with the
    // old layer.
    if (res.ellipsized) {
        cairo_destroy(layer);
        layer = textLayer(ad);
        qvText(layer, 2, nullptr, "qv.tirk_title", ad->tirk_title,
               "tirk_title variation draw failed", ad);
    }
    // The title's error is kept for the decision at the end; it matters only when there are no
    // authors.
    int titleErr = qvText(layer, 0, nullptr, "qv.title", ad->title, "title draw failed", ad);
    int authorsErr = 0, authorLines = 0;
    if (ad->authors) {
        DrawTextResult a{};
        authorsErr = qvText(layer, 1, &a, "qv.authors", ad->authors, "authors draw failed", ad);
        authorLines = a.lineCount;
    }
    // Two lines of authors push the reviews to the low position. One line, or no authors at all,
    // leaves the count at something other than 2 and selects the high one.
    if (ad->reviewText)
        qvText(layer, 0, nullptr,
               authorLines == 2 ? "qv.txt_tmpl.reviews.low" : "qv.txt_tmpl.reviews.high",
               ad->reviewText, "reviews draw failed", ad);
    paintLayer(bg, layer);
    cairo_destroy(layer);
    // An authors failure rejects the template, and so does a title failure when there are no
    // authors. With authors drawn, a failed title is only reported, as are failed reviews and a
    // failed tirk_title.
    if (authorsErr || (!ad->authors && titleErr)) {
        cairo_surface_destroy(bg);
        return nullptr;
    }
    return bg;
}

// Reads one layout value in points and converts it to pixels. The output is written only on
// success, so callers must check the result before using it.
int pointsNumber(const char* id, int* out) {
    float v = 0;
    int err = render_utils_gettext_value(id, &v, 1);
    if (!err) *out = shaltor_screen_convert_pixel_from_point(v);
    return err;
}

// The curated image screen; the screen-sized picture and the book image's place, or null.
cairo_surface_t* imageScreen(const adscreensaver_ad* ad, ShaltorBox* book) {
    // Owned here until it is returned; the failure exits below release it through the fail helper.
    cairo_surface_t* bg = background(ad);
    if (!bg) {
        module_adscreensaver_emit_error_metric(ad->ad_id, 1, "CAIRO_SURFACE_CREATE_FAILED");
        return nullptr;
    }
    bool monthly = isMonthlySummary(ad);
    auto fail = [&]() {
        cairo_surface_destroy(bg);
        return static_cast<cairo_surface_t*>(nullptr);
    };
    // Checked before the text layer exists, so fail has just the background to release. The
    // subtitle is required for the monthly summary alone.
    if (!ad->title || (monthly && !ad->subtitle)) return fail();
    cairo_t* layer = textLayer(ad);
    int err =
        shaltor_image_gettext_draw_defaults(layer, 1, 0, nullptr, "qv.title", ad->title, nullptr);
    // A failed title or description is reported but does not reject the screen: err is assigned
    // again by the border lookup below.
    if (err) {
        sh_error("adscreensaver:QV title draw failed:err=%d,string=%s:%s", err, "title",
                 strerror(err));
        module_adscreensaver_emit_error_metric(ad->ad_id, err, "QV title draw failed");
    }
    if (monthly && (err = shaltor_image_gettext_draw_defaults(layer, 1, 0, nullptr, "qv.desc",
                                                              ad->subtitle, nullptr))) {
        sh_error("adscreensaver:QV desc draw failed:err=%d,string=%s:%s", err, "desc",
                 strerror(err));
        module_adscreensaver_emit_error_metric(ad->ad_id, err, "QV desc draw failed");
    }
    int border = 0;
    float rect[4];
    // From here on err decides the outcome. The border and the rectangle are both needed to place
    // the book image, and the rectangle is not looked up if the border failed.
    if ((err = pointsNumber("qv.image.border", &border))) {
        sh_error("adscreensaver:GET_IMAGE_BORDER_FAILED:err=%d:%s", err, strerror(err));
        module_adscreensaver_emit_error_metric(ad->ad_id, err, "GET_IMAGE_BORDER_FAILED");
    } else if ((err = render_utils_gettext_list("qv.image.rect", rect, 4, 1))) {
        sh_error("adscreensaver:GET_IMAGE_RECT_FAILED:err=%d:%s", err, strerror(err));
        module_adscreensaver_emit_error_metric(ad->ad_id, err, "GET_IMAGE_RECT_FAILED");
    }
    cairo_t* cr = cairo_create(bg);
    if (!err) {
        int px[4];
        // The four values are in points and are converted one by one, as the renderer is given
        // pixels.
        for (int i = 0; i < 4; ++i) px[i] = shaltor_screen_convert_pixel_from_point(rect[i]);
        // Draws the offer's picture straight onto the background and reports its place through
        // book, which prerender uses as the hotspot.
        err = shaltor_image_renderer(cr, ad->filepath, px[0], px[1], px[2], px[3], border,
                                     needSmartInvert() ? 1 : 0, book, nullptr);
        if (err) {
            sh_error("adscreensaver:RENDER_BOOK_IMAGE_FAILED:err=%d:%s", err, strerror(err));
            module_adscreensaver_emit_error_metric(ad->ad_id, err, "RENDER_BOOK_IMAGE_FAILED");
        }
    }
    // Reviews and the footnote use their own rc, so a failure there leaves the finished screen
    // valid.
    if (!err && ad->reviewText) {
        int rc = shaltor_image_gettext_draw_defaults(layer, 1, 0, nullptr, "qv.reviews",
                                                     ad->reviewText, nullptr);
        if (rc)
            sh_error("adscreensaver:QV review_rating draw failed:err=%d,string=%s:%s", rc,
                     "reviews", strerror(rc));
    }
    if (!err && monthly && ad->footnote) {
        int rc = shaltor_image_gettext_draw_defaults(layer, 1, 0, nullptr, "qv.text", ad->footnote,
                                                     nullptr);
        if (rc) {
            sh_error("adscreensaver:QV text draw failed:err=%d,string=%s:%s", rc, "text",
                     strerror(rc));
            module_adscreensaver_emit_error_metric(ad->ad_id, rc, "QV text draw failed");
        }
    }
    cairo_destroy(cr);
    // The texts go on after the book image and so lie on top of it.
    paintLayer(bg, layer);
    cairo_destroy(layer);
    // The layer and the drawing context are gone by now, so on failure only the background is left
    // to release.
    return err ? fail() : bg;
}

// One layout number of the curated button in pixels; logs and reports a failure under its name.
bool buttonNumber(const adscreensaver_ad* ad, const char* id, const char* failure, int* out) {
    // A failure is reported twice, once under the name of the missing value and once as the
    // failure of the whole button.
    int err = pointsNumber(id, out);
    if (err) {
        sh_error("adscreensaver:%s:err=%d:%s", failure, err, strerror(err));
        module_adscreensaver_emit_error_metric(ad->ad_id, err, failure);
        sh_error("adscreensaver:LOAD_QV_BUTTON_FAILED:err=%d:%s", err, strerror(err));
        module_adscreensaver_emit_error_metric(ad->ad_id, err, "LOAD_QV_BUTTON_FAILED");
    }
    return err == 0;
}

// The spoken label of the curated button: title, subtitle, reviews and button text.
std::string ctaLabel(const adscreensaver_ad* ad) {
    std::string label;
    if (ad->title) label += std::string(ad->title) + ",";
    if (ad->subtitle) label += std::string(ad->subtitle) + ",";
    if (ad->reviewStars && ad->reviewCount) {
        // The text built so far is passed in as the first argument, since the translated sentence
        // replaces the label instead of extending it. If the translation fails, the label keeps
        // title and subtitle without the reviews.
        const char* args[3] = {label.c_str(), ad->reviewStars, ad->reviewCount};
        if (char* text =
                shaltor_utils_format_translation("adscreensaver.asr.qv.reviews", 3, args)) {
            label = text;
            free(text);
        }
    }
    // Added last, after the replacement above, so the button text is spoken at the end in either
    // case.
    if (ad->buttonText) label += ad->buttonText;
    return label;
}

// The curated call-to-action button; false leaves the record empty (not enabled).
bool ctaButton(const adscreensaver_ad* ad, adscreensaver_button* b) {
    // Not initialised: each is set by a successful lookup, and a failed one returns before the
    // value is read. The button record is not touched until the lookups and the size check have
    // passed.
    int fontSize, hotspot, height, inset, yOffset, lineWidth;
    float hot[4];
    if (!buttonNumber(ad, "qv.button.fontSize", "GET_FONT_SIZE_FAILED", &fontSize)) return false;
    int err = render_utils_gettext_list("qv.button.hotspot.rect", hot, 4, 1);
    if (err) {
        sh_error("adscreensaver:GET_BUTTON_HOTSPOT_RECT_FAILED:err=%d:%s", err, strerror(err));
        module_adscreensaver_emit_error_metric(ad->ad_id, err, "GET_BUTTON_HOTSPOT_RECT_FAILED");
        sh_error("adscreensaver:LOAD_QV_BUTTON_FAILED:err=%d:%s", err, strerror(err));
        module_adscreensaver_emit_error_metric(ad->ad_id, err, "LOAD_QV_BUTTON_FAILED");
        return false;
    }
    // Only the first value is used, and only for the log; the button's real hotspot is set to its
    // drawn area below.
    hotspot = shaltor_screen_convert_pixel_from_point(hot[0]);
    sh_debug("adscreensaver:QV_BUTTON:hotspotX=%d:", hotspot);
    if (!buttonNumber(ad, "qv.button.height", "GET_BUTTON_HEIGHT_FAILED", &height) ||
        !buttonNumber(ad, "qv.button.xInset", "GET_BUTTON_X_INSET_FAILED", &inset) ||
        !buttonNumber(ad, "qv.button.yOffset", "GET_BUTTON_Y_OFFSET_FAILED", &yOffset) ||
        !buttonNumber(ad, "qv.button.lineWidth", "GET_BUTTON_LINE_WIDTH_FAILED", &lineWidth))
        return false;
    const char* text = ad->buttonText ? ad->buttonText : "";
    // Measuring text needs a context before the button's size is known, so a 1 x 1 surface serves
    // for that and is thrown away.
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* measure = cairo_create(probe);
    cairo_set_font_size(measure, fontSize);
    cairo_text_extents_t ext;
    cairo_text_extents(measure, text, &ext);
    cairo_destroy(measure);
    cairo_surface_destroy(probe);
    int tw = static_cast<int>(ext.width), th = static_cast<int>(ext.height);
    // The inset is added on both sides: a text 100 pixels wide with an inset of 20 gives a 140
    // pixel button, which on a 600 pixel screen starts at x = 230.
    int width = tw + 2 * inset;
    // Rejects an empty button before a surface is created for it.
    if (width <= 0 || height <= 0) return false;
    int x = (shaltor_image_screenwidth() - width) / 2;
    b->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    b->cr = cairo_create(b->surface);
    double fill = needSmartInvert() ? 1.0 : 0.0;
    cairo_set_source_rgb(b->cr, fill, fill, fill);
    cairo_rectangle(b->cr, 0, 0, width, height);
    // Keeps the rectangle as the current path, so the stroke below can outline the same shape.
    cairo_fill_preserve(b->cr);
    cairo_set_source_rgb(b->cr, 1 - fill, 1 - fill, 1 - fill);
    // The stroke is centred on the surface's edge and its outer half is clipped away, so doubling
    // the width leaves lineWidth visible: with 3, a stroke of 6 shows 3.
    cairo_set_line_width(b->cr, 2 * lineWidth);
    cairo_stroke(b->cr);
    cairo_set_font_size(b->cr, fontSize);
    // Cairo places text by its baseline, so the text height is added to the top margin. With
    // height 40 and text height 12 the baseline is at 12 + 14 = 26, leaving 14 above and below for
    // text without descenders.
    cairo_move_to(b->cr, inset, th + (height - th) / 2);
    cairo_show_text(b->cr, text);
    cairo_surface_flush(b->surface);
    // The position is in screen coordinates, while the drawing above is relative to the button's
    // own surface.
    b->location = b->hotspot = {x, yOffset, width, height};
    b->image_loaded = b->enabled = b->has_hotspot = 1;
    b->id = 0;
    b->label = strdup(ctaLabel(ad).c_str());
    return true;
}

// Rebuilds the context's button list from the offer's JSON, copying the strings so that the list
// owns them. A missing, empty or non-array value leaves no buttons. No images are loaded here.
void readButtons(adscreensaver_ctx* ctx, const adscreensaver_ad* ad) {
    module_adscreensaver_free_buttons(ctx);
    int n = cJSON_IsArray(ad->buttons) ? cJSON_GetArraySize(ad->buttons) : 0;
    if (n <= 0) return;
    // Zeroed memory matters: if a copy fails midway, the remaining records have null pointers and
    // are not enabled, so drawing skips them and free_buttons can release the list.
    ctx->buttons = static_cast<adscreensaver_button*>(calloc(n, sizeof(adscreensaver_button)));
    if (!ctx->buttons) return;
    // Set before the records are filled, so that an early return still leaves the whole array to
    // be released.
    ctx->button_count = static_cast<uint32_t>(n);
    const adscreensaver_rect zero{0, 0, 0, 0};
    for (int i = 0; i < n; ++i) {
        const cJSON* e = cJSON_GetArrayItem(ad->buttons, i);
        adscreensaver_button& b = ctx->buttons[i];
        b.enabled = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(e, "enabled"));
        const cJSON* src = cJSON_GetObjectItemCaseSensitive(e, "img-src");
        if (cJSON_IsString(src) && !(b.image_path = strdup(src->valuestring))) {
            sh_error("adscreensaver:PARSE_JSON_BUTTON_FAILED::Could not allocate memory");
            return;
        }
        const cJSON* label = cJSON_GetObjectItemCaseSensitive(e, "accessibility");
        if (cJSON_IsString(label) && !(b.label = strdup(label->valuestring))) return;
        const cJSON* id = cJSON_GetObjectItemCaseSensitive(e, "id");
        // A button without a numeric id gets -1, which keeps it apart from the curated button,
        // whose id is 0.
        b.id = cJSON_IsNumber(id) ? id->valueint : -1;
        // A missing hotspot falls back to the module's default one, while a missing location falls
        // back to an empty rectangle at the origin.
        module_adscreensaver_parse_json_screen_rect(
            cJSON_GetObjectItemCaseSensitive(e, "img-hotspot"), &b.hotspot,
            &g_adscreensaver.default_hotspot);
        b.has_hotspot = 1;
        module_adscreensaver_parse_json_screen_rect(
            cJSON_GetObjectItemCaseSensitive(e, "img-location"), &b.location, &zero);
        b.hint_dismiss = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(e, "hint-dismiss"));
    }
}

// Loads the buttons' images (not those as large as the screen); 0 or the first failure.
int loadButtons(adscreensaver_ctx* ctx, const adscreensaver_ad* ad) {
    for (uint32_t i = 0; i < ctx->button_count; ++i) {
        adscreensaver_button& b = ctx->buttons[i];
        // No path means there is nothing to load; image_loaded stays 0 and render leaves the
        // button out.
        if (!b.image_path) continue;
        // A button covering the screen is not loaded either, so it is never drawn, but its hotspot
        // stays in the list.
        if (b.location.width == shaltor_image_screenwidth() &&
            b.location.height == shaltor_image_screenheight())
            continue;
        int w, h;
        // The path comes from the offer, so it must pass the image check before the file is
        // opened. A refused path counts as error 1, just like a failed load.
        int err = module_adscreensaver_offer_image_allowed(b.image_path)
                      ? module_adscreensaver_load_image(b.image_path, &w, &h, &b.surface, &b.cr)
                      : 1;
        if (err) {
            sh_warn("adscreensaver:LOADBUTTON_AD_WARNING:err=%d:%s", err, strerror(err));
            sh_error("adscreensaver:LOAD_BUTTON_IMAGES_FAILED:err=%d:%s", err, strerror(err));
            module_adscreensaver_emit_error_metric(ad->ad_id, err, "LOAD_BUTTON_IMAGES_FAILED");
            // Stops at the first failure. Images loaded so far stay in the context and are
            // released by the next cleanup.
            return 1;
        }
        b.image_loaded = 1;
        // The path is not needed once the image is held, and clearing it makes a repeated call
        // skip this button.
        free(b.image_path);
        b.image_path = nullptr;
    }
    return 0;
}

// The fallback image (a child image for a child profile); 0 or 1.
int fallbackImage(adscreensaver_ctx* ctx, MainImage* main) {
    sh_warn("adscreensaver:DISPLAYING_DEFAULT_AD::");
    // 2 is the role's starting value and triggers the lookup. Another result is kept and used by
    // later calls; if the lookup gives 2 again, the next call asks once more.
    if (g_adscreensaver.profile_role == 2)
        g_adscreensaver.profile_role = module_adscreensaver_getActiveHouseholdProfileRole();
    if (g_adscreensaver.profile_role == 1) {
        // Moves on to another child image each time the fallback is shown. The index is shared
        // with the unlock text, whose colour depends on the image.
        module_adscreensaver_inc_kid_ss_index();
        char name[8];
        // Two digits with a leading zero: index 4 gives "ss04".
        snprintf(name, sizeof name, "ss%02d", g_adscreensaver.kid_ss_index);
        char* path = shaltor_image_get_asset_name("adscreensaver", name, "bg_kids");
        // Static because the context keeps a pointer into this string after the function returns.
        // The pointer is refreshed whenever the string changes; an unreadable file leaves both as
        // they were.
        static std::string kidPath;
        if (readable(path)) {
            kidPath = path;
            ctx->default_image_path = kidPath.c_str();
        }
        free(path);
    }
    int w, h;
    cairo_surface_t* s = nullptr;
    int err = module_adscreensaver_load_image(ctx->default_image_path, &w, &h, &s, nullptr);
    if (err) {
        sh_error("adscreensaver:LOAD_IMAGE_FAILED:err=%d:%s", err, strerror(err));
        return 1;
    }
    // The main image was emptied by the caller and now owns this surface.
    main->take(s);
    return 0;
}

}  // namespace

// Releases the window's context before its surface and clears both pointers, so a second call does
// nothing and ensure_window_surface builds a new pair.
void module_adscreensaver_destroy_window_surface(adscreensaver_ctx* ctx) {
    if (ctx->screensaver_cr) {
        cairo_set_source_rgb(ctx->screensaver_cr, 0, 0, 0);
        cairo_destroy(ctx->screensaver_cr);
    }
    if (ctx->screensaver_surface) {
        // Finishing cuts the surface's tie to the window at once, even if another reference to it
        // still exists.
        cairo_surface_finish(ctx->screensaver_surface);
        cairo_surface_destroy(ctx->screensaver_surface);
    }
    ctx->screensaver_cr = nullptr;
    ctx->screensaver_surface = nullptr;
}

void module_adscreensaver_ensure_window_surface(adscreensaver_ctx* ctx) {
    // The context serves as the sign that both exist, so repeated calls are cheap and keep the
    // current drawing state.
    if (ctx->screensaver_cr) return;
    ctx->screensaver_surface = cairo_xlib_surface_create(
        shaltor_image_screendisplay(), ctx->window, shaltor_image_screenvisual(),
        shaltor_image_screenwidth(), shaltor_image_screenheight());
    ctx->screensaver_cr = cairo_create(ctx->screensaver_surface);
}

// Loads a picture and returns 0, or 1 on failure. The outputs are written only on success, and the
// caller then owns the surface. Pass null for cr when no drawing context is wanted.
int module_adscreensaver_load_image(const char* path, int* width, int* height,
                                    cairo_surface_t** surface, cairo_t** cr) {
    cairo_surface_t* s =
        cairo_image_surface_create_from_png_grayscale(qzDevicePath(path ? path : "").c_str());
    // Cairo reports a failed load through the status of the surface it returns, and that surface
    // has to be destroyed as well.
    cairo_status_t st = cairo_surface_status(s);
    if (st != CAIRO_STATUS_SUCCESS) {
        sh_error("%s:CAIRO_FAILED:sts=%d:%s", __func__, st, cairo_status_to_string(st));
        sh_error("adscreensaver:CAIRO_SURFACE_CREATE_FAILED:image=%s:", path ? path : "");
        cairo_surface_destroy(s);
        return 1;
    }
    *width = cairo_image_surface_get_width(s);
    *height = cairo_image_surface_get_height(s);
    *surface = s;
    if (cr) *cr = cairo_create(s);
    return 0;
}

// Releases the whole list, including paths and labels. Clearing the pointer and the count makes a
// second call harmless.
void module_adscreensaver_free_buttons(adscreensaver_ctx* ctx) {
    for (uint32_t i = 0; i < ctx->button_count; ++i) {
        adscreensaver_button& b = ctx->buttons[i];
        if (b.cr) cairo_destroy(b.cr);
        if (b.surface) cairo_surface_destroy(b.surface);
        free(b.label);
        free(b.image_path);
    }
    free(ctx->buttons);
    ctx->buttons = nullptr;
    ctx->button_count = 0;
}

// Drops the pictures and labels but keeps the button array and its paths. The pointers are cleared
// one by one because free_buttons goes over the same records later and would otherwise free them
// twice.
void module_adscreensaver_free_all_surfaces(adscreensaver_ctx* ctx) {
    for (uint32_t i = 0; i < ctx->button_count; ++i) {
        adscreensaver_button& b = ctx->buttons[i];
        if (b.cr) cairo_destroy(b.cr);
        if (b.surface) cairo_surface_destroy(b.surface);
        free(b.label);
        b.cr = nullptr;
        b.surface = nullptr;
        b.label = nullptr;
    }
    if (ctx->active_cr) cairo_destroy(ctx->active_cr);
    if (ctx->active_surface) cairo_surface_destroy(ctx->active_surface);
    ctx->active_cr = nullptr;
    ctx->active_surface = nullptr;
}

int module_adscreensaver_prerender(ShaltorModule* module, adscreensaver_ctx* ctx,
                                   adscreensaver_ad* next) {
    // Argument errors yield 1 through the comma expression, whatever the macro returns.
    if (!module) return SH_BAD_ARGS_IN(__func__, "(module != NULL)"), 1;
    if (!ctx) return SH_BAD_ARGS_IN(__func__, "(ctx != NULL)"), 1;
    if (!next) return SH_BAD_ARGS_IN(__func__, "(next_ad != NULL)"), 1;
    // The window context is recreated each time, so a scale set for one offer does not carry over
    // and add to the next one's.
    module_adscreensaver_destroy_window_surface(ctx);
    module_adscreensaver_ensure_window_surface(ctx);
    ctx->use_default_image = next->is_default;
    // A missing type counts as "ad", so only an offer that names another type is curated.
    bool curated = strcmp(next->campaignDataType ? next->campaignDataType : "ad", "ad") != 0;
    MainImage main;
    // Curated offers are checked too, as imageScreen reads this path itself. A default offer skips
    // the check because its picture comes from the fallback.
    if (!ctx->use_default_image && !module_adscreensaver_offer_image_allowed(next->filepath)) {
        sh_warn(
            "adscreensaver:FETCH_AD_FAILED::could not fetch ad from sipc service; displaying "
            "default image");
        ctx->use_default_image = 1;
    }
    if (!ctx->use_default_image && curated) {
        cairo_surface_t* s = nullptr;
        int w, h;
        // Template "1" composes the main image from texts; other curated offers load the picture
        // whose path is in the translation catalogue.
        if (next->screensvr_tmpl && strcmp(next->screensvr_tmpl, "1") == 0)
            s = textTemplate(next);
        else if (module_adscreensaver_load_image(gettext("qv.screensaver.path"), &w, &h, &s,
                                                 nullptr))
            s = nullptr;
        if (s)
            main.take(s);
        else
            ctx->use_default_image = 1;
    } else if (!ctx->use_default_image) {
        cairo_surface_t* s = nullptr;
        int w, h;
        if (module_adscreensaver_load_image(next->filepath, &w, &h, &s, nullptr) == 0)
            main.take(s);
        else
            ctx->use_default_image = 1;
    }
    // The old offer's pictures go only after the new main image has been tried, and before the new
    // buttons and active image are stored in the same fields.
    module_adscreensaver_free_all_surfaces(ctx);
    ctx->cta_enabled = 1;
    readButtons(ctx, next);
    if (!ctx->use_default_image && !curated) {
        // Buttons take precedence: the active image is looked at only when the offer lists none.
        if (ctx->button_count) {
            if (loadButtons(ctx, next)) {
                // A failed button image ends the prerender without a fallback. The caller keeps
                // the offer, and ctx->current_ad is unchanged.
                main.drop();
                return 1;
            }
        } else if (!module_adscreensaver_offer_image_allowed(next->active_filepath)) {
            sh_warn(
                "adscreensaver:NEXT_AD_NO_BUTTONS::Ad does not contain active "
                "filepathdisplaying default active button");
            ctx->use_default_image = 1;
        } else {
            int w, h;
            int err = module_adscreensaver_load_image(next->active_filepath, &w, &h,
                                                      &ctx->active_surface, &ctx->active_cr);
            if (err) {
                sh_warn("adscreensaver:LOADIMAGE_AD_WARNING:err=%d:%s", err, strerror(err));
                module_adscreensaver_emit_error_metric(next->ad_id, err, "LOAD_IMAGE_FAILED");
                // The main image loaded fine, but without its active image the offer is given up
                // for the fallback.
                ctx->use_default_image = 1;
            }
        }
    }
    if (!ctx->use_default_image && curated) {
        ShaltorBox book{};
        cairo_surface_t* screen = imageScreen(next, &book);
        if (!screen) {
            sh_error("adscreensaver:LOAD_QV_IMAGE_FAILED:err=%d:%s", 1, strerror(1));
            module_adscreensaver_emit_error_metric(next->ad_id, 1, "LOAD_QV_IMAGE_FAILED");
            ctx->use_default_image = 1;
        } else {
            // Adds two records behind those from the JSON: with none there, the new ones are 0 and
            // 1 and the count becomes 2. The result goes into a separate pointer because a failed
            // realloc leaves the old array in place.
            auto* grown = static_cast<adscreensaver_button*>(
                realloc(ctx->buttons, sizeof(adscreensaver_button) * (ctx->button_count + 2)));
            if (grown) {
                ctx->buttons = grown;
                adscreensaver_button& first = ctx->buttons[ctx->button_count];
                adscreensaver_button& cta = ctx->buttons[ctx->button_count + 1];
                // Memory added by realloc is not zeroed, and a curated button that fails must be
                // left with null pointers and not enabled.
                memset(&first, 0, sizeof first);
                memset(&cta, 0, sizeof cta);
                // The finished screen is itself a button. It comes before the call-to-action
                // because render draws in list order, and the reverse would cover the latter.
                first.location = {0, 0, shaltor_image_screenwidth(), shaltor_image_screenheight()};
                first.enabled = first.image_loaded = first.hint_dismiss = first.has_hotspot = 1;
                // Only the book image reacts to a tap, although the picture fills the screen.
                first.hotspot = {book.x, book.y, book.width, book.height};
                // The record owns the picture from here on; the button cleanup releases it.
                first.surface = screen;
                first.cr = cairo_create(screen);
                // The result is not needed: on failure the record stays empty and render skips it,
                // while the count still includes it.
                ctaButton(next, &cta);
                ctx->button_count += 2;
            } else {
                // Without room in the list nobody would own the picture, so it is released and the
                // main image is shown alone.
                cairo_surface_destroy(screen);
            }
        }
    }
    if (ctx->use_default_image) {
        // The main image may already be loaded when a later step fails, so it is released before a
        // replacement is chosen.
        main.drop();
        if (curated) {
            char* text = nullptr;
            // Without a bus handle a non-zero status stands for failure, so no backup is parsed
            // and the fallback image is used.
            SipcStatus sts = ctx->sipcHandle ? SipcGetStringProperty(ctx->sipcHandle,
                                                                     "com.vexo33.adRotationManager",
                                                                     "currentBackupAd", &text)
                                             : 11u;
            adscreensaver_ad* backup = sts == 0 ? module_adscreensaver_unwrapjson(text) : nullptr;
            SipcFreeString(text);
            if (!backup) {
                sh_error(
                    "adscreensaver:aborting loading back up ad for qv:reason=backup ad fetch "
                    "failed:");
            } else if (next->ad_id && strcmp(backup->ad_id, next->ad_id) == 0) {
                sh_error(
                    "adscreensaver:aborting loading back up ad for qv:reason = backup ad same as "
                    "next ad:");
                module_adscreensaver_free_offer(backup);
            } else if (module_adscreensaver_prerender(module, ctx, backup) == 0) {
                if (ctx->current_ad != next) module_adscreensaver_free_offer(next);
                return 0;
            } else {
                sh_error(
                    "adscreensaver:aborting loading back up ad for qv:reason=pre render of back "
                    "up ad failed:");
                // A failed prerender does not take the offer over, so it is freed here before the
                // fallback image is used.
                module_adscreensaver_free_offer(backup);
            }
        }
        if (fallbackImage(ctx, &main)) return 1;
        // The active image belongs to the offer that was given up and must not stay behind with
        // the fallback picture.
        if (ctx->active_cr) cairo_destroy(ctx->active_cr);
        if (ctx->active_surface) cairo_surface_destroy(ctx->active_surface);
        ctx->active_cr = nullptr;
        ctx->active_surface = nullptr;
    }
    // Fetched only now, because a failed attempt with the backup offer replaces the window context
    // and an earlier copy would be stale.
    cairo_t* cr = ctx->screensaver_cr;
    const adscreensaver_rect& r = next->screensvr_rect;
    // Scales only when both sizes are known and differ, which also rules out a division by zero.
    if (r.width > 0 && r.height > 0 && main.width > 0 && main.height > 0 &&
        (r.width != main.width || r.height != main.height)) {
        // Example for a rectangle as wide as a 1072 pixel screen and a 536 pixel picture: the
        // scale is 2 and the shift -268. The picture is placed at 268 below, and 2 * (268 - 268) =
        // 0, so it starts at the left edge.
        cairo_scale(cr, static_cast<double>(r.width) / main.width,
                    static_cast<double>(r.height) / main.height);
        cairo_translate(cr, (main.width - r.width) / 2, (main.height - r.height) / 2);
    }
    if (main.surface) {
        cairo_set_source_surface(cr, main.surface, (shaltor_image_screenwidth() - main.width) / 2,
                                 (shaltor_image_screenheight() - main.height) / 2);
        cairo_paint(cr);
        cairo_surface_flush(ctx->screensaver_surface);
    }
    main.drop();
    // The old offer is freed only once the new one is painted. Prerendering the current offer
    // again must not free it, hence the comparison.
    if (ctx->current_ad && ctx->current_ad != next)
        module_adscreensaver_free_offer(ctx->current_ad);
    ctx->current_ad = next;
    return 0;
}

// Draws one picture at its location, stretched to the location's size for plain ads. Returns 0, or
// an error for missing arguments or an empty image. The context's transformation is restored
// afterwards.
int module_adscreensaver_render_button(const adscreensaver_rect* loc, cairo_t* cr,
                                       cairo_surface_t* image, adscreensaver_ctx* ctx) {
    if (!loc || !cr || !image || !ctx) return SH_BAD_ARGS_IN(__func__, "(button != NULL)");
    int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    // A zero size would be a divisor in the scale below.
    if (w <= 0 || h <= 0) {
        sh_warn("adscreensaver:RENDER_BUTTON:w=%d,h=%d:Invalid surface dimensions", w, h);
        return 22;
    }
    bool ad = ctx->current_ad && ctx->current_ad->campaignDataType &&
              strcmp(ctx->current_ad->campaignDataType, "ad") == 0;
    cairo_save(cr);
    // Other offer kinds are drawn at the picture's own size. A location without a width or height,
    // as when the JSON gives none, also means no scaling.
    if (ad && loc->width >= 1 && loc->height >= 1 && (loc->width != w || loc->height != h)) {
        double sx = static_cast<double>(loc->width) / w, sy = static_cast<double>(loc->height) / h;
        cairo_scale(cr, sx, sy);
        // Scaling moves the origin as well, and this shift cancels that. With x = 40 and a 100
        // pixel image stretched to 200, the scale is 2 and the shift -20; drawn at 40 it lands at
        // 2 * (40 - 20) = 40.
        cairo_translate(cr, loc->x * (1 - sx) / sx, loc->y * (1 - sy) / sy);
    }
    cairo_set_source_surface(cr, image, loc->x, loc->y);
    cairo_paint(cr);
    cairo_restore(cr);
    return 0;
}

// The grey level of the unlock text: the offer's colour, reversed with smart invert and on the
// child images drawn light or dark.
static double module_adscreensaver_decide_text_color(const adscreensaver_ad* ad) {
    if (g_adscreensaver.profile_role == 2)
        g_adscreensaver.profile_role = module_adscreensaver_getActiveHouseholdProfileRole();
    // Without an offer the text takes the level 15, which is 1.0 before any reversal.
    double level = (ad ? ad->unlock_text_color : 15) / 15.0;
    int k = g_adscreensaver.kid_ss_index;
    bool child = g_adscreensaver.profile_role == 1;
    if (needSmartInvert()) {
        // For a child profile with an offer level of 1.0, images 5, 10, 11 and 12 keep 1.0 under
        // smart invert and get 0.0 without it. Images 4 and 7 get 0.0 in both cases, and the
        // others get 0.0 under smart invert and 1.0 without.
        if (!(child && (k == 5 || k == 10 || k == 11 || k == 12))) level = 1 - level;
    } else if (child && (k == 4 || k == 7 || k == 5 || k == 10 || k == 11 || k == 12)) {
        level = 1 - level;
    }
    return level;
}

// Draws the active layer over what prerender painted, then the unlock text on top. Returns 0 or
// the first error; a failed button ends it before the text is drawn.
int module_adscreensaver_render(adscreensaver_ctx* ctx) {
    if (!ctx || !ctx->screensaver_cr) return SH_BAD_ARGS_IN(__func__, "(ctx != NULL)");
    adscreensaver_ad* ad = ctx->current_ad;
    if (ctx->use_default_image) {
        // The offer's own text colour was chosen for its own picture, so the fallback sets the
        // level to 15. This has to come before the colour is decided below.
        if (ad) ad->unlock_text_color = 15;
    } else if (ctx->button_count) {
        for (uint32_t i = 0; i < ctx->button_count; ++i) {
            adscreensaver_button& b = ctx->buttons[i];
            // Leaves out disabled buttons and those without a picture, such as screen-sized ones
            // that were not loaded or a curated button that failed.
            if (!b.enabled || !b.image_loaded) continue;
            int err = module_adscreensaver_render_button(&b.location, ctx->screensaver_cr,
                                                         b.surface, ctx);
            if (err) {
                sh_error("adscreensaver:RENDER_BUTTON_FAILED:err=%d,string=%s:%s", err, "legacy",
                         strerror(err));
                return err;
            }
        }
    } else if (ctx->active_surface && ad) {
        int err = module_adscreensaver_render_button(&ad->screensvr_active_rect,
                                                     ctx->screensaver_cr, ctx->active_surface, ctx);
        if (err) {
            sh_error("adscreensaver:RENDER_BUTTON_FAILED:err=%d,string=%s:%s", err, "legacy",
                     strerror(err));
            return err;
        }
    }
    const double level = module_adscreensaver_decide_text_color(ad);
    cairo_surface_t* s = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, shaltor_image_screenwidth(), shaltor_image_screenheight());
    cairo_t* layer = cairo_create(s);
    // The layer's context still holds the surface, so destroying the context at the end releases
    // both.
    cairo_surface_destroy(s);
    cairo_set_source_rgba(layer, level, level, level, 1);
    // A curated offer decides the text first; the hibernate wording applies only to the remaining
    // offers.
    const char* id = module_adscreensaver_is_curated_offer(ctx) ? "qv.button.unlock"
                     : g_adscreensaver.hibernate                ? "hibernate.adtcp.button.unlock"
                                                                : "adtcp.button.unlock";
    int err = shaltor_image_gettext_draw_defaults(layer, 1, 0, nullptr, id, nullptr);
    if (err) {
        sh_error("adscreensaver:DRAW_TEXT_FAILED:err=%d,string=%s:%s", err, "unlock",
                 strerror(err));
        module_adscreensaver_emit_error_metric(ad ? ad->ad_id : "", err,
                                               "DRAW_UNLOCK_TEXT_QV_FAILED");
    } else {
        // The text reaches the window only if drawing it worked; otherwise the picture stays
        // without it and the error is returned.
        cairo_set_source_surface(ctx->screensaver_cr, cairo_get_target(layer), 0, 0);
        cairo_paint(ctx->screensaver_cr);
        cairo_surface_flush(ctx->screensaver_surface);
    }
    cairo_destroy(layer);
    return err;
}
