// The messaging library's callbacks for own properties: look the publisher up and call it.
#include <cstring>

#include "TirroSipcHandlerPrivate.h"
#include "webapputil/QwaLog.h"

namespace quorin::qwa::sipc {

namespace {

// Answers the library's get, set and access callbacks for properties this process publishes. Each
// callback receives its registrar as an untyped pointer, casts it back, looks the publisher up by
// property name and calls getValue or setValue on it. The outcome goes back as a status: one for a
// name without a publisher, one for a text buffer that is too small, and a general failure for
// null data or a SipcException, which is logged here rather than passed on into the library.
constexpr SipcStatus kStatusNoPublisher = 8;
constexpr SipcStatus kStatusBufferTooSmall = 10;
constexpr SipcStatus kStatusFailure = 258;

// Shared by the text and integer getters. The strong reference keeps the publisher alive during
// getValue even if the name is unpublished meanwhile. The value in out counts only when
// sipcErrNone is returned.
template <typename T>
SipcStatus getThroughPublisher(TirroSipcPropertyPublisherRegistrar<T>& registrar, const char* name,
                               T* out) {
    auto publisher = registrar.getStrongReference(name);
    if (!publisher) return kStatusNoPublisher;
    try {
        publisher->getValue(name, out);
    } catch (const SipcException& e) {
        QWA_LOG_E("TirroSipcHandlerPrivate.onPropertyGet", "what=%s SipcException", e.what());
        return kStatusFailure;
    }
    return sipcErrNone;
}

// Shared by the text and integer setters. The log lines carry the property's name but not its
// value.
template <typename T>
SipcStatus setThroughPublisher(void* data, TirroSipcPropertyPublisherRegistrar<T>& registrar,
                               const char* name, T value) {
    (void)data;
    QWA_LOG_I("TirroSipcHandler.onPropertySet", "Property Name-> %s", name);
    auto publisher = registrar.getStrongReference(name);
    if (!publisher) return kStatusNoPublisher;
    try {
        publisher->setValue(name, value);
    } catch (const SipcException& e) {
        QWA_LOG_E("TirroSipcHandlerPrivate.onPropertySet", "what=%s SipcException", e.what());
        return kStatusFailure;
    }
    QWA_LOG_I("TirroSipcHandler.onPropertySet", "Returning sipcErrNone");
    return sipcErrNone;
}

}  // namespace

SipcStatus TirroSipcHandlerPrivate::onPropertyGet(SipcHandleStruct*, const char* name, char* buffer,
                                                  size_t* size, void* data) {
    if (data == nullptr) {
        QWA_LOG_E("TirroSipcHandlerPrivate.onPropertyGet", "Input data cannot be null");
        return kStatusFailure;
    }
    // The void pointer carries no type, so the data registered with this callback must be the
    // registrar for const char*. The same holds for the other casts below, each with its own value
    // type.
    auto* registrar = static_cast<TirroSipcPropertyPublisherRegistrar<const char*>*>(data);
    const char* text = nullptr;
    SipcStatus status = getThroughPublisher(*registrar, name, &text);
    if (status != sipcErrNone) return status;
    // A publisher that leaves the text null is answered with an empty string.
    size_t n = text != nullptr ? std::strlen(text) : 0;
    // The size counts the terminator. For "abc" n is 3 and 4 bytes are needed, so a caller
    // offering 3 gets kStatusBufferTooSmall with *size set to 4 and can retry with a larger
    // buffer. On success *size stays as the caller gave it.
    if (size == nullptr || *size < n + 1) {
        if (size != nullptr) *size = n + 1;
        return kStatusBufferTooSmall;
    }
    // With n at 0 the text may be null, and memcpy must not be given a null source even for zero
    // bytes.
    if (n > 0) std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return sipcErrNone;
}

SipcStatus TirroSipcHandlerPrivate::onPropertyGet(SipcHandleStruct*, const char* name, int* value,
                                                  void* data) {
    if (data == nullptr) {
        QWA_LOG_E("TirroSipcHandlerPrivate.onPropertyGet", "Input data cannot be null");
        return kStatusFailure;
    }
    auto* registrar = static_cast<TirroSipcPropertyPublisherRegistrar<int>*>(data);
    int got = 0;
    SipcStatus status = getThroughPublisher(*registrar, name, &got);
    // The caller's integer is written only on success, so a failed read leaves it untouched. A
    // null value pointer still runs the publisher and returns its status.
    if (status == sipcErrNone && value != nullptr) *value = got;
    return status;
}

SipcStatus TirroSipcHandlerPrivate::onPropertySet(SipcHandleStruct*, const char* name,
                                                  const char* value, void* data) {
    if (data == nullptr) {
        QWA_LOG_E("TirroSipcHandlerPrivate.onPropertySet", "Input data cannot be null");
        return kStatusFailure;
    }
    return setThroughPublisher(
        data, *static_cast<TirroSipcPropertyPublisherRegistrar<const char*>*>(data), name, value);
}

SipcStatus TirroSipcHandlerPrivate::onPropertySet(SipcHandleStruct*, const char* name, int value,
                                                  void* data) {
    if (data == nullptr) {
        QWA_LOG_E("TirroSipcHandlerPrivate.onPropertySet", "Input data cannot be null");
        return kStatusFailure;
    }
    return setThroughPublisher(data, *static_cast<TirroSipcPropertyPublisherRegistrar<int>*>(data),
                               name, value);
}

// An access hands the caller's hash array to the publisher as a setValue. The reply argument is
// unnamed and never filled, so the caller learns only the status.
SipcStatus TirroSipcHandlerPrivate::onPropertyAccessed(SipcHandleStruct*, const char* name,
                                                       SipcHasharrayHandleStruct* input,
                                                       SipcHasharrayHandleStruct*, void* data) {
    if (data == nullptr) {
        QWA_LOG_E("TirroSipcHandlerPrivate.onPropertyAccessed", "Input data cannot be null");
        return kStatusFailure;
    }
    auto* registrar =
        static_cast<TirroSipcPropertyPublisherRegistrar<SipcHasharrayHandleStruct*>*>(data);
    // The lookup comes before the clone, so nothing is cloned for a name without a publisher.
    auto publisher = registrar->getStrongReference(name);
    if (!publisher) return kStatusNoPublisher;
    try {
        // The clone passes to the publisher.
        publisher->setValue(name, input != nullptr ? SipcHasharrayClone(input) : nullptr);
    } catch (const SipcException& e) {
        QWA_LOG_E("TirroSipcHandlerPrivate.onPropertyAccessed", "what=%s SipcException", e.what());
        return kStatusFailure;
    }
    return sipcErrNone;
}

}  // namespace quorin::qwa::sipc
