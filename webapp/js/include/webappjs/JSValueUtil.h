// Moving text and values between native code and the script engine, property helpers, the
// script context of a web view and the base of computed properties.
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <memory>
#include <string>

#include "webappjs/WebView.h"

namespace quorin::qwa::jscore {

// Gives back one reference, so it suits strings the holder owns, such as results of Create or Copy
// functions. A string merely borrowed, like the name passed to a class callback, must not be put
// under it.
struct JSStringDeleter {
    void operator()(JSStringRef string) const {
        // Unlike unique_ptr, a shared_ptr built from a null pointer still calls its deleter, so
        // null can arrive here.
        if (string != nullptr) JSStringRelease(string);
    }
};

const char* getNullString();
// Keep the returned pointer while the raw JSStringRef is in use. As a call argument,
// fromString(text).get() lasts until the full statement ends; a raw pointer saved beyond that may
// dangle.
std::shared_ptr<OpaqueJSString> fromString(const char* text);

void toString(JSStringRef string, std::string& out, bool append);
// Converting an object can run its script toString, which may throw; this signature has no way to
// hand such an exception to the caller.
void toString(JSContextRef context, JSValueRef value, std::string& out, bool append);

JSValueRef getJSObjectProperty(JSContextRef context, JSObjectRef object, const char* name);
void setPropertyHelper(JSContextRef context, JSObjectRef object, JSStringRef name, JSValueRef value,
                       unsigned attributes, JSValueRef* exception);
void setPropertyHelper(JSContextRef context, JSObjectRef object, const char* name, JSValueRef value,
                       unsigned attributes, JSValueRef* exception);
// Chosen when the value is native text. A literal nullptr as value fits this overload and the
// JSValueRef one equally and does not compile.
void setPropertyHelper(JSContextRef context, JSObjectRef object, const char* name,
                       const char* value, unsigned attributes, JSValueRef* exception);
unsigned getDefaultJSFunctionAttributes();

JSGlobalContextRef getGlobalContextForWebView(WebKitWebView* webView);
JSObjectRef getWindowObjectForWebView(WebKitWebView* webView);
// The non-const reference binds only to a named, non-const weak_ptr; a shared_ptr does not convert
// to it, so its holder passes get() to the raw pointer overload.
JSGlobalContextRef getGlobalContextForWebView(std::weak_ptr<WebKitWebView>& webView);
JSObjectRef getWindowObjectForWebView(std::weak_ptr<WebKitWebView>& webView);

// Base of computed properties: holds the property's name.
class JSDynamicPropertyHelper {
  public:
    explicit JSDynamicPropertyHelper(const char* name);
    virtual ~JSDynamicPropertyHelper() = default;
    virtual JSValueRef getValue(JSContextRef context, JSObjectRef object,
                                JSValueRef* exception) const = 0;

    // Points into name_, so it is valid only while this helper lives and is not assigned to.
    const char* getPropertyName() const { return name_.c_str(); }
    std::shared_ptr<OpaqueJSString> getPropertyNameAsJsString() const;

    bool operator==(const char* other) const;
    bool operator==(const std::string& other) const { return name_ == other; }
    // Needs a named JSStringRef variable, such as a callback's name parameter. The result of get()
    // on a smart pointer is a temporary and does not bind.
    bool operator==(JSStringRef& other) const;
    bool operator!=(const char* other) const { return !(*this == other); }
    bool operator!=(const std::string& other) const { return !(*this == other); }
    bool operator!=(JSStringRef& other) const { return !(*this == other); }

    void appendToNameAccumulator(JSPropertyNameAccumulatorRef& names) const;

  private:
    std::string name_;
};

// These free operators swap the operands and call the members, so "width" == helper gives the same
// answer as helper == "width".
inline bool operator==(const char* lhs, const JSDynamicPropertyHelper& rhs) {
    return rhs == lhs;
}
inline bool operator==(const std::string& lhs, const JSDynamicPropertyHelper& rhs) {
    return rhs == lhs;
}
inline bool operator==(JSStringRef& lhs, const JSDynamicPropertyHelper& rhs) {
    return rhs == lhs;
}
inline bool operator!=(const char* lhs, const JSDynamicPropertyHelper& rhs) {
    return rhs != lhs;
}
inline bool operator!=(const std::string& lhs, const JSDynamicPropertyHelper& rhs) {
    return rhs != lhs;
}
inline bool operator!=(JSStringRef& lhs, const JSDynamicPropertyHelper& rhs) {
    return rhs != lhs;
}

}  // namespace quorin::qwa::jscore
