// The messaging bus behind one replaceable interface, and its process-wide implementation.
#pragma once

#include <sipc.h>

namespace sipc {

class Sipc {
  public:
    virtual SipcHandleStruct* openEx(const char* name, SipcStatus* status) = 0;
    virtual SipcStatus close(SipcHandleStruct* handle) = 0;
    virtual const char* getServiceName(SipcHandleStruct* handle) = 0;
    virtual const char* getEventName(SipcEventHandleStruct* event) = 0;
    virtual SipcStatus subscribeExt(SipcHandleStruct* handle, const char* service,
                                    const char* event, SipcEventCallback callback, void* data) = 0;
    virtual SipcStatus unsubscribeExt(SipcHandleStruct* handle, const char* service,
                                      const char* event, void* data) = 0;
    virtual SipcStatus registerIntProperty(SipcHandleStruct* handle, const char* name,
                                           SipcIntGetter getter, SipcIntSetter setter,
                                           void* data) = 0;
    virtual SipcStatus getIntParam(SipcEventHandleStruct* event, int* value) = 0;
    virtual SipcStatus getIntProperty(SipcHandleStruct* handle, const char* service,
                                      const char* property, int* value) = 0;
    virtual SipcStatus setIntProperty(SipcHandleStruct* handle, const char* service,
                                      const char* property, int value) = 0;
    virtual SipcStatus getStringProperty(SipcHandleStruct* handle, const char* service,
                                         const char* property, char** value) = 0;
    virtual SipcStatus setStringProperty(SipcHandleStruct* handle, const char* service,
                                         const char* property, const char* value) = 0;
    virtual SipcStatus registerStringProperty(SipcHandleStruct* handle, const char* name,
                                              SipcStringGetter getter, SipcStringSetter setter,
                                              void* data) = 0;
    virtual SipcStatus registerHasharrayProperty(SipcHandleStruct* handle, const char* name,
                                                 SipcHasharrayCallback callback, void* data) = 0;
    virtual SipcStatus putHasharrayInt(SipcHasharrayHandleStruct* array, int index, const char* key,
                                       int value) = 0;
    virtual SipcStatus putHasharrayString(SipcHasharrayHandleStruct* array, int index,
                                          const char* key, const char* value) = 0;
    virtual SipcStatus getHasharrayInt(SipcHasharrayHandleStruct* array, int index, const char* key,
                                       int* value) = 0;
    virtual SipcStatus getHasharrayString(SipcHasharrayHandleStruct* array, int index,
                                          const char* key, const char** value) = 0;
    virtual SipcStatus accessHasharrayProperty(SipcHandleStruct* handle, const char* service,
                                               const char* property,
                                               SipcHasharrayHandleStruct* input,
                                               SipcHasharrayHandleStruct** output) = 0;
    virtual SipcHasharrayHandleStruct* newHasharray(SipcHandleStruct* handle) = 0;
    virtual SipcStatus hasharrayAddHash(SipcHasharrayHandleStruct* array, int* index) = 0;
    virtual SipcStatus destroyHasharray(SipcHasharrayHandleStruct* array) = 0;
    virtual SipcStatus createAndSendEvent(SipcHandleStruct* handle, const char* name) = 0;
    // Sends an event with the text (when flagged and not empty) and then the integer (when
    // flagged); 1 when the event cannot be made, else the send's status.
    virtual SipcStatus createAndSendEventWithParams(SipcHandleStruct* handle, const char* name,
                                                    bool withText, const char* text, bool withInt,
                                                    int value) = 0;
    virtual ~Sipc() = default;
};

class SipcImpl : public Sipc {
  public:
    static Sipc* getInstance();
    static SipcImpl* singletonInstance;

    SipcHandleStruct* openEx(const char* name, SipcStatus* status) override;
    SipcStatus close(SipcHandleStruct* handle) override;
    const char* getServiceName(SipcHandleStruct* handle) override;
    const char* getEventName(SipcEventHandleStruct* event) override;
    SipcStatus subscribeExt(SipcHandleStruct* handle, const char* service, const char* event,
                            SipcEventCallback callback, void* data) override;
    SipcStatus unsubscribeExt(SipcHandleStruct* handle, const char* service, const char* event,
                              void* data) override;
    SipcStatus registerIntProperty(SipcHandleStruct* handle, const char* name, SipcIntGetter getter,
                                   SipcIntSetter setter, void* data) override;
    SipcStatus getIntParam(SipcEventHandleStruct* event, int* value) override;
    SipcStatus getIntProperty(SipcHandleStruct* handle, const char* service, const char* property,
                              int* value) override;
    SipcStatus setIntProperty(SipcHandleStruct* handle, const char* service, const char* property,
                              int value) override;
    SipcStatus getStringProperty(SipcHandleStruct* handle, const char* service,
                                 const char* property, char** value) override;
    SipcStatus setStringProperty(SipcHandleStruct* handle, const char* service,
                                 const char* property, const char* value) override;
    SipcStatus registerStringProperty(SipcHandleStruct* handle, const char* name,
                                      SipcStringGetter getter, SipcStringSetter setter,
                                      void* data) override;
    SipcStatus registerHasharrayProperty(SipcHandleStruct* handle, const char* name,
                                         SipcHasharrayCallback callback, void* data) override;
    SipcStatus putHasharrayInt(SipcHasharrayHandleStruct* array, int index, const char* key,
                               int value) override;
    SipcStatus putHasharrayString(SipcHasharrayHandleStruct* array, int index, const char* key,
                                  const char* value) override;
    SipcStatus getHasharrayInt(SipcHasharrayHandleStruct* array, int index, const char* key,
                               int* value) override;
    SipcStatus getHasharrayString(SipcHasharrayHandleStruct* array, int index, const char* key,
                                  const char** value) override;
    SipcStatus accessHasharrayProperty(SipcHandleStruct* handle, const char* service,
                                       const char* property, SipcHasharrayHandleStruct* input,
                                       SipcHasharrayHandleStruct** output) override;
    SipcHasharrayHandleStruct* newHasharray(SipcHandleStruct* handle) override;
    SipcStatus hasharrayAddHash(SipcHasharrayHandleStruct* array, int* index) override;
    SipcStatus destroyHasharray(SipcHasharrayHandleStruct* array) override;
    SipcStatus createAndSendEvent(SipcHandleStruct* handle, const char* name) override;
    SipcStatus createAndSendEventWithParams(SipcHandleStruct* handle, const char* name,
                                            bool withText, const char* text, bool withInt,
                                            int value) override;
};

}  // namespace sipc
