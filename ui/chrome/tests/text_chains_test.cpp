// Pages that answer each text they hear with a text to their own case, or to another page: the
// chrome's main loop turns between the texts, other pages hear theirs meanwhile, and the chain
// arrives in order, each text once, until it ends or its case is dismissed; a burst of texts
// that comes for a page while it hears one is heard whole.
#include <fluvan.h>
#include <gtest/gtest.h>
#include <sipc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "chrome_env.h"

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
// "r<N>". It names its window "ended" on hearing `last`. `odd` holds what messageFluvanCase
// answered other than undefined, `thrown` what it threw.
std::string burstPage(const std::string& target, const std::string& prefix, int count,
                      const std::string& answerTo, const std::string& last) {
    return "var target = " + target + ", prefix = '" + prefix +
           "', count = " + std::to_string(count) + ", answerTo = " + answerTo + ", last = '" +
           last + R"(';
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

// What a page that heard the texts "<prefix><first>" to "<prefix><last>", each once, in order,
// and whose bridge calls all answered undefined, shows burstOf().
std::string burstHeard(const std::string& prefix, int first, int last) {
    std::string texts;
    for (int n = first; n <= last; ++n)
        texts += (n == first ? "" : ",") + prefix + std::to_string(n);
    return "heard " + std::to_string(last - first + 1) + " [" + texts + "], odd [], thrown []";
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
// the main loop never stalls.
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
    chrometest::StallWatch stalls(std::chrono::milliseconds(20));
    fluvanCaseUpdateClientParams(a, R"({"t":"go"})", nullptr);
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

}  // namespace
