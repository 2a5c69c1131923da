// DOM events for a web view's window, made and dispatched in the page's script context.
#include "webappjs/DomEvents.h"

#include "webappjs/JSValueUtil.h"
#include "webapputil/QwaLog.h"

namespace quorin::qwa::util {

namespace {

// Calls object[method](arguments); null when it is no function or raised.
JSValueRef callMethod(JSContextRef context, JSObjectRef object, const char* method, size_t count,
                      const JSValueRef arguments[]) {
    JSValueRef function = jscore::getJSObjectProperty(context, object, method);
    if (function == nullptr || !JSValueIsObject(context, function)) return nullptr;
    JSObjectRef callable = JSValueToObject(context, function, nullptr);
    if (callable == nullptr || !JSObjectIsFunction(context, callable)) return nullptr;
    JSValueRef exception = nullptr;
    JSValueRef result =
        JSObjectCallAsFunction(context, callable, object, count, arguments, &exception);
    return exception != nullptr ? nullptr : result;
}

}  // namespace

void sendDOMEventToWindow(WebKitWebView* webView, std::string eventInterface, std::string eventType,
                          bool canBubble, bool cancelable) {
    const char* iface = eventInterface.c_str();
    const char* type = eventType.c_str();
    JSGlobalContextRef context = jscore::getGlobalContextForWebView(webView);
    JSObjectRef window = context != nullptr ? JSContextGetGlobalObject(context) : nullptr;
    JSValueRef document =
        window != nullptr ? jscore::getJSObjectProperty(context, window, "document") : nullptr;
    if (document == nullptr || !JSValueIsObject(context, document)) {
        QWA_LOG_E("sendDOMEventToWindow", "Unable to send DOM event,event=%s,type=%s", iface, type);
        return;
    }
    JSValueRef interfaceName = JSValueMakeString(context, jscore::fromString(iface).get());
    JSValueRef event = callMethod(context, JSValueToObject(context, document, nullptr),
                                  "createEvent", 1, &interfaceName);
    if (event == nullptr || !JSValueIsObject(context, event)) {
        QWA_LOG_E("sendDOMEventToWindow", "Unable to send DOM event, event=%s,type=%s", iface,
                  type);
        return;
    }
    JSObjectRef eventObject = JSValueToObject(context, event, nullptr);
    const JSValueRef init[] = {JSValueMakeString(context, jscore::fromString(type).get()),
                               JSValueMakeBoolean(context, canBubble),
                               JSValueMakeBoolean(context, cancelable)};
    if (callMethod(context, eventObject, "initEvent", 3, init) == nullptr ||
        callMethod(context, window, "dispatchEvent", 1, &event) == nullptr)
        QWA_LOG_E("sendDOMEventToWindow", "Unable to send DOM event,event=%s,type=%s", iface, type);
}

}  // namespace quorin::qwa::util
