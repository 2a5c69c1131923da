// Bridge methods for recent searches, the version and local time, device flags, demo mode,
// debug commands and the numbered and timed debug lines.
#include <deviceutil.h>
#include <durable_file.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <testroot.h>
#include <time.h>

#include <string>

#include "fluvan.h"
#include "fluvan_internal.h"
#include "jsbindings_internal.h"

namespace {

constexpr const char* kRecentSearchesFile = "/var/local/recent_searches.json";
constexpr const char* kAsrFlagFile = "/var/local/IN_ASR_MODE";
constexpr size_t kDateTimeBufferSize = 100;
constexpr int kMaxDbgLevel = 9;

// The recent-searches file as JSON: NULL when missing or unreadable; *wasRead says whether
// the file was read.
cJSON* readRecentSearches(bool* wasRead) {
    gchar* text = nullptr;
    *wasRead =
        g_file_get_contents(qzDevicePath(kRecentSearchesFile).c_str(), &text, nullptr, nullptr);
    cJSON* json = text ? cJSON_Parse(text) : nullptr;
    g_free(text);
    return json;
}

// Replaced whole and synced: a kill or a full disk leaves the searches saved before.
void writeRecentSearches(const cJSON* json) {
    char* printed = cJSON_Print(json);
    const int error = printed ? qzReplaceFile(qzDevicePath(kRecentSearchesFile), printed, 0666) : 0;
    if (!printed || error != 0)
        plog_warn("def:fluvan::Some error occurred while trying to write %s",
                  error ? strerror(error) : "");
    cJSON_free(printed);
}

}  // namespace

JSB_METHOD(isASREnabled) {
    (void)argumentCount;
    (void)arguments;
    bool on = utilsDoesFileExist(qzDevicePath(kAsrFlagFile).c_str()) != 0;
    JSB_DEBUG("+++++jsbindingsMethod_isASREnabled returning %s", on ? "true" : "false");
    return JSValueMakeBoolean(context, on);
}

JSB_METHOD(createDemoModeFlagFile) {
    (void)argumentCount;
    (void)arguments;
    JSB_DEBUG("+++++jsbindingsMethod_createDemoModeFlagFile");
    dbgCmdExec(";enter_demo", nullptr);
    return JSValueMakeUndefined(context);
}

JSB_METHOD(deleteDemoModeFlagFile) {
    (void)argumentCount;
    (void)arguments;
    JSB_DEBUG("+++++jsbindingsMethod_deleteDemoModeFlagFile");
    dbgCmdExec(";exit_demo", nullptr);
    return JSValueMakeUndefined(context);
}

JSB_METHOD(getRecentSearches) {
    JSB_DEBUG("+++++jsbindingsMethod_getRecentSearches");
    if (argumentCount != 1) {
        plog_warn("def:fluvan::Bad Params - expect 1 param");
        return jsutilsGetStringValueRef(context, "");
    }
    char* key = jsutilsGetAllocatedStringFromJsref(context, arguments[0]);
    bool wasRead = false;
    cJSON* json = readRecentSearches(&wasRead);
    if (wasRead && !json)
        plog_warn(
            "def:fluvan::GetRecentSearches:Recent searches file content was not a proper json");
    const cJSON* item = key ? cJSON_GetObjectItemCaseSensitive(json, key) : nullptr;
    JSValueRef result =
        jsutilsGetStringValueRef(context, cJSON_IsString(item) ? item->valuestring : "");
    cJSON_Delete(json);
    g_free(key);
    return result;
}

JSB_METHOD(saveRecentSearches) {
    JSB_DEBUG("+++++jsbindingsMethod_saveRecentSearches");
    if (argumentCount != 2) {
        plog_warn("def:fluvan::Bad Params - expect 2 params");
        return JSValueMakeUndefined(context);
    }
    char* key = jsutilsGetAllocatedStringFromJsref(context, arguments[0]);
    char* value = jsutilsGetAllocatedStringFromJsref(context, arguments[1]);
    if (key && value) {
        bool wasRead = false;
        cJSON* json = readRecentSearches(&wasRead);
        if (wasRead && !json)
            plog_warn(
                "def:fluvan::SaveRecentSearches:Recent searches file content was not a proper "
                "json.");
        if (!cJSON_IsObject(json)) {
            cJSON_Delete(json);
            json = cJSON_CreateObject();
        }
        if (cJSON_IsString(cJSON_GetObjectItemCaseSensitive(json, key)))
            cJSON_ReplaceItemInObjectCaseSensitive(json, key, cJSON_CreateString(value));
        else
            cJSON_AddStringToObject(json, key, value);
        writeRecentSearches(json);
        cJSON_Delete(json);
    }
    g_free(key);
    g_free(value);
    return JSValueMakeUndefined(context);
}

JSB_METHOD(getPrettyVersion) {
    (void)argumentCount;
    (void)arguments;
    JSB_DEBUG("+++++jsbindingsMethod_getPrettyVersion");
    char* version = nullptr;
    if (::getPrettyVersion(&version) != 0 || !version) {
        plog_error("def:fluvan::error fetching pretty version");
        free(version);
        return JSValueMakeUndefined(context);
    }
    return jsb::takeMallocText(context, version);
}

JSB_METHOD(getFormattedDateTime) {
    JSB_DEBUG("+++++jsbindingsMethod_getFormattedDateTime");
    if (argumentCount < 1) {
        plog_error("def:fluvan::getFormattedDateTime: No format specified. Refer strftime(3)");
        return JSValueMakeUndefined(context);
    }
    char* format = jsutilsGetAllocatedStringFromJsref(context, arguments[0]);
    char buffer[kDateTimeBufferSize];
    size_t length = 0;
    if (format) {
        time_t now = time(nullptr);
        struct tm local {};
        if (localtime_r(&now, &local)) length = strftime(buffer, sizeof buffer, format, &local);
    }
    g_free(format);
    if (length == 0) {
        plog_error("def:fluvan::getFormattedDateTime: invalid format specifier / buffer overflow");
        return JSValueMakeUndefined(context);
    }
    return jsutilsGetStringValueRef(context, buffer);
}

JSB_METHOD(isProdDevice) {
    (void)argumentCount;
    (void)arguments;
    JSB_DEBUG("+++++jsbindingsMethod_isProdDevice");
    return JSValueMakeBoolean(context, ::isProdDevice() != 0);
}

JSB_METHOD(isTruncationDetectionEnabled) {
    (void)argumentCount;
    (void)arguments;
    JSB_DEBUG("+++++jsbindingsMethod_isTruncationDetectionEnabled");
    return JSValueMakeBoolean(context, ::isTruncationDetectionEnabled() != 0);
}

JSB_METHOD(dbgCmd) {
    JSB_DEBUG("+++++jsbindingsMethod_dbgCmd");
    if (argumentCount < 1) return JSValueMakeBoolean(context, false);
    struct timeval* mark = jsutilsPerfMarkStart();
    char* command = jsutilsGetAllocatedStringFromJsref(context, arguments[0]);
    char* argument =
        argumentCount == 2 ? jsutilsGetAllocatedStringFromJsref(context, arguments[1]) : nullptr;
    int started = dbgCmdExec(command, argument);
    g_free(command);
    g_free(argument);
    jsutilsPerfMarkEnd(mark, "check dbg cmds");
    return JSValueMakeBoolean(context, started != 0);
}

JSB_METHOD(logTime) {
    if (!(g_vexo33_log_mask & PLOG_DEBUG(0))) return JSValueMakeUndefined(context);
    if (argumentCount < 1) {
        JSB_DEBUG("logTime called with no params");
        return JSValueMakeUndefined(context);
    }
    struct timeval now {};
    gettimeofday(&now, nullptr);
    char* text = jsUtilsGetLogString(context, argumentCount, arguments);
    JSB_DEBUG("%d:%d: %s", static_cast<int>(now.tv_sec), static_cast<int>(now.tv_usec), text);
    g_free(text);
    return JSValueMakeUndefined(context);
}

JSB_METHOD(logDbgNum) {
    if (argumentCount < 1) {
        JSB_DEBUG("logDbgNum called with no params");
        return JSValueMakeUndefined(context);
    }
    int32_t level = 0;
    if (!jsb::numberArg(context, arguments, argumentCount, 0, &level)) {
        JSB_DEBUG("logDbgNum called with non-numeric log level argument");
        return JSValueMakeUndefined(context);
    }
    if (level < 0 || level > kMaxDbgLevel) {
        JSB_DEBUG("logDbgNum called with invalid log level %d; clipping and continuing.",
                  static_cast<int>(level));
        level = level < 0 ? 0 : kMaxDbgLevel;
    }
    if (!(g_vexo33_log_mask & PLOG_DEBUG(level))) return JSValueMakeUndefined(context);
    if (argumentCount < 2) {
        JSB_DEBUG("logDbgNum called with no params to print");
        return JSValueMakeUndefined(context);
    }
    char* text = jsUtilsGetLogString(context, argumentCount - 1, arguments + 1);
    plog_debug(level, "def:%s (%s:%s:%d)", text, __func__, "jsutils", __LINE__);
    g_free(text);
    return JSValueMakeUndefined(context);
}
