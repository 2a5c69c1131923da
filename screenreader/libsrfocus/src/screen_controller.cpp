// The screen widget controller: widget lists, request slots, focus and the screen events.
#include <sys/time.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include <plog.h>

#include "srearcons.h"
#include "srfocus.h"
#include "srreadout.h"
#include "srutil.h"
#include "srwindows.h"
#include "widget_debug.h"

namespace {

struct QueryRequestSlot {
    uint32_t windowId;
    uint32_t requestId;
    ScreenReaderEvent* requestEvent;
    bool answered;
};

struct SavedFocus {
    char* name = nullptr;
    uint32_t windowId = 0;
};

ScreenReaderInfo g_info{nullptr, 0, nullptr, 0, nullptr, 0, -1, 0};
ZELMWindowList g_windows{};
QueryRequestSlot g_slots[SR_REQUEST_SLOTS];
int g_slotsInUse = 0;
bool g_widgetsAvailable = false;
SavedFocus g_saved;

constexpr const char* kExitWidget = "Exit-widget";
constexpr guint kModalTimeoutMs = 3000;

void perfLine(const char* format, const char* what) {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    plog_perf("P asr:Screen widget controller:Timestamp-%d.%06d:%s", static_cast<int>(tv.tv_sec),
              static_cast<int>(tv.tv_usec), what);
    (void)format;
}

bool isExit(const AccessibleWidget* w) {
    return w && w->name && strcmp(w->name, kExitWidget) == 0;
}

AccessibleWidget* findByName(AccessibleWidget** list, int count, const char* name) {
    for (int i = 0; i < count; ++i)
        if (list[i] && list[i]->name && strcmp(list[i]->name, name) == 0) return list[i];
    return nullptr;
}

void freeSlots() {
    for (QueryRequestSlot& s : g_slots) {
        free(s.requestEvent);
        s = QueryRequestSlot{};
    }
    g_slotsInUse = 0;
}

void freeAll(AccessibleWidget** list, int* count) {
    for (int i = 0; i < *count; ++i)
        if (list[i]) list[i] = freeAccessibleWidget(list[i]);
    *count = 0;
}

int deleteFrom(AccessibleWidget** list, int count, uint32_t windowId) {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (list[i] && list[i]->windowId == windowId)
            freeAccessibleWidget(list[i]);
        else
            list[kept++] = list[i];
    }
    for (int i = kept; i < count; ++i) list[i] = nullptr;
    return kept;
}

bool lessByPosition(const AccessibleWidget* a, const AccessibleWidget* b) {
    return a->y < b->y || (a->y == b->y && a->x < b->x);
}

const char* windowTitle(int index) {
    if (index < 0 || index >= g_windows.count || !g_windows.windows[index]) return "(null)";
    return g_windows.windows[index]->title ? g_windows.windows[index]->title : "(null)";
}

// Moves the source's references to the end of a list while it has fewer than limit; the rest
// are freed and the source is left empty. Empty slots are moved only when keepEmpty is set.
void moveUpTo(AccessibleWidget** list, int* count, int limit, AccessibleWidgetList* source,
              bool keepEmpty) {
    if (!source) return;
    for (int i = 0; i < source->count; ++i) {
        if (!source->widgets[i] && !keepEmpty) continue;
        if (*count < limit)
            list[(*count)++] = source->widgets[i];
        else
            freeAccessibleWidget(source->widgets[i]);
        source->widgets[i] = nullptr;
    }
    source->count = 0;
}

// Appends references up to the screen's widget limit; the rest are freed.
void appendBounded(AccessibleWidget** list, int* count, AccessibleWidgetList* source) {
    moveUpTo(list, count, SR_MAX_WIDGETS, source, false);
}

gboolean onModalScreenTimeout(gpointer) {
    if (g_info.status == 2 && g_info.accessibleCount == 0 && isModalLayout(&g_windows)) {
        addWidgetToScreen(createFallbackWidget());
        setFocusedWidgetContext(1);
        widgetPropertyHandler(getCurrentWidget());
    }
    return G_SOURCE_REMOVE;
}

void screenReady() {
    if (g_info.status == 1) {
        if (isModalLayout(&g_windows))
            g_timeout_add(kModalTimeoutMs, onModalScreenTimeout, nullptr);
        else if (isTapAwayLayout(&g_windows))
            addWidgetToScreen(createExitWidget(&g_windows));
        perfLine("", "handleQueryResponseEvent:Screen reader Resumed with Response!");
        g_info.status = 2;
        earcon_enqueue(getAlertWindow(&g_windows) ? EARCON_ALERT : EARCON_LOADING_COMPLETE, 0);
        setFocusedWidgetContext(1);
    } else {
        setFocusedWidgetContext(0);
    }
}

void mergeResponse(ScreenReaderEvent* event) {
    if (event->query.accessible) {
        sortWidgets(event->query.accessible);
        mergeWidgets(event->query.accessible);
    }
    appendBounded(g_info.containerWidgets, &g_info.containerCount, event->query.containers);
    appendBounded(g_info.ignoreDamageWidgets, &g_info.ignoreDamageCount, event->query.ignoreDamage);
    perfLine("", "handleQueryResponseEvent:Sorted widgets based on Y co-ordinate first, then X");
}

// Orders two widgets by area (width times height, a null widget counting 0): negative when a is
// smaller, positive when larger, 0 when equal.
int compareWidgetSize(const AccessibleWidget* a, const AccessibleWidget* b) {
    auto area = [](const AccessibleWidget* w) {
        return w ? static_cast<long long>(w->width) * w->height : 0LL;
    };
    long long diff = area(a) - area(b);
    return diff < 0 ? -1 : (diff > 0 ? 1 : 0);
}

}  // namespace

extern "C" {

int initScreenWidgetController(void) {
    auto alloc = [] {
        return static_cast<AccessibleWidget**>(
            calloc(SR_WIDGET_CAPACITY, sizeof(AccessibleWidget*)));
    };
    if (!g_info.accessibleWidgets) g_info.accessibleWidgets = alloc();
    if (!g_info.containerWidgets) g_info.containerWidgets = alloc();
    if (!g_info.ignoreDamageWidgets) g_info.ignoreDamageWidgets = alloc();
    g_info.accessibleCount = g_info.containerCount = g_info.ignoreDamageCount = 0;
    g_slotsInUse = 0;
    g_widgetsAvailable = false;
    deleteZELMWindows(&g_windows);
    clearFocusedWidgetContext();
    g_info.focusIndex = 0;
    return 0;
}

ZELMWindowList* getVisibleWindowList(void) {
    return &g_windows;
}
ScreenReaderInfo* getScreenReaderInfo(void) {
    return &g_info;
}
int getScreenReaderStatus(void) {
    return g_info.status;
}
int isScreenWidgetsAvailable(void) {
    return g_widgetsAvailable;
}

AccessibleWidget* getCurrentWidget(void) {
    if (g_info.focusIndex < 0 || g_info.focusIndex >= g_info.accessibleCount) return nullptr;
    return g_info.accessibleWidgets[g_info.focusIndex];
}

int isRectangleOverlapsFocusedWidget(int x, int y, int width, int height) {
    AccessibleWidget* w = getCurrentWidget();
    return g_widgetsAvailable && w &&
           hasOverlappingRect(w->x, w->y, w->width, w->height, x, y, width, height);
}

AccessibleWidget* getWidgetByNameInLists(const char* name, AccessibleWidget** list1, int count1,
                                         AccessibleWidget** list2, int count2) {
    if (!name) return nullptr;
    if (AccessibleWidget* w = findByName(list2, count2, name)) return w;
    return findByName(list1, count1, name);
}

AccessibleWidget* getWidgetByName(const char* name) {
    return getWidgetByNameInLists(name, g_info.accessibleWidgets, g_info.accessibleCount,
                                  g_info.containerWidgets, g_info.containerCount);
}

AccessibleWidget* getNextWidget(void) {
    if (g_info.focusIndex < 0) return nullptr;
    int next = g_info.focusIndex + 1;
    if (next < g_info.accessibleCount &&
        !isKeyboardWindow(g_info.accessibleWidgets[next]->windowId))
        g_info.focusIndex = next;
    return getCurrentWidget();
}

AccessibleWidget* getPrevWidget(void) {
    if (g_info.focusIndex < 0) return nullptr;
    int prev = g_info.focusIndex - 1;
    if (prev >= 0 && !isKeyboardWindow(g_info.accessibleWidgets[prev]->windowId))
        g_info.focusIndex = prev;
    return getCurrentWidget();
}

AccessibleWidget* getWidget(int x, int y) {
    if (g_info.focusIndex < 0) return nullptr;
    AccessibleWidget* chosen = nullptr;
    int chosenIndex = -1;
    for (int i = 0; i < g_info.accessibleCount; ++i) {
        AccessibleWidget* w = g_info.accessibleWidgets[i];
        if (!w || !isPointinsideRectangle(x, y, w->x, w->y, w->width, w->height)) continue;
        if (!chosen || compareWidgetSize(w, chosen) < 0) {
            chosen = w;
            chosenIndex = i;
        }
    }
    if (!chosen) {
        if (isPointWithInWindow(x, y, &g_windows) || g_info.accessibleCount == 0) return nullptr;
        chosenIndex = g_info.accessibleCount - 1;
        chosen = isExit(g_info.accessibleWidgets[chosenIndex])
                     ? g_info.accessibleWidgets[chosenIndex]
                     : nullptr;
        if (!chosen) return nullptr;
    }
    if (!isKeyboardWindow(chosen->windowId)) g_info.focusIndex = chosenIndex;
    return chosen;
}

void setCurrentFocusedWidgetByIndex(int index) {
    if (index >= 0 && index < g_info.accessibleCount)
        g_info.focusIndex = index;
    else
        plog_error(
            "E asr:Screen widget controller:setCurrentFocusedWidgetByIndex:Index out of range");
}

void setFocusOnApplicationWidget(int skipIgnored) {
    for (int i = 0; i < g_info.accessibleCount; ++i) {
        AccessibleWidget* w = g_info.accessibleWidgets[i];
        if (isTitleBarWindowId(w->windowId)) continue;
        if (skipIgnored && isIgnoreInitialFocusWidget(w)) continue;
        g_info.focusIndex = i;
        return;
    }
    g_info.focusIndex = -1;
}

void setCurrentFocusedWidget(const char* name, uint32_t windowId, int skipIgnored) {
    for (int i = 0; name && i < g_info.accessibleCount; ++i) {
        AccessibleWidget* w = g_info.accessibleWidgets[i];
        if (w->windowId != windowId || !w->name || strcmp(w->name, name) != 0) continue;
        if (skipIgnored && isIgnoreInitialFocusWidget(w)) break;
        g_info.focusIndex = i;
        return;
    }
    setFocusOnApplicationWidget(skipIgnored);
}

void saveFocusedWidgetContext(void) {
    AccessibleWidget* w = getCurrentWidget();
    clearFocusedWidgetContext();
    if (!w) return;
    g_saved.name = w->name ? strdup(w->name) : nullptr;
    g_saved.windowId = w->windowId;
}

void clearFocusedWidgetContext(void) {
    free(g_saved.name);
    g_saved = SavedFocus{};
}

void resetCurrentFocusedWidget(void) {
    clearFocusedWidgetContext();
    g_info.focusIndex = -1;
}

void setFocusedWidgetContext(int useDefault) {
    const char* name = g_saved.name;
    uint32_t windowId = g_saved.windowId;
    if (useDefault) {
        AccessibleWidget* meta = getViewMetadataWidget();
        const cJSON* def =
            meta ? cJSON_GetObjectItemCaseSensitive(meta->a11yData, "default-focus") : nullptr;
        AccessibleWidget* target =
            cJSON_IsString(def) ? getWidgetByName(def->valuestring) : nullptr;
        if (target) {
            name = target->name;
            windowId = target->windowId;
        }
    }
    setCurrentFocusedWidget(name, windowId, useDefault);
    clearFocusedWidgetContext();
}

void setDefaultFocusOnTheScreen(void) {
    clearFocusedWidgetContext();
    setFocusedWidgetContext(1);
}

AccessibleWidget* addWidgetToScreen(AccessibleWidget* widget) {
    if (widget && g_info.accessibleCount < SR_MAX_WIDGETS)
        g_info.accessibleWidgets[g_info.accessibleCount++] = widget;
    return widget;
}

void sortWidgets(AccessibleWidgetList* list) {
    if (!list) return;
    for (int i = 0; i < list->count; ++i) {
        int best = i;
        for (int j = i + 1; j < list->count; ++j)
            if (lessByPosition(list->widgets[j], list->widgets[best])) best = j;
        std::swap(list->widgets[i], list->widgets[best]);
    }
}

void mergeWidgets(AccessibleWidgetList* list) {
    if (!list) return;
    int c = g_info.accessibleCount;
    int n = list->count;
    if (n + c > SR_MAX_WIDGETS) {
        // Keeps what fits instead of ending the process; the widgets beyond are dropped.
        plog_error(
            "E asr:Screen widget controller:mergeWidgets size=(%d,%d):Widget size exceeds "
            "maximum size. Truncating",
            c, n);
        int keep = SR_MAX_WIDGETS - c > 0 ? SR_MAX_WIDGETS - c : 0;
        for (int i = keep; i < n; ++i) list->widgets[i] = freeAccessibleWidget(list->widgets[i]);
        n = list->count = keep;
    }
    AccessibleWidget** a = g_info.accessibleWidgets;
    // The exit widget stays last.
    AccessibleWidget* exitWidget = nullptr;
    int present = c;
    if (c > 0 && isExit(a[c - 1])) {
        exitWidget = a[c - 1];
        a[c - 1] = nullptr;
        present = c - 1;
    }
    int i = present - 1, j = n - 1;
    for (int k = present + n - 1; k >= 0; --k) {
        bool takeNew = j >= 0 && (i < 0 || lessByPosition(a[i], list->widgets[j]));
        a[k] = takeNew ? list->widgets[j--] : a[i--];
    }
    if (exitWidget) a[present + n] = exitWidget;
    for (int k = 0; k < list->count; ++k) list->widgets[k] = nullptr;
    list->count = 0;
    g_info.accessibleCount = n + c;
    AccessibleWidgetList all{a, g_info.accessibleCount};
    orderByFlowTo(&all);
}

// The destination holds SR_WIDGET_CAPACITY slots; widgets that no longer fit are freed.
void moveWidgets(AccessibleWidgetList* destination, AccessibleWidgetList* source) {
    if (!destination) return;
    moveUpTo(destination->widgets, &destination->count, SR_WIDGET_CAPACITY, source, true);
}

void removeEmptySlots(AccessibleWidgetList* list) {
    if (!list) return;
    int kept = 0;
    for (int i = 0; i < list->count; ++i)
        if (list->widgets[i]) list->widgets[kept++] = list->widgets[i];
    for (int i = kept; i < list->count; ++i) list->widgets[i] = nullptr;
    list->count = kept;
}

void deleteAllWidgets(uint32_t windowId) {
    g_info.accessibleCount = deleteFrom(g_info.accessibleWidgets, g_info.accessibleCount, windowId);
    g_info.containerCount = deleteFrom(g_info.containerWidgets, g_info.containerCount, windowId);
    g_info.ignoreDamageCount =
        deleteFrom(g_info.ignoreDamageWidgets, g_info.ignoreDamageCount, windowId);
}

void clearAllScreenWidgets(void) {
    freeAll(g_info.accessibleWidgets, &g_info.accessibleCount);
    freeAll(g_info.containerWidgets, &g_info.containerCount);
    freeAll(g_info.ignoreDamageWidgets, &g_info.ignoreDamageCount);
    g_info.focusIndex = -1;
}

int printDebugInfo(void) {
    AccessibleWidget* w = getCurrentWidget();
    if (w)
        plog_info("I asr:printCurrentWidget:Name=%s:x=%d y=%d w=%d h=%d", w->name, w->x, w->y,
                  w->width, w->height);
    else
        plog_info("I asr:printCurrentWidget:No Widgets Available:");
    struct {
        const char* header;
        AccessibleWidget** list;
        int count;
    } lists[] = {
        {"I asr:###### Printing AccessibleWidgets ######::", g_info.accessibleWidgets,
         g_info.accessibleCount},
        {"I asr:###### Printing ContainerWidgets  ######::", g_info.containerWidgets,
         g_info.containerCount},
        {"I asr:###### Printing IgnoreDamageWidgets  ######::", g_info.ignoreDamageWidgets,
         g_info.ignoreDamageCount},
    };
    for (const auto& l : lists) {
        plog_info("%s", l.header);
        for (int i = 0; i < l.count; ++i) {
            const AccessibleWidget* x = l.list[i];
            if (!x || !x->isVisible) continue;
            plog_info("I asr:== %d ==:Name=%s:(%d,%d,%d,%d) value=%s", i, x->name, x->x, x->y,
                      x->width, x->height, x->value ? x->value : "(null)");
            printWidgetJson(x, __func__, __LINE__);
        }
    }
    plog_info("I asr:printPendingRequests:AreRequestsPending:%d", g_widgetsAvailable ? 0 : 1);
    for (int i = 0; i < g_slotsInUse; ++i)
        if (!g_slots[i].answered)
            plog_info(
                "I asr:printPendingRequests:Request pending for (windowName=%s;windowId=%lu):"
                "RequestId=%lu",
                windowTitle(i), static_cast<unsigned long>(g_slots[i].windowId),
                static_cast<unsigned long>(g_slots[i].requestId));
    return 0;
}

int handleScreenResumeEvent(ScreenReaderEvent* event) {
    if (!event) return 0;
    if (g_info.status != 0) handleScreenPausedEvent();
    g_info.status = 1;
    getAllVisibleWindowInfo(&g_windows);
    freeSlots();
    int slots = g_windows.count < SR_REQUEST_SLOTS ? g_windows.count : SR_REQUEST_SLOTS;
    for (int i = 0; i < slots; ++i) {
        ZELMWindow* w = g_windows.windows[i];
        g_slots[i].windowId = w->windowId;
        g_slots[i].requestEvent = cloneEvent(event);
        g_slots[i].answered = false;
        g_slotsInUse = i + 1;
        g_slots[i].requestId = listAndQueryWidgets(w, 1);
        plog_info(
            "I asr:Screen widget controller:Sending Query request:windowName=%s windowId=%lu "
            "requestId=%lu",
            windowTitle(i), static_cast<unsigned long>(w->windowId),
            static_cast<unsigned long>(g_slots[i].requestId));
    }
    g_widgetsAvailable = false;
    g_slotsInUse = slots;
    return 1;
}

int handleScreenPausedEvent(void) {
    if (isExit(getCurrentWidget()))
        clearFocusedWidgetContext();
    else
        saveFocusedWidgetContext();
    deleteZELMWindows(&g_windows);
    clearAllScreenWidgets();
    freeSlots();
    g_info.status = 0;
    g_widgetsAvailable = false;
    return 1;
}

int handleDamageEvent(ScreenReaderEvent* event) {
    if (!event || g_info.status == 0) return 0;
    const auto& d = event->damage;
    for (int i = 0; i < g_info.ignoreDamageCount; ++i) {
        const AccessibleWidget* w = g_info.ignoreDamageWidgets[i];
        if (w && d.x >= w->x && d.y >= w->y &&
            static_cast<long>(d.x) + d.width <= static_cast<long>(w->x) + w->width &&
            static_cast<long>(d.y) + d.height <= static_cast<long>(w->y) + w->height)
            return 0;
    }
    ZELMWindow* window = getWindowById(&g_windows, d.windowId);
    if (!window) return 0;
    int slot = -1;
    for (int i = 0; i < g_slotsInUse; ++i)
        if (g_slots[i].windowId == d.windowId) slot = i;
    if (slot < 0) return 1;
    if (g_widgetsAvailable) saveFocusedWidgetContext();
    timeval tv{};
    gettimeofday(&tv, nullptr);
    plog_perf("P asr:handleDamageEvent:Timestamp-%d.%06d:Before querying widgets:",
              static_cast<int>(tv.tv_sec), static_cast<int>(tv.tv_usec));
    free(g_slots[slot].requestEvent);
    g_slots[slot].requestEvent = cloneEvent(event);
    g_slots[slot].answered = false;
    g_slots[slot].requestId = listAndQueryWidgets(window, 1);
    gettimeofday(&tv, nullptr);
    plog_perf("P asr:handleDamageEvent:Timestamp-%d.%06d:After querying widgets. RequestId:%lu:",
              static_cast<int>(tv.tv_sec), static_cast<int>(tv.tv_usec),
              static_cast<unsigned long>(g_slots[slot].requestId));
    g_widgetsAvailable = false;
    plog_info(
        "I asr:Screen widget controller:Damage: Sending Query request:windowName=%s "
        "windowId=%lu requestId=%lu",
        windowTitle(slot), static_cast<unsigned long>(d.windowId),
        static_cast<unsigned long>(g_slots[slot].requestId));
    return 1;
}

int handleQueryResponseEvent(ScreenReaderEvent* event) {
    if (!event) return 0;
    plog_info("I asr:Screen widget controller:handleQueryResponseEvent:windowId=%lu requestId=%lu",
              static_cast<unsigned long>(event->query.windowId),
              static_cast<unsigned long>(event->query.requestId));
    if (g_info.status == 0) {
        plog_info(
            "I asr:Screen widget controller:handleQueryResponseEvent:Droping event as screen "
            "is paused");
        return 0;
    }
    bool allAnswered = true;
    for (int i = 0; i < g_slotsInUse; ++i) {
        QueryRequestSlot& s = g_slots[i];
        if (!s.answered && s.windowId == event->query.windowId &&
            s.requestId == event->query.requestId) {
            free(event->query.requestEvent);
            event->query.requestEvent = s.requestEvent;
            s.requestEvent = nullptr;
            s.answered = true;
        }
        allAnswered = allAnswered && s.answered;
    }
    if (!event->query.requestEvent) {
        plog_error("E asr:Screen widget controller:handleQueryResponseEvent:Request event is NULL");
        return 0;
    }
    perfLine("", "handleQueryResponseEvent");
    if (event->query.requestEvent->kind == SR_EVENT_DAMAGE) {
        deleteAllWidgets(event->query.requestEvent->damage.windowId);
        mergeResponse(event);
    } else if (event->query.requestEvent->kind == SR_EVENT_RESUMED) {
        mergeResponse(event);
    }
    if (!g_widgetsAvailable && allAnswered) screenReady();
    g_widgetsAvailable = allAnswered;
    return 1;
}

int handleScreenUpdate(ScreenReaderEvent* event) {
    if (!event) return 1;
    plog_info("I asr:handleScreenUpdate processing Event type=:%d:", event->kind);
    int result = 1;
    const char* handler = nullptr;
    switch (event->kind) {
        case SR_EVENT_DAMAGE:
            result = handleDamageEvent(event);
            handler = "handleDamageEvent";
            break;
        case SR_EVENT_PAUSED:
            result = handleScreenPausedEvent();
            handler = "handleScreenPausedEvent";
            break;
        case SR_EVENT_RESUMED:
            result = handleScreenResumeEvent(event);
            handler = "handleScreenResumeEvent";
            break;
        case SR_EVENT_QUERY_RESPONSE:
            result = handleQueryResponseEvent(event);
            handler = "handleQueryResponseEvent";
            break;
        default:
            plog_info("I asr:handleScreenUpdate Unknown Event type=:%d:", event->kind);
            return 1;
    }
    timeval tv{};
    gettimeofday(&tv, nullptr);
    plog_perf("P asr:handleScreenUpdate:Timestamp-%d.%06d:%s completed. Event:%d,Id:%p:",
              static_cast<int>(tv.tv_sec), static_cast<int>(tv.tv_usec), handler, event->kind,
              static_cast<void*>(event));
    return result;
}

}  // extern "C"
