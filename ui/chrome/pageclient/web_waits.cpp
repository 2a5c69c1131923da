// The waits on web processes, under two rules: a web process is waited on once, and a wait and
// every wait nested in it share one bound. While a call of ours waits on a process, or it has
// calls it left unanswered, every other call into its pages goes as into a busy process (held,
// queued or failing at once), unless the process waits for this one itself; each view that met
// it is told once nothing waits on it any more.
#include "web_waits.h"

#include <glib.h>
#include <limits.h>
#include <plog.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace webwait {

namespace {

using pagechan::Json;
using pagechan::Peer;

// A call of ours into a page of the web process that it has not answered yet.
struct Call {
    int view = 0;
    Settle settle;
    // The process said it began running it: the page heard it, whatever becomes of its answer.
    bool begun = false;
    // A wait on the stack waits for it now.
    bool waited = false;
    // The view went on in another web process: how the call ends is not the view's any more.
    bool left = false;
};

struct Web {
    std::map<unsigned, Call> calls;
    // The calls no wait waits for any more.
    int unanswered = 0;
    // When it last left a call unanswered (a number of s_moments).
    unsigned lastLeft = 0;
    // The views that met it while it was busy or waited on.
    std::set<int> met;
};
std::map<const Peer*, Web> s_webs;
unsigned s_nextCall = 1;
// Counts the moments the rule looks at: a web process leaving a call unanswered, and a request
// of it being served.
unsigned s_moments = 0;

using Clock = std::chrono::steady_clock;

// What is on the stack, innermost last: the waits on web processes (until their deadline), and
// the requests of theirs served here (from `since`, one of s_moments).
struct Frame {
    const Peer* web;
    bool serving;
    unsigned since;
    Clock::time_point deadline{};
};
std::vector<Frame> s_frames;

// How long a call into a web process may wait now: the channel's bound, or what is left of the
// outermost wait's when it is nested in one (whatever process that waits on), so that however
// many processes are busy the main loop is held one bound at a time.
int boundNow() {
    for (const Frame& f : s_frames) {
        if (f.serving) continue;
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(f.deadline - Clock::now());
        return static_cast<int>(std::clamp<long long>(left.count(), 0, pagechan::kCallTimeoutMs));
    }
    return pagechan::kCallTimeoutMs;
}

void popFrame(const Peer* web, bool serving) {
    for (auto f = s_frames.end(); f != s_frames.begin();) {
        --f;
        if (f->web == web && f->serving == serving) {
            s_frames.erase(f);
            return;
        }
    }
}

bool waitedOn(const Peer* web) {
    for (const Frame& f : s_frames)
        if (f.web == web && !f.serving) return true;
    return false;
}

// The views that met a busy process and have not been told it is busy no more, with how many
// notices each waits for.
std::map<int, int> s_held;
std::function<void(int)> s_pageFree;

// What the views and callers are told from the main loop, in the order it happened: how an
// unanswered call ended, and that a view is busy no more.
std::deque<std::function<void()>> s_notices;
guint s_noticeIdle = 0;

gboolean tellNotices(gpointer) {
    s_noticeIdle = 0;
    while (!s_notices.empty()) {
        std::function<void()> notice = std::move(s_notices.front());
        s_notices.pop_front();
        notice();
    }
    return G_SOURCE_REMOVE;
}

// At the main loop's own priority: texts wait for it, and a loop kept busy would hold back an
// idle callback indefinitely.
void addNotice(std::function<void()> notice) {
    s_notices.push_back(std::move(notice));
    if (!s_noticeIdle)
        s_noticeIdle = g_idle_add_full(G_PRIORITY_DEFAULT, tellNotices, nullptr, nullptr);
}

// The view met the web process while it was busy or waited on: it is told once it is neither.
void meet(Web& web, int view) {
    if (web.met.insert(view).second) ++s_held[view];
}

void tellFree(int view) {
    addNotice([view] {
        auto held = s_held.find(view);
        if (held != s_held.end() && --held->second <= 0) s_held.erase(held);
        if (s_pageFree) s_pageFree(view);
    });
}

void tellSettled(const Settle& settle, int outcome) {
    if (settle.fn) addNotice([settle, outcome] { settle.fn(outcome, settle.data); });
}

// How a call ends when the document goes without answering it: heard when the page began it.
int endOf(const Call& call) {
    return call.begun ? PAGEHOST_CALL_ANSWERED : PAGEHOST_CALL_NOT_REACHED;
}

// Whether the web process has calls of ours it left unanswered within the bound.
bool busy(const Peer* web) {
    auto found = s_webs.find(web);
    return found != s_webs.end() && found->second.unanswered > 0;
}

// Whether a call into a page of the live web process now would wait behind another.
bool waitsBehind(const Peer* web) {
    if (!web || !web->alive()) return false;
    auto found = s_webs.find(web);
    unsigned lastLeft = found == s_webs.end() ? 0 : found->second.lastLeft;
    for (auto f = s_frames.rbegin(); f != s_frames.rend(); ++f)
        if (f->web == web) return !f->serving || lastLeft > f->since;
    return busy(web);
}

// Nothing waits on the web process and it answered every call: the views that met it are told.
void freeIfIdle(const Peer* web) {
    auto found = s_webs.find(web);
    if (found == s_webs.end() || found->second.unanswered > 0 || waitedOn(web)) return;
    std::set<int> met = std::move(found->second.met);
    if (found->second.calls.empty())
        s_webs.erase(found);
    else
        found->second.met.clear();
    for (int view : met) tellFree(view);
}

// How a call's reply tells it went.
int outcomeOf(const Json& reply) {
    if (cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(reply.get(), "tooLarge")))
        return PAGEHOST_CALL_TOO_LARGE;
    if (cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(reply.get(), "unreached")))
        return PAGEHOST_CALL_NOT_REACHED;
    return PAGEHOST_CALL_ANSWERED;
}

// The handler of the late reply to a call: once the process answered them all, its wait ends. A
// call whose view went on elsewhere meanwhile was told its end then.
Peer::ReplyHandler lateAnswerOf(const Peer* web, unsigned number) {
    return [web, number](Json reply) {
        auto found = s_webs.find(web);
        if (found == s_webs.end()) return;
        auto call = found->second.calls.find(number);
        if (call == found->second.calls.end()) return;
        bool unreached = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(reply.get(), "unreached"));
        const char* message = pagechan::textField(reply.get(), "message");
        if (message && !unreached)
            plog_warn("def:pagehost-late-exception:view=%d:a call the page answered late threw: %s",
                      call->second.view, message);
        if (!call->second.left)
            tellSettled(call->second.settle,
                        unreached ? PAGEHOST_CALL_NOT_REACHED : PAGEHOST_CALL_ANSWERED);
        found->second.calls.erase(call);
        if (--found->second.unanswered <= 0) freeIfIdle(web);
    };
}

// A call the wait gave up on while its process lives: it counts until its late reply.
int leftUnanswered(const Peer* web, Call& call) {
    Web& w = s_webs[web];
    call.waited = false;
    ++w.unanswered;
    w.lastLeft = ++s_moments;
    if (call.left) {
        tellSettled(call.settle, endOf(call));
        call.settle = {};
    } else {
        meet(w, call.view);
    }
    return PAGEHOST_CALL_UNANSWERED;
}

// How the wait for the call ended: answered, not reached, or left unanswered.
int endWait(const Peer* web, unsigned number, const Json& reply) {
    auto found = s_webs.find(web);
    auto call = found == s_webs.end() ? std::map<unsigned, Call>::iterator()
                                      : found->second.calls.find(number);
    if (found == s_webs.end() || call == found->second.calls.end())
        return reply ? outcomeOf(reply) : PAGEHOST_CALL_NOT_REACHED;
    if (!reply && web->alive()) return leftUnanswered(web, call->second);
    int outcome = reply ? outcomeOf(reply) : endOf(call->second);
    found->second.calls.erase(call);
    return outcome;
}

}  // namespace

void setPageFreeHandler(std::function<void(int view)> handler) {
    s_pageFree = std::move(handler);
}

bool meetsBusy(const Peer* web, int view) {
    if (!waitsBehind(web)) return false;
    meet(s_webs[web], view);
    return true;
}

bool held(int view) {
    return s_held.count(view) != 0;
}

Serving::Serving(const Peer* web) : web_(web) {
    s_frames.push_back({web, true, ++s_moments});
}

Serving::~Serving() {
    popFrame(web_, true);
}

Answer callAndWait(Peer* web, int view, Json request, const Settle& settle) {
    unsigned number = s_nextCall++;
    cJSON_AddNumberToObject(request.get(), "call", number);
    Call& call = s_webs[web].calls[number];
    call.view = view;
    call.settle = settle;
    call.waited = true;
    int bound = boundNow();
    s_frames.push_back({web, false, 0, Clock::now() + std::chrono::milliseconds(bound)});
    Json reply = web->call(std::move(request), bound, lateAnswerOf(web, number));
    int outcome = endWait(web, number, reply);
    popFrame(web, false);
    freeIfIdle(web);
    return {std::move(reply), outcome};
}

int queue(Peer* web, int view, Json request) {
    unsigned number = s_nextCall++;
    cJSON_AddNumberToObject(request.get(), "call", number);
    Web& w = s_webs[web];
    w.calls[number].view = view;
    ++w.unanswered;
    if (web->request(std::move(request), lateAnswerOf(web, number))) return PAGEHOST_CALL_QUEUED;
    w.calls.erase(number);
    --w.unanswered;
    freeIfIdle(web);
    return web->alive() ? PAGEHOST_CALL_TOO_LARGE : PAGEHOST_CALL_NOT_REACHED;
}

void began(const Peer& web, const cJSON* event) {
    const cJSON* number = cJSON_GetObjectItemCaseSensitive(event, "call");
    auto found = s_webs.find(&web);
    if (!cJSON_IsNumber(number) || number->valuedouble < 1 || number->valuedouble > UINT_MAX ||
        found == s_webs.end())
        return;
    auto call = found->second.calls.find(static_cast<unsigned>(number->valuedouble));
    if (call != found->second.calls.end()) call->second.begun = true;
}

void viewLeft(const Peer* web, int view) {
    auto found = s_webs.find(web);
    if (found == s_webs.end()) return;
    for (auto& [number, call] : found->second.calls) {
        if (call.view != view || call.left) continue;
        call.left = true;
        if (call.waited) continue;  // its wait tells its end
        tellSettled(call.settle, endOf(call));
        call.settle = {};
    }
    if (found->second.met.erase(view)) tellFree(view);
}

void webEnded(const Peer& web) {
    auto found = s_webs.find(&web);
    if (found == s_webs.end()) return;
    Web ended = std::move(found->second);
    s_webs.erase(found);
    for (const auto& [number, call] : ended.calls)
        if (!call.left && !call.waited) tellSettled(call.settle, endOf(call));
    for (int view : ended.met) tellFree(view);
}

void endAll() {
    while (!s_webs.empty()) webEnded(*s_webs.begin()->first);
}

}  // namespace webwait
