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
    return jsutils_deliverToJS(context, callback, text, false, nullptr, nullptr) ==
                   JsDelivery::Heard
               ? 1
               : 0;
}

}  // extern "C"

namespace {

// The callback as a function object, or nullptr (with the warning) when it is none.
JSObjectRef callbackFunction(JSContextRef context, JSValueRef callback) {
    if (!JSValueIsObject(context, callback)) {
        plog_warn("def:fluvan::jsCallback is not a valid object");
        return nullptr;
    }
    JSValueRef exception = nullptr;
    JSObjectRef function = JSValueToObject(context, callback, &exception);
    if (exception || !function) {
        plog_warn("def:fluvan::exception converting jsCallback to an object");
        jsutilsFormatAndLogException(context, exception);
        return nullptr;
    }
    if (!JSObjectIsFunction(context, function)) {
        plog_warn("def:fluvan::jsCallback is not a valid function object");
        return nullptr;
    }
    return function;
}

// Logs what the call's outcome needs and turns it into a delivery.
JsDelivery deliveryOf(JSContextRef context, int outcome, JSValueRef exception, const char* text) {
    switch (outcome) {
        case PAGEHOST_CALL_ANSWERED:
            if (exception) {
                plog_warn("def:send-json-exception:value=%s:", fluvan::privateText(text));
                jsutilsFormatAndLogException(context, exception);
            }
            return JsDelivery::Heard;
        case PAGEHOST_CALL_UNANSWERED:
            plog_warn(
                "def:send-json-unanswered:bytes=%zu:the page did not answer in time; it may "
                "still run its callback, which is not called again",
                strlen(text));
            return JsDelivery::Unanswered;
        case PAGEHOST_CALL_TOO_LARGE:
            plog_warn(
                "def:send-json-too-large:bytes=%zu:the text is over the page channel's "
                "limit and is not sent",
                strlen(text));
            return JsDelivery::Refused;
        case PAGEHOST_CALL_QUEUED:
            return JsDelivery::Queued;
        case PAGEHOST_CALL_PAGE_BUSY:
            return JsDelivery::PageBusy;
        default:
            plog_info("def:send-json-unreached:value=%s:the page cannot be reached",
                      fluvan::privateText(text));
            return JsDelivery::NotReached;
    }
}

}  // namespace

JsDelivery jsutils_deliverToJS(JSContextRef context, JSValueRef callback, const char* text,
                               bool holdWhileBusy, PagehostCallSettled settled, void* settledData) {
    if (!context || !callback || !text || !*text) {
        plog_warn("def:fluvan::jsutils_sendToJS can not send");
        return JsDelivery::Refused;
    }
    JSObjectRef function = callbackFunction(context, callback);
    if (!function) return JsDelivery::Refused;
    JSValueRef argument = jsutilsGetStringValueRef(context, text);
    JSValueRef exception = nullptr;
    // A page's callback runs in the page's web process, which may not get the call, or not
    // answer it in time.
    int outcome = pagehost_call_function(context, function, 1, &argument,
                                         holdWhileBusy ? PAGEHOST_CALL_HOLD_WHILE_BUSY : 0, settled,
                                         settledData, &exception);
    return deliveryOf(context, outcome, exception, text);
}
