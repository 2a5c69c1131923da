// Capturing a web view's back/forward history into a new state.
#include <cstring>

#include "webappjs/JSErrors.h"
#include "webappstate/StateProvider.h"
#include "webapputil/QwaLog.h"

namespace quorin::qwa::contextState {

namespace {
const char* const kHistoryEvent = "serializeWebViewHistory";
}

GtkExecutionContextStateProvider::GtkExecutionContextStateProvider(const char* appId) {
    if (appId == nullptr) throw std::invalid_argument("null appId passed into constructor.");
    appId_ = appId;
}

GtkExecutionContextStateProvider::GtkExecutionContextStateProvider(
    const char* appId, std::shared_ptr<WebKitWebView> webView)
    : GtkExecutionContextStateProvider(appId) {
    if (!webView) throw std::invalid_argument("null webview reference passed into constructor.");
    webView_ = std::move(webView);
}

std::shared_ptr<ExecutionContextState> GtkExecutionContextStateProvider::getCurrentState(
    unsigned int flags) const {
    std::shared_ptr<MutableExecutionContextState> state = newMutableExecutionContextState();
    if ((flags & 1u) == 0) return state;
    if (!webView_) {
        QWA_LOG_W("GtkExecutionContextState.getCurrentState",
                  "Cannot serialize browser history state because there was no WebView "
                  "available.");
        return state;
    }
    engine::WebFrame* frame = webView_->getMainFrame();
    if (frame == nullptr)
        throw std::runtime_error("No frame in webview. Cannot capture state without a web frame.");
    JSGlobalContextRef context = frame->getGlobalContext();
    if (context == nullptr)
        throw std::runtime_error(
            "No global js context in main frame. Cannot capture state without a javascript "
            "context.");
    if (factory_) {
        serializeWebViewHistory(*state, *webView_, *factory_);
    } else {
        DefaultHistoryItemFromWebKitHistoryFactory fallback(context);
        serializeWebViewHistory(*state, *webView_, fallback);
    }
    return state;
}

std::shared_ptr<ExecutionContextState> GtkExecutionContextStateProvider::persistCurrentState(
    unsigned int flags) const {
    std::shared_ptr<ExecutionContextState> state = getCurrentState(flags);
    if (state->getHistoryCurrentItemId() != HistoryItem::badId && persistState(state)) return state;
    return nullptr;
}

HistoryItem DefaultHistoryItemFromWebKitHistoryFactory::toHistoryItem(
    WebKitWebHistoryItem* item) const {
    if (item == nullptr)
        throw std::invalid_argument("NULL item acted upon by AppendItemToHistoryListAction.");
    int64_t id = item->getSequenceNumber();
    const char* uri = item->getUri();
    const char* title = item->getAlternateTitle();
    if (title == nullptr) title = item->getTitle();
    int64_t pageId = item->getDocumentNumber();
    JSValueRef exception = nullptr;
    const char* state = item->getState(context_, &exception);
    jscore::throwRuntimeErrorForJSException("js exception when trying to serialize some state",
                                            context_, exception);
    if (state != nullptr && state[0] != '\0' && std::strcmp(state, "null") != 0) {
        QWA_LOG_D("toHistoryItem", "state=%s : found serialized history state.", state);
        return HistoryItem(id, pageId, uri, title, state);
    }
    return HistoryItem(id, pageId, uri, title);
}

void HistoryListAccumulator::operator()(WebKitWebHistoryItem* item, bool isCurrent) {
    if (item == nullptr)
        throw std::invalid_argument("NULL item acted upon by HistoryListAccumulator.");
    HistoryItem built = factory_->toHistoryItem(item);
    if (isCurrent)
        state_->pushBackCurrentItem(built);
    else
        state_->pushBackItem(built);
}

void HistoryListAccumulator::gtkFunctionAdapter(void* data, void* userData) {
    if (userData == nullptr) return;
    (*static_cast<HistoryListAccumulator*>(userData))(static_cast<WebKitWebHistoryItem*>(data),
                                                      false);
}

void serializeWebViewHistory(
    MutableExecutionContextState& state, WebKitWebView& webView,
    GtkExecutionContextStateProvider::HistoryItemFromWebKitHistoryFactory& factory) {
    QWA_LOG_D(kHistoryEvent, "- serializing webview history.");
    engine::BackForwardList* list = webView.getBackForwardList();
    if (list == nullptr) throw std::runtime_error("Failed to obtain the history for this webview.");
    HistoryListAccumulator accumulator(&state, &factory);

    int forward = list->getForwardLength();
    if (forward >= 1) {
        QWA_LOG_D(kHistoryEvent, " - serializing %d forward history items.", forward);
        for (WebKitWebHistoryItem* item : list->getForwardListWithLimit(forward))
            HistoryListAccumulator::gtkFunctionAdapter(item, &accumulator);
    } else {
        QWA_LOG_D(kHistoryEvent, " - no forward history to serialize. (%d)", forward);
    }
    if (WebKitWebHistoryItem* current = list->getCurrentItem()) accumulator(current, true);
    int back = list->getBackLength();
    if (back >= 1) {
        QWA_LOG_D(kHistoryEvent, "- serializing %d back history items.", back);
        for (WebKitWebHistoryItem* item : list->getBackListWithLimit(back))
            HistoryListAccumulator::gtkFunctionAdapter(item, &accumulator);
    } else {
        QWA_LOG_D(kHistoryEvent, " - no back history to serialize.");
    }
}

}  // namespace quorin::qwa::contextState
