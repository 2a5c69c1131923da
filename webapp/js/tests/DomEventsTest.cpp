// DOM events reach the window of a page whose document makes them; failures are logged.
#include "ScriptTestSupport.h"
#include "syslogcap.h"
#include "webappjs/DomEvents.h"
#include "webapputil/HostSymbols.h"

namespace webappjs_test {
namespace {

// Checks that a DOM event is created through the page's own document, initialised and dispatched
// on its window, and that failures are logged without an exception. One object plays both the web
// view and its main frame, and hands out the test's context as the page's. The scripts replace
// document and dispatchEvent with recorders, so the result can be read back as text.
struct PageView : quorin::qwa::engine::WebView, quorin::qwa::engine::WebFrame {
    JSGlobalContextRef context;
    explicit PageView(JSGlobalContextRef context) : context(context) {}
    quorin::qwa::engine::WebFrame* getMainFrame() const override {
        return const_cast<PageView*>(this);
    }
    quorin::qwa::engine::BackForwardList* getBackForwardList() const override { return nullptr; }
    GtkWidget* getWidget() const override { return nullptr; }
    JSGlobalContextRef getGlobalContext() const override { return context; }
};

TEST_F(ScriptTest, DomEventsReachTheWindow) {
    // The fake createEvent throws for a kind other than 'Events', which supplies the first failure
    // case below.
    run("var seen = []; var document = { createEvent: function(i) { if (i != 'Events') throw 1;"
        " return { initEvent: function(t, b, c) { this.type = t; this.flags = b + '/' + c; } };"
        " } }; function dispatchEvent(e) { seen.push(e.type + ':' + e.flags); return true; }");
    PageView view(context);
    quorin::qwa::util::sendDOMEventToWindow(&view, "Events", "resume", true, false);
    EXPECT_EQ("resume:true/false", eval("seen.join(',')"));

    // The mask lets the messages through to the capture, and it is set back to 0 before the
    // checks.
    g_vexo33_log_mask = 0x2000000u;
    syslogcap::clear();
    quorin::qwa::util::sendDOMEventToWindow(&view, "Other", "x", false, false);
    run("document = undefined;");
    quorin::qwa::util::sendDOMEventToWindow(&view, "Events", "y", false, false);
    quorin::qwa::util::sendDOMEventToWindow(nullptr, "Events", "z", false, false);
    g_vexo33_log_mask = 0;
    auto lines = syslogcap::texts();
    // One line for each failure: a refused event kind, a missing document and a null view.
    ASSERT_EQ(3u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("Unable to send DOM event, event=Other,type=x"));
    EXPECT_NE(std::string::npos, lines[1].find("Unable to send DOM event,event=Events,type=y"));
}

}  // namespace
}  // namespace webappjs_test
