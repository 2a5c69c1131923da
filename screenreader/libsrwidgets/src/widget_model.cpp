// Accessible widget records: lifetime, the fallback and exit widgets, lookups and labels.
#include <cstdlib>
#include <cstring>

#include <plog.h>

#include "srmessages.h"
#include "srspeech.h"
#include "srutil.h"
#include "srwidgets.h"
#include "srwindows.h"
#include "widget_debug.h"

namespace {

// A "parent" chain longer than this is a loop and names no ancestor.
constexpr int kMaxParentDepth = 64;
constexpr uint32_t kSyntheticWindow = 0xffffffffu;

const cJSON* a11y(const AccessibleWidget* w, const char* key) {
    return w ? cJSON_GetObjectItemCaseSensitive(w->a11yData, key) : nullptr;
}

const char* a11yString(const AccessibleWidget* w, const char* key) {
    const cJSON* v = a11y(w, key);
    return cJSON_IsString(v) ? v->valuestring : nullptr;
}

int a11yFlag(const AccessibleWidget* w, const char* key) {
    return cJSON_IsTrue(a11y(w, key));
}

char* dup(const char* text) {
    return text ? strdup(text) : nullptr;
}

AccessibleWidget* newSynthetic(const char* name, char* value) {
    auto* w = static_cast<AccessibleWidget*>(calloc(1, sizeof(AccessibleWidget)));
    if (!w) {
        free(value);
        return nullptr;
    }
    w->windowId = kSyntheticWindow;
    w->name = strdup(name);
    w->value = value;
    w->isVisible = 1;
    w->isEnabled = 1;
    return w;
}

// Climbs "parent" links from the widget itself until match holds; lookup names the parent.
template <typename Match, typename Lookup>
AccessibleWidget* climb(AccessibleWidget* widget, Match match, Lookup lookup) {
    for (int depth = 0; widget && depth < kMaxParentDepth; ++depth) {
        if (match(widget)) return widget;
        widget = lookup(a11yString(widget, "parent"));
    }
    return nullptr;
}

bool hasScrollExtent(const AccessibleWidget* w) {
    return cJSON_IsNumber(a11y(w, "scroll-extent-top-pct")) ||
           cJSON_IsNumber(a11y(w, "scroll-extent-left-pct"));
}

AccessibleWidget* firstContainerWithRole(const char* role) {
    ScreenReaderInfo* info = getScreenReaderInfo();
    if (!info) return nullptr;
    for (int i = 0; i < info->containerCount; ++i) {
        AccessibleWidget* w = info->containerWidgets[i];
        if (!isRoleMatchingWith(w, role)) continue;
        printWidgetJson(w, __func__, __LINE__);
        return w;
    }
    return nullptr;
}

// Tries one exit-widget corner; true when the 2x2 widget there is on screen and off every window.
bool placeExit(AccessibleWidget* w, int cx, int cy, const ZELMWindowList* list) {
    w->x = cx;
    w->y = cy;
    w->centerX = cx + 1;
    w->centerY = cy + 1;
    return isInsideScreen(cx, cy) && !isPointWithInWindow(cx, cy, list) &&
           isInsideScreen(cx + 2, cy + 2) && !isPointWithInWindow(cx + 2, cy + 2, list);
}

bool placeOutsideDialog(AccessibleWidget* w, const ZELMWindow* d, const ZELMWindowList* list) {
    int wx = d->x, wy = d->y, ww = d->width, wh = d->height;
    return placeExit(w, wx + ww / 2, wy - 5, list) || placeExit(w, wx - 5, (wy + wh) / 2, list) ||
           placeExit(w, wx + ww / 2, wy + wh + 5, list) ||
           placeExit(w, wx + ww + 5, (wy + wh) / 2, list);
}

}  // namespace

extern "C" {

void appendText(GList** list, char* text) {
    if (!list || !text) {
        free(text);
        return;
    }
    *list = g_list_append(*list, text);
}

AccessibleWidget* cloneAccessibleWidget(const AccessibleWidget* widget) {
    if (!widget) {
        plog_error("E def:cloneAccessibleWidget::Null widget");
        return nullptr;
    }
    auto* copy = static_cast<AccessibleWidget*>(malloc(sizeof(AccessibleWidget)));
    if (!copy) return nullptr;
    *copy = *widget;
    copy->name = dup(widget->name);
    copy->value = dup(widget->value);
    copy->customData = duplicateJSON(widget->customData);
    copy->a11yData = duplicateJSON(widget->a11yData);
    return copy;
}

AccessibleWidget* freeAccessibleWidget(AccessibleWidget* widget) {
    if (!widget) {
        plog_error("E def:freeAccessibleWidget::Null pointer argument");
        return nullptr;
    }
    free(widget->name);
    free(widget->value);
    cJSON_Delete(widget->customData);
    cJSON_Delete(widget->a11yData);
    free(widget);
    return nullptr;
}

int resizeAccessibleWidget(AccessibleWidget*** array, int newCount, int oldCount) {
    if (!array) return 0;
    if (newCount != oldCount && *array) {
        int kept = 0;
        for (int i = 0; i < oldCount; ++i)
            if ((*array)[i]) (*array)[kept++] = (*array)[i];
        for (int i = kept; i < oldCount; ++i) (*array)[i] = nullptr;
    }
    size_t bytes = sizeof(AccessibleWidget*) * (newCount > 0 ? newCount : 1);
    auto** grown = static_cast<AccessibleWidget**>(realloc(*array, bytes));
    if (!grown) {
        plog_crit("C def:resizeAccessibleWidget:Reallocation failed:");
        return 0;
    }
    for (int i = oldCount; i < newCount; ++i) grown[i] = nullptr;
    *array = grown;
    return 1;
}

void markWidget(AccessibleWidget** slot, const AccessibleWidget* widget) {
    if (!slot) return;
    if (*slot) freeAccessibleWidget(*slot);
    *slot = widget ? cloneAccessibleWidget(widget) : nullptr;
}

void clearMarkedWidget(AccessibleWidget** slot) {
    if (!slot || !*slot) return;
    *slot = freeAccessibleWidget(*slot);
}

AccessibleWidget* createFallbackWidget(void) {
    AccessibleWidget* w =
        newSynthetic("Fallback", formatMessage("common", "widget.fallback.value"));
    if (!w) return nullptr;
    w->width = getScreenWidth();
    w->height = getScreenHeight();
    w->centerX = w->width / 2;
    w->centerY = w->height / 2;
    w->a11yData = cJSON_CreateObject();
    cJSON_AddStringToObject(w->a11yData, "aria-role", "Fallback");
    cJSON_AddTrueToObject(w->a11yData, "dontHighlight");
    return w;
}

AccessibleWidget* createExitWidget(const ZELMWindowList* windowList) {
    if (!windowList) {
        plog_error("E def:createExitWidget::Null windowList");
        return nullptr;
    }
    AccessibleWidget* w = newSynthetic("Exit-widget", formatMessage("common", "widget.exit.value"));
    if (!w) return nullptr;
    w->width = 2;
    w->height = 2;
    w->a11yData = cJSON_CreateObject();
    cJSON_AddStringToObject(w->a11yData, "aria-role", "button");
    addActionMap(w);
    for (int i = 0; i < windowList->count; ++i) {
        const ZELMWindow* d = windowList->windows[i];
        if (isTapAwayDialog(d) && placeOutsideDialog(w, d, windowList)) return w;
    }
    w->x = 0;
    w->y = 0;
    w->centerX = 1;
    w->centerY = 1;
    return w;
}

int isRoleMatchingWith(const AccessibleWidget* widget, const char* role) {
    const char* r = a11yString(widget, "aria-role");
    return r && role && strcmp(r, role) == 0;
}

int isFocusableWidget(const AccessibleWidget* widget) {
    return widget && !isKeyboardWindow(widget->windowId);
}

int shouldHighlightWidget(const AccessibleWidget* widget) {
    return a11yFlag(widget, "dontHighlight");
}

int isWidgetWithinParentViewPort(const AccessibleWidget* widget, const AccessibleWidget* parent) {
    if (!widget || !parent) return 0;
    return hasOverlappingRect(widget->x, widget->y, widget->width, widget->height, parent->x,
                              parent->y, parent->width, parent->height);
}

AccessibleWidget* getParentWidget(const AccessibleWidget* widget) {
    const char* parent = a11yString(widget, "parent");
    return parent ? getWidgetByName(parent) : nullptr;
}

int isIgnoreInitialFocusWidget(const AccessibleWidget* widget) {
    return a11yFlag(widget, "ignoreInitialFocus");
}

int isNextPageAvailable(const AccessibleWidget* widget) {
    return a11yFlag(widget, "Is_Next_Page_Available");
}

int isPreviousPageAvailable(const AccessibleWidget* widget) {
    return a11yFlag(widget, "Is_Previous_Page_Available");
}

AccessibleWidget* getPaginatedWidget(AccessibleWidget* widget) {
    AccessibleWidget* found = climb(
        widget, [](const AccessibleWidget* w) { return isNextPageAvailable(w) == 1; },
        [](const char* name) { return name ? getWidgetByName(name) : nullptr; });
    if (found) return found;
    AccessibleWidget* meta = getViewMetadataWidget();
    return isNextPageAvailable(meta) ? meta : nullptr;
}

int isPaginatedWidget(AccessibleWidget* widget) {
    return getPaginatedWidget(widget) != nullptr;
}

AccessibleWidget* getScrollParent(AccessibleWidget* widget) {
    return climb(widget, hasScrollExtent,
                 [](const char* name) { return name ? getWidgetByName(name) : nullptr; });
}

int isScrollableWidget(AccessibleWidget* widget) {
    return getScrollParent(widget) != nullptr;
}

AccessibleWidget* getScrollParentInLists(AccessibleWidget* widget, AccessibleWidget** list1,
                                         int count1, AccessibleWidget** list2, int count2) {
    return climb(widget, hasScrollExtent, [&](const char* name) {
        return name ? getWidgetByNameInLists(name, list1, count1, list2, count2) : nullptr;
    });
}

AccessibleWidget* getTextBoxWidgetWithFocus(void) {
    ScreenReaderInfo* info = getScreenReaderInfo();
    if (!info || getScreenReaderStatus() != 2) return nullptr;
    for (int i = 0; i < info->accessibleCount; ++i) {
        AccessibleWidget* w = info->accessibleWidgets[i];
        if ((isRoleMatchingWith(w, "textbox") || isRoleMatchingWith(w, "password")) &&
            a11yFlag(w, "aria-editing"))
            return w;
    }
    return nullptr;
}

AccessibleWidget* getDialogTitleWidget(void) {
    return firstContainerWithRole("alertdialog");
}

AccessibleWidget* getViewMetadataWidget(void) {
    return firstContainerWithRole("view-metadata");
}

const char* getWidgetLabel(const AccessibleWidget* widget) {
    if (!widget) return nullptr;
    if (const char* label = a11yString(widget, "aria-label")) return label;
    return widget->value ? widget->value : widget->name;
}

const char* parseLabelledBy(const AccessibleWidget* widget) {
    const char* name = a11yString(widget, "aria-labelledby");
    AccessibleWidget* labeller = name ? getWidgetByName(name) : nullptr;
    return labeller ? getWidgetLabel(labeller) : nullptr;
}

const char* getLabelFromWidget(const AccessibleWidget* widget) {
    const char* labelled = parseLabelledBy(widget);
    return labelled ? labelled : getWidgetLabel(widget);
}

void parseDescribedBy(const AccessibleWidget* widget, GList** textList) {
    const cJSON* by = a11y(widget, "aria-describedby");
    if (!textList || !by) return;
    auto addLabelOf = [textList](const char* name) {
        AccessibleWidget* w = getWidgetByName(name);
        const char* label = w ? getWidgetLabel(w) : nullptr;
        if (label) appendText(textList, escapeSsmlText(label));
    };
    if (cJSON_IsString(by)) {
        addLabelOf(by->valuestring);
        return;
    }
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, by) {
        if (cJSON_IsString(item)) addLabelOf(item->valuestring);
    }
}

}  // extern "C"
