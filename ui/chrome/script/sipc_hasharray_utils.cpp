// Conversions between bus hash arrays and script values, and the hash-array exchange of pages.
#include <math.h>
#include <stdint.h>

#include <vector>

#include "fluvan.h"
#include "fluvan_internal.h"
#include "jsutils.h"

namespace {

// Puts one property into the hash; false on a bus error.
bool putProperty(JSContextRef context, SipcHasharrayHandleStruct* array, int index,
                 const char* name, JSValueRef value) {
    SipcStatus st = 0;
    if (JSValueIsNumber(context, value)) {
        st = SipcHasharrayPutInt(array, index, name,
                                 fluvan::truncToInt32(JSValueToNumber(context, value, nullptr)));
    } else if (JSValueIsString(context, value)) {
        char* text = jsutilsGetAllocatedStringFromJsref(context, value);
        st = SipcHasharrayPutString(array, index, name, text ? text : "");
        g_free(text);
    } else {
        plog_warn("def:sipc-hasharray-invalid-type:propName=%s:", name);
        return true;
    }
    if (st == 0) return true;
    plog_error("def:sipc-hasharray-add:sipcErrorCode=%d, propName=%s:", st, name);
    return false;
}

// Adds one hash for the object; false on a bus error.
bool addObject(JSContextRef context, SipcHasharrayHandleStruct* array, JSObjectRef object) {
    JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(context, object);
    size_t count = JSPropertyNameArrayGetCount(names);
    if (count == 0) {
        plog_warn(
            "def:fluvan:: hashUtils_getHasharrayFromJsrefs, empty JS object, can't convert to "
            "hash, skipping one item  ");
        JSPropertyNameArrayRelease(names);
        return true;
    }
    int index = 0;
    SipcStatus st = SipcHasharrayAddHash(array, &index);
    bool ok = st == 0;
    if (!ok) plog_error("def:sipc-new-hasharray:sipcErrorCode=%d:", st);
    for (size_t i = 0; ok && i < count; ++i) {
        JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names, i);
        size_t size = JSStringGetMaximumUTF8CStringSize(name);
        auto* nameText = static_cast<char*>(g_malloc(size));
        JSStringGetUTF8CString(name, nameText, size);
        if (!*nameText) {
            plog_warn(
                "def:fluvan:: hashUtils_getHasharrayFromJsrefs, empty propName, can't convert "
                "to hash item, skipping one item  ");
        } else {
            ok = putProperty(context, array, index, nameText,
                             JSObjectGetProperty(context, object, name, nullptr));
        }
        g_free(nameText);
    }
    JSPropertyNameArrayRelease(names);
    return ok;
}

void setObjectProperty(JSContextRef context, JSObjectRef object, const char* key,
                       JSValueRef value) {
    JSStringRef name = JSStringCreateWithUTF8CString(key);
    JSObjectSetProperty(context, object, name, value, kJSPropertyAttributeNone, nullptr);
    JSStringRelease(name);
}

// Copies one key of hash index into object; false on a bus error.
bool copyKey(JSContextRef context, SipcHasharrayHandleStruct* array, int index, const char* key,
             JSObjectRef object) {
    int type = -1;
    size_t size = 0;
    SipcStatus st = SipcHasharrayCheckKey(array, index, key, &type, &size);
    if (st != 0) {
        plog_error("def:sipc-hasharray-check-key:sipcErrorCode=%d:", st);
        return false;
    }
    if (type == sipcHasharrayInt) {
        int value = 0;
        st = SipcHasharrayGetInt(array, index, key, &value);
        if (st != 0) {
            plog_error("def:sipc-hasharray-get-int:sipcErrorCode=%d:", st);
            return false;
        }
        setObjectProperty(context, object, key, JSValueMakeNumber(context, value));
    } else if (type == sipcHasharrayString) {
        const char* value = nullptr;
        st = SipcHasharrayGetString(array, index, key, &value);
        if (st != 0) {
            plog_error("def:sipc-hasharray-get-string:sipcErrorCode=%d, keyvalue=%s:", st, key);
            return false;
        }
        setObjectProperty(context, object, key, jsutilsGetStringValueRef(context, value));
    } else {
        plog_warn(
            "def:fluvan::hashUtils_getJsrefFromHasharray, binary blob types are not supported");
    }
    return true;
}

// Makes the object of one hash; nullptr on failure.
JSObjectRef hashToObject(JSContextRef context, SipcHasharrayHandleStruct* array, int index) {
    int count = 0;
    if (SipcHasharrayKeys(array, index, nullptr, &count) != 0) {
        plog_warn("def:fluvan::sipc_convertHashArrayToJson, 0 element hash");
        return nullptr;
    }
    std::vector<const char*> keys(static_cast<size_t>(count > 0 ? count : 1));
    int got = count;
    if (count > 0 && SipcHasharrayKeys(array, index, keys.data(), &got) != 0) {
        plog_warn(
            "def:fluvan::sipc_convertHashArrayToJson, could not verify retrieve the keys of "
            "the hasharray");
        return nullptr;
    }
    JSObjectRef object = JSObjectMake(context, nullptr, nullptr);
    if (!object) {
        plog_warn("def:fluvan::sipc_convertHashArrayToJson, could not create JS object");
        return nullptr;
    }
    for (int k = 0; k < count && k < got; ++k)
        if (!copyKey(context, array, index, keys[static_cast<size_t>(k)], object)) return nullptr;
    return object;
}

}  // namespace

extern "C" {

int hashUtils_getHasharrayFromJsrefs(JSContextRef context, const JSValueRef* values, size_t count,
                                     SipcHasharrayHandleStruct** out) {
    if (!context || !out) return 0;
    *out = SipcHasharrayNew(getSipcHandle());
    if (!*out) {
        plog_error("def:fluvan:: hashUtils_getHasharrayFromJsrefs, could not create hash array ");
        return 0;
    }
    for (size_t i = 0; values && i < count; ++i) {
        if (!JSValueIsObject(context, values[i])) {
            plog_warn(
                "def:fluvan:: hashUtils_getHasharrayFromJsrefs, non JS object, can't convert "
                "to hash, skipping one item ");
            continue;
        }
        JSObjectRef object = JSValueToObject(context, values[i], nullptr);
        if (!addObject(context, *out, object)) return 0;
    }
    return 1;
}

int hashUtils_getJsrefFromHasharray(JSContextRef context, JSValueRef* out,
                                    SipcHasharrayHandleStruct* hashArray) {
    if (!context || !out) return 0;
    *out = JSObjectMake(context, nullptr, nullptr);
    if (!hashArray) {
        plog_warn("def:fluvan::hashUtils_getJsrefFromHasharray, null hashArray");
        return 1;
    }
    int hashes = SipcHasharrayGetHashCount(hashArray);
    if (hashes < 1) {
        plog_warn("def:fluvan::sipc_convertHashArrayToJson, 0 element hashArray");
        return 1;
    }
    std::vector<JSValueRef> objects;
    objects.reserve(static_cast<size_t>(hashes));
    for (int i = 0; i < hashes; ++i) {
        JSObjectRef object = hashToObject(context, hashArray, i);
        if (!object) return 0;
        objects.push_back(object);
    }
    JSObjectRef array = JSObjectMakeArray(context, objects.size(), objects.data(), nullptr);
    if (!array) return 0;
    *out = array;
    return 1;
}

int hashUtils_accessHasharray(const char* service, const char* property, JSContextRef context,
                              const JSValueRef* values, size_t count, JSValueRef* out) {
    SipcHasharrayHandleStruct* request = nullptr;
    SipcHasharrayHandleStruct* reply = nullptr;
    int result = 0;
    if (count > 0 && !hashUtils_getHasharrayFromJsrefs(context, values, count, &request)) {
        plog_warn(
            "def:fluvan::hashUtils_accessHasharray, could not convert json object array to "
            "hashArray ");
    } else if (!sipc_accessHasharray(service, property, request, &reply)) {
        plog_warn("def:fluvan::hashUtils_accessHasharray, could not access hasharray");
    } else if (!hashUtils_getJsrefFromHasharray(context, out, reply)) {
        plog_warn(
            "def:fluvan::hashUtils_accessHasharray, could not convert hashArray to json "
            "object");
    } else {
        result = 1;
    }
    if (request) SipcHasharrayDestroy(request);
    if (reply) SipcHasharrayDestroy(reply);
    return result;
}

}  // extern "C"
