// Bridge methods that act on the page's own window: show, hide, title, place, size, focus, redraw,
// visibility events and dismissal, and the chrome and dialog requests.
#include "fluvan.h"
#include "fluvan_internal.h"
#include "jsbindings_internal.h"
#include "jsutils.h"

namespace {

using jsb::PageCase;

// The page's window, or nullptr with the warning of the methods that set window properties.
GtkWidget* windowOrInvalid(const PageCase& page) {
    if (!page.window()) plog_warn("def:fluvan::invalid window");
    return page.window();
}

JSValueRef showOrHide(JSContextRef context, bool show) {
    PageCase page(context);
    if (!page.id) return jsutilsGetStringValueRef(context, "");
    if (!page.window()) {
        if (show)
            plog_warn("def:fluvan::invalid fluvan case, can not show");
        else
            plog_warn("def:fluvan::invalid fluvan case, can not hide");
        return JSValueMakeUndefined(context);
    }
    if (show)
        gtk_widget_show_all(page.window());
    else
        gtk_widget_hide_all(page.window());
    gdk_display_flush(gdk_display_get_default());
    return JSValueMakeUndefined(context);
}

}  // namespace

JSB_METHOD(showMe) {
    (void)argumentCount;
    (void)arguments;
    JSB_DEBUG("+++++jsbindingsMethod_showMe");
    return showOrHide(context, true);
}

JSB_METHOD(hideMe) {
    (void)argumentCount;
    (void)arguments;
    JSB_DEBUG("+++++jsbindingsMethod_hideMe");
    return showOrHide(context, false);
}

JSB_METHOD(dismissMe) {
    (void)argumentCount;
    (void)arguments;
    JSB_DEBUG("+++++jsbindingsMethod_dismissMe");
    PageCase page(context);
    if (!page.fluvanCase) return JSValueMakeUndefined(context);
    page.fluvanCase->pendingDismissal = 1;
    if (page.window()) gtk_widget_hide_all(page.window());
    gdk_display_flush(gdk_display_get_default());
    g_idle_add_full(G_PRIORITY_HIGH, gtimercb_dismissFluvanCase, g_strdup(page.id), nullptr);
    return JSValueMakeUndefined(context);
}

JSB_METHOD(cancelPendingDismiss) {
    (void)argumentCount;
    (void)arguments;
    JSB_DEBUG("+++++jsbindingsMethod_cancelPendingDismiss");
    PageCase page(context);
    if (page.fluvanCase) page.fluvanCase->pendingDismissal = 0;
    return JSValueMakeUndefined(context);
}

JSB_METHOD(setWindowTitle) {
    JSB_DEBUG("+++++jsbindingsMethod_setWindowTitle");
    PageCase page(context);
    if (!windowOrInvalid(page)) return JSValueMakeUndefined(context);
    char* title =
        argumentCount ? jsutilsGetAllocatedStringFromJsref(context, arguments[0]) : nullptr;
    if (!title) {
        JSB_DEBUG("No title!");
        return JSValueMakeUndefined(context);
    }
    gtk_window_set_title(GTK_WINDOW(page.window()), title);
    gdk_display_flush(gdk_display_get_default());
    g_free(title);
    return JSValueMakeUndefined(context);
}

namespace {

// The page's case with a window; the standard warnings when any is missing.
GtkWidget* pageWindowOrWarn(const PageCase& page) {
    if (!page.id) return nullptr;
    if (!page.fluvanCase)
        plog_warn("def:fluvan::unable to lookup fluvan case");
    else if (!page.window())
        plog_warn("def:fluvan::fluvan case does not have a valid window");
    return page.window();
}

void flushDisplay() {
    gdk_display_flush(gdk_display_get_default());
}

}  // namespace

JSB_METHOD(raiseChrome) {
    (void)argumentCount;
    (void)arguments;
    JSB_DEBUG("+++++jsbindingsMethod_raiseChrome");
    utilsDisplayChrome();
    return JSValueMakeUndefined(context);
}

JSB_METHOD(dismissChrome) {
    (void)argumentCount;
    (void)arguments;
    JSB_DEBUG("+++++jsbindingsMethod_dismissChrome");
    utilsDismissChrome();
    return JSValueMakeUndefined(context);
}

JSB_METHOD(setAcceptFocus) {
    JSB_DEBUG("+++++jsbindingsMethod_setAcceptFocus");
    PageCase page(context);
    if (!windowOrInvalid(page)) return JSValueMakeUndefined(context);
    int accept = 0;
    if (argumentCount >= 1 && jsutilsGetBoolFromJsref(context, arguments[0], &accept))
        gtk_window_set_accept_focus(GTK_WINDOW(page.window()), accept ? TRUE : FALSE);
    return JSValueMakeUndefined(context);
}

JSB_METHOD(setWindowPosition) {
    JSB_DEBUG("+++++jsbindingsMethod_setWindowPosition");
    PageCase page(context);
    GtkWidget* window = pageWindowOrWarn(page);
    if (!window) return JSValueMakeUndefined(context);
    if (argumentCount < 2) {
        plog_warn("def:fluvan::Bad Params - expect 2 params");
    } else {
        gint x = 0, y = 0;
        gtk_window_get_position(GTK_WINDOW(window), &x, &y);
        if (!jsb::numberArg(context, arguments, argumentCount, 0, &x))
            JSB_DEBUG("x not set, leave as is");
        if (!jsb::numberArg(context, arguments, argumentCount, 1, &y))
            JSB_DEBUG("y not set, leave as is");
        gtk_window_move(GTK_WINDOW(window), x, y);
    }
    flushDisplay();
    return JSValueMakeUndefined(context);
}

JSB_METHOD(getWindowPosition) {
    (void)argumentCount;
    (void)arguments;
    JSB_DEBUG("+++++jsbindingsMethod_getWindowPosition");
    PageCase page(context);
    GtkWidget* window = pageWindowOrWarn(page);
    if (!window) return JSValueMakeUndefined(context);
    gint x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(window), &x, &y);
    JSObjectRef position = JSObjectMake(context, nullptr, nullptr);
    for (auto [name, value] : {std::pair{"x", x}, std::pair{"y", y}}) {
        JSStringRef key = JSStringCreateWithUTF8CString(name);
        JSObjectSetProperty(context, position, key, JSValueMakeNumber(context, value),
                            kJSPropertyAttributeNone, nullptr);
        JSStringRelease(key);
    }
    return position;
}

JSB_METHOD(setWindowSize) {
    JSB_DEBUG("+++++jsbindingsMethod_setWindowSize");
    PageCase page(context);
    GtkWidget* window = pageWindowOrWarn(page);
    if (!window) return JSValueMakeUndefined(context);
    if (argumentCount < 2) {
        plog_warn("def:fluvan::Bad Params - expect 2 params");
    } else {
        gint width = 0, height = 0;
        gtk_widget_get_size_request(window, &width, &height);
        if (!jsb::numberArg(context, arguments, argumentCount, 0, &width))
            JSB_DEBUG("width not set, leave as is");
        if (!jsb::numberArg(context, arguments, argumentCount, 1, &height))
            JSB_DEBUG("height not set, leave as is");
        // GTK takes -1 (natural size) as the least request; a smaller number would be refused.
        width = width < -1 ? -1 : width;
        height = height < -1 ? -1 : height;
        gtk_widget_set_size_request(window, width, height);
        gtk_window_resize(GTK_WINDOW(window), width > 0 ? width : 1, height > 0 ? height : 1);
    }
    flushDisplay();
    return JSValueMakeUndefined(context);
}

JSB_METHOD(redraw) {
    (void)argumentCount;
    (void)arguments;
    JSB_DEBUG("+++++jsbindingsMethod_redraw");
    PageCase page(context, "def:no-fluvan-id::");
    if (!page.id) return JSValueMakeUndefined(context);
    if (!page.window()) {
        plog_warn("def:bad-fluvan-id:id=%s:", page.id);
        return JSValueMakeUndefined(context);
    }
    GdkWindow* gdkWindow = page.window()->window;
    if (gdkWindow) gdk_window_invalidate_rect(gdkWindow, nullptr, TRUE);
    return JSValueMakeUndefined(context);
}

JSB_METHOD(getVisibilityEvents) {
    (void)argumentCount;
    (void)arguments;
    JSB_DEBUG("+++++jsbindingsMethod_getVisibilityEvents");
    PageCase page(context);
    const char* error = nullptr;
    if (!page.id) {
        error = "invalid params, missing fluvan ID";
    } else if (!page.fluvanCase) {
        plog_warn("def:fluvan::unable to lookup fluvan case");
        error = "no fluvan case with passed in ID";
    } else if (!page.window()) {
        plog_warn("def:fluvan::fluvan case does not have a valid window");
        error = "fluvan case has no valid window";
    }
    if (error) return jsutilsMakeErrorValueRef(context, error, -1);
    gtk_widget_add_events(page.window(), GDK_VISIBILITY_NOTIFY_MASK);
    fluvanConnectToVisibiltySignal(page.window(), page.fluvanCase->name);
    return JSValueMakeUndefined(context);
}

JSB_METHOD(showDialog) {
    JSB_DEBUG("+++++jsbindingsMethod_showDialog");
    if (argumentCount != 2) {
        plog_warn("def:fluvan::wrong number of params");
        return JSValueMakeBoolean(context, false);
    }
    char* name = jsutilsGetAllocatedStringFromJsref(context, arguments[0]);
    char* params = jsutilsGetAllocatedStringFromJsref(context, arguments[1]);
    bool shown = name && params;
    if (shown) {
        JSB_DEBUG("dialogName : %s", name);
        JSB_DEBUG("clientParams : %s", fluvan::privateText(params));
        fluvanAlertDialog(name, nullptr, params, "dialog");
    } else {
        plog_warn("def:fluvan::bad params");
    }
    g_free(name);
    g_free(params);
    return JSValueMakeBoolean(context, shown);
}
