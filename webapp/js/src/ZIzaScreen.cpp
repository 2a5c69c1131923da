// The device object and the e-ink screen object.
#include "webappjs/ZIzaScreen.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "webappjs/JSErrors.h"
#include "webappjs/JSValueUtil.h"
#include "webapputil/QwaLog.h"

namespace quorin::qwa::jscore {

namespace {

// Gives scripts a device object whose zIza property is a screen object for reading and changing
// e-ink refresh settings. The mode constants are served from a static table, while the two live
// settings go through the has, get and set hooks to the view-mode provider. The screen class holds
// the provider and the web view weakly and locks them on each access, so a script that outlives
// them gets an exception. The device class owns the screen class and makes a fresh screen for each
// new device.
constexpr unsigned kScreenHooks = JSClassGeneric::kGetProperty | JSClassGeneric::kHasProperty |
                                  JSClassGeneric::kSetProperty;  // 28
constexpr unsigned kDeviceHooks = JSClassGeneric::kGetProperty | JSClassGeneric::kHasProperty |
                                  JSClassGeneric::kGetPropertyNames;  // 140
// Without the DontEnum flag, a property set this way still shows up in enumeration.
constexpr unsigned kReadOnlyKept = kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete;
// A new setting has to be added to onHasProperty as well as to the get and set hooks, because the
// engine asks for a value only after the name has been claimed.
const char* const kThreshold = "windowRefreshThreshold";
const char* const kRefreshMode = "refreshMode";

struct ModeConstant {
    const char* name;
    int value;
};
// Another mode also needs a row in kScreenValues and a higher upper bound in modeOf.
const ModeConstant kModes[] = {{"REFRESH_MODE_AUTO", 0},
                               {"REFRESH_MODE_AUTO_MINIMAL", 1},
                               {"REFRESH_MODE_AUTO_MAXIMAL", 2},
                               {"REFRESH_MODE_MANUAL", 3}};

// The attribute value 14 is ReadOnly (2), DontEnum (4) and DontDelete (8) together. The row of
// nulls ends the table for the engine.
const JSStaticValue kScreenValues[] = {
    {"REFRESH_MODE_AUTO", &JSClassPruvetZIzaScreen::getPropertyValue, nullptr, 14},
    {"REFRESH_MODE_AUTO_MINIMAL", &JSClassPruvetZIzaScreen::getPropertyValue, nullptr, 14},
    {"REFRESH_MODE_AUTO_MAXIMAL", &JSClassPruvetZIzaScreen::getPropertyValue, nullptr, 14},
    {"REFRESH_MODE_MANUAL", &JSClassPruvetZIzaScreen::getPropertyValue, nullptr, 14},
    {nullptr, nullptr, nullptr, 0}};

JSClassDefinition screenDefinition() {
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = "PruvetZIzaScreen";
    definition.staticValues = kScreenValues;
    return definition;
}

// The threshold in hundredths: truncated, never below 0 nor above what unsigned holds; NaN is 0.
unsigned thresholdOf(double number) {
    double scaled = number * 100.0;
    // Written as a negated comparison so that NaN, which compares false, also ends here. An input
    // of -3 gives -300 and so 0.
    if (!(scaled > 0.0)) return 0;
    // Converting a double beyond the range of unsigned is undefined behaviour, so 1e300 or
    // infinity is capped before the cast. An input of 0.5 passes both checks and becomes 50.
    if (scaled >= static_cast<double>(std::numeric_limits<unsigned>::max()))
        return std::numeric_limits<unsigned>::max();
    return static_cast<unsigned>(scaled);
}

// A refresh mode 0 to 3 from the number rounded down; -1 for anything else (NaN too).
int modeOf(double number) {
    double floored = std::floor(number);
    // 2.9 floors to 2 and is accepted, but -0.5 floors to -1 and is refused. The range check
    // precedes the cast because 1e300 does not fit an int.
    if (!(floored >= 0.0 && floored <= 3.0)) return -1;
    return static_cast<int>(floored);
}

JSValueRef stateError(JSContextRef context, const char* message, JSValueRef* exception) {
    return createJSError(context, JSStateException::NAME, message, exception);
}

JSValueRef argumentError(JSContextRef context, const char* message, JSValueRef* exception) {
    return createJSError(context, JSArgumentException::NAME, message, exception);
}

}  // namespace

JSClassPruvetZIzaScreen::JSClassPruvetZIzaScreen(std::shared_ptr<ZIzaViewModeProvider> provider,
                                                 std::shared_ptr<WebKitWebView> webView)
    : JSClassGeneric(screenDefinition(), kScreenHooks),
      webView_(webView),
      viewModeProvider_(provider) {}

// The four static table rows share this callback, so the constant is found again by its name.
JSValueRef JSClassPruvetZIzaScreen::getPropertyValue(JSContextRef context, JSObjectRef,
                                                     JSStringRef name, JSValueRef*) {
    for (const ModeConstant& mode : kModes)
        if (JSStringIsEqualToUTF8CString(name, mode.name))
            return JSValueMakeNumber(context, mode.value);
    return JSValueMakeUndefined(context);
}

// Claims just the two live settings. For other names the false answer lets the engine go on to the
// static constants and to ordinary properties.
bool JSClassPruvetZIzaScreen::onHasProperty(JSContextRef, JSObjectRef, JSStringRef name) {
    std::string text;
    toString(name, text, false);
    QWA_LOG_D(
        "virtual bool quorin::qwa::jscore::JSClassPruvetZIzaScreen::onHasProperty(JSContextRef, "
        "JSObjectRef, JSStringRef)",
        "JSClassPruvetZIzaScreen.onHasProperty - property=%s", text.c_str());
    return text == kThreshold || text == kRefreshMode;
}

JSValueRef JSClassPruvetZIzaScreen::onGetProperty(JSContextRef context, JSObjectRef,
                                                  JSStringRef name, JSValueRef* exception) {
    // The locked pointer keeps the provider alive until the call returns. The web view is not
    // needed for reading, so the settings stay readable after it is gone.
    std::shared_ptr<ZIzaViewModeProvider> provider = viewModeProvider_.lock();
    if (!provider) {
        QWA_LOG_E("JSClassPruvetZIzaScreen.onSetProperty",
                  "Unable to get shared_ptr from weak_ptr for m_viewModeProvider");
        return stateError(context, "Unable to access view mode provider", exception);
    }
    // The number is handed out as stored, in hundredths: after an assignment of 0.5 a script reads
    // back 50.
    if (JSStringIsEqualToUTF8CString(name, kThreshold))
        return JSValueMakeNumber(context, provider->getWindowRefreshThreshold());
    if (JSStringIsEqualToUTF8CString(name, kRefreshMode))
        return JSValueMakeNumber(context, provider->getRefreshMode());
    return JSValueMakeUndefined(context);
}

// Returning true tells the engine that the assignment is dealt with, also when an exception was
// raised. The checks on provider, view and number come before the name is looked at, so assigning
// a string to an unrelated property throws too.
bool JSClassPruvetZIzaScreen::onSetProperty(JSContextRef context, JSObjectRef, JSStringRef name,
                                            JSValueRef value, JSValueRef* exception) {
    std::shared_ptr<ZIzaViewModeProvider> provider = viewModeProvider_.lock();
    if (!provider) {
        QWA_LOG_E("JSClassPruvetZIzaScreen.onSetProperty",
                  "Unable to get shared_ptr from weak_ptr for m_viewModeProvider");
        stateError(context, "Unable to access view mode provider", exception);
        return true;
    }
    std::shared_ptr<WebKitWebView> view = webView_.lock();
    if (!view) {
        QWA_LOG_E("JSClassPruvetZIzaScreen.onSetProperty",
                  "Unable to get shared_ptr from weak_ptr");
        stateError(context, "Unable to access web view", exception);
        return true;
    }
    // Only real numbers pass; the string '2' is refused and not converted.
    if (!JSValueIsNumber(context, value)) {
        argumentError(context, "argument should be a number", exception);
        return true;
    }
    JSValueRef raised = nullptr;
    double number = JSValueToNumber(context, value, &raised);
    if (raised != nullptr) {
        argumentError(context, "unable to convert argument to a number", exception);
        return true;
    }
    std::string text;
    toString(name, text, false);
    QWA_LOG_D(
        "virtual bool quorin::qwa::jscore::JSClassPruvetZIzaScreen::onSetProperty(JSContextRef, "
        "JSObjectRef, JSStringRef, JSValueRef, const OpaqueJSValue**)",
        "JSClassPruvetZIzaScreen.onSetProperty - property=%s,number=%f", text.c_str(), number);
    if (text == kThreshold) {
        provider->setWindowRefreshThreshold(view->getWidget(), thresholdOf(number));
        return true;
    }
    if (text == kRefreshMode) {
        int mode = modeOf(number);
        // A refused mode leaves the provider untouched.
        if (mode < 0)
            argumentError(context, "Not a valid mode", exception);
        else
            provider->setRefreshMode(view->getWidget(), mode);
        return true;
    }
    // The engine now handles the name itself: an unknown one becomes an ordinary property, and a
    // mode constant keeps its value because it is read-only.
    return false;
}

const char* const JSClassPruvetDevice::CLASS_NAME =
    "http://pruvet.vexo33.com/ns/services/PruvetDevice";

JSClassPruvetDevice::JSClassPruvetDevice(std::shared_ptr<JSClass> screenClass)
    : JSClassGeneric(CLASS_NAME, kDeviceHooks), screenClass_(std::move(screenClass)) {}

// Runs for each new device object. A failure to set the property becomes a C++ runtime_error,
// whereas a null exception passes through without effect.
void JSClassPruvetDevice::onNewInstance(JSContextRef context, JSObjectRef object) {
    JSObjectRef screen = screenClass_->newInstance(context);
    JSValueRef exception = nullptr;
    setPropertyHelper(context, object, "zIza", screen, kReadOnlyKept, &exception);
    throwRuntimeErrorForJSException("set new device zIza", context, exception);
}

// The returned device class is the lasting owner of the screen class. Keep it for as long as
// scripts use the objects, since an object whose wrapper is destroyed no longer reaches its hooks.
std::shared_ptr<JSClassPruvetDevice> createDeviceClassForWindow(
    std::shared_ptr<ZIzaViewModeProvider> provider, std::shared_ptr<WebKitWebView> webView) {
    auto screen = std::make_shared<JSClassPruvetZIzaScreen>(provider, webView);
    return std::make_shared<JSClassPruvetDevice>(screen);
}

}  // namespace quorin::qwa::jscore
