// Bridge methods for the on-screen keyboard, e-paper flash requests and screen facts.
#include <gdk/gdkx.h>
#include <winhints.h>

#include "fluvan.h"
#include "fluvan_internal.h"
#include "jsbindings_internal.h"
#include "pagehost.h"

namespace {

using jsb::numberArg;
using jsb::PageCase;

constexpr int kDefaultWaitTimeout = 600;

// The page's view and its input-method context, or nullptr with the method's warnings.
GtkIMContext* pageImContext(const PageCase& page, const char* noWindowWarning) {
    if (!page.id) return nullptr;
    if (!page.window()) {
        plog_warn("%s", noWindowWarning);
        return nullptr;
    }
    GtkWidget* view = prvGetWebView(page.window());
    GtkIMContext* im = view ? pagehost_get_im_context(view) : nullptr;
    if (!im) plog_warn("def:fluvan::can not get im context");
    return im;
}

// The X display and window of a page's realised case window for a flash request.
struct FlashTarget {
    Display* display = nullptr;
    Window xid = 0;
};

// The window of a page's realised case window; false with the request's warnings otherwise.
bool flashTarget(const PageCase& page, bool regionFlash, FlashTarget* out) {
    if (!page.window()) {
        if (regionFlash)
            plog_warn("def:bad-params:id=%s:invalid fluvan id", page.id);
        else
            plog_warn("def:bad-fluvan-id:id=%s:", page.id);
        return false;
    }
    GdkWindow* gdkWindow = page.window()->window;
    if (!gdkWindow || gdk_window_get_window_type(gdkWindow) == GDK_WINDOW_FOREIGN) {
        plog_info("def:fluvan::fluvan window is not a window");
        return false;
    }
    out->xid = GDK_WINDOW_XID(gdkWindow);
    return true;
}

// The default X display for the request, checked last.
bool flashDisplay(FlashTarget* target) {
    GdkDisplay* display = gdk_display_get_default();
    target->display = display ? GDK_DISPLAY_XDISPLAY(display) : nullptr;
    if (!target->display) plog_warn("def:bad-display-pointer::");
    return target->display != nullptr;
}

// The values of createFlashTrigger, read from the highest argument group the count reaches.
struct TriggerArgs {
    int32_t type = 0, fidelity = 0;
    int32_t wait = kDefaultWaitTimeout, afterDamage = 0;
    int32_t x = 0, y = 0, w = 0, h = 0, flags = 0;
    bool typeSet = false, fidelitySet = false;
};

TriggerArgs readTriggerArgs(JSContextRef context, const JSValueRef args[], size_t count) {
    TriggerArgs t;
    size_t n = count > 9 ? 9 : count;
    if (n == 9 && !numberArg(context, args, n, 8, &t.flags)) JSB_DEBUG("flag not set, use default");
    if (n >= 8) {
        if (!numberArg(context, args, n, 4, &t.x)) JSB_DEBUG("x not set, use default");
        if (!numberArg(context, args, n, 5, &t.y)) JSB_DEBUG("y not set, use default");
        if (!numberArg(context, args, n, 6, &t.w)) JSB_DEBUG("w not set, use default");
        if (!numberArg(context, args, n, 7, &t.h)) JSB_DEBUG("h not set, use default");
    }
    if (n >= 4 && !numberArg(context, args, n, 3, &t.afterDamage))
        JSB_DEBUG("afterDamageTimout not set, use default");
    if (n >= 3 && !numberArg(context, args, n, 2, &t.wait))
        JSB_DEBUG("waitTimeout not set, use default");
    t.typeSet = numberArg(context, args, n, 0, &t.type);
    t.fidelitySet = numberArg(context, args, n, 1, &t.fidelity);
    return t;
}

}  // namespace

JSB_METHOD(showKb) {
    JSB_DEBUG("+++++jsbindingsMethod_showKb");
    struct timeval* mark = jsutilsPerfMarkStart();
    PageCase page(context);
    GtkIMContext* im = pageImContext(page, "def:fluvan::invalid fluvan case, can not show");
    if (im) {
        char* type = argumentCount >= 1 ? jsutilsGetAllocatedStringFromJsref(context, arguments[0])
                                        : nullptr;
        int prediction = 1;
        if (argumentCount >= 2 && !jsutilsGetBoolFromJsref(context, arguments[1], &prediction))
            prediction = 1;
        pagehost_im_set_client_window(prvGetWebView(page.window()), type, prediction);
        gtk_im_context_focus_in(im);
        g_free(type);
    }
    jsutilsPerfMarkEnd(mark, "sending show KB");
    return JSValueMakeUndefined(context);
}

JSB_METHOD(hideKb) {
    (void)argumentCount;
    (void)arguments;
    JSB_DEBUG("+++++jsbindingsMethod_hideKb");
    struct timeval* mark = jsutilsPerfMarkStart();
    PageCase page(context);
    GtkIMContext* im = pageImContext(page, "def:fluvan::invalid fluvan case, can not hide");
    if (im) gtk_im_context_focus_out(im);
    jsutilsPerfMarkEnd(mark, "sending hide KB");
    return JSValueMakeUndefined(context);
}

JSB_METHOD(createFlashTrigger) {
    JSB_DEBUG("+++++jsbindingsMethod_createFlashTrigger %d", static_cast<int>(argumentCount));
    PageCase page(context, "def:missing-fluvan-id::");
    FlashTarget target;
    if (!page.id || !flashTarget(page, false, &target)) return JSValueMakeUndefined(context);
    if (argumentCount < 2) {
        plog_warn("def:bad-params::expect at least 2 params");
        return JSValueMakeUndefined(context);
    }
    TriggerArgs t = readTriggerArgs(context, arguments, argumentCount);
    if (!t.typeSet) {
        plog_warn("def:bad-params::triggerType not set");
        return JSValueMakeUndefined(context);
    }
    if (!t.fidelitySet) {
        plog_warn("def:fluvan::fidelity not set");
        plog_warn("def:bad-params::fidelity not set");
        return JSValueMakeUndefined(context);
    }
    if (!flashDisplay(&target)) return JSValueMakeUndefined(context);
    int st = win_mgr_utils_create_flash_trigger_with_flags(
        target.display, target.xid, static_cast<int8_t>(t.type), static_cast<int8_t>(t.fidelity),
        static_cast<int16_t>(t.wait), static_cast<int16_t>(t.afterDamage),
        static_cast<int16_t>(t.x), static_cast<int16_t>(t.y), static_cast<int16_t>(t.w),
        static_cast<int16_t>(t.h), static_cast<uint32_t>(t.flags));
    if (st != 0) plog_warn("def:client-message:type=create:");
    return JSValueMakeUndefined(context);
}

JSB_METHOD(clearFlashTrigger) {
    JSB_DEBUG("+++++jsbindingsMethod_clearFlashTrigger %d", static_cast<int>(argumentCount));
    PageCase page(context, "def:missing-fluvan-id::");
    FlashTarget target;
    if (!page.id || !flashTarget(page, false, &target)) return JSValueMakeUndefined(context);
    int32_t type = 0;
    numberArg(context, arguments, argumentCount, 0, &type);
    if (!flashDisplay(&target)) return JSValueMakeUndefined(context);
    if (win_mgr_utils_clear_flash_trigger(target.display, target.xid, static_cast<int8_t>(type)))
        plog_warn("def:client-message:type=clear:");
    return JSValueMakeUndefined(context);
}

JSB_METHOD(flash) {
    JSB_DEBUG("+++++jsbindingsMethod_flash %d", static_cast<int>(argumentCount));
    PageCase page(context, "def:missing-fluvan:id=:");
    FlashTarget target;
    if (!page.id || !flashTarget(page, true, &target)) return JSValueMakeUndefined(context);
    if (argumentCount != 5) {
        plog_warn("def:bad-params::expect 5 params");
        return JSValueMakeUndefined(context);
    }
    static const char* const kMissing[] = {
        "def:bad-params::fidelity not set", "def:bad-params::x not set",
        "def:bad-params::y not set", "def:bad-params::w not set", "def:bad-params::h not set"};
    int32_t v[5] = {};
    for (size_t i = 0; i < 5; ++i) {
        if (!numberArg(context, arguments, argumentCount, i, &v[i])) {
            plog_warn("%s", kMissing[i]);
            return JSValueMakeUndefined(context);
        }
    }
    if (!flashDisplay(&target)) return JSValueMakeUndefined(context);
    if (win_mgr_utils_flash_region(target.display, target.xid, static_cast<int8_t>(v[0]),
                                   static_cast<int16_t>(v[1]), static_cast<int16_t>(v[2]),
                                   static_cast<int16_t>(v[3]), static_cast<int16_t>(v[4])))
        plog_warn("def:client-message:type=flash:");
    return JSValueMakeUndefined(context);
}

JSB_METHOD(getOrientationValue) {
    (void)argumentCount;
    (void)arguments;
    JSB_DEBUG("+++++jsbindingsMethod_getOrientationValue");
    return jsutilsGetStringValueRef(context, getOrientation());
}

JSB_METHOD(getDisplayMode) {
    (void)argumentCount;
    (void)arguments;
    JSB_DEBUG("+++++jsbindingsMethod_getDisplayMode");
    char text[12];
    g_snprintf(text, sizeof text, "%d", ::getDisplayMode());
    return jsutilsGetStringValueRef(context, text);
}

JSB_METHOD(isDisplayModeLarge) {
    (void)argumentCount;
    (void)arguments;
    JSB_DEBUG("+++++jsbindingsMethod_isDisplayModeLarge");
    return JSValueMakeBoolean(context, ::isDisplayModeLarge() != 0);
}
