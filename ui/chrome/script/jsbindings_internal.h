// Native functions of the bridge's methods.
#pragma once

#include <JavaScriptCore/JavaScript.h>
#include <plog.h>
#include <stdlib.h>

#include "fluvan.h"
#include "jsutils.h"

#define JSB_METHOD(name)                                                                 \
    JSValueRef jsbindingsMethod_##name(JSContextRef context, JSObjectRef /*function*/,   \
                                       JSObjectRef /*thisObject*/, size_t argumentCount, \
                                       const JSValueRef arguments[], JSValueRef* /*exception*/)

// The debug line of the bridge, with the function, "jsutils" and the line as its tail.
#define JSB_DEBUG(format, ...) \
    plog_debug(0, "def:" format " (%s:%s:%d)", ##__VA_ARGS__, __func__, "jsutils", __LINE__)

namespace jsb {

// The calling page's id ("fluvanId") and its case; the id is NULL when the page has none, and
// then missingIdWarning (when given) is logged.
struct PageCase {
    char* id = nullptr;
    FluvanCase* fluvanCase = nullptr;
    explicit PageCase(JSContextRef context,
                      const char* missingIdWarning = "def:fluvan::fluvanId not found in JS object")
        : id(prvGetFluvanId(context)) {
        if (!id && missingIdWarning)
            plog_warn("%s", missingIdWarning);
        else if (id)
            fluvanCase = fluvanCaseGetByName(id);
    }
    ~PageCase() { g_free(id); }
    PageCase(const PageCase&) = delete;
    PageCase& operator=(const PageCase&) = delete;
    GtkWidget* window() const { return fluvanCase ? fluvanCase->window : nullptr; }
};

// A string argument with at least one character, as a new copy; nullptr otherwise.
inline char* nonEmptyText(JSContextRef context, JSValueRef value) {
    char* text = jsutilsGetAllocatedStringFromJsref(context, value);
    if (text && !*text) {
        g_free(text);
        return nullptr;
    }
    return text;
}

// The leading service and property arguments, both non-empty strings.
struct ServiceProperty {
    char* service = nullptr;
    char* property = nullptr;
    ServiceProperty(JSContextRef context, const JSValueRef arguments[])
        : service(nonEmptyText(context, arguments[0])),
          property(nonEmptyText(context, arguments[1])) {}
    ~ServiceProperty() {
        g_free(service);
        g_free(property);
    }
    ServiceProperty(const ServiceProperty&) = delete;
    ServiceProperty& operator=(const ServiceProperty&) = delete;
    bool ok() const { return service && property; }
};

// A script string of a text from malloc, which it frees.
inline JSValueRef takeMallocText(JSContextRef context, char* text) {
    JSValueRef value = jsutilsGetStringValueRef(context, text);
    free(text);
    return value;
}

// A script number truncated toward zero; false (out untouched) when the value is no number.
bool numberArg(JSContextRef context, const JSValueRef arguments[], size_t count, size_t index,
               int32_t* out);

}  // namespace jsb

JSB_METHOD(redraw);
JSB_METHOD(flash);
JSB_METHOD(createFlashTrigger);
JSB_METHOD(clearFlashTrigger);
JSB_METHOD(logString);
JSB_METHOD(dismissMe);
JSB_METHOD(registerClientParamsCallback);
JSB_METHOD(setSipcProperty);
JSB_METHOD(showDialog);
JSB_METHOD(messageFluvanCase);
JSB_METHOD(dismissChrome);
JSB_METHOD(cancelPendingDismiss);
JSB_METHOD(raiseChrome);
JSB_METHOD(setIntSipcProperty);
JSB_METHOD(subscribeToEvent);
JSB_METHOD(registerEventsWatchCallback);
JSB_METHOD(getIntSipcProperty);
JSB_METHOD(getStringSipcProperty);
JSB_METHOD(accessHasharrayProperty);
JSB_METHOD(setWindowSize);
JSB_METHOD(showMe);
JSB_METHOD(hideMe);
JSB_METHOD(setAcceptFocus);
JSB_METHOD(logDbg);
JSB_METHOD(logDbgNum);
JSB_METHOD(logInfo);
JSB_METHOD(obfus);
JSB_METHOD(logWarn);
JSB_METHOD(logError);
JSB_METHOD(dbgCmd);
JSB_METHOD(getVisibilityEvents);
JSB_METHOD(showKb);
JSB_METHOD(hideKb);
JSB_METHOD(logTime);
JSB_METHOD(getAppId);
JSB_METHOD(getScreenSize);
JSB_METHOD(getWindowPosition);
JSB_METHOD(setWindowPosition);
JSB_METHOD(setWindowTitle);
JSB_METHOD(setInterrogateFilesLoaded);
JSB_METHOD(devcapInitialize);
JSB_METHOD(devcapIsAvailable);
JSB_METHOD(devcapGetString);
JSB_METHOD(devcapGetInt);
JSB_METHOD(checkFileFlag);
JSB_METHOD(getDynamicConfigValue);
JSB_METHOD(setDynamicConfigValue);
JSB_METHOD(getOrientationValue);
JSB_METHOD(getDisplayMode);
JSB_METHOD(isDisplayModeLarge);
JSB_METHOD(isProdDevice);
JSB_METHOD(recordDeviceMetric);
JSB_METHOD(recordClickstreamMetricUserOpt);
JSB_METHOD(emitDozoRodedir);
JSB_METHOD(parsePropertyFilesFromDir);
JSB_METHOD(sendSipcEvent);
JSB_METHOD(createDemoModeFlagFile);
JSB_METHOD(deleteDemoModeFlagFile);
JSB_METHOD(getRecentSearches);
JSB_METHOD(saveRecentSearches);
JSB_METHOD(isTruncationDetectionEnabled);
JSB_METHOD(isASREnabled);
JSB_METHOD(getPrettyVersion);
JSB_METHOD(getFormattedDateTime);
