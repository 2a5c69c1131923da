// Offers of the sponsored screensaver: the offer JSON unwrapped into a record, rectangles, the
// next offer from the rotation service with its fallbacks, the child images and the profile role.
#include <libintl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include <devcaps.h>
#include <shaltor_log.h>
#include <testroot.h>

#include "adscreensaver.h"

AdscreensaverGlobals g_adscreensaver;
const char* const kAdscreensaverImageRoots[2] = {"/var/local", "/mnt/us"};

namespace {

const char* const kFallbackIds[2] = {"1000200000003", "1000200000002"};
const char* const kOptionalTexts[11] = {
    "campaignDataType", "footnote",  "title",   "subtitle",       "reviewCount", "reviewStars",
    "reviewText",       "tirkTitle", "authors", "screensvr_tmpl", "buttonText"};

char* textOf(const cJSON* root, const char* key) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(root, key);
    return cJSON_IsString(v) && v->valuestring && *v->valuestring ? strdup(v->valuestring)
                                                                  : nullptr;
}

char** slotOf(adscreensaver_ad* ad, int index) {
    char** slots[11] = {&ad->campaignDataType, &ad->footnote,    &ad->title,
                        &ad->subtitle,         &ad->reviewCount, &ad->reviewStars,
                        &ad->reviewText,       &ad->tirk_title,  &ad->authors,
                        &ad->screensvr_tmpl,   &ad->buttonText};
    return slots[index];
}

// Every button image named by the offer is allowed (an offer without buttons has none).
bool buttonImagesAllowed(const cJSON* buttons) {
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, buttons) {
        const cJSON* src = cJSON_GetObjectItemCaseSensitive(e, "img-src");
        if (cJSON_IsString(src) && !module_adscreensaver_offer_image_allowed(src->valuestring))
            return false;
    }
    return true;
}

bool rectInBounds(const adscreensaver_rect& r) {
    auto in = [](int32_t v) { return v >= 0 && v <= kAdscreensaverMaxCoordinate; };
    return in(r.x) && in(r.y) && in(r.width) && in(r.height);
}

void replaceWithKidImage(adscreensaver_ad* ad, int peek) {
    if (peek) module_adscreensaver_inc_kid_ss_index();
    char name[8];
    if (snprintf(name, sizeof name, "ss%02d", g_adscreensaver.kid_ss_index) < 0) {
        sh_error("%s:OUT_OF_MEMORY::failed to allocate %s", "module_adscreensaver_nextad",
                 "buff_kidpath");
        return;
    }
    char* path = shaltor_image_get_asset_name("adscreensaver", name, "bg_kids");
    struct stat st;
    if (path && stat(qzDevicePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        free(ad->filepath);
        free(ad->active_filepath);
        ad->filepath = strdup(path);
        ad->active_filepath = strdup(path);
    }
    free(path);
}

}  // namespace

int module_adscreensaver_offer_image_allowed(const char* path) {
    if (!path || path[0] != '/') return 0;
    char resolved[PATH_MAX];
    if (!realpath(qzDevicePath(path).c_str(), resolved)) return 0;
    bool inside = false;
    for (const char* root : kAdscreensaverImageRoots) {
        char real[PATH_MAX];
        if (!realpath(qzDevicePath(root).c_str(), real)) continue;
        size_t n = strlen(real);
        if (strncmp(resolved, real, n) == 0 && resolved[n] == '/') inside = true;
    }
    struct stat st;
    return inside && stat(resolved, &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_size <= kAdscreensaverMaxImageBytes;
}

void module_adscreensaver_init_globals(void) {
    g_adscreensaver = AdscreensaverGlobals{};
    devcap_initialize();
    g_adscreensaver.adtcp = devcap_is_available("adtcp") ? 1 : 0;
    g_adscreensaver.hibernate = devcap_is_available("hibernate") ? 1 : 0;
    g_adscreensaver.default_hotspot = {0, 0, shaltor_screen_convert_pixel_from_point(257.6f),
                                       shaltor_screen_convert_pixel_from_point(306.0f)};
}

void module_adscreensaver_free_offer(adscreensaver_ad* ad) {
    if (!ad) return;
    free(ad->ad_id);
    free(ad->filepath);
    free(ad->active_filepath);
    for (int i = 0; i < 11; ++i) free(*slotOf(ad, i));
    cJSON_Delete(ad->buttons);
    free(ad);
}

int module_adscreensaver_parse_json_screen_rect(const cJSON* object, adscreensaver_rect* out,
                                                const adscreensaver_rect* fallback) {
    if (!out)
        return SH_BAD_ARGS_IN("module_adscreensaver_parse_json_screen_rect", "(rect != NULL)");
    if (!object) {
        if (fallback) {
            *out = *fallback;
            return 0;
        }
        sh_error("adscreensaver:PARSE_JSON_SCREEN_RECT_FAILED::no JSON, no default provided");
        return 22;
    }
    const char* keys[4] = {"x", "y", "width", "height"};
    int32_t* slots[4] = {&out->x, &out->y, &out->width, &out->height};
    bool all = true;
    for (int i = 0; i < 4; ++i) {
        const cJSON* v = cJSON_GetObjectItemCaseSensitive(object, keys[i]);
        if (cJSON_IsNumber(v) && v->valuedouble >= INT32_MIN && v->valuedouble <= INT32_MAX)
            *slots[i] = static_cast<int32_t>(v->valuedouble);
        else
            all = false;
    }
    if (all && !rectInBounds(*out)) all = false;  // sizes from the bus stay on a screen
    if (all) return 0;
    if (fallback) {
        sh_warn("adscreensaver:PARSE_JSON_SCREEN_RECT_WARN::no rect in JSON, using default");
        *out = *fallback;
        return 0;
    }
    sh_error("adscreensaver:PARSE_JSON_SCREEN_RECT_FAILED::no rect in JSON, no default provided");
    return 22;
}

adscreensaver_ad* module_adscreensaver_unwrapjson(const char* text) {
    cJSON* root = text ? cJSON_Parse(text) : nullptr;
    if (!root) return nullptr;
    const cJSON* id = cJSON_GetObjectItemCaseSensitive(root, "adID");
    const cJSON* path = cJSON_GetObjectItemCaseSensitive(root, "filepath");
    if (!cJSON_IsString(id)) {
        sh_error("adscreensaver:UNWRAP_JSON_FAILED:reason=missingAdID:");
        cJSON_Delete(root);
        return nullptr;
    }
    if (!cJSON_IsString(path)) {
        sh_error("adscreensaver:UNWRAP_JSON_FAILED:reason=missingAdPath:");
        cJSON_Delete(root);
        return nullptr;
    }
    auto* ad = static_cast<adscreensaver_ad*>(calloc(1, sizeof(adscreensaver_ad)));
    ad->ad_id = strdup(id->valuestring);
    ad->filepath = strdup(path->valuestring);
    const cJSON* colour = cJSON_GetObjectItemCaseSensitive(root, "unlock_text_color");
    if (cJSON_IsNumber(colour)) ad->unlock_text_color = colour->valueint;
    for (int i = 0; i < 11; ++i) {
        *slotOf(ad, i) = textOf(root, kOptionalTexts[i]);
        if (!*slotOf(ad, i)) sh_debug("adscreensaver:UNWRAP_JSON:missing=%s:", kOptionalTexts[i]);
    }
    if (!ad->campaignDataType) ad->campaignDataType = strdup("ad");
    for (const char* fallbackId : kFallbackIds)
        if (strcmp(ad->ad_id, fallbackId) == 0) ad->is_default = 1;
    if (g_adscreensaver.adtcp) {
        ad->active_filepath = textOf(root, "active_filepath");
        const adscreensaver_rect zero{0, 0, 0, 0};
        const char* rectKeys[3] = {"cta_rect", "screensvr_active_rect", "screensvr_rect"};
        adscreensaver_rect* rects[3] = {&ad->cta_rect, &ad->screensvr_active_rect,
                                        &ad->screensvr_rect};
        for (int i = 0; i < 3; ++i) {
            cJSON* r = cJSON_DetachItemFromObjectCaseSensitive(root, rectKeys[i]);
            module_adscreensaver_parse_json_screen_rect(r, rects[i], &zero);
            cJSON_Delete(r);
        }
        ad->buttons = cJSON_DetachItemFromObjectCaseSensitive(root, "buttons");
    }
    cJSON_Delete(root);
    // Images named by the bus must lie in the offer folders.
    bool allowed = ad->is_default || module_adscreensaver_offer_image_allowed(ad->filepath);
    if (allowed && ad->active_filepath &&
        !module_adscreensaver_offer_image_allowed(ad->active_filepath))
        allowed = false;
    if (allowed && !buttonImagesAllowed(ad->buttons)) allowed = false;
    if (!allowed) {
        sh_error("adscreensaver:UNWRAP_JSON_FAILED:reason=imagePathRefused:");
        module_adscreensaver_free_offer(ad);
        return nullptr;
    }
    return ad;
}

adscreensaver_ad* module_adscreensaver_fallback_offer(adscreensaver_ctx* ctx) {
    auto* ad = static_cast<adscreensaver_ad*>(calloc(1, sizeof(adscreensaver_ad)));
    if (!ad) {
        sh_error("%s:OUT_OF_MEMORY::failed to allocate %s", "module_adscreensaver_nextad",
                 "backup_nextad");
        return nullptr;
    }
    ad->filepath = strdup(ctx && ctx->default_image_path ? ctx->default_image_path : "");
    ad->is_default = 1;
    return ad;
}

int module_adscreensaver_getActiveProfileRole(const char* text) {
    if (text && strcmp(text, "ADULT") == 0) return 0;
    if (text && strcmp(text, "CHILD") == 0) return 1;
    return 2;
}

int module_adscreensaver_getActiveHouseholdProfileRole(void) {
    const char* service = "com.vexo33.screensaver";
    SipcStatus sts = 0;
    SipcHandleStruct* handle = SipcOpenEx(service, &sts);
    if (!handle) {
        sh_warn("adscreensaver:SIPC_OPEN_FAILED:sipcSts=%d,service=%s:%s", static_cast<int>(sts),
                service, SipcGetErrorString(sts));
        return 2;
    }
    char* text = nullptr;
    sts = SipcGetStringProperty(handle, "com.vexo33.household", "activeProfileRole", &text);
    int role = 2;
    if (sts != 0)
        sh_warn("adscreensaver:SIPC_GET_PROP_FAILED:sipcSts=%d,service=%s:%s",
                static_cast<int>(sts), service, SipcGetErrorString(sts));
    else
        role = module_adscreensaver_getActiveProfileRole(text);
    SipcFreeString(text);
    SipcClose(handle);
    return role;
}

int module_adscreensaver_profile_switch(ShaltorModule*, ShaltorSipcEvent* event, void*) {
    if (!event || event->param_type != SHALTOR_PARAM_STRING) {
        sh_error(
            "adscreensaver:Ad Screensaver Profile Switch Failed:reason=profileRole Param "
            "Invalid:");
        return 22;
    }
    g_adscreensaver.profile_role = module_adscreensaver_getActiveProfileRole(event->param.s);
    return 0;
}

void module_adscreensaver_inc_kid_ss_index(void) {
    g_adscreensaver.kid_ss_index = (g_adscreensaver.kid_ss_index + 1) % 13;
}

int module_adscreensaver_is_curated_offer(const adscreensaver_ctx* ctx) {
    return ctx && !ctx->use_default_image && ctx->current_ad && ctx->current_ad->campaignDataType &&
                   strcmp(ctx->current_ad->campaignDataType, "ad") != 0
               ? 1
               : 0;
}

adscreensaver_ad* module_adscreensaver_nextad(adscreensaver_ctx* ctx, int peek) {
    if (!ctx) return SH_BAD_ARGS_IN("module_adscreensaver_nextad", "(ctx != NULL)"), nullptr;
    if (g_adscreensaver.profile_role == 2)
        g_adscreensaver.profile_role = module_adscreensaver_getActiveHouseholdProfileRole();
    const char* property = peek ? "peekNextAd" : "nextAd";
    char* text = nullptr;
    SipcStatus sts = ctx->sipcHandle
                         ? SipcGetStringProperty(ctx->sipcHandle, "com.vexo33.adRotationManager",
                                                 property, &text)
                         : 11u;
    if (sts != 0) {
        sh_error("adscreensaver:SIPC_PROP_GET_FAILED:status=%d,source=%s,prop=%s:%s",
                 static_cast<int>(sts), "com.vexo33.adRotationManager", property,
                 SipcGetErrorString(sts));
        return module_adscreensaver_fallback_offer(ctx);
    }
    adscreensaver_ad* ad = module_adscreensaver_unwrapjson(text);
    if (ad && g_adscreensaver.profile_role == 1) replaceWithKidImage(ad, peek);
    SipcFreeString(text);
    return ad;
}
