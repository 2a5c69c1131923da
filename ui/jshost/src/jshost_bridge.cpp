// The script host's bridge: its class, its installation into the page and the methods that act
// on the test window or log through GLib; the bus property methods and the screen size are the
// chrome's own.
#include <gdk/gdkx.h>
#include <plog.h>
#include <sys/time.h>
#include <winhints.h>

#include "fluvan_internal.h"
#include "jsbindings_internal.h"
#include "jshost.h"
#include "jshost_log.h"

JSB_METHOD(setWinParams);

namespace {

constexpr int kHostWaitTimeout = 600;
constexpr int kHostMaxDbgLevel = 9;

GtkWidget* testWindow() {
    return jshostGetWindow()->window;
}

// The test window's X display and window for a flash request; false when there is none.
bool hostFlashTarget(Display** display, Window* xid) {
    GtkWidget* window = testWindow();
    GdkWindow* gdkWindow = window ? window->window : nullptr;
    GdkDisplay* gdkDisplay = gdk_display_get_default();
    *display = gdkDisplay ? GDK_DISPLAY_XDISPLAY(gdkDisplay) : nullptr;
    if (!*display) {
        JSH_WARN("bad-display-pointer", "", "");
        return false;
    }
    if (!gdkWindow) {
        JSH_WARN("bad-params", "no test window", "");
        return false;
    }
    *xid = GDK_WINDOW_XID(gdkWindow);
    return true;
}

// The three texts of logInfo and logWarn as "<event> : <text> : <params>".
void logThreeTexts(JSContextRef context, const JSValueRef arguments[], GLogLevelFlags level) {
    char* event = jsutilsGetAllocatedStringFromJsref(context, arguments[0]);
    char* params = jsutilsGetAllocatedStringFromJsref(context, arguments[1]);
    char* text = jsutilsGetAllocatedStringFromJsref(context, arguments[2]);
    g_log(nullptr, level, "%s : %s : %s", event ? event : "(null)", text ? text : "(null)",
          params ? params : "(null)");
    g_free(event);
    g_free(params);
    g_free(text);
}

const JSStaticFunction kHostFunctions[] = {
    {"createFlashTrigger", jsbindingsMethod_createFlashTrigger, kJSPropertyAttributeReadOnly},
    {"clearFlashTrigger", jsbindingsMethod_clearFlashTrigger, kJSPropertyAttributeReadOnly},
    {"flash", jsbindingsMethod_flash, kJSPropertyAttributeReadOnly},
    {"redraw", jsbindingsMethod_redraw, kJSPropertyAttributeReadOnly},
    {"logString", jsbindingsMethod_logString, kJSPropertyAttributeReadOnly},
    {"registerClientParamsCallback", jsbindingsMethod_registerClientParamsCallback,
     kJSPropertyAttributeReadOnly},
    {"setSipcProperty", jsbindingsMethod_setSipcProperty, kJSPropertyAttributeReadOnly},
    {"setIntSipcProperty", jsbindingsMethod_setIntSipcProperty, kJSPropertyAttributeReadOnly},
    {"getIntSipcProperty", jsbindingsMethod_getIntSipcProperty, kJSPropertyAttributeReadOnly},
    {"getStringSipcProperty", jsbindingsMethod_getStringSipcProperty, kJSPropertyAttributeReadOnly},
    {"accessHasharrayProperty", jsbindingsMethod_accessHasharrayProperty,
     kJSPropertyAttributeReadOnly},
    {"logDbg", jsbindingsMethod_logDbg, kJSPropertyAttributeReadOnly},
    {"logDbgNum", jsbindingsMethod_logDbgNum, kJSPropertyAttributeReadOnly},
    {"logInfo", jsbindingsMethod_logInfo, kJSPropertyAttributeReadOnly},
    {"logWarn", jsbindingsMethod_logWarn, kJSPropertyAttributeReadOnly},
    {"logTime", jsbindingsMethod_logTime, kJSPropertyAttributeReadOnly},
    {"getScreenSize", jsbindingsMethod_getScreenSize, kJSPropertyAttributeReadOnly},
    {"setWinParams", jsbindingsMethod_setWinParams, kJSPropertyAttributeReadOnly},
    {nullptr, nullptr, 0},
};

}  // namespace

extern "C" int jsutilsInitNativeBridge(JSContextRef context) {
    if (!context) {
        JSH_WARN_TEXT("jsutilsInitNativeBridge - Bad Params");
        return 0;
    }
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = "NativeBridge";
    definition.staticFunctions = kHostFunctions;
    JSClassRef bridgeClass = JSClassCreate(&definition);
    JSObjectRef bridge = JSObjectMake(context, bridgeClass, const_cast<OpaqueJSContext*>(context));
    JSClassRelease(bridgeClass);
    if (!bridge) return 0;
    if (!jsutilsSetGlobal(context, "nativeBridge", bridge, kJSPropertyAttributeNone)) {
        JSH_WARN_TEXT("exception thrown setting nativeBridge Property");
        return 0;
    }
    return 1;
}

JSB_METHOD(registerClientParamsCallback) {
    JSH_DEBUG("+++++jsbindingsMethod_registerClientParamsCallback");
    JSObjectRef function = nullptr;
    if (argumentCount < 1) {
        JSH_WARN_TEXT("Bad Params - expect function callback param");
    } else if (!jsutilsGetObjectFromJsref(context, arguments[0], &function) ||
               !JSObjectIsFunction(context, function)) {
        JSH_WARN_TEXT("Bad Params - param 0  is not a function");
    } else {
        JshostWindow* w = jshostGetWindow();
        if (w->requestCallback && JSValueIsObject(context, w->requestCallback)) {
            JSH_WARN_TEXT("freeing up old clientParamsCallback before setting new one");
            JSValueUnprotect(context, w->requestCallback);
        }
        JSValueProtect(context, arguments[0]);
        w->requestCallback = arguments[0];
    }
    return JSValueMakeUndefined(context);
}

JSB_METHOD(setIntSipcProperty) {
    JSH_DEBUG("+++++jsbindingsMethod_setIntSipcProperty");
    double value = 0;
    if (argumentCount < 3) {
        JSH_WARN_TEXT("Bad Params - expect 3 params");
        return JSValueMakeUndefined(context);
    }
    jsb::ServiceProperty target(context, arguments);
    if (!target.ok() || !jsutilsGetIntegerFromJsref(context, arguments[2], &value))
        JSH_WARN_TEXT("Bad Params - expect src, name and value");
    else
        sipc_setIntProperty(target.service, target.property, fluvan::truncToInt32(value));
    return JSValueMakeUndefined(context);
}

JSB_METHOD(createFlashTrigger) {
    JSH_DEBUG("+++++jsbindingsMethod_createFlashTrigger %d", static_cast<int>(argumentCount));
    if (argumentCount < 2) {
        JSH_WARN("bad-params", "expect at least 2 params", "");
        return JSValueMakeUndefined(context);
    }
    int32_t v[8] = {0, 0, kHostWaitTimeout, 0, 0, 0, 0, 0};
    size_t readable = argumentCount >= 8 ? 8 : argumentCount >= 4 ? 4 : argumentCount;
    for (size_t i = 2; i < readable; ++i)
        jsb::numberArg(context, arguments, argumentCount, i, &v[i]);
    if (!jsb::numberArg(context, arguments, argumentCount, 0, &v[0])) {
        JSH_WARN("bad-params", "triggerType not set", "");
        return JSValueMakeUndefined(context);
    }
    if (!jsb::numberArg(context, arguments, argumentCount, 1, &v[1])) {
        JSH_WARN("bad-params", "fidelity not set", "");
        return JSValueMakeUndefined(context);
    }
    Display* display = nullptr;
    Window xid = 0;
    if (!hostFlashTarget(&display, &xid)) return JSValueMakeUndefined(context);
    if (win_mgr_utils_create_flash_trigger(
            display, xid, static_cast<int8_t>(v[0]), static_cast<int8_t>(v[1]),
            static_cast<int16_t>(v[2]), static_cast<int16_t>(v[3]), static_cast<int16_t>(v[4]),
            static_cast<int16_t>(v[5]), static_cast<int16_t>(v[6]), static_cast<int16_t>(v[7])))
        JSH_WARN("client-message", "", "type=create");
    return JSValueMakeUndefined(context);
}

JSB_METHOD(clearFlashTrigger) {
    JSH_DEBUG("+++++jsbindingsMethod_clearFlashTrigger %d", static_cast<int>(argumentCount));
    int32_t type = 0;
    jsb::numberArg(context, arguments, argumentCount, 0, &type);
    Display* display = nullptr;
    Window xid = 0;
    if (hostFlashTarget(&display, &xid) &&
        win_mgr_utils_clear_flash_trigger(display, xid, static_cast<int8_t>(type)))
        JSH_WARN("client-message", "", "type=clear");
    return JSValueMakeUndefined(context);
}

JSB_METHOD(flash) {
    JSH_DEBUG("+++++jsbindingsMethod_flash %d", static_cast<int>(argumentCount));
    if (argumentCount != 5) {
        JSH_WARN("bad-params", "expect 5 params", "");
        return JSValueMakeUndefined(context);
    }
    int32_t v[5] = {};
    for (size_t i = 0; i < 5; ++i) {
        if (!jsb::numberArg(context, arguments, argumentCount, i, &v[i])) {
            JSH_WARN("bad-params", "parameter not set", "index=%d", static_cast<int>(i));
            return JSValueMakeUndefined(context);
        }
    }
    Display* display = nullptr;
    Window xid = 0;
    if (hostFlashTarget(&display, &xid) &&
        win_mgr_utils_flash_region(display, xid, static_cast<int8_t>(v[0]),
                                   static_cast<int16_t>(v[1]), static_cast<int16_t>(v[2]),
                                   static_cast<int16_t>(v[3]), static_cast<int16_t>(v[4])))
        JSH_WARN("client-message", "", "type=flash");
    return JSValueMakeUndefined(context);
}

JSB_METHOD(redraw) {
    (void)argumentCount;
    (void)arguments;
    JSH_DEBUG("+++++jsbindingsMethod_redraw");
    GtkWidget* window = testWindow();
    if (window && window->window) gdk_window_invalidate_rect(window->window, nullptr, TRUE);
    return JSValueMakeUndefined(context);
}

JSB_METHOD(logString) {
    char* text =
        argumentCount ? jsutilsGetAllocatedStringFromJsref(context, arguments[0]) : nullptr;
    if (argumentCount == 0)
        JSH_DEBUG("logString called with no params");
    else
        JSH_DEBUG("%s", text ? text : "(null)");
    g_free(text);
    return JSValueMakeUndefined(context);
}

JSB_METHOD(logDbg) {
    if (argumentCount == 0) {
        JSH_DEBUG("logDbg called with no params");
        return JSValueMakeUndefined(context);
    }
    char* text = jsUtilsGetLogString(context, argumentCount, arguments);
    JSH_DEBUG("%s", text);
    g_free(text);
    return JSValueMakeUndefined(context);
}

JSB_METHOD(logDbgNum) {
    int32_t level = 0;
    if (argumentCount == 0 || !jsb::numberArg(context, arguments, argumentCount, 0, &level)) {
        JSH_DEBUG("logDbgNum called without a numeric log level");
        return JSValueMakeUndefined(context);
    }
    if (level < 0 || level > kHostMaxDbgLevel) {
        JSH_DEBUG("logDbgNum called with invalid log level %d; clipping and continuing.",
                  static_cast<int>(level));
    }
    char* text = jsUtilsGetLogString(context, argumentCount - 1, arguments + 1);
    JSH_DEBUG("%s", text);
    g_free(text);
    return JSValueMakeUndefined(context);
}

JSB_METHOD(logInfo) {
    if (argumentCount != 3)
        JSH_MESSAGE("js-log-invalid :  : nparams=%d,level=info", static_cast<int>(argumentCount));
    else
        logThreeTexts(context, arguments, G_LOG_LEVEL_MESSAGE);
    return JSValueMakeUndefined(context);
}

JSB_METHOD(logWarn) {
    if (argumentCount != 3)
        JSH_MESSAGE("js-log-invalid :  : nparams=%d,level=warn", static_cast<int>(argumentCount));
    else
        logThreeTexts(context, arguments, G_LOG_LEVEL_WARNING);
    return JSValueMakeUndefined(context);
}

JSB_METHOD(logTime) {
    struct timeval now {};
    gettimeofday(&now, nullptr);
    char* text = jsUtilsGetLogString(context, argumentCount, arguments);
    JSH_DEBUG("%d:%d: %s", static_cast<int>(now.tv_sec), static_cast<int>(now.tv_usec), text);
    g_free(text);
    return JSValueMakeUndefined(context);
}

JSB_METHOD(setWinParams) {
    (void)argumentCount;
    (void)arguments;
    JSH_DEBUG("+++++jsbindingsMethod_setDialogParams");
    return JSValueMakeUndefined(context);
}
