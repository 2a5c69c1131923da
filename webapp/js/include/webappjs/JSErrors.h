// Script error reporting: script Error objects and string exceptions towards scripts, pending
// script exceptions turned into std::runtime_error towards native code, and the exception
// types whose names scripts see.
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <stdexcept>
#include <string>

#include "webappjs/JSClass.h"

namespace quorin::qwa {
class WidgetUserAgent;
class WidgetExecutionContext;
}  // namespace quorin::qwa

namespace quorin::qwa::jscore {

class JSClassException : public std::runtime_error {
  public:
    explicit JSClassException(const std::string& message) : std::runtime_error(message) {}
    virtual const char* getName() const = 0;
};

class JSArgumentException : public JSClassException {
  public:
    static const char* const NAME;
    using JSClassException::JSClassException;
    const char* getName() const override { return NAME; }
};

class JSStateException : public JSClassException {
  public:
    static const char* const NAME;
    using JSClassException::JSClassException;
    const char* getName() const override { return NAME; }
};

// The per-application error handler; it keeps the runtime's objects and reports nothing yet.
class JSErrorHandler {
  public:
    JSErrorHandler(WidgetUserAgent* userAgent, WidgetExecutionContext& context);
    virtual ~JSErrorHandler() = default;
    virtual void handleError(JSError) {}
    WidgetUserAgent* getUserAgent() const { return userAgent_; }
    WidgetExecutionContext* getExecutionContext() const { return context_; }

  private:
    WidgetUserAgent* userAgent_;
    WidgetExecutionContext* context_;
};

// Stores a script string holding the message in *exception; returns undefined.
JSValueRef createJSException(const char* message, const JSContextRef& context,
                             JSValueRef* exception);
// Stores an Error object with the message and the given name in *exception; returns undefined.
JSValueRef createJSError(const JSContextRef& context, const char* name, const char* message,
                         JSValueRef* exception);
// Throws std::runtime_error "<context> : <exception text>" when exception is not null.
void throwRuntimeErrorForJSException(const char* context, JSContextRef scriptContext,
                                     JSValueRef exception);

}  // namespace quorin::qwa::jscore
