// The framework's web view over the page host: the view's widget, its history read from the
// page host, and the event-making "document" of its main frame's global context.
#include "pagewebview/PageWebView.h"

#include <cjson/cJSON.h>
#include <pagehost.h>

#include "page_values.h"

#include <map>
#include <string>

namespace pagewebview {

namespace {

using quorin::qwa::engine::HistoryEntry;

// A history item of the page host, with the page state it last had as the current item (the
// engine keeps the state of the current item only).
class Entry final : public HistoryEntry {
  public:
    explicit Entry(int64_t number) : number_(number) {}
    // Runs on every refresh that lists this item, so an entry follows its page. cJSON returns null
    // for a missing or non-string field, which is stored here as an empty string, so getUri and
    // getTitle never return null.
    void update(const cJSON* item) {
        const char* uri = cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(item, "uri"));
        const char* title = cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(item, "title"));
        const cJSON* document = cJSON_GetObjectItemCaseSensitive(item, "document");
        uri_ = uri ? uri : "";
        title_ = title ? title : "";
        // Without a numeric "document" the earlier value stays, 0 for a new entry. cJSON holds
        // numbers as doubles, so values are exact only up to 2^53.
        if (cJSON_IsNumber(document)) document_ = static_cast<int64_t>(document->valuedouble);
    }
    // The page's state as JSON text (null: none), or the message of the exception that
    // serialising it raised.
    void setState(const char* state, const char* error) {
        // The flags keep null apart from an empty text, which the strings alone cannot do.
        hasState_ = state != nullptr;
        state_ = state ? state : "";
        hasError_ = error != nullptr;
        error_ = error ? error : "";
    }
    int64_t getSequenceNumber() const override { return number_; }
    int64_t getDocumentNumber() const override { return document_; }
    const char* getUri() const override { return uri_.c_str(); }
    const char* getTitle() const override { return title_.c_str(); }
    const char* getAlternateTitle() const override { return nullptr; }
    // A stored error wins over a state. Null therefore means either no state or a failed one, and
    // only the exception tells them apart, so a caller passing no exception pointer cannot
    // distinguish the two. The returned text belongs to the entry and lasts until the next
    // setState.
    const char* getState(JSContextRef context, JSValueRef* exception) const override {
        if (hasError_) {
            if (context && exception) *exception = pagechan::makeError(context, error_.c_str());
            return nullptr;
        }
        return hasState_ ? state_.c_str() : nullptr;
    }

  private:
    int64_t number_;
    int64_t document_ = 0;
    std::string uri_;
    std::string title_;
    std::string state_;
    bool hasState_ = false;
    std::string error_;
    bool hasError_ = false;
};

// event.initEvent(type, canBubble, cancelable): kept on the event until it is dispatched.
JSValueRef initEvent(JSContextRef context, JSObjectRef, JSObjectRef self, size_t count,
                     const JSValueRef arguments[], JSValueRef*) {
    // Only the arguments given are written. With initEvent("x") alone, "bubbles" and "cancelable"
    // stay unset on the event.
    if (self && count >= 1) pagechan::setPropertyOf(context, self, "type", arguments[0]);
    if (self && count >= 2)
        pagechan::setPropertyOf(
            context, self, "bubbles",
            JSValueMakeBoolean(context, JSValueToBoolean(context, arguments[1])));
    if (self && count >= 3)
        pagechan::setPropertyOf(
            context, self, "cancelable",
            JSValueMakeBoolean(context, JSValueToBoolean(context, arguments[2])));
    return JSValueMakeUndefined(context);
}

// document.createEvent(interface): an event to initialise and dispatch on the window.
JSValueRef createEvent(JSContextRef context, JSObjectRef, JSObjectRef, size_t count,
                       const JSValueRef arguments[], JSValueRef*) {
    // A plain object, not a DOM event: it only carries the properties that dispatchToPage reads
    // back by the same names, so the names must match in both places.
    JSObjectRef event = JSObjectMake(context, nullptr, nullptr);
    pagechan::setPropertyOf(context, event, "interface",
                            count >= 1 ? arguments[0] : JSValueMakeUndefined(context));
    JSStringRef name = JSStringCreateWithUTF8CString("initEvent");
    pagechan::setPropertyOf(context, event, "initEvent",
                            JSObjectMakeFunctionWithCallback(context, name, initEvent));
    JSStringRelease(name);
    return event;
}

}  // namespace

struct PageWebView::Impl {
    GtkWidget* widget = nullptr;
    std::function<void(JSGlobalContextRef)> cleared;
    // Owns the entries, keyed by item number. Nothing is erased from it, so the raw pointers in
    // the lists below, and those handed to callers, stay valid as long as the view.
    std::map<int64_t, std::unique_ptr<Entry>> entries;
    std::vector<HistoryEntry*> back;
    std::vector<HistoryEntry*> forward;
    HistoryEntry* current = nullptr;

    HistoryEntry* entryOf(const cJSON* item);
    std::vector<HistoryEntry*> entriesOf(const cJSON* items);
    void refresh();
};

// The same number yields the same object at each refresh. If item 7 is current now and in the back
// list later, it is still one Entry and keeps the state it had while current. A null item or one
// without a number gives null and creates nothing.
HistoryEntry* PageWebView::Impl::entryOf(const cJSON* item) {
    const cJSON* number = cJSON_GetObjectItemCaseSensitive(item, "number");
    if (!cJSON_IsNumber(number)) return nullptr;
    auto key = static_cast<int64_t>(number->valuedouble);
    auto& entry = entries[key];
    if (!entry) entry = std::make_unique<Entry>(key);
    entry->update(item);
    return entry.get();
}

std::vector<HistoryEntry*> PageWebView::Impl::entriesOf(const cJSON* items) {
    std::vector<HistoryEntry*> out;
    const cJSON* item = nullptr;
    // A null list runs the loop zero times, so a missing "back" or "forward" becomes an empty
    // vector.
    cJSON_ArrayForEach(item, items) {
        if (HistoryEntry* e = entryOf(item)) out.push_back(e);
    }
    return out;
}

// Rebuilds both lists and the current item from the page host's JSON. If no text comes or it does
// not parse, json is null, the cJSON lookups pass that null on, and the result is empty lists and
// no current item, while the known entries remain.
void PageWebView::Impl::refresh() {
    char* text = pagehost_history(widget);
    cJSON* json = text ? cJSON_Parse(text) : nullptr;
    // The parsed tree has its own copies, so the text can go before the tree is read.
    g_free(text);
    back = entriesOf(cJSON_GetObjectItemCaseSensitive(json, "back"));
    forward = entriesOf(cJSON_GetObjectItemCaseSensitive(json, "forward"));
    const cJSON* currentItem = cJSON_GetObjectItemCaseSensitive(json, "current");
    current = entryOf(currentItem);
    // The downcast holds because entryOf hands out nothing but Entry objects. Only the current
    // item gets its state set; the others keep what they had.
    if (auto* e = static_cast<Entry*>(current))
        e->setState(
            cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(currentItem, "state")),
            cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(currentItem, "stateError")));
    // Must come after the last read of the tree; the entries have copied their strings by then.
    cJSON_Delete(json);
}

namespace {

// The nearest entries, at most limit of them (all with a negative limit).
std::vector<HistoryEntry*> firstOf(std::vector<HistoryEntry*> entries, int limit) {
    // Cuts from the end, so the front of the list survives: five entries with limit 2 leave the
    // first two, limit 0 leaves none, limit 10 leaves all five. The parameter is a copy, so the
    // view's own list is not shortened.
    if (limit >= 0 && entries.size() > static_cast<size_t>(limit))
        entries.resize(static_cast<size_t>(limit));
    return entries;
}

// window.dispatchEvent(event) of the main frame: the event goes to the page's window.
JSValueRef dispatchToPage(JSContextRef context, JSObjectRef function, JSObjectRef, size_t count,
                          const JSValueRef arguments[], JSValueRef*) {
    // The widget was attached to the function object by mainFrameCleared.
    auto* widget = static_cast<GtkWidget*>(JSObjectGetPrivate(function));
    JSObjectRef event = count >= 1 && JSValueIsObject(context, arguments[0])
                            ? JSValueToObject(context, arguments[0], nullptr)
                            : nullptr;
    if (!widget || !event) return JSValueMakeBoolean(context, false);
    std::string iface =
        pagechan::stringOf(context, pagechan::propertyOf(context, event, "interface"));
    std::string type = pagechan::stringOf(context, pagechan::propertyOf(context, event, "type"));
    // Just these four values cross to the page host; other properties a script put on the event
    // stay behind.
    int sent = pagehost_dispatch_event(
        widget, iface.c_str(), type.c_str(),
        JSValueToBoolean(context, pagechan::propertyOf(context, event, "bubbles")),
        JSValueToBoolean(context, pagechan::propertyOf(context, event, "cancelable")));
    return JSValueMakeBoolean(context, sent != 0);
}

// A function made with JSObjectMakeFunctionWithCallback has no private data, so a callable class
// is needed to carry the widget. It is created once, on first use, and shared by all contexts.
JSClassRef dispatcherClass() {
    static JSClassRef cls = [] {
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "PageEventDispatcher";
        definition.callAsFunction = dispatchToPage;
        return JSClassCreate(&definition);
    }();
    return cls;
}

// The main frame's fresh global context: "document.createEvent" and "dispatchEvent", not
// enumerable, so the page itself never gets them.
void mainFrameCleared(GtkWidget* view, JSGlobalContextRef context, void* data) {
    JSObjectRef global = JSContextGetGlobalObject(context);
    constexpr JSPropertyAttributes hidden = kJSPropertyAttributeDontEnum;
    JSObjectRef document = JSObjectMake(context, nullptr, nullptr);
    JSStringRef name = JSStringCreateWithUTF8CString("createEvent");
    pagechan::setPropertyOf(context, document, "createEvent",
                            JSObjectMakeFunctionWithCallback(context, name, createEvent));
    JSStringRelease(name);
    pagechan::setPropertyOf(context, global, "document", document, hidden);
    pagechan::setPropertyOf(context, global, "dispatchEvent",
                            JSObjectMake(context, dispatcherClass(), view), hidden);
    // Runs last, so the handler finds "document" and "dispatchEvent" already in place. It is empty
    // until setWindowObjectClearedHandler is called, hence the check.
    auto* cleared = static_cast<std::function<void(JSGlobalContextRef)>*>(data);
    if (*cleared) (*cleared)(context);
}

}  // namespace

PageWebView::PageWebView() : d_(std::make_unique<Impl>()) {
    // The page host keeps the address of the handler, not a copy, so a handler set later is picked
    // up. The address is stable because Impl lives on the heap.
    d_->widget = pagehost_new(mainFrameCleared, &d_->cleared);
    // An application goes online as its configuration's access requests grant.
    pagehost_set_network(d_->widget, 1);
    // Takes a reference of the view's own, so removing the widget from a container does not free
    // it.
    g_object_ref_sink(d_->widget);
}

PageWebView::~PageWebView() {
    // Destroying detaches the widget from its container, then the constructor's reference is
    // dropped. Both happen before d_ is released, so the handler outlives the destruction.
    gtk_widget_destroy(d_->widget);
    g_object_unref(d_->widget);
}

void PageWebView::setDataFolder(const char* folder) {
    pagehost_set_data_folder(folder);
}

bool PageWebView::load(const char* path) {
    return pagehost_load_uri(d_->widget, path) == 1;
}

void PageWebView::setWindowObjectClearedHandler(std::function<void(JSGlobalContextRef)> handler) {
    // Takes effect at the next page load; it is not called for a context that already exists.
    d_->cleared = std::move(handler);
}

bool PageWebView::loaded() const {
    return pagehost_is_loaded(d_->widget) == 1;
}

quorin::qwa::engine::WebFrame* PageWebView::getMainFrame() const {
    // The view is its own main frame and history list, so the caller must not delete the result.
    // The cast is needed because the interface returns a mutable pointer from a const method.
    return const_cast<PageWebView*>(this);
}

quorin::qwa::engine::BackForwardList* PageWebView::getBackForwardList() const {
    return const_cast<PageWebView*>(this);
}

GtkWidget* PageWebView::getWidget() const {
    return d_->widget;
}

JSGlobalContextRef PageWebView::getGlobalContext() const {
    return pagehost_get_context(d_->widget);
}

int PageWebView::getForwardLength() const {
    // The history is fetched anew at each call, so a length and a list asked for separately can
    // differ if the page navigates in between.
    d_->refresh();
    return static_cast<int>(d_->forward.size());
}

int PageWebView::getBackLength() const {
    d_->refresh();
    return static_cast<int>(d_->back.size());
}

std::vector<HistoryEntry*> PageWebView::getForwardListWithLimit(int limit) const {
    d_->refresh();
    return firstOf(d_->forward, limit);
}

std::vector<HistoryEntry*> PageWebView::getBackListWithLimit(int limit) const {
    d_->refresh();
    return firstOf(d_->back, limit);
}

HistoryEntry* PageWebView::getCurrentItem() const {
    // Null when the page host reports no current item. A later refresh rewrites the returned entry
    // in place, so text pointers taken from it should not be kept.
    d_->refresh();
    return d_->current;
}

}  // namespace pagewebview
