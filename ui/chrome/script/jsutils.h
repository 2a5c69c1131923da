// Script value helpers of the chrome and the bridge's method table.
#pragma once

#include <JavaScriptCore/JavaScript.h>
#include <gtk/gtk.h>

#include "pagehost.h"

extern "C" {
char* jsutilsGetAllocatedStringFromJsref(JSContextRef context, JSValueRef value);
int jsutilsGetIntegerFromJsref(JSContextRef context, JSValueRef value, double* out);
int jsutilsGetBoolFromJsref(JSContextRef context, JSValueRef value, int* out);
int jsutilsGetObjectFromJsref(JSContextRef context, JSValueRef value, JSObjectRef* out);
JSValueRef jsutilsGetStringValueRef(JSContextRef context, const char* text);
JSValueRef jsUtilsGetJsValueFromObject(JSContextRef context, JSObjectRef object, const char* name);
char* jsUtilsGetLogString(JSContextRef context, size_t count, const JSValueRef values[]);
char* prvGetFluvanId(JSContextRef context);
JSValueRef jsutils_getFluvanCaseOption(JSContextRef context, const char* option);
void jsutils_setGlobalToNumber(JSContextRef context, const char* name, double number);
GtkWidget* prvGetWebView(GtkWidget* window);
char* jsutilsLogException(JSContextRef context, const char* prefix, JSValueRef value);
}

// How a text went to a page's callback (jsutils_deliverToJS).
enum class JsDelivery {
    Heard,       // the callback ran (it may have thrown)
    Refused,     // it cannot be sent: no callback, no function, an empty text, or too large
    NotReached,  // the page never got it (gone, loaded again, its process ended)
    Unanswered,  // the page's live process did not answer in time: it may still run it
    Queued,      // the page is busy: sent without waiting, it runs after the earlier calls
    PageBusy,    // the page is busy and the text was held back (holdWhileBusy): nothing sent
};
// Calls the callback with the text, as jsutils_sendToJS does, and tells how it went. A text
// left unanswered ends as settled is told (when not NULL; see pagehost_call_function).
JsDelivery jsutils_deliverToJS(JSContextRef context, JSValueRef callback, const char* text,
                               bool holdWhileBusy, PagehostCallSettled settled, void* settledData);

// Sets a property of the page's global object; false when it raised.
bool jsutilsSetGlobal(JSContextRef context, const char* name, JSValueRef value,
                      JSPropertyAttributes attributes);

// The bridge's static-function table, ending with an empty entry.
const JSStaticFunction* jsbridge_staticFunctions();
