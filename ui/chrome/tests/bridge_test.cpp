// Pages in their windows: the bridge installed, client parameters delivered, events watched and
// the bridge's methods answering.
#include <fluvan.h>
#include <gtest/gtest.h>
#include <pagehost.h>

#include <string>

#include "chrome_env.h"
#include "jsutils.h"

namespace {

using chrometest::pageEval;
using chrometest::pumpUntil;

constexpr const char* kDialogPage = R"(
var got = [];
var events = [];
nativeBridge.registerEventsWatchCallback(function (e) { events.push(e); });
nativeBridge.registerClientParamsCallback(function (p) { got.push(p); });
)";

class Pages : public ::testing::Test {
  protected:
    void SetUp() override {
        chrometest::verboseLog();
        chrometest::clearLog();
        chrometest::writePage("demo_dialog", kDialogPage);
        chrometest::writePage("alt_dialog", kDialogPage, true);
    }
    void TearDown() override {
        fluvanCaseRemove("demo_dialog");
        fluvanCaseRemove("alt_dialog");
        chrometest::keepChromeAlive();
        chrometest::pumpIdle();
    }
};

TEST_F(Pages, DialogPageReceivesItsStashedParametersOnRegistration) {
    fluvanAlertDialog("demo_dialog", nullptr, "{\"a\":1}", "dialog");
    FluvanCase* c = fluvanCaseGetByName("demo_dialog");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->window, nullptr);
    EXPECT_EQ(pageEval("demo_dialog", "fluvanId"), "demo_dialog");
    EXPECT_EQ(pageEval("demo_dialog", "got.join('|')"), "{\"a\":1}");
    EXPECT_EQ(pageEval("demo_dialog", "typeof fluvanLogMask"), "number");
    fluvanAlertDialog("demo_dialog", nullptr, "{\"a\":2}", "dialog");
    EXPECT_EQ(pageEval("demo_dialog", "got.join('|')"), "{\"a\":1}|{\"a\":2}");
    fluvanCaseSendEventToCases("{\"eventName\":\"x\"}");
    EXPECT_EQ(pageEval("demo_dialog", "events.join('|')"), "{\"eventName\":\"x\"}");
}

// A page whose callback, while it hears its stashed texts, hands the next ones to another
// callback or sends itself a text of its own.
constexpr const char* kReentrantPage = R"(
var got = [];
function hear(p) { got.push('h' + p); }
function handOver(p) { got.push('r' + p); nativeBridge.registerClientParamsCallback(hear); }
function answer(p) {
  got.push(p);
  if (got.length == 1) nativeBridge.messageFluvanCase(fluvanId, 'own');
}
)";

// The stashed texts reach the page once each, oldest first, and each reaches the callback
// registered when its turn comes; a text the page sends itself meanwhile joins them, newest, and
// comes after them.
TEST_F(Pages, StashedTextsSurviveACallbackThatRegistersOrSendsWhileTheyArrive) {
    struct Round {
        const char* caseName;
        const char* listener;
        const char* expected;
    } rounds[] = {
        {"handover_dialog", "handOver", "r1|h2|h3|h4|h5"},
        {"answer_dialog", "answer", "1|2|3|4|5|own"},
    };
    for (const auto& r : rounds) {
        SCOPED_TRACE(r.caseName);
        chrometest::writePage(r.caseName, kReentrantPage);
        fluvanAlertDialog(r.caseName, nullptr, nullptr, "dialog");
        ASSERT_TRUE(chrometest::waitForPage(r.caseName));
        FluvanCase* c = fluvanCaseGetByName(r.caseName);
        for (const char* text : {"1", "2", "3", "4", "5"})
            fluvanCaseUpdateClientParams(c, text, nullptr);
        ASSERT_EQ(g_queue_get_length(c->pendingClientParams), 5u);
        std::string script =
            std::string("nativeBridge.registerClientParamsCallback(") + r.listener + ");";
        pageEval(r.caseName, script.c_str());
        // The page's own text comes from the main loop, once the stashed ones were heard.
        std::string heard;
        EXPECT_TRUE(pumpUntil([&] {
            heard = pageEval(r.caseName, "got.join('|')");
            return heard.size() >= std::string(r.expected).size();
        }));
        EXPECT_EQ(heard, r.expected);
        EXPECT_TRUE(g_queue_is_empty(c->pendingClientParams));
        fluvanCaseRemove(r.caseName);
    }
}

TEST_F(Pages, PagesComeFromTheAlternativeFolderAndNamesStayInside) {
    fluvanAlertDialog("alt_dialog", nullptr, "{}", "dialog");
    ASSERT_NE(fluvanCaseGetByName("alt_dialog"), nullptr);
    EXPECT_NE(fluvanCaseGetByName("alt_dialog")->window, nullptr);
    EXPECT_FALSE(chrometest::logLinesWith("Looking in alt folder").empty());
    for (const char* bad : {"../../etc/passwd", "a/b", "dots..", ""}) {
        fluvanAlertDialog(bad, nullptr, "{}", "dialog");
        FluvanCase* c = fluvanCaseGetByName(bad);
        if (c) {
            EXPECT_EQ(c->window, nullptr) << bad;
        }
        fluvanCaseRemove(bad);
    }
}

TEST_F(Pages, BridgeMethodsAnswerWithTheirValues) {
    fluvanAlertDialog("demo_dialog", nullptr, nullptr, "dialog");
    struct Row {
        const char* script;
        const char* expected;
    } rows[] = {
        {"nativeBridge.messageFluvanCase('x').errorString", "badArguments"},
        {"'errorCode' in nativeBridge.messageFluvanCase('x')", "false"},
        {"nativeBridge.messageFluvanCase('nobody', '{}').errorString", "fluvanCaseMissing"},
        {"nativeBridge.setIntSipcProperty('a', 'b', '1')", "1"},
        {"nativeBridge.checkFileFlag('/nonexistent/flag')", "false"},
        {"nativeBridge.obfus('abc')", "abc"},
        {"typeof nativeBridge.getIntSipcProperty('com.vexo33.none', 'p')", "undefined"},
        {"nativeBridge.accessHasharrayProperty('x')", "undefined"},
        {"nativeBridge.sendSipcEvent('s', 'e')", "undefined"},
    };
    for (const auto& r : rows) EXPECT_EQ(pageEval("demo_dialog", r.script), r.expected) << r.script;
    EXPECT_FALSE(chrometest::logLinesWith("Bad Params - expect 3 params").empty());
    pageEval("demo_dialog", "nativeBridge.sendSipcEvent('s', 'e', 1.9, 'x', true)");
    EXPECT_FALSE(chrometest::logLinesWith("Illegal parameter in sipc").empty());
}

TEST_F(Pages, PagesShowHideAndDismissTheirWindow) {
    fluvanAlertDialog("demo_dialog", nullptr, nullptr, "dialog");
    FluvanCase* c = fluvanCaseGetByName("demo_dialog");
    ASSERT_NE(c, nullptr);
    pageEval("demo_dialog", "nativeBridge.showMe()");
    EXPECT_TRUE(gtk_widget_get_visible(c->window));
    pageEval("demo_dialog", "nativeBridge.setWindowTitle('T')");
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(c->window)), "T");
    pageEval("demo_dialog", "nativeBridge.hideMe()");
    EXPECT_FALSE(gtk_widget_get_visible(c->window));
    EXPECT_EQ(pageEval("demo_dialog", "delete fluvanId; nativeBridge.showMe()"), "");
    pageEval("demo_dialog", "fluvanId = 'demo_dialog'; nativeBridge.dismissMe()");
    EXPECT_TRUE(pumpUntil([] { return fluvanCaseGetByName("demo_dialog") == nullptr; }));
}

TEST_F(Pages, PropertyFilesReachThePageAsObjects) {
    std::string dir = chrometest::testRoot() + "/page_props";
    ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
    FILE* f = fopen((dir + "/x.properties").c_str(), "w");
    fputs("a=\\u00e9\nb=x=y\nc\n", f);
    fclose(f);
    fluvanAlertDialog("demo_dialog", nullptr, nullptr, "dialog");
    std::string script = "JSON.stringify(nativeBridge.parsePropertyFilesFromDir('" + dir + "'))";
    EXPECT_EQ(pageEval("demo_dialog", script.c_str()), "[{\"a\":\"\xC3\xA9\",\"b\":\"x=y\"}]");
    EXPECT_EQ(pageEval("demo_dialog", "nativeBridge.parsePropertyFilesFromDir().length"), "0");
}

}  // namespace

namespace {

TEST_F(Pages, ANumberGlobalIsReadOnlyInThePageAndItsBridgeContext) {
    fluvanAlertDialog("demo_dialog", nullptr, nullptr, "dialog");
    ASSERT_TRUE(chrometest::waitForPage("demo_dialog"));
    FluvanCase* c = fluvanCaseGetByName("demo_dialog");
    jsutils_setGlobalToNumber(c->jsContext, "fixedNumber", 42);
    EXPECT_EQ(pageEval("demo_dialog", "fixedNumber = 7; fixedNumber"), "42");
    JSStringRef script = JSStringCreateWithUTF8CString("fixedNumber = 7; fixedNumber");
    JSValueRef value = JSEvaluateScript(c->jsContext, script, nullptr, nullptr, 1, nullptr);
    JSStringRelease(script);
    EXPECT_EQ(JSValueToNumber(c->jsContext, value, nullptr), 42);
}

}  // namespace
