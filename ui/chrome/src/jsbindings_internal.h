// Native functions of the bridge's methods.
#pragma once

#include <JavaScriptCore/JavaScript.h>

#define JSB_METHOD(name)                                                                 \
    JSValueRef jsbindingsMethod_##name(JSContextRef context, JSObjectRef /*function*/,   \
                                       JSObjectRef /*thisObject*/, size_t argumentCount, \
                                       const JSValueRef arguments[], JSValueRef* /*exception*/)

JSB_METHOD(logString);
JSB_METHOD(registerClientParamsCallback);
JSB_METHOD(setSipcProperty);
JSB_METHOD(messageFluvanCase);
JSB_METHOD(setIntSipcProperty);
JSB_METHOD(subscribeToEvent);
JSB_METHOD(registerEventsWatchCallback);
JSB_METHOD(getIntSipcProperty);
JSB_METHOD(getStringSipcProperty);
JSB_METHOD(accessHasharrayProperty);
JSB_METHOD(logDbg);
JSB_METHOD(logInfo);
JSB_METHOD(obfus);
JSB_METHOD(logWarn);
JSB_METHOD(logError);
JSB_METHOD(getAppId);
JSB_METHOD(setInterrogateFilesLoaded);
JSB_METHOD(checkFileFlag);
JSB_METHOD(sendSipcEvent);
JSB_METHOD(parsePropertyFilesFromDir);
JSB_METHOD(showMe);
JSB_METHOD(hideMe);
JSB_METHOD(dismissMe);
JSB_METHOD(cancelPendingDismiss);
JSB_METHOD(setWindowTitle);
