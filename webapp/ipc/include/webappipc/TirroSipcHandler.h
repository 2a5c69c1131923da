// TirroSipcHandler: the messaging handler over libsipc, with one system event manager.
#pragma once

#include <memory>

#include "webappipc/SipcHandler.h"
#include "webappipc/TirroSystemEventManager.h"
#include "webapputil/NotCopyable.h"

namespace quorin::qwa::sipc {

// Implements the SipcHandler interface for one opened service: properties, events and hash arrays.
// Its state is split between the event manager and a private part that is only forward declared,
// which keeps that part's definition out of the including code. SipcHandlerFactory creates the
// handlers and shares them by name, and its deleter reads getID before it destroys one.
class TirroSipcHandlerPrivate;

class TirroSipcHandler : public SipcHandler, public tamarelo::util::NotCopyable {
  public:
    // Opens the service; SipcException when the library refuses it.
    explicit TirroSipcHandler(const char* sipcID);
    // Defined out of line because unique_ptr can destroy the private part only where its type is
    // complete.
    ~TirroSipcHandler() override;

    const char* getID() const override;
    std::string getStringProperty(const char* source, const char* property) const override;
    int getIntProperty(const char* source, const char* property) const override;
    void getHashProperty(const char* source, const char* property,
                         SipcHasharrayHandleStruct*& reply) const override;
    void setStringProperty(const char* target, const char* property, const char* value) override;
    void setIntProperty(const char* target, const char* property, int value) override;
    void publishStringProperty(
        const char* name, std::shared_ptr<SipcPropertyPublisher<const char*>> publisher) override;
    void unpublishStringProperty(const char* name) override;
    void publishIntegerProperty(const char* name,
                                std::shared_ptr<SipcPropertyPublisher<int>> publisher) override;
    void unpublishIntegerProperty(const char* name) override;
    void publishHasharrayProperty(
        const char* name,
        std::shared_ptr<SipcPropertyPublisher<SipcHasharrayHandleStruct*>> publisher) override;
    void unpublishHasharrayProperty(const char* name) override;
    // The event manager lists listeners as raw pointers, so the listener must outlive its
    // subscription; unsubscribe with the same source, event and pointer before destroying it.
    void subscribe(const char* source, const char* event,
                   const SystemEventListener* listener) override;
    bool unsubscribe(const char* source, const char* event,
                     const SystemEventListener* listener) override;
    void sendEvent(const char* eventName) override;
    std::shared_ptr<SipcHashListArray> createNewHashArray() override;
    // For direct library calls such as SipcHasharrayNew. Whoever uses the handle should hold the
    // handler's shared pointer meanwhile, as TirroSipcHashListArray does.
    SipcHandleStruct* getUnderlyingSipcHandle() const override;

  private:
    // Built before the private part and destroyed after it.
    TirroSystemEventManager eventManager_;
    std::unique_ptr<TirroSipcHandlerPrivate> d_;
};

}  // namespace quorin::qwa::sipc
