// Pages that answer each text they hear with a text to their own case, or to another page: the
// chrome's main loop turns between the texts, other pages hear theirs meanwhile, and the chain
// arrives in order, each text once, until it ends or its case is dismissed; a burst of texts
// that comes for a page while it hears one is heard whole, before texts sent to it later, also
// when another page holds the loop meanwhile; a page that answers each text with two to itself
// hears a slice a turn of the loop, and its stash and the chrome's heap stay bounded, each text
// heard once or dropped with its line.
#include <fluvan.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sipc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestSanitizers.h"
#include "chrome_env.h"

#ifdef QZ_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {

using chrometest::pageEval;
using chrometest::pumpUntil;
using chrometest::titled;
using ChainClock = std::chrono::steady_clock;
using std::chrono::seconds;

// A dialog page that listens 3 seconds after its script ran; on hearing "c<N>" it sends its own
// case "c<N+1>", up to "c<last>" (then it names its window "ended"). It keeps what it heard in
// check: `next` is the number it waits for, `wrong` what came out of turn.
std::string chainPage(const std::string& last) {
    return "var last = " + last + R"(, next = 0, wrong = [];
function hear(p) {
  if (p !== 'c' + next && wrong.length < 8) wrong.push(next + ':' + p);
  var n = Number(p.slice(1));
  next = n + 1;
  if (n < last) nativeBridge.messageFluvanCase(fluvanId, 'c' + (n + 1));
  else nativeBridge.setWindowTitle('ended');
}
setTimeout(function () {
  nativeBridge.registerClientParamsCallback(hear);
  nativeBridge.setWindowTitle('listening');
}, 3000);
nativeBridge.setWindowTitle('up');)";
}

// A dialog page that listens as it loads; on hearing {"t":"c<N>"} it sends the case `target` (a
// script expression) {"t":"c<N+1>"}, up to "c<last>" (then it names its window "ended"). It keeps
// in check what it heard and what its bridge calls did: `next` is the number it waits for (each
// text it hears comes `step` after the one before), `wrong` what came out of turn, `odd` what
// messageFluvanCase answered other than undefined, `thrown` what its bridge calls threw (then it
// names its window "broken" from a later turn).
std::string answeringPage(const std::string& target, int first, int step, int last) {
    return "var target = " + target + ", next = " + std::to_string(first) +
           ", step = " + std::to_string(step) + ", last = " + std::to_string(last) + R"(;
var heard = 0, wrong = [], odd = [], thrown = [];
function note(list, what) { if (list.length < 8) list.push(what); }
function bridge(what, call) {
  try { return call(); } catch (e) {
    note(thrown, what + ' threw ' + String(e));
    if (thrown.length == 1) setTimeout(function () { nativeBridge.setWindowTitle('broken'); }, 0);
  }
}
function hear(p) {
  var t = JSON.parse(p).t, n = Number(t.slice(1));
  ++heard;
  if (n !== next) note(wrong, next + ':' + t);
  next = n + step;
  bridge('getScreenSize', function () { return nativeBridge.getScreenSize(); });
  if (n >= last) {
    bridge('setWindowTitle', function () { nativeBridge.setWindowTitle('ended'); });
    return;
  }
  var text = JSON.stringify({t: 'c' + (n + 1)});
  var answer = bridge(text, function () { return nativeBridge.messageFluvanCase(target, text); });
  if (answer !== undefined) note(odd, text + '=' + JSON.stringify(answer));
}
nativeBridge.registerClientParamsCallback(hear);
nativeBridge.setWindowTitle('up');)";
}

// A dialog page that names its window after each text it hears.
constexpr const char* kTitlingPage = R"(
nativeBridge.registerClientParamsCallback(function (p) { nativeBridge.setWindowTitle(p); });
nativeBridge.setWindowTitle('up');)";

// Ends the test program when the main loop has not turned for 30 seconds: a walk that never
// gives the loop back would otherwise hold the test for good. The watcher sleeps until 30
// seconds after the last turn it knows of, or until the guard ends.
class HungLoopGuard {
  public:
    HungLoopGuard() : beat_(now()) {
        source_ = g_timeout_add(20, beat, this);
        watcher_ = std::thread([this] { watch(); });
    }
    ~HungLoopGuard() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        ended_.notify_one();
        watcher_.join();
        g_source_remove(source_);
    }
    HungLoopGuard(const HungLoopGuard&) = delete;
    HungLoopGuard& operator=(const HungLoopGuard&) = delete;

  private:
    static constexpr seconds kLimit{30};
    static ChainClock::rep now() { return ChainClock::now().time_since_epoch().count(); }
    static gboolean beat(gpointer data) {
        static_cast<HungLoopGuard*>(data)->beat_ = now();
        return G_SOURCE_CONTINUE;
    }
    ChainClock::time_point lastBeat() const {
        return ChainClock::time_point(ChainClock::duration(beat_.load()));
    }
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!ended_.wait_until(lock, lastBeat() + kLimit, [this] { return done_; })) {
            if (ChainClock::now() < lastBeat() + kLimit) continue;
            fprintf(stderr, "the main loop has not turned for 30 s: giving up\n");
            fflush(stderr);
            _Exit(1);
        }
    }
    std::atomic<ChainClock::rep> beat_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    guint source_ = 0;
    std::thread watcher_;
};

// The chains' tests run under the guard.
class TextChains : public ::testing::Test {
  protected:
    HungLoopGuard guard_;
};

// A service of its own on the bus, which asks the chrome for dialogs.
class DialogAsker {
  public:
    DialogAsker() : handle_(SipcOpen("com.vexo33.chainpeer")) { SipcStartCbThread(handle_); }
    ~DialogAsker() { SipcClose(handle_); }
    DialogAsker(const DialogAsker&) = delete;
    DialogAsker& operator=(const DialogAsker&) = delete;
    // Asks the chrome to show the dialog with the client parameters (a JSON object).
    bool show(const std::string& name, const std::string& params) {
        std::string value = "{\"name\":\"" + name + "\",\"clientParams\":" + params + "}";
        return SipcSetStringProperty(handle_, chrometest::kService, "customDialog",
                                     value.c_str()) == 0;
    }

  private:
    SipcHandleStruct* handle_;
};

// A dialog of the page, once its page named its window "up".
FluvanCase* dialogShowing(const char* name, const std::string& script,
                          const char* params = nullptr) {
    chrometest::verboseLog();
    chrometest::writePage(name, script);
    fluvanAlertDialog(name, nullptr, params, "dialog");
    FluvanCase* c = fluvanCaseGetByName(name);
    return c && pumpUntil([c] { return titled(c, "up"); }) ? c : nullptr;
}

// Asks for the titling dialog with a text and returns how long it took its page to hear it.
ChainClock::duration timeToHear(DialogAsker& asker, FluvanCase* other, int n) {
    std::string params = "{\"n\":" + std::to_string(n) + "}";
    ChainClock::time_point sent = ChainClock::now();
    EXPECT_TRUE(asker.show("chain_other", params));
    EXPECT_TRUE(pumpUntil([&] { return titled(other, params.c_str()); })) << params;
    return ChainClock::now() - sent;
}

// Runs the main loop until the time.
void pumpTill(ChainClock::time_point end) {
    ASSERT_TRUE(pumpUntil([end] { return ChainClock::now() >= end; }));
}

long heardSoFar(const char* name) {
    return std::strtol(pageEval(name, "String(next)").c_str(), nullptr, 10);
}

void dismiss(const char* name) {
    fluvanCaseRemove(name);
    chrometest::keepChromeAlive();
    chrometest::pumpIdle();
}

// A chain with no end, started by the text stashed for the dialog before its page listened:
// the main loop never stalls, a text for another page is heard at once, and the chain comes in
// order, each text once, until the case is dismissed 20 seconds in; the chrome goes on.
TEST_F(TextChains, AChainWithoutEndLetsTheMainLoopTurn) {
    FluvanCase* other = dialogShowing("chain_other", kTitlingPage);
    ASSERT_NE(other, nullptr);
    DialogAsker asker;
    chrometest::clearLog();
    chrometest::StallWatch stalls(std::chrono::milliseconds(20));
    FluvanCase* c = dialogShowing("chain_endless", chainPage("Infinity"), "c0");
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(pumpUntil([c] { return titled(c, "listening"); }));
    ChainClock::time_point started = ChainClock::now();
    pumpTill(started + seconds(3));
    EXPECT_LT(timeToHear(asker, other, 1), seconds(5));
    long midway = heardSoFar("chain_endless");
    pumpTill(started + seconds(20));
    EXPECT_EQ(pageEval("chain_endless", "wrong.join(',')"), "");
    EXPECT_GT(heardSoFar("chain_endless"), midway);
    EXPECT_GT(midway, 0);
    dismiss("chain_endless");
    EXPECT_EQ(fluvanCaseGetByName("chain_endless"), nullptr);
    EXPECT_LT(timeToHear(asker, other, 2), seconds(5));
    EXPECT_LT(stalls.longest(), seconds(5));
    dismiss("chain_other");
}

// A chain that ends at "c200" is heard whole, in order, each text once.
TEST_F(TextChains, AChainWithAnEndIsHeardWhole) {
    chrometest::clearLog();
    chrometest::StallWatch stalls(std::chrono::milliseconds(20));
    FluvanCase* c = dialogShowing("chain_bounded", chainPage("200"), "c0");
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(pumpUntil([c] { return titled(c, "ended"); }));
    chrometest::pumpIdle();
    EXPECT_EQ(pageEval("chain_bounded", "wrong.join(',')"), "");
    EXPECT_EQ(pageEval("chain_bounded", "String(next)"), "201");
    EXPECT_EQ(g_queue_get_length(c->pendingClientParams), 0u);
    EXPECT_LT(stalls.longest(), seconds(5));
    dismiss("chain_bounded");
}

// What a page of answeringPage() heard and what its bridge calls did.
std::string answersOf(const char* name) {
    return pageEval(
        name,
        "'heard ' + heard + ', next ' + next + ', wrong [' + wrong + '], odd [' + odd + "
        "'], thrown [' + thrown + ']'");
}

std::string answers(int heard, int next) {
    return "heard " + std::to_string(heard) + ", next " + std::to_string(next) +
           ", wrong [], odd [], thrown []";
}

// Runs the main loop until one of the pages named its window "ended" or "broken".
bool chainOver(const std::vector<FluvanCase*>& cases) {
    return pumpUntil([&cases] {
        return std::any_of(cases.begin(), cases.end(),
                           [](FluvanCase* c) { return titled(c, "ended") || titled(c, "broken"); });
    });
}

// A page that already listens, and answers each text it hears with the next one to its own case,
// hears the whole chain that a text sent to it directly starts: each text once, in order, every
// messageFluvanCase answers undefined and every bridge call of its callback works.
TEST_F(TextChains, AChainStartedByATextSentToAListeningPageIsHeardWhole) {
    for (int last : {300, 100}) {
        SCOPED_TRACE(last);
        const char* name = "chain_direct";
        FluvanCase* c = dialogShowing(name, answeringPage("fluvanId", 0, 1, last));
        ASSERT_NE(c, nullptr);
        chrometest::StallWatch stalls(std::chrono::milliseconds(20));
        fluvanCaseUpdateClientParams(c, R"({"t":"c0"})", nullptr);
        ASSERT_TRUE(chainOver({c})) << answersOf(name);
        chrometest::pumpIdle();
        EXPECT_EQ(answersOf(name), answers(last + 1, last + 1));
        EXPECT_TRUE(titled(c, "ended"));
        EXPECT_EQ(g_queue_get_length(c->pendingClientParams), 0u);
        EXPECT_LT(stalls.longest(), seconds(5));
        dismiss(name);
    }
}

// Two pages that answer each text with the next one to the other, in one web process or in two,
// hear the whole chain a text sent directly to the first starts: each its own texts once, in
// order.
TEST_F(TextChains, TwoPagesAnsweringEachOtherHearEveryText) {
    for (bool apart : {false, true}) {
        SCOPED_TRACE(apart ? "two web processes" : "one web process");
        FluvanCase* ping = dialogShowing("chain_ping", answeringPage("'chain_pong'", 0, 2, 300));
        FluvanCase* pong = dialogShowing("chain_pong", answeringPage("'chain_ping'", 1, 2, 300));
        ASSERT_NE(ping, nullptr);
        ASSERT_NE(pong, nullptr);
        if (apart) {
            ASSERT_TRUE(chrometest::inAProcessOfItsOwn(pong));
        }
        EXPECT_EQ(chrometest::webProcessOf(ping) != chrometest::webProcessOf(pong), apart);
        chrometest::StallWatch stalls(std::chrono::milliseconds(20));
        fluvanCaseUpdateClientParams(ping, R"({"t":"c0"})", nullptr);
        ASSERT_TRUE(chainOver({ping, pong}))
            << answersOf("chain_ping") << "; " << answersOf("chain_pong");
        chrometest::pumpIdle();
        EXPECT_EQ(answersOf("chain_ping"), answers(151, 302));
        EXPECT_EQ(answersOf("chain_pong"), answers(150, 301));
        EXPECT_TRUE(titled(ping, "ended"));
        EXPECT_EQ(g_queue_get_length(ping->pendingClientParams), 0u);
        EXPECT_EQ(g_queue_get_length(pong->pendingClientParams), 0u);
        EXPECT_LT(stalls.longest(), seconds(5));
        dismiss("chain_ping");
        dismiss("chain_pong");
    }
}

// A dialog page that listens as it loads. On hearing {"t":"go"} it sends `count` texts
// "<prefix>0", "<prefix>1", ... to the case `target` (a script expression) in one loop; every
// other text it notes in `heard` and, when `answerTo` names a case, answers at once there with
// "r<N>", after spending `spendMs` on it. It names its window "ended" on hearing `last`. `odd`
// holds what messageFluvanCase answered other than undefined, `thrown` what it threw.
std::string burstPage(const std::string& target, const std::string& prefix, int count,
                      const std::string& answerTo, const std::string& last, int spendMs = 0) {
    return "var target = " + target + ", prefix = '" + prefix +
           "', count = " + std::to_string(count) + ", answerTo = " + answerTo + ", last = '" +
           last + "', spendMs = " + std::to_string(spendMs) + R"(;
var heard = [], odd = [], thrown = [];
function send(to, text) {
  try {
    var answer = nativeBridge.messageFluvanCase(to, text);
    if (answer !== undefined && odd.length < 8) odd.push(text + '=' + JSON.stringify(answer));
  } catch (e) {
    if (thrown.length < 8) thrown.push(text + ' threw ' + String(e));
  }
}
function hear(p) {
  if (p === '{"t":"go"}') {
    for (var i = 0; i < count; ++i) send(target, prefix + i);
    return;
  }
  heard.push(p);
  for (var end = Date.now() + spendMs; Date.now() < end;) {}
  if (answerTo) send(answerTo, 'r' + p.slice(1));
  if (p === last) nativeBridge.setWindowTitle('ended');
}
nativeBridge.registerClientParamsCallback(hear);
nativeBridge.setWindowTitle('up');)";
}

// What a page of burstPage() heard and what its bridge calls did.
std::string burstOf(const char* name) {
    return pageEval(name,
                    "'heard ' + heard.length + ' [' + heard + '], odd [' + odd + '], thrown [' + "
                    "thrown + ']'");
}

// The texts "<prefix><first>" to "<prefix><last>", joined with commas.
std::string textsJoined(const std::string& prefix, int first, int last) {
    std::string texts;
    for (int n = first; n <= last; ++n)
        texts += (n == first ? "" : ",") + prefix + std::to_string(n);
    return texts;
}

// What a page that heard `count` texts, those joined, each once, in order, and whose bridge calls
// all answered undefined, shows burstOf().
std::string heardThese(int count, const std::string& texts) {
    return "heard " + std::to_string(count) + " [" + texts + "], odd [], thrown []";
}

// What such a page that heard the texts "<prefix><first>" to "<prefix><last>" shows burstOf().
std::string burstHeard(const std::string& prefix, int first, int last) {
    return heardThese(last - first + 1, textsJoined(prefix, first, last));
}

// Who a burst goes to: the page that sends it, or a second page that answers each text with one
// to the first, in the first's web process or in one of its own.
enum class BurstTo { Itself, APageBeside, APageApart };

struct Burst {
    const char* what;
    BurstTo to;
    int count;
};

// The page sends its burst when a text sent to it directly tells it to, and every text of it
// (and each answer to one) is heard once, in order; no text gives way, none is left over, and
// the walks that follow never stall the main loop.
void burstHeardWhole(const Burst& burst) {
    SCOPED_TRACE(burst.what);
    int last = burst.count - 1;
    bool pair = burst.to != BurstTo::Itself;
    const char* sender = "burst_sender";
    const char* answerer = "burst_answerer";
    FluvanCase* a = pair ? dialogShowing(sender, burstPage("'burst_answerer'", "q", burst.count,
                                                           "null", "r" + std::to_string(last)))
                         : dialogShowing(sender, burstPage("fluvanId", "b", burst.count, "null",
                                                           "b" + std::to_string(last)));
    ASSERT_NE(a, nullptr);
    FluvanCase* b = nullptr;
    if (pair) {
        b = dialogShowing(answerer,
                          burstPage("null", "", 0, "'burst_sender'", "q" + std::to_string(last)));
        ASSERT_NE(b, nullptr);
        if (burst.to == BurstTo::APageApart) {
            ASSERT_TRUE(chrometest::inAProcessOfItsOwn(b));
        }
        EXPECT_EQ(chrometest::webProcessOf(a) != chrometest::webProcessOf(b),
                  burst.to == BurstTo::APageApart);
    }
    chrometest::clearLog();
    // The sender's one callback sends the whole burst, each request reaching its page in turn:
    // it holds the loop as long as the pages' work takes, as a busy page does. The watch bounds
    // what the chrome decides after it: the walks that hand the burst over a slice at a time.
    fluvanCaseUpdateClientParams(a, R"({"t":"go"})", nullptr);
    chrometest::StallWatch stalls(std::chrono::milliseconds(20));
    ASSERT_TRUE(pumpUntil([a] { return titled(a, "ended"); })) << burstOf(sender);
    chrometest::pumpIdle();
    if (pair) {
        EXPECT_EQ(burstOf(answerer), burstHeard("q", 0, last));
        EXPECT_EQ(burstOf(sender), burstHeard("r", 0, last));
        EXPECT_EQ(g_queue_get_length(b->pendingClientParams), 0u);
    } else {
        EXPECT_EQ(burstOf(sender), burstHeard("b", 0, last));
    }
    EXPECT_EQ(g_queue_get_length(a->pendingClientParams), 0u);
    EXPECT_EQ(chrometest::logLinesWith("too many pending client params").size(), 0u);
    EXPECT_LT(stalls.longest(), seconds(5));
    dismiss(sender);
    if (pair) dismiss(answerer);
}

// A page hearing a text sent to it directly sends 100 texts in one loop, to itself or to a page
// that answers each at once with a text to it: every text is heard once, in order, and every
// messageFluvanCase answers undefined. A burst of 50 fits the stash's bound either way.
TEST_F(TextChains, ABurstToAPageHearingATextIsHeardWhole) {
    const Burst bursts[] = {
        {"50 texts to itself", BurstTo::Itself, 50},
        {"100 texts to itself", BurstTo::Itself, 100},
        {"100 requests to a page of its web process", BurstTo::APageBeside, 100},
        {"100 requests to a page in a web process of its own", BurstTo::APageApart, 100},
    };
    for (const Burst& burst : bursts) burstHeardWhole(burst);
}

// A page that has not loaded yet keeps the newest 64 of 100 texts sent to it and hears them in
// order once it listens; each text that gave way is logged with the case's name.
TEST_F(TextChains, APageThatHasNotLoadedKeepsItsNewestTexts) {
    const char* name = "burst_unloaded";
    chrometest::verboseLog();
    chrometest::writePage(name, burstPage("null", "", 0, "null", "t99"));
    chrometest::clearLog();
    fluvanAlertDialog(name, nullptr, nullptr, "dialog");
    FluvanCase* c = fluvanCaseGetByName(name);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->clientParamsCallback, nullptr);
    for (int n = 0; n < 100; ++n)
        fluvanCaseUpdateClientParams(c, ("t" + std::to_string(n)).c_str(), nullptr);
    EXPECT_EQ(g_queue_get_length(c->pendingClientParams), 64u);
    ASSERT_TRUE(pumpUntil([c] { return titled(c, "ended"); })) << burstOf(name);
    chrometest::pumpIdle();
    EXPECT_EQ(burstOf(name), burstHeard("t", 36, 99));
    EXPECT_EQ(chrometest::logLinesWith("too many pending client params").size(), 36u);
    EXPECT_EQ(chrometest::logLinesWith(
                  "W def:fluvan:name=burst_unloaded:too many pending client params, dropping the "
                  "oldest")
                  .size(),
              36u);
    dismiss(name);
}

// A burst of the walk's slice of texts, one more, or many slices' worth, that a page hearing a text
// sent to it directly sends to itself (or, as requests, to a page that answers each at once with a
// text to it) is heard whole: each text once, in order, none giving way.
TEST_F(TextChains, ABurstOfASliceOrMoreIsHeardWhole) {
    const Burst bursts[] = {
        {"64 texts to itself", BurstTo::Itself, 64},
        {"65 texts to itself", BurstTo::Itself, 65},
        {"1000 texts to itself", BurstTo::Itself, 1000},
        {"1000 requests to a page in a web process of its own", BurstTo::APageApart, 1000},
    };
    for (const Burst& burst : bursts) burstHeardWhole(burst);
}

// Sends the case a numbered text ("<prefix>0", ...) at each turn of the main loop, before the
// walks of stashes go on, until `count` went.
class TurnSender {
  public:
    TurnSender(FluvanCase* c, const char* prefix, int first, int count)
        : case_(c), prefix_(prefix), next_(first), end_(first + count) {
        source_ = g_idle_add_full(G_PRIORITY_DEFAULT, turn, this, nullptr);
    }
    ~TurnSender() {
        if (source_) g_source_remove(source_);
    }
    TurnSender(const TurnSender&) = delete;
    TurnSender& operator=(const TurnSender&) = delete;

  private:
    static gboolean turn(gpointer data) {
        auto* self = static_cast<TurnSender*>(data);
        std::string text = self->prefix_ + std::to_string(self->next_++);
        fluvanCaseUpdateClientParams(self->case_, text.c_str(), nullptr);
        if (self->next_ < self->end_) return G_SOURCE_CONTINUE;
        self->source_ = 0;
        return G_SOURCE_REMOVE;
    }
    FluvanCase* case_;
    std::string prefix_;
    int next_;
    int end_;
    guint source_ = 0;
};

// A page hearing a text sent to it directly sends itself 200 texts; texts sent to its case
// meanwhile, one at once and one at each turn of the main loop while walks hand over the 200 a
// slice at a time, come after them all, in order, each once.
TEST_F(TextChains, TextsSentWhileAWalkIsLeftForLaterComeAfterIt) {
    const char* name = "burst_then_more";
    FluvanCase* c = dialogShowing(name, burstPage("fluvanId", "b", 200, "null", "x9"));
    ASSERT_NE(c, nullptr);
    chrometest::clearLog();
    chrometest::StallWatch stalls(std::chrono::milliseconds(20));
    fluvanCaseUpdateClientParams(c, R"({"t":"go"})", nullptr);
    fluvanCaseUpdateClientParams(c, "x0", nullptr);
    TurnSender sender(c, "x", 1, 9);
    ASSERT_TRUE(pumpUntil([c] { return titled(c, "ended"); })) << burstOf(name);
    chrometest::pumpIdle();
    EXPECT_EQ(burstOf(name),
              heardThese(210, textsJoined("b", 0, 199) + "," + textsJoined("x", 0, 9)));
    EXPECT_EQ(g_queue_get_length(c->pendingClientParams), 0u);
    EXPECT_EQ(chrometest::logLinesWith("too many pending client params").size(), 0u);
    EXPECT_LT(stalls.longest(), seconds(5));
    dismiss(name);
}

// A dialog page that listens as it loads; on hearing "hold <ms>" it keeps its web process busy
// in its callback that long, and names its window "held" once the callback returned.
constexpr const char* kHoldingPage = R"(
nativeBridge.registerClientParamsCallback(function (p) {
  if (p.indexOf('hold ') !== 0) return;
  for (var end = Date.now() + Number(p.slice(5)); Date.now() < end;) {}
  setTimeout(function () { nativeBridge.setWindowTitle('held'); }, 0);
});
nativeBridge.setWindowTitle('up');)";

// How the main loop comes to be held past the 10 seconds a text may wait for a page that cannot
// hear it, while texts the chrome keeps for a walk of their own wait.
struct HeldLoop {
    const char* what;
    int burst;
    int spendMs;
    // The loop is turned until a walk handed over a slice, texts left, then held at once; else
    // it runs on, and a timer holds it 500 ms after the burst.
    bool stepped;
    // After the hold, every case's texts are walked before the main loop turns (an event that
    // flushes them all comes first).
    bool flushFirst;
};

gboolean holdTheLoop(gpointer holder) {
    fluvanCaseUpdateClientParams(static_cast<FluvanCase*>(holder), "hold 12000", nullptr);
    return G_SOURCE_REMOVE;
}

// A listening page sends itself a burst in one callback; while the walks hand it over a slice a
// turn, another page, in a web process of its own, holds the main loop 12 seconds in its
// callback on a text sent to it. The page that listens all along hears every text of its burst,
// once, in order: the texts the chrome kept for a walk do not age while they wait for the loop.
TEST_F(TextChains, TextsLeftForAWalkAreHeardAfterAHeldLoop) {
    const HeldLoop rows[] = {
        {"stepped to the first slice", 300, 0, true, false},
        {"stepped to the first slice, every case flushed after the hold", 300, 0, true, true},
        {"not stepped, 2 ms a text", 1000, 2, false, false},
    };
    for (const HeldLoop& row : rows) {
        SCOPED_TRACE(row.what);
        const char* name = "burst_held";
        FluvanCase* holder = dialogShowing("loop_holder", kHoldingPage);
        ASSERT_NE(holder, nullptr);
        ASSERT_TRUE(chrometest::inAProcessOfItsOwn(holder));
        int last = row.burst - 1;
        FluvanCase* c = dialogShowing(name, burstPage("fluvanId", "b", row.burst, "null",
                                                      "b" + std::to_string(last), row.spendMs));
        ASSERT_NE(c, nullptr);
        EXPECT_NE(chrometest::webProcessOf(c), chrometest::webProcessOf(holder));
        chrometest::clearLog();
        fluvanCaseUpdateClientParams(c, R"({"t":"go"})", nullptr);
        if (row.stepped) {
            guint burst = static_cast<guint>(row.burst);
            ASSERT_TRUE(pumpUntil(
                [c, burst] { return g_queue_get_length(c->pendingClientParams) < burst; }));
            EXPECT_GT(g_queue_get_length(c->pendingClientParams), 0u);
            holdTheLoop(holder);
            if (row.flushFirst) fluvanCaseFlushAllPendingClientParams();
        } else {
            g_timeout_add(500, holdTheLoop, holder);
        }
        ASSERT_TRUE(pumpUntil([c, holder] {
            return titled(holder, "held") && g_queue_is_empty(c->pendingClientParams);
        }));
        chrometest::pumpIdle();
        EXPECT_EQ(burstOf(name), burstHeard("b", 0, last));
        EXPECT_EQ(chrometest::logLinesWith("too many pending client params").size(), 0u);
        dismiss(name);
        dismiss("loop_holder");
    }
}

// A dialog page that listens as it loads and answers each text it hears ("f<N>") with two to its
// own case, numbered on from the last it sent ("f1", "f2", ...: the first, "f0", is sent to it),
// for `floodMs` from the first it heard; after that it only hears, and names its window "flooded"
// at the first text it hears then. With `busyAt`, it keeps its web process busy in a script for
// `busyMs` once it heard that many, and floods for `floodMs` from the end of that script. It keeps
// in check what it heard and what its bridge calls did: `sent` is the number of the next text it
// sends, `heard` how many it heard, `wrong` what came out of turn (not after the last it heard),
// `odd` what messageFluvanCase answered other than undefined, `thrown` what it threw.
std::string floodPage(int floodMs, int busyAt = 0, int busyMs = 0) {
    return "var floodMs = " + std::to_string(floodMs) + ", busyAt = " + std::to_string(busyAt) +
           ", busyMs = " + std::to_string(busyMs) + R"(, until = 0, over = false;
var sent = 1, heard = 0, last = -1, wrong = [], odd = [], thrown = [];
function note(list, what) { if (list.length < 8) list.push(what); }
function spin(ms) { var end = Date.now() + ms; while (Date.now() < end) {} }
function send() {
  var text = 'f' + sent++;
  try {
    var answer = nativeBridge.messageFluvanCase(fluvanId, text);
    if (answer !== undefined) note(odd, text + '=' + JSON.stringify(answer));
  } catch (e) {
    note(thrown, text + ' threw ' + String(e));
  }
}
function hear(p) {
  var n = Number(p.slice(1));
  ++heard;
  if (!(n > last)) note(wrong, last + ':' + p);
  last = n;
  if (!until && !busyAt) until = Date.now() + floodMs;
  if (busyAt && heard === busyAt) {
    setTimeout(function () { spin(busyMs); until = Date.now() + floodMs; }, 0);
  }
  if (!until || Date.now() < until) {
    send();
    send();
  } else if (!over) {
    over = true;
    nativeBridge.setWindowTitle('flooded');
  }
}
nativeBridge.registerClientParamsCallback(hear);
nativeBridge.setWindowTitle('up');)";
}

// The bytes the chrome's heap holds now: under the address checker, without the freed blocks it
// keeps aside.
size_t heapInUse() {
#ifdef QZ_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// The process's resident memory in kB (VmRSS), 0 when it cannot be read.
long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

constexpr size_t kMB = 1024 * 1024;

// What a run of a flooding page did to the chrome, sampled at each turn of the main loop: the
// most its case's stash held, what it held at the turn after the longest wait between two turns,
// the most the heap and the resident memory grew since the watch began, the drop lines naming the
// case (the log keeps only its last lines: each sample counts them and clears it), and the most
// texts the page heard between two turns.
class FloodWatch {
  public:
    FloodWatch(FluvanCase* c, const std::string& name)
        : case_(c),
          dropLine_("W def:fluvan:name=" + name +
                    ":too many pending client params, dropping the oldest"),
          heap_(heapInUse()),
          resident_(residentKb()),
          last_(ChainClock::now()) {
        chrometest::clearLog();
    }
    void sample() {
        guint stashed = g_queue_get_length(case_->pendingClientParams);
        mostStashed_ = std::max(mostStashed_, stashed);
        ChainClock::time_point now = ChainClock::now();
        if (now - last_ > longestGap_) {
            longestGap_ = now - last_;
            afterLongestGap_ = stashed;
        }
        last_ = now;
        size_t heap = heapInUse();
        heapGrowth_ = std::max(heapGrowth_, heap > heap_ ? heap - heap_ : 0);
        residentGrowthKb_ = std::max(residentGrowthKb_, residentKb() - resident_);
        long dropped = 0;
        for (const std::string& line : chrometest::logLinesWith("too many pending client params"))
            ++(line == dropLine_ ? dropped : otherDrops_);
        drops_ += dropped;
        chrometest::clearLog();
        // While it floods, the page sends two texts for each it hears, which join its stash: the
        // stash grows by what it heard, less what was dropped. Once it only hears, the stash
        // shrinks by what it heard and what was dropped.
        long grown = static_cast<long>(stashed) - static_cast<long>(lastStashed_);
        mostHeardInATurn_ =
            std::max(mostHeardInATurn_, std::max(grown + dropped, -grown - dropped));
        lastStashed_ = stashed;
    }
    // Runs the main loop, sampling at each turn, until done().
    bool pumpUntil(const std::function<bool()>& done) {
        return chrometest::pumpUntil([&] {
            sample();
            return done();
        });
    }
    guint mostStashed() const { return mostStashed_; }
    guint afterLongestGap() const { return afterLongestGap_; }
    size_t heapGrowth() const { return heapGrowth_; }
    long residentGrowthKb() const { return residentGrowthKb_; }
    long drops() const { return drops_; }
    long otherDrops() const { return otherDrops_; }
    // The most texts the page heard between two turns of the main loop.
    long mostHeardInATurn() const { return mostHeardInATurn_; }

  private:
    FluvanCase* case_;
    std::string dropLine_;
    size_t heap_;
    long resident_;
    ChainClock::time_point last_;
    ChainClock::duration longestGap_{};
    guint afterLongestGap_ = 0;
    guint mostStashed_ = 0;
    size_t heapGrowth_ = 0;
    long residentGrowthKb_ = 0;
    long drops_ = 0;
    long otherDrops_ = 0;
    guint lastStashed_ = 0;
    long mostHeardInATurn_ = 0;
};

long pageNumber(const char* name, const char* expression) {
    return std::strtol(pageEval(name, expression).c_str(), nullptr, 10);
}

// A hold no walk of a flood comes near: a slice of texts held the loop at most 0.84 s in the
// sanitizer build on two loaded cores (0.17 s unloaded); the busy page's wait is 20 s.
constexpr seconds kLongHold{10};

// What a flood did: how long the main loop was held at the most, how often 10 seconds or more,
// and what the page sent and heard, with what the watch saw in a line.
struct FloodSeen {
    std::chrono::milliseconds longest;
    int longHolds;
    long sent;
    long heard;
    std::string summary;
};

// Starts the flood of the case's page with "f0" and runs the main loop, watching, until the page
// stopped answering and its stash is empty.
FloodSeen floodOver(const char* name, FluvanCase* c, FloodWatch& watch) {
    chrometest::StallWatch stalls(std::chrono::milliseconds(20));
    fluvanCaseUpdateClientParams(c, "f0", nullptr);
    EXPECT_TRUE(watch.pumpUntil([c] { return titled(c, "flooded"); }));
    EXPECT_TRUE(watch.pumpUntil([c] { return g_queue_is_empty(c->pendingClientParams); }));
    FloodSeen seen{std::chrono::duration_cast<std::chrono::milliseconds>(stalls.longest()),
                   stalls.stallsOver(kLongHold), pageNumber(name, "String(sent)"),
                   pageNumber(name, "String(heard)"), ""};
    seen.summary = "longest hold " + std::to_string(seen.longest.count()) + " ms, most stashed " +
                   std::to_string(watch.mostStashed()) + ", heap growth " +
                   std::to_string(watch.heapGrowth() / kMB) + " MB, VmRSS growth " +
                   std::to_string(watch.residentGrowthKb() / 1024) + " MB; sent " +
                   std::to_string(seen.sent) + ", heard " + std::to_string(seen.heard) +
                   ", dropped " + std::to_string(watch.drops()) + ", at most " +
                   std::to_string(watch.mostHeardInATurn()) + " heard in a turn";
    return seen;
}

// Each text the page sent was heard once, in order, or dropped with the line naming its case;
// every bridge call of its callback answered undefined.
void everyTextHeardOrDropped(const char* name, const FloodSeen& seen, const FloodWatch& watch) {
    EXPECT_EQ(pageEval(name, "'wrong [' + wrong + '], odd [' + odd + '], thrown [' + thrown + ']'"),
              "wrong [], odd [], thrown []");
    EXPECT_EQ(seen.heard + watch.drops(), seen.sent) << seen.summary;
    EXPECT_EQ(watch.otherDrops(), 0);
}

// Between two turns of the main loop a flooding page hears the texts of a walk or two, 64 each:
// a hold that grows with the flood hands over many times more. How long a walk takes is the
// machine's: the time bounds keep a wide margin over the sanitizer build on two loaded cores.
constexpr long kMostHeardInATurn = 4 * 64;

// A page that answers each text it hears with two to its own case, for 30 seconds: the main loop
// turns after each slice of texts and is never held 10 seconds, the case's stash and the chrome's
// heap stay bounded, and each text the page sent is heard once, in order, or dropped with a line
// naming the case.
TEST_F(TextChains, APageAnsweringEachTextWithTwoToItselfLetsTheMainLoopTurn) {
    const char* name = "flood_self";
    FluvanCase* c = dialogShowing(name, floodPage(30000));
    ASSERT_NE(c, nullptr);
    FloodWatch watch(c, name);
    FloodSeen seen = floodOver(name, c, watch);
    RecordProperty("flood", seen.summary);
    EXPECT_LE(watch.mostHeardInATurn(), kMostHeardInATurn) << seen.summary;
    EXPECT_LT(seen.longest, kLongHold) << seen.summary;
    EXPECT_LE(watch.mostStashed(), 4096u) << seen.summary;
    EXPECT_LT(watch.heapGrowth(), 80 * kMB) << seen.summary;
    everyTextHeardOrDropped(name, seen, watch);
    EXPECT_GT(seen.heard, 1000) << seen.summary;
    dismiss(name);
}

// A page that floods itself so, and keeps its web process busy past the channel's bound once it
// heard 500 texts: the main loop waits for it once, the bound, and otherwise turns after each
// slice of texts; its case keeps the newest 64 texts meanwhile (the others dropped with their
// lines), and the flood goes on once the page is busy no more.
TEST_F(TextChains, APageFloodingItselfWhileBusyIsWaitedForOnce) {
    const char* name = "flood_busy";
    FluvanCase* c = dialogShowing(name, floodPage(3000, 500, 22000));
    ASSERT_NE(c, nullptr);
    FloodWatch watch(c, name);
    FloodSeen seen = floodOver(name, c, watch);
    RecordProperty("flood", seen.summary);
    EXPECT_EQ(seen.longHolds, 1) << seen.summary;
    EXPECT_LT(seen.longest, seconds(23)) << seen.summary;
    EXPECT_LE(watch.mostHeardInATurn(), kMostHeardInATurn) << seen.summary;
    EXPECT_LE(watch.afterLongestGap(), 64u) << seen.summary;
    EXPECT_GT(watch.drops(), 0) << seen.summary;
    EXPECT_LE(watch.mostStashed(), 4096u) << seen.summary;
    everyTextHeardOrDropped(name, seen, watch);
    EXPECT_GT(seen.heard, 600) << seen.summary;
    dismiss(name);
}

}  // namespace
