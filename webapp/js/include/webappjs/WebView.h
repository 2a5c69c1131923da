// The web view as the framework sees it: a small interface of ours over the browser engine
// that the runtime implements (main frame, its global script context, the back/forward list
// and its history entries with their sequence and document numbers and page state).
#pragma once

#include <JavaScriptCore/JavaScript.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <vector>

namespace quorin::qwa::engine {

// One entry of a web view's back/forward history.
class HistoryEntry {
  public:
    virtual ~HistoryEntry() = default;
    virtual int64_t getSequenceNumber() const = 0;
    virtual int64_t getDocumentNumber() const = 0;
    virtual const char* getUri() const = 0;
    virtual const char* getTitle() const = 0;
    // Null when the entry has no alternate title.
    virtual const char* getAlternateTitle() const = 0;
    // The page state serialised in the given script context; null when there is none. A
    // script exception is stored in *exception. The engine keeps the text.
    virtual const char* getState(JSContextRef context, JSValueRef* exception) const = 0;
};

class BackForwardList {
  public:
    virtual ~BackForwardList() = default;
    virtual int getForwardLength() const = 0;
    virtual int getBackLength() const = 0;
    virtual std::vector<HistoryEntry*> getForwardListWithLimit(int limit) const = 0;
    virtual std::vector<HistoryEntry*> getBackListWithLimit(int limit) const = 0;
    virtual HistoryEntry* getCurrentItem() const = 0;
};

class WebFrame {
  public:
    virtual ~WebFrame() = default;
    virtual JSGlobalContextRef getGlobalContext() const = 0;
};

class WebView {
  public:
    virtual ~WebView() = default;
    virtual WebFrame* getMainFrame() const = 0;
    virtual BackForwardList* getBackForwardList() const = 0;
    // The view's GTK widget.
    virtual GtkWidget* getWidget() const = 0;
};

}  // namespace quorin::qwa::engine

using WebKitWebView = quorin::qwa::engine::WebView;
using WebKitWebHistoryItem = quorin::qwa::engine::HistoryEntry;
