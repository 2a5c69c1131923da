// The update progress module: entry points, the installer's events, repaint, introspection and
// the low-level images of the update screens.
#include <libintl.h>
#include <stdlib.h>
#include <string.h>

#include <cairo-xlib.h>

#include <modcommon.h>
#include <shaltor_log.h>

#include "ota_internal.h"

namespace {

// Turns the update events of the bus into screens: init creates the context, window and cairo
// target, the handlers change kind, percentage or errorCode in that context and draw through the
// ota_render functions, and deinit releases it. The state field steers the flow: the first drawing
// brings the window up, the Expose repaint moves it to 3, and from then on progress events redraw
// just the bar. Cleanup puts state back to 0, and a later drawing loads the assets again. The
// localizer draws the same screens with a context of its own and no window.
OtaContext* ctxOf(void* data) {
    return static_cast<OtaContext*>(data);
}

void renderAll(OtaContext* ctx) {
    ota_render_background(ctx);
    ota_render_progress(ctx);
    cairo_surface_flush(ctx->win_surface);
}

// Draws whatever the state is, but brings the window up only from state 1. In state 2 or 3 the
// window is already up, so drawing is enough.
void showIfReady(ShaltorModule* module, OtaContext* ctx) {
    renderAll(ctx);
    if (ctx->state == 1) {
        shaltor_image_window_bringup(module, ctx->window);
        ctx->state = 2;
    }
}

int onInit(ShaltorModule*, ShaltorSipcEvent*, void* data) {
    OtaContext* ctx = ctxOf(data);
    // A failure leaves state as it was; if that is 0, the next progress event prepares the assets
    // again.
    int err = ota_prepare_assets(ctx);
    if (err == 0) {
        ctx->percentage = 0;
        ctx->state = 1;
    }
    return err;
}

// Works without a preceding otaSplashInit, because in state 0 it prepares the assets itself. The
// parameter is checked after that, so an event of the wrong type can still move state from 0 to 1,
// but it returns 22 and keeps the old percentage.
int onProgress(ShaltorModule* module, ShaltorSipcEvent* ev, void* data) {
    OtaContext* ctx = ctxOf(data);
    if (ctx->state == 0) {
        int err = ota_prepare_assets(ctx);
        if (err) return err;
        ctx->state = 1;
    }
    if (ev->param_type != SHALTOR_PARAM_INT) {
        sh_warn("ota:INVALID_SIPC_PARAM:type=%d,expected=%d:", ev->param_type, SHALTOR_PARAM_INT);
        return 22;
    }
    // In state 2 the value is just stored; the awaited Expose paints it through repaint.
    ctx->percentage = ev->param.i;
    if (ctx->state == 1) {
        renderAll(ctx);
        shaltor_image_window_bringup(module, ctx->window);
        ctx->state = 2;
    } else if (ctx->state == 3) {
        // The background and texts are already on the window, so going from 40 to 41 percent
        // redraws the bar alone.
        ota_render_progress(ctx);
        cairo_surface_flush(ctx->win_surface);
    }
    return 0;
}

int onSuccess(ShaltorModule* module, ShaltorSipcEvent*, void* data) {
    OtaContext* ctx = ctxOf(data);
    ctx->kind = OTA_KIND_SUCCESS;
    showIfReady(module, ctx);
    return 0;
}

int onError(ShaltorModule* module, ShaltorSipcEvent* ev, void* data) {
    OtaContext* ctx = ctxOf(data);
    ctx->kind = OTA_KIND_FAILURE;
    // The old code goes first, so an error event without a string shows no code instead of an
    // earlier one. The copy belongs to the context until the next error event or deinit; onCleanup
    // keeps it.
    free(ctx->errorCode);
    ctx->errorCode = nullptr;
    if (ev->param_type == SHALTOR_PARAM_STRING) {
        ctx->errorCode = strdup(ev->param.s);
        if (!ctx->errorCode) sh_warn("ota:OUT_OF_MEMORY:code=%s:", ev->param.s);
    }
    showIfReady(module, ctx);
    return 0;
}

// deinit calls this with a null event, so the event must stay unused. The context, window and
// cairo objects survive it.
int onCleanup(ShaltorModule* module, ShaltorSipcEvent*, void* data) {
    OtaContext* ctx = ctxOf(data);
    if (ctx->window) shaltor_image_window_teardown(module, ctx->window);
    ota_free_assets(ctx);
    ctx->percentage = 0;
    ctx->state = 0;
    return 0;
}

int repaint(ShaltorModule*, XEvent* ev, void* data) {
    OtaContext* ctx = ctxOf(data);
    if (ctx->state < 2) {
        sh_debug("ota:XEVENT_WHEN_UNMAPPED:type=%d:exiting repaint", ev->type);
        return 0;
    }
    if (ev->type != Expose) {
        sh_warn("ota:UNHANDLED_X11_EVENT:type=%d:", ev->type);
        return 38;
    }
    // The count tells how many Expose events still follow: for 2, 1, 0 the screen is drawn once,
    // on the last.
    if (ev->xexpose.count > 0) return 0;
    if (!ctx->ota_cr) {
        sh_error("%s:DOES_NOT_EXIST:object=%s:", __func__, "ctx->ota_cr");
        return 0;
    }
    renderAll(ctx);
    ctx->state = 3;
    return 0;
}

char* answer(ShaltorModule*, ShaltorZelmRequest* request, ShaltorConf*) {
    return modcommon_label_answer("ota", gettext("ota.asr.message"), request);
}

}  // namespace

extern "C" {

// The length is repeated in sipcCallbackNum, so both change together when an entry is added.
ShaltorSipcCallback sipcCallbacks[5] = {
    {"com.vexo33.shaltor.ota", "otaSplashInit", onInit, nullptr, nullptr},
    {"com.vexo33.shaltor.ota", "otaSplashProgress", onProgress, nullptr, nullptr},
    {"com.vexo33.shaltor.ota", "otaSplashCleanup", onCleanup, nullptr, nullptr},
    {"com.vexo33.shaltor.ota", "otaSplashError", onError, nullptr, nullptr},
    {"com.vexo33.shaltor.ota", "otaSplashSuccess", onSuccess, nullptr, nullptr},
};
int sipcCallbackNum = 5;
ShaltorX11Callback x11Callback = {ExposureMask, repaint};
ShaltorZelmHandler zelmCallback = answer;

int init(ShaltorModule* module, void** data) {
    // Zeroed memory gives state 0, the progress kind and null pointers, which the later checks
    // rely on.
    auto* ctx = static_cast<OtaContext*>(calloc(1, sizeof(OtaContext)));
    if (!ctx) return 12;
    shaltor_image_get_window(module, &ctx->window, "shaltor_ota", SHALTOR_WINDOW_DIALOG, 255);
    ctx->win_surface = cairo_xlib_surface_create(
        shaltor_image_screendisplay(), ctx->window, shaltor_image_screenvisual(),
        shaltor_image_screenwidth(), shaltor_image_screenheight());
    ctx->ota_cr = cairo_create(ctx->win_surface);
    *data = ctx;
    return 0;
}

int deinit(ShaltorModule* module, void* data) {
    OtaContext* ctx = ctxOf(data);
    if (!ctx) return 0;
    onCleanup(module, nullptr, ctx);
    // Replaces the source, so that ota_cr no longer refers to the last drawn surface.
    cairo_set_source_rgb(ctx->ota_cr, 0, 0, 0);
    cairo_destroy(ctx->ota_cr);
    cairo_surface_finish(ctx->win_surface);
    cairo_surface_destroy(ctx->win_surface);
    if (ctx->window) shaltor_image_window_destroy(module, ctx->window);
    free(ctx->errorCode);
    free(ctx);
    return 0;
}

// The three update screens as low-level images, drawn with the current translations.
int localizerCallback(ShaltorLocalizer* localizer) {
    // errorCode stays null here, so the failure image carries no code.
    OtaContext ctx{};
    ota_prepare_assets(&ctx);
    struct Screen {
        const char* name;
        int kind;
        int percentage;
        bool progress;
    } screens[] = {{"update_initial", OTA_KIND_PROGRESS, 0, false},
                   {"update_success", OTA_KIND_SUCCESS, 100, true},
                   {"update_failure", OTA_KIND_FAILURE, 100, true}};
    for (const Screen& s : screens) {
        cairo_t* cr = nullptr;
        // A screen that cannot be started is skipped and the others are still drawn.
        if (shaltor_localizer_image_start(localizer, &cr) != 0) continue;
        ctx.ota_cr = cr;
        ctx.kind = s.kind;
        ctx.percentage = s.percentage;
        ota_render_background(&ctx);
        if (s.progress) ota_render_progress(&ctx);
        shaltor_localizer_image_end(localizer, cr, s.name);
    }
    ota_free_assets(&ctx);
    return 0;
}

}  // extern "C"
