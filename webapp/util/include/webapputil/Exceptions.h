// Exception types the framework libraries and the runtime throw across library boundaries.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

#include "webapputil/Option.h"

namespace quorin::qwa::sipc {

// Defines exceptions that all derive from std::runtime_error, so one handler for that type catches
// any of them. The two publisher types sit below SipcException and can be caught apart or
// together. A macro, undefined after its last use, produces the plain message-only types, while
// RequiredWidgetExtenderError builds its own text and adds an optional module error.
class SipcException : public std::runtime_error {
  public:
    explicit SipcException(const std::string& message) : std::runtime_error(message) {}
    virtual ~SipcException() = default;
};

class SipcPropertyPublisherReadException : public SipcException {
  public:
    explicit SipcPropertyPublisherReadException(const std::string& message)
        : SipcException(message) {}
};

class SipcPropertyPublisherWriteException : public SipcException {
  public:
    explicit SipcPropertyPublisherWriteException(const std::string& message)
        : SipcException(message) {}
};

}  // namespace quorin::qwa::sipc

namespace quorin::qwa {

// Leaves out the closing semicolon, which each use supplies. The class lands in whatever namespace
// surrounds the use.
#define QWA_RUNTIME_EXCEPTION_(Name)                                               \
    class Name : public std::runtime_error {                                       \
      public:                                                                      \
        explicit Name(const std::string& message) : std::runtime_error(message) {} \
        virtual ~Name() = default;                                                 \
    }

QWA_RUNTIME_EXCEPTION_(SystemChromeException);
QWA_RUNTIME_EXCEPTION_(SecurityException);
QWA_RUNTIME_EXCEPTION_(NetworkAccessException);
QWA_RUNTIME_EXCEPTION_(NoStorageSpaceError);

namespace extenders {
QWA_RUNTIME_EXCEPTION_(ContextStateException);
}

#undef QWA_RUNTIME_EXCEPTION_

// A widget extender the application requires could not be used.
class RequiredWidgetExtenderError : public std::runtime_error {
  public:
    // Copies the cause's text, so the cause need not outlive this object: "load" and "no file"
    // give "load - no file". The base gets an empty text, so catch by reference; a copy sliced to
    // std::runtime_error loses the message.
    RequiredWidgetExtenderError(const std::string& message, const std::exception& cause,
                                tamarelo::util::Option<int> moduleError)
        : std::runtime_error(""),
          message_(message + " - " + cause.what()),
          moduleError_(moduleError) {}
    RequiredWidgetExtenderError(const std::string& message, const std::string& detail,
                                tamarelo::util::Option<int> moduleError)
        : std::runtime_error(""), message_(message + " - " + detail), moduleError_(moduleError) {}
    virtual ~RequiredWidgetExtenderError() = default;

    // The pointer refers to message_ and is valid only as long as this exception object.
    const char* what() const noexcept override { return message_.c_str(); }
    virtual tamarelo::util::Option<int> getModuleError() const { return moduleError_; }

  private:
    std::string message_;
    tamarelo::util::Option<int> moduleError_;
};

}  // namespace quorin::qwa
