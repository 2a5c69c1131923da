// The private part of TirroSipcHandler: the messaging handle, the service name, the three
// publisher registrars and the callbacks the messaging library calls for own properties.
#pragma once

#include <sipc.h>

#include <string>

#include "webappipc/PropertyPublisherRegistrar.h"

namespace quorin::qwa::sipc {

class TirroSipcHandlerPrivate {
  public:
    explicit TirroSipcHandlerPrivate(const char* sipcID);
    virtual ~TirroSipcHandlerPrivate();

    SipcHandleStruct* handle = nullptr;
    std::string id;
    TirroSipcPropertyPublisherRegistrar<const char*> strings;
    TirroSipcPropertyPublisherRegistrar<int> integers;
    TirroSipcPropertyPublisherRegistrar<SipcHasharrayHandleStruct*> hashArrays;

    static SipcStatus onPropertyGet(SipcHandleStruct* handle, const char* name, char* buffer,
                                    size_t* size, void* data);
    static SipcStatus onPropertyGet(SipcHandleStruct* handle, const char* name, int* value,
                                    void* data);
    static SipcStatus onPropertySet(SipcHandleStruct* handle, const char* name, const char* value,
                                    void* data);
    static SipcStatus onPropertySet(SipcHandleStruct* handle, const char* name, int value,
                                    void* data);
    static SipcStatus onPropertyAccessed(SipcHandleStruct* handle, const char* name,
                                         SipcHasharrayHandleStruct* input,
                                         SipcHasharrayHandleStruct* output, void* data);
};

// " --errorCode: <status> --error: <library text>"
std::string sipcErrorParts(SipcStatus status);

}  // namespace quorin::qwa::sipc
