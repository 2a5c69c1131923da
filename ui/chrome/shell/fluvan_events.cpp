// Main-loop actions of the chrome: subscribed events, property requests and case dismissal.
#include <locale.h>
#include <string.h>

#include "fluvan.h"
#include "fluvan_internal.h"

namespace {

char* s_prevAppId = nullptr;
char* s_orientation = nullptr;
int s_displayMode = 0;

void prvChangeAppId(const char* id) {
    if (!id || g_strcmp0(id, getAppId()) == 0) return;
    g_free(s_prevAppId);
    s_prevAppId = g_strdup(getAppId());
    setAppId(id);
    fluvanCaseFlushAllPendingClientParams();
}

const char* valueText(const cJSON* values, int i) {
    const cJSON* v = cJSON_GetArrayItem(values, i);
    return cJSON_IsString(v) ? v->valuestring : nullptr;
}

void onAppStateChange(const cJSON* values) {
    const char* id = valueText(values, 0);
    const char* state = valueText(values, 1);
    const cJSON* flag = cJSON_GetArrayItem(values, 2);
    if (!state || !cJSON_IsNumber(flag)) return;
    int value = flag->valueint;
    if (strcmp(state, "go") == 0 && value == 0) {
        prvChangeAppId(id);
    } else if (strcmp(state, "go") == 0 && value == 1 && id && g_strcmp0(id, getAppId()) != 0) {
        plog_info("def:appid-corrected-on-go1:newAppId=%s,currentAppId=%s:", id,
                  getAppId() ? getAppId() : "(null)");
        prvChangeAppId(id);
    } else if (strcmp(state, "pause") == 0 && value == 0) {
        fluvanCaseFlushAllPendingClientParams();
        FluvanCase* menu = fluvanCaseGetByName("system_menu");
        if (menu && menu->window && id) {
            char* text = g_strdup_printf("{\"appId\": \"%s\", \"checkAndDestroy\": \"true\"}", id);
            fluvanCaseUpdateClientParams(menu, text, nullptr);
            g_free(text);
        }
        fluvanCaseRemove("search_footer_bar");
    }
}

void onAppFailedInGo() {
    setAppId(s_prevAppId);
    g_free(s_prevAppId);
    s_prevAppId = nullptr;
    fluvanCaseFlushAllPendingClientParams();
}

void onOrientationChange(const cJSON* values) {
    const char* orientation = valueText(values, 0);
    if (!orientation) {
        plog_error("def:fluvan::Orientation value is NULL");
        return;
    }
    g_free(s_orientation);
    s_orientation = g_strdup(orientation);
    plog_info("def:device-orientation-change:Changed Orientation=%s:", orientation);
}

void onDisplayModeChanged(const cJSON* values) {
    const cJSON* mode = cJSON_GetArrayItem(values, 0);
    if (!cJSON_IsNumber(mode)) {
        plog_error("def:fluvan::Display Mode value is NULL ");
        return;
    }
    if (mode->valueint == s_displayMode) return;
    s_displayMode = mode->valueint;
    plog_info("def:display-mode-change:Changed mode=%d:", s_displayMode);
}

bool eventIs(const char* src, const char* name, const char* wantSrc, const char* wantName) {
    return src && name && strcmp(src, wantSrc) == 0 && strcmp(name, wantName) == 0;
}

// Shows a dialog case from a property value with "name" and "clientParams".
void showDialogFromJson(cJSON* json, const char* defaultName, const char* defaultParams,
                        const char* kind) {
    const cJSON* nameItem = cJSON_GetObjectItemCaseSensitive(json, "name");
    const char* name = cJSON_IsString(nameItem) ? nameItem->valuestring : defaultName;
    if (!name) {
        if (strcmp(kind, "application") == 0) plog_warn("def:fluvan::Alert name is missing.");
        return;
    }
    const cJSON* params = cJSON_GetObjectItemCaseSensitive(json, "clientParams");
    char* text = params ? cJSON_PrintUnformatted(params) : g_strdup(defaultParams);
    fluvanAlertDialog(name, nullptr, text, kind);
    if (params)
        cJSON_free(text);
    else
        g_free(text);
}

gboolean showDialogAction(gpointer data, const char* defaultName, const char* defaultParams,
                          const char* kind) {
    auto* json = static_cast<cJSON*>(data);
    if (!json) {
        plog_warn("def:fluvan::invalid NULL userData");
        return FALSE;
    }
    showDialogFromJson(json, defaultName, defaultParams, kind);
    cJSON_Delete(json);
    return FALSE;
}

// Wraps search results as {"<flag>": true, "userData": <results>} for the results page.
gboolean wrapSearchResults(gpointer data, const char* flag) {
    auto* text = static_cast<char*>(data);
    cJSON* results = text ? cJSON_Parse(text) : nullptr;
    g_free(text);
    if (!results) {
        plog_warn("def:fluvan::search results are not JSON");
        return FALSE;
    }
    cJSON* wrapped = cJSON_CreateObject();
    cJSON_AddTrueToObject(wrapped, flag);
    cJSON_AddItemToObject(wrapped, "userData", results);
    char* printed = cJSON_Print(wrapped);
    cJSON_Delete(wrapped);
    gtimercb_handleSearchResults(g_strdup(printed));
    cJSON_free(printed);
    return FALSE;
}

gboolean gtimercb_restartFluvanOnce(gpointer) {
    return gtimercb_restartFluvan(nullptr);
}

}  // namespace

extern "C" {

const char* getOrientation(void) {
    return s_orientation;
}
void setOrientation(const char* orientation) {
    g_free(s_orientation);
    s_orientation = g_strdup(orientation);
}
int getDisplayMode(void) {
    return s_displayMode;
}
void setDisplayMode(int mode) {
    s_displayMode = mode;
}
int isDisplayModeLarge(void) {
    return s_displayMode == 1;
}
const char* getPrevAppId(void) {
    return s_prevAppId;
}

gboolean gtimercb_handleSipcEvent(gpointer data) {
    auto* json = static_cast<cJSON*>(data);
    if (!json) {
        plog_warn("def:fluvan::geventcb_handleSipcEvent, invalid userdata");
        return FALSE;
    }
    char* text = cJSON_PrintUnformatted(json);
    if (text)
        fluvanCaseSendEventToCases(text);
    else
        plog_warn("def:fluvan::unable to stringify event JSON");
    cJSON_free(text);
    const cJSON* src = cJSON_GetObjectItemCaseSensitive(json, "eventSrc");
    const cJSON* name = cJSON_GetObjectItemCaseSensitive(json, "eventName");
    const cJSON* values = cJSON_GetObjectItemCaseSensitive(json, "eventValues");
    const char* s = cJSON_IsString(src) ? src->valuestring : nullptr;
    const char* n = cJSON_IsString(name) ? name->valuestring : nullptr;
    if (eventIs(s, n, "com.vexo33.appmgrd", "appStateChange"))
        onAppStateChange(values);
    else if (eventIs(s, n, "com.vexo33.appmgrd", "appFailedInGo"))
        onAppFailedInGo();
    else if (eventIs(s, n, "com.vexo33.winmgr", "orientationChange"))
        onOrientationChange(values);
    else if (eventIs(s, n, "com.vexo33.paf", "displayModeChanged"))
        onDisplayModeChanged(values);
    cJSON_Delete(json);
    return FALSE;
}

gboolean gtimercb_handleLocaleChangeEvent(gpointer data) {
    auto* locale = static_cast<char*>(data);
    if (locale) setlocale(LC_ALL, locale);
    fluvanCaseReloadAll();
    g_free(locale);
    return FALSE;
}

gboolean gtimercb_showAlert(gpointer json) {
    return showDialogAction(json, "simple_alert", "{}", "fluvanAlert");
}

gboolean gtimercb_showCustomDialog(gpointer json) {
    return showDialogAction(json, nullptr, "{}", "dialog");
}

gboolean gtimercb_showApplicationWindow(gpointer json) {
    return showDialogAction(json, nullptr, "{}", "application");
}

gboolean gtimercb_activityIndicator(gpointer data) {
    auto* text = static_cast<char*>(data);
    FluvanCase* bar = fluvanCaseGetByName("default_status_bar");
    if (bar) fluvanCaseUpdateClientParams(bar, text, nullptr);
    g_free(text);
    return FALSE;
}

gboolean gtimercb_handleSearchResults(gpointer data) {
    auto* text = static_cast<char*>(data);
    FluvanCase* results = fluvanCaseGetByName("search_results");
    if (text && results && results->window) fluvanCaseUpdateClientParams(results, text, nullptr);
    g_free(text);
    return FALSE;
}

gboolean gtimercb_handlePrimarySearchResults(gpointer data) {
    return wrapSearchResults(data, "primaryResults");
}

gboolean gtimercb_handleSecondarySearchResults(gpointer data) {
    return wrapSearchResults(data, "secondaryResults");
}

gboolean gtimercb_disableEnableFluvan(gpointer data) {
    auto* text = static_cast<char*>(data);
    int state = getEnableState();
    if (g_strcmp0(text, "enable") == 0 && !(state & FLUVAN_ENABLE_FULL)) {
        plog_warn("def:fluvan::fluvan enabled");
        setEnableState(FLUVAN_ENABLE_FULL);
        initSipcInterface(getSipcName());
        plog_debug(0, "def:fluvan_events::default bars requested");
    } else if (g_strcmp0(text, "disable") == 0 && !(state & FLUVAN_ENABLE_DISABLED)) {
        plog_warn("def:fluvan::fluvan disabled");
        deInitSipcInterface();
        setEnableState(FLUVAN_ENABLE_DISABLED);
        fluvanCaseMarkOutOfScope(0);
        fluvanCaseCleanOutOfScope();
    }
    g_free(text);
    return FALSE;
}

gboolean gtimercb_logDebugInfo(gpointer data) {
    auto* text = static_cast<char*>(data);
    if (g_strcmp0(text, "logAllFluvanCases") == 0) {
        fluvanCaseLogAll();
    } else if (g_strcmp0(text, "version") == 0) {
        plog_debug(0, "def:version ticker=%s (%s:%s:%d)", "1-2", __func__, "fluvan_events",
                   __LINE__);
    } else if (g_strcmp0(text, "appId") == 0) {
        plog_debug(0, "def:appId=%s (%s:%s:%d)", getAppId() ? getAppId() : "(null)", __func__,
                   "fluvan_events", __LINE__);
        plog_debug(0, "def:prevAppId=%s (%s:%s:%d)", s_prevAppId ? s_prevAppId : "(null)", __func__,
                   "fluvan_events", __LINE__);
    } else if (g_strcmp0(text, "show") == 0) {
        plog_debug(0, "def:commands=logAllFluvanCases,version,appId (%s:%s:%d)", __func__,
                   "fluvan_events", __LINE__);
    } else if (g_strcmp0(text, "invalidLog") == 0) {
        plog_info("def:fluvan-invalid:foo:bar");
    }
    g_free(text);
    return FALSE;
}

gboolean gtimercb_dismissFluvanCase(gpointer data) {
    auto* name = static_cast<char*>(data);
    FluvanCase* c = fluvanCaseGetByName(name);
    if (c && c->pendingDismissal && g_queue_is_empty(c->pendingClientParams))
        fluvanCaseRemove(name);
    plog_info("def:fluvan::Starting timer for 5 seconds to see if we get any other requests");
    g_timeout_add_seconds(5, gtimercb_restartFluvanOnce, nullptr);
    g_free(name);
    return FALSE;
}

SipcStatus utilsDisplayChrome(void) {
    return sipc_setIntProperty("com.vexo33.winmgr", "chromeState", 1);
}
SipcStatus utilsDismissChrome(void) {
    return sipc_setIntProperty("com.vexo33.winmgr", "chromeState", 0);
}

}  // extern "C"
