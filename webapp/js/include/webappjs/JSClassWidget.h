// The W3C widget object of a web application: its configuration's metadata, its preferences
// and the current size of its view.
#pragma once

#include <memory>
#include <string>

#include "webappconfig/Config.h"
#include "webappjs/JSClass.h"
#include "webappjs/JSValueUtil.h"
#include "webapputil/NotCopyable.h"

namespace quorin::qwa::jscore {

// "width" or "height" of the view's size request; 0 once the view is gone.
class JSPropertyHelperWidgetWidthAndHeight : public JSDynamicPropertyHelper {
  public:
    explicit JSPropertyHelperWidgetWidthAndHeight(const char* name)
        : JSDynamicPropertyHelper(name) {}
    // Only a weak reference is kept, so neither the helper nor a script holding the widget object
    // prolongs the view's life; the shared pointer passed in is given up on return.
    void setWebView(std::shared_ptr<WebKitWebView> view) { webView_ = view; }
    JSValueRef getValue(JSContextRef context, JSObjectRef object,
                        JSValueRef* exception) const override;

  private:
    std::weak_ptr<WebKitWebView> webView_;
};

// The text fields start as empty strings, so one whose setter was never called is empty rather
// than null.
struct JSClassWidgetPrivate {
    std::string author;
    std::string description;
    std::string name;
    std::string shortName;
    std::string version;
    std::string id;
    std::string authorEmail;
    std::string authorHref;
    // Both sizes use the same helper class, and the name given here is the only thing that tells
    // the two apart. Each has its own weak reference, so a view given to one is not known to the
    // other.
    JSPropertyHelperWidgetWidthAndHeight width{"width"};
    JSPropertyHelperWidgetWidthAndHeight height{"height"};
};

class JSClassWidget : public JSClassGeneric, tamarelo::util::NotCopyable {
  public:
    static const char* const CLASS_NAME;
    JSClassWidget();

    void setAuthor(const char* text);
    void setDescription(const char* text);
    void setName(const char* text);
    void setShortName(const char* text);
    void setVersion(const char* text);
    void setId(const char* text);
    void setAuthorEmail(const char* text);
    void setAuthorHref(const char* text);
    void setWebView(std::shared_ptr<WebKitWebView> view);
    JSValueRef getStorage(JSContextRef context);

  protected:
    void onNewInstance(JSContextRef context, JSObjectRef object) override;
    // In JavaScriptCore a null result means "not handled here": the engine goes on to static
    // properties, parent classes and the prototype chain. The names answered here, in
    // onHasProperty and in onGetPropertyNames should agree, or scripts would list properties they
    // cannot read.
    JSValueRef onGetProperty(JSContextRef context, JSObjectRef object, JSStringRef name,
                             JSValueRef* exception) override;
    bool onHasProperty(JSContextRef context, JSObjectRef object, JSStringRef name) override;
    void onGetPropertyNames(JSContextRef context, JSObjectRef object,
                            JSPropertyNameAccumulatorRef names) override;

  private:
    std::unique_ptr<JSClassWidgetPrivate> d_;
};

// The view's owner must hold its own reference, since the width and height helpers keep only weak
// ones.
std::shared_ptr<JSClassWidget> createWidgetClassFromConfig(const tamarelo::config::Config* config,
                                                           std::shared_ptr<WebKitWebView> view);

}  // namespace quorin::qwa::jscore
