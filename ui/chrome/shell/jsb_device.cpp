// Bridge methods for device metrics, dynamic configuration values and device capabilities.
#include <configvalues.h>
#include <devcaps.h>
#include <metricrec.h>
#include <stdlib.h>

#include <vector>

#include "fluvan.h"
#include "fluvan_internal.h"
#include "jsbindings_internal.h"

namespace {

// Frees texts taken from script when the method returns.
struct Texts {
    std::vector<char*> items;
    char* take(char* text) {
        items.push_back(text);
        return text;
    }
    ~Texts() {
        for (char* t : items) g_free(t);
    }
};

enum class TableResult { Ok, NotObject, ReadFailed };

// A script object's own properties as a table of texts: strings copied, other values NULL.
TableResult metricTable(JSContextRef context, JSValueRef value, GHashTable** out) {
    JSValueRef exception = nullptr;
    JSObjectRef object = value ? JSValueToObject(context, value, &exception) : nullptr;
    if (exception || !object) return TableResult::NotObject;
    *out = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(context, object);
    TableResult result = TableResult::Ok;
    for (size_t i = 0, n = JSPropertyNameArrayGetCount(names); i < n; ++i) {
        JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names, i);
        JSValueRef member = JSObjectGetProperty(context, object, name, &exception);
        if (exception) {
            result = TableResult::ReadFailed;
            break;
        }
        size_t size = JSStringGetMaximumUTF8CStringSize(name);
        auto* key = static_cast<char*>(g_malloc(size));
        JSStringGetUTF8CString(name, key, size);
        g_hash_table_insert(*out, key, jsutilsGetAllocatedStringFromJsref(context, member));
    }
    JSPropertyNameArrayRelease(names);
    if (result != TableResult::Ok) {
        g_hash_table_destroy(*out);
        *out = nullptr;
    }
    return result;
}

void destroyTable(GHashTable* table) {
    if (table) g_hash_table_destroy(table);
}

// A metric priority or type: 0 or 1 (not a number counts as 0); false for other numbers.
bool binaryArg(JSContextRef context, JSValueRef value, int* out) {
    double number = 0;
    *out = jsutilsGetIntegerFromJsref(context, value, &number) ? fluvan::truncToInt32(number) : 0;
    return *out == 0 || *out == 1;
}

}  // namespace

JSB_METHOD(recordClickstreamMetricUserOpt) {
    JSB_DEBUG("+++++jsbindingsMethod_recordClickstreamMetricUserOpt");
    if (argumentCount != 4) {
        plog_error("def:fluvan::Bad Params - expect 4 params");
        return JSValueMakeNumber(context, 1);
    }
    Texts texts;
    char* program = texts.take(jsutilsGetAllocatedStringFromJsref(context, arguments[0]));
    char* source = texts.take(jsutilsGetAllocatedStringFromJsref(context, arguments[1]));
    GHashTable* clickstream = nullptr;
    GHashTable* discrete = nullptr;
    if (metricTable(context, arguments[2], &clickstream) != TableResult::Ok) {
        plog_warn("def:Exception while parsing clickstream metadata::");
        return JSValueMakeNumber(context, 1);
    }
    if (metricTable(context, arguments[3], &discrete) != TableResult::Ok) {
        plog_warn("def:Exception while parsing discrete metadata::");
        destroyTable(clickstream);
        return JSValueMakeNumber(context, 1);
    }
    int result = record_clickstream_metric_user_opt(program, source, clickstream, discrete);
    destroyTable(clickstream);
    destroyTable(discrete);
    return JSValueMakeNumber(context, result);
}

JSB_METHOD(emitDozoRodedir) {
    JSB_DEBUG("+++++jsbindingsMethod_emitDozoRodedir");
    if (argumentCount != 3) {
        plog_error("def:fluvan::Bad Params - expect 3 params");
        return JSValueMakeUndefined(context);
    }
    Texts texts;
    char* schema = texts.take(jsutilsGetAllocatedStringFromJsref(context, arguments[0]));
    double version = 0;
    if (!jsutilsGetIntegerFromJsref(context, arguments[1], &version)) version = 0;
    GHashTable* payload = nullptr;
    switch (metricTable(context, arguments[2], &payload)) {
        case TableResult::NotObject:
            plog_warn("def:Exception while parsing fmPayload::");
            return JSValueMakeUndefined(context);
        case TableResult::ReadFailed:
            plog_error("def:fluvan::Exception while getting value from key in fmPayload");
            return JSValueMakeUndefined(context);
        case TableResult::Ok:
            break;
    }
    emit_fast_metric(schema, fluvan::truncToInt32(version), payload);
    destroyTable(payload);
    return JSValueMakeUndefined(context);
}

JSB_METHOD(recordDeviceMetric) {
    JSB_DEBUG("+++++jsbindingsMethod_recordDeviceMetric");
    if (argumentCount != 7) {
        plog_warn("def:fluvan::Bad Params - expect 7 params");
        return JSValueMakeNumber(context, 1);
    }
    Texts texts;
    char* program = texts.take(jsutilsGetAllocatedStringFromJsref(context, arguments[0]));
    char* source = texts.take(jsutilsGetAllocatedStringFromJsref(context, arguments[1]));
    char* metric = texts.take(jsutilsGetAllocatedStringFromJsref(context, arguments[2]));
    double count = 0;
    if (!jsutilsGetIntegerFromJsref(context, arguments[3], &count)) count = 0;
    GHashTable* metadata = nullptr;
    if (metricTable(context, arguments[4], &metadata) != TableResult::Ok) {
        plog_warn("def:Exception while parsing metadata::");
        return JSValueMakeNumber(context, 1);
    }
    int priority = 0, type = 0;
    int result = 1;
    if (!binaryArg(context, arguments[5], &priority))
        plog_warn("def:Invalid metric priority::");
    else if (!binaryArg(context, arguments[6], &type))
        plog_warn("def:Invalid metric type::");
    else
        result = record_device_metric(program, source, metric, fluvan::truncToInt32(count),
                                      metadata, priority, type);
    destroyTable(metadata);
    return JSValueMakeNumber(context, result);
}

JSB_METHOD(getDynamicConfigValue) {
    JSB_DEBUG("+++++jsbindingsMethod_getDynamicConfigValue");
    if (argumentCount != 1) {
        plog_warn("def:fluvan::Bad Params - expect 1 param");
        return JSValueMakeNull(context);
    }
    Texts texts;
    char* key = texts.take(jsb::nonEmptyText(context, arguments[0]));
    if (!key) {
        plog_warn("def:fluvan::Bad Params - expect property name to get value");
        return JSValueMakeNull(context);
    }
    RegStringList value = nullptr;
    if (::getDynamicConfigValue(key, &value) != 0 || !value) {
        plog_warn("def:fluvan::Unable to get dynamic config value");
        free(value);
        return JSValueMakeNull(context);
    }
    return jsb::takeMallocText(context, value);
}

JSB_METHOD(setDynamicConfigValue) {
    JSB_DEBUG("+++++jsbindingsMethod_setDynamicConfigValue");
    if (argumentCount < 2) {
        plog_warn("def:fluvan::Number of arguments is not enough");
        return JSValueMakeUndefined(context);
    }
    Texts texts;
    char* key = texts.take(jsutilsGetAllocatedStringFromJsref(context, arguments[0]));
    char* value = texts.take(jsutilsGetAllocatedStringFromJsref(context, arguments[1]));
    if (key && value && ::setDynamicConfigValue(key, value) != 0)
        plog_warn("def:fluvan::Unable to set dynconfig value");
    return JSValueMakeUndefined(context);
}

JSB_METHOD(devcapInitialize) {
    (void)argumentCount;
    (void)arguments;
    JSB_DEBUG("+++++jsbindingsMethod_devcapInitialize");
    return JSValueMakeNumber(context, devcap_initialize());
}

JSB_METHOD(devcapIsAvailable) {
    JSB_DEBUG("+++++jsbindingsMethod_devcapIsAvailable");
    if (argumentCount != 1) {
        plog_warn("def:fluvan::Bad Params - expect 1 param");
        return JSValueMakeBoolean(context, false);
    }
    Texts texts;
    char* feature = texts.take(jsb::nonEmptyText(context, arguments[0]));
    if (!feature) {
        plog_warn("def:fluvan::Bad Params - expect feature");
        return JSValueMakeBoolean(context, false);
    }
    return JSValueMakeBoolean(context, (devcap_is_available(feature) & 1) != 0);
}

JSB_METHOD(devcapGetString) {
    JSB_DEBUG("+++++jsbindingsMethod_devcapGetString");
    if (argumentCount != 2) {
        plog_warn("def:fluvan::Bad Params - expect 2 params");
        return JSValueMakeNull(context);
    }
    Texts texts;
    char* feature = texts.take(jsb::nonEmptyText(context, arguments[0]));
    char* property = texts.take(jsb::nonEmptyText(context, arguments[1]));
    if (!feature || !property) {
        plog_warn("def:fluvan::Bad Params - expect feature and property to get string");
        return JSValueMakeNull(context);
    }
    char* value = devcap_get_string(feature, property);
    if (!value) return JSValueMakeNull(context);
    return jsb::takeMallocText(context, value);
}

JSB_METHOD(devcapGetInt) {
    if (argumentCount != 2) {
        plog_warn("def:fluvan::Bad Params - expect 2 params");
        return JSValueMakeNumber(context, 0);
    }
    Texts texts;
    char* feature = texts.take(jsb::nonEmptyText(context, arguments[0]));
    char* property = texts.take(jsb::nonEmptyText(context, arguments[1]));
    if (!feature || !property) {
        plog_warn("def:fluvan::Bad Params - expect feature and property to get int");
        return JSValueMakeNumber(context, 0);
    }
    JSB_DEBUG("get devcap int  %s.%s", feature, property);
    int error = 0;
    int value = devcap_get_int(feature, property, &error);
    if (error != 0) return JSValueMakeUndefined(context);
    JSB_DEBUG("-----jsbindingsMethod_devcapGetInt, returning %d", value);
    return JSValueMakeNumber(context, value);
}
