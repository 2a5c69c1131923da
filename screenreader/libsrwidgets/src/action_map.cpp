// The action table (gesture number to action name), the default action map by role and a
// widget's "actionMap" edits.
#include <glib.h>

#include <cstdio>
#include <cstring>

#include <plog.h>

#include "readout_internal.h"

namespace {

// Used as a bit: addActionMap tests it with &, so further default actions could share the same
// integer.
constexpr int kDefaultTap = 2;
GHashTable* g_defaultActions = nullptr;
const char* const kTapRoles[] = {"button", "textbox",        "checkbox",      "radioButton",
                                 "link",   "wifi-scan-item", "bt-paired-item"};

int defaultFlags(const char* role) {
    if (!role) return 0;
    // An unknown role looks up as null, which converts to 0, meaning no default action. Before the
    // table is filled the scan below gives the same answers from the same role list.
    if (g_defaultActions) return GPOINTER_TO_INT(g_hash_table_lookup(g_defaultActions, role));
    for (const char* r : kTapRoles)
        if (strcmp(r, role) == 0) return kDefaultTap;
    return 0;
}

// Gesture numbers and the actions they name; 4, 10 and 11 name none.
const struct {
    int number;
    const char* name;
} kActionNames[] = {{0, "east"},     {1, "west"},       {2, "tap"},        {3, "hold"},
                    {5, "tapWest"},  {6, "tapEast"},    {7, "tap2"},       {8, "tap2West"},
                    {9, "tap2East"}, {12, "tap2North"}, {13, "tap2South"}, {14, "tapNorth"},
                    {15, "tapSouth"}};
GHashTable* g_actionTable = nullptr;

}  // namespace

namespace srw {

// A second call keeps the existing table and only logs, so destroyActionTable must run before the
// table can be built anew.
void populateActionTable() {
    if (g_actionTable) {
        plog_error("E def:widget_parser:populateActionTable:Already populated");
        return;
    }
    // The table owns its keys, which are allocated for each row, and frees them with g_free. The
    // values are string literals, so they get no destroy function.
    g_actionTable = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, nullptr);
    if (!g_actionTable) {
        plog_error("E asr:widget_parser:actionHashTable:Out of memory");
        return;
    }
    for (const auto& a : kActionNames)
        g_hash_table_insert(g_actionTable, g_strdup_printf("%d", a.number),
                            const_cast<char*>(a.name));
}

void destroyActionTable() {
    if (g_actionTable) g_hash_table_destroy(g_actionTable);
    // Clearing the pointer lets the table be filled again and makes actionNameFor return null in
    // the meantime.
    g_actionTable = nullptr;
}

const char* actionNameFor(int number) {
    if (!g_actionTable) return nullptr;
    char key[16];
    // The keys are decimal texts, so the number is printed first: 2 becomes "2" and finds "tap",
    // while 4 finds nothing and gives null. Sixteen bytes hold any 32-bit int with its sign.
    snprintf(key, sizeof key, "%d", number);
    return static_cast<const char*>(g_hash_table_lookup(g_actionTable, key));
}

}  // namespace srw

extern "C" {

void populateDefaultActionMap(void) {
    if (g_defaultActions) {
        plog_error("E def:actionMap:populateDefaultActionMap:Already populated");
        return;
    }
    // Keys are the literals of kTapRoles and values are integers stored as pointers, so the table
    // has nothing to free.
    g_defaultActions = g_hash_table_new(g_str_hash, g_str_equal);
    for (const char* role : kTapRoles)
        g_hash_table_insert(g_defaultActions, const_cast<char*>(role),
                            GINT_TO_POINTER(kDefaultTap));
}

void destroyDefaultActionMap(void) {
    if (g_defaultActions) g_hash_table_destroy(g_defaultActions);
    g_defaultActions = nullptr;
}

// Edits the widget's own "a11yData" in place. Widgets whose role has no default tap are left
// untouched.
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
    // An "actionMap" of another type is deleted first, because adding an object beside it would
    // leave two members of that name and lookups would still find the old one.
    if (!cJSON_IsObject(map)) {
        cJSON_DeleteItemFromObjectCaseSensitive(widget->a11yData, "actionMap");
        map = cJSON_AddObjectToObject(widget->a11yData, "actionMap");
    }
    // A "tap" the widget already names is kept; the default only fills a gap.
    if (!cJSON_GetObjectItemCaseSensitive(map, "tap"))
        cJSON_AddStringToObject(map, "tap", "default.action.tap");
}

void removeAction(AccessibleWidget* widget, const char* actionName) {
    if (!widget || !actionName) return;
    // Without "a11yData" the lookup gives null, which is not an object, so nothing happens.
    cJSON* map = cJSON_GetObjectItemCaseSensitive(widget->a11yData, "actionMap");
    if (cJSON_IsObject(map)) cJSON_DeleteItemFromObjectCaseSensitive(map, actionName);
}

}  // extern "C"
