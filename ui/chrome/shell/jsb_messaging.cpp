// Bridge methods for bus properties and events, the page's callbacks and case messages.
#include <stdint.h>

#include <vector>

#include "fluvan.h"
#include "fluvan_internal.h"
#include "jsbindings_internal.h"
#include "jsutils.h"

namespace {

// The case of the calling page, through its "fluvanId"; the standard warnings when missing.
FluvanCase* pageCase(JSContextRef context) {
    char* id = prvGetFluvanId(context);
    if (!id) {
        plog_warn("def:fluvan::fluvanId not found in JS object");
        return nullptr;
    }
    FluvanCase* c = fluvanCaseGetByName(id);
    if (!c) plog_warn("def:fluvan::unable to lookup fluvan case");
    g_free(id);
    return c;
}

// Stores a callback in a slot, releasing any older one.
void storeCallback(JSContextRef context, JSValueRef* slot, JSValueRef callback, const char* line) {
    if (*slot && JSValueIsObject(context, *slot)) {
        plog_warn("%s", line);
        JSValueUnprotect(context, *slot);
    }
    JSValueProtect(context, callback);
    *slot = callback;
}

bool isFunction(JSContextRef context, JSValueRef value) {
    JSObjectRef object = nullptr;
    return jsutilsGetObjectFromJsref(context, value, &object) &&
           JSObjectIsFunction(context, object);
}

}  // namespace

JSB_METHOD(setIntSipcProperty) {
    JSB_DEBUG("+++++jsbindingsMethod_setIntSipcProperty");
    JSValueRef result = JSValueMakeNumber(context, 1);
    if (argumentCount < 3) {
        plog_warn("def:fluvan::Bad Params - expect 3 params");
    } else {
        jsb::ServiceProperty target(context, arguments);
        double value = 0;
        if (!target.ok() || !jsutilsGetIntegerFromJsref(context, arguments[2], &value)) {
            plog_warn("def:fluvan::Bad Params - expect src, name and value");
        } else {
            SipcStatus st =
                sipc_setIntProperty(target.service, target.property, fluvan::truncToInt32(value));
            result = st == 0 ? JSValueMakeUndefined(context) : JSValueMakeNumber(context, st);
        }
    }
    plog_info("def:-----jsbindingsMethod_setIntSipcProperty::");
    return result;
}

JSB_METHOD(sendSipcEvent) {
    JSB_DEBUG("+++++jsbindingsMethod_sendSipcEvent");
    if (argumentCount < 3) {
        plog_warn("def:fluvan::Bad Params - expect 3 params");
        return JSValueMakeUndefined(context);
    }
    char* service = jsutilsGetAllocatedStringFromJsref(context, arguments[0]);
    char* name = jsutilsGetAllocatedStringFromJsref(context, arguments[1]);
    std::vector<SipcEventParam> records(argumentCount - 2);
    std::vector<char*> texts;
    bool ok = true;
    for (size_t i = 2; ok && i < argumentCount; ++i) {
        SipcEventParam& p = records[i - 2];
        if (JSValueIsNumber(context, arguments[i])) {
            p.kind = SIPC_EVENT_PARAM_INT;
            p.value.intValue =
                fluvan::truncToInt32(JSValueToNumber(context, arguments[i], nullptr));
        } else if (JSValueIsString(context, arguments[i])) {
            texts.push_back(jsutilsGetAllocatedStringFromJsref(context, arguments[i]));
            p.kind = SIPC_EVENT_PARAM_STRING;
            p.value.stringValue = texts.back();
        } else {
            plog_error("def:Illegal parameter in sipc, dropping sipc-send-event::");
            ok = false;
        }
    }
    if (ok) {
        std::vector<SipcEventParam*> list;
        for (auto& r : records) list.push_back(&r);
        sipc_sendEvent(service, name, list.data(), static_cast<int>(list.size()));
    }
    for (char* t : texts) g_free(t);
    g_free(service);
    g_free(name);
    return JSValueMakeUndefined(context);
}

JSB_METHOD(subscribeToEvent) {
    JSB_DEBUG("+++++jsbindingsMethod_subscribeToEvent");
    if (argumentCount < 2) {
        plog_warn("def:fluvan::Bad Params - expect 2 params");
        return JSValueMakeUndefined(context);
    }
    char* service = jsutilsGetAllocatedStringFromJsref(context, arguments[0]);
    char* name = jsutilsGetAllocatedStringFromJsref(context, arguments[1]);
    if (!service || !name) {
        plog_warn("def:fluvan::Bad Params - expect src and name to subscribe to event");
    } else {
        FluvanCase* c = pageCase(context);
        if (!c || !c->eventsWatchCallback)
            plog_warn("def:fluvan::no events watch callback");
        else
            sipc_subscribeToEvent(service, name);
    }
    g_free(service);
    g_free(name);
    return JSValueMakeUndefined(context);
}

JSB_METHOD(registerEventsWatchCallback) {
    JSB_DEBUG("+++++jsbindingsMethod_registerEventsWatchCallback");
    FluvanCase* c = pageCase(context);
    if (!c) return JSValueMakeUndefined(context);
    if (argumentCount < 1) {
        plog_warn("def:fluvan::Bad Params - expect function callback param");
    } else if (!isFunction(context, arguments[0])) {
        plog_warn("def:fluvan::Bad Params - expect param 0 to be callback function");
    } else {
        storeCallback(context, &c->eventsWatchCallback, arguments[0],
                      "def:fluvan::freeing up old eventsWatchCallback before setting new one");
    }
    return JSValueMakeUndefined(context);
}

JSB_METHOD(registerClientParamsCallback) {
    JSB_DEBUG("+++++jsbindingsMethod_registerClientParamsCallback");
    FluvanCase* c = pageCase(context);
    if (!c) return JSValueMakeUndefined(context);
    if (argumentCount < 1) {
        plog_warn("def:fluvan::Bad Params - expect function callback param");
    } else if (!isFunction(context, arguments[0])) {
        plog_warn("def:fluvan::Bad Params - param 0  is not a function");
    } else {
        storeCallback(context, &c->clientParamsCallback, arguments[0],
                      "def:fluvan::freeing up old clientParamsCallback before setting new one");
        fluvanCaseFlushPendingClientParams(c, 0);
    }
    return JSValueMakeUndefined(context);
}

JSB_METHOD(messageFluvanCase) {
    JSB_DEBUG("+++++jsbindingsMethod_messageFluvanCase");
    if (argumentCount != 2) return jsutilsMakeErrorValueRef(context, "badArguments", -1);
    char* name = jsutilsGetAllocatedStringFromJsref(context, arguments[0]);
    char* params = jsutilsGetAllocatedStringFromJsref(context, arguments[1]);
    JSValueRef result = JSValueMakeUndefined(context);
    if (name && params) {
        FluvanCase* c = fluvanCaseGetByName(name);
        if (c && c->window)
            fluvanCaseUpdateClientParams(c, params, nullptr);
        else
            result = jsutilsMakeErrorValueRef(context, "fluvanCaseMissing", -1);
    }
    g_free(name);
    g_free(params);
    return result;
}

JSB_METHOD(setInterrogateFilesLoaded) {
    (void)argumentCount;
    (void)arguments;
    JSB_DEBUG("+++++jsbindingsMethod_setInterrogateFilesLoaded");
    FluvanCase* c = pageCase(context);
    if (c) __atomic_store_n(&c->isInterrogateFilesLoaded, 1, __ATOMIC_SEQ_CST);
    return JSValueMakeUndefined(context);
}

JSB_METHOD(getAppId) {
    (void)argumentCount;
    (void)arguments;
    JSB_DEBUG("+++++jsbindingsMethod_getAppId");
    const char* id = ::getAppId();
    return id ? jsutilsGetStringValueRef(context, id) : JSValueMakeNull(context);
}
