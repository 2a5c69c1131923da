// Handlers of the signals of case windows and their page views: the page's script object,
// load, visibility, destruction, client messages, delete requests, buttons and scrolling.
#include <string.h>

#include <string>

#include "fluvan.h"
#include "fluvan_internal.h"
#include "jsbridge_class.h"
#include "jsutils.h"

namespace {

constexpr int kClientEventType = 28;  // GDK_CLIENT_EVENT
constexpr size_t kClientDataBytes = 20;

bool widgetizationDone() {
    return __atomic_load_n(&g_isWidgetizationDone, __ATOMIC_SEQ_CST) != 0;
}

// The page text for an X client message, or empty when the message is not for pages.
std::string prvParseClientEvent(const GdkEventClient* event) {
    gchar* atom = gdk_atom_name(event->message_type);
    const char* data = event->data.b;
    std::string text;
    if (g_strcmp0(atom, "vexo33_tap_away_child") == 0) {
        // The button name comes from another client: printed as a JSON string, so quotes in
        // it stay inside the value.
        std::string button(data + 1, strnlen(data + 1, kClientDataBytes - 1));
        cJSON* json = cJSON_CreateObject();
        cJSON* inner = cJSON_AddObjectToObject(json, "tapAwayChild");
        cJSON_AddBoolToObject(inner, "visible", data[0] != 0);
        cJSON_AddStringToObject(inner, "button", button.c_str());
        char* printed = cJSON_PrintUnformatted(json);
        if (printed) text = printed;
        cJSON_free(printed);
        cJSON_Delete(json);
    } else if (g_strcmp0(atom, "vexo33_screen_saver") == 0) {
        text = data[0] ? "{\"screenSaverUp\":true}" : "{\"screenSaverUp\":false}";
    } else if (g_strcmp0(atom, "vexo33_chrome_reset") == 0) {
        text = "{\"chromeReset\":true}";
    }
    g_free(atom);
    return text;
}

// Releases a page callback that the bridge protected when the page registered it.
void unprotectCallback(JSContextRef context, JSValueRef* callback) {
    if (context && *callback && JSValueIsObject(context, *callback))
        JSValueUnprotect(context, *callback);
    *callback = nullptr;
}

gboolean buttonEvent(GdkEventButton* event, gpointer data, const char* kind) {
    auto* name = static_cast<const char*>(data);
    int button = event ? static_cast<int>(event->button) : 0;
    plog_info("def:button-%s:target=%s,button=%d:", kind, name, button);
    return fluvanCaseGetByName(name) && button != 1;
}

}  // namespace

extern "C" {

void geventcb_windowObjectCleared(GtkWidget*, JSGlobalContextRef context, void* data) {
    auto* name = static_cast<const char*>(data);
    if (!name) {
        plog_warn(
            "def:fluvan::geventcb_windowObjectCleared:: expect hash key stored in user_data, not "
            "null");
        return;
    }
    FluvanCase* c = fluvanCaseGetByName(name);
    if (!c) {
        plog_warn("def:fluvan::windowObjectCleared but hash key is bad");
        return;
    }
    // The callbacks were functions of the page whose window object went: texts for the page
    // wait in the stash until the new page registers its own.
    unprotectCallback(context, &c->clientParamsCallback);
    unprotectCallback(context, &c->eventsWatchCallback);
    c->jsContext = context;
    if (!context) {
        plog_warn("def:fluvan::no context on web kit top bar frame available");
        return;
    }
    if (!jsutilsInitNativeBridge(context, name))
        plog_warn("def:fluvan::unable to build native bridge class");
    fluvanCaseSendLogMask(name, c, g_vexo33_log_mask);
}

// The page's web process ended: the callbacks it registered reach nothing now, so texts for
// the page wait in the stash until the page shown again registers its own.
void geventcb_webProcessEnded(GtkWidget*, void* data) {
    FluvanCase* c = fluvanCaseGetByName(static_cast<const char*>(data));
    if (!c) return;
    unprotectCallback(c->jsContext, &c->clientParamsCallback);
    unprotectCallback(c->jsContext, &c->eventsWatchCallback);
}

// A busy page is busy no more (its web process answered every call it had, or its document
// went): the texts that waited for it go to it now, or wait for the page shown next.
void geventcb_pageAnswered(GtkWidget*, void* data) {
    fluvanCaseBusyEnded(fluvanCaseGetByName(static_cast<const char*>(data)));
}

void geventcb_documentLoadFinished(GtkWidget*, void*, const char* name) {
    if (!name) {
        plog_warn(
            "def:fluvan::geventcb_documentLoadFinished:: expect hash key stored in user_data, not "
            "null");
        return;
    }
    if (!widgetizationDone()) return;
    FluvanCase* c = fluvanCaseGetByName(name);
    if (!c) {
        plog_warn("def:fluvan::documentLoadFinished but hash key is bad");
        return;
    }
    fluvanCaseLoadInterrogateFiles(name, c, 2);
}

void geventcb_windowDestroyed(GtkWidget*, gpointer data) {
    auto* name = static_cast<char*>(data);
    if (!name) {
        plog_warn("def:fluvan::+++++geventcb_windowDestroyed called with no user_data");
        return;
    }
    FluvanCase* c = fluvanCaseGetByName(name);
    if (c && c->window) {
        c->window = nullptr;
        if (!c->jsContext || !c->clientParamsCallback ||
            !jsutils_sendToJS(c->jsContext, c->clientParamsCallback, "{\"windowDestroyed\":true}"))
            plog_warn("def:fluvan::couldn't notify window of its impending destruction");
        unprotectCallback(c->jsContext, &c->clientParamsCallback);
        unprotectCallback(c->jsContext, &c->eventsWatchCallback);
        c->jsContext = nullptr;
        fluvanCaseRemove(name);
    } else if (c) {
        // The case is being freed: its page context goes with the view.
        c->jsContext = nullptr;
    }
    g_free(name);
}

gboolean geventcb_visibilityChanged(GtkWidget*, GdkEventVisibility* event, gpointer data) {
    auto* name = static_cast<const char*>(data);
    if (!name) {
        plog_info("def:vischg-invalid:what=userdata:invalid user_data on visibility changed event");
        return FALSE;
    }
    FluvanCase* c = fluvanCaseGetByName(name);
    if (!c || !c->window || !c->jsContext) {
        plog_info("def:vischg-invalid:what=fluvancase:visibility event fluvan case invalid");
        return FALSE;
    }
    static const char* const kTexts[] = {
        "{\"visObscure\":\"none\"}", "{\"visObscure\":\"partial\"}", "{\"visObscure\":\"full\"}"};
    int state = event ? static_cast<int>(event->state) : -1;
    if (state >= 0 && state <= 2)
        jsutils_sendToJS(c->jsContext, c->clientParamsCallback, kTexts[state]);
    else
        plog_debug(0, "def:unknown visibility state %d (%s:%s:%d)", state, __func__, "fluvan",
                   __LINE__);
    return FALSE;
}

gboolean geventcb_clientEvent(GtkWidget*, GdkEventClient* event, FluvanCase* c) {
    if (!c) {
        plog_warn("def:fluvan::+++++geventcb_clientEvent called with no user_data");
        return TRUE;
    }
    if (!c->jsContext || !c->clientParamsCallback) {
        plog_warn("def:fluvan::couldn't notify fluvan case of a client event!");
        return TRUE;
    }
    if (!event || static_cast<int>(event->type) != kClientEventType) return TRUE;
    std::string text = prvParseClientEvent(event);
    if (!text.empty()) jsutils_sendToJS(c->jsContext, c->clientParamsCallback, text.c_str());
    return TRUE;
}

gboolean geventcb_windowDeleteEvent(GtkWidget*, GdkEvent*, FluvanCase* c) {
    if (!c) {
        plog_warn("def:fluvan::+++++geventcb_windowDeleteEvent called with no user_data");
        return FALSE;
    }
    if (!c->jsContext || !c->clientParamsCallback) {
        plog_warn("def:fluvan::couldn't notify fluvan case of a delete event!");
        return FALSE;
    }
    JSValueRef option = jsutils_getFluvanCaseOption(c->jsContext, "sendDeleteEvents");
    int send = 0;
    if (!option || !jsutilsGetBoolFromJsref(c->jsContext, option, &send) || !send) return FALSE;
    jsutils_sendToJS(c->jsContext, c->clientParamsCallback, "{\"windowDeleteEvent\":true}");
    return TRUE;
}

gboolean geventcb_buttonPressEvent(GtkWidget*, GdkEventButton* event, gpointer data) {
    if (!data) {
        plog_warn(
            "def:fluvan::geventcb_buttonPressEvent:: expect hash key stored in user_data, not "
            "null");
        return FALSE;
    }
    return buttonEvent(event, data, "press");
}

gboolean geventcb_buttonReleaseEvent(GtkWidget*, GdkEventButton* event, gpointer data) {
    if (!data) {
        plog_warn(
            "def:fluvan::geventcb_buttonReleaseEvent:: expect hash key stored in user_data, not "
            "null");
        return FALSE;
    }
    return buttonEvent(event, data, "release");
}

gboolean geventcb_scrollEvent(GtkWidget*, GdkEventScroll* event, gpointer data) {
    auto* name = static_cast<const char*>(data);
    if (!name) {
        plog_warn(
            "def:fluvan::geventcb_windowEvent:: expect hash key stored in user_data, not null");
        return TRUE;
    }
    static const char* const kGestures[] = {
        "{\"gesture\":\"swipeDown\"}", "{\"gesture\":\"swipeUp\"}", "{\"gesture\":\"swipeRight\"}",
        "{\"gesture\":\"swipeLeft\"}"};
    int direction = event ? static_cast<int>(event->direction) : -1;
    plog_info("def:scroll:target=%s,dir=%d:", name, direction);
    FluvanCase* c = fluvanCaseGetByName(name);
    if (c && direction >= 0 && direction <= 3)
        fluvanCaseUpdateClientParams(c, kGestures[direction], nullptr);
    return TRUE;
}

void geventcb_windowRealize(GtkWidget* widget, gpointer) {
    if (widget->window) gdk_window_set_back_pixmap(widget->window, nullptr, FALSE);
}

}  // extern "C"
