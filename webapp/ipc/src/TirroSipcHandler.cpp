// TirroSipcHandler: opening the service, reading and writing other services' properties,
// publishing own properties, events and subscriptions.
#include "webappipc/TirroSipcHandler.h"

#include <stdexcept>

#include "TirroSipcHandlerPrivate.h"
#include "webappipc/SipcHashListArray.h"
#include "webapputil/QwaLog.h"

namespace quorin::qwa::sipc {

namespace {

constexpr const char* kFluvan = "com.vexo33.fluvan";
constexpr const char* kChromebar = "com.vexo33.chromebar";

std::string text(const char* s) {
    return s != nullptr ? s : "(null)";
}

std::string readFailure(const char* source, const char* property, SipcStatus status) {
    return "Could not retrieve the request property. --source: " + text(source) +
           " --property: " + text(property) + sipcErrorParts(status);
}

std::string writeFailure(const char* target, const char* property, const std::string& value,
                         SipcStatus status) {
    return "Could not set the request property. --source: " + text(target) +
           " --property: " + text(property) + " --value: " + value + sipcErrorParts(status);
}

template <typename Publisher>
void checkPublishArguments(const char* name, const std::shared_ptr<Publisher>& publisher) {
    if (name == nullptr) throw std::invalid_argument("propertyName argument was NULL");
    if (!publisher) throw std::invalid_argument("publisher argument was a NULL reference.");
}

void throwIfRegistrationFailed(SipcStatus status, const char* name) {
    if (status != sipcErrNone)
        throw SipcException("Could not set the request property. --property: " + text(name) +
                            sipcErrorParts(status));
}

}  // namespace

std::string sipcErrorParts(SipcStatus status) {
    const char* error = SipcGetErrorString(status);
    return " --errorCode: " + std::to_string(status) + " --error: " + text(error);
}

TirroSipcHandlerPrivate::TirroSipcHandlerPrivate(const char* sipcID) {
    if (sipcID == nullptr) throw std::invalid_argument("sipcID argument was NULL");
    id = sipcID;
    SipcStatus status = sipcErrNone;
    handle = SipcOpenEx(sipcID, &status);
    if (handle == nullptr || status != sipcErrNone) {
        if (handle != nullptr) SipcClose(handle);  // a handle that failed to open is let go
        handle = nullptr;
        throw SipcException(std::string("Could not register sipc handle.") +
                            sipcErrorParts(status));
    }
}

TirroSipcHandlerPrivate::~TirroSipcHandlerPrivate() {
    if (handle != nullptr) SipcClose(handle);
}

TirroSipcHandler::TirroSipcHandler(const char* sipcID)
    : eventManager_(sipcID != nullptr ? sipcID : ""),
      d_(std::make_unique<TirroSipcHandlerPrivate>(sipcID)) {}

TirroSipcHandler::~TirroSipcHandler() = default;

const char* TirroSipcHandler::getID() const {
    return d_->id.c_str();
}

SipcHandleStruct* TirroSipcHandler::getUnderlyingSipcHandle() const {
    return d_->handle;
}

std::string TirroSipcHandler::getStringProperty(const char* source, const char* property) const {
    char* value = nullptr;
    SipcStatus status = SipcGetStringProperty(d_->handle, source, property, &value);
    if (status != sipcErrNone || value == nullptr) {
        if (value != nullptr) SipcFreeString(value);
        throw SipcException(readFailure(source, property, status));
    }
    std::string copy = value;
    SipcFreeString(value);
    return copy;
}

int TirroSipcHandler::getIntProperty(const char* source, const char* property) const {
    int value = 0;
    SipcStatus status = SipcGetIntProperty(d_->handle, source, property, &value);
    if (status != sipcErrNone) throw SipcException(readFailure(source, property, status));
    return value;
}

void TirroSipcHandler::getHashProperty(const char* source, const char* property,
                                       SipcHasharrayHandleStruct*& reply) const {
    SipcHasharrayHandleStruct* out = nullptr;
    SipcStatus status = SipcAccessHasharrayProperty(d_->handle, source, property, nullptr, &out);
    if (status != sipcErrNone) {
        if (out != nullptr) SipcHasharrayDestroy(out);
        throw SipcException(readFailure(source, property, status));
    }
    reply = out;
}

void TirroSipcHandler::setStringProperty(const char* target, const char* property,
                                         const char* value) {
    SipcStatus status = SipcSetStringProperty(d_->handle, target, property, value);
    if (status == sipcErrNone) return;
    if (target != nullptr && std::string(target) == kFluvan) {
        SipcStatus second = SipcSetStringProperty(d_->handle, kChromebar, property, value);
        if (second == sipcErrNone) {
            QWA_LOG_E("TSH:ssp",
                      "Failed setting %s for com.vexo33.fluvan but succeeded for "
                      "com.vexo33.chromebar",
                      text(property).c_str());
            return;
        }
        QWA_LOG_E("TSH:ssp",
                  "Failed setting %s for com.vexo33.fluvan as well as "
                  "com.vexo33.chromebar",
                  text(property).c_str());
        status = second;
    }
    throw SipcException(writeFailure(target, property, text(value), status));
}

void TirroSipcHandler::setIntProperty(const char* target, const char* property, int value) {
    SipcStatus status = SipcSetIntProperty(d_->handle, target, property, value);
    if (status != sipcErrNone)
        throw SipcException(writeFailure(target, property, std::to_string(value), status));
}

namespace {

// Stores the publisher under the name and registers the property; a repeated name is dropped
// with a debug line. register(readable, writable) makes the library call.
template <typename T, typename Register>
void publishWith(TirroSipcPropertyPublisherRegistrar<T>& registrar, const char* name,
                 const std::shared_ptr<SipcHandler::SipcPropertyPublisher<T>>& publisher,
                 const char* signature, const char* operation, Register registerProperty) {
    checkPublishArguments(name, publisher);
    if (!registrar.addPropertyPublisher(name, publisher)) {
        QWA_LOG_D(signature,
                  "%s - publisher for property %s published again. The second publication "
                  "attempt was discarded.",
                  operation, name);
        return;
    }
    SipcStatus status = registerProperty(publisher->isReadable(name), publisher->isWritable(name));
    throwIfRegistrationFailed(status, name);
}

}  // namespace

void TirroSipcHandler::publishStringProperty(
    const char* name, std::shared_ptr<SipcPropertyPublisher<const char*>> publisher) {
    publishWith(d_->strings, name, publisher, __PRETTY_FUNCTION__,
                "TirroSipcHandler.publishStringProperty", [&](bool readable, bool writable) {
                    SipcStringGetter getter = &TirroSipcHandlerPrivate::onPropertyGet;
                    SipcStringSetter setter = &TirroSipcHandlerPrivate::onPropertySet;
                    return SipcRegisterStringProperty(d_->handle, name, readable ? getter : nullptr,
                                                      writable ? setter : nullptr, &d_->strings);
                });
}

void TirroSipcHandler::publishIntegerProperty(
    const char* name, std::shared_ptr<SipcPropertyPublisher<int>> publisher) {
    publishWith(d_->integers, name, publisher, __PRETTY_FUNCTION__,
                "TirroSipcHandler::publishIntegerProperty", [&](bool readable, bool writable) {
                    SipcIntGetter getter = &TirroSipcHandlerPrivate::onPropertyGet;
                    SipcIntSetter setter = &TirroSipcHandlerPrivate::onPropertySet;
                    return SipcRegisterIntProperty(d_->handle, name, readable ? getter : nullptr,
                                                   writable ? setter : nullptr, &d_->integers);
                });
}

void TirroSipcHandler::publishHasharrayProperty(
    const char* name,
    std::shared_ptr<SipcPropertyPublisher<SipcHasharrayHandleStruct*>> publisher) {
    publishWith(
        d_->hashArrays, name, publisher, __PRETTY_FUNCTION__,
        "TirroSipcHandler::publishHashArrayProperty", [&](bool readable, bool writable) {
            return SipcRegisterHasharrayProperty(
                d_->handle, name,
                readable || writable ? &TirroSipcHandlerPrivate::onPropertyAccessed : nullptr,
                &d_->hashArrays);
        });
}

namespace {

void unregister(SipcHandleStruct* handle, const char* name, const char* tag, const char* kind) {
    SipcStatus status = SipcUnregisterProperty(handle, name, nullptr);
    if (status == sipcErrNone) return;
    QWA_LOG_W(tag,
              "sipcerror=%d,sipcerrormsg=%s,property=%sError when trying to unregister %s. If "
              "this was not a superfluous unregistration then we may crash the next time "
              "somebody tries to access this property!",
              static_cast<int>(status), text(SipcGetErrorString(status)).c_str(),
              text(name).c_str(), kind);
}

}  // namespace

void TirroSipcHandler::unpublishStringProperty(const char* name) {
    if (name != nullptr) d_->strings.removePropertyPublisher(name);
    unregister(d_->handle, name, "TirroSipcHandler.unpublishStringProperty", "a string property");
}

void TirroSipcHandler::unpublishIntegerProperty(const char* name) {
    if (name != nullptr) d_->integers.removePropertyPublisher(name);
    unregister(d_->handle, name, "TirroSipcHandler.unpublishIntegerProperty",
               "an integer property");
}

void TirroSipcHandler::unpublishHasharrayProperty(const char* name) {
    if (name != nullptr) d_->hashArrays.removePropertyPublisher(name);
    unregister(d_->handle, name, "TirroSipcHandler.unpublishHasharrayProperty", "a hash property");
}

void TirroSipcHandler::subscribe(const char* source, const char* event,
                                 const SystemEventListener* listener) {
    eventManager_.subscribe(source, event, listener);
}

bool TirroSipcHandler::unsubscribe(const char* source, const char* event,
                                   const SystemEventListener* listener) {
    return eventManager_.unsubscribe(source, event, listener);
}

void TirroSipcHandler::sendEvent(const char* eventName) {
    if (eventName == nullptr) throw std::invalid_argument("eventName argument was NULL");
    SipcStatus status = SipcCreateAndSendEvent(d_->handle, eventName);
    if (status != sipcErrNone)
        throw SipcException(std::string("Could not send event. --event: ") + eventName +
                            sipcErrorParts(status));
}

std::shared_ptr<SipcHashListArray> TirroSipcHandler::createNewHashArray() {
    return std::make_shared<TirroSipcHashListArray>(getID());
}

}  // namespace quorin::qwa::sipc
