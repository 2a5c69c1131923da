// Pages whose web process stays busy in a script past the channel's bound: the chrome's main
// loop waits for that process once, whichever of its pages it calls and whoever asks meanwhile;
// what it keeps for the busy pages (and for pages made in the busy process) is bounded, waits for
// the process and ends with their documents, and each text is heard by one document.
#include <fluvan.h>
#include <gtest/gtest.h>
#include <pagehost.h>
#include <plog.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "chrome_env.h"
#include "jsutils.h"

namespace {

using chrometest::inAProcessOfItsOwn;
using chrometest::pumpUntil;
using chrometest::titled;
using chrometest::webProcessOf;
using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

// A page that logs each text (with a number of its document) and event it hears under its case's
// name, answers a query, and keeps its web process busy in a script when asked (naming its window
// "busy" as it begins), or in its callback for 40 seconds at a text "slow..." (after it logged
// it) or "spin..." (before). Asked, it opens a dialog and then keeps its process busy, or sends a
// case a text once it kept its process busy for a while, logging what the call returned (or
// threw).
constexpr const char* kHearingBusyPage = R"(
function spin(ms) { var end = Date.now() + ms; while (Date.now() < end) {} }
var doc = 'doc' + Date.now() + '-' + Math.floor(Math.random() * 1e6);
nativeBridge.registerClientParamsCallback(function (p) {
  if (p.indexOf('spin') === 0) spin(40000);
  nativeBridge.logInfo('heard-' + fluvanId, p, doc);
  if (p.indexOf('slow') === 0) spin(40000);
});
function dialogThenSpin(name, text, ms) {
  setTimeout(function () {
    nativeBridge.showDialog(name, text);
    nativeBridge.setWindowTitle('busy');
    spin(ms);
  }, 0);
  return 'started';
}
function spinThenSend(target, text, ms) {
  setTimeout(function () {
    nativeBridge.setWindowTitle('busy');
    spin(ms);
    var result;
    try { result = String(nativeBridge.messageFluvanCase(target, text)); }
    catch (e) { result = 'threw ' + e.message; }
    nativeBridge.logInfo('sent-' + fluvanId, text + '=' + result, '');
  }, 0);
  return 'started';
}
nativeBridge.registerEventsWatchCallback(function (e) {
  nativeBridge.logInfo('event-' + fluvanId, e, '');
});
var Probe = { echo: function (t) { return t; } };
function busyFor(ms, markMs) {
  setTimeout(function () {
    nativeBridge.setWindowTitle('busy');
    if (markMs) { spin(markMs); nativeBridge.setWindowTitle('busy ' + markMs); }
    spin(ms - (markMs || 0));
  }, 0);
  return 'started';
}
nativeBridge.setWindowTitle('up');)";

// A page of a case that listens to nothing.
constexpr const char* kQuietPage = "nativeBridge.setWindowTitle('up');";

std::vector<std::string> heardBy(const std::string& name) {
    return chrometest::loggedAfter("def:heard-" + name + ":");
}

// The documents of the case's page that heard its texts, in the order heard.
std::vector<std::string> documentsOf(const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& line : chrometest::logLinesWith("def:heard-" + name + ":")) {
        size_t doc = line.find(":doc");
        out.push_back(doc == std::string::npos ? "" : line.substr(doc + 1));
    }
    return out;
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

// How long each call of the chrome held its main loop.
class Holds {
  public:
    void time(const std::function<void()>& call) {
        Clock::time_point start = Clock::now();
        call();
        add(Clock::now() - start);
    }
    void add(Clock::duration held) { held_.push_back(held); }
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

// Sends the case numbered texts ("<prefix>1", ...) until one meets its busy page and waits the
// bound: the first may reach the page just before its script begins, while the page still
// waits for the call that named its window. Returns how many went (1 or 2); each is timed in
// the holds, when given.
int sendUntilOneWaits(FluvanCase* c, const char* prefix, Holds* holds = nullptr) {
    for (int n = 1; n <= 2; ++n) {
        std::string text = prefix + std::to_string(n);
        Clock::time_point start = Clock::now();
        fluvanCaseUpdateClientParams(c, text.c_str(), nullptr);
        Clock::duration held = Clock::now() - start;
        if (holds) holds->add(held);
        if (held >= seconds(19)) return n;
    }
    ADD_FAILURE() << "no text met the busy page";
    return 2;
}

std::vector<std::string> numbered(const char* prefix, int first, int last) {
    std::vector<std::string> out;
    for (int i = first; i <= last; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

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
    // How long the page's script keeps its process busy; 0: its callback is busy instead, at the
    // first text (which it began, and heard).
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

// Makes the case's page busy as the row says and sends it texts until one meets it busy and
// waits the bound; returns the texts sent. A busy callback began the first one (and heard it).
std::vector<std::string> textsThatMeetTheBusyPage(const DocumentEnd& row, FluvanCase* c) {
    if (row.busyMs == 0) {
        Clock::time_point start = Clock::now();
        fluvanCaseUpdateClientParams(c, "slow1", nullptr);
        EXPECT_GE(Clock::now() - start, seconds(19));
        return {"slow1"};
    }
    makeBusy(c, row.busyMs);
    return numbered("k", 1, sendUntilOneWaits(c, "k"));
}

// Each text heard once, in the order sent. When the old document is gone (its process ended),
// those heard after the end are the page's shown next.
void eachTextHeardOnce(const std::string& name, const std::vector<std::string>& sent,
                       size_t heardBeforeEnd, bool oldDocumentGone) {
    EXPECT_EQ(heardBy(name), sent);
    std::vector<std::string> docs = documentsOf(name);
    if (!oldDocumentGone || docs.size() != sent.size()) return;
    for (size_t i = heardBeforeEnd; i < docs.size(); ++i)
        for (size_t before = 0; before < heardBeforeEnd; ++before)
            EXPECT_NE(docs[i], docs[before]) << sent[i] << " heard by the old document";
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
    // The text that meets the busy page waits the bound; the page may still run it, so it is
    // kept until the page answers it. The next one waits for the busy page.
    std::vector<std::string> sent = textsThatMeetTheBusyPage(row, k);
    // Heard so far, by the old document: one the page heard before its script began, or the
    // one its busy callback began.
    size_t heardEarly = heardBy(keeping).size();
    sent.push_back("k" + std::to_string(sent.size() + 1));
    fluvanCaseUpdateClientParams(k, sent.back().c_str(), nullptr);
    EXPECT_EQ(g_queue_get_length(k->pendingClientParams), 2u);
    if (row.quietCase) {
        sendTexts(cases[1], {"q1", "q2"});
        EXPECT_EQ(g_queue_get_length(cases[1]->pendingClientParams), 2u);
        chrometest::writePage(quiet, kQuietPage);
    }
    for (FluvanCase* c : cases) gtk_window_set_title(GTK_WINDOW(c->window), "down");
    size_t heardBeforeEnd = heardBy(keeping).size();
    row.end(k);
    Clock::time_point ended = Clock::now();
    chrometest::StallWatch stalls(std::chrono::milliseconds(20));
    guint flusher = g_timeout_add(1000, flushEverySecond, nullptr);
    // The page shown next hears each text once (or the old document heard the first in time).
    auto heard = [&keeping](size_t count) { return heardBy(keeping).size() >= count; };
    EXPECT_TRUE(pumpUntil([&] { return titled(k, "up") && heard(sent.size()); }));
    sent.push_back("k" + std::to_string(sent.size() + 1));
    fluvanCaseUpdateClientParams(k, sent.back().c_str(), nullptr);
    EXPECT_TRUE(pumpUntil([&] { return heard(sent.size()); }));
    // The text that met the busy page: heard before the end by the document that began it (a
    // busy callback), else not before the end.
    EXPECT_EQ(heardBeforeEnd, row.busyMs == 0 ? 1u : heardEarly);
    eachTextHeardOnce(keeping, sent, heardBeforeEnd, row.end != reloadAll);
    EXPECT_EQ(g_queue_get_length(k->pendingClientParams), 0u);
    // Once the document went, nothing holds the main loop: no text is run by a busy callback again.
    EXPECT_LT(stalls.longest(), seconds(5));
    if (row.quietCase) quietCaseLetsGo(cases[1], ended);
    g_source_remove(flusher);
    removeCases(names);
    EXPECT_TRUE(pumpUntil(chrometest::webProcessesSettled));
}

// A busy page's document goes without answering. The text whose call it left unanswered is
// heard once: by the old document when it had begun it (its callback was the busy one), else by
// the page shown next, with those held for it, in order. For a case whose next page does not
// listen the held texts are gone within their 10 seconds, and the case goes at its dismissal.
TEST(BusyPages, WhatABusyPageKeepsEndsWithItsDocument) {
    const DocumentEnd rows[] = {
        {"its script busy, its web process killed", killWebProcess, 120000, true},
        {"its script busy, the page host killed", killPageHost, 120000, true},
        {"its script busy, its document loaded again", reloadAll, 30000, false},
        {"its callback busy, its web process killed", killWebProcess, 0, false},
        {"its callback busy, the page host killed", killPageHost, 0, false},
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

// A page that sends case texts through the bridge ("<prefix>1", ...), the first after a delay and
// then one every so often, logging what each call returned (or threw) under its case's name.
constexpr const char* kSendingPage = R"(
var sent = 0;
function sendEvery(target, prefix, firstMs, everyMs, count) {
  function one() {
    var text = prefix + (++sent), result;
    try { result = String(nativeBridge.messageFluvanCase(target, text)); }
    catch (e) { result = 'threw ' + e.message; }
    nativeBridge.logInfo('sent-' + fluvanId, text + '=' + result, '');
    if (sent < count) setTimeout(one, everyMs);
  }
  setTimeout(one, firstMs);
  return 'sending';
}
nativeBridge.setWindowTitle('up');)";

// What the case's page logged its bridge calls returned ("<text>=<result>"), in order.
std::vector<std::string> sentBy(const std::string& name) {
    return chrometest::loggedAfter("def:sent-" + name + ":");
}

// A bar of the script's page in a web process of its own.
FluvanCase* barApart(const std::string& name, const char* script) {
    FluvanCase* c = chrometest::titledBar(name.c_str(), script);
    return c && inAProcessOfItsOwn(c) ? c : nullptr;
}

// Whom a page of another web process sends texts to while the chrome waits on the busy process.
struct NestedSends {
    const char* what;
    bool toTheBusyPage;  // else to the page the waiting text went to
    int count;           // one every 4 seconds, the first 5 seconds into the wait
};

void sendsNestedInTheWait(const NestedSends& row, int number) {
    SCOPED_TRACE(row.what);
    std::string busy = "waited_" + std::to_string(number);
    std::string sibling = "sibling_" + std::to_string(number);
    std::string caller = "caller_" + std::to_string(number);
    std::vector<FluvanCase*> cases = barsInOneProcess({busy, sibling});
    ASSERT_EQ(cases.size(), 2u);
    FluvanCase* callerCase = barApart(caller, kSendingPage);
    ASSERT_NE(callerCase, nullptr);
    ASSERT_NE(webProcessOf(callerCase), webProcessOf(cases[0]));
    chrometest::clearLog();
    makeBusy(cases[0], 30000);
    const std::string& target = row.toTheBusyPage ? busy : sibling;
    std::string start =
        "sendEvery('" + target + "', 'n', 5000, 4000, " + std::to_string(row.count) + ")";
    ASSERT_EQ(chrometest::pageEval(caller.c_str(), start.c_str()), "sending");
    chrometest::StallWatch stalls(std::chrono::milliseconds(20));
    Holds holds;
    std::vector<std::string> waiting = numbered("s", 1, sendUntilOneWaits(cases[1], "s", &holds));
    // The wait on the busy process is the one hold, of about the bound: the calls nested in it
    // did not wait again.
    EXPECT_EQ(holds.atLeast(seconds(19)), 1);
    EXPECT_EQ(holds.atLeast(seconds(23)), 0);
    std::vector<std::string> expected = numbered("n", 1, row.count);
    ASSERT_TRUE(pumpUntil([&] { return sentBy(caller).size() >= expected.size(); }));
    std::vector<std::string> returned;
    for (const std::string& text : expected) returned.push_back(text + "=undefined");
    EXPECT_EQ(sentBy(caller), returned);
    if (!row.toTheBusyPage) expected.insert(expected.begin(), waiting.begin(), waiting.end());
    ASSERT_TRUE(pumpUntil([&] { return heardBy(target).size() >= expected.size(); }));
    fluvanCaseUpdateClientParams(fluvanCaseGetByName(target.c_str()), "last", nullptr);
    expected.push_back("last");
    ASSERT_TRUE(pumpUntil([&] { return heardBy(target).size() >= expected.size(); }));
    EXPECT_EQ(heardBy(target), expected);
    if (row.toTheBusyPage) {
        EXPECT_EQ(heardBy(sibling), waiting);
    }
    EXPECT_EQ(stalls.stallsOver(seconds(5)), 1);
    EXPECT_LT(stalls.longest(), seconds(23));
    removeCases({busy, sibling, caller});
}

// While the chrome waits on a busy web process, a page of another process sends texts to a case
// of the busy one, once or every 4 seconds: none of them waits, the sending page's calls return
// (no bridge error), and each text is heard once, in order, after the busy page frees.
TEST(BusyPages, CallsNestedInAWaitOnABusyProcessDoNotWaitAgain) {
    const NestedSends rows[] = {
        {"once, to the busy page", true, 1},
        {"every 4 seconds, to the page the waiting text went to", false, 6},
    };
    int number = 0;
    for (const NestedSends& row : rows) sendsNestedInTheWait(row, ++number);
}

// A bar (and one that goes once its stash is empty) requested while the process the system
// views share is busy: its page loads once the process frees and hears each text sent to it
// meanwhile, once, in order; a case whose page never listens, in a process that is not busy,
// has its texts gone within their 10 seconds.
TEST(BusyPages, APageMadeInABusyProcessKeepsItsTexts) {
    std::vector<FluvanCase*> cases = barsInOneProcess({"maker_busy"});
    ASSERT_EQ(cases.size(), 1u);
    FluvanCase* control = barApart("control_quiet", kQuietPage);
    ASSERT_NE(control, nullptr);
    chrometest::writePage("late_bar", kHearingBusyPage);
    chrometest::writePage("late_going", kHearingBusyPage);
    chrometest::clearLog();
    makeBusy(cases[0], 35000);
    chrometest::StallWatch stalls(std::chrono::milliseconds(20));
    std::vector<std::string> waiting = numbered("b", 1, sendUntilOneWaits(cases[0], "b"));
    guint flusher = g_timeout_add(1000, flushEverySecond, nullptr);
    ASSERT_EQ(fluvanConfigureBar("late_bar", "l1", nullptr, 2, nullptr), 1);
    ASSERT_EQ(fluvanConfigureBar("late_going", "g1", nullptr, 3, nullptr), 1);
    sendTexts(fluvanCaseGetByName("late_bar"), {"l2", "l3"});
    sendTexts(fluvanCaseGetByName("late_going"), {"g2"});
    sendTexts(control, {"c1", "c2"});
    Clock::time_point sent = Clock::now();
    ASSERT_TRUE(pumpUntil([&] {
        return g_queue_is_empty(control->pendingClientParams) || Clock::now() - sent > seconds(20);
    }));
    EXPECT_LT(Clock::now() - sent, seconds(15));
    const std::vector<std::string> late = {"l1", "l2", "l3"};
    const std::vector<std::string> going = {"g1", "g2"};
    ASSERT_TRUE(pumpUntil([&] {
        return heardBy("late_bar").size() >= late.size() &&
               heardBy("late_going").size() >= going.size();
    }));
    EXPECT_GE(Clock::now() - sent, seconds(5)) << "heard before the busy process freed";
    chrometest::pumpIdle();
    EXPECT_EQ(heardBy("late_bar"), late);
    EXPECT_EQ(heardBy("late_going"), going);
    EXPECT_NE(fluvanCaseGetByName("late_going"), nullptr) << "dismissed before it showed its texts";
    EXPECT_EQ(heardBy("maker_busy"), waiting);
    EXPECT_EQ(stalls.stallsOver(seconds(5)), 1);
    g_source_remove(flusher);
    removeCases({"maker_busy", "control_quiet", "late_bar", "late_going"});
}

// A page whose text met its busy web process (and waited the bound) goes on in a process of its
// own: its new page hears that text and those sent since, once each, in order; the old process,
// once free, runs the text in the page object the view left, which is not the view's page.
TEST(BusyPages, APageThatGoesOnElsewhereHearsTheTextThatMetItsOldProcess) {
    std::vector<FluvanCase*> cases = barsInOneProcess({"moving", "staying"});
    ASSERT_EQ(cases.size(), 2u);
    FluvanCase* moving = cases[0];
    chrometest::clearLog();
    makeBusy(cases[1], 30000);
    int sent = sendUntilOneWaits(moving, "m");
    sendTexts(moving, {"m" + std::to_string(++sent)});
    ASSERT_TRUE(inAProcessOfItsOwn(moving));
    sendTexts(moving, {"m" + std::to_string(++sent)});
    ASSERT_TRUE(pumpUntil([&] { return heardBy("moving").size() >= static_cast<size_t>(sent); }));
    EXPECT_EQ(heardBy("moving"), numbered("m", 1, sent));
    // Once the old process is free (the staying page hears), a text still reaches the new page.
    sendTexts(cases[1], {"s1"});
    ASSERT_TRUE(pumpUntil([] { return !heardBy("staying").empty(); }));
    sendTexts(moving, {"m" + std::to_string(++sent)});
    ASSERT_TRUE(pumpUntil([&] { return heardBy("moving").size() >= static_cast<size_t>(sent); }));
    chrometest::pumpIdle();
    EXPECT_EQ(heardBy("moving"), numbered("m", 1, sent));
    EXPECT_EQ(g_queue_get_length(moving->pendingClientParams), 0u);
    removeCases({"moving", "staying"});
}

// This process's end of the connection the web process made to it (by its peer's credentials);
// -1 when there is none.
int connectionFrom(pid_t web) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        int fd = std::atoi(entry.path().filename().c_str());
        struct ucred cred = {};
        socklen_t size = sizeof cred;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.pid == web)
            return fd;
    }
    return -1;
}

// Waits, without running the main loop, until what the connection holds unread has the piece:
// each arrival of bytes wakes the wait (edge-triggered), which looks at them all again.
bool holdsUnread(int fd, const std::string& piece) {
    int arrivals = epoll_create1(EPOLL_CLOEXEC);
    struct epoll_event watched = {};
    watched.events = EPOLLIN | EPOLLET;
    if (arrivals < 0 || epoll_ctl(arrivals, EPOLL_CTL_ADD, fd, &watched) != 0) return false;
    std::string bytes(1 << 20, '\0');
    bool found = false;
    for (;;) {
        ssize_t n = recv(fd, bytes.data(), bytes.size(), MSG_PEEK | MSG_DONTWAIT);
        found = n > 0 && std::string_view(bytes.data(), static_cast<size_t>(n)).find(piece) !=
                             std::string_view::npos;
        struct epoll_event arrived = {};
        if (found || epoll_wait(arrivals, &arrived, 1, 30000) != 1) break;
    }
    close(arrivals);
    return found;
}

// Waits, without running the main loop, until the child has ended (its exit not yet taken).
bool ended(pid_t child) {
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (pidfd < 0) return false;
    struct pollfd p = {pidfd, POLLIN, 0};
    bool out = poll(&p, 1, 30000) == 1;
    close(pidfd);
    return out;
}

void textBegunAsThePageHostEnds(int number) {
    std::string name = "began_" + std::to_string(number);
    SCOPED_TRACE(name);
    std::vector<FluvanCase*> cases = barsInOneProcess({name});
    ASSERT_EQ(cases.size(), 1u);
    FluvanCase* c = cases[0];
    int web = connectionFrom(webProcessOf(c));
    ASSERT_GE(web, 0);
    chrometest::clearLog();
    makeBusy(c, 24000);
    std::vector<std::string> sent = numbered("e", 1, sendUntilOneWaits(c, "e"));
    // The main loop makes one long turn: meanwhile the page frees, begins the text and asks this
    // process to log it, and the page host ends.
    ASSERT_TRUE(holdsUnread(web, "heard-" + name));
    gtk_window_set_title(GTK_WINDOW(c->window), "down");
    pid_t host = pagehost_process_id();
    ASSERT_EQ(kill(host, SIGKILL), 0);
    ASSERT_TRUE(ended(host));
    ASSERT_TRUE(pumpUntil([c] { return titled(c, "up"); }));
    sent.push_back("last");
    fluvanCaseUpdateClientParams(c, "last", nullptr);
    ASSERT_TRUE(pumpUntil([&] { return heardBy(name).size() >= sent.size(); }));
    chrometest::pumpIdle();
    EXPECT_EQ(heardBy(name), sent);
    std::vector<std::string> docs = documentsOf(name);
    ASSERT_EQ(docs.size(), sent.size());
    // The text that met the busy page was heard by the document that began it, and only there.
    EXPECT_EQ(docs[0], docs[sent.size() - 2]);
    EXPECT_NE(docs[sent.size() - 2], docs.back());
    EXPECT_EQ(g_queue_get_length(c->pendingClientParams), 0u);
    removeCases({name});
    EXPECT_TRUE(pumpUntil(chrometest::webProcessesSettled));
}

// A text a busy page had not answered in time: the page frees and begins it during a long turn
// of the main loop in which the page host ends too. What the page's connection held then (that
// it began the text, and its own report of it) counts: the old document heard the text, and the
// page shown next does not hear it again.
TEST(HostEnds, ATextThePageBeganBeforeThePageHostEndedIsHeardOnce) {
    for (int round = 1; round <= 2; ++round) textBegunAsThePageHostEnds(round);
}

// Three pages, each in a web process of its own: two busy in a script, and one that, 5 seconds
// into the chrome's wait on a text to the first, sends the second's case a text. The nested call
// waits what is left of the wait's bound: the main loop is held once, for about the bound; the
// sending page's call returns; each text is heard once, in order, once its page frees.
TEST(NestedWaits, ACallIntoAnotherBusyProcessWaitsWhatIsLeftOfTheBound) {
    FluvanCase* x = barApart("nested_x", kHearingBusyPage);
    FluvanCase* y = barApart("nested_y", kHearingBusyPage);
    FluvanCase* z = barApart("nested_z", kSendingPage);
    ASSERT_TRUE(x && y && z);
    const std::vector<pid_t> pids = {webProcessOf(x), webProcessOf(y), webProcessOf(z)};
    ASSERT_NE(pids[0], pids[1]);
    ASSERT_NE(pids[0], pids[2]);
    ASSERT_NE(pids[1], pids[2]);
    chrometest::clearLog();
    makeBusy(y, 40000);
    makeBusy(x, 40000);
    ASSERT_EQ(chrometest::pageEval("nested_z", "sendEvery('nested_y', 'n', 5000, 4000, 1)"),
              "sending");
    chrometest::StallWatch stalls(std::chrono::milliseconds(20));
    Holds holds;
    std::vector<std::string> waiting = numbered("x", 1, sendUntilOneWaits(x, "x", &holds));
    EXPECT_EQ(holds.atLeast(seconds(19)), 1);
    EXPECT_EQ(holds.atLeast(seconds(23)), 0);
    ASSERT_TRUE(pumpUntil([] { return !sentBy("nested_z").empty(); }));
    EXPECT_EQ(sentBy("nested_z"), std::vector<std::string>{"n1=undefined"});
    ASSERT_TRUE(pumpUntil([] { return !heardBy("nested_y").empty(); }));
    fluvanCaseUpdateClientParams(y, "last", nullptr);
    ASSERT_TRUE(pumpUntil([&] {
        return heardBy("nested_y").size() >= 2 && heardBy("nested_x").size() >= waiting.size();
    }));
    chrometest::pumpIdle();
    EXPECT_EQ(heardBy("nested_y"), (std::vector<std::string>{"n1", "last"}));
    EXPECT_EQ(heardBy("nested_x"), waiting);
    EXPECT_EQ(stalls.stallsOver(seconds(5)), 1);
    EXPECT_LT(stalls.longest(), seconds(23));
    removeCases({"nested_x", "nested_y", "nested_z"});
}

// Two pages of one web process: the first keeps it busy 8 seconds and then sends the second's
// case a text; the chrome meanwhile sends the second a text whose callback keeps the process busy
// 40 seconds. Serving the first page's request the chrome calls into the process again, which
// runs the earlier text first: that call too waits only what is left of the first wait's bound.
TEST(NestedWaits, ACallServingTheWaitedProcessWaitsWhatIsLeftOfTheBound) {
    std::vector<FluvanCase*> cases = barsInOneProcess({"spinning_p1", "hearing_p2"});
    ASSERT_EQ(cases.size(), 2u);
    FluvanCase* p1 = cases[0];
    FluvanCase* p2 = cases[1];
    chrometest::clearLog();
    ASSERT_EQ(chrometest::pageEval("spinning_p1", "spinThenSend('hearing_p2', 'n1', 8000)"),
              "started");
    ASSERT_TRUE(pumpUntil([p1] { return titled(p1, "busy"); }));
    chrometest::StallWatch stalls(std::chrono::milliseconds(20));
    Holds holds;
    holds.time([p2] { fluvanCaseUpdateClientParams(p2, "spin1", nullptr); });
    EXPECT_EQ(holds.atLeast(seconds(19)), 1);
    EXPECT_EQ(holds.atLeast(seconds(23)), 0);
    ASSERT_TRUE(pumpUntil([] { return !sentBy("spinning_p1").empty(); }));
    EXPECT_EQ(sentBy("spinning_p1"), std::vector<std::string>{"n1=undefined"});
    ASSERT_TRUE(pumpUntil([] { return heardBy("hearing_p2").size() >= 2; }));
    fluvanCaseUpdateClientParams(p2, "last", nullptr);
    ASSERT_TRUE(pumpUntil([] { return heardBy("hearing_p2").size() >= 3; }));
    chrometest::pumpIdle();
    EXPECT_EQ(heardBy("hearing_p2"), (std::vector<std::string>{"spin1", "n1", "last"}));
    EXPECT_EQ(stalls.stallsOver(seconds(5)), 1);
    EXPECT_LT(stalls.longest(), seconds(23));
    EXPECT_TRUE(heardBy("spinning_p1").empty());
    removeCases({"spinning_p1", "hearing_p2"});
}

// A page whose inline script keeps its web process busy 15 seconds before it listens, naming its
// window "starting" 5 seconds in.
constexpr const char* kSlowStartPage = R"(
var start = Date.now();
while (Date.now() < start + 5000) {}
nativeBridge.setWindowTitle('starting');
while (Date.now() < start + 15000) {}
nativeBridge.registerClientParamsCallback(function (p) {
  nativeBridge.logInfo('heard-' + fluvanId, p, '');
});
nativeBridge.setWindowTitle('up');)";

// Runs the main loop until the case's page heard that many texts, or 45 seconds went by.
void waitUntilHeard(const std::string& name, size_t count) {
    Clock::time_point give_up = Clock::now() + seconds(45);
    EXPECT_TRUE(pumpUntil([&] { return heardBy(name).size() >= count || Clock::now() > give_up; }));
}

// Pages made while the web process they load in runs a script (another page's or their own),
// with no call of the chrome into it and no flush: each hears its texts once, in order, when it
// listens, past the 10 seconds a stashed text waits for a page that loaded; a bar that goes once
// its stash is empty is there until it showed them; the main loop never stalls.
TEST(LoadingPages, APageThatCannotLoadYetKeepsItsTexts) {
    std::vector<FluvanCase*> cases = barsInOneProcess({"loading_busy"});
    ASSERT_EQ(cases.size(), 1u);
    FluvanCase* busy = cases[0];
    pid_t shared = webProcessOf(busy);
    for (const char* name : {"loading_going", "loading_bar", "loading_dialog"})
        chrometest::writePage(name, kHearingBusyPage);
    chrometest::writePage("loading_slow", kSlowStartPage);
    chrometest::clearLog();
    chrometest::StallWatch stalls(std::chrono::milliseconds(20));

    // Bars requested while another page of their process runs its own timer for 30 seconds.
    makeBusy(busy, 30000);
    Clock::time_point made = Clock::now();
    ASSERT_EQ(fluvanConfigureBar("loading_going", "j1", nullptr, 3, nullptr), 1);
    sendTexts(fluvanCaseGetByName("loading_going"), {"j2", "j3"});
    ASSERT_EQ(fluvanConfigureBar("loading_bar", "r1", nullptr, 2, nullptr), 1);
    sendTexts(fluvanCaseGetByName("loading_bar"), {"r2"});
    waitUntilHeard("loading_going", 3);
    waitUntilHeard("loading_bar", 2);
    EXPECT_GE(Clock::now() - made, seconds(15)) << "heard before the busy script ended";
    chrometest::pumpIdle();
    EXPECT_EQ(heardBy("loading_going"), numbered("j", 1, 3));
    EXPECT_EQ(heardBy("loading_bar"), numbered("r", 1, 2));
    FluvanCase* going = fluvanCaseGetByName("loading_going");
    EXPECT_NE(going, nullptr) << "dismissed before it showed its texts";
    if (going) {
        EXPECT_EQ(webProcessOf(going), shared);
    }

    // A dialog a page opens before it works on in the same script for 15 seconds.
    const char* opening = "dialogThenSpin('loading_dialog', 'd1', 15000)";
    ASSERT_EQ(chrometest::pageEval("loading_busy", opening), "started");
    waitUntilHeard("loading_dialog", 1);
    chrometest::pumpIdle();
    EXPECT_EQ(heardBy("loading_dialog"), std::vector<std::string>{"d1"});

    // A bar whose own inline script runs 15 seconds before it listens, its process otherwise free.
    ASSERT_EQ(fluvanConfigureBar("loading_slow", "s1", nullptr, 2, nullptr), 1);
    FluvanCase* slow = fluvanCaseGetByName("loading_slow");
    ASSERT_TRUE(pumpUntil([slow] { return titled(slow, "starting"); }));
    sendTexts(slow, {"s2"});
    waitUntilHeard("loading_slow", 2);
    chrometest::pumpIdle();
    EXPECT_EQ(heardBy("loading_slow"), numbered("s", 1, 2));
    EXPECT_LT(stalls.longest(), seconds(5));
    removeCases({"loading_busy", "loading_going", "loading_bar", "loading_dialog", "loading_slow"});
}

// A page that loaded and never listens has its texts gone 10 seconds after its load (a flush
// runs every second); a page whose process never frees gives its texts, once each, to the page
// shown once that process was killed.
TEST(LoadingPages, TextsGoTenSecondsAfterTheLoadOrWaitForThePageShownNext) {
    chrometest::writePage("loaded_quiet", kQuietPage);
    chrometest::clearLog();
    guint flusher = g_timeout_add(1000, flushEverySecond, nullptr);
    ASSERT_EQ(fluvanConfigureBar("loaded_quiet", "q1", nullptr, 2, nullptr), 1);
    FluvanCase* quiet = fluvanCaseGetByName("loaded_quiet");
    ASSERT_TRUE(pumpUntil([quiet] { return pagehost_is_loaded(prvGetWebView(quiet->window)); }));
    Clock::time_point loaded = Clock::now();
    ASSERT_TRUE(pumpUntil([&] {
        return g_queue_is_empty(quiet->pendingClientParams) || Clock::now() - loaded > seconds(20);
    }));
    EXPECT_GE(Clock::now() - loaded, seconds(9));
    EXPECT_LT(Clock::now() - loaded, seconds(13));
    g_source_remove(flusher);

    std::vector<FluvanCase*> cases = barsInOneProcess({"never_free"});
    ASSERT_EQ(cases.size(), 1u);
    pid_t stuck = webProcessOf(cases[0]);
    chrometest::writePage("after_kill", kHearingBusyPage);
    // The stuck page names its window once it kept its process busy past the 10 seconds.
    ASSERT_EQ(chrometest::pageEval("never_free", "busyFor(120000, 12000)"), "started");
    ASSERT_TRUE(pumpUntil([&cases] { return titled(cases[0], "busy"); }));
    ASSERT_EQ(fluvanConfigureBar("after_kill", "k1", nullptr, 2, nullptr), 1);
    FluvanCase* next = fluvanCaseGetByName("after_kill");
    sendTexts(next, {"k2"});
    ASSERT_TRUE(pumpUntil([&cases] { return titled(cases[0], "busy 12000"); }));
    EXPECT_TRUE(heardBy("after_kill").empty());
    ASSERT_EQ(kill(stuck, SIGKILL), 0);
    waitUntilHeard("after_kill", 2);
    chrometest::pumpIdle();
    EXPECT_EQ(heardBy("after_kill"), numbered("k", 1, 2));
    EXPECT_EQ(g_queue_get_length(next->pendingClientParams), 0u);
    removeCases({"loaded_quiet", "never_free", "after_kill"});
    EXPECT_TRUE(pumpUntil(chrometest::webProcessesSettled));
}

}  // namespace
