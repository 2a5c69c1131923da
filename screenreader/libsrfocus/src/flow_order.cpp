// Reading order by "aria-flowto": each named widget, with the run that already follows it, moves
// behind the widget that names it; a loop in the annotations stops the reordering.
#include <glib.h>
#include <sys/time.h>

#include <cstring>

#include <plog.h>

#include "srfocus.h"

namespace {

const char* flowTarget(const AccessibleWidget* w) {
    const cJSON* v = w ? cJSON_GetObjectItemCaseSensitive(w->a11yData, "aria-flowto") : nullptr;
    return cJSON_IsString(v) ? v->valuestring : nullptr;
}

bool sameName(const AccessibleWidget* a, const char* name) {
    return a && a->name && name && strcmp(a->name, name) == 0;
}

gint findFlowToCallback(gconstpointer candidate, gconstpointer widget) {
    return findFlowTo(static_cast<const AccessibleWidget*>(candidate),
                      static_cast<const AccessibleWidget*>(widget));
}

void flowPerfLine(const char* what) {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    plog_perf("P asr:flow controller:Timestamp-%d.%06d:orderByFlowTo:%s",
              static_cast<int>(tv.tv_sec), static_cast<int>(tv.tv_usec), what);
}

// Walks the run that already follows T by "aria-flowto"; null when it reaches the source.
GList* endOfRun(GList* target, const AccessibleWidget* source) {
    GList* e = target;
    for (;;) {
        auto* w = static_cast<AccessibleWidget*>(e->data);
        if (sameName(w, source->name)) return nullptr;
        if (!e->next) return e;
        auto* next = static_cast<AccessibleWidget*>(e->next->data);
        if (!sameName(next, flowTarget(w))) return e;
        e = e->next;
    }
}

void rearrangeByFlowTo(GList* list) {
    for (GList* c = list; c;) {
        auto* widget = static_cast<AccessibleWidget*>(c->data);
        GList* target = flowTarget(widget)
                            ? g_list_find_custom(g_list_first(c), widget, findFlowToCallback)
                            : nullptr;
        if (!target) {
            c = c->next;
            continue;
        }
        GList* end = endOfRun(target, widget);
        if (!end) {
            plog_error("E asr:rearrangeByFlowTo:Loop existing in the flow annotations:");
            return;
        }
        moveListNodes(target, end, c);
        c = end;
    }
}

}  // namespace

extern "C" {

int findFlowTo(const AccessibleWidget* candidate, const AccessibleWidget* widget) {
    if (!candidate || !widget) {
        plog_error("E asr:findFlowTo:Null glist pointers:");
        return 1;
    }
    const char* to = flowTarget(widget);
    if (!to) {
        plog_warn("W asr:findFlowTo:Null flowto pointer:");
        return 1;
    }
    return sameName(candidate, to) ? 0 : 1;
}

void moveListNodes(GList* first, GList* last, GList* anchor) {
    if (!first || !last || !anchor) {
        plog_error("E asr:moveListNodes:Null input args:");
        return;
    }
    if (anchor->next == first) return;
    // Unlink first..last.
    if (first->prev) first->prev->next = last->next;
    if (last->next) last->next->prev = first->prev;
    // Link it back after the anchor.
    first->prev = anchor;
    last->next = anchor->next;
    if (anchor->next) anchor->next->prev = last;
    anchor->next = first;
}

void orderByFlowTo(AccessibleWidgetList* list) {
    flowPerfLine("Starting flowTo algorithm!!");
    if (!list) plog_error("E asr:convertWidgetListIntoFlowList::NULL input args");
    if (!list || list->count <= 0 || !list->widgets) {
        plog_error("E asr:rearrangeByFlowTo:Null input arguments:");
        plog_error("E asr:convertFlowListIntoWidgetList:Null input arguments:");
        flowPerfLine("Finsihed flowTo algorithm!!");
        return;
    }
    GList* flow = nullptr;
    for (int i = list->count - 1; i >= 0; --i) flow = g_list_prepend(flow, list->widgets[i]);
    rearrangeByFlowTo(flow);
    int i = 0;
    GList* head = g_list_first(flow);
    for (GList* e = head; e && i < list->count; e = e->next)
        list->widgets[i++] = static_cast<AccessibleWidget*>(e->data);
    g_list_free(head);
    flowPerfLine("Finsihed flowTo algorithm!!");
}

}  // extern "C"
