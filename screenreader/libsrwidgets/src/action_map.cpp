// The default action map by role and a widget's "actionMap" edits.
#include <glib.h>

#include <cstring>

#include <plog.h>

#include "srwidgets.h"

namespace {

constexpr int kDefaultTap = 2;
GHashTable* g_defaultActions = nullptr;
const char* const kTapRoles[] = {"button", "textbox",        "checkbox",      "radioButton",
                                 "link",   "wifi-scan-item", "bt-paired-item"};

int defaultFlags(const char* role) {
    if (!role) return 0;
    if (g_defaultActions) return GPOINTER_TO_INT(g_hash_table_lookup(g_defaultActions, role));
    for (const char* r : kTapRoles)
        if (strcmp(r, role) == 0) return kDefaultTap;
    return 0;
}

}  // namespace

extern "C" {

void populateDefaultActionMap(void) {
    if (g_defaultActions) {
        plog_error("E def:actionMap:populateDefaultActionMap:Already populated");
        return;
    }
    g_defaultActions = g_hash_table_new(g_str_hash, g_str_equal);
    for (const char* role : kTapRoles)
        g_hash_table_insert(g_defaultActions, const_cast<char*>(role),
                            GINT_TO_POINTER(kDefaultTap));
}

void destroyDefaultActionMap(void) {
    if (g_defaultActions) g_hash_table_destroy(g_defaultActions);
    g_defaultActions = nullptr;
}

void addActionMap(AccessibleWidget* widget) {
    if (!widget) {
        plog_error("E asr:widget_parser:%s:NULL widget name. %s:%d", __func__, __FILE__, __LINE__);
        return;
    }
    if (!widget->a11yData) {
        plog_info("I asr:widget_parser::Empty A11Y data. %s:%d", __FILE__, __LINE__);
        return;
    }
    const cJSON* role = cJSON_GetObjectItemCaseSensitive(widget->a11yData, "aria-role");
    int flags = defaultFlags(cJSON_IsString(role) ? role->valuestring : nullptr);
    if (!(flags & kDefaultTap)) return;
    cJSON* map = cJSON_GetObjectItemCaseSensitive(widget->a11yData, "actionMap");
    if (!cJSON_IsObject(map)) {
        cJSON_DeleteItemFromObjectCaseSensitive(widget->a11yData, "actionMap");
        map = cJSON_AddObjectToObject(widget->a11yData, "actionMap");
    }
    if (!cJSON_GetObjectItemCaseSensitive(map, "tap"))
        cJSON_AddStringToObject(map, "tap", "default.action.tap");
}

void removeAction(AccessibleWidget* widget, const char* actionName) {
    if (!widget || !actionName) return;
    cJSON* map = cJSON_GetObjectItemCaseSensitive(widget->a11yData, "actionMap");
    if (cJSON_IsObject(map)) cJSON_DeleteItemFromObjectCaseSensitive(map, actionName);
}

}  // extern "C"
