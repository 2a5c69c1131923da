// The process-wide messaging object: each operation forwards to one messaging call.
#include "sipc_object.h"

namespace sipc {

SipcImpl* SipcImpl::singletonInstance = nullptr;

Sipc* SipcImpl::getInstance() {
    // Made once, even when several threads ask first.
    static SipcImpl* instance = singletonInstance = new SipcImpl();
    return instance;
}

SipcHandleStruct* SipcImpl::openEx(const char* name, SipcStatus* status) {
    return SipcOpenEx(name, status);
}
SipcStatus SipcImpl::close(SipcHandleStruct* handle) {
    return SipcClose(handle);
}
const char* SipcImpl::getServiceName(SipcHandleStruct* handle) {
    return SipcGetServiceName(handle);
}
const char* SipcImpl::getEventName(SipcEventHandleStruct* event) {
    return SipcGetEventName(event);
}
SipcStatus SipcImpl::subscribeExt(SipcHandleStruct* handle, const char* service, const char* event,
                                  SipcEventCallback callback, void* data) {
    return SipcSubscribeExt(handle, service, event, callback, data);
}
SipcStatus SipcImpl::unsubscribeExt(SipcHandleStruct* handle, const char* service,
                                    const char* event, void* data) {
    return SipcUnsubscribeExt(handle, service, event, data);
}
SipcStatus SipcImpl::registerIntProperty(SipcHandleStruct* handle, const char* name,
                                         SipcIntGetter getter, SipcIntSetter setter, void* data) {
    return SipcRegisterIntProperty(handle, name, getter, setter, data);
}
SipcStatus SipcImpl::getIntParam(SipcEventHandleStruct* event, int* value) {
    return SipcGetIntParam(event, value);
}
SipcStatus SipcImpl::getIntProperty(SipcHandleStruct* handle, const char* service,
                                    const char* property, int* value) {
    return SipcGetIntProperty(handle, service, property, value);
}
SipcStatus SipcImpl::setIntProperty(SipcHandleStruct* handle, const char* service,
                                    const char* property, int value) {
    return SipcSetIntProperty(handle, service, property, value);
}
SipcStatus SipcImpl::getStringProperty(SipcHandleStruct* handle, const char* service,
                                       const char* property, char** value) {
    return SipcGetStringProperty(handle, service, property, value);
}
SipcStatus SipcImpl::setStringProperty(SipcHandleStruct* handle, const char* service,
                                       const char* property, const char* value) {
    return SipcSetStringProperty(handle, service, property, value);
}
SipcStatus SipcImpl::registerStringProperty(SipcHandleStruct* handle, const char* name,
                                            SipcStringGetter getter, SipcStringSetter setter,
                                            void* data) {
    return SipcRegisterStringProperty(handle, name, getter, setter, data);
}
SipcStatus SipcImpl::registerHasharrayProperty(SipcHandleStruct* handle, const char* name,
                                               SipcHasharrayCallback callback, void* data) {
    return SipcRegisterHasharrayProperty(handle, name, callback, data);
}
SipcStatus SipcImpl::putHasharrayInt(SipcHasharrayHandleStruct* array, int index, const char* key,
                                     int value) {
    return SipcHasharrayPutInt(array, index, key, value);
}
SipcStatus SipcImpl::putHasharrayString(SipcHasharrayHandleStruct* array, int index,
                                        const char* key, const char* value) {
    return SipcHasharrayPutString(array, index, key, value);
}
SipcStatus SipcImpl::getHasharrayInt(SipcHasharrayHandleStruct* array, int index, const char* key,
                                     int* value) {
    return SipcHasharrayGetInt(array, index, key, value);
}
SipcStatus SipcImpl::getHasharrayString(SipcHasharrayHandleStruct* array, int index,
                                        const char* key, const char** value) {
    return SipcHasharrayGetString(array, index, key, value);
}
SipcStatus SipcImpl::accessHasharrayProperty(SipcHandleStruct* handle, const char* service,
                                             const char* property, SipcHasharrayHandleStruct* input,
                                             SipcHasharrayHandleStruct** output) {
    return SipcAccessHasharrayProperty(handle, service, property, input, output);
}
SipcHasharrayHandleStruct* SipcImpl::newHasharray(SipcHandleStruct* handle) {
    return SipcHasharrayNew(handle);
}
SipcStatus SipcImpl::hasharrayAddHash(SipcHasharrayHandleStruct* array, int* index) {
    return SipcHasharrayAddHash(array, index);
}
SipcStatus SipcImpl::destroyHasharray(SipcHasharrayHandleStruct* array) {
    return SipcHasharrayDestroy(array);
}
SipcStatus SipcImpl::createAndSendEvent(SipcHandleStruct* handle, const char* name) {
    return SipcCreateAndSendEvent(handle, name);
}

SipcStatus SipcImpl::createAndSendEventWithParams(SipcHandleStruct* handle, const char* name,
                                                  bool withText, const char* text, bool withInt,
                                                  int value) {
    SipcEventHandleStruct* event = SipcNewEvent(handle, name);
    if (!event) return 1;
    if (withText && text && *text) SipcAddStringParam(event, text);
    if (withInt) SipcAddIntParam(event, value);
    SipcStatus status = SipcSendEvent(handle, event);
    SipcEventFree(event);
    return status;
}

}  // namespace sipc
