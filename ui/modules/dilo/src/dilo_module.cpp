// The progress splash module: on "showError" it composes the update's failure screen
// (background, texts with an optional error code, a full bar, the failure overlay) and shows it.
#include <libintl.h>
#include <stdlib.h>
#include <string.h>

#include <cairo-xlib.h>

#include <modcommon.h>
#include <shaltor.h>
#include <shaltor_log.h>

namespace {

struct DiloContext {
    int state;  // 0 created, 1 composing, 2 brought up, 3 painted after an expose
    cairo_surface_t* win_surface;
    cairo_t* dilo_cr;
    Window window;
};

// Draws the failure texts on a layer and paints it onto the background.
void composeTexts(cairo_t* bg, const char* code) {
    cairo_t* layer = modcommon_text_layer();
    int err =
        shaltor_image_gettext_draw_defaults(layer, 1, 1, nullptr, "dilo.update.header", nullptr);
    if (err) {
        sh_error("dilo:DRAW_HEADER_FAILED:err=%d,screen=%s:%s", err, "error", strerror(err));
    } else if ((err = shaltor_image_gettext_draw_defaults(layer, 0, 1, nullptr,
                                                          "dilo.update.failed", nullptr))) {
        sh_error("dilo:DRAW_TEXT_FAILED:err=%d,screen=%s:%s", err, "error", strerror(err));
    } else {
        if (code) {
            int rc = shaltor_image_gettext_draw_defaults(layer, 1, 0, nullptr,
                                                         "dilo.update.errorcode %s", code, nullptr);
            if (rc) sh_warn("dilo:RENDER_ERROR_CODE_FAILED:err=%d:%s", rc, strerror(rc));
        }
        cairo_set_source_surface(bg, cairo_get_target(layer), 0, 0);
        cairo_paint(bg);
    }
    modcommon_destroy_context(layer);
}

// A full progress bar at its place, drawn only when the header can be drawn.
void composeBar(cairo_t* bg) {
    cairo_t* scratch = modcommon_text_layer();
    int err =
        shaltor_image_gettext_draw_defaults(scratch, 1, 1, nullptr, "dilo.update.header", nullptr);
    modcommon_destroy_context(scratch);
    if (err) {
        sh_error("dilo:DRAW_HEADER_FAILED:err=%d,screen=%s:%s", err, "progress", strerror(err));
        return;
    }
    int rect[4], border = 0;
    if (modcommon_progress_rect("dilo", rect, &border)) return;
    ShaltorProgressBar* bar = nullptr;
    err = shaltor_image_progressbar_init(&bar, rect[2], rect[3], border, 0);
    if (err) {
        sh_error("dilo:PROGRESS_INIT_FAILED:err=%d,height=%d,width=%d,border=%d:%s", err, rect[3],
                 rect[2], border, strerror(err));
        return;
    }
    shaltor_image_progressbar_update(bar, 100);
    cairo_set_source_surface(bg, shaltor_image_progressbar_get_surface(bar), rect[0], rect[1]);
    cairo_paint(bg);
    shaltor_image_progressbar_destroy(bar);
}

void composeOverlay(cairo_t* bg) {
    cairo_surface_t* overlay = modcommon_load_asset("dilo", "failure", "ov");
    if (!overlay) return;
    int y = 0;
    int err = modcommon_points_value("dilo.overlay.y_off", &y);
    if (err) {
        sh_error("dilo:GET_OVERLAY_OFFSET_FAILED:err=%d:%s", err, strerror(err));
    } else {
        int x = (shaltor_image_screenwidth() - cairo_image_surface_get_width(overlay)) / 2;
        cairo_set_source_surface(bg, overlay, x, y);
        cairo_paint(bg);
    }
    cairo_surface_destroy(overlay);
}

int showError(ShaltorModule* module, ShaltorSipcEvent* event, void* data) {
    auto* ctx = static_cast<DiloContext*>(data);
    if (!module || !ctx) return SH_BAD_ARGS("(ctx != NULL)");
    ctx->state = 1;
    char* code = nullptr;
    if (event && event->param_type == SHALTOR_PARAM_STRING) {
        code = strdup(event->param.s);
        if (!code) sh_warn("dilo:OUT_OF_MEMORY:code=%s:", event->param.s);
    }
    cairo_surface_t* background = modcommon_load_asset("dilo", "default", "bg");
    if (background) {
        cairo_t* bg = cairo_create(background);
        composeTexts(bg, code);
        composeBar(bg);
        composeOverlay(bg);
        cairo_destroy(bg);
        int x = (shaltor_image_screenwidth() - cairo_image_surface_get_width(background)) / 2;
        int y = (shaltor_image_screenheight() - cairo_image_surface_get_height(background)) / 2;
        cairo_set_source_surface(ctx->dilo_cr, background, x, y);
        cairo_paint(ctx->dilo_cr);
        cairo_surface_flush(ctx->win_surface);
        cairo_surface_destroy(background);  // the window context keeps it as its source
    }
    free(code);
    shaltor_image_window_bringup(module, ctx->window);
    ctx->state = 2;
    return 0;
}

int repaint(ShaltorModule*, XEvent* event, void* data) {
    auto* ctx = static_cast<DiloContext*>(data);
    if (!ctx || !event) return SH_BAD_ARGS("(ctx != NULL)");
    if (ctx->state < 2) {
        sh_debug("dilo:XEVENT_WHEN_UNMAPPED:type=%d:exiting repaint", event->type);
        return 0;
    }
    if (event->type != Expose) {
        sh_warn("dilo:UNHANDLED_X11_EVENT:type=%d:", event->type);
        return 38;
    }
    if (event->xexpose.count > 0) return 0;
    if (!ctx->dilo_cr) {
        sh_error("%s:DOES_NOT_EXIST:object=%s:", __func__, "ctx->dilo_cr");
        return 0;
    }
    cairo_paint(ctx->dilo_cr);
    cairo_surface_flush(ctx->win_surface);
    ctx->state = 3;
    return 0;
}

char* answer(ShaltorModule*, ShaltorZelmRequest* request, ShaltorConf*) {
    return modcommon_label_answer("dilo", gettext("dilo.asr.message"), request);
}

}  // namespace

extern "C" {

ShaltorSipcCallback sipcCallbacks[1] = {
    {"com.vexo33.shaltor.dilo", "showError", showError, nullptr, nullptr}};
int sipcCallbackNum = 1;
ShaltorX11Callback x11Callback = {ExposureMask, repaint};
ShaltorZelmHandler zelmCallback = answer;

int init(ShaltorModule* module, void** data) {
    auto* ctx = static_cast<DiloContext*>(calloc(1, sizeof(DiloContext)));
    if (!ctx) return 12;
    shaltor_image_get_window(module, &ctx->window, "shaltor_dilo", SHALTOR_WINDOW_DIALOG, 255);
    ctx->win_surface = cairo_xlib_surface_create(
        shaltor_image_screendisplay(), ctx->window, shaltor_image_screenvisual(),
        shaltor_image_screenwidth(), shaltor_image_screenheight());
    ctx->dilo_cr = cairo_create(ctx->win_surface);
    *data = ctx;
    return 0;
}

int deinit(ShaltorModule* module, void* data) {
    auto* ctx = static_cast<DiloContext*>(data);
    if (!ctx) return 0;
    cairo_set_source_rgb(ctx->dilo_cr, 0, 0, 0);
    cairo_destroy(ctx->dilo_cr);
    cairo_surface_finish(ctx->win_surface);
    cairo_surface_destroy(ctx->win_surface);
    if (ctx->window) shaltor_image_window_destroy(module, ctx->window);
    free(ctx);
    return 0;
}

}  // extern "C"
