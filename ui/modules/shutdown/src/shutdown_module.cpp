// The shutdown module: shows a chosen screen on request, paints it on exposure, holds the
// display still and reports "showScreenDone"; hides on request; localized reboot and repair
// images; the introspection answer.
#include <libintl.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <cairo-xlib.h>
#include <errno.h>

#include <modcommon.h>
#include <shaltor_log.h>

#include "shutdown_internal.h"

namespace {

const char kShutdownService[] = "com.vexo33.shaltor.shutdown";

ShutdownContext* shutdownCtx(void* data) {
    return static_cast<ShutdownContext*>(data);
}

void holdSeconds(int seconds) {
    timespec want{seconds, 0}, left{};
    while (nanosleep(&want, &left) != 0 && errno == EINTR) want = left;
}

int showScreen(ShaltorModule* module, const char* name, ShutdownContext* ctx) {
    if (!module) return SH_BAD_ARGS_IN("module_shutdown_map_generic", "(module != NULL)");
    if (!name) return SH_BAD_ARGS_IN("module_shutdown_map_generic", "(screenName != NULL)");
    if (!ctx) return SH_BAD_ARGS_IN("module_shutdown_map_generic", "(ctx != NULL)");
    if (ctx->cr) {
        sh_error("shutdown:CLIP_REGION_EXISTS::cleanup is required");
        return 22;
    }
    if (!ctx->window)
        shaltor_image_get_window(module, &ctx->window, "shaltor_shutdown",
                                 SHALTOR_WINDOW_SCREENSAVER, -1);
    const ShutdownScreen* found = nullptr;
    for (const ShutdownScreen& s : kShutdownScreens)
        if (strcmp(s.name, name) == 0) found = &s;
    if (!found) {
        sh_error("%s:DOES_NOT_EXIST:object=%s:", "module_shutdown_select_screen",
                 "ctx->selected_screen");
        sh_error("shutdown:SELECT_SCREEN_FAILED:err=%d,screen=%s:%s", 2, name, strerror(2));
        return 2;
    }
    ctx->selected = found;
    shaltor_image_window_bringup(module, ctx->window);
    ctx->state = 1;
    return 0;
}

int hideScreen(ShaltorModule* module, ShutdownContext* ctx, bool reallyUnmap) {
    if (!module) return SH_BAD_ARGS_IN("module_shutdown_unmap", "(module != NULL)");
    if (!ctx) return SH_BAD_ARGS_IN("module_shutdown_unmap", "(ctx != NULL)");
    Display* d = shaltor_image_screendisplay();
    if (reallyUnmap && ctx->selected && strcmp(ctx->selected->name, "fontupdate") != 0) {
        shaltor_image_set_fbdev_mode(1);
        if (d && ctx->grabbed) XUngrabServer(d);
        ctx->grabbed = 0;
    }
    if (ctx->cr) cairo_destroy(ctx->cr);
    if (ctx->surface) {
        cairo_surface_finish(ctx->surface);
        cairo_surface_destroy(ctx->surface);
    }
    ctx->cr = nullptr;
    ctx->surface = nullptr;
    if (ctx->window) {
        shaltor_image_window_teardown(module, ctx->window);
        shaltor_image_window_destroy(module, ctx->window);
        ctx->window = 0;
    }
    if (d) XFlush(d);
    ctx->state = 0;
    return 0;
}

int onShowScreen(ShaltorModule* module, ShaltorSipcEvent* ev, void* data) {
    if (!ev) return SH_BAD_ARGS_IN("module_shutdown_map", "(event != NULL)"), 0;
    if (ev->param_type != SHALTOR_PARAM_STRING) {
        sh_warn("shutdown:INVALID_SIPC_PARAM:type=%d,expected=%d:", ev->param_type,
                SHALTOR_PARAM_STRING);
        return 0;
    }
    showScreen(module, ev->param.s, shutdownCtx(data));
    return 0;
}

int onBattLevelCrit(ShaltorModule* module, ShaltorSipcEvent*, void* data) {
    showScreen(module, "critbatt", shutdownCtx(data));
    return 0;
}

int onHideScreen(ShaltorModule* module, ShaltorSipcEvent* ev, void* data) {
    if (!module) return SH_BAD_ARGS_IN("module_shutdown_unmap_cb", "(module != NULL)");
    if (!ev) return SH_BAD_ARGS_IN("module_shutdown_unmap_cb", "(event != NULL)");
    if (!data) return SH_BAD_ARGS_IN("module_shutdown_unmap_cb", "(userData != NULL)");
    bool really = ev->param_type == SHALTOR_PARAM_STRING && strcmp(ev->param.s, "reallyUnmap") == 0;
    return hideScreen(module, shutdownCtx(data), really);
}

int repaint(ShaltorModule* module, XEvent* xev, void* data) {
    if (!module) return SH_BAD_ARGS_IN("module_shutdown_repaint", "(module != NULL)");
    if (!xev) return SH_BAD_ARGS_IN("module_shutdown_repaint", "(xev != NULL)");
    if (!data) return SH_BAD_ARGS_IN("module_shutdown_repaint", "(userData != NULL)");
    ShutdownContext* ctx = shutdownCtx(data);
    if (ctx->state == 0) {
        sh_debug("shutdown:XEVENT_WHEN_UNMAPPED:type=%d:exiting repaint", xev->type);
        return 0;
    }
    if (xev->type != Expose || xev->xexpose.count != 0) return 0;
    if (!ctx->selected) {
        sh_error("%s:DOES_NOT_EXIST:object=%s:", "module_shutdown_repaint", "ctx->selected_screen");
        return 22;
    }
    Display* d = shaltor_image_screendisplay();
    if (!ctx->cr) {
        ctx->surface =
            cairo_xlib_surface_create(d, ctx->window, shaltor_image_screenvisual(),
                                      shaltor_image_screenwidth(), shaltor_image_screenheight());
        ctx->cr = cairo_create(ctx->surface);
    }
    int err = ctx->selected->paint(ctx->cr);
    if (err) return err;
    cairo_surface_flush(ctx->surface);
    XFlush(d);
    XSync(d, False);
    if (strcmp(ctx->selected->name, "fontupdate") != 0) {
        XGrabServer(d);
        ctx->grabbed = 1;
        holdSeconds(strcmp(ctx->selected->name, "reboot") == 0 ? 3 : 10);
        shaltor_image_set_fbdev_mode(0);
    }
    if (ctx->handle) {
        SipcStatus sts = SipcCreateAndSendEvent(ctx->handle, "showScreenDone");
        if (sts != 0)
            sh_error("shutdown:SIPC_SEND_EVENT_FAILED:sipc_sts=%d,source=%s,event=%s:%s",
                     static_cast<int>(sts), kShutdownService, "showScreenDone",
                     SipcGetErrorString(sts));
    }
    ctx->state = 2;
    return 0;
}

char* answer(ShaltorModule* module, ShaltorZelmRequest* rq, ShaltorConf*) {
    if (!module || !rq || rq->mode < 0 || rq->mode > 2) return nullptr;
    ShutdownContext* ctx = shutdownCtx(module->data);
    bool font = ctx && ctx->selected && strcmp(ctx->selected->name, "fontupdate") == 0;
    return modcommon_label_answer(
        "shutdown", gettext(font ? "shutdown.asr.fontupdatemessage" : "shutdown.asr.message"), rq);
}

}  // namespace

extern "C" {

ShaltorSipcCallback sipcCallbacks[5] = {
    {"com.vexo33.hal.shutdown", "showScreen", onShowScreen, nullptr, nullptr},
    {"com.vexo33.hal.shutdown", "hideScreen", onHideScreen, nullptr, nullptr},
    {"com.vexo33.packinstall", "showScreen", onShowScreen, nullptr, nullptr},
    {"com.vexo33.packinstall", "hideScreen", onHideScreen, nullptr, nullptr},
    {"com.vexo33.powerd", "battLevelCrit", onBattLevelCrit, nullptr, nullptr},
};
int sipcCallbackNum = 5;
ShaltorX11Callback x11Callback = {ExposureMask, repaint};
ShaltorZelmHandler zelmCallback = answer;

int init(ShaltorModule*, void** data) {
    auto* ctx = static_cast<ShutdownContext*>(calloc(1, sizeof(ShutdownContext)));
    if (!ctx) return 12;
    SipcStatus sts = 0;
    ctx->handle = SipcOpenEx(kShutdownService, &sts);
    if (!ctx->handle)
        sh_error("shutdown:INIT_SIPC_FAILED:sipc_sts=%d,service=%s:%s", static_cast<int>(sts),
                 kShutdownService, SipcGetErrorString(sts));
    *data = ctx;
    return 0;
}

int deinit(ShaltorModule* module, void* data) {
    ShutdownContext* ctx = shutdownCtx(data);
    if (!ctx) return 0;
    int rc = hideScreen(module, ctx, false);
    if (rc == 0 && ctx->handle) SipcClose(ctx->handle);
    free(ctx);
    return rc;
}

int localizerCallback(ShaltorLocalizer* conf) {
    if (!conf) return SH_BAD_ARGS_IN("localizerCallback", "(conf != NULL)");
    int result = 0;
    for (const ShutdownScreen& image : kShutdownLocalized) {
        cairo_t* cr = nullptr;
        int err = shaltor_localizer_image_start(conf, &cr);
        if (err) {
            sh_error("shutdown:START_FAILED:err=%d,image=%s:%s", err, image.name, strerror(err));
            result = err;
            continue;
        }
        err = image.paint(cr);
        if (err) {
            sh_error("shutdown:RENDER_FAILED:err=%d,image=%s:%s", err, image.name, strerror(err));
            shaltor_localizer_image_bail(conf, cr);
            result = err;
            continue;
        }
        err = shaltor_localizer_image_end(conf, cr, image.name);
        if (err) sh_error("shutdown:END_FAILED:err=%d,image=%s:%s", err, image.name, strerror(err));
    }
    return result;
}

}  // extern "C"
