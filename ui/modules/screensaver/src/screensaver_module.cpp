// The screensaver module: entry points, its bus handlers (map, blank, unmap, profile switch),
// repaint on Expose and the introspection answers.
#include <cjson/cJSON.h>
#include <errno.h>
#include <libintl.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <cairo-xlib.h>
#include <sipc.h>
#include <winhints.h>

#include "screensaver_internal.h"

namespace {

// Connects the screensaver to its surroundings: power, household and test events arrive through
// sipcCallbacks, X events through x11Callback, and both reach typed functions that work on one
// screensaver_ctx. init creates that context and shows a screen straight away unless the device is
// reported active. For a hidden window, map_generic has prerender fill ss_cr and then brings the
// window up; the Expose repaint paints the picture again and draws a pending cover. unmap resets
// mapped and screen_type, so the next map event prepares a new picture, and deinit unmaps before
// it releases the context.
const char kService[] = "com.vexo33.screensaver";

// A signal ends nanosleep early with EINTR, and the loop then sleeps for the time left. 800 ms
// become 0 s and 800000000 ns, which keeps the nanoseconds below one second as nanosleep requires.
void sleepMillis(long ms) {
    timespec want{ms / 1000, (ms % 1000) * 1000000L}, left{};
    while (nanosleep(&want, &left) != 0 && errno == EINTR) want = left;
}

// Just logs; the callers carry on with a surface in an error state. A null surface is accepted.
void warnSurface(screensaver_ctx* ctx, const char* function) {
    if (!ctx->win_surface) return;
    cairo_status_t st = cairo_surface_status(ctx->win_surface);
    if (st != CAIRO_STATUS_SUCCESS)
        sh_warn("%s:CAIRO_WARNING:sts=%d:%s", function, st, cairo_status_to_string(st));
}

// Sends "unmap_screensaver" and then "nonDtcpScreensaverOut" through a short-lived handle.
void announceUnmap() {
    SipcHandleStruct* handle = SipcOpen(kService);
    if (!handle) {
        sh_error(
            "screensaver:Sending Unmap-screensaver event failed:reason=couldNotOpenSipcHandle:");
        return;
    }
    // The second event is sent only if the first one went out. Both outcomes reach SipcClose
    // below.
    if (SipcCreateAndSendEvent(handle, "unmap_screensaver") != 0) {
        sh_error(
            "screensaver:Sending Unmap-screensaver event failed:reason=couldNotSendSipcEvent:");
    } else {
        SipcStatus sts = SipcCreateAndSendEvent(handle, "nonDtcpScreensaverOut");
        if (sts != 0)
            sh_error(
                "screensaver:Sending NonDtcpScreensaverOut event failed:reason="
                "couldNotSendSipcEvent FailedReason:%d:",
                static_cast<int>(sts));
    }
    SipcClose(handle);
}

// This and the next four functions adapt the callback signature: data is taken to be the context
// that init hands out through slot.
int sipcMap(ShaltorModule* module, ShaltorSipcEvent* event, void* data) {
    return module_screensaver_map_screensaver(module, event, static_cast<screensaver_ctx*>(data));
}
int sipcBlank(ShaltorModule* module, ShaltorSipcEvent* event, void* data) {
    return module_screensaver_map_blank(module, event, static_cast<screensaver_ctx*>(data));
}
int sipcUnmap(ShaltorModule* module, ShaltorSipcEvent* event, void* data) {
    return module_screensaver_unmap(module, event, static_cast<screensaver_ctx*>(data));
}
int sipcProfile(ShaltorModule* module, ShaltorSipcEvent* event, void* data) {
    return module_screensaver_profile_switch(module, event, static_cast<screensaver_ctx*>(data));
}
int x11Repaint(ShaltorModule* module, XEvent* event, void* data) {
    return module_screensaver_repaint(module, event, static_cast<screensaver_ctx*>(data));
}

}  // namespace

// Handles three cases: a hidden window gets a new picture and is brought up, a visible one of the
// same type is repainted, and a visible one of another type gets a new picture in place. If
// prerender fails for a hidden window, mapped stays 0 and the next event tries again.
int module_screensaver_map_generic(ShaltorModule* module, screensaver_ctx* ctx, int type) {
    warnSurface(ctx, __func__);
    if (!ctx->mapped) {
        int err = module_screensaver_prerender(module, ctx, type);
        if (err) {
            sh_error("screensaver:PRERENDER_FAILED:err=%d,type=%d:%s", err, type, strerror(err));
            return err;
        }
        shaltor_image_window_bringup(module, ctx->window);
        ctx->mapped = 1;
        return 0;
    }
    if (type == ctx->screen_type) {
        // ss_cr still has the last picture as its source, so this repaints it without prerender,
        // and the rotation of default images does not move on.
        cairo_paint(ctx->ss_cr);
        cairo_surface_flush(ctx->win_surface);
        return 0;
    }
    int err = module_screensaver_prerender(module, ctx, type);
    if (err) {
        sh_error("screensaver:PRERENDER_FAILED:err=%d,type=%d:%s", err, type, strerror(err));
        return err;
    }
    cairo_paint(ctx->ss_cr);
    cairo_surface_flush(ctx->win_surface);
    return 0;
}

// An integer parameter of 6 selects the blank screen; another value, another parameter type or a
// null event selects the screensaver. The label is set before mapping, to match the chosen screen.
int module_screensaver_map_screensaver(ShaltorModule* module, ShaltorSipcEvent* event,
                                       screensaver_ctx* ctx) {
    if (!module || !ctx) return SH_BAD_ARGS("(ctx != NULL)");
    if (event && event->param_type == SHALTOR_PARAM_INT && event->param.i == 6) {
        module_screensaver_set_last_widget_label(ctx, gettext("screenoff.asr.message"));
        return module_screensaver_map_generic(module, ctx, SCREENSAVER_TYPE_BLANK);
    }
    module_screensaver_set_last_widget_label(ctx, gettext("screensaver.asr.message"));
    return module_screensaver_map_generic(module, ctx, SCREENSAVER_TYPE_SCREENSAVER);
}

int module_screensaver_map_blank(ShaltorModule* module, ShaltorSipcEvent*, screensaver_ctx* ctx) {
    if (!module || !ctx) return SH_BAD_ARGS("(ctx != NULL)");
    return module_screensaver_map_generic(module, ctx, SCREENSAVER_TYPE_BLANK);
}

// The window is taken down only if it was mapped, but the events go out in either case. The event
// argument is unused, which lets deinit pass null.
int module_screensaver_unmap(ShaltorModule* module, ShaltorSipcEvent*, screensaver_ctx* ctx) {
    if (!module || !ctx) return SH_BAD_ARGS("(ctx != NULL)");
    if (ctx->mapped) shaltor_image_window_teardown(module, ctx->window);
    ctx->mapped = 0;
    ctx->screen_type = SCREENSAVER_TYPE_NONE;
    announceUnmap();
    return 0;
}

// Stores the role without redrawing, so it takes effect with the next default picture. An unknown
// role text gives 2, and the next screensaver prerender then asks the bus.
int module_screensaver_profile_switch(ShaltorModule*, ShaltorSipcEvent* event,
                                      screensaver_ctx* ctx) {
    if (!ctx) return SH_BAD_ARGS("(ctx != NULL)");
    if (!event || event->param_type != SHALTOR_PARAM_STRING) {
        sh_error("screensaver:Screensaver Profile Switch Failed:reason=profileRole Param Invalid:");
        return 22;
    }
    ctx->profile_role = module_screensaver_role_of(event->param.s);
    return 0;
}

int module_screensaver_repaint(ShaltorModule* module, XEvent* event, screensaver_ctx* ctx) {
    if (!module || !event || !ctx) return SH_BAD_ARGS("(ctx != NULL)");
    if (!ctx->mapped) {
        // An X event for a window that should be hidden takes it down again instead of painting.
        shaltor_image_window_teardown(module, ctx->window);
        sh_debug("screensaver:XEVENT_WHEN_UNMAPPED:type=%d:exiting repaint", event->type);
        return 0;
    }
    if (event->type != Expose) {
        sh_warn("screensaver:UNHANDLED_X11_EVENT:type=%d:", event->type);
        return 38;
    }
    // More Expose events follow while count is above 0; painting waits for the last one.
    if (event->xexpose.count > 0) return 0;
    warnSurface(ctx, __func__);
    if (!ctx->ss_cr) {
        sh_error("%s:DOES_NOT_EXIST:object=%s:", __func__, "ctx->ss_cr");
        return 0;
    }
    cairo_paint(ctx->ss_cr);
    // Flushed before the wait below, so that the white page is on the screen while the cover is
    // held back.
    cairo_surface_flush(ctx->win_surface);
    if (ctx->bookcover_pending) {
        sh_info("screensaver:screensaver:repaint:sleeping for %ld milliseconds", 800L);
        // Blocks this handler for the whole wait.
        sleepMillis(800);
        win_mgr_utils_create_flash_trigger(shaltor_image_screendisplay(), ctx->window, 0, 9, 2000,
                                           200, 0, 0, 0, 0);
        int err = module_screensaver_renderBookCover(ctx->bookMeta, ctx);
        if (err) {
            sh_error("screensaver:PRERENDER_FAILED:err=%d:%s", err, strerror(err));
            // A cover that could not be drawn is replaced by a default picture, so the white page
            // does not stay.
            module_screensaver_renderDefaultScreenSaver(ctx);
        }
        cairo_surface_flush(ctx->win_surface);
        // Cleared after success and failure alike, so later Expose events repaint the result
        // without waiting again. bookMeta stays with the context.
        ctx->bookcover_pending = 0;
    }
    return 0;
}

extern "C" {

// Several senders share the same handlers. The length is repeated in sipcCallbackNum, so both
// change together.
ShaltorSipcCallback sipcCallbacks[10] = {
    {"com.vexo33.powerd", "goingToScreenSaver", sipcMap, nullptr, nullptr},
    {"com.vexo33.powerd", "userShutdown", sipcBlank, nullptr, nullptr},
    {"com.vexo33.powerd", "outOfScreenSaver", sipcUnmap, nullptr, nullptr},
    {"com.vexo33.powerd", "outOfShutdown", sipcUnmap, nullptr, nullptr},
    {"com.vexo33.hal.screensaver", "goingToScreenSaver", sipcMap, nullptr, nullptr},
    {"com.vexo33.household", "profileGoingToSwitch", sipcProfile, nullptr, nullptr},
    {"com.vexo33.test.shaltor", "goingToScreenSaver", sipcMap, nullptr, nullptr},
    {"com.vexo33.test.shaltor", "outOfScreenSaver", sipcUnmap, nullptr, nullptr},
    {"com.vexo33.test.shaltor", "userShutdown", sipcBlank, nullptr, nullptr},
    {"com.vexo33.test.shaltor", "outOfShutdown", sipcUnmap, nullptr, nullptr},
};
int sipcCallbackNum = 10;
ShaltorX11Callback x11Callback = {ExposureMask, x11Repaint};
ShaltorZelmHandler zelmCallback = module_screensaver_widgets_handler;

int init(ShaltorModule* module, void** slot) {
    auto* ctx = static_cast<screensaver_ctx*>(calloc(1, sizeof(screensaver_ctx)));
    if (!ctx) return 12;
    // calloc has set the role to 0, which means adult; 2 marks it as not yet known.
    ctx->profile_role = 2;
    *slot = ctx;
    shaltor_image_get_window(module, &ctx->window, "shaltor_screensaver", 0, -1);
    ctx->win_surface = cairo_xlib_surface_create(
        shaltor_image_screendisplay(), ctx->window, shaltor_image_screenvisual(),
        shaltor_image_screenwidth(), shaltor_image_screenheight());
    ctx->ss_cr = cairo_create(ctx->win_surface);
    module_screensaver_free_widgets(ctx);
    module_screensaver_add_widget(ctx, "screensaver", "screensaver",
                                  gettext("screensaver.asr.message"));
    SipcHandleStruct* handle = SipcOpen(kService);
    if (!handle) {
        // Without the bus the state cannot be asked, so init succeeds with nothing mapped and
        // waits for events.
        sh_warn("screensaver:SIPC_OPEN_FAILED:sipcSts=%d,service=%s:%s", 0, kService, "open");
        return 0;
    }
    char* state = nullptr;
    SipcStatus sts = SipcGetStringProperty(handle, "com.vexo33.powerd", "state", &state);
    if (sts != 0)
        sh_warn("screensaver:SIPC_GET_PROP_FAILED:sipcSts=%d,service=%s:%s", static_cast<int>(sts),
                "com.vexo33.powerd", SipcGetErrorString(sts));
    SipcClose(handle);
    // A failed query or a null state counts as not active, so the screensaver is then shown. The
    // comparison must come before state is freed.
    bool active = sts == 0 && state && strcmp(state, "active") == 0;
    SipcFreeString(state);
    if (!active) {
        // Stands in for the power event that was sent before this module listened; its parameter 1
        // differs from 6 and so selects the screensaver, not the blank screen.
        ShaltorSipcEvent ev{const_cast<char*>("goingToScreenSaver"),
                            const_cast<char*>("com.vexo33.powerd"),
                            SHALTOR_PARAM_INT,
                            {1}};
        module_screensaver_map_screensaver(module, &ev, ctx);
    }
    return 0;
}

int deinit(ShaltorModule* module, void* data) {
    auto* ctx = static_cast<screensaver_ctx*>(data);
    if (!ctx) return 0;
    // Comes first because it still needs the window and the context. An error is logged and
    // returned, but the release below goes on.
    int err = module_screensaver_unmap(module, nullptr, ctx);
    if (err) sh_error("screensaver:UNMAP_FAILED:err=%d:%s", err, strerror(err));
    if (ctx->window) shaltor_image_window_destroy(module, ctx->window);
    if (ctx->ss_cr) {
        cairo_set_source_rgb(ctx->ss_cr, 0, 0, 0);  // lets go of the last picture first
        cairo_destroy(ctx->ss_cr);
    }
    if (ctx->win_surface) {
        cairo_surface_finish(ctx->win_surface);
        cairo_surface_destroy(ctx->win_surface);
    }
    module_screensaver_free_widgets(ctx);
    module_screensaver_free_book_info(ctx->bookMeta);
    free(ctx);
    return err;
}

}  // extern "C"
