// The package daemon's messaging wrappers: each makes one call of the bus library on the
// daemon's handle and logs a failure with its status and text.
#include <plog.h>

#include <cstdarg>

#include "packinstall_internal.h"

namespace {

SipcStatus logged(SipcStatus status, const char* call) {
    if (status != 0)
        plog_error("def:sipc_error:status=%d,error=%s:%s failed", static_cast<int>(status),
                   SipcGetErrorString(status), call);
    return status;
}

}  // namespace

extern "C" int SipcHelperOpenConnection(const char* service) {
    SipcHandleStruct* handle = service ? SipcOpen(service) : nullptr;
    if (!handle) {
        plog_error("voruvidevedo:sipc_error:serviceName:%s:Failed to open Sipc connection",
                   service ? service : "");
        return 2;
    }
    cpd::setHandle(handle);
    return 0;
}

extern "C" int initLogProperties(uint32_t* mask) {
    const int status = PlogInitLogProperties(cpd::handle(), mask);
    if (status != 0)
        plog_error("def:sipc_error:status=%d,error=%s:PlogInitLogProperties failed", status,
                   SipcGetErrorString(static_cast<SipcStatus>(status)));
    return status;
}

extern "C" SipcStatus SipcHelperRegisterStringProperty(const char* name, SipcStringGetter getter,
                                                       SipcStringSetter setter, void* data) {
    return logged(SipcRegisterStringProperty(cpd::handle(), name, getter, setter, data),
                  "SipcRegisterStringProperty");
}

extern "C" SipcStatus SipcHelperRegisterIntProperty(const char* name, SipcIntGetter getter,
                                                    SipcIntSetter setter, void* data) {
    return logged(SipcRegisterIntProperty(cpd::handle(), name, getter, setter, data),
                  "SipcRegisterIntProperty");
}

extern "C" SipcStatus SipcHelperSubscribeExt(const char* source, const char* event,
                                             SipcEventCallback callback, void* data) {
    return logged(SipcSubscribeExt(cpd::handle(), source, event, callback, data),
                  "SipcSubscribeExt");
}

extern "C" SipcStatus SipcHelperUnsubscribeExt(const char* source, const char* event,
                                               SipcEventCallback callback) {
    return logged(
        SipcUnsubscribeExt(cpd::handle(), source, event, reinterpret_cast<void*>(callback)),
        "SipcUnsubscribeExt");
}

extern "C" SipcStatus SipcHelperSetStringProperty(const char* service, const char* property,
                                                  const char* value) {
    return logged(SipcSetStringProperty(cpd::handle(), service, property, value),
                  "SipcSetStringProperty");
}

extern "C" SipcStatus SipcHelperSetIntProperty(const char* service, const char* property,
                                               int value) {
    return logged(SipcSetIntProperty(cpd::handle(), service, property, value),
                  "SipcSetIntProperty");
}

extern "C" SipcStatus SipcHelperGetIntProperty(const char* service, const char* property,
                                               int* value) {
    return logged(SipcGetIntProperty(cpd::handle(), service, property, value),
                  "SipcGetIntProperty");
}

extern "C" SipcStatus SipcHelperGetStringProperty(const char* service, const char* property,
                                                  char** value) {
    return logged(SipcGetStringProperty(cpd::handle(), service, property, value),
                  "SipcGetStringProperty");
}

extern "C" SipcStatus SipcHelperCreateAndSendEventWithVAListParameters(const char* event,
                                                                       const char* format, ...) {
    va_list args;
    va_start(args, format);
    const SipcStatus status =
        SipcCreateAndSendEventWithVAListParameters(cpd::handle(), event, format, args);
    va_end(args);
    return logged(status, "SipcCreateAndSendEventWithVAListParameters");
}
