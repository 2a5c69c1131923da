// Events: creation, typed parameters read in order, and sending.
#include <cstring>
#include <new>

#include "sipc_internal.h"

using sipc_internal::EventData;
using sipc_internal::Value;

namespace {

SipcStatus send(SipcHandleStruct* handle, SipcEventHandleStruct* event) {
    if (!handle) return sipcErrInvalidHandle;
    if (!event) return sipcErrInvalidArg;
    if (handle->name.empty()) return sipcErrOpNotAllowed;  // an event needs a source
    EventData data = event->data;
    data.source = handle->name;
    return handle->transport->sendEvent(handle, data);
}

}  // namespace

extern "C" {

SipcEventHandleStruct* SipcNewEvent(SipcHandleStruct* handle, const char* name) {
    if (!handle || !name || !*name) return nullptr;
    auto* event = new (std::nothrow) SipcEventHandleStruct;
    if (!event) return nullptr;
    event->data.name = name;
    event->data.source = handle->name;
    return event;
}

SipcStatus SipcAddIntParam(SipcEventHandleStruct* event, int value) {
    if (!event) return sipcErrInvalidArg;
    event->data.params.emplace_back(value);
    return sipcErrNone;
}

SipcStatus SipcAddStringParam(SipcEventHandleStruct* event, const char* value) {
    if (!event || !value) return sipcErrInvalidArg;
    if (strlen(value) > sipc_internal::kMaxText) return sipcErrParamSizeExceeded;
    event->data.params.emplace_back(std::string(value));
    return sipcErrNone;
}

SipcStatus SipcSendEvent(SipcHandleStruct* handle, SipcEventHandleStruct* event) {
    return send(handle, event);
}

SipcStatus SipcSendEventWithoutLogging(SipcHandleStruct* handle, SipcEventHandleStruct* event) {
    return send(handle, event);
}

SipcStatus SipcEventFree(SipcEventHandleStruct* event) {
    if (!event) return sipcErrInvalidArg;
    delete event;
    return sipcErrNone;
}

SipcStatus SipcCreateAndSendEvent(SipcHandleStruct* handle, const char* name) {
    return SipcCreateAndSendEventWithParameters(handle, name, "");
}

SipcStatus SipcCreateAndSendEventWithParameters(SipcHandleStruct* handle, const char* name,
                                                const char* format, ...) {
    va_list args;
    va_start(args, format);
    SipcStatus st = SipcCreateAndSendEventWithVAListParameters(handle, name, format, args);
    va_end(args);
    return st;
}

SipcStatus SipcCreateAndSendEventWithVAListParameters(SipcHandleStruct* handle, const char* name,
                                                      const char* format, va_list args) {
    if (!handle) return sipcErrInvalidHandle;
    if (!name || !*name) return sipcErrInvalidArg;
    SipcEventHandleStruct event;
    event.data.name = name;
    for (const char* p = format ? format : ""; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == 'd') {
            event.data.params.emplace_back(va_arg(args, int));
        } else if (*p == 's') {
            const char* text = va_arg(args, const char*);
            SipcStatus st = SipcAddStringParam(&event, text);
            if (st != sipcErrNone) return st;
        } else {
            return sipcErrInvalidArg;
        }
    }
    return send(handle, &event);
}

const char* SipcGetEventName(SipcEventHandleStruct* event) {
    return event ? event->data.name.c_str() : nullptr;
}

const char* SipcGetEventSource(SipcEventHandleStruct* event) {
    return event ? event->data.source.c_str() : nullptr;
}

SipcStatus SipcGetIntParam(SipcEventHandleStruct* event, int* value) {
    if (!event || !value) return sipcErrInvalidArg;
    if (event->cursor >= event->data.params.size()) return sipcErrNoSuchParam;
    const Value& v = event->data.params[event->cursor];
    if (!std::holds_alternative<int>(v)) return sipcErrInvalidArg;
    *value = std::get<int>(v);
    ++event->cursor;
    return sipcErrNone;
}

SipcStatus SipcGetStringParam(SipcEventHandleStruct* event, const char** value) {
    if (!event || !value) return sipcErrInvalidArg;
    if (event->cursor >= event->data.params.size()) return sipcErrNoSuchParam;
    const Value& v = event->data.params[event->cursor];
    if (!std::holds_alternative<std::string>(v)) return sipcErrInvalidArg;
    *value = std::get<std::string>(v).c_str();
    ++event->cursor;
    return sipcErrNone;
}

SipcStatus SipcRewindParams(SipcEventHandleStruct* event) {
    if (!event) return sipcErrInvalidArg;
    event->cursor = 0;
    return sipcErrNone;
}

}  // extern "C"
