// The update screens' assets and drawing: background with header and status text, progress
// bar and the success or failure overlay.
#include <string.h>

#include <initializer_list>

#include <modcommon.h>
#include <shaltor_log.h>

#include "ota_internal.h"

namespace {

// Loads the pictures, text layers and progress bar of the update screens and composes them on the
// context's ota_cr. ota_prepare_assets fills the context, both render functions call it again
// while the background or the bar is absent, and ota_free_assets empties it so that the cycle can
// restart. The background and status text go first and ota_render_progress puts the bar and
// overlay on top, so callers keep that order. Flushing the window surface is left to the caller.
OtaImage loadImage(const char* name, const char* type) {
    OtaImage img{modcommon_load_asset("ota", name, type), 0, 0};
    if (img.surface) {
        img.width = cairo_image_surface_get_width(img.surface);
        img.height = cairo_image_surface_get_height(img.surface);
    }
    return img;
}

// Also clears the record, so a second call finds no surface and ota_prepare_assets loads the
// picture again.
void freeImage(OtaImage* img) {
    if (img->surface) cairo_surface_destroy(img->surface);
    *img = OtaImage{};
}

// Draws the header and one status text on a fresh layer; 0 or the logged failure.
int textLayer(cairo_t** layer, const char* text, const char* screen) {
    *layer = modcommon_text_layer();
    int err =
        shaltor_image_gettext_draw_defaults(*layer, 1, 1, nullptr, "ota.update.header", nullptr);
    if (err) {
        sh_error("ota:DRAW_HEADER_FAILED:err=%d,screen=%s:%s", err, screen, strerror(err));
        return err;
    }
    err = shaltor_image_gettext_draw_defaults(*layer, 0, 1, nullptr, text, nullptr);
    if (err) sh_error("ota:DRAW_TEXT_FAILED:err=%d,screen=%s:%s", err, screen, strerror(err));
    return err;
}

// The rectangle stays in the context because the bar itself takes just width bar[2] and height
// bar[3], while ota_render_progress needs the position in bar[0] and bar[1].
int createBar(OtaContext* ctx) {
    int err = modcommon_progress_rect("ota", ctx->bar, &ctx->border);
    if (err) return err;
    err = shaltor_image_progressbar_init(&ctx->progress, ctx->bar[2], ctx->bar[3], ctx->border, 0);
    if (err)
        sh_error("ota:PROGRESS_INIT_FAILED:err=%d,height=%d,width=%d,border=%d:%s", err,
                 ctx->bar[3], ctx->bar[2], ctx->border, strerror(err));
    return err;
}

// The layer is copied from the origin, as its texts are already placed for the screen. A null
// layer is skipped.
void paintLayer(cairo_t* target, cairo_t* layer) {
    if (!layer) return;
    cairo_set_source_surface(target, cairo_get_target(layer), 0, 0);
    cairo_paint(target);
}

// Overlays and text layers may be missing without forcing another preparation.
bool ready(const OtaContext* ctx) {
    return ctx->background.surface && ctx->progress;
}

}  // namespace

// Can be called repeatedly: loaded images and an existing bar are kept, while the text layers are
// redrawn. A missing image does not show in the result; a non-zero value comes from a text layer
// or the bar.
int ota_prepare_assets(OtaContext* ctx) {
    if (!ctx->background.surface) ctx->background = loadImage("default", "bg");
    if (!ctx->success.surface) ctx->success = loadImage("success", "ov");
    if (!ctx->failure.surface) ctx->failure = loadImage("failure", "ov");
    struct Layer {
        cairo_t** slot;
        const char* text;
        const char* screen;
    } layers[] = {{&ctx->progressText, "ota.update.initial", "progress"},
                  {&ctx->successText, "ota.update.success", "success"},
                  {&ctx->failureText, "ota.update.failed", "error"}};
    for (const Layer& l : layers) {
        // The old layer has to go before textLayer overwrites the slot, or it would leak.
        modcommon_destroy_context(*l.slot);
        int err = textLayer(l.slot, l.text, l.screen);
        // Leaves before a missing bar is created, so ready stays false and the next drawing tries
        // again.
        if (err) return err;
    }
    return ctx->progress ? 0 : createBar(ctx);
}

// Pointers are cleared after release, so a cleanup event followed by deinit frees nothing twice.
void ota_free_assets(OtaContext* ctx) {
    if (ctx->progress) shaltor_image_progressbar_destroy(ctx->progress);
    ctx->progress = nullptr;
    freeImage(&ctx->background);
    freeImage(&ctx->success);
    freeImage(&ctx->failure);
    for (cairo_t** layer : {&ctx->successText, &ctx->failureText, &ctx->progressText}) {
        modcommon_destroy_context(*layer);
        *layer = nullptr;
    }
}

void ota_render_background(OtaContext* ctx) {
    // The result is not needed: the assets are checked before use, so a partial set gives a
    // partial screen.
    if (!ready(ctx)) ota_prepare_assets(ctx);
    cairo_t* cr = ctx->ota_cr;
    if (ctx->background.surface) {
        // Centres the picture: 1000 pixels on a 1072 pixel wide screen start at (1072 - 1000) / 2
        // = 36.
        cairo_set_source_surface(cr, ctx->background.surface,
                                 (shaltor_image_screenwidth() - ctx->background.width) / 2,
                                 (shaltor_image_screenheight() - ctx->background.height) / 2);
        cairo_paint(cr);
    }
    if (ctx->kind == OTA_KIND_PROGRESS) {
        paintLayer(cr, ctx->progressText);
    } else if (ctx->kind == OTA_KIND_SUCCESS) {
        paintLayer(cr, ctx->successText);
    } else {
        // The code goes on a copy of the failure texts, so a later failure without a code
        // shows none.
        cairo_t* layer = modcommon_text_layer();
        paintLayer(layer, ctx->failureText);
        // paintLayer left the failure texts as the source, so the colour must be set again before
        // the code is written.
        cairo_set_source_rgba(layer, 0, 0, 0, 1);
        if (ctx->errorCode) {
            int err = shaltor_image_gettext_draw_defaults(
                layer, 1, 0, nullptr, "ota.update.errorcode %s", ctx->errorCode, nullptr);
            if (err) sh_warn("ota:RENDER_ERROR_CODE_FAILED:err=%d:%s", err, strerror(err));
        }
        paintLayer(cr, layer);
        modcommon_destroy_context(layer);
    }
}

void ota_render_progress(OtaContext* ctx) {
    if (!ready(ctx)) ota_prepare_assets(ctx);
    int y = 0;
    // Read before drawing starts, so without the offset neither the bar nor the overlay is
    // painted.
    int err = modcommon_points_value("ota.overlay.y_off", &y);
    if (err) {
        sh_error("ota:GET_OVERLAY_OFFSET_FAILED:err=%d:%s", err, strerror(err));
        return;
    }
    cairo_t* cr = ctx->ota_cr;
    if (ctx->progress) {
        shaltor_image_progressbar_update(ctx->progress, ctx->percentage);
        cairo_set_source_surface(cr, shaltor_image_progressbar_get_surface(ctx->progress),
                                 ctx->bar[0], ctx->bar[1]);
        cairo_paint(cr);
    }
    // The progress kind has no overlay. The others are painted after the bar and so lie above it.
    const OtaImage* overlay = ctx->kind == OTA_KIND_SUCCESS   ? &ctx->success
                              : ctx->kind == OTA_KIND_FAILURE ? &ctx->failure
                                                              : nullptr;
    if (overlay && overlay->surface) {
        cairo_set_source_surface(cr, overlay->surface,
                                 (shaltor_image_screenwidth() - overlay->width) / 2, y);
        cairo_paint(cr);
    }
}
