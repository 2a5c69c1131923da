// State providers: the interface the runtime holds, the GTK provider that captures the web
// view's history, and the saving provider that stores and loads states in the state tree.
#pragma once

#include <memory>
#include <string>

#include "webappjs/WebView.h"
#include "webappstate/ExecutionContextState.h"

namespace quorin::qwa::contextState {

// Captures a web view's history as an execution state, and saves and loads such states. The
// abstract interface names these operations; the GTK layer overrides the capturing ones and leaves
// creating, saving and loading a state to its subclass, TirroExecutionContextStateProvider. For a
// capture, HistoryListAccumulator brings together the mutable state to fill and the factory that
// converts a WebKit history item. The view and the factory are replaceable members of the
// provider, so what a capture works with depends on the setters and resets called before it.
class ExecutionContextStateProvider {
  public:
    virtual ~ExecutionContextStateProvider() = default;
    virtual std::shared_ptr<ExecutionContextState> getCurrentState(unsigned int flags) const = 0;
    virtual bool persistState(std::shared_ptr<ExecutionContextState> state) const = 0;
    virtual std::shared_ptr<ExecutionContextState> persistCurrentState(
        unsigned int flags) const = 0;
    virtual std::shared_ptr<ExecutionContextState> loadState(const char* stateId) = 0;
};

class GtkExecutionContextStateProvider : public ExecutionContextStateProvider {
  public:
    class HistoryItemFromWebKitHistoryFactory {
      public:
        virtual ~HistoryItemFromWebKitHistoryFactory() = default;
        virtual HistoryItem toHistoryItem(WebKitWebHistoryItem* item) const = 0;
    };

    explicit GtkExecutionContextStateProvider(const char* appId);
    GtkExecutionContextStateProvider(const char* appId, std::shared_ptr<WebKitWebView> webView);

    const char* getAppId() const { return appId_.c_str(); }
    std::shared_ptr<WebKitWebView> getWebView() const { return webView_; }
    void setWebView(std::shared_ptr<WebKitWebView> webView) { webView_ = std::move(webView); }
    // Drops only this provider's reference; the view lives on while another owner holds one. Until
    // setWebView is called again, getWebView returns an empty pointer.
    void resetWebView() { webView_.reset(); }
    void setHistoryItemFactory(std::shared_ptr<HistoryItemFromWebKitHistoryFactory> factory) {
        factory_ = std::move(factory);
    }
    void resetHistoryItemFactory() { factory_.reset(); }

    std::shared_ptr<ExecutionContextState> getCurrentState(unsigned int flags) const override;
    std::shared_ptr<ExecutionContextState> persistCurrentState(unsigned int flags) const override;
    // Lets a subclass choose the concrete state class. The result is mutable so that it can be
    // filled, while getCurrentState hands it out through the read-only interface.
    virtual std::shared_ptr<MutableExecutionContextState> newMutableExecutionContextState()
        const = 0;

  private:
    std::string appId_;
    std::shared_ptr<WebKitWebView> webView_;
    std::shared_ptr<HistoryItemFromWebKitHistoryFactory> factory_;
};

class DefaultHistoryItemFromWebKitHistoryFactory
    : public GtkExecutionContextStateProvider::HistoryItemFromWebKitHistoryFactory {
  public:
    // The context is stored as a bare pointer and not retained, so it must stay alive for as long
    // as this factory is used.
    explicit DefaultHistoryItemFromWebKitHistoryFactory(JSContextRef context) : context_(context) {}
    HistoryItem toHistoryItem(WebKitWebHistoryItem* item) const override;

  private:
    JSContextRef context_;
};

// Neither pointer is owned, so the state and the factory must outlive the accumulator. Copies of
// it point at the same state.
class HistoryListAccumulator {
  public:
    HistoryListAccumulator(
        MutableExecutionContextState* state,
        const GtkExecutionContextStateProvider::HistoryItemFromWebKitHistoryFactory* factory)
        : state_(state), factory_(factory) {}
    void operator()(WebKitWebHistoryItem* item, bool isCurrent);
    // Static with two untyped pointers so that it fits GLib's GFunc, as g_list_foreach takes; the
    // second is the caller's own data.
    static void gtkFunctionAdapter(void* data, void* userData);

  private:
    MutableExecutionContextState* state_;
    const GtkExecutionContextStateProvider::HistoryItemFromWebKitHistoryFactory* factory_;
};

// Takes references, so the caller must hold a view and a factory before calling, although the
// provider's own pointers to them can be empty.
void serializeWebViewHistory(
    MutableExecutionContextState& state, WebKitWebView& webView,
    GtkExecutionContextStateProvider::HistoryItemFromWebKitHistoryFactory& factory);

class TirroExecutionContextStateProvider : public GtkExecutionContextStateProvider {
  public:
    static const unsigned int maxStateDataBytes;
    static const char* const stateFileRootFolder;

    using GtkExecutionContextStateProvider::GtkExecutionContextStateProvider;

    std::shared_ptr<MutableExecutionContextState> newMutableExecutionContextState() const override;
    bool persistState(std::shared_ptr<ExecutionContextState> state) const override;
    std::shared_ptr<ExecutionContextState> loadState(const char* stateId) override;
};

// The root folder and the cancellable are parameters here, so a load through this function is not
// tied to a provider object.
std::shared_ptr<ExecutionContextState> loadStateInternal(const char* appId, const char* stateId,
                                                         const char* rootFolderUri,
                                                         GCancellable* cancellable);

}  // namespace quorin::qwa::contextState
