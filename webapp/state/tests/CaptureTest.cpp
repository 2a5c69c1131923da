// History capture from a web view: order of entries, the current entry, page state and errors.
#include <gtest/gtest.h>

#include <deque>

#include "StateTestSupport.h"
#include "jsc_test_support.h"
#include "webappstate/StateProvider.h"

namespace webappstate_test {
namespace {

namespace engine = quorin::qwa::engine;

// A history entry whose answers the test sets field by field. The document number is ten times the
// id, so a capture that mixed up the two numbers would show: entry 3 must give page 30.
struct FakeEntry : engine::HistoryEntry {
    int64_t id;
    std::string uri;
    const char* alternate = nullptr;
    const char* state = nullptr;
    const char* script = nullptr;  // evaluated for the state when set; may throw
    FakeEntry(int64_t id, std::string uri) : id(id), uri(std::move(uri)) {}
    int64_t getSequenceNumber() const override { return id; }
    int64_t getDocumentNumber() const override { return id * 10; }
    const char* getUri() const override { return uri.c_str(); }
    const char* getTitle() const override { return "title"; }
    const char* getAlternateTitle() const override { return alternate; }
    // The script's result is ignored; only what it throws matters, and JavaScriptCore stores that
    // in the exception argument. The state is returned even then, so the caller has to look at the
    // exception and not at the return value.
    const char* getState(JSContextRef context, JSValueRef* exception) const override {
        if (script != nullptr) {
            JSStringRef code = JSStringCreateWithUTF8CString(script);
            JSEvaluateScript(context, code, nullptr, nullptr, 0, exception);
            JSStringRelease(code);
        }
        return state;
    }
};

// One object plays the view, its main frame and its back-forward list, so a test sets up the whole
// history in one place. The two getters cast const away because they are const themselves but must
// return mutable pointers to this object.
struct FakeView : engine::WebView, engine::WebFrame, engine::BackForwardList {
    JSGlobalContextRef context = webappjs_test::newContext();
    // The lists below and the current entry point into this container. A deque keeps those
    // pointers valid when add appends another entry; a vector could move its elements and leave
    // them dangling.
    std::deque<FakeEntry> entries;
    std::vector<engine::HistoryEntry*> back, forward;
    engine::HistoryEntry* current = nullptr;
    ~FakeView() override { JSGlobalContextRelease(context); }
    FakeEntry* add(int64_t id) {
        entries.emplace_back(id, "file:///p" + std::to_string(id));
        return &entries.back();
    }
    engine::WebFrame* getMainFrame() const override { return const_cast<FakeView*>(this); }
    engine::BackForwardList* getBackForwardList() const override {
        return const_cast<FakeView*>(this);
    }
    JSGlobalContextRef getGlobalContext() const override { return context; }
    GtkWidget* getWidget() const override { return nullptr; }
    int getForwardLength() const override { return static_cast<int>(forward.size()); }
    int getBackLength() const override { return static_cast<int>(back.size()); }
    // The limit is ignored here and in the back list, so tests get every entry they put in.
    std::vector<engine::HistoryEntry*> getForwardListWithLimit(int) const override {
        return forward;
    }
    std::vector<engine::HistoryEntry*> getBackListWithLimit(int) const override { return back; }
    engine::HistoryEntry* getCurrentItem() const override { return current; }
};

// Saves nothing to disk: records what it was asked to save.
struct RecordingProvider : TirroExecutionContextStateProvider {
    using TirroExecutionContextStateProvider::TirroExecutionContextStateProvider;
    // Mutable because the overridden persistState is const and still has to count.
    mutable int saved = 0;
    bool persistState(std::shared_ptr<ExecutionContextState>) const override {
        ++saved;
        return true;
    }
};

TEST(HistoryCapture, ForwardCurrentThenBack) {
    auto view = std::make_shared<FakeView>();
    // Entries are indexed in the order they are added, not by id: entries[0] has id 4, entries[1]
    // id 3, entries[2] id 2 and entries[3] id 1. The settings below rely on this.
    view->forward = {view->add(4)};
    view->current = view->add(3);
    view->back = {view->add(2), view->add(1)};
    view->entries[1].state = "{\"k\":1}";
    // The text "null" and an empty text both count as no state, as the checks on items 2 and 3
    // show.
    view->entries[2].state = "null";
    view->entries[3].state = "";
    // An alternate title that is set wins even when it is empty, so item 0 ends up with "" while
    // item 1, which has none, falls back to "title".
    view->entries[0].alternate = "";
    RecordingProvider provider("app", view);
    auto state = provider.getCurrentState(1);
    const auto& items = state->getHistoryItems();
    ASSERT_EQ(4u, items.size());
    EXPECT_EQ((std::vector<int64_t>{4, 3, 2, 1}),
              (std::vector<int64_t>{items[0].id, items[1].id, items[2].id, items[3].id}));
    EXPECT_EQ(3, state->getHistoryCurrentItemId());
    EXPECT_EQ(30, items[1].pageId);
    EXPECT_EQ("", items[0].title);
    EXPECT_EQ("title", items[1].title);
    EXPECT_EQ("{\"k\":1}", items[1].state.get());
    EXPECT_FALSE(items[2].state.hasValue());
    EXPECT_FALSE(items[3].state.hasValue());
    EXPECT_TRUE(provider.persistCurrentState(1));
    EXPECT_FALSE(provider.persistCurrentState(0));
    // Only the call with 1 reached persistState; the call with 0 answered false before that.
    EXPECT_EQ(1, provider.saved);
}

TEST(HistoryCapture, NoCurrentNoViewAndScriptErrors) {
    auto view = std::make_shared<FakeView>();
    // There is an entry to go back to but no current one, and that alone must keep the state from
    // being saved.
    view->back = {view->add(1)};
    RecordingProvider provider("app", view);
    EXPECT_FALSE(provider.persistCurrentState(1));
    provider.resetWebView();
    EXPECT_FALSE(provider.persistCurrentState(1));
    EXPECT_EQ(0, provider.saved);
    // A null view is refused at construction, although a provider whose view was reset later
    // merely answers false.
    EXPECT_THROW(RecordingProvider("app", nullptr), std::invalid_argument);

    provider.setWebView(view);
    // The view still has no current entry, so the error can only come from reading the back entry.
    // The thrown value is appended to the message.
    view->entries[0].script = "throw 'boom'";
    try {
        provider.getCurrentState(1);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("js exception when trying to serialize some state : boom", e.what());
    }
}

}  // namespace
}  // namespace webappstate_test
