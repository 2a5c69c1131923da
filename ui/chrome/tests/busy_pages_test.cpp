// Pages whose web process stays busy in a script past the channel's bound: the chrome's main
// loop waits for that process once, whichever of its pages it calls, and what it keeps for the
// busy pages is bounded and ends with their documents.
#include <fluvan.h>
#include <gtest/gtest.h>
#include <pagehost.h>
#include <plog.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "chrome_env.h"
#include "jsutils.h"

namespace {

using chrometest::pumpUntil;
using chrometest::titled;
using chrometest::webProcessOf;
using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

// A page that logs each text and event it hears under its case's name, answers a query, and
// keeps its web process busy in a script when asked (naming its window "busy" as it begins).
constexpr const char* kHearingBusyPage = R"(
function spin(ms) { var end = Date.now() + ms; while (Date.now() < end) {} }
nativeBridge.registerClientParamsCallback(function (p) {
  nativeBridge.logInfo('heard-' + fluvanId, p, '');
});
nativeBridge.registerEventsWatchCallback(function (e) {
  nativeBridge.logInfo('event-' + fluvanId, e, '');
});
var Probe = { echo: function (t) { return t; } };
function busyFor(ms) {
  setTimeout(function () { nativeBridge.setWindowTitle('busy'); spin(ms); }, 0);
  return 'started';
}
nativeBridge.setWindowTitle('up');)";

// A page of a case that listens to nothing.
constexpr const char* kQuietPage = "nativeBridge.setWindowTitle('up');";

std::vector<std::string> heardBy(const std::string& name) {
    return chrometest::loggedAfter("def:heard-" + name + ":");
}

void removeCases(const std::vector<std::string>& names) {
    for (const std::string& name : names) fluvanCaseRemove(name.c_str());
    chrometest::keepChromeAlive();
    chrometest::pumpIdle();
}

// Bars of the page, shown by one web process. Views made while the process they would share is
// being replaced get processes of their own: they are made again until they share one.
std::vector<FluvanCase*> barsInOneProcess(const std::vector<std::string>& names) {
    chrometest::verboseLog();
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!pumpUntil(chrometest::webProcessesSettled)) return {};
        std::vector<FluvanCase*> cases;
        for (const std::string& name : names)
            if (FluvanCase* c = chrometest::titledBar(name.c_str(), kHearingBusyPage))
                cases.push_back(c);
        if (cases.size() != names.size()) return {};
        pid_t first = webProcessOf(cases[0]);
        if (std::all_of(cases.begin(), cases.end(),
                        [first](FluvanCase* c) { return webProcessOf(c) == first; }))
            return cases;
        removeCases(names);
    }
    return {};
}

// Keeps the page's web process busy in a script for that long, from when it returns.
void makeBusy(FluvanCase* c, int ms) {
    std::string script = "busyFor(" + std::to_string(ms) + ")";
    ASSERT_EQ(chrometest::pageEval(c->name, script.c_str()), "started");
    ASSERT_TRUE(pumpUntil([c] { return titled(c, "busy"); }));
}

// Sends the case numbered texts ("<prefix>1", ...) until one meets its busy page and waits the
// bound: the first may reach the page just before its script begins, while the page still
// waits for the call that named its window. Returns how many went (1 or 2).
int sendUntilOneWaits(FluvanCase* c, const char* prefix) {
    for (int n = 1; n <= 2; ++n) {
        std::string text = prefix + std::to_string(n);
        Clock::time_point start = Clock::now();
        fluvanCaseUpdateClientParams(c, text.c_str(), nullptr);
        if (Clock::now() - start >= seconds(19)) return n;
    }
    ADD_FAILURE() << "no text met the busy page";
    return 2;
}

std::vector<std::string> numbered(const char* prefix, int first, int last) {
    std::vector<std::string> out;
    for (int i = first; i <= last; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

// How long each call of the chrome held its main loop.
class Holds {
  public:
    void time(const std::function<void()>& call) {
        Clock::time_point start = Clock::now();
        call();
        held_.push_back(Clock::now() - start);
    }
    std::ptrdiff_t atLeast(Clock::duration d) const {
        return std::count_if(held_.begin(), held_.end(), [d](auto h) { return h >= d; });
    }
    std::ptrdiff_t under(Clock::duration d) const {
        return std::count_if(held_.begin(), held_.end(), [d](auto h) { return h < d; });
    }
    std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(held_.size()); }

  private:
    std::vector<Clock::duration> held_;
};

// Three pages of one web process, one of them busy in a script past the bound: the first call
// into the process waits the bound, and then the process is busy for every page it shows. Texts
// to the other pages, an event to all, a log-mask change and a query return at once; once the
// process frees, each page hears each text and the event once, its texts in the order sent.
TEST(BusyPages, ABusyWebProcessHoldsTheChromeOnce) {
    const std::vector<std::string> names = {"shared_a", "shared_b", "shared_busy"};
    std::vector<FluvanCase*> cases = barsInOneProcess(names);
    ASSERT_EQ(cases.size(), names.size());
    FluvanCase* a = cases[0];
    FluvanCase* b = cases[1];
    chrometest::clearLog();
    makeBusy(cases[2], 30000);
    Holds holds;
    holds.time([a] { fluvanCaseUpdateClientParams(a, "a1", nullptr); });
    holds.time([b] { fluvanCaseUpdateClientParams(b, "b1", nullptr); });
    holds.time([] { fluvanCaseSendEventToCases("{\"shared\":1}"); });
    holds.time([] { fluvanCaseSendLogMaskToAll(g_vexo33_log_mask); });
    holds.time([a] { fluvanCaseUpdateClientParams(a, "a2", nullptr); });
    holds.time([b] { fluvanCaseUpdateClientParams(b, "b2", nullptr); });
    char* message = nullptr;
    holds.time([b, &message] {
        EXPECT_EQ(pagehost_call_page(b->jsContext, "Probe.echo", "q", 0, nullptr, &message), 0);
    });
    g_free(message);
    EXPECT_EQ(holds.atLeast(seconds(19)), 1);
    EXPECT_EQ(holds.under(seconds(5)), holds.size() - 1);

    chrometest::StallWatch stalls(std::chrono::milliseconds(20));
    ASSERT_TRUE(pumpUntil([] { return heardBy("shared_a").size() >= 2; }));
    ASSERT_TRUE(pumpUntil([] { return heardBy("shared_b").size() >= 2; }));
    // Markers sent after them all: nothing more comes before them.
    fluvanCaseUpdateClientParams(a, "a3", nullptr);
    fluvanCaseUpdateClientParams(b, "b3", nullptr);
    ASSERT_TRUE(pumpUntil([] { return heardBy("shared_a").size() >= 3; }));
    ASSERT_TRUE(pumpUntil([] { return heardBy("shared_b").size() >= 3; }));
    EXPECT_EQ(heardBy("shared_a"), numbered("a", 1, 3));
    EXPECT_EQ(heardBy("shared_b"), numbered("b", 1, 3));
    for (const std::string& name : names)
        EXPECT_EQ(chrometest::logLinesWith("def:event-" + name + ":{\"shared\":1}:").size(), 1u)
            << name;
    char* echoed = nullptr;
    EXPECT_EQ(pagehost_call_page(b->jsContext, "Probe.echo", "q", 0, &echoed, nullptr), 1);
    EXPECT_STREQ(echoed, "\"q\"");
    g_free(echoed);
    EXPECT_LT(stalls.longest(), seconds(5));
    for (FluvanCase* c : cases) EXPECT_EQ(g_queue_get_length(c->pendingClientParams), 0u);
    removeCases(names);
}

// How the document of a busy page goes without answering.
struct DocumentEnd {
    const char* what;
    void (*end)(FluvanCase* busy);
    int busyMs;
    // Another page of the process, whose case shows a page that listens to nothing next.
    bool quietCase;
};

gboolean flushEverySecond(gpointer) {
    fluvanCaseFlushAllPendingClientParams();
    return G_SOURCE_CONTINUE;
}

void sendTexts(FluvanCase* c, const std::vector<std::string>& texts) {
    for (const std::string& text : texts) fluvanCaseUpdateClientParams(c, text.c_str(), nullptr);
}

// The quiet case's texts held for the busy page are ordinary stashed texts once its document
// went: gone within their 10 seconds (a flush runs every second), and its page's dismissal
// removes the case.
void quietCaseLetsGo(FluvanCase* quiet, Clock::time_point ended) {
    std::string name = quiet->name;
    ASSERT_TRUE(pumpUntil([&] {
        return g_queue_is_empty(quiet->pendingClientParams) || Clock::now() - ended > seconds(20);
    }));
    EXPECT_EQ(g_queue_get_length(quiet->pendingClientParams), 0u);
    EXPECT_LT(Clock::now() - ended, seconds(15));
    EXPECT_TRUE(heardBy(name).empty());
    ASSERT_EQ(chrometest::pageEval(name.c_str(), "nativeBridge.dismissMe(); 'dismissed'"),
              "dismissed");
    EXPECT_TRUE(pumpUntil([&name] { return fluvanCaseGetByName(name.c_str()) == nullptr; }));
}

void textsWhenTheDocumentGoes(const DocumentEnd& row, int number) {
    SCOPED_TRACE(row.what);
    std::string keeping = "keeping_" + std::to_string(number);
    std::string quiet = "quiet_" + std::to_string(number);
    std::vector<std::string> names = {keeping};
    if (row.quietCase) names.push_back(quiet);
    std::vector<FluvanCase*> cases = barsInOneProcess(names);
    ASSERT_EQ(cases.size(), names.size());
    FluvanCase* k = cases[0];
    chrometest::clearLog();
    makeBusy(k, row.busyMs);
    // The text that meets the busy page waits the bound; the page may still run it, so it is
    // kept until the page answers it. The next one waits for the busy page.
    int sent = sendUntilOneWaits(k, "k") + 1;
    std::string next = "k" + std::to_string(sent);
    fluvanCaseUpdateClientParams(k, next.c_str(), nullptr);
    EXPECT_EQ(g_queue_get_length(k->pendingClientParams), 2u);
    if (row.quietCase) {
        sendTexts(cases[1], {"q1", "q2"});
        EXPECT_EQ(g_queue_get_length(cases[1]->pendingClientParams), 2u);
        chrometest::writePage(quiet, kQuietPage);
    }
    for (FluvanCase* c : cases) gtk_window_set_title(GTK_WINDOW(c->window), "down");
    row.end(k);
    Clock::time_point ended = Clock::now();
    guint flusher = g_timeout_add(1000, flushEverySecond, nullptr);
    // The page shown next hears each text once (or the old document heard the first in time).
    auto heard = [&keeping](int count) {
        return heardBy(keeping).size() >= static_cast<size_t>(count);
    };
    EXPECT_TRUE(pumpUntil([&] { return titled(k, "up") && heard(sent); }));
    std::string last = "k" + std::to_string(sent + 1);
    fluvanCaseUpdateClientParams(k, last.c_str(), nullptr);
    EXPECT_TRUE(pumpUntil([&] { return heard(sent + 1); }));
    EXPECT_EQ(heardBy(keeping), numbered("k", 1, sent + 1));
    EXPECT_EQ(g_queue_get_length(k->pendingClientParams), 0u);
    if (row.quietCase) quietCaseLetsGo(cases[1], ended);
    g_source_remove(flusher);
    removeCases(names);
    EXPECT_TRUE(pumpUntil(chrometest::webProcessesSettled));
}

void killWebProcess(FluvanCase* c) {
    kill(webProcessOf(c), SIGKILL);
}

void killPageHost(FluvanCase*) {
    kill(pagehost_process_id(), SIGKILL);
}

void reloadAll(FluvanCase*) {
    fluvanCaseReloadAll();
}

// A busy page's document goes without answering: the text whose call it left unanswered and
// those held for it reach the page shown next once, in order; for a case whose next page does
// not listen they are gone within their 10 seconds, and the case goes at its dismissal.
TEST(BusyPages, WhatABusyPageKeepsEndsWithItsDocument) {
    const DocumentEnd rows[] = {
        {"its web process killed", killWebProcess, 120000, true},
        {"the page host killed", killPageHost, 120000, true},
        {"its document loaded again", reloadAll, 30000, false},
    };
    int number = 0;
    for (const DocumentEnd& row : rows) textsWhenTheDocumentGoes(row, ++number);
}

int s_callbackCalls = 0;

JSValueRef countCall(JSContextRef context, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                     JSValueRef*) {
    ++s_callbackCalls;
    return JSValueMakeUndefined(context);
}

// A page busy past the bound keeps at most 64 texts, the newest, and hears them in order once it
// frees; meanwhile an update calls nothing: the case's callback, swapped for one of this process
// that counts its calls, is never called.
TEST(BusyPages, ABusyPageKeepsItsNewestTextsAndIsNotCalledMeanwhile) {
    std::vector<FluvanCase*> cases = barsInOneProcess({"flooded"});
    ASSERT_EQ(cases.size(), 1u);
    FluvanCase* c = cases[0];
    chrometest::clearLog();
    makeBusy(c, 30000);
    int waiting = sendUntilOneWaits(c, "w");
    JSContextRef context = c->jsContext;
    JSValueRef pageCallback = c->clientParamsCallback;
    JSObjectRef counter = JSObjectMakeFunctionWithCallback(context, nullptr, countCall);
    JSValueProtect(context, counter);
    c->clientParamsCallback = counter;
    s_callbackCalls = 0;
    guint most = 0;
    for (const std::string& text : numbered("t", 1, 999)) {
        fluvanCaseUpdateClientParams(c, text.c_str(), nullptr);
        most = std::max(most, g_queue_get_length(c->pendingClientParams));
    }
    c->clientParamsCallback = pageCallback;
    JSValueUnprotect(context, counter);
    EXPECT_EQ(s_callbackCalls, 0);
    EXPECT_EQ(most, 64u);
    EXPECT_FALSE(chrometest::logLinesWith("too many pending client params").empty());
    // The text that met the busy page (and one heard before its script began), then the newest 63.
    std::vector<std::string> expected = numbered("w", 1, waiting);
    for (const std::string& text : numbered("t", 937, 999)) expected.push_back(text);
    ASSERT_TRUE(pumpUntil([&] { return heardBy("flooded").size() >= expected.size(); }));
    fluvanCaseUpdateClientParams(c, "last", nullptr);
    expected.push_back("last");
    ASSERT_TRUE(pumpUntil([&] { return heardBy("flooded").size() >= expected.size(); }));
    EXPECT_EQ(heardBy("flooded"), expected);
    EXPECT_EQ(g_queue_get_length(c->pendingClientParams), 0u);
    removeCases({"flooded"});
}

}  // namespace
