// SipcHandler: one open messaging handle of a web application, with the publisher contract of
// its own properties.
#pragma once

#include <sipc.h>

#include <memory>
#include <string>

#include "webappipc/SystemEventListener.h"
#include "webapputil/Exceptions.h"

namespace quorin::qwa::sipc {

class SipcHashListArray;

class SipcHandler {
  public:
    // Answers reads and writes of own properties of kind T (const char*, int or
    // SipcHasharrayHandleStruct*). Failures are thrown as SipcException.
    template <typename T>
    class SipcPropertyPublisher {
      public:
        virtual ~SipcPropertyPublisher() = default;
        virtual void getValue(const char* name, T* out) = 0;
        virtual void setValue(const char* name, T value) = 0;
        virtual bool isReadable(const char* name) = 0;
        virtual bool isWritable(const char* name) = 0;
    };

    virtual ~SipcHandler() = default;
    virtual const char* getID() const = 0;
    virtual std::string getStringProperty(const char* source, const char* property) const = 0;
    virtual int getIntProperty(const char* source, const char* property) const = 0;
    // The reply array belongs to the caller.
    virtual void getHashProperty(const char* source, const char* property,
                                 SipcHasharrayHandleStruct*& reply) const = 0;
    virtual void setStringProperty(const char* target, const char* property, const char* value) = 0;
    virtual void setIntProperty(const char* target, const char* property, int value) = 0;
    virtual void publishStringProperty(
        const char* name, std::shared_ptr<SipcPropertyPublisher<const char*>> publisher) = 0;
    virtual void unpublishStringProperty(const char* name) = 0;
    virtual void publishIntegerProperty(const char* name,
                                        std::shared_ptr<SipcPropertyPublisher<int>> publisher) = 0;
    virtual void unpublishIntegerProperty(const char* name) = 0;
    virtual void publishHasharrayProperty(
        const char* name,
        std::shared_ptr<SipcPropertyPublisher<SipcHasharrayHandleStruct*>> publisher) = 0;
    virtual void unpublishHasharrayProperty(const char* name) = 0;
    virtual void subscribe(const char* source, const char* event,
                           const SystemEventListener* listener) = 0;
    virtual bool unsubscribe(const char* source, const char* event,
                             const SystemEventListener* listener) = 0;
    virtual void sendEvent(const char* eventName) = 0;
    virtual std::shared_ptr<SipcHashListArray> createNewHashArray() = 0;
    virtual SipcHandleStruct* getUnderlyingSipcHandle() const = 0;
};

}  // namespace quorin::qwa::sipc
