// The chrome's messaging interface: its service, properties, subscriptions and bus helpers.
#include <deviceutil.h>
#include <metricrec.h>
#include <stdlib.h>
#include <string.h>

#include "fluvan.h"
#include "fluvan_internal.h"
#include "sipc_caller.h"

using fluvan::prvPerfMarkEnd;
using fluvan::prvPerfMarkStart;
using fluvan::scheduleAction;

namespace {

char* s_sipcName = nullptr;
SipcHandleStruct* s_sipcHandle = nullptr;

struct PropertyEntry {
    const char* name;
    enum Kind { String, Json, Hash, DirectString } kind;
    GSourceFunc action;
};

const PropertyEntry kFullProperties[] = {
    {"interrogateFluvanHash", PropertyEntry::Hash, gtimercb_interrogateFluvanHash},
    {"fluvanAlert", PropertyEntry::Json, gtimercb_showAlert},
    {"customDialog", PropertyEntry::Json, gtimercb_showCustomDialog},
    {"applicationWindow", PropertyEntry::Json, gtimercb_showApplicationWindow},
    {"interrogateFluvan", PropertyEntry::Json, gtimercb_interrogateFluvan},
    {"activityIndicator", PropertyEntry::String, gtimercb_activityIndicator},
    {"disableEnableFluvan", PropertyEntry::String, gtimercb_disableEnableFluvan},
    {"debugInfo", PropertyEntry::String, gtimercb_logDebugInfo},
    {"displayChrome", PropertyEntry::DirectString, nullptr},
    {"dismissChrome", PropertyEntry::DirectString, nullptr},
};

const PropertyEntry kLimitedProperties[] = {
    {"applicationWindow", PropertyEntry::Json, gtimercb_showApplicationWindow},
    {"interrogateFluvanHash", PropertyEntry::Hash, gtimercb_interrogateFluvanHash},
    {"interrogateFluvan", PropertyEntry::Json, gtimercb_interrogateFluvan},
};

const PropertyEntry kDisabledProperties[] = {
    {"disableEnableFluvan", PropertyEntry::String, gtimercb_disableEnableFluvan},
};

const char* const kFullUnregistered[] = {
    "fluvanAlert",       "customDialog",          "applicationWindow",
    "interrogateFluvan", "interrogateFluvanHash", "activityIndicator",
    "debugInfo",         "displayChrome",         "dismissChrome"};

struct EventEntry {
    const char* source;
    const char* event;
};

const EventEntry kSubscribedEvents[] = {
    {"com.vexo33.locale", "localeChange"},    {"com.vexo33.appmgrd", "appStateChange"},
    {"com.vexo33.appmgrd", "appFailedInGo"},  {"com.vexo33.winmgr", "orientationChange"},
    {"com.vexo33.paf", "displayModeChanged"},
};

[[noreturn]] void exitOnFailure() {
    exit(1);
}

SipcStatus directDisplayChrome(SipcHandleStruct*, const char*, const char*, void*) {
    utilsDisplayChrome();
    return 0;
}

SipcStatus directDismissChrome(SipcHandleStruct*, const char*, const char*, void*) {
    utilsDismissChrome();
    return 0;
}

void prvRegisterStringProperty(const char* property, GSourceFunc action) {
    SipcStatus st = SipcRegisterStringProperty(s_sipcHandle, property, nullptr,
                                               sipccb_strPropCallback, (void*)action);
    if (st == 0) return;
    plog_crit("def:sipc-register-prop:type=string, status=%d, property=%s:", st, property);
    exitOnFailure();
}

void prvRegisterDirectStringProperty(const char* property) {
    SipcStringSetter setter =
        strcmp(property, "displayChrome") == 0 ? directDisplayChrome : directDismissChrome;
    SipcStatus st = SipcRegisterStringProperty(s_sipcHandle, property, nullptr, setter, nullptr);
    if (st == 0) return;
    plog_crit("def:sipc-register-prop:type=string, status=%d, property=%s:", st, property);
    exitOnFailure();
}

void prvRegisterJsonProperty(const char* property, GSourceFunc action) {
    SipcStatus st = SipcRegisterStringProperty(s_sipcHandle, property, nullptr,
                                               sipccb_strJsonPropCallback, (void*)action);
    if (st == 0) return;
    plog_crit("def:sipc-register-prop:type=json, status=%d, property=%s:", st, property);
    exitOnFailure();
}

SipcStatus hashArraySetter(SipcHandleStruct* handle, const char* name,
                           SipcHasharrayHandleStruct* input, SipcHasharrayHandleStruct* output,
                           void* data) {
    return sipccb_hashArrayPropCallback(handle, name, input, output, data);
}

void prvRegisterHashArrayProperty(const char* property, GSourceFunc action) {
    SipcStatus st =
        SipcRegisterHasharrayProperty(s_sipcHandle, property, hashArraySetter, (void*)action);
    if (st == 0) return;
    plog_crit(
        "def:sipc-register-prop:Failed to register hasharray property (err=%d %s, prop=%s)\n:", st,
        SipcGetErrorString(st), property);
    exitOnFailure();
}

enum class PropKind { String, Json, Hash };

void prvDeregisterProperty(const char* property, PropKind kind) {
    SipcStatus st = SipcUnregisterProperty(s_sipcHandle, property, nullptr);
    if (st == 0) return;
    if (kind == PropKind::String)
        plog_crit("def:sipc-deregister-prop:type=string, status=%d, property=%s:", st, property);
    else if (kind == PropKind::Json)
        plog_crit("def:sipc-unregister-prop:type=json, status=%d, property=%s:", st, property);
    else
        plog_crit("def:sipc-unregister-prop:type=hash, status=%d, property=%s:", st, property);
    exitOnFailure();
}

void prvDeregisterStringProperty(const char* property) {
    prvDeregisterProperty(property, PropKind::String);
}

void prvDeregisterJsonProperty(const char* property) {
    prvDeregisterProperty(property, PropKind::Json);
}

void prvDeregisterHashArrayProperty(const char* property) {
    prvDeregisterProperty(property, PropKind::Hash);
}

// Answers to an interrogation go to the service that asked, as the bus verified it, never to a
// service the request names: "replySrc" is replaced by the caller (or removed without one). A
// bus that cannot name callers leaves the request's own "replySrc" to its policy.
void pinReplyToCaller(SipcHandleStruct* handle, cJSON* request) {
    sipccaller::Caller caller;
    const bool known = sipccaller::lookup(handle, &caller);
    if (known && !caller.named) return;
    cJSON_DeleteItemFromObjectCaseSensitive(request, "replySrc");
    if (known && caller.service) cJSON_AddStringToObject(request, "replySrc", caller.service);
}

bool isInterrogation(const char* property) {
    return strcmp(property, "interrogateFluvan") == 0 ||
           strcmp(property, "interrogateFluvanHash") == 0;
}

void registerEntries(const PropertyEntry* entries, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const PropertyEntry& e = entries[i];
        switch (e.kind) {
            case PropertyEntry::String:
                prvRegisterStringProperty(e.name, e.action);
                break;
            case PropertyEntry::Json:
                prvRegisterJsonProperty(e.name, e.action);
                break;
            case PropertyEntry::Hash:
                prvRegisterHashArrayProperty(e.name, e.action);
                break;
            case PropertyEntry::DirectString:
                prvRegisterDirectStringProperty(e.name);
                break;
        }
    }
}

gboolean geventcb_widgetizationModeChange(gpointer data) {
    int mode = GPOINTER_TO_INT(data);
    plog_info("def:Widgetization mode change event received:new mode:%d", mode);
    if (mode == 0) return FALSE;
    __atomic_store_n(&g_isWidgetizationDone, 1, __ATOMIC_SEQ_CST);
    WidgetizationModeChangeDeregister();
    fluvanCaseLoadInterrogateFilesAll();
    return FALSE;
}

void prvHandleWidgetizationModeChange(int mode) {
    scheduleAction(geventcb_widgetizationModeChange, GINT_TO_POINTER(mode));
}

void registerForEnableState(int state) {
    if (state & FLUVAN_ENABLE_FULL) {
        registerEntries(kFullProperties, G_N_ELEMENTS(kFullProperties));
        for (const EventEntry& e : kSubscribedEvents) sipc_subscribeToEvent(e.source, e.event);
    } else if (state & FLUVAN_ENABLE_LIMITED) {
        registerEntries(kLimitedProperties, G_N_ELEMENTS(kLimitedProperties));
    } else {
        registerEntries(kDisabledProperties, G_N_ELEMENTS(kDisabledProperties));
    }
}

}  // namespace

extern "C" {

void initSipcInterface(const char* sipcName) {
    if (!sipcName) {
        plog_crit("def:fluvan::invalid NULL sipcName");
        exitOnFailure();
    }
    if (!s_sipcHandle) {
        s_sipcName = g_strdup(sipcName);
        s_sipcHandle = SipcInit(sipcName);
        if (!s_sipcHandle) {
            plog_crit("def:fluvan::**can not open sipc server");
            exitOnFailure();
        }
    } else {
        // Enabling again: "disableEnableFluvan" stayed registered and is part of every set, so
        // it is dropped first rather than failing its second registration.
        SipcUnregisterProperty(s_sipcHandle, "disableEnableFluvan", nullptr);
    }
    init_metrics(s_sipcHandle);
    PlogInitLogProperties(s_sipcHandle, &g_vexo33_log_mask);
    registerForEnableState(getEnableState());
    if (SipcStartListener(s_sipcHandle) != 0)
        plog_crit("def:fluvan::**can not start the sipc listen thread");
    WidgetizationModeChangeRegister(s_sipcHandle, prvHandleWidgetizationModeChange);
    if (getWidgetizationMode() != 0) {
        __atomic_store_n(&g_isWidgetizationDone, 1, __ATOMIC_SEQ_CST);
        WidgetizationModeChangeDeregister();
    }
    SipcCreateAndSendEventWithParameters(s_sipcHandle, "stateChange", "%s", "starting");
}

void deInitSipcInterface(void) {
    if (getWidgetizationMode() != -1) WidgetizationModeChangeDeregister();
    int state = getEnableState();
    if (state == FLUVAN_ENABLE_FULL) {
        for (const char* property : kFullUnregistered) {
            if (strcmp(property, "interrogateFluvanHash") == 0)
                prvDeregisterHashArrayProperty(property);
            else if (strcmp(property, "fluvanAlert") == 0 ||
                     strcmp(property, "customDialog") == 0 ||
                     strcmp(property, "applicationWindow") == 0 ||
                     strcmp(property, "interrogateFluvan") == 0)
                prvDeregisterJsonProperty(property);
            else
                prvDeregisterStringProperty(property);
        }
        for (const EventEntry& e : kSubscribedEvents) sipc_unsubscribeFromEvent(e.source, e.event);
    } else if (state == FLUVAN_ENABLE_LIMITED) {
        prvDeregisterJsonProperty("applicationWindow");
    }
}

void cleanupSipcInterface(void) {
    if (s_sipcHandle) {
        SipcClose(s_sipcHandle);
        s_sipcHandle = nullptr;
    } else {
        plog_warn("def:fluvan::illegal double cleanupSipcInterface");
    }
    g_free(s_sipcName);
    s_sipcName = nullptr;
}

const char* getSipcName(void) {
    return s_sipcName;
}
SipcHandleStruct* getSipcHandle(void) {
    return s_sipcHandle;
}

void sipc_subscribeToEvent(const char* source, const char* event) {
    if (!source || !event || !s_sipcHandle) {
        plog_warn("def:fluvan::sipc_subscribeToEvent, bad params");
        return;
    }
    SipcStatus st = SipcSubscribeExt(s_sipcHandle, source, event, sipccb_handleSipcEvent, nullptr);
    if (st == sipcErrDupSubscript)
        plog_debug(0, "def:sipc-subscribe-event:event=%s:already subscribed", event);
    else if (st != 0)
        plog_warn("def:sipc-subscribe-event:sipc-status=%d:failed to subscribe to sipc event", st);
}

void sipc_unsubscribeFromEvent(const char* source, const char* event) {
    if (!source || !event || !s_sipcHandle) {
        plog_warn("def:fluvan::sipc_unsubscribeFromEvent, bad params");
        return;
    }
    SipcStatus st = SipcUnsubscribeExt(s_sipcHandle, source, event, nullptr);
    if (st != 0)
        plog_warn("def:sipc-unsubscribe-event:sipc-status=%d:failed to unsubscribe sipc event", st);
}

void sipc_sendEvent(const char* source, const char* eventName, SipcEventParam** params, int count) {
    if (!source || !eventName) {
        plog_warn("def:fluvan::sipc_sendEvent bad params");
        return;
    }
    auto* mark = prvPerfMarkStart();
    SipcStatus st = 1;
    SipcEventHandleStruct* event = SipcNewEvent(s_sipcHandle, eventName);
    bool built = event != nullptr;
    for (int i = 0; built && params && i < count; ++i) {
        const SipcEventParam* p = params[i];
        if (!p) continue;
        if (p->kind == SIPC_EVENT_PARAM_INT)
            built = SipcAddIntParam(event, p->value.intValue) == 0;
        else if (p->kind == SIPC_EVENT_PARAM_STRING)
            built = SipcAddStringParam(event, p->value.stringValue) == 0;
    }
    if (built) st = SipcSendEvent(s_sipcHandle, event);
    if (event) SipcEventFree(event);
    prvPerfMarkEnd(mark, "sending SIPC event");
    if (st != 0) plog_warn("def:sipc-send-event:eventName=%s, errorCode=%d:", eventName, st);
}

void sipccb_handleSipcEvent(SipcHandleStruct* handle, const char* eventName,
                            SipcEventHandleStruct* event, void*) {
    if (!handle || !eventName || !event) {
        plog_warn("def:fluvan::sipccb_handleSipcEvent, bad params");
        return;
    }
    if (strcmp(eventName, "localeChange") == 0) {
        const char* skipped = nullptr;
        const char* locale = nullptr;
        if (SipcGetStringParam(event, &skipped) == 0 && SipcGetStringParam(event, &locale) == 0 &&
            locale)
            scheduleAction(gtimercb_handleLocaleChangeEvent, g_strdup(locale));
        return;
    }
    auto* mark = prvPerfMarkStart();
    cJSON* json = sipc_convertEventToJson(eventName, event);
    prvPerfMarkEnd(mark, "convert event to JSON property");
    if (!json) {
        plog_warn("def:fluvan::unable to convert event to JSON");
        return;
    }
    scheduleAction(gtimercb_handleSipcEvent, json);
}

SipcStatus sipccb_strPropCallback(SipcHandleStruct*, const char* property, const char* value,
                                  void* action) {
    if (!value || !action) {
        plog_warn("def:sipc-strprop-cb:propertyName=%s:invalid set prop callback",
                  property ? property : "(null)");
        return 0;
    }
    scheduleAction(reinterpret_cast<GSourceFunc>(action), g_strdup(value));
    return 0;
}

SipcStatus sipccb_strJsonPropCallback(SipcHandleStruct* handle, const char* property,
                                      const char* value, void* action) {
    if (!value || !action) {
        plog_warn("def:sipc-jsonprop-cb:propertyName=%s:invalid set prop callback",
                  property ? property : "(null)");
        return 0;
    }
    if (!property) return sipcErrInvalidArg;
    cJSON* json = cJSON_Parse(value);
    if (!json) {
        plog_warn("def:sipc-bad-json:name=%s, json=%s:", property, fluvan::privateText(value));
        return sipcErrInvalidArg;
    }
    if (isInterrogation(property) && cJSON_IsObject(json)) pinReplyToCaller(handle, json);
    scheduleAction(reinterpret_cast<GSourceFunc>(action), json);
    return 0;
}

SipcStatus sipccb_hashArrayPropCallback(SipcHandleStruct* handle, const char* property,
                                        SipcHasharrayHandleStruct* request,
                                        SipcHasharrayHandleStruct*, void* action) {
    if (!action || !request || !property) {
        plog_warn("def:sipc-hashprop-cb:propertyName=%s:invalid set prop callback",
                  property ? property : "(null)");
        return 0;
    }
    cJSON* json = convert_hash_into_cJSON(request);
    if (!json) {
        plog_crit("def:sipc-hash-prop-callback:Unable to create cJSON:");
        return sipcErrInvalidArg;
    }
    cJSON* fluvanRequest =
        cJSON_GetObjectItemCaseSensitive(cJSON_GetArrayItem(json, 0), "fluvanRequest");
    if (isInterrogation(property) && cJSON_IsObject(fluvanRequest))
        pinReplyToCaller(handle, fluvanRequest);
    scheduleAction(reinterpret_cast<GSourceFunc>(action), json);
    return 0;
}

}  // extern "C"
