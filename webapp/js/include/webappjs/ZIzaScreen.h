// The device object and its e-ink screen object: refresh mode and window refresh threshold,
// forwarded to the runtime's view-mode provider with the web view's widget.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "webappjs/JSClass.h"
#include "webappjs/WebView.h"
#include "webapputil/NotCopyable.h"

namespace quorin::qwa {

// The runtime's control of the screen's refresh behaviour for a view.
class ZIzaViewModeProvider {
  public:
    virtual ~ZIzaViewModeProvider() = default;
    // The setters act for a given widget, while the getters take none and so cannot answer for a
    // particular view.
    virtual void setWindowRefreshThreshold(GtkWidget* widget, unsigned threshold) = 0;
    virtual unsigned getWindowRefreshThreshold() = 0;
    virtual unsigned getRefreshMode() = 0;
    virtual void setRefreshMode(GtkWidget* widget, int mode) = 0;
};

}  // namespace quorin::qwa

namespace quorin::qwa::jscore {

// Holds both the view and the provider weakly, so script objects prolong neither. Each use has to
// lock the pointer and allow for an empty result.
class JSClassPruvetZIzaScreen : public JSClassGeneric, tamarelo::util::NotCopyable {
  public:
    JSClassPruvetZIzaScreen(std::shared_ptr<ZIzaViewModeProvider> provider,
                            std::shared_ptr<WebKitWebView> webView);
    // Has the signature of JavaScriptCore's property getter callback. Being static it has no
    // instance of its own and must find one through the object argument.
    static JSValueRef getPropertyValue(JSContextRef context, JSObjectRef object, JSStringRef name,
                                       JSValueRef* exception);

  protected:
    bool onHasProperty(JSContextRef context, JSObjectRef object, JSStringRef name) override;
    JSValueRef onGetProperty(JSContextRef context, JSObjectRef object, JSStringRef name,
                             JSValueRef* exception) override;
    // To JavaScriptCore, true means the assignment was dealt with here; false lets the engine
    // carry on with its default handling of the set.
    bool onSetProperty(JSContextRef context, JSObjectRef object, JSStringRef name, JSValueRef value,
                       JSValueRef* exception) override;

  private:
    std::weak_ptr<WebKitWebView> webView_;
    std::weak_ptr<ZIzaViewModeProvider> viewModeProvider_;
};

class JSClassPruvetDevice : public JSClassGeneric, tamarelo::util::NotCopyable {
  public:
    static const char* const CLASS_NAME;
    explicit JSClassPruvetDevice(std::shared_ptr<JSClass> screenClass);

  protected:
    void onNewInstance(JSContextRef context, JSObjectRef object) override;

  private:
    // Shared ownership keeps the screen class alive as long as the device class, even after its
    // creator lets go.
    std::shared_ptr<JSClass> screenClass_;
};

// The caller must keep the provider and view alive elsewhere, because the screen class refers to
// them weakly. A provider created just for this call would be gone soon after it.
std::shared_ptr<JSClassPruvetDevice> createDeviceClassForWindow(
    std::shared_ptr<ZIzaViewModeProvider> provider, std::shared_ptr<WebKitWebView> webView);

}  // namespace quorin::qwa::jscore
