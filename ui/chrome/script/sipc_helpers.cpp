// Helpers for other services' properties on the bus and the JSON form of bus events.
#include <stdlib.h>
#include <string.h>

#include "fluvan.h"
#include "fluvan_internal.h"

using fluvan::prvPerfMarkEnd;
using fluvan::prvPerfMarkStart;

extern "C" {

int sipc_getIntProperty(const char* service, const char* property, int* value) {
    if (!service || !property || !value) return 0;
    auto* mark = prvPerfMarkStart();
    SipcStatus st = SipcGetIntProperty(getSipcHandle(), service, property, value);
    prvPerfMarkEnd(mark, "getting int property");
    if (st == 0) return 1;
    plog_warn("def:sipc-get-int:propertyName=%s, errorCode=%d:failed to get int property", property,
              st);
    return 0;
}

int sipc_allocAndGetStringProperty(const char* service, const char* property, char** value) {
    if (!service || !property || !value) {
        plog_warn("def:fluvan::sipc_allocAndGetStringProperty, bad params");
        return 0;
    }
    auto* mark = prvPerfMarkStart();
    char* busText = nullptr;
    SipcStatus st = SipcGetStringProperty(getSipcHandle(), service, property, &busText);
    prvPerfMarkEnd(mark, "getting string property");
    if (st != 0) {
        plog_warn("def:sipc-get-string:propertyName=%s, errorCode=%d:string property failed to get",
                  property, st);
        return 0;
    }
    *value = g_strdup(busText ? busText : "");
    SipcFreeString(busText);
    return 1;
}

void sipc_setStringProperty(const char* service, const char* property, const char* value) {
    if (!service || !property || !value) return;
    auto* mark = prvPerfMarkStart();
    SipcStatus st = SipcSetStringProperty(getSipcHandle(), service, property, value);
    prvPerfMarkEnd(mark, "setting string property");
    if (st != 0) plog_warn("def:sipc-set-string:propertyName=%s, errorCode=%d:", property, st);
}

SipcStatus sipc_setIntProperty(const char* service, const char* property, int value) {
    if (!service || !property) {
        plog_warn("def:fluvan::sipc_setIntProperty, bad params");
        return sipcErrInvalidArg;
    }
    auto* mark = prvPerfMarkStart();
    SipcStatus st = SipcSetIntProperty(getSipcHandle(), service, property, value);
    prvPerfMarkEnd(mark, "setting int property");
    if (st != 0) plog_warn("def:sipc-set-int:propertyName=%s, errorCode=%d:", property, st);
    return st;
}

int sipc_accessHasharray(const char* service, const char* property,
                         SipcHasharrayHandleStruct* request, SipcHasharrayHandleStruct** reply) {
    if (!service || !property || !reply) {
        plog_warn("def:fluvan::sipc_accessHasharray, bad params");
        return 0;
    }
    auto* mark = prvPerfMarkStart();
    SipcStatus st = SipcAccessHasharrayProperty(getSipcHandle(), service, property, request, reply);
    prvPerfMarkEnd(mark, "accessHasharrayPropy");
    if (st == 0) return 1;
    plog_warn("def:sipc-access-hasharray:propertyName=%s, errorCode=%d:", property, st);
    return 0;
}

cJSON* sipc_convertEventToJson(const char* eventName, SipcEventHandleStruct* event) {
    if (!eventName || !event) {
        plog_warn("def:fluvan::sipc_convertEventToJson, invalid arguments");
        return nullptr;
    }
    cJSON* root = cJSON_CreateObject();
    if (!root) {
        plog_warn("def:fluvan::unable to allocate root cJSON");
        return nullptr;
    }
    if (!cJSON_AddStringToObject(root, "eventName", eventName)) {
        plog_warn("def:fluvan::unable to allocate eventName cJSON");
        cJSON_Delete(root);
        return nullptr;
    }
    const char* src = SipcGetEventSource(event);
    if (!src) {
        plog_warn("def:fluvan::event has no src");
        cJSON_Delete(root);
        return nullptr;
    }
    if (!cJSON_AddStringToObject(root, "eventSrc", src)) {
        plog_warn("def:fluvan::unable to allocate eventSrc cJSON");
        cJSON_Delete(root);
        return nullptr;
    }
    cJSON* values = cJSON_AddArrayToObject(root, "eventValues");
    if (!values) {
        plog_warn("def:fluvan::unable to allocate eventvalues cJSON array");
        cJSON_Delete(root);
        return nullptr;
    }
    for (;;) {
        const char* text = nullptr;
        int number = 0;
        if (SipcGetStringParam(event, &text) == 0)
            cJSON_AddItemToArray(values, cJSON_CreateString(text ? text : ""));
        else if (SipcGetIntParam(event, &number) == 0)
            cJSON_AddItemToArray(values, cJSON_CreateNumber(number));
        else
            break;
    }
    return root;
}

}  // extern "C"
