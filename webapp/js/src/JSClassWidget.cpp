// The widget object: metadata set on each new instance, preferences from the window, and the
// view's size computed on every read.
#include "webappjs/JSClassWidget.h"

#include "webappjs/JSErrors.h"
#include "webapputil/QwaLog.h"

namespace quorin::qwa::jscore {

namespace {

constexpr unsigned kWidgetHooks = JSClassGeneric::kGetProperty | JSClassGeneric::kHasProperty |
                                  JSClassGeneric::kGetPropertyNames;  // 140
constexpr unsigned kMetadataAttributes =
    kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete;  // 10

std::string textOf(const char* text) {
    return text != nullptr ? text : "";
}

}  // namespace

const char* const JSClassWidget::CLASS_NAME = "http://www.w3.org/TR/widgets-apis/";

JSValueRef JSPropertyHelperWidgetWidthAndHeight::getValue(JSContextRef context, JSObjectRef,
                                                          JSValueRef*) const {
    std::shared_ptr<WebKitWebView> view = webView_.lock();
    GtkWidget* widget = view ? view->getWidget() : nullptr;
    if (widget == nullptr) return JSValueMakeNumber(context, 0);
    GtkRequisition requisition{0, 0};
    gtk_widget_size_request(widget, &requisition);
    bool wantsWidth = *this == std::string("width");
    return JSValueMakeNumber(context, wantsWidth ? requisition.width : requisition.height);
}

JSClassWidget::JSClassWidget()
    : JSClassGeneric(JSClassDefInitializer(CLASS_NAME), kWidgetHooks),
      d_(std::make_unique<JSClassWidgetPrivate>()) {}

void JSClassWidget::setAuthor(const char* text) {
    d_->author = textOf(text);
}
void JSClassWidget::setDescription(const char* text) {
    d_->description = textOf(text);
}
void JSClassWidget::setName(const char* text) {
    d_->name = textOf(text);
}
void JSClassWidget::setShortName(const char* text) {
    d_->shortName = textOf(text);
}
void JSClassWidget::setVersion(const char* text) {
    d_->version = textOf(text);
}
void JSClassWidget::setId(const char* text) {
    d_->id = textOf(text);
}
void JSClassWidget::setAuthorEmail(const char* text) {
    d_->authorEmail = textOf(text);
}
void JSClassWidget::setAuthorHref(const char* text) {
    d_->authorHref = textOf(text);
}

void JSClassWidget::setWebView(std::shared_ptr<WebKitWebView> view) {
    d_->width.setWebView(view);
    d_->height.setWebView(view);
}

JSValueRef JSClassWidget::getStorage(JSContextRef context) {
    JSValueRef exception = nullptr;
    JSValueRef storage = JSObjectGetProperty(context, JSContextGetGlobalObject(context),
                                             fromString("preferences").get(), &exception);
    if (exception == nullptr) return storage;
    std::string text;
    toString(context, exception, text, false);
    QWA_LOG_W("JSClassWidget.getStorage",
              "error=%s failed to obtain a reference to the \"preferences\" object", text.c_str());
    return nullptr;
}

void JSClassWidget::onNewInstance(JSContextRef context, JSObjectRef object) {
    const std::pair<const char*, const std::string*> metadata[] = {
        {"author", &d_->author},           {"description", &d_->description}, {"name", &d_->name},
        {"shortName", &d_->shortName},     {"version", &d_->version},         {"id", &d_->id},
        {"authorEmail", &d_->authorEmail}, {"authorHref", &d_->authorHref}};
    for (const auto& [name, value] : metadata) {
        JSValueRef exception = nullptr;
        setPropertyHelper(context, object, name, value->c_str(), kMetadataAttributes, &exception);
        throwRuntimeErrorForJSException((std::string("set new Widget ") + name).c_str(), context,
                                        exception);
    }
    JSValueRef storage = getStorage(context);
    if (storage == nullptr) {
        QWA_LOG_E("qwa_error_jscore_widget_nostorage",
                  "Failed to obtain a storage interface. Cannot provide the preference API.");
        return;
    }
    JSValueRef exception = nullptr;
    setPropertyHelper(context, object, "preferences", storage, kMetadataAttributes, &exception);
    if (exception != nullptr) {
        std::string text;
        toString(context, exception, text, false);
        QWA_LOG_E("qwa_error_jscore_widget_preferences_property",
                  "error=%s Failed to set the \"preferences\" property of the Widget API.",
                  text.c_str());
    }
}

JSValueRef JSClassWidget::onGetProperty(JSContextRef context, JSObjectRef object, JSStringRef name,
                                        JSValueRef* exception) {
    if (d_->width == name) return d_->width.getValue(context, object, exception);
    if (d_->height == name) return d_->height.getValue(context, object, exception);
    return nullptr;
}

bool JSClassWidget::onHasProperty(JSContextRef, JSObjectRef, JSStringRef name) {
    return d_->width == name || d_->height == name;
}

void JSClassWidget::onGetPropertyNames(JSContextRef, JSObjectRef,
                                       JSPropertyNameAccumulatorRef names) {
    d_->width.appendToNameAccumulator(names);
    d_->height.appendToNameAccumulator(names);
}

std::shared_ptr<JSClassWidget> createWidgetClassFromConfig(const tamarelo::config::Config* config,
                                                           std::shared_ptr<WebKitWebView> view) {
    auto widget = std::make_shared<JSClassWidget>();
    if (config == nullptr) throw std::invalid_argument("config cannot be NULL");
    widget->setId(config->getId().c_str());
    widget->setName(config->getName().c_str());
    widget->setShortName(config->getShortName().c_str());
    widget->setDescription(config->getDescription().c_str());
    widget->setVersion(config->getVersion().c_str());
    if (config->getAuthor().hasValue()) {
        const auto& author = config->getAuthor().get();
        widget->setAuthor(author.name.c_str());
        widget->setAuthorEmail(author.email.c_str());
        widget->setAuthorHref(author.href.c_str());
    }
    widget->setWebView(view);
    return widget;
}

}  // namespace quorin::qwa::jscore
