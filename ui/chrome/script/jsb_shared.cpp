// Bridge methods that the chrome shares with the script host test library: other services'
// properties on the bus and the screen size.
#include "fluvan.h"
#include "fluvan_internal.h"
#include "jsbindings_internal.h"

namespace {

using jsb::ServiceProperty;

// The script name and number of a property of a new object.
void setNumberProperty(JSContextRef context, JSObjectRef object, const char* name, double value,
                       JSValueRef* exception) {
    JSStringRef key = JSStringCreateWithUTF8CString(name);
    JSObjectSetProperty(context, object, key, JSValueMakeNumber(context, value),
                        kJSPropertyAttributeNone, exception);
    JSStringRelease(key);
}

}  // namespace

bool jsb::numberArg(JSContextRef context, const JSValueRef arguments[], size_t count, size_t index,
                    int32_t* out) {
    double value = 0;
    if (index >= count || !jsutilsGetIntegerFromJsref(context, arguments[index], &value))
        return false;
    *out = fluvan::truncToInt32(value);
    return true;
}

JSB_METHOD(getIntSipcProperty) {
    JSB_DEBUG("+++++jsbindingsMethod_getIntSipcProperty");
    if (argumentCount < 2) {
        plog_warn("def:fluvan::Bad Params - expect 2 params");
        return JSValueMakeUndefined(context);
    }
    ServiceProperty target(context, arguments);
    int value = 0;
    if (!target.ok())
        plog_warn("def:fluvan::Bad Params - expect src and name to get int property");
    else if (sipc_getIntProperty(target.service, target.property, &value))
        return JSValueMakeNumber(context, value);
    return JSValueMakeUndefined(context);
}

JSB_METHOD(getStringSipcProperty) {
    JSB_DEBUG("+++++jsbindingsMethod_getStringSipcProperty");
    if (argumentCount < 2) {
        plog_warn("def:fluvan::Bad Params - expect 2 params");
        return JSValueMakeUndefined(context);
    }
    ServiceProperty target(context, arguments);
    JSValueRef result = JSValueMakeUndefined(context);
    char* value = nullptr;
    if (!target.ok())
        plog_warn("def:fluvan::Bad Params - expect src and name to get prop");
    else if (sipc_allocAndGetStringProperty(target.service, target.property, &value))
        result = jsutilsGetStringValueRef(context, value);
    g_free(value);
    return result;
}

JSB_METHOD(setSipcProperty) {
    JSB_DEBUG("+++++jsbindingsMethod_setSipcProperty");
    if (argumentCount < 3) {
        plog_warn("def:fluvan::Bad Params - expect 3 params");
        return JSValueMakeUndefined(context);
    }
    ServiceProperty target(context, arguments);
    char* value = jsutilsGetAllocatedStringFromJsref(context, arguments[2]);
    if (!target.ok() || !value)
        JSB_DEBUG("Bad Params - expect src, property and value");
    else
        sipc_setStringProperty(target.service, target.property, value);
    g_free(value);
    return JSValueMakeUndefined(context);
}

JSB_METHOD(accessHasharrayProperty) {
    JSB_DEBUG("+++++jsbindingsMethod_accessHasharrayProperty");
    if (argumentCount < 2) {
        plog_warn("def:fluvan::Bad Params - expect 2 params");
        return JSValueMakeUndefined(context);
    }
    ServiceProperty target(context, arguments);
    if (!target.ok()) {
        plog_warn("def:fluvan::Bad Params - expect src and name to get prop");
        return JSValueMakeUndefined(context);
    }
    size_t extra = argumentCount - 2;
    JSValueRef reply = nullptr;
    if (hashUtils_accessHasharray(target.service, target.property, context,
                                  extra ? arguments + 2 : nullptr, extra, &reply))
        return reply;
    return JSValueMakeUndefined(context);
}

JSB_METHOD(getScreenSize) {
    (void)argumentCount;
    (void)arguments;
    JSB_DEBUG("+++++jsbindingsMethod_getScreenSize");
    GdkScreen* screen = gdk_screen_get_default();
    JSObjectRef size = JSObjectMake(context, nullptr, nullptr);
    if (!screen) return size;
    JSValueRef exception = nullptr;
    setNumberProperty(context, size, "width", gdk_screen_get_width(screen), &exception);
    if (!exception)
        setNumberProperty(context, size, "height", gdk_screen_get_height(screen), &exception);
    return size;
}
