// Script helpers of the chrome: value conversions, error objects, exception logging and the call
// of page callbacks with a text.
#include <stdio.h>
#include <string.h>

#include "fluvan.h"
#include "fluvan_internal.h"
#include "jsutils.h"
#include "pagehost.h"

#define JSU_DEBUG(format, ...) \
    plog_debug(0, "def:" format " (%s:%s:%d)", ##__VA_ARGS__, __func__, "jsutils", __LINE__)

bool jsutilsSetGlobal(JSContextRef context, const char* name, JSValueRef value,
                      JSPropertyAttributes attributes) {
    JSStringRef jsName = JSStringCreateWithUTF8CString(name);
    if (!jsName) return false;
    JSValueRef exception = nullptr;
    JSObjectSetProperty(context, JSContextGetGlobalObject(context), jsName, value, attributes,
                        &exception);
    JSStringRelease(jsName);
    return exception == nullptr;
}

namespace {

char* copyJsString(JSStringRef text) {
    size_t size = JSStringGetMaximumUTF8CStringSize(text);
    auto* buffer = static_cast<char*>(g_malloc(size));
    JSStringGetUTF8CString(text, buffer, size);
    return buffer;
}

}  // namespace

extern "C" {

char* jsutilsGetAllocatedStringFromJsref(JSContextRef context, JSValueRef value) {
    if (!context || !value) return nullptr;
    if (!JSValueIsString(context, value)) {
        JSU_DEBUG("couldn't get string; value is of type %d", JSValueGetType(context, value));
        return nullptr;
    }
    JSStringRef text = JSValueToStringCopy(context, value, nullptr);
    if (!text) return nullptr;
    char* copy = copyJsString(text);
    JSStringRelease(text);
    return copy;
}

int jsutilsGetIntegerFromJsref(JSContextRef context, JSValueRef value, double* out) {
    if (!context || !value || !out || !JSValueIsNumber(context, value)) return 0;
    *out = JSValueToNumber(context, value, nullptr);
    return 1;
}

int jsutilsGetBoolFromJsref(JSContextRef context, JSValueRef value, int* out) {
    if (!context || !value || !out || !JSValueIsBoolean(context, value)) return 0;
    *out = JSValueToBoolean(context, value) ? 1 : 0;
    return 1;
}

int jsutilsGetObjectFromJsref(JSContextRef context, JSValueRef value, JSObjectRef* out) {
    if (!context || !value || !out || !JSValueIsObject(context, value)) return 0;
    *out = JSValueToObject(context, value, nullptr);
    return *out != nullptr;
}

JSValueRef jsutilsGetStringValueRef(JSContextRef context, const char* text) {
    if (!context) return nullptr;
    JSStringRef jsText = JSStringCreateWithUTF8CString(text ? text : "");
    JSValueRef value = JSValueMakeString(context, jsText);
    JSStringRelease(jsText);
    return value;
}

JSValueRef jsUtilsGetJsValueFromObject(JSContextRef context, JSObjectRef object, const char* name) {
    if (!context || !object || !name) return context ? JSValueMakeUndefined(context) : nullptr;
    JSStringRef jsName = JSStringCreateWithUTF8CString(name);
    JSValueRef value = JSObjectGetProperty(context, object, jsName, nullptr);
    JSStringRelease(jsName);
    return value ? value : JSValueMakeUndefined(context);
}

JSObjectRef jsutilsMakeErrorValueRef(JSContextRef context, const char* errorText, int errorCode) {
    if (!context) return nullptr;
    JSObjectRef error = JSObjectMake(context, nullptr, nullptr);
    if (errorText) {
        JSStringRef name = JSStringCreateWithUTF8CString("errorString");
        JSObjectSetProperty(context, error, name, jsutilsGetStringValueRef(context, errorText),
                            kJSPropertyAttributeNone, nullptr);
        JSStringRelease(name);
    }
    if (errorCode != -1) {
        JSStringRef name = JSStringCreateWithUTF8CString("errorCode");
        JSObjectSetProperty(context, error, name, JSValueMakeNumber(context, errorCode),
                            kJSPropertyAttributeNone, nullptr);
        JSStringRelease(name);
    }
    return error;
}

char* jsUtilsGetLogString(JSContextRef context, size_t count, const JSValueRef values[]) {
    GString* out = g_string_new(nullptr);
    for (size_t i = 0; context && values && i < count; ++i) {
        JSValueRef v = values[i];
        if (JSValueIsString(context, v)) {
            char* text = jsutilsGetAllocatedStringFromJsref(context, v);
            g_string_append(out, text);
            g_free(text);
        } else if (JSValueIsNumber(context, v)) {
            g_string_append_printf(out, "%f", JSValueToNumber(context, v, nullptr));
        } else if (JSValueIsBoolean(context, v)) {
            g_string_append(out, JSValueToBoolean(context, v) ? "true" : "false");
        }
    }
    return g_string_free(out, FALSE);
}

char* prvGetFluvanId(JSContextRef context) {
    if (!context) return nullptr;
    JSValueRef value = pagehost_get_page_global(context, "fluvanId");
    char* id = jsutilsGetAllocatedStringFromJsref(context, value);
    if (id)
        JSU_DEBUG("fluvanId prop is : %s", fluvan::privateText(id));
    else
        JSU_DEBUG("no fluvanId Prop");
    return id;
}

JSValueRef jsutils_getFluvanCaseOption(JSContextRef context, const char* option) {
    if (!context || !option) return nullptr;
    JSU_DEBUG("get fluvan case option %s", option);
    JSValueRef options = pagehost_get_page_global(context, "fluvanCaseOptions");
    JSU_DEBUG("got options ref");
    JSObjectRef object = nullptr;
    if (!jsutilsGetObjectFromJsref(context, options, &object)) return nullptr;
    JSU_DEBUG("got options obj");
    return jsUtilsGetJsValueFromObject(context, object, option);
}

void jsutils_setGlobalToNumber(JSContextRef context, const char* name, double number) {
    if (!context || !name) return;
    JSU_DEBUG("set global %s to number %f", name, number);
    pagehost_define_page_global(context, name, JSValueMakeNumber(context, number),
                                kJSPropertyAttributeReadOnly);
}

GtkWidget* prvGetWebView(GtkWidget* window) {
    JSU_DEBUG("+++++prvGetWebView");
    if (!window || !GTK_IS_CONTAINER(window)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(window));
    JSU_DEBUG("items in list %d", static_cast<int>(g_list_length(children)));
    GtkWidget* view = children ? GTK_WIDGET(children->data) : nullptr;
    g_list_free(children);
    return view;
}

char* jsutilsLogException(JSContextRef context, const char* prefix, JSValueRef value) {
    if (!context || !value) return nullptr;
    char* text = nullptr;
    switch (JSValueGetType(context, value)) {
        case kJSTypeString: {
            char* s = jsutilsGetAllocatedStringFromJsref(context, value);
            text = g_strdup_printf("exception = %s", s ? s : "");
            g_free(s);
            break;
        }
        case kJSTypeNumber:
            text = g_strdup_printf("value = %f", JSValueToNumber(context, value, nullptr));
            break;
        case kJSTypeBoolean:
            text = g_strdup_printf("bool = %d", JSValueToBoolean(context, value) ? 1 : 0);
            break;
        case kJSTypeObject: {
            plog_warn("def:js-exception-object-start:prefix=%s:", prefix);
            JSObjectRef object = JSValueToObject(context, value, nullptr);
            JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(context, object);
            for (size_t i = 0, n = JSPropertyNameArrayGetCount(names); i < n; ++i) {
                JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names, i);
                char* nameText = copyJsString(name);
                JSValueRef member = JSObjectGetProperty(context, object, name, nullptr);
                g_free(jsutilsLogException(context, nameText, member));
                g_free(nameText);
            }
            JSPropertyNameArrayRelease(names);
            plog_warn("def:js-exception-object-end:prefix=%s:", prefix);
            return nullptr;
        }
        default:
            return nullptr;
    }
    plog_warn("def:js-exception-value:prefix=%s, value=%s:", prefix, text);
    return text;
}

void jsutilsFormatAndLogException(JSContextRef context, JSValueRef value) {
    g_free(jsutilsLogException(context, "JS Exception", value));
}

int jsutils_sendToJS(JSContextRef context, JSValueRef callback, const char* text) {
    if (!context || !callback || !text || !*text) {
        plog_warn("def:fluvan::jsutils_sendToJS can not send");
        return 0;
    }
    if (!JSValueIsObject(context, callback)) {
        plog_warn("def:fluvan::jsCallback is not a valid object");
        return 0;
    }
    JSValueRef exception = nullptr;
    JSObjectRef function = JSValueToObject(context, callback, &exception);
    if (exception || !function) {
        plog_warn("def:fluvan::exception converting jsCallback to an object");
        jsutilsFormatAndLogException(context, exception);
        return 0;
    }
    if (!JSObjectIsFunction(context, function)) {
        plog_warn("def:fluvan::jsCallback is not a valid function object");
        return 0;
    }
    JSValueRef argument = jsutilsGetStringValueRef(context, text);
    // A page's callback runs in the page's web process: a call that never reached it, or got no
    // answer from it (the process ended), did not hand the text over.
    int reached = pagehost_call_function(context, function, 1, &argument, &exception);
    if (exception) {
        plog_warn("def:send-json-exception:value=%s:", fluvan::privateText(text));
        jsutilsFormatAndLogException(context, exception);
    }
    return reached;
}

}  // extern "C"
