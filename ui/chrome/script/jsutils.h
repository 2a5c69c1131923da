// Script value helpers of the chrome and the bridge's method table.
#pragma once

#include <JavaScriptCore/JavaScript.h>
#include <gtk/gtk.h>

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

// Sets a property of the page's global object; false when it raised.
bool jsutilsSetGlobal(JSContextRef context, const char* name, JSValueRef value,
                      JSPropertyAttributes attributes);

// The bridge's static-function table, ending with an empty entry.
const JSStaticFunction* jsbridge_staticFunctions();
