// Device properties over the messaging bus. The system event manager calls its listeners
// without holding its own lock, so a property subscribes when it is made, under the
// DeviceProperties mutex; events then take the DeviceProperties mutex, then a property's.
#include "webappdevice/DeviceProperties.h"

#include <cstring>

#include "webappipc/SipcHandlerFactory.h"
#include "webapputil/Exceptions.h"
#include "webapputil/QwaLog.h"

namespace quorin::qwa::device {

namespace {

// Fetches the two values over the bus and keeps them current. A getter call passes from
// DeviceProperties to a property, which retries a missing subscription, then returns its cache or
// queries the bus. Change events overwrite the cache directly, while wake-up events only clear it,
// so the next question queries again. Bus failures raised as SipcException during subscriptions
// and queries are logged and become an unknown status or -1, so callers of the getters see a value
// and not that exception.
const char* const kRegistrationService = "com.vexo33.quorinRegistrationService";
const char* const kWanService = "com.vexo33.wan";
// These signature strings are the first argument of the debug log calls, where warnings and errors
// pass a message key. They are plain literals, so renaming a method does not change them.
const char* const kSubscribeSig =
    "bool quorin::qwa::device::AbstractUpdateableDeviceProperty::attemptSubscribe()";
const char* const kUnsubscribeSig =
    "void quorin::qwa::device::AbstractUpdateableDeviceProperty::attemptUnsubscribe()";
const char* const kRegistrationSig =
    "quorin::qwa::device::DeviceRegistrationStatus "
    "quorin::qwa::device::RegistrationDeviceProperty::getDeviceRegistrationStatus()";
const char* const kRegistrationEventSig =
    "virtual void quorin::qwa::device::RegistrationDeviceProperty::handleChangeEvent(const char*, "
    "const char*, const SystemEventDataList&)";
const char* const kMccSig = "int quorin::qwa::device::MCCDeviceProperty::getMCCCountryCode()";
const char* const kMccEventSig =
    "virtual void quorin::qwa::device::MCCDeviceProperty::handleChangeEvent(const char*, const "
    "char*, const SystemEventDataList&)";
const char* const kWakeSig =
    "virtual void quorin::qwa::device::DeviceProperties::onEvent(const char*, const char*, const "
    "SystemEventDataList&)";

}  // namespace

// Only stores its arguments. Subscribing is left to the derived constructors, because
// handleChangeEvent is still pure virtual while this one runs and an early event would have no
// handler to reach.
AbstractUpdateableDeviceProperty::AbstractUpdateableDeviceProperty(
    const char* source, const char* event, std::shared_ptr<sipc::SipcHandler> handler,
    std::shared_ptr<sipc::SipcEventUtils> eventUtils)
    : source(source),
      event(event),
      handler(std::move(handler)),
      eventUtils(std::move(eventUtils)) {}

AbstractUpdateableDeviceProperty::~AbstractUpdateableDeviceProperty() {
    attemptUnsubscribe();
}

// Serves both the first subscription and later retries. A failure leaves subscribed false, so the
// next getter call tries again.
bool AbstractUpdateableDeviceProperty::attemptSubscribe() {
    std::lock_guard<std::mutex> lock(subscriptionMutex);
    // Checked under the lock, so when two threads find the property unsubscribed, the second sees
    // the first one's success and does not register the receiver twice.
    if (subscribed) return true;
    try {
        handler->subscribe(source.c_str(), event.c_str(), &callbackReceiver);
        QWA_LOG_D(kSubscribeSig, "Successfully subscribed to source %s and event %s.",
                  source.c_str(), event.c_str());
        // Reached only when subscribe did not throw, so the flag never claims a subscription that
        // failed.
        subscribed = true;
    } catch (const sipc::SipcException& e) {
        QWA_LOG_W("qwa_error_sipc_subscribeFailed",
                  "eventSource=%s,eventName=%s,exception=%sDeviceProperties could not subscribe "
                  "to event..",
                  source.c_str(), event.c_str(), e.what());
    }
    return subscribed;
}

void AbstractUpdateableDeviceProperty::attemptUnsubscribe() {
    std::lock_guard<std::mutex> lock(subscriptionMutex);
    // Nothing was registered, for example because each attempt failed, so there is nothing to take
    // back.
    if (!subscribed) return;
    if (handler->unsubscribe(source.c_str(), event.c_str(), &callbackReceiver)) {
        QWA_LOG_D(kUnsubscribeSig, "Successfully unsubscribed from source %s and event %s.",
                  source.c_str(), event.c_str());
        // Cleared only on success; when the bus returns false the flag stays true.
        subscribed = false;
    } else {
        QWA_LOG_E("qwa_error_sipc_unsubscribeFailed",
                  "eventSource=%s,eventName=%sDeviceProperties could not unsubscribe from event.",
                  source.c_str(), event.c_str());
    }
}

// Subscribed once the object is whole: an event may arrive at once, on the main loop.
RegistrationDeviceProperty::RegistrationDeviceProperty(
    const char* source, const char* event, std::shared_ptr<sipc::SipcHandler> handler,
    std::shared_ptr<sipc::SipcEventUtils> eventUtils)
    : AbstractUpdateableDeviceProperty(source, event, std::move(handler), std::move(eventUtils)) {
    attemptSubscribe();
}

MCCDeviceProperty::MCCDeviceProperty(const char* source, const char* event,
                                     std::shared_ptr<sipc::SipcHandler> handler,
                                     std::shared_ptr<sipc::SipcEventUtils> eventUtils)
    : AbstractUpdateableDeviceProperty(source, event, std::move(handler), std::move(eventUtils)) {
    attemptSubscribe();
}

DeviceRegistrationStatus RegistrationDeviceProperty::getDeviceRegistrationStatus() {
    // Remembered before the attempt below, because a value cached while unsubscribed may have
    // missed changes. A call that starts unsubscribed therefore queries the bus even if it has
    // just managed to subscribe; only a later call may use the cache.
    bool wasSubscribed = subscribed;
    // Done before the value mutex is taken, so a change event that arrives during the subscription
    // can still get that mutex.
    if (!wasSubscribed) attemptSubscribe();
    // Held across the query, so a change event arriving meanwhile is applied after the answer is
    // stored and the answer cannot overwrite the newer value.
    std::lock_guard<std::mutex> lock(mutex);
    // With a working subscription the first call finds the status unknown and asks; an answer of 1
    // is stored as registered, and the second call returns it from here.
    if (wasSubscribed && cachedStatus != DEVICE_REGISTRATION_UNKNOWN) return cachedStatus;
    try {
        int answer = handler->getIntProperty(kRegistrationService, "isRegistered");
        cachedStatus = answer != 0 ? DEVICE_REGISTERED : DEVICE_NOT_REGISTERED;
        QWA_LOG_D(kRegistrationSig,
                  "DeviceProperties::getDeviceRegistrationStatus: retrieved new registration "
                  "status: %d",
                  cachedStatus);
    } catch (const sipc::SipcException& e) {
        // Storing the unknown status makes the next call ask again instead of repeating the
        // failure from the cache.
        cachedStatus = DEVICE_REGISTRATION_UNKNOWN;
        QWA_LOG_E("qwa_error_deviceProperties_getDeviceRegistrationStatus_sipc_isRegistered_failed",
                  "exception=%sDeviceProperties could not retrieve device registration status "
                  "using sipc",
                  e.what());
    }
    return cachedStatus;
}

void RegistrationDeviceProperty::invalidateCachedValue() {
    std::lock_guard<std::mutex> lock(mutex);
    // The subscription is left alone, so the next getter call needs just one query to fill the
    // cache again.
    cachedStatus = DEVICE_REGISTRATION_UNKNOWN;
}

void RegistrationDeviceProperty::handleChangeEvent(const char* source, const char* event,
                                                   const sipc::SystemEventDataList& data) {
    std::lock_guard<std::mutex> lock(mutex);
    // Kept only so the log line can show the change from old to new.
    DeviceRegistrationStatus previous = cachedStatus;
    // The event carries the new status, so no query is needed. Should the parsed result be the
    // unknown status, the next getter call asks the bus.
    cachedStatus = static_cast<DeviceRegistrationStatus>(
        eventUtils->parseRegistrationChangedEvent(source, event, data, false));
    QWA_LOG_D(kRegistrationEventSig,
              "Cached device registration status enum value changed from: %d to %d.", previous,
              cachedStatus);
}

int MCCDeviceProperty::getMCCCountryCode() {
    // Taken before the retry for the same reason as in the registration getter: a number held
    // while no events were coming in may be out of date.
    bool wasSubscribed = subscribed;
    if (!wasSubscribed) attemptSubscribe();
    std::lock_guard<std::mutex> lock(mutex);
    // The flag decides, not the number. If a query answered 310, the flag is set and the next call
    // of a subscribed property returns 310 without using the bus.
    if (wasSubscribed && cachedMCCValid) return cachedMCC;
    try {
        cachedMCC = handler->getIntProperty(kWanService, "mcc");
        QWA_LOG_D(kMccSig, "DeviceProperties::getMCCCountryCode: retrieved new MCC status: %d",
                  cachedMCC);
        // Comes after the query, which skips this line when it throws.
        cachedMCCValid = true;
    } catch (const sipc::SipcException& e) {
        cachedMCC = -1;
        QWA_LOG_E("qwa_error_deviceProperties_getMCC_sipc_isRegistered_failed",
                  "exception=%sDeviceProperties could not retrieve MCC from sipc.", e.what());
    }
    return cachedMCC;
}

void MCCDeviceProperty::invalidateCachedValue() {
    std::lock_guard<std::mutex> lock(mutex);
    // Number and flag change under one lock, so a getter sees either the old pair or the cleared
    // one.
    cachedMCC = -1;
    cachedMCCValid = false;
}

void MCCDeviceProperty::handleChangeEvent(const char* source, const char* event,
                                          const sipc::SystemEventDataList& data) {
    // Waits for a query in progress, so the number from the event replaces the older answer and
    // not the other way round.
    std::lock_guard<std::mutex> lock(mutex);
    int previous = cachedMCC;
    cachedMCC = eventUtils->parseMCCChangedEvent(source, event, data);
    QWA_LOG_D(kMccEventSig, "Cached MCC changed from: %d to %d.", previous, cachedMCC);
}

DeviceProperties::DeviceProperties(std::shared_ptr<sipc::SipcHandler> handler,
                                   std::shared_ptr<sipc::SipcEventUtils> eventUtils)
    : handler(std::move(handler)), eventUtils(std::move(eventUtils)) {
    // "this->" matters: the plain name is the constructor's parameter, whose pointer was moved
    // into the member and is now null.
    const char* powerd = this->eventUtils->getPowerdSource();
    // All three events go to this object, and onEvent tells them apart by name. A failed
    // subscription is logged and construction goes on, without the retry that the properties have.
    subscribeToSipcEvent(powerd, this->eventUtils->getNotReadyToSuspendEventName(), this);
    subscribeToSipcEvent(powerd, this->eventUtils->getResumingEventName(), this);
    subscribeToSipcEvent(powerd, this->eventUtils->getOutOfShutdownEventName(), this);
}

DeviceProperties::~DeviceProperties() {
    const char* powerd = eventUtils->getPowerdSource();
    // Wake-up events are detached before the properties are destroyed, because onEvent reaches
    // into both of them.
    unsubscribeFromSipcEvent(powerd, eventUtils->getNotReadyToSuspendEventName(), this);
    unsubscribeFromSipcEvent(powerd, eventUtils->getResumingEventName(), this);
    unsubscribeFromSipcEvent(powerd, eventUtils->getOutOfShutdownEventName(), this);
    // Destroying a property also ends its own change subscription, through the base class
    // destructor.
    registrationProperty.reset();
    mccProperty.reset();
}

void DeviceProperties::subscribeToSipcEvent(const char* source, const char* event,
                                            sipc::SystemEventListener* listener) {
    try {
        handler->subscribe(source, event, listener);
    } catch (const sipc::SipcException& e) {
        QWA_LOG_W("qwa_warn_deviceProperties_sipcSubscribeFail",
                  "eventSource=%s, eventName=%s, exception=%sSubscription to sipc event failed.",
                  source, event, e.what());
    }
}

void DeviceProperties::unsubscribeFromSipcEvent(const char* source, const char* event,
                                                sipc::SystemEventListener* listener) {
    try {
        // There are two ways to fail: false means the listener was not registered, an exception
        // means the call itself failed. Both are only logged, so the destructor can go on to the
        // next event.
        if (!handler->unsubscribe(source, event, listener))
            QWA_LOG_W("qwa_warn_deviceProperties_sipcUnsubscribeFalse",
                      "eventSource=%s, eventName=%sUnsubscribe from sipc returned false because "
                      "the listener was not found as a subscriber.",
                      source, event);
    } catch (const sipc::SipcException& e) {
        QWA_LOG_W("qwa_warn_deviceProperties_sipcUnsubscribeFail",
                  "eventSource=%s, eventName=%s, exception=%sUnsubscribe from sipc event failed.",
                  source, event, e.what());
    }
}

void DeviceProperties::onEvent(const char* source, const char* event,
                               const sipc::SystemEventDataList&) {
    // Comes first because strcmp must not be given a null pointer.
    if (source == nullptr || event == nullptr) return;
    if (std::strcmp(source, eventUtils->getPowerdSource()) != 0) return;
    // The three names are treated alike: matching any one of them clears the caches, and another
    // powerd event is ignored.
    if (std::strcmp(event, eventUtils->getNotReadyToSuspendEventName()) != 0 &&
        std::strcmp(event, eventUtils->getResumingEventName()) != 0 &&
        std::strcmp(event, eventUtils->getOutOfShutdownEventName()) != 0)
        return;
    QWA_LOG_D(kWakeSig,
              "DeviceProperties received device wake-up event, invalidating cached "
              "properties");
    std::lock_guard<std::mutex> lock(mutex);
    // A property that has not been made yet holds nothing to forget. For an existing one the bus
    // is not asked here; the next question does that.
    if (registrationProperty) registrationProperty->invalidateCachedValue();
    if (mccProperty) mccProperty->invalidateCachedValue();
}

RegistrationDeviceProperty* DeviceProperties::registration() {
    std::lock_guard<std::mutex> lock(mutex);
    // Check and creation happen under one lock, so two simultaneous first questions share one
    // property and one subscription.
    if (!registrationProperty)
        registrationProperty = std::make_unique<RegistrationDeviceProperty>(
            eventUtils->getRegistrationChangedSource(),
            eventUtils->getRegistrationChangedEventName(), handler, eventUtils);
    return registrationProperty.get();
}

MCCDeviceProperty* DeviceProperties::mcc() {
    std::lock_guard<std::mutex> lock(mutex);
    // Made independently of the registration property, so a process that never asks for the
    // country code never subscribes to its change event.
    if (!mccProperty)
        mccProperty = std::make_unique<MCCDeviceProperty>(eventUtils->getMCCChangedSource(),
                                                          eventUtils->getMCCChangedEventName(),
                                                          handler, eventUtils);
    return mccProperty.get();
}

// A property is made, and subscribed, at the first question; it lives until this object goes
// and is asked outside this object's mutex, so a wake-up event never waits for a question to
// the bus.
DeviceRegistrationStatus DeviceProperties::getDeviceRegistrationStatus() {
    // The mutex taken in registration() is already released when the property is asked, so a slow
    // query does not hold up a question about the country code.
    return registration()->getDeviceRegistrationStatus();
}

int DeviceProperties::getMCCCountryCode() {
    return mcc()->getMCCCountryCode();
}

DevicePropertiesInterface& DevicePropertiesInterfaceFactory::getInstance() {
    // A function-local static is built on the first call, even when several threads make it at
    // once, and destroyed at normal program exit, which runs the unsubscriptions.
    static DeviceProperties instance(sipc::SipcHandlerFactory::getSystemSipcHandler(),
                                     sipc::SipcHandlerFactory::getSipcEventUtils());
    return instance;
}

}  // namespace quorin::qwa::device
