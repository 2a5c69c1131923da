// Bridge methods for flag files, property files, redaction and log lines.
#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "fluvan.h"
#include "fluvan_internal.h"
#include "jsbindings_internal.h"
#include "jsutils.h"
#include "property_files.h"

namespace {

// The three log methods share one form: exactly (event, params, text) at a level bit.
JSValueRef logThree(JSContextRef context, size_t count, const JSValueRef arguments[], uint32_t bit,
                    int priority, const char* letter, const char* level) {
    if (count == 3) {
        if (g_vexo33_log_mask & bit) {
            char* a = jsutilsGetAllocatedStringFromJsref(context, arguments[0]);
            char* b = jsutilsGetAllocatedStringFromJsref(context, arguments[1]);
            char* c = jsutilsGetAllocatedStringFromJsref(context, arguments[2]);
            syslog(priority, "%s def:%s:%s:%s", letter, a ? a : "(null)", b ? b : "(null)",
                   c ? c : "(null)");
            g_free(a);
            g_free(b);
            g_free(c);
        }
    } else if ((g_vexo33_log_mask & bit) || bit == PLOG_INFO) {
        plog_info("def:js-log-invalid:nparams=%d,level=%s:", static_cast<int>(count), level);
    }
    return JSValueMakeUndefined(context);
}

JSValueRef objectOfPairs(JSContextRef context, const fluvan::PropertyPairs& pairs) {
    JSObjectRef object = JSObjectMake(context, nullptr, nullptr);
    for (const auto& [key, value] : pairs) {
        JSStringRef name = JSStringCreateWithUTF8CString(key.c_str());
        JSObjectSetProperty(context, object, name, jsutilsGetStringValueRef(context, value.c_str()),
                            kJSPropertyAttributeNone, nullptr);
        JSStringRelease(name);
    }
    return object;
}

}  // namespace

JSB_METHOD(logString) {
    if (argumentCount < 1) {
        JSB_DEBUG("logString called with no params");
        return JSValueMakeUndefined(context);
    }
    char* text = jsutilsGetAllocatedStringFromJsref(context, arguments[0]);
    JSB_DEBUG("%s", text ? text : "(null)");
    g_free(text);
    return JSValueMakeUndefined(context);
}

JSB_METHOD(logDbg) {
    if (!(g_vexo33_log_mask & PLOG_DEBUG(0))) return JSValueMakeUndefined(context);
    if (argumentCount < 1) {
        JSB_DEBUG("logDbg called with no params");
        return JSValueMakeUndefined(context);
    }
    char* text = jsUtilsGetLogString(context, argumentCount, arguments);
    JSB_DEBUG("%s", text);
    g_free(text);
    return JSValueMakeUndefined(context);
}

JSB_METHOD(logInfo) {
    return logThree(context, argumentCount, arguments, PLOG_INFO, LOG_NOTICE, "I", "info");
}

JSB_METHOD(logWarn) {
    return logThree(context, argumentCount, arguments, PLOG_WARN, LOG_WARNING, "W", "warn");
}

JSB_METHOD(logError) {
    return logThree(context, argumentCount, arguments, PLOG_ERROR, LOG_ERR, "E", "error");
}

JSB_METHOD(obfus) {
    if (argumentCount != 1) {
        plog_info("def:js-log-invalid:nparams=%d,level=info:", static_cast<int>(argumentCount));
        return JSValueMakeUndefined(context);
    }
    char* text = jsutilsGetAllocatedStringFromJsref(context, arguments[0]);
    JSValueRef result = jsutilsGetStringValueRef(context, fluvan::privateText(text ? text : ""));
    g_free(text);
    return result;
}

JSB_METHOD(checkFileFlag) {
    if (argumentCount < 1) return JSValueMakeBoolean(context, false);
    char* path = jsutilsGetAllocatedStringFromJsref(context, arguments[0]);
    bool exists = path && *path && utilsDoesFileExist(path);
    g_free(path);
    return JSValueMakeBoolean(context, exists);
}

JSB_METHOD(parsePropertyFilesFromDir) {
    std::vector<JSValueRef> objects;
    if (argumentCount < 1) {
        plog_warn("def:Argument count is 0 !!::");
        return JSObjectMakeArray(context, 0, nullptr, nullptr);
    }
    char* dir = jsutilsGetAllocatedStringFromJsref(context, arguments[0]);
    if (!dir) {
        plog_warn("def:Directory Path is empty !!::");
        return JSObjectMakeArray(context, 0, nullptr, nullptr);
    }
    auto* mark = fluvan::prvPerfMarkStart();
    for (const auto& pairs : fluvan::readPropertyFilesFromDir(dir))
        objects.push_back(objectOfPairs(context, pairs));
    fluvan::prvPerfMarkEnd(mark, "Parse property file");
    g_free(dir);
    return JSObjectMakeArray(context, objects.size(), objects.data(), nullptr);
}
