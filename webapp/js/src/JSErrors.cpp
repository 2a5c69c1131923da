// Script error reporting in both directions.
#include "webappjs/JSErrors.h"

#include <cstdio>

#include "webappjs/JSValueUtil.h"
#include "webapputil/QwaLog.h"

namespace quorin::qwa::jscore {

const char* const JSArgumentException::NAME = "com.pruvet.IllegalArgumentException";
const char* const JSStateException::NAME = "com.pruvet.IllegalStateException";

JSErrorHandler::JSErrorHandler(WidgetUserAgent* userAgent, WidgetExecutionContext& context)
    : userAgent_(userAgent), context_(&context) {
    if (userAgent == nullptr) throw std::invalid_argument("userAgent cannot be NULL");
}

void raiseJSError(void* handler, JSError error) {
    if (handler != nullptr) static_cast<JSErrorHandler*>(handler)->handleError(error);
}

JSValueRef createJSException(const char* message, const JSContextRef& context,
                             JSValueRef* exception) {
    if (exception != nullptr)
        *exception =
            JSValueMakeString(context, fromString(message != nullptr ? message : "").get());
    return JSValueMakeUndefined(context);
}

JSValueRef createJSError(const JSContextRef& context, const char* name, const char* message,
                         JSValueRef* exception) {
    JSValueRef undefined = JSValueMakeUndefined(context);
    if (exception == nullptr) {
        QWA_LOG_E("createJSError", "Exception pointer NULL");
        return undefined;
    }
    if (name == nullptr || message == nullptr) {
        QWA_LOG_E("createJSError", "name or message NULL");
        return undefined;
    }
    JSValueRef raised = nullptr;
    JSValueRef argument = JSValueMakeString(context, fromString(message).get());
    JSObjectRef error = JSObjectMakeError(context, 1, &argument, &raised);
    if (raised != nullptr || error == nullptr) {
        QWA_LOG_E("createJSError", "Failed to make Error object");
        return undefined;
    }
    JSValueRef nameValue = JSValueMakeString(context, fromString(name).get());
    setPropertyHelper(context, error, "name", nameValue, kJSPropertyAttributeNone, &raised);
    if (raised != nullptr) {
        QWA_LOG_E("createJSError", "Failed to change Error name");
        return undefined;
    }
    *exception = error;
    return undefined;
}

void throwRuntimeErrorForJSException(const char* context, JSContextRef scriptContext,
                                     JSValueRef exception) {
    if (exception == nullptr) return;
    char prefix[512];
    std::snprintf(prefix, sizeof prefix, "%s : ", context != nullptr ? context : "(null)");
    std::string text(prefix);
    toString(scriptContext, exception, text, true);
    throw std::runtime_error(text);
}

}  // namespace quorin::qwa::jscore
