// Texts for case pages, each heard exactly once: across reloads and navigations of the page,
// while the page stays busy past the channel's bound, and walks over the case table while the
// pages that hear change it; texts that can never be delivered are neither kept nor counted.
#include <fluvan.h>
#include <gtest/gtest.h>
#include <pagehost.h>
#include <plog.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "chrome_env.h"
#include "jsutils.h"

namespace {

using chrometest::pageEval;
using chrometest::pumpUntil;
using chrometest::titled;
using Clock = std::chrono::steady_clock;

// A bar of the script's page, once its page named its window "up", with a log that keeps every
// line (what the pages heard among them).
FluvanCase* caseShowing(const char* name, const char* script) {
    chrometest::verboseLog();
    return chrometest::titledBar(name, script);
}

void removeCase(const std::string& name) {
    fluvanCaseRemove(name.c_str());
    chrometest::keepChromeAlive();
    chrometest::pumpIdle();
}

// What the pages logged they heard ("heard" lines), in order.
std::vector<std::string> heardTexts() {
    return chrometest::loggedAfter("def:heard:");
}

size_t timesHeard(const std::string& text) {
    std::vector<std::string> heard = heardTexts();
    return static_cast<size_t>(std::count(heard.begin(), heard.end(), text));
}

// A page that logs each text it hears (a long one by its length) and each event, and names its
// window "up" once it listens.
constexpr const char* kHearingPage = R"(
function spin(ms) { var end = Date.now() + ms; while (Date.now() < end) {} }
function shortly(p) { return p.length > 64 ? 'long' + p.length : p; }
var slowFirst = false;
nativeBridge.registerClientParamsCallback(function (p) {
  nativeBridge.logInfo('heard', shortly(p), '');
  if (slowFirst) { slowFirst = false; spin(24000); }
});
nativeBridge.registerEventsWatchCallback(function (e) { nativeBridge.logInfo('event', e, ''); });
var Probe = { echo: function (t) { return t; } };
function busyFor(ms) {
  setTimeout(function () { nativeBridge.setWindowTitle('busy'); spin(ms); }, 0);
  return 'started';
}
nativeBridge.setWindowTitle('up');)";

// Sends the case a numbered text ("t<n>") at each turn of the main loop until `ready` holds,
// and `extra` more after it. Before it holds, at most `early` go: a page that takes long to load
// (a busy machine) would see the oldest of more than its stash keeps dropped.
class TextStream {
  public:
    TextStream(FluvanCase* c, int first, std::function<bool()> ready, int extra, int early)
        : case_(c), next_(first), ready_(std::move(ready)), extra_(extra), early_(early) {
        source_ = g_idle_add_full(G_PRIORITY_DEFAULT, turn, this, nullptr);
    }
    ~TextStream() {
        if (source_) g_source_remove(source_);
    }
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;
    bool finished() const { return source_ == 0; }
    int next() const { return next_; }

  private:
    static gboolean turn(gpointer data) {
        auto* self = static_cast<TextStream*>(data);
        if (self->ready_())
            --self->extra_;
        else if (self->early_-- <= 0)
            return G_SOURCE_CONTINUE;
        std::string text = "t" + std::to_string(self->next_++);
        fluvanCaseUpdateClientParams(self->case_, text.c_str(), nullptr);
        if (self->extra_ > 0) return G_SOURCE_CONTINUE;
        self->source_ = 0;
        return G_SOURCE_REMOVE;
    }
    FluvanCase* case_;
    int next_;
    std::function<bool()> ready_;
    int extra_;
    int early_;
    guint source_ = 0;
};

// Texts sent while a case page loads again, in the web process it already has: by a reload of
// every case, or by a navigation to another page of its folder (and back).
void textsAcrossReloads(const std::string& name, bool navigate) {
    SCOPED_TRACE(name);
    std::string next = name + "_next";
    chrometest::writePage(next, kHearingPage);
    FluvanCase* c = caseShowing(name.c_str(), kHearingPage);
    ASSERT_NE(c, nullptr);
    chrometest::clearLog();
    int sent = 0;
    for (int round = 0; round < 4; ++round) {
        gtk_window_set_title(GTK_WINDOW(c->window), "down");
        if (navigate) {
            std::string to = (round % 2 == 0 ? next : name) + ".html";
            std::string script = "location.href = '" + to + "'; 'going'";
            ASSERT_EQ(pageEval(name.c_str(), script.c_str()), "going");
        } else {
            fluvanCaseReloadAll();
        }
        TextStream stream(
            c, sent, [c] { return titled(c, "up"); }, 10, 48);
        ASSERT_TRUE(pumpUntil([&stream] { return stream.finished(); }));
        sent = stream.next();
    }
    for (int t = 0; t < sent; ++t) EXPECT_EQ(timesHeard("t" + std::to_string(t)), 1u) << "t" << t;
    EXPECT_EQ(g_queue_get_length(c->pendingClientParams), 0u);
    removeCase(name);
}

// Each text sent while a case page loads again is heard once, by the old page or by the new
// one: a text that reaches the page after its window object was cleared waits for the new page.
TEST(CaseTexts, TextsSentWhileAPageLoadsAgainAreHeardOnce) {
    textsAcrossReloads("reloaded_bar", false);
    textsAcrossReloads("navigating_bar", true);
}

// How a page is busy past the channel's bound: its callback, at its first text, or a script
// it runs (the texts then wait behind it; the first may reach the page as its script begins).
struct BusyRound {
    const char* caseName;
    const char* makeBusy;  // run in the page before the first text
    bool busyScript;       // the page names its window "busy" once its script runs
    std::vector<std::string> texts;
};

void textsForABusyPage(const BusyRound& round) {
    SCOPED_TRACE(round.caseName);
    FluvanCase* c = caseShowing(round.caseName, kHearingPage);
    ASSERT_NE(c, nullptr);
    chrometest::clearLog();
    ASSERT_NE(pageEval(round.caseName, round.makeBusy), "<no answer>");
    if (round.busyScript) {
        ASSERT_TRUE(pumpUntil([c] { return titled(c, "busy"); }));
    }
    std::vector<Clock::duration> held;
    std::vector<std::string> expected;
    for (const std::string& text : round.texts) {
        Clock::time_point start = Clock::now();
        fluvanCaseUpdateClientParams(c, text.c_str(), nullptr);
        held.push_back(Clock::now() - start);
        expected.push_back(text.size() > 64 ? "long" + std::to_string(text.size()) : text);
    }
    // An event and a log mask for the busy page go without waiting too, and a query fails at
    // once.
    auto timed = [&held](const std::function<void()>& send) {
        Clock::time_point start = Clock::now();
        send();
        held.push_back(Clock::now() - start);
    };
    timed([] { fluvanCaseSendEventToCases("{\"busy\":1}"); });
    timed([] { fluvanCaseSendLogMaskToAll(g_vexo33_log_mask); });
    char* message = nullptr;
    timed([c, &message] {
        EXPECT_EQ(pagehost_call_page(c->jsContext, "Probe.echo", "q", 0, nullptr, &message), 0);
    });
    g_free(message);
    // One text met the busy page and waited for it as long as the channel's bound (the first,
    // unless the page heard it before its script began); nothing else waited.
    auto count = [&held](auto holds) { return std::count_if(held.begin(), held.end(), holds); };
    EXPECT_EQ(count([](Clock::duration d) { return d >= std::chrono::seconds(19); }), 1);
    EXPECT_EQ(count([](Clock::duration d) { return d < std::chrono::seconds(5); }),
              static_cast<std::ptrdiff_t>(held.size()) - 1);
    chrometest::StallWatch stalls(std::chrono::milliseconds(20));
    ASSERT_TRUE(pumpUntil([&] { return heardTexts().size() >= expected.size(); }));
    // A marker sent after them all: nothing more comes before it.
    fluvanCaseUpdateClientParams(c, "last", nullptr);
    expected.push_back("last");
    ASSERT_TRUE(pumpUntil([] { return timesHeard("last") > 0; }));
    EXPECT_EQ(heardTexts(), expected);
    EXPECT_EQ(chrometest::logLinesWith("def:event:{\"busy\":1}:").size(), 1u);
    char* echoed = nullptr;
    EXPECT_EQ(pagehost_call_page(c->jsContext, "Probe.echo", "q", 0, &echoed, nullptr), 1);
    EXPECT_STREQ(echoed, "\"q\"");
    g_free(echoed);
    EXPECT_LT(stalls.longest(), std::chrono::seconds(5));
    EXPECT_EQ(g_queue_get_length(c->pendingClientParams), 0u);
    removeCase(round.caseName);
}

// A page that does not answer a text within the channel's bound holds the main loop once: the
// text is not sent again, and the texts after it wait for its answer and then arrive in order,
// each once.
TEST(CaseTexts, APageBusyPastTheBoundHearsEachTextOnceAndHoldsTheChromeOnce) {
    const std::string large(4u << 20, 'x');
    const BusyRound rounds[] = {
        {"slow_callback_bar", "slowFirst = true; 'slow'", false, {"s1", "s2", "s3"}},
        {"busy_script_bar", "busyFor(30000)", true, {"b1", large, "b2"}},
    };
    for (const BusyRound& round : rounds) textsForABusyPage(round);
}

// A page that, as it hears its first text, sends its own case a text through the bridge.
constexpr const char* kSelfSendingPage = R"(
var sentSelf = false;
nativeBridge.registerClientParamsCallback(function (p) {
  nativeBridge.logInfo('heard', p, '');
  if (!sentSelf) { sentSelf = true; nativeBridge.messageFluvanCase(fluvanId, 'self'); }
});
nativeBridge.setWindowTitle('up');)";

// Texts stashed before the page listened are handed over oldest first; one the page sends
// itself while it hears the first joins them, newest, and comes after them.
TEST(CaseTexts, ATextAPageSendsItselfWhileHearingItsStashComesLast) {
    const char* name = "self_sending_bar";
    chrometest::verboseLog();
    chrometest::writePage(name, kSelfSendingPage);
    chrometest::clearLog();
    ASSERT_EQ(fluvanConfigureBar(name, "1", nullptr, 2, nullptr), 1);
    FluvanCase* c = fluvanCaseGetByName(name);
    ASSERT_NE(c, nullptr);
    fluvanCaseUpdateClientParams(c, "2", nullptr);
    fluvanCaseUpdateClientParams(c, "3", nullptr);
    ASSERT_TRUE(pumpUntil([] { return heardTexts().size() >= 4; }));
    fluvanCaseUpdateClientParams(c, "marker", nullptr);
    ASSERT_TRUE(pumpUntil([] { return heardTexts().size() >= 5; }));
    EXPECT_EQ(heardTexts(), (std::vector<std::string>{"1", "2", "3", "self", "marker"}));
    EXPECT_EQ(g_queue_get_length(c->pendingClientParams), 0u);
    removeCase(name);
}

// A text that can never reach the page (empty, or over the channel's limit) is neither kept
// for later nor counted as delivered, and the page's case goes when the page dismisses itself.
TEST(CaseTexts, TextsThatCanNeverBeDeliveredAreNotKept) {
    const char* name = "refusing_bar";
    FluvanCase* c = caseShowing(name, kHearingPage);
    ASSERT_NE(c, nullptr);
    const std::string tooLarge((16u << 20) + 1024, 'x');
    struct Row {
        const char* what;
        std::string text;
        std::string warning;
    } rows[] = {
        {"empty", "", "jsutils_sendToJS can not send"},
        {"over the limit", tooLarge,
         "send-json-too-large:bytes=" + std::to_string(tooLarge.size()) + ":"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        chrometest::clearLog();
        fluvanCaseUpdateClientParams(c, row.text.c_str(), nullptr);
        EXPECT_EQ(g_queue_get_length(c->pendingClientParams), 0u);
        EXPECT_EQ(jsutils_sendToJS(c->jsContext, c->clientParamsCallback, row.text.c_str()), 0);
        EXPECT_FALSE(chrometest::logLinesWith(row.warning).empty());
    }
    // Heard: only the marker sent after them.
    fluvanCaseUpdateClientParams(c, "marker", nullptr);
    EXPECT_EQ(heardTexts(), std::vector<std::string>{"marker"});
    ASSERT_EQ(pageEval(name, "nativeBridge.dismissMe(); 'dismissed'"), "dismissed");
    EXPECT_TRUE(pumpUntil([name] { return fluvanCaseGetByName(name) == nullptr; }));
    chrometest::keepChromeAlive();
    chrometest::pumpIdle();
}

// A page that opens a dialog of its own at the first event or text it hears, and logs what it
// heard.
constexpr const char* kDialogOpeningPage = R"(
var opened = false;
function hear(kind) {
  return function (p) {
    nativeBridge.logInfo('walk-' + kind, fluvanId, p);
    if (!opened) { opened = true; nativeBridge.showDialog(fluvanId + '_dialog', '{}'); }
  };
}
nativeBridge.registerEventsWatchCallback(hear('event'));
nativeBridge.registerClientParamsCallback(hear('text'));
nativeBridge.setWindowTitle('up');)";

guint s_glibCriticals = 0;

void countCritical(const gchar*, GLogLevelFlags, const gchar*, gpointer) {
    ++s_glibCriticals;
}

// GLib's critical messages while it lives.
class GlibCriticals {
  public:
    GlibCriticals() {
        s_glibCriticals = 0;
        handler_ = g_log_set_handler("GLib", G_LOG_LEVEL_CRITICAL, countCritical, nullptr);
    }
    ~GlibCriticals() { g_log_remove_handler("GLib", handler_); }
    GlibCriticals(const GlibCriticals&) = delete;
    GlibCriticals& operator=(const GlibCriticals&) = delete;
    guint count() const { return s_glibCriticals; }

  private:
    guint handler_;
};

// Every case that was there when an event went out, or when every stash was flushed at an
// application change, hears it once, though each page makes a new case as it hears; the new
// cases stay.
TEST(CaseTexts, PagesThatMakeCasesWhileTheyHearLeaveEveryWalkWhole) {
    const std::vector<std::string> names = {"walk_a", "walk_b", "walk_c", "walk_d"};
    for (const std::string& name : names)
        ASSERT_NE(caseShowing(name.c_str(), kDialogOpeningPage), nullptr) << name;
    GlibCriticals criticals;
    auto heardOnceEach = [&names](const char* kind) {
        for (const std::string& name : names) {
            std::string mark = std::string("def:walk-") + kind + ":" + name + ":";
            EXPECT_EQ(chrometest::logLinesWith(mark).size(), 1u) << mark;
            EXPECT_NE(fluvanCaseGetByName((name + "_dialog").c_str()), nullptr) << name;
            fluvanCaseRemove((name + "_dialog").c_str());
            EXPECT_EQ(pageEval(name.c_str(), "opened = false; 'again'"), "again");
        }
    };
    chrometest::clearLog();
    fluvanCaseSendEventToCases("{\"walk\":1}");
    heardOnceEach("event");

    // Texts of an application not in front wait; when it comes to the front, every stash goes.
    setAppId("walk.app.one");
    for (const std::string& name : names)
        fluvanCaseUpdateClientParams(fluvanCaseGetByName(name.c_str()), "{\"walk\":2}",
                                     "walk.app.two");
    chrometest::clearLog();
    setAppId("walk.app.two");
    fluvanCaseFlushAllPendingClientParams();
    heardOnceEach("text");
    for (const std::string& name : names)
        EXPECT_EQ(g_queue_get_length(fluvanCaseGetByName(name.c_str())->pendingClientParams), 0u);
    EXPECT_EQ(criticals.count(), 0u);
    setAppId(nullptr);
    for (const std::string& name : names) removeCase(name);
}

}  // namespace
