// The sponsored screensaver as a screen module: entry points, the power service's events, the
// active layer with its taps and swipes, rotation, the module's properties and introspection.
#include <libintl.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <cstdint>
#include <string>

#include <modcommon.h>
#include <shaltor_log.h>
#include <winhints.h>

#include "adscreensaver.h"

extern "C" {
unsigned char g_is_screensaver_blank = 0;
}

namespace {

const char kOwnService[] = "com.vexo33.shaltor.sponsoredsaver";

adscreensaver_ctx* adCtx(void* data) {
    return static_cast<adscreensaver_ctx*>(data);
}

// What the two property getters answer. They run on the messaging thread and read these alone,
// without a lock: the main thread publishes them from the context when an entry point returns,
// so a getter never touches buttons or an offer being replaced or freed, and never waits for an
// entry point that waits for the messaging thread (opening or closing a handle does).
constexpr int64_t kNoCentre = INT64_MIN;  // no centre: a centre of bounded rectangles never is
std::atomic<int> g_servedShowing{0};
std::atomic<int64_t> g_servedCentre{kNoCentre};

int64_t packCentre(int32_t x, int32_t y) {
    return static_cast<int64_t>(x) * (int64_t{1} << 32) + static_cast<uint32_t>(y);
}

// The centre "activeButtonCoordinate" gives, kNoCentre while it gives none.
int64_t buttonCentre(const adscreensaver_ctx* ctx) {
    if (!ctx->active_state) return kNoCentre;
    adscreensaver_rect r{};
    if (ctx->button_count > 1 && ctx->buttons[1].enabled && ctx->buttons[1].image_loaded)
        r = ctx->buttons[1].hotspot;
    else if (ctx->button_count == 0 && ctx->current_ad)
        r = ctx->current_ad->cta_rect;
    else
        return kNoCentre;
    return packCentre(r.x + r.width / 2, r.y + r.height / 2);
}

void publish(const adscreensaver_ctx* ctx) {
    g_servedShowing.store(ctx && (ctx->state == 1 || ctx->state == 2) ? 1 : 0);
    g_servedCentre.store(ctx ? buttonCentre(ctx) : kNoCentre);
}

// Held by every entry point that may change what the getters answer; publishes it on return.
class Publishing {
  public:
    explicit Publishing(void* data) : ctx_(adCtx(data)) {}
    ~Publishing() {
        if (ctx_) publish(ctx_);
    }
    Publishing(const Publishing&) = delete;
    Publishing& operator=(const Publishing&) = delete;

  private:
    const adscreensaver_ctx* ctx_;
};

int intParam(const ShaltorSipcEvent* ev, bool* ok) {
    *ok = ev && ev->param_type == SHALTOR_PARAM_INT;
    if (!*ok)
        sh_warn("adscreensaver:INVALID_SIPC_PARAM:type=%d,expected=%d:", ev ? ev->param_type : -1,
                0);
    return *ok ? ev->param.i : 0;
}

int mapTrigger(const ShaltorSipcEvent* ev) {
    bool ok;
    int v = intParam(ev, &ok);
    if (!ok) return 9;
    switch (v) {
        case 1:
            return 9;
        case 2:
            return 1;
        case 3:
            return 3;
        case 4:
            return 5;
        default:
            return 0;
    }
}

int outTrigger(int v) {
    if (v == 1) return 1;
    if (v == 3 || v == 4 || v == 5) return 3;
    if (v == 6) return 5;
    return 0;
}

void sendEvent(adscreensaver_ctx* ctx, const char* name, const char* failLine) {
    if (!ctx->sipcHandle || SipcCreateAndSendEvent(ctx->sipcHandle, name) != 0)
        sh_warn("%s", failLine);
}

void module_adscreensaver_show(ShaltorModule* module, adscreensaver_ctx* ctx) {
    if (ctx->state == 0) ctx->bringing_up = 1;
    shaltor_image_window_bringup(module, ctx->window);
}

// Tells the screensaver service that the screensaver window went away.
void module_adscreensaver_notify_dismiss_screensaver() {
    SipcHandleStruct* h = SipcOpen("com.vexo33.screensaver");
    if (!h) {
        sh_error(
            "adscreensaver:Sending Unmap-screensaver event failed:reason=couldNotOpenSipcHandle:");
        return;
    }
    if (SipcCreateAndSendEvent(h, "unmap_screensaver") != 0)
        sh_error(
            "adscreensaver:Sending Unmap-screensaver event failed:reason=couldNotSendSipcEvent:");
    SipcClose(h);
}

void module_adscreensaver_clear(ShaltorModule* module, adscreensaver_ctx* ctx) {
    if (ctx->window) shaltor_image_window_teardown(module, ctx->window);
    module_adscreensaver_destroy_window_surface(ctx);
    module_adscreensaver_notify_dismiss_screensaver();
}

// Composes an offer the module owns from now on (freed when not adopted); the composition
// result, 1 without an offer.
int compose(ShaltorModule* module, adscreensaver_ctx* ctx, adscreensaver_ad* ad) {
    if (!ad) return 1;
    const int rc = module_adscreensaver_prerender(module, ctx, ad);
    if (rc != 0 && ctx->current_ad != ad) module_adscreensaver_free_offer(ad);
    return rc;
}

int composePeeked(ShaltorModule* module, adscreensaver_ctx* ctx) {
    return compose(module, ctx, module_adscreensaver_nextad(ctx, 1));
}

void recomposeCurrent(ShaltorModule* module, adscreensaver_ctx* ctx) {
    if (ctx->current_ad) module_adscreensaver_prerender(module, ctx, ctx->current_ad);
}

const char* adId(const adscreensaver_ctx* ctx) {
    return ctx->current_ad ? ctx->current_ad->ad_id : nullptr;
}

void endImpression(adscreensaver_ctx* ctx, int trigger) {
    if (adId(ctx))
        module_adscreensaver_impression_end(ctx, adId(ctx), ctx->active_state ? 5 : 0, trigger);
}

int module_adscreensaver_control_active_layer(ShaltorModule* module, adscreensaver_ctx* ctx,
                                              int raise, int leaving);

void failRaise(ShaltorModule* module, adscreensaver_ctx* ctx) {
    sh_warn("adscreensaver:UNMAP_FAILED::raiseActive event failed");
    module_adscreensaver_clear(module, ctx);
    module_adscreensaver_unload_adviewer(ctx);
    composePeeked(module, ctx);
    ctx->state = 0;
}

int module_adscreensaver_control_active_layer(ShaltorModule* module, adscreensaver_ctx* ctx,
                                              int raise, int leaving) {
    if (raise == 1) {
        if (ctx->bringing_up) {
            ctx->raise_pending = 1;
            ctx->active_state = 1;
            return 0;
        }
        if (!ctx->sipcHandle || SipcCreateAndSendEvent(ctx->sipcHandle, "raiseActive") != 0)
            sh_error("adscreensaver:CONTROL_ACTIVE_LAYER_FAILED:reason=sipcSendEventFailed:");
        shaltor_ss_change_type(module, &ctx->window, "shaltor_adscreensaver", 2,
                               module_adscreensaver_is_curated_offer(ctx) ? 11 : 1);
        module_adscreensaver_ensure_window_surface(ctx);
        int err = module_adscreensaver_render(ctx);
        if (err) {
            sh_error("adscreensaver:RENDER_FAILED:err=%d,string=%s:%s", err, "unlock",
                     strerror(err));
            return err;
        }
        ctx->raise_pending = 0;
        clock_gettime(CLOCK_REALTIME, &g_adscreensaver.active_start);
        clock_gettime(CLOCK_BOOTTIME, &g_adscreensaver.active_start_boot);
        ctx->active_state = 1;
        return 0;
    }
    if (raise == 0) {
        shaltor_ss_change_type(module, &ctx->window, "shaltor_adscreensaver", 0, 1);
        if (leaving)
            ctx->state = 0;
        else
            recomposeCurrent(module, ctx);
        module_adscreensaver_record_active_duration();
        ctx->active_state = 0;
        return 0;
    }
    sh_error("adscreensaver:CONTROL_ACTIVE_LAYER_FAILED:reason=invalidState:");
    return 22;
}

int module_adscreensaver_leave_screensaver(ShaltorModule* module, adscreensaver_ctx* ctx) {
    endImpression(ctx, 9);
    if (g_adscreensaver.adtcp) {
        module_adscreensaver_control_active_layer(module, ctx, 0, 1);
        module_adscreensaver_clear(module, ctx);
        module_adscreensaver_unload_adviewer(ctx);
    } else {
        module_adscreensaver_clear(module, ctx);
    }
    const int rc = composePeeked(module, ctx);
    ctx->state = 0;
    return rc;
}

int blankScreen(ShaltorModule* module, adscreensaver_ctx* ctx) {
    if (ctx->state == 1) {
        endImpression(ctx, 1);
        if (g_adscreensaver.adtcp) module_adscreensaver_control_active_layer(module, ctx, 0, 0);
        if (adscreensaver_ad* peeked = module_adscreensaver_nextad(ctx, 1)) {
            if (ctx->current_ad != peeked) module_adscreensaver_free_offer(ctx->current_ad);
            ctx->current_ad = peeked;
        }
        if (g_adscreensaver.adtcp) module_adscreensaver_unload_adviewer(ctx);
    } else {
        module_adscreensaver_show(module, ctx);
    }
    module_adscreensaver_ensure_window_surface(ctx);
    cairo_set_source_rgb(ctx->screensaver_cr, 1, 1, 1);
    cairo_paint(ctx->screensaver_cr);
    cairo_surface_flush(ctx->screensaver_surface);
    ctx->state = 2;
    return 0;
}

void leaveBlankScreen(ShaltorModule* module, adscreensaver_ctx* ctx) {
    module_adscreensaver_clear(module, ctx);
    recomposeCurrent(module, ctx);
    if (g_adscreensaver.adtcp) module_adscreensaver_unload_adviewer(ctx);
    ctx->state = 0;
}

void module_adscreensaver_dismissAd(ShaltorModule* module, adscreensaver_ctx* ctx, int reason) {
    if (reason == 101 && ctx->current_ad && adId(ctx) &&
        strcmp(ctx->current_ad->campaignDataType, "ad") == 0)
        module_adscreensaver_launch_adviewer(ctx, adId(ctx), 1);
    int trigger = reason == 101 ? 6 : reason == 100 ? 7 : 0;
    if (adId(ctx)) module_adscreensaver_impression_end(ctx, adId(ctx), 5, trigger);
    module_adscreensaver_control_active_layer(module, ctx, 0, 1);
    module_adscreensaver_clear(module, ctx);
    adscreensaver_ad* peeked = module_adscreensaver_nextad(ctx, 1);
    if (reason == 100) {
        module_adscreensaver_unload_adviewer(ctx);
        sendEvent(ctx, "dtcp_active_dismiss",
                  "adscreensaver:UNMAP_FAILED:reason=sipcSendEventFailed:");
    } else if (reason == 102) {
        sendEvent(ctx, "dtcp_active_generic_ad_click",
                  "adscreensaver:UNMAP_FAILED:reason=sipcSendEventFailed:");
    } else {
        sendEvent(ctx, "dtcp_active_cta", "adscreensaver:DISMISS:reason=sipcSendEventFailed:");
    }
    compose(module, ctx, peeked);
    ctx->state = 0;
}

bool inRect(const adscreensaver_rect& r, int x, int y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

void tap(ShaltorModule* module, adscreensaver_ctx* ctx, int x, int y) {
    if (y >= ctx->tap_limit) {
        module_adscreensaver_dismissAd(module, ctx, 100);
        return;
    }
    if (ctx->button_count) {
        const adscreensaver_button* hit = nullptr;
        for (uint32_t i = 0; i < ctx->button_count; ++i) {
            const adscreensaver_button& b = ctx->buttons[i];
            if (b.enabled && b.has_hotspot && inRect(b.hotspot, x, y)) hit = &b;
        }
        int rc = module_adscreensaver_notify_clicked_button(ctx, hit ? &hit->id : nullptr);
        if (rc == 0 && module_adscreensaver_is_curated_offer(ctx))
            module_adscreensaver_dismissAd(module, ctx, 101);
        return;
    }
    if (ctx->current_ad && inRect(ctx->current_ad->cta_rect, x, y))
        module_adscreensaver_dismissAd(module, ctx, 101);
}

// Handlers of the bus events.
int module_adscreensaver_map(ShaltorModule* module, ShaltorSipcEvent* ev, void* data) {
    Publishing publishing(data);
    adscreensaver_ctx* ctx = adCtx(data);
    if (!module || !ev || !ctx)
        return SH_BAD_ARGS_IN("module_adscreensaver_map", "(userData != NULL)");
    ctx->expose_paint = ctx->expose_paint_rotation = 1;
    if (ev->param_type == SHALTOR_PARAM_INT && ev->param.i == 6) {
        g_is_screensaver_blank = 1;
        return blankScreen(module, ctx);
    }
    int trigger = mapTrigger(ev);
    bool composed = true;
    int previous = ctx->state;
    adscreensaver_ad* next = nullptr;
    if (ctx->state == 1) {
        if (adId(ctx) && g_adscreensaver.adtcp && ctx->active_state) {
            module_adscreensaver_impression_end(ctx, adId(ctx), 5, trigger);
            module_adscreensaver_impression_start(ctx, adId(ctx), 0, trigger);
        }
        if (g_adscreensaver.adtcp && ctx->active_state)
            module_adscreensaver_control_active_layer(module, ctx, 0, 0);
    } else {
        next = module_adscreensaver_nextad(ctx, 0);
        bool prepared = ctx->window && ctx->screensaver_cr && !ctx->rerender;
        if (next && prepared && adId(ctx) && next->ad_id && strcmp(adId(ctx), next->ad_id) == 0) {
        } else if (next) {
            composed = module_adscreensaver_prerender(module, ctx, next) == 0;
            if (!prepared) ctx->rerender = 0;
        }
        if (adId(ctx)) {
            module_adscreensaver_impression_start(ctx, adId(ctx), 0, trigger);
            if (module_adscreensaver_is_curated_offer(ctx)) module_adscreensaver_qv_impression(ctx);
            module_adscreensaver_launch_adviewer(ctx, adId(ctx), 0);
        }
    }
    module_adscreensaver_show(module, ctx);
    if (next && next != ctx->current_ad) module_adscreensaver_free_offer(next);
    if (previous == 2 && ctx->screensaver_cr) cairo_paint(ctx->screensaver_cr);
    ctx->state = 1;
    if (ctx->sipcHandle) {
        SipcEventHandleStruct* shown = SipcNewEvent(ctx->sipcHandle, "dtcp_show_ad");
        SipcAddIntParam(shown, trigger);
        if (SipcSendEvent(ctx->sipcHandle, shown) != 0)
            sh_warn("adscreensaver:MAP_FAILED_NOTIFY_ADDISPLAY:reason=sipcSendEventFailed:");
        SipcEventFree(shown);
        if (composed) {
            SipcEventHandleStruct* change = SipcNewEvent(ctx->sipcHandle, "ad_shown");
            if (!change) {
                sh_warn("adscreensaver:Ad change event failed:reason=event err:");
            } else {
                SipcAddStringParam(change, adId(ctx) ? adId(ctx) : "");
                SipcAddIntParam(change, trigger);
                if (SipcSendEventWithoutLogging(ctx->sipcHandle, change) != 0)
                    sh_warn("adscreensaver:Ad change event failed:reason=sipcSendEventFailed:");
                SipcEventFree(change);
            }
        }
    }
    return 0;
}

int module_adscreensaver_oss_handler(ShaltorModule* module, ShaltorSipcEvent* ev, void* data) {
    Publishing publishing(data);
    adscreensaver_ctx* ctx = adCtx(data);
    if (!module || !ev || !ctx)
        return SH_BAD_ARGS_IN("module_adscreensaver_oss_handler", "(userData != NULL)");
    if (g_is_screensaver_blank) {
        leaveBlankScreen(module, ctx);
        g_is_screensaver_blank = 0;
        return 0;
    }
    if (ctx->state != 1) return 0;
    bool ok;
    int v = intParam(ev, &ok);
    bool drive = strcmp(ev->sipc_eventName, "driveModeStateChanged") == 0;
    if ((drive && ok && v == 3) || (drive && !ok) || (!drive && ok && v == 2)) {
        endImpression(ctx, drive && !ok ? 0 : 8);
        if (g_adscreensaver.adtcp) {
            module_adscreensaver_control_active_layer(module, ctx, 0, 1);
            module_adscreensaver_clear(module, ctx);
            module_adscreensaver_unload_adviewer(ctx);
        } else {
            module_adscreensaver_clear(module, ctx);
        }
        ctx->userstore_rerender = 1;
        ctx->state = 0;
        return 0;
    }
    if (drive) return 0;
    if (ok && (v == 9 || v == 18)) {
        module_adscreensaver_leave_screensaver(module, ctx);
        return 0;
    }
    int trigger = ok ? outTrigger(v) : 0;
    if (!module_adscreensaver_is_curated_offer(ctx) && ctx->screensaver_cr)
        cairo_paint(ctx->screensaver_cr);
    if (adId(ctx)) module_adscreensaver_impression_end(ctx, adId(ctx), 0, trigger);
    if (g_adscreensaver.adtcp) {
        if (adId(ctx)) module_adscreensaver_impression_start(ctx, adId(ctx), 5, trigger);
        if (module_adscreensaver_control_active_layer(module, ctx, 1, 1) != 0)
            failRaise(module, ctx);
    } else {
        module_adscreensaver_clear(module, ctx);
        composePeeked(module, ctx);
        ctx->state = 0;
        sendEvent(ctx, "dtcp_active_dismiss",
                  "adscreensaver:UNMAP_FAILED:reason=sipcSendEventFailed:");
    }
    ctx->expose_paint = 0;
    return 0;
}

int module_adscreensaver_map_blank(ShaltorModule* module, ShaltorSipcEvent* ev, void* data) {
    Publishing publishing(data);
    if (!module || !ev || !data)
        return SH_BAD_ARGS_IN("module_adscreensaver_map_blank", "(userData != NULL)");
    return blankScreen(module, adCtx(data));
}

int module_adscreensaver_unmap_blank(ShaltorModule* module, ShaltorSipcEvent* ev, void* data) {
    Publishing publishing(data);
    if (!module || !ev || !data)
        return SH_BAD_ARGS_IN("module_adscreensaver_unmap_blank", "(userData != NULL)");
    leaveBlankScreen(module, adCtx(data));
    return 0;
}

void rotateOffer(ShaltorModule* module, adscreensaver_ctx* ctx) {
    if (adId(ctx)) module_adscreensaver_impression_end(ctx, adId(ctx), 0, 2);
    adscreensaver_ad* next = module_adscreensaver_nextad(ctx, 0);
    if (module_adscreensaver_is_curated_offer(ctx))
        win_mgr_utils_create_flash_trigger(shaltor_image_screendisplay(), ctx->window, 0, 11, 2000,
                                           100, 0, 0, 0, 0);
    compose(module, ctx, next);
    module_adscreensaver_show(module, ctx);
    if (ctx->active_state && module_adscreensaver_control_active_layer(module, ctx, 1, 1) != 0)
        failRaise(module, ctx);
    if (adId(ctx)) module_adscreensaver_impression_start(ctx, adId(ctx), 0, 2);
}

int module_adscreensaver_rotate(ShaltorModule* module, ShaltorSipcEvent* ev, void* data) {
    Publishing publishing(data);
    if (!module || !ev || !data)
        return SH_BAD_ARGS_IN("module_adscreensaver_rotate", "(userData != NULL)");
    if (adCtx(data)->state == 1) rotateOffer(module, adCtx(data));
    return 0;
}

int onProfileSwitch(ShaltorModule* module, ShaltorSipcEvent* ev, void* data) {
    Publishing publishing(data);
    return module_adscreensaver_profile_switch(module, ev, data);
}

int module_adscreensaver_userstore_available(ShaltorModule* module, ShaltorSipcEvent*, void* data) {
    Publishing publishing(data);
    adscreensaver_ctx* ctx = adCtx(data);
    if (!ctx) return 22;
    if (ctx->userstore_rerender) {
        composePeeked(module, ctx);
        ctx->userstore_rerender = 0;
    }
    return 0;
}

int module_adscreensaver_unmap_sponsoredsaver(ShaltorModule* module, ShaltorSipcEvent* ev,
                                              void* data) {
    Publishing publishing(data);
    adscreensaver_ctx* ctx = adCtx(data);
    if (!module || !ev || !ctx)
        return SH_BAD_ARGS_IN("module_adscreensaver_unmap_sponsoredsaver", "(userData != NULL)");
    if (ev->param_type == SHALTOR_PARAM_INT && (ev->param.i == 7 || ev->param.i == 16) &&
        ctx->state != 0)
        module_adscreensaver_leave_screensaver(module, ctx);
    return 0;
}

int unwrapButtonVisibility(adscreensaver_ctx* ctx, const char* text) {
    cJSON* root = cJSON_Parse(text);
    if (!root) {
        sh_error("adscreensaver:UNWRAP_BUTTON_JSON_VISIBILITY_FAILED:reason=parseFailed:");
        return 12;
    }
    const cJSON* list = cJSON_GetObjectItemCaseSensitive(root, "buttons");
    int err = 0;
    if (!cJSON_IsArray(list)) {
        sh_error("adscreensaver:UNWRAP_BUTTON_JSON_VISIBILITY_FAILED:reason=noButtonsJson:");
        err = 5;
    } else if (static_cast<uint32_t>(cJSON_GetArraySize(list)) != ctx->button_count) {
        sh_error("adscreensaver:UNWRAP_BUTTON_JSON_VISIBILITY_FAILED:reason=countMissmatch:");
        err = 5;
    } else {
        for (uint32_t i = 0; i < ctx->button_count; ++i)
            ctx->buttons[i].enabled = cJSON_IsTrue(
                cJSON_GetObjectItemCaseSensitive(cJSON_GetArrayItem(list, i), "enabled"));
    }
    cJSON_Delete(root);
    return err;
}

int module_adscreensaver_update_visibility(ShaltorModule*, ShaltorSipcEvent* ev, void* data) {
    Publishing publishing(data);
    adscreensaver_ctx* ctx = adCtx(data);
    if (!ctx || !ev) return 22;
    if (!ctx->active_state) return 0;
    int err =
        ev->param_type == SHALTOR_PARAM_STRING ? unwrapButtonVisibility(ctx, ev->param.s) : 22;
    if (err) {
        sh_error("adscreensaver:DID_NOT_UPDATE_VISIBILITY_UNWRAP_FAILED:err=%d:%s", err,
                 strerror(err));
        return err;
    }
    err = module_adscreensaver_render(ctx);
    if (err) {
        sh_error("adscreensaver:DID_NOT_UPDATE_VISIBILITY_RENDER_FAILED:err=%d:%s", err,
                 strerror(err));
        return err;
    }
    cairo_paint(ctx->screensaver_cr);
    return 0;
}

int module_adscreensaver_dismiss(ShaltorModule* module, ShaltorSipcEvent* ev, void* data) {
    Publishing publishing(data);
    if (!module || !ev || !data)
        return SH_BAD_ARGS_IN("module_adscreensaver_dismiss", "(userData != NULL)");
    module_adscreensaver_dismissAd(module, adCtx(data),
                                   ev->param_type == SHALTOR_PARAM_INT ? ev->param.i : 0);
    return 0;
}

int module_adscreensaver_handleAdEvent(ShaltorModule* module, ShaltorSipcEvent* ev, void* data) {
    Publishing publishing(data);
    adscreensaver_ctx* ctx = adCtx(data);
    if (!ev || ev->param_type != SHALTOR_PARAM_STRING)
        return SH_BAD_ARGS_IN("module_adscreensaver_handleAdEvent", "(eventParam != NULL)");
    if (!ctx || strcmp(ev->param.s, "ads_dirty") != 0) return 0;
    sh_debug("adscreensaver:ADS_DIRTY:state=%d:", ctx->state);
    if (ctx->state == 1)
        rotateOffer(module, ctx);
    else if (ctx->state == 0)
        composePeeked(module, ctx);
    return 0;
}

int module_adscreensaver_handleOrientationChanged(ShaltorModule* module, ShaltorSipcEvent*,
                                                  void* data) {
    Publishing publishing(data);
    adscreensaver_ctx* ctx = adCtx(data);
    if (!ctx) return 22;
    int err = 0;
    if (ctx->active_state && ctx->expose_paint) {
        sh_info("adscreensaver:handleOrientationChanged::Received orientation change");
        Display* d = shaltor_image_screendisplay();
        win_mgr_utils_create_flash_trigger(d, ctx->window, 0, 1, 2000, 100, 0, 0, 0, 0);
        if (!module_adscreensaver_is_curated_offer(ctx)) recomposeCurrent(module, ctx);
        err = module_adscreensaver_render(ctx);
        if (err) sh_error("adscreensaver:RENDER_FAILED:err=%d:%s", err, strerror(err));
        XFlush(d);
        XSync(d, True);
    }
    ctx->expose_paint_rotation = 0;
    return err;
}

int module_adscreensaver_set_rerender(ShaltorModule*, ShaltorSipcEvent*, void* data) {
    Publishing publishing(data);
    if (adscreensaver_ctx* ctx = adCtx(data)) ctx->rerender = 1;
    return 0;
}

int module_adscreensaver_repaint(ShaltorModule* module, XEvent* xev, void* data) {
    Publishing publishing(data);
    adscreensaver_ctx* ctx = adCtx(data);
    if (!module || !xev || !ctx)
        return SH_BAD_ARGS_IN("module_adscreensaver_repaint", "(userData != NULL)");
    if (ctx->state == 0) {
        sh_debug("adscreensaver:XEVENT_WHEN_UNMAPPED:type=%d:exiting repaint", xev->type);
        return 0;
    }
    if (xev->type == Expose) {
        if (xev->xexpose.count > 0) return 0;
        if (!ctx->screensaver_cr) {
            sh_error("%s:DOES_NOT_EXIST:object=%s:", __func__, "ctx->screensaver_cr");
            return 22;
        }
        if (ctx->expose_paint || ctx->expose_paint_rotation) {
            cairo_paint(ctx->screensaver_cr);
            cairo_surface_flush(ctx->screensaver_surface);
        }
        ctx->bringing_up = 0;
        if (ctx->raise_pending && module_adscreensaver_control_active_layer(module, ctx, 1, 1) != 0)
            failRaise(module, ctx);
    } else if (g_adscreensaver.adtcp && ctx->active_state &&
               (xev->type == ButtonPress || xev->type == ButtonRelease)) {
        unsigned button = xev->xbutton.button;
        if (xev->type == ButtonPress && button == 1) ctx->swipe_seen = 0;
        if (button >= 3 && button <= 6) ctx->swipe_seen = 1;
        if (xev->type == ButtonRelease) {
            if (ctx->swipe_seen)
                module_adscreensaver_dismissAd(module, ctx, 100);
            else if (button == 1)
                tap(module, ctx, xev->xbutton.x, xev->xbutton.y);
        }
    }
    ctx->expose_paint = ctx->expose_paint_rotation = 1;
    return 0;
}

SipcStatus getShowing(SipcHandleStruct*, const char*, int* value, void* data) {
    if (!data || !value) return 258;
    *value = g_servedShowing.load();
    return 0;
}

SipcStatus getButtonCoordinate(SipcHandleStruct*, const char*, char* buffer, size_t* size,
                               void* data) {
    if (!data) return 258;
    const int64_t centre = g_servedCentre.load();
    if (centre == kNoCentre) return 258;
    const auto x = static_cast<int32_t>(centre >> 32);
    const auto y = static_cast<int32_t>(static_cast<uint32_t>(centre));
    std::string text = std::to_string(x) + "," + std::to_string(y);
    if (*size < text.size() + 1) {
        *size = text.size() + 1;
        return 10;
    }
    memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

}  // namespace

extern "C" cJSON* create_basic_widget_details(const char* name, const char* value,
                                              const adscreensaver_rect* rect) {
    cJSON* o = cJSON_CreateObject();
    cJSON_AddStringToObject(o, "name", name ? name : "");
    cJSON_AddTrueToObject(o, "is_enabled");
    cJSON_AddTrueToObject(o, "is_visible");
    cJSON_AddStringToObject(o, "value", value ? value : "");
    cJSON* pos = cJSON_AddObjectToObject(o, "position");
    cJSON_AddNumberToObject(pos, "top", rect ? rect->y : 0);
    cJSON_AddNumberToObject(pos, "left", rect ? rect->x : 0);
    cJSON* size = cJSON_AddObjectToObject(o, "size");
    cJSON_AddNumberToObject(size, "width", rect ? rect->width : shaltor_image_screenwidth());
    cJSON_AddNumberToObject(size, "height", rect ? rect->height : shaltor_image_screenheight());
    return o;
}

namespace {

std::string buttonName(uint32_t i) {
    return "button." + std::to_string(i) + ".widget";
}

cJSON* unlockWidget(const adscreensaver_ctx* ctx) {
    bool labelled = !ctx->use_default_image && ctx->button_count > 1 && ctx->buttons[1].label;
    if (!labelled) {
        if (ctx->use_default_image || ctx->button_count <= 1)
            sh_error("adscreensaver:ZELM:No Buttons on screen:");
        else
            sh_error("adscreensaver:ZELM:Button does not contain a11y label:");
    }
    cJSON* w = create_basic_widget_details("adscreensaver.unlock.button", "",
                                           labelled ? &ctx->buttons[1].location : nullptr);
    cJSON* a = cJSON_AddObjectToObject(w, "accessibility_data");
    cJSON_AddTrueToObject(a, "accessible");
    cJSON_AddStringToObject(a, "aria-role", "button");
    cJSON_AddStringToObject(a, "aria-label",
                            labelled ? ctx->buttons[1].label : "Unlock Screensaver");
    if (!labelled) cJSON_AddTrueToObject(a, "dontHighlight");
    cJSON* map = cJSON_AddObjectToObject(a, "actionMap");
    if (labelled) cJSON_AddStringToObject(map, "tap", "tap");
    cJSON_AddStringToObject(map, "tap2East", "adtcp.unlock.text");
    return w;
}

char* module_adscreensaver_widgets_handler(ShaltorModule* module, ShaltorZelmRequest* rq,
                                           ShaltorConf*) {
    if (!module || !rq || rq->mode < 0 || rq->mode > 2) return nullptr;
    adscreensaver_ctx* ctx = adCtx(module->data);
    if (!ctx) return nullptr;
    const char* message =
        gettext(g_is_screensaver_blank ? "screenoff.asr.message" : "adscreensaver.asr.message");
    if (rq->mode == SHALTOR_ZELM_LIST_AND_QUERY && !ctx->active_state)
        return modcommon_label_answer("adscreensaver", message, rq);
    cJSON* reply = cJSON_CreateObject();
    cJSON* echoed = rq->requestString ? cJSON_Parse(rq->requestString) : nullptr;
    {
        cJSON_AddItemToObject(reply, "requestString", echoed ? echoed : cJSON_CreateNull());
        if (rq->mode == SHALTOR_ZELM_LIST) {
            cJSON* names = cJSON_AddArrayToObject(reply, "widgets");
            if (ctx->active_state)
                for (uint32_t i = 0; i < ctx->button_count; ++i)
                    cJSON_AddItemToArray(names, cJSON_CreateString(buttonName(i).c_str()));
            else
                cJSON_AddItemToArray(names, cJSON_CreateString("adScreensaver"));
        } else if (rq->mode == SHALTOR_ZELM_QUERY) {
            cJSON* root = rq->request ? cJSON_Parse(rq->request) : nullptr;
            const cJSON* w = cJSON_GetObjectItemCaseSensitive(root, "widget");
            std::string name = cJSON_IsString(w) ? w->valuestring : "";
            cJSON_Delete(root);
            cJSON* props = nullptr;
            if (ctx->active_state) {
                for (uint32_t i = 0; i < ctx->button_count && !props; ++i)
                    if (buttonName(i) == name) {
                        props = create_basic_widget_details(
                            name.c_str(), ctx->buttons[i].label ? ctx->buttons[i].label : "",
                            &ctx->buttons[i].location);
                        if (ctx->current_ad && ctx->current_ad->campaignDataType) {
                            cJSON* custom = cJSON_AddObjectToObject(props, "custom_data");
                            cJSON_AddStringToObject(custom, "adType",
                                                    ctx->current_ad->campaignDataType);
                        }
                    }
            } else if (name == "adScreensaver") {
                props = create_basic_widget_details("adScreensaver", "", nullptr);
            }
            cJSON_AddItemToObject(reply, "properties", props ? props : cJSON_CreateArray());
        } else {
            cJSON* list = cJSON_AddArrayToObject(reply, "all_widget_properties");
            cJSON_AddItemToArray(list, unlockWidget(ctx));
        }
    }
    char* text = cJSON_PrintUnformatted(reply);
    cJSON_Delete(reply);
    return text;
}

}  // namespace

extern "C" {

ShaltorSipcCallback sipcCallbacks[16] = {
    {"com.vexo33.powerd", "goingToScreenSaver", module_adscreensaver_map, nullptr, nullptr},
    {"com.vexo33.powerd", "outOfScreenSaver", module_adscreensaver_oss_handler, nullptr, nullptr},
    {"com.vexo33.powerd", "userShutdown", module_adscreensaver_map_blank, nullptr, nullptr},
    {"com.vexo33.powerd", "outOfShutdown", module_adscreensaver_unmap_blank, nullptr, nullptr},
    {"com.vexo33.adManager", "adScreensaverRotation", module_adscreensaver_rotate, nullptr,
     nullptr},
    {"com.vexo33.hal.screensaver", "goingToScreenSaver", module_adscreensaver_map, nullptr,
     nullptr},
    {"com.vexo33.household", "profileGoingToSwitch", onProfileSwitch, nullptr, nullptr},
    {"com.vexo33.volumd", "driveModeStateChanged", module_adscreensaver_oss_handler, nullptr,
     nullptr},
    {"com.vexo33.volumd", "userstoreAvailable", module_adscreensaver_userstore_available, nullptr,
     nullptr},
    {"com.vexo33.powerd", "PowerButtonHeld", module_adscreensaver_unmap_sponsoredsaver, nullptr,
     nullptr},
    {"com.vexo33.powerd", "PowerButtonQuickPress", module_adscreensaver_unmap_sponsoredsaver,
     nullptr, nullptr},
    {"com.vexo33.adManager", "updateVisibility", module_adscreensaver_update_visibility, nullptr,
     nullptr},
    {"com.vexo33.adManager", "dismissAd", module_adscreensaver_dismiss, nullptr, nullptr},
    {"com.vexo33.adManager", "adEvent", module_adscreensaver_handleAdEvent, nullptr, nullptr},
    {"com.vexo33.winmgr", "orientationChange", module_adscreensaver_handleOrientationChanged,
     nullptr, nullptr},
    {"com.vexo33.winmgr", "nightModeStateChanged", module_adscreensaver_set_rerender, nullptr,
     nullptr},
};
int sipcCallbackNum = 16;
ShaltorX11Callback x11Callback = {ExposureMask | ButtonPressMask | ButtonReleaseMask,
                                  module_adscreensaver_repaint};
ShaltorZelmHandler zelmCallback = module_adscreensaver_widgets_handler;

int init(ShaltorModule* module, void** slot) {
    auto* ctx = static_cast<adscreensaver_ctx*>(calloc(1, sizeof(adscreensaver_ctx)));
    if (!ctx) {
        sh_error("%s:OUT_OF_MEMORY::failed to allocate %s", "init", "ctx");
        return 12;
    }
    module_adscreensaver_init_globals();
    ctx->expose_paint = ctx->expose_paint_rotation = 1;
    ctx->default_image_path = gettext("adtcp.backup.path");
    *slot = ctx;
    shaltor_image_get_window(module, &ctx->window, "shaltor_adscreensaver", 0, -1);
    SipcStatus sts = 0;
    ctx->sipcHandle = SipcOpenEx(kOwnService, &sts);
    if (!ctx->sipcHandle) {
        sh_error("adscreensaver:SIPC_OPEN_FAILED:sipcSts=%d,service=%s:%s", static_cast<int>(sts),
                 kOwnService, SipcGetErrorString(sts));
        if (ctx->window) shaltor_image_window_destroy(module, ctx->window);
        free(ctx);
        *slot = nullptr;
        return 5;
    }
    if ((sts = SipcRegisterIntProperty(ctx->sipcHandle, "screensaver_showing", getShowing, nullptr,
                                       ctx)))
        sh_warn("adscreensaver:SIPC_REGISTER_INT_PROP_FAILED:sipcSts=%d,service=%s:%s",
                static_cast<int>(sts), kOwnService, SipcGetErrorString(sts));
    if ((sts = SipcRegisterStringProperty(ctx->sipcHandle, "activeButtonCoordinate",
                                          getButtonCoordinate, nullptr, ctx)))
        sh_warn("adscreensaver:SIPC_REGISTER_STRING_PROP_FAILED:sipcSts=%d,service=%s:%s",
                static_cast<int>(sts), kOwnService, SipcGetErrorString(sts));
    char* state = nullptr;
    sts = SipcGetStringProperty(ctx->sipcHandle, "com.vexo33.powerd", "state", &state);
    if (sts != 0)
        sh_warn("adscreensaver:SIPC_GET_PROP_FAILED:sipcSts=%d,service=%s:%s",
                static_cast<int>(sts), "com.vexo33.powerd", SipcGetErrorString(sts));
    bool asleep = sts == 0 && state &&
                  (!strcmp(state, "screenSaver") || !strcmp(state, "suspended") ||
                   !strcmp(state, "readyToSuspend"));
    SipcFreeString(state);
    ctx->active_state = 0;
    ctx->tap_limit = shaltor_screen_convert_pixel_from_point(306.0f);
    compose(module, ctx, module_adscreensaver_nextad(ctx, 0));
    if (asleep) {
        ShaltorSipcEvent ev{const_cast<char*>("goingToScreenSaver"),
                            const_cast<char*>("com.vexo33.powerd"),
                            SHALTOR_PARAM_INT,
                            {1}};
        module_adscreensaver_map(module, &ev, ctx);
    }
    publish(ctx);
    return 0;
}

int deinit(ShaltorModule* module, void* data) {
    adscreensaver_ctx* ctx = adCtx(data);
    if (!ctx) return 0;
    module_adscreensaver_unload_adviewer(ctx);
    // Once these return no getter runs any more.
    SipcUnregisterProperty(ctx->sipcHandle, "screensaver_showing", ctx);
    SipcUnregisterProperty(ctx->sipcHandle, "activeButtonCoordinate", ctx);
    SipcClose(ctx->sipcHandle);
    ctx->sipcHandle = nullptr;
    publish(nullptr);
    module_adscreensaver_destroy_window_surface(ctx);
    if (ctx->window) {
        shaltor_image_window_teardown(module, ctx->window);
        shaltor_image_window_destroy(module, ctx->window);
        ctx->window = 0;
    }
    module_adscreensaver_free_offer(ctx->current_ad);
    module_adscreensaver_free_all_surfaces(ctx);
    module_adscreensaver_free_buttons(ctx);
    free(ctx);
    return 0;
}

}  // extern "C"
