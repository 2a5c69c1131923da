// Reporting of the sponsored screensaver: impressions, button clicks, commands to the offer
// viewer, the error metric and the active layer's duration metric.
#include <glib.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include <deviceutil.h>
#include <metricrec.h>
#include <shaltor_log.h>

#include "adscreensaver.h"

namespace {

const char kAdManager[] = "com.vexo33.adManager";
const char kCurator[] = "com.vexo33.pruvetcurator";
const char kAppManager[] = "com.vexo33.appmgrd";
const char kViewer[] = "com.vexo33.adviewer";

// Prints the object and sets it as the property; the object is consumed.
void sendJson(SipcHandleStruct* handle, const char* service, const char* property, cJSON* o) {
    char* text = cJSON_PrintUnformatted(o);
    cJSON_Delete(o);
    if (!text) {
        sh_warn("adscreensaver:IMPRESSION_WARN::failed to print JSON");
        return;
    }
    SipcStatus sts = handle ? SipcSetStringProperty(handle, service, property, text) : 11u;
    if (sts != 0)
        sh_error("adscreensaver:SIPC_SET_STRING_FAILED:status=%d,source=%s,prop=%s:%s",
                 static_cast<int>(sts), service, property, SipcGetErrorString(sts));
    free(text);
}

void impression(adscreensaver_ctx* ctx, const char* ad_id, const char* type, int page,
                int trigger) {
    if (!ctx || !ad_id) {
        SH_BAD_ARGS_IN("module_adscreensaver_impression", "(ad_id != NULL)");
        return;
    }
    cJSON* o = cJSON_CreateObject();
    cJSON_AddStringToObject(o, "adID", ad_id);
    cJSON_AddStringToObject(o, "type", type);
    cJSON_AddNumberToObject(o, "page", page);
    cJSON_AddNumberToObject(o, "slot", 0);
    cJSON_AddNumberToObject(o, "trigger", trigger);
    sendJson(ctx->sipcHandle, kAdManager, "adImpression", o);
}

GHashTable* stringTable() {
    return g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
}

void put(GHashTable* t, const char* key, const std::string& value) {
    g_hash_table_insert(t, g_strdup(key), g_strdup(value.c_str()));
}

}  // namespace

void module_adscreensaver_impression_start(adscreensaver_ctx* ctx, const char* ad_id, int page,
                                           int trigger) {
    impression(ctx, ad_id, "adImpressionStart", page, trigger);
}

void module_adscreensaver_impression_end(adscreensaver_ctx* ctx, const char* ad_id, int page,
                                         int trigger) {
    impression(ctx, ad_id, "adImpressionEnd", page, trigger);
}

void module_adscreensaver_qv_impression(adscreensaver_ctx* ctx) {
    if (!ctx || !ctx->current_ad || !ctx->current_ad->ad_id) {
        SH_BAD_ARGS_IN("module_adscreensaver_qv_impression", "(ad_id != NULL)");
        return;
    }
    cJSON* o = cJSON_CreateObject();
    cJSON_AddStringToObject(o, "adID", ctx->current_ad->ad_id);
    cJSON_AddStringToObject(o, "type", "adImpressionStart");
    cJSON_AddNumberToObject(o, "page", 0);
    cJSON_AddNumberToObject(o, "slot", 0);
    sendJson(ctx->sipcHandle, kCurator, "QvImpression", o);
}

int module_adscreensaver_notify_clicked_button(adscreensaver_ctx* ctx, const int* button_id) {
    if (!button_id) {
        sh_error("adscreensaver:notify_clicked_buttonFailed:reason=NoButtonDefined:");
        return 5;
    }
    SipcHandleStruct* handle = SipcOpen("com.vexo33.shaltor.sponsoredsaver_active");
    if (!handle) {
        sh_error("adscreensaver:notify_clicked_buttonFailed:reason=couldNotOpenSipcHandle:");
        return 5;
    }
    cJSON* o = cJSON_CreateObject();
    cJSON_AddNumberToObject(o, "button-id", *button_id);
    char* text = cJSON_PrintUnformatted(o);
    cJSON_Delete(o);
    bool curated = ctx && ctx->current_ad && ctx->current_ad->campaignDataType &&
                   strcmp(ctx->current_ad->campaignDataType, "ad") != 0;
    SipcStatus sts =
        text ? SipcSetStringProperty(handle, curated ? kCurator : kAdManager, "buttonClicked", text)
             : 5u;
    free(text);
    SipcClose(handle);
    if (sts != 0) {
        sh_error("adscreensaver:notify_click_buttonFailed:reason=couldNotSendSipcEvent:");
        return 5;
    }
    return 0;
}

int module_adscreensaver_appmgr_command(adscreensaver_ctx* ctx, const char* command,
                                        const char* value) {
    if (!ctx) return SH_BAD_ARGS_IN("module_adscreensaver_appmgr_command", "(ctx != NULL)");
    if (!ctx->sipcHandle)
        return SH_BAD_ARGS_IN("module_adscreensaver_appmgr_command", "(ctx->sipcHandle != NULL)");
    if (!command)
        return SH_BAD_ARGS_IN("module_adscreensaver_appmgr_command", "(property != NULL)");
    if (!value) return SH_BAD_ARGS_IN("module_adscreensaver_appmgr_command", "(param != NULL)");
    SipcStatus sts = SipcSetStringProperty(ctx->sipcHandle, kAppManager, command, value);
    if (sts != 0) {
        sh_error("adscreensaver:SIPC_PROP_SET_FAILED:status=%d,source=%s,prop=%s:%s",
                 static_cast<int>(sts), kAppManager, command, SipcGetErrorString(sts));
        return 5;
    }
    return 0;
}

int module_adscreensaver_launch_adviewer(adscreensaver_ctx* ctx, const char* ad_id, int start) {
    if (!ad_id) return SH_BAD_ARGS_IN("module_adscreensaver_launch_adviewer", "(ad_id != NULL)");
    std::string value = std::string("app://com.vexo33.adviewer/?adId=") + ad_id;
    return module_adscreensaver_appmgr_command(ctx, start == 1 ? "start" : "load", value.c_str());
}

int module_adscreensaver_unload_adviewer(adscreensaver_ctx* ctx) {
    if (!ctx || !ctx->sipcHandle)
        return SH_BAD_ARGS_IN("module_adscreensaver_unload_adviewer", "(ctx->sipcHandle != NULL)");
    char* active = nullptr;
    SipcStatus sts = SipcGetStringProperty(ctx->sipcHandle, kAppManager, "activeApp", &active);
    if (sts != 0) {
        sh_error("adscreensaver:SIPC_PROP_GET_FAILED:status=%d,source=%s,prop=%s:%s",
                 static_cast<int>(sts), kAppManager, "activeApp", SipcGetErrorString(sts));
        return 5;
    }
    bool inFront = active && strcmp(active, kViewer) == 0;
    SipcFreeString(active);
    if (inFront) {
        sh_debug("adscreensaver:unload_adviewer_debug:reason=skipUnloadBecauseActive:");
        return 0;
    }
    return module_adscreensaver_appmgr_command(ctx, "stop", kViewer);
}

void module_adscreensaver_emit_error_metric(const char* ad_id, int code, const char* text) {
    GHashTable* payload = stringTable();
    add_string_to_fm_payload(payload, "ad_id", ad_id ? ad_id : "");
    add_string_to_fm_payload(payload, "bvt_status", "BVT");
    add_int_to_fm_payload(payload, "error_code", code);
    add_string_to_fm_payload(payload, "error_metadata", text ? text : "");
    emit_fast_metric("ereader_screensaver_error_metric", 0, payload);
    g_hash_table_destroy(payload);
}

void module_adscreensaver_record_active_duration(void) {
    timespec start = g_adscreensaver.active_start;
    if (start.tv_sec < 1) {
        sh_error(
            "sponsoredsaver:control_active_layer:adviewer_start_time_epoch does not have epoch "
            "time:");
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    int32_t duration = computeTimeDifferenceInMillis(now, g_adscreensaver.active_start_boot);
    GHashTable* clicks = stringTable();
    GHashTable* discrete = stringTable();
    put(clicks, "page-type", "AppUsageStats");
    put(clicks, "hitType", "appAction");
    put(clicks, "team-name", "LumoFramework");
    put(clicks, "site_variant", "LumoApplication");
    put(clicks, "page-action", "DISPLAY_USAGE");
    put(discrete, "durationMS", std::to_string(duration));
    put(discrete, "startTimeEpoch", std::to_string(computeTimeInMillis(start)));
    put(discrete, "launchCount", "1");
    put(discrete, "appVersionName", "dummyValue");
    put(discrete, "appVersionCode", "-1");
    put(discrete, "appUsageCollection", "required");
    put(discrete, "appPackageName", "com.vexo33.shaltor.sponsoredsaver");
    record_clickstream_metric_user_opt("EMP.MetricsCollectionAgent", "AppUsageReporter", clicks,
                                       discrete);
    g_hash_table_destroy(clicks);
    g_hash_table_destroy(discrete);
    g_adscreensaver.active_start = timespec{0, 0};
    g_adscreensaver.active_start_boot = timespec{0, 0};
}
