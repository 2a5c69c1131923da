// Hash arrays: lists of hashes of keys to integers or texts.
#include <cstring>

#include "sipc_internal.h"

using sipc_internal::Hash;
using sipc_internal::Value;

namespace {

Hash* hashAt(SipcHasharrayHandleStruct* array, int index) {
    if (index < 0 || static_cast<size_t>(index) >= array->hashes.size()) return nullptr;
    return &array->hashes[static_cast<size_t>(index)];
}

// Finds a key's value; the status says why there is none.
SipcStatus lookup(SipcHasharrayHandleStruct* array, int index, const char* key,
                  const Value** value) {
    if (!array || !key) return sipcErrInvalidArg;
    Hash* hash = hashAt(array, index);
    if (!hash) return sipcErrNoSuchHash;
    auto it = hash->find(key);
    if (it == hash->end()) return sipcErrNoSuchKey;
    *value = &it->second;
    return sipcErrNone;
}

SipcStatus put(SipcHasharrayHandleStruct* array, int index, const char* key, Value value) {
    if (!array || !key) return sipcErrInvalidArg;
    Hash* hash = hashAt(array, index);
    if (!hash) return sipcErrNoSuchHash;
    (*hash)[key] = std::move(value);
    return sipcErrNone;
}

}  // namespace

extern "C" {

SipcHasharrayHandleStruct* SipcHasharrayNew(SipcHandleStruct*) {
    return new (std::nothrow) SipcHasharrayHandleStruct;
}

SipcStatus SipcHasharrayDestroy(SipcHasharrayHandleStruct* array) {
    if (!array) return sipcErrInvalidArg;
    delete array;
    return sipcErrNone;
}

SipcHasharrayHandleStruct* SipcHasharrayClone(SipcHasharrayHandleStruct* array) {
    if (!array) return nullptr;
    return new (std::nothrow) SipcHasharrayHandleStruct(*array);
}

SipcStatus SipcHasharrayAddHash(SipcHasharrayHandleStruct* array, int* index) {
    if (!array || !index) return sipcErrInvalidArg;
    array->hashes.emplace_back();
    *index = static_cast<int>(array->hashes.size() - 1);
    return sipcErrNone;
}

int SipcHasharrayGetHashCount(SipcHasharrayHandleStruct* array) {
    return array ? static_cast<int>(array->hashes.size()) : -1;
}

SipcStatus SipcHasharrayPutInt(SipcHasharrayHandleStruct* array, int index, const char* key,
                               int value) {
    return put(array, index, key, Value(value));
}

SipcStatus SipcHasharrayPutString(SipcHasharrayHandleStruct* array, int index, const char* key,
                                  const char* value) {
    if (!value) return sipcErrInvalidArg;
    if (strlen(value) > sipc_internal::kMaxText) return sipcErrParamSizeExceeded;
    return put(array, index, key, Value(std::string(value)));
}

SipcStatus SipcHasharrayGetInt(SipcHasharrayHandleStruct* array, int index, const char* key,
                               int* value) {
    const Value* v = nullptr;
    if (!value) return sipcErrInvalidArg;
    SipcStatus st = lookup(array, index, key, &v);
    if (st != sipcErrNone) return st;
    if (!std::holds_alternative<int>(*v)) return sipcErrWrongValueType;
    *value = std::get<int>(*v);
    return sipcErrNone;
}

SipcStatus SipcHasharrayGetString(SipcHasharrayHandleStruct* array, int index, const char* key,
                                  const char** value) {
    const Value* v = nullptr;
    if (!value) return sipcErrInvalidArg;
    SipcStatus st = lookup(array, index, key, &v);
    if (st != sipcErrNone) return st;
    if (!std::holds_alternative<std::string>(*v)) return sipcErrWrongValueType;
    *value = std::get<std::string>(*v).c_str();
    return sipcErrNone;
}

SipcStatus SipcHasharrayKeys(SipcHasharrayHandleStruct* array, int index, const char** keys,
                             int* count) {
    if (!array || !count) return sipcErrInvalidArg;
    Hash* hash = hashAt(array, index);
    if (!hash) return sipcErrNoSuchHash;
    int needed = static_cast<int>(hash->size());
    if (!keys) {
        *count = needed;
        return sipcErrNone;
    }
    if (*count < needed) {
        *count = needed;
        return sipcErrBufferTooSmall;
    }
    int i = 0;
    for (const auto& entry : *hash) keys[i++] = entry.first.c_str();
    *count = needed;
    return sipcErrNone;
}

SipcStatus SipcHasharrayCheckKey(SipcHasharrayHandleStruct* array, int index, const char* key,
                                 int* type, size_t* size) {
    const Value* v = nullptr;
    SipcStatus st = lookup(array, index, key, &v);
    if (st != sipcErrNone) return st;
    bool isInt = std::holds_alternative<int>(*v);
    if (type) *type = isInt ? sipcHasharrayInt : sipcHasharrayString;
    if (size) *size = isInt ? sizeof(int) : std::get<std::string>(*v).size() + 1;
    return sipcErrNone;
}

}  // extern "C"
