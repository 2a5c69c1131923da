// Introspection replies into accessible, container and ignore-damage widget lists, posted to the
// main loop as a query-response event.
#include <glib.h>
#include <sys/time.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <plog.h>

#include "srevents.h"
#include "srhost.h"
#include "srreadout.h"
#include "srutil.h"
#include "srwindows.h"

namespace {

const cJSON* member(const cJSON* obj, const char* key) {
    return cJSON_GetObjectItemCaseSensitive(obj, key);
}

bool flag(const cJSON* obj, const char* key) {
    return cJSON_IsTrue(member(obj, key));
}

bool readInt(const cJSON* obj, const char* key, int32_t* out) {
    const cJSON* v = member(obj, key);
    if (!cJSON_IsNumber(v)) {
        plog_debug(0, "D def:%s:%s:Key %s is missing (widget.c)", "constructAccessibleWidget",
                   "widget", key);
        return false;
    }
    *out = v->valueint;
    return true;
}

// One reported widget as a record, or null when it is rejected.
AccessibleWidget* constructAccessibleWidget(const cJSON* item) {
    if (!item) {
        plog_error("E def:constructAccessibleWidget::Null input json");
        return nullptr;
    }
    if (!cJSON_IsObject(item)) {
        plog_error("E def:parse-accessibility-widget::Properties object is not found");
        return nullptr;
    }
    const cJSON* name = member(item, "name");
    if (!cJSON_IsString(name)) return nullptr;
    const cJSON* visible = member(item, "is_visible");
    if (!cJSON_IsBool(visible) || cJSON_IsFalse(visible)) return nullptr;
    const cJSON* size = member(item, "size");
    if (!cJSON_IsObject(size)) {
        plog_error("E def:parse-accessibility-widget::No size is exposed in widget properties");
        return nullptr;
    }
    const cJSON* pos = member(item, "position");
    if (!cJSON_IsObject(pos)) {
        plog_error("E def:parse-accessibility-widget::No position is exposed in widget properties");
        return nullptr;
    }
    AccessibleWidget w{};
    if (!readInt(size, "height", &w.height) || !readInt(size, "width", &w.width) ||
        !readInt(pos, "left", &w.x) || !readInt(pos, "top", &w.y))
        return nullptr;
    if (!hasOverlappingRect(w.x, w.y, w.width, w.height, 0, 0, getScreenWidth(), getScreenHeight()))
        return nullptr;
    auto* record = static_cast<AccessibleWidget*>(malloc(sizeof(AccessibleWidget)));
    if (!record) return nullptr;
    *record = w;
    record->name = strdup(name->valuestring);
    const cJSON* value = member(item, "value");
    record->value = cJSON_IsString(value) ? strdup(value->valuestring) : nullptr;
    record->isVisible = 1;
    record->isEnabled = flag(item, "is_enabled") ? 1 : 0;
    record->centerX = w.x + w.width / 2;
    record->centerY = w.y + w.height / 2;
    const cJSON* custom = member(item, "custom_data");
    const cJSON* a11y = member(item, "accessibility_data");
    record->customData = cJSON_IsObject(custom) ? duplicateJSON(custom) : nullptr;
    record->a11yData = cJSON_IsObject(a11y) ? duplicateJSON(a11y) : nullptr;
    return record;
}

AccessibleWidgetList* wrap(AccessibleWidget** array, int count) {
    if (count <= 0) {
        free(array);
        return nullptr;
    }
    auto* list = static_cast<AccessibleWidgetList*>(malloc(sizeof(AccessibleWidgetList)));
    if (!list) return nullptr;
    list->widgets = array;
    list->count = count;
    return list;
}

bool overrideInt(const cJSON* obj, const char* key, int32_t* out) {
    const cJSON* v = member(obj, key);
    if (!cJSON_IsNumber(v)) {
        plog_debug(0, "D def:validateAndUpdate_a11yParams:Key %s is missing (widget.c)", key);
        return false;
    }
    *out = v->valueint;
    return true;
}

}  // namespace

extern "C" {

unsigned int handleWidgetQueryResponse(ZelmReply* reply) {
    return g_idle_add([](gpointer data) -> gboolean { return parseQueryWidgetResponse(data); },
                      reply);
}

int parseQueryWidgetResponse(void* data) {
    auto* reply = static_cast<ZelmReply*>(data);
    auto* event = static_cast<ScreenReaderEvent*>(calloc(1, sizeof(ScreenReaderEvent)));
    if (event) {
        event->kind = SR_EVENT_QUERY_RESPONSE;
        event->query.windowId = reply->windowId;
        event->query.requestId = reply->requestId;
        parseAccessibleWidgets(reply->widgets, reply->windowId, reply->mode,
                               &event->query.accessible, &event->query.containers,
                               &event->query.ignoreDamage);
        timeval tv{};
        gettimeofday(&tv, nullptr);
        plog_perf(
            "P asr:parseQueryWidgetResponse:Timestamp-%d.%06d:Mainloop event added. "
            "Event:%d.Id:%p. Query request id:%lu:",
            static_cast<int>(tv.tv_sec), static_cast<int>(tv.tv_usec), event->kind,
            static_cast<void*>(event), static_cast<unsigned long>(reply->requestId));
    }
    if (reply->widgets) cJSON_Delete(*reply->widgets);
    free(reply->widgets);
    free(reply->mode);
    free(reply);
    if (event) mainEventloop(event);
    return 0;
}

int parseAccessibleWidgets(cJSON** json, uint32_t windowId, const char* mode,
                           AccessibleWidgetList** accessibleOut,
                           AccessibleWidgetList** containersOut,
                           AccessibleWidgetList** ignoreDamageOut) {
    if (!json || !mode) {
        plog_error("E def:parseAccessibleWidgets::Null input arguments");
        return 0;
    }
    if (strcmp(mode, "query_widgets") != 0 && strcmp(mode, "list_and_query_widgets") != 0) {
        plog_error("E def:parseAccessibleWidgets:Mode is not listAndQueryWidgets:");
        return 0;
    }
    if (!cJSON_IsObject(*json)) {
        plog_error("E def:parseAccessibleWidgets::Invalid widget properties object");
        return 0;
    }
    const cJSON* all = member(*json, "all_widget_properties");
    if (!cJSON_IsArray(all)) {
        plog_error("E def:parseAccessibleWidgets:WidgetState is not properly defined:");
        return 0;
    }
    int n = cJSON_GetArraySize(all);
    size_t room = sizeof(AccessibleWidget*) * (n > 0 ? n : 1);
    auto** accessible = static_cast<AccessibleWidget**>(calloc(1, room));
    auto** containers = static_cast<AccessibleWidget**>(calloc(1, room));
    auto** ignore = static_cast<AccessibleWidget**>(calloc(1, room));
    int na = 0, nc = 0, ni = 0;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, all) {
        AccessibleWidget* w = constructAccessibleWidget(item);
        if (!w) continue;
        w->windowId = windowId;
        bool hasA11y = w->a11yData != nullptr;
        bool isAccessible = flag(w->a11yData, "accessible");
        bool ignoreDamage = flag(w->a11yData, "ignore-damage");
        if (hasA11y && !isAccessible && !ignoreDamage) {
            freeAccessibleWidget(w);
            continue;
        }
        if (ignoreDamage) ignore[ni++] = cloneAccessibleWidget(w);
        if (!hasA11y || isAccessible) {
            if (isContainerWidget(w))
                containers[nc++] = w;
            else
                accessible[na++] = w;
        } else {
            freeAccessibleWidget(w);
        }
    }
    if (na > 0) removeUnaccessibleWidgets(&accessible, &na, accessible, na, containers, nc);
    *accessibleOut = wrap(accessible, na);
    *ignoreDamageOut = wrap(ignore, ni);
    if (nc > 0) removeUnaccessibleWidgets(&containers, &nc, accessible, na, containers, nc);
    *containersOut = wrap(containers, nc);
    if (na == 0) *accessibleOut = nullptr;
    return 1;
}

int validateAndUpdate_a11yParams(AccessibleWidget* widget) {
    validateRectangle(&widget->x, &widget->y, &widget->width, &widget->height);
    widget->centerX = widget->x + widget->width / 2;
    widget->centerY = widget->y + widget->height / 2;
    if (!widget->a11yData) return 1;
    const cJSON* pos = member(widget->a11yData, "position");
    if (cJSON_IsObject(pos) &&
        (!overrideInt(pos, "left", &widget->x) || !overrideInt(pos, "top", &widget->y)))
        return 0;
    const cJSON* size = member(widget->a11yData, "size");
    if (cJSON_IsObject(size) && (!overrideInt(size, "height", &widget->height) ||
                                 !overrideInt(size, "width", &widget->width)))
        return 0;
    addActionMap(widget);
    return 1;
}

int isWidgetAccessible(AccessibleWidget* widget, AccessibleWidget* scrollParent) {
    if (!widget) return 0;
    if (!scrollParent) {
        if (widget->x < 0 || widget->y < 0 || widget->width < 0 || widget->height < 0) return 0;
        return validateAndUpdate_a11yParams(widget);
    }
    return validateAndUpdate_a11yParams(widget) == 1 &&
           isWidgetWithinParentViewPort(widget, scrollParent);
}

void removeUnaccessibleWidgets(AccessibleWidget*** array, int* count, AccessibleWidget** list1,
                               int count1, AccessibleWidget** list2, int count2) {
    if (!array || !*array || !count) return;
    int n = *count;
    std::vector<char> keep(n);
    for (int i = 0; i < n; ++i) {
        AccessibleWidget* parent =
            getScrollParentInLists((*array)[i], list1, count1, list2, count2);
        keep[i] = static_cast<char>(isWidgetAccessible((*array)[i], parent));
    }
    int kept = n;
    for (int i = 0; i < n; ++i) {
        if (keep[i]) continue;
        (*array)[i] = freeAccessibleWidget((*array)[i]);
        --kept;
    }
    if (kept > 0) resizeAccessibleWidget(array, kept, n);
    *count = kept;
}

}  // extern "C"
