// Device properties: whether the device is registered and the cellular network's country
// code, cached and kept current by change events, forgotten when the device wakes up.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "webappipc/SipcEventUtils.h"
#include "webappipc/SipcHandler.h"
#include "webappipc/SystemEventListener.h"
#include "webapputil/NotCopyable.h"

namespace quorin::qwa::device {

// Answers two questions about the device from values cached in this process, so that repeated
// questions need no trip over the messaging bus. DeviceProperties makes one property object per
// question when it is first asked, and passes the question on to it. A property asks the bus when
// it has no usable value and then follows one change event, which reaches it through its nested
// receiver. DeviceProperties itself listens for wake-up events and clears both caches. The factory
// hands out one shared instance.
class DevicePropertiesInterface {
  public:
    virtual DeviceRegistrationStatus getDeviceRegistrationStatus() = 0;
    virtual int getMCCCountryCode() = 0;
    virtual ~DevicePropertiesInterface() = default;
};

// A value read from another service, cached and kept current by one change event.
class AbstractUpdateableDeviceProperty {
  public:
    AbstractUpdateableDeviceProperty(const char* source, const char* event,
                                     std::shared_ptr<sipc::SipcHandler> handler,
                                     std::shared_ptr<sipc::SipcEventUtils> eventUtils);
    virtual ~AbstractUpdateableDeviceProperty();
    virtual void invalidateCachedValue() = 0;
    virtual void handleChangeEvent(const char* source, const char* event,
                                   const sipc::SystemEventDataList& data) = 0;

    // Subscribes when not subscribed; false while the subscription is missing. Takes none of
    // the property's value locks.
    bool attemptSubscribe();
    void attemptUnsubscribe();

    // Forwards events to the property that contains it. The raw owner pointer stays valid because
    // the receiver is a member of its owner, and the mutex members keep a property from being
    // copied or moved away from that address.
    class PropertyCallbackReciever : public sipc::SystemEventListener {
      public:
        explicit PropertyCallbackReciever(AbstractUpdateableDeviceProperty* owner)
            : owner_(owner) {}
        virtual ~PropertyCallbackReciever() = default;
        void onEvent(const char* source, const char* event,
                     const sipc::SystemEventDataList& data) override {
            owner_->handleChangeEvent(source, event, data);
        }

      private:
        AbstractUpdateableDeviceProperty* owner_;
    };

  protected:
    // Guards the cached value in the derived classes; the subscription has its own lock, so
    // subscribing never requires this one.
    std::mutex mutex;
    // Source and event are kept as copies, because retries and the final unsubscription need them
    // long after the constructor's arguments may be gone.
    std::string source;
    std::string event;
    // Atomic because the getters read it without taking subscriptionMutex.
    std::atomic<bool> subscribed{false};
    std::mutex subscriptionMutex;  // one subscription change at a time, never nested
    std::shared_ptr<sipc::SipcHandler> handler;
    std::shared_ptr<sipc::SipcEventUtils> eventUtils;
    // Its address identifies the subscription, so the same object has to be passed when
    // unsubscribing.
    PropertyCallbackReciever callbackReceiver{this};
};

// The two properties subscribe to their change event when they are made.
class RegistrationDeviceProperty : public AbstractUpdateableDeviceProperty {
  public:
    RegistrationDeviceProperty(const char* source, const char* event,
                               std::shared_ptr<sipc::SipcHandler> handler,
                               std::shared_ptr<sipc::SipcEventUtils> eventUtils);
    DeviceRegistrationStatus getDeviceRegistrationStatus();
    void invalidateCachedValue() override;
    void handleChangeEvent(const char* source, const char* event,
                           const sipc::SystemEventDataList& data) override;

  private:
    // The unknown status doubles as "nothing cached", so no separate flag is needed.
    DeviceRegistrationStatus cachedStatus = DEVICE_REGISTRATION_UNKNOWN;
};

class MCCDeviceProperty : public AbstractUpdateableDeviceProperty {
  public:
    MCCDeviceProperty(const char* source, const char* event,
                      std::shared_ptr<sipc::SipcHandler> handler,
                      std::shared_ptr<sipc::SipcEventUtils> eventUtils);
    int getMCCCountryCode();
    void invalidateCachedValue() override;
    void handleChangeEvent(const char* source, const char* event,
                           const sipc::SystemEventDataList& data) override;

  private:
    int cachedMCC = -1;
    // Set by a successful query and cleared by invalidation; the getter relies on this flag and
    // not on the number -1.
    bool cachedMCCValid = false;
};

// Owns both properties and registers itself for the wake-up events. The bus is given its plain
// address, so it must not be copied and has to unsubscribe before it goes.
class DeviceProperties : public DevicePropertiesInterface,
                         public sipc::SystemEventListener,
                         tamarelo::util::NotCopyable {
  public:
    DeviceProperties(std::shared_ptr<sipc::SipcHandler> handler,
                     std::shared_ptr<sipc::SipcEventUtils> eventUtils);
    DeviceRegistrationStatus getDeviceRegistrationStatus() override;
    int getMCCCountryCode() override;
    ~DeviceProperties() override;
    void onEvent(const char* source, const char* event,
                 const sipc::SystemEventDataList& data) override;

    // These two wrap the bus calls and log a SipcException instead of passing it on.
    void subscribeToSipcEvent(const char* source, const char* event,
                              sipc::SystemEventListener* listener);
    void unsubscribeFromSipcEvent(const char* source, const char* event,
                                  sipc::SystemEventListener* listener);

  private:
    RegistrationDeviceProperty* registration();
    MCCDeviceProperty* mcc();

    std::shared_ptr<sipc::SipcHandler> handler;
    std::shared_ptr<sipc::SipcEventUtils> eventUtils;
    // Guards the two pointers below, not the values inside the properties, which each property
    // protects with its own mutex.
    std::mutex mutex;
    std::unique_ptr<MCCDeviceProperty> mccProperty;
    std::unique_ptr<RegistrationDeviceProperty> registrationProperty;
};

class DevicePropertiesInterfaceFactory {
  public:
    // Returns a reference to an object the callers do not own.
    static DevicePropertiesInterface& getInstance();
};

}  // namespace quorin::qwa::device
