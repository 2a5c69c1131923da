// Bridge methods that act on the page's own window: show, hide, title and dismissal.
#include "fluvan.h"
#include "fluvan_internal.h"
#include "jsbindings_internal.h"
#include "jsutils.h"

#define JSW_DEBUG(format, ...) \
    plog_debug(0, "def:" format " (%s:%s:%d)", ##__VA_ARGS__, __func__, "jsutils", __LINE__)

namespace {

// The page's case and its id; the id is NULL (with the standard warning) when the page has none.
struct PageCase {
    char* id = nullptr;
    FluvanCase* fluvanCase = nullptr;
    explicit PageCase(JSContextRef context) : id(prvGetFluvanId(context)) {
        if (!id)
            plog_warn("def:fluvan::fluvanId not found in JS object");
        else
            fluvanCase = fluvanCaseGetByName(id);
    }
    ~PageCase() { g_free(id); }
    PageCase(const PageCase&) = delete;
    PageCase& operator=(const PageCase&) = delete;
    GtkWidget* window() const { return fluvanCase ? fluvanCase->window : nullptr; }
};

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
    JSW_DEBUG("+++++jsbindingsMethod_showMe");
    return showOrHide(context, true);
}

JSB_METHOD(hideMe) {
    (void)argumentCount;
    (void)arguments;
    JSW_DEBUG("+++++jsbindingsMethod_hideMe");
    return showOrHide(context, false);
}

JSB_METHOD(dismissMe) {
    (void)argumentCount;
    (void)arguments;
    JSW_DEBUG("+++++jsbindingsMethod_dismissMe");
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
    JSW_DEBUG("+++++jsbindingsMethod_cancelPendingDismiss");
    PageCase page(context);
    if (page.fluvanCase) page.fluvanCase->pendingDismissal = 0;
    return JSValueMakeUndefined(context);
}

JSB_METHOD(setWindowTitle) {
    JSW_DEBUG("+++++jsbindingsMethod_setWindowTitle");
    PageCase page(context);
    if (!page.window()) {
        plog_warn("def:fluvan::invalid window");
        return JSValueMakeUndefined(context);
    }
    char* title =
        argumentCount ? jsutilsGetAllocatedStringFromJsref(context, arguments[0]) : nullptr;
    if (!title) {
        JSW_DEBUG("No title!");
        return JSValueMakeUndefined(context);
    }
    gtk_window_set_title(GTK_WINDOW(page.window()), title);
    gdk_display_flush(gdk_display_get_default());
    g_free(title);
    return JSValueMakeUndefined(context);
}
