// Script values as channel data: conversions both ways and calls by a dotted path.
#include "page_values.h"

#include <glib.h>
#include <string.h>

namespace pagechan {

namespace {

// Converts JavaScriptCore values to cJSON and back so that they can travel in channel messages.
// What JSON cannot express becomes an object with one marker key: undefined, a function's id or a
// live object's id. Callbacks given by the caller map those ids, so no table is kept here. Replies
// are unpacked into a value or an exception, and callAtPath() calls a function found from the
// global object.
constexpr const char* kFunctionKey = "$fn";
constexpr const char* kUndefinedKey = "$undefined";
constexpr const char* kLiveKey = "$live";
// Applied in both directions: of 70 arguments, the first 64 go through.
constexpr size_t kMaxArguments = 64;

// The caller owns the returned string and has to release it; null text becomes an empty string.
JSStringRef jsText(const char* text) {
    return JSStringCreateWithUTF8CString(text ? text : "");
}

}  // namespace

JSValueRef makeError(JSContextRef context, const char* message) {
    JSStringRef text = jsText(message);
    JSValueRef argument = JSValueMakeString(context, text);
    JSStringRelease(text);
    return JSObjectMakeError(context, 1, &argument, nullptr);
}

// Sets the exception slot for a missing reply or one with "exception", which wins over any
// "value". A reply with neither gives undefined. No function mapping is passed, so a function
// marker in a reply arrives as a plain object.
JSValueRef replyValue(JSContextRef context, const cJSON* reply, const char* noReply,
                      JSValueRef* exception) {
    if (!reply) {
        *exception = makeError(context, noReply);
        return JSValueMakeUndefined(context);
    }
    if (const cJSON* e = cJSON_GetObjectItemCaseSensitive(reply, "exception")) {
        *exception = valueFromJson(context, e, nullptr);
        return JSValueMakeUndefined(context);
    }
    return valueFromJson(context, cJSON_GetObjectItemCaseSensitive(reply, "value"), nullptr);
}

// No exception slot is passed, so what a getter throws is dropped here.
JSValueRef propertyOf(JSContextRef context, JSObjectRef object, const char* name) {
    JSStringRef n = jsText(name);
    JSValueRef value = JSObjectGetProperty(context, object, n, nullptr);
    JSStringRelease(n);
    return value;
}

void setPropertyOf(JSContextRef context, JSObjectRef object, const char* name, JSValueRef value,
                   JSPropertyAttributes attributes) {
    JSStringRef n = jsText(name);
    JSObjectSetProperty(context, object, n, value, attributes, nullptr);
    JSStringRelease(n);
}

void defineGlobal(JSContextRef context, const char* name, JSValueRef value,
                  JSPropertyAttributes attributes) {
    JSObjectRef global = JSContextGetGlobalObject(context);
    JSStringRef n = jsText(name);
    // JavaScriptCore applies attributes only when it creates the property, so an existing one is
    // deleted first. With no attributes a plain assignment is enough.
    if (attributes != kJSPropertyAttributeNone && JSObjectHasProperty(context, global, n))
        JSObjectDeleteProperty(context, global, n, nullptr);
    JSObjectSetProperty(context, global, n, value, attributes, nullptr);
    JSStringRelease(n);
}

std::string stringOf(JSContextRef context, JSValueRef value) {
    if (!value) return std::string();
    JSStringRef s = JSValueToStringCopy(context, value, nullptr);
    if (!s) return std::string();
    std::string out(JSStringGetMaximumUTF8CStringSize(s), '\0');
    size_t written = JSStringGetUTF8CString(s, out.data(), out.size());
    // The count returned includes the terminating NUL: "abc" gives 4 and is cut to 3. Zero means
    // nothing was written and leaves an empty string.
    out.resize(written ? written - 1 : 0);
    JSStringRelease(s);
    return out;
}

// Only the value itself is turned into a marker. Anything nested follows the rules of
// JSON.stringify, so {a: undefined} arrives as {}.
Json valueToJson(JSContextRef context, JSValueRef value, const FunctionToId& toId,
                 const FunctionToId& toLive) {
    if (!value || JSValueIsUndefined(context, value)) {
        Json marker(cJSON_CreateObject());
        cJSON_AddTrueToObject(marker.get(), kUndefinedKey);
        return marker;
    }
    if (JSValueIsObject(context, value)) {
        JSObjectRef object = JSValueToObject(context, value, nullptr);
        if (object && JSObjectIsFunction(context, object)) {
            int id = toId ? toId(object) : -1;
            // A function without a mapping, or one the mapping refuses with a negative id, becomes
            // null.
            if (id < 0) return Json(cJSON_CreateNull());
            Json marker(cJSON_CreateObject());
            cJSON_AddNumberToObject(marker.get(), kFunctionKey, id);
            return marker;
        }
        // toLive is asked only about objects that carry private data, which plain script objects
        // do not. A negative answer sends the object on to ordinary JSON.
        int live = object && toLive && JSObjectGetPrivate(object) ? toLive(object) : -1;
        if (live >= 0) {
            Json marker(cJSON_CreateObject());
            cJSON_AddNumberToObject(marker.get(), kLiveKey, live);
            return marker;
        }
    }
    JSValueRef exception = nullptr;
    JSStringRef text = JSValueCreateJSONString(context, value, 0, &exception);
    // There is no text when the value cannot be serialized, for example an object that contains
    // itself; the exception is dropped and null goes out.
    if (!text) return Json(cJSON_CreateNull());
    std::string printed(JSStringGetMaximumUTF8CStringSize(text), '\0');
    size_t written = JSStringGetUTF8CString(text, printed.data(), printed.size());
    printed.resize(written ? written - 1 : 0);
    JSStringRelease(text);
    Json json(cJSON_Parse(printed.c_str()));
    return json ? std::move(json) : Json(cJSON_CreateNull());
}

// Markers are recognised only at the top level of the JSON given. For the undefined marker the
// key's presence is enough, while the id markers need a number.
JSValueRef valueFromJson(JSContextRef context, const cJSON* json, const IdToFunction& toFunction,
                         const IdToFunction& fromLive) {
    if (!json) return JSValueMakeUndefined(context);
    if (cJSON_IsObject(json)) {
        if (cJSON_GetObjectItemCaseSensitive(json, kUndefinedKey))
            return JSValueMakeUndefined(context);
        const cJSON* fn = cJSON_GetObjectItemCaseSensitive(json, kFunctionKey);
        // Without a mapping the marker falls through and becomes a plain object, whereas a live
        // marker without one becomes undefined.
        if (cJSON_IsNumber(fn) && toFunction) return toFunction(fn->valueint);
        const cJSON* live = cJSON_GetObjectItemCaseSensitive(json, kLiveKey);
        if (cJSON_IsNumber(live))
            return fromLive ? fromLive(live->valueint) : JSValueMakeUndefined(context);
    }
    char* printed = cJSON_PrintUnformatted(json);
    JSStringRef text = jsText(printed);
    cJSON_free(printed);
    JSValueRef value = JSValueMakeFromJSONString(context, text);
    JSStringRelease(text);
    // Text that JavaScriptCore cannot parse gives a null value, turned into undefined so that
    // callers get a usable value.
    return value ? value : JSValueMakeUndefined(context);
}

Json argumentsToJson(JSContextRef context, size_t count, const JSValueRef arguments[],
                     const FunctionToId& toId) {
    Json array(cJSON_CreateArray());
    for (size_t i = 0; i < count && i < kMaxArguments; ++i)
        cJSON_AddItemToArray(array.get(), valueToJson(context, arguments[i], toId).release());
    return array;
}

std::vector<JSValueRef> argumentsFromJson(JSContextRef context, const cJSON* array,
                                          const IdToFunction& toFunction) {
    std::vector<JSValueRef> out;
    // Anything but an array, a missing field included, means a call without arguments.
    if (!cJSON_IsArray(array)) return out;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, array) {
        if (out.size() == kMaxArguments) break;
        out.push_back(valueFromJson(context, item, toFunction));
    }
    return out;
}

// The exception slot must hold null on entry, because it is tested after each lookup. A null
// return means the path led to no function or the call itself threw; the slot holds the reason.
JSValueRef callAtPath(JSContextRef context, const char* path, const char* text,
                      JSValueRef* exception) {
    JSObjectRef owner = JSContextGetGlobalObject(context);
    JSValueRef member = owner;
    // At most 8 parts, the last keeping any further dots: in "a.b.c.d.e.f.g.h.i" it is "h.i",
    // looked up as one name. An empty path has no parts and ends at the global object, which is
    // not callable.
    gchar** parts = g_strsplit(path ? path : "", ".", 8);
    for (int i = 0; parts[i] && member; ++i) {
        // The owner stays one step behind the member, so "a.b.c" calls c with a.b as its this
        // value. A primitive or null midway ends the walk.
        owner =
            JSValueIsObject(context, member) ? JSValueToObject(context, member, nullptr) : nullptr;
        if (!owner) {
            member = nullptr;
            break;
        }
        JSStringRef name = jsText(parts[i]);
        member = JSObjectGetProperty(context, owner, name, exception);
        JSStringRelease(name);
        if (*exception) member = nullptr;
    }
    g_strfreev(parts);
    JSObjectRef function = member && JSValueIsObject(context, member)
                               ? JSValueToObject(context, member, nullptr)
                               : nullptr;
    if (!function || !JSObjectIsFunction(context, function)) {
        // An exception thrown by a getter on the way is kept in preference to the general message.
        if (!*exception) {
            std::string message = std::string(path ? path : "") + " is not a function";
            *exception = makeError(context, message.c_str());
        }
        return nullptr;
    }
    JSStringRef t = jsText(text);
    // The text is passed as one string argument and is not parsed here.
    JSValueRef argument = JSValueMakeString(context, t);
    JSStringRelease(t);
    return JSObjectCallAsFunction(context, function, owner, 1, &argument, exception);
}

}  // namespace pagechan
