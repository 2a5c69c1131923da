/* Messaging bus client library: handles, properties, events and hash arrays. */
#ifndef SIPC_H
#define SIPC_H

#include <stdarg.h>
#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SipcHandleStruct SipcHandleStruct;
typedef struct SipcEventHandleStruct SipcEventHandleStruct;
typedef struct SipcHasharrayHandleStruct SipcHasharrayHandleStruct;

/* Every call answers with a status; 0 is success. Property callbacks may answer with any
 * number, which reaches the caller unchanged. */
typedef unsigned int SipcStatus;

enum {
    sipcErrNone = 0,
    sipcErrUnknown = 1,
    sipcErrInternal = 2,
    sipcErrNoSuchSource = 3,
    sipcErrOpNotSupported = 4,
    sipcErrOutOfMemory = 5,
    sipcErrSubscriptFailed = 6,
    sipcErrNoSuchParam = 7,
    sipcErrNoSuchProp = 8,
    sipcErrAccessNotAllowed = 9,
    sipcErrBufferTooSmall = 10,
    sipcErrInvalidHandle = 11,
    sipcErrInvalidArg = 12,
    sipcErrOpNotAllowed = 13,
    sipcErrParamSizeExceeded = 14,
    sipcErrTimedOut = 15,
    sipcErrNameTooLong = 16,
    sipcErrDupServiceName = 17,
    sipcErrInitDbus = 18,
    sipcErrUnsubscribeFailed = 19,
    sipcErrDupSubscript = 20,
    /* Hash-array lookups: the hash index or the key holds no value. */
    sipcErrNoSuchHash = 81,
    sipcErrNoSuchKey = 82,
    /* Hash-array lookup of a key that holds a value of the other kind. */
    sipcErrWrongValueType = 83
};

/* Kinds answered by SipcHasharrayCheckKey. */
enum { sipcHasharrayInt = 0, sipcHasharrayString = 1 };

typedef SipcStatus (*SipcStringGetter)(SipcHandleStruct* handle, const char* name, char* buffer,
                                       size_t* size, void* data);
typedef SipcStatus (*SipcStringSetter)(SipcHandleStruct* handle, const char* name,
                                       const char* value, void* data);
typedef SipcStatus (*SipcIntGetter)(SipcHandleStruct* handle, const char* name, int* value,
                                    void* data);
typedef SipcStatus (*SipcIntSetter)(SipcHandleStruct* handle, const char* name, int value,
                                    void* data);
typedef SipcStatus (*SipcHasharrayCallback)(SipcHandleStruct* handle, const char* name,
                                            SipcHasharrayHandleStruct* input,
                                            SipcHasharrayHandleStruct* output, void* data);
typedef void (*SipcEventCallback)(SipcHandleStruct* handle, const char* eventName,
                                  SipcEventHandleStruct* event, void* data);

/* One record of SipcRegisterStringProperties. */
typedef struct SipcStringPropertyRecord {
    const char* name;
    SipcStringGetter getter;
    SipcStringSetter setter;
    void* data;
} SipcStringPropertyRecord;

/* One entry of SipcSubscribeExtMulti; an entry without a service ends the table. */
typedef struct SipcSubscriptionEntry {
    const char* service;
    const char* event;
    SipcEventCallback callback;
    void* data;
    unsigned long spare;
} SipcSubscriptionEntry;

/* Handles. A handle owns its service name on the bus for its whole life. */
SipcHandleStruct* SipcOpen(const char* name);
SipcHandleStruct* SipcOpenEx(const char* name, SipcStatus* status);
SipcHandleStruct* SipcInit(const char* name);
SipcHandleStruct* SipcOpenNoName(void);
SipcStatus SipcClose(SipcHandleStruct* handle);
const char* SipcGetServiceName(SipcHandleStruct* handle);
SipcStatus SipcRequestAlias(SipcHandleStruct* handle, const char* name);
const char* SipcGetErrorString(SipcStatus status);
SipcStatus SipcStartListener(SipcHandleStruct* handle);
SipcStatus SipcStopListener(SipcHandleStruct* handle);
SipcStatus SipcStartCbThread(SipcHandleStruct* handle);
SipcStatus SipcStopCbThread(SipcHandleStruct* handle);

/* The sender of the request or event being answered, valid only inside a callback. The user id
 * is the one the bus verified; the service is null when the caller owns no verified name. */
SipcStatus SipcGetCaller(SipcHandleStruct* handle, uid_t* uid, const char** service);

/* Properties of other services. */
SipcStatus SipcGetStringProperty(SipcHandleStruct* handle, const char* service,
                                 const char* property, char** value);
SipcStatus SipcSetStringProperty(SipcHandleStruct* handle, const char* service,
                                 const char* property, const char* value);
SipcStatus SipcGetIntProperty(SipcHandleStruct* handle, const char* service, const char* property,
                              int* value);
SipcStatus SipcSetIntProperty(SipcHandleStruct* handle, const char* service, const char* property,
                              int value);
SipcStatus SipcAccessHasharrayProperty(SipcHandleStruct* handle, const char* service,
                                       const char* property, SipcHasharrayHandleStruct* input,
                                       SipcHasharrayHandleStruct** output);
void SipcFreeString(char* value);

/* Own properties. */
SipcStatus SipcRegisterStringProperty(SipcHandleStruct* handle, const char* name,
                                      SipcStringGetter getter, SipcStringSetter setter, void* data);
SipcStatus SipcRegisterIntProperty(SipcHandleStruct* handle, const char* name, SipcIntGetter getter,
                                   SipcIntSetter setter, void* data);
SipcStatus SipcRegisterHasharrayProperty(SipcHandleStruct* handle, const char* name,
                                         SipcHasharrayCallback callback, void* data);
SipcStatus SipcRegisterHasharrayPropertyNew(SipcHandleStruct* handle, const char* name,
                                            SipcHasharrayCallback callback, void* data);
/* Registers the records in order, up to a record without a name; a positive count also limits
 * their number. On failure count receives the index of the record that failed. */
SipcStatus SipcRegisterStringProperties(SipcHandleStruct* handle,
                                        const SipcStringPropertyRecord* records, int* count);
SipcStatus SipcUnregisterProperty(SipcHandleStruct* handle, const char* name, void* data);

/* Events. */
SipcEventHandleStruct* SipcNewEvent(SipcHandleStruct* handle, const char* name);
SipcStatus SipcAddIntParam(SipcEventHandleStruct* event, int value);
SipcStatus SipcAddStringParam(SipcEventHandleStruct* event, const char* value);
SipcStatus SipcSendEvent(SipcHandleStruct* handle, SipcEventHandleStruct* event);
SipcStatus SipcSendEventWithoutLogging(SipcHandleStruct* handle, SipcEventHandleStruct* event);
SipcStatus SipcEventFree(SipcEventHandleStruct* event);
SipcStatus SipcCreateAndSendEvent(SipcHandleStruct* handle, const char* name);
/* The format holds one "%d" (int) or "%s" (text) per parameter. */
SipcStatus SipcCreateAndSendEventWithParameters(SipcHandleStruct* handle, const char* name,
                                                const char* format, ...);
SipcStatus SipcCreateAndSendEventWithVAListParameters(SipcHandleStruct* handle, const char* name,
                                                      const char* format, va_list args);
const char* SipcGetEventName(SipcEventHandleStruct* event);
const char* SipcGetEventSource(SipcEventHandleStruct* event);
/* Read the next parameter when it has that kind; a parameter of the other kind stays. */
SipcStatus SipcGetIntParam(SipcEventHandleStruct* event, int* value);
SipcStatus SipcGetStringParam(SipcEventHandleStruct* event, const char** value);
SipcStatus SipcRewindParams(SipcEventHandleStruct* event);

/* Subscriptions; a null event means every event of the service. */
SipcStatus SipcSubscribeExt(SipcHandleStruct* handle, const char* service, const char* event,
                            SipcEventCallback callback, void* data);
SipcStatus SipcUnsubscribeExt(SipcHandleStruct* handle, const char* service, const char* event,
                              void* data);
SipcStatus SipcSubscribeExtMulti(SipcHandleStruct* handle, const SipcSubscriptionEntry* entries);

/* Hash arrays: a list of hashes (from index 0) of keys to integers or texts. */
SipcHasharrayHandleStruct* SipcHasharrayNew(SipcHandleStruct* handle);
SipcStatus SipcHasharrayDestroy(SipcHasharrayHandleStruct* array);
SipcHasharrayHandleStruct* SipcHasharrayClone(SipcHasharrayHandleStruct* array);
SipcStatus SipcHasharrayAddHash(SipcHasharrayHandleStruct* array, int* index);
int SipcHasharrayGetHashCount(SipcHasharrayHandleStruct* array);
SipcStatus SipcHasharrayPutInt(SipcHasharrayHandleStruct* array, int index, const char* key,
                               int value);
SipcStatus SipcHasharrayPutString(SipcHasharrayHandleStruct* array, int index, const char* key,
                                  const char* value);
SipcStatus SipcHasharrayGetInt(SipcHasharrayHandleStruct* array, int index, const char* key,
                               int* value);
/* The text stays the array's. */
SipcStatus SipcHasharrayGetString(SipcHasharrayHandleStruct* array, int index, const char* key,
                                  const char** value);
/* keys null: count receives the number of keys. Otherwise count holds the table's size and
 * receives the number of keys written (10 and the needed number when it is too small). */
SipcStatus SipcHasharrayKeys(SipcHasharrayHandleStruct* array, int index, const char** keys,
                             int* count);
SipcStatus SipcHasharrayCheckKey(SipcHasharrayHandleStruct* array, int index, const char* key,
                                 int* type, size_t* size);

#ifdef __cplusplus
}
#endif

#endif /* SIPC_H */
