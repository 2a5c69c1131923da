// Text and value conversions, property helpers, web-view contexts and computed properties.
#include "webappjs/JSValueUtil.h"

#include <stdexcept>
#include <vector>

#include "webapputil/QwaLog.h"

namespace quorin::qwa::jscore {

const char* getNullString() {
    return "null";
}

std::shared_ptr<OpaqueJSString> fromString(const char* text) {
    return std::shared_ptr<OpaqueJSString>(JSStringCreateWithUTF8CString(text), JSStringDeleter());
}

void toString(JSStringRef string, std::string& out, bool append) {
    if (!append) out.clear();
    if (string == nullptr) {
        out += getNullString();
        return;
    }
    size_t capacity = JSStringGetMaximumUTF8CStringSize(string);
    if (capacity == 0) return;
    std::vector<char> buffer(capacity + 1, '\0');
    size_t written = JSStringGetUTF8CString(string, buffer.data(), buffer.size());
    if (written > buffer.size())
        throw std::overflow_error(
            "JSStringGetUTF8CString wrote more bytes then it was given to write to.");
    out += buffer.data();
}

void toString(JSContextRef context, JSValueRef value, std::string& out, bool append) {
    if (context == nullptr) throw std::invalid_argument("context argument was null.");
    if (!append) out.clear();
    if (value == nullptr) {
        out += getNullString();
        return;
    }
    JSValueRef exception = nullptr;
    JSStringRef text = JSValueToStringCopy(context, value, &exception);
    if (exception != nullptr || text == nullptr) {
        if (text != nullptr) JSStringRelease(text);
        out += "[error stringifying value]";
        return;
    }
    std::shared_ptr<OpaqueJSString> held(text, JSStringDeleter());
    toString(text, out, true);
}

JSValueRef getJSObjectProperty(JSContextRef context, JSObjectRef object, const char* name) {
    JSValueRef exception = nullptr;
    JSValueRef value = JSObjectGetProperty(context, object, fromString(name).get(), &exception);
    return exception != nullptr ? nullptr : value;
}

void setPropertyHelper(JSContextRef context, JSObjectRef object, JSStringRef name, JSValueRef value,
                       unsigned attributes, JSValueRef* exception) {
    JSObjectSetProperty(context, object, name, value, attributes, exception);
}

void setPropertyHelper(JSContextRef context, JSObjectRef object, const char* name, JSValueRef value,
                       unsigned attributes, JSValueRef* exception) {
    if (name == nullptr) throw std::invalid_argument("propertyName argument was NULL");
    setPropertyHelper(context, object, fromString(name).get(), value, attributes, exception);
}

void setPropertyHelper(JSContextRef context, JSObjectRef object, const char* name,
                       const char* value, unsigned attributes, JSValueRef* exception) {
    if (name == nullptr) throw std::invalid_argument("propertyName argument was NULL");
    JSValueRef scriptValue = value == nullptr ? JSValueMakeNull(context)
                                              : JSValueMakeString(context, fromString(value).get());
    setPropertyHelper(context, object, name, scriptValue, attributes, exception);
}

unsigned getDefaultJSFunctionAttributes() {
    return kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontEnum |
           kJSPropertyAttributeDontDelete;
}

JSGlobalContextRef getGlobalContextForWebView(WebKitWebView* webView) {
    if (webView == nullptr) return nullptr;
    engine::WebFrame* frame = webView->getMainFrame();
    return frame == nullptr ? nullptr : frame->getGlobalContext();
}

JSObjectRef getWindowObjectForWebView(WebKitWebView* webView) {
    JSGlobalContextRef context = getGlobalContextForWebView(webView);
    return context == nullptr ? nullptr : JSContextGetGlobalObject(context);
}

JSGlobalContextRef getGlobalContextForWebView(std::weak_ptr<WebKitWebView>& webView) {
    std::shared_ptr<WebKitWebView> view = webView.lock();
    return view ? getGlobalContextForWebView(view.get()) : nullptr;
}

JSObjectRef getWindowObjectForWebView(std::weak_ptr<WebKitWebView>& webView) {
    std::shared_ptr<WebKitWebView> view = webView.lock();
    return view ? getWindowObjectForWebView(view.get()) : nullptr;
}

JSDynamicPropertyHelper::JSDynamicPropertyHelper(const char* name) {
    if (name == nullptr) throw std::invalid_argument("propertyName was NULL");
    name_ = name;
}

std::shared_ptr<OpaqueJSString> JSDynamicPropertyHelper::getPropertyNameAsJsString() const {
    return fromString(name_.c_str());
}

bool JSDynamicPropertyHelper::operator==(const char* other) const {
    return other != nullptr && name_ == other;
}

bool JSDynamicPropertyHelper::operator==(JSStringRef& other) const {
    if (other == nullptr || !JSStringIsEqualToUTF8CString(other, name_.c_str())) return false;
    QWA_LOG_D(
        "bool quorin::qwa::jscore::JSDynamicPropertyHelper::operator==(OpaqueJSString*&) const",
        "JSDynamicPropertyHelper == \"%s\" is the name of this property.", name_.c_str());
    return true;
}

void JSDynamicPropertyHelper::appendToNameAccumulator(JSPropertyNameAccumulatorRef& names) const {
    JSPropertyNameAccumulatorAddName(names, getPropertyNameAsJsString().get());
}

}  // namespace quorin::qwa::jscore
