// The registry of chrome cases: named pages with their windows, callbacks and stashed client
// parameters.
#include <stdint.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "fluvan.h"
#include "fluvan_internal.h"
#include "jsutils.h"
#include "pagehost.h"

using fluvan::prvPerfMarkEnd;
using fluvan::prvPerfMarkStart;

namespace {

GHashTable* s_fluvanCasesHash = nullptr;

// Stashed client parameters older than this are dropped at the next flush.
constexpr int32_t kClientParamsMaxAgeMs = 10000;
// At most this many texts wait for a page that is busy or cannot take them (it has not loaded,
// or does not listen); the oldest gives way to a new one (never the one whose call the page has
// not answered). Texts sent to a page while it hears one of ours wait for the page's next walk:
// of those, at most kMaxStashedClientParams wait, far more than one callback sends in a burst.
constexpr guint kMaxPendingClientParams = 64;
constexpr guint kMaxStashedClientParams = 4096;
// A walk hands the page at most this many texts, then leaves the rest to a walk of its own from
// the main loop: so does a page that answers each text with more of them, which keeps its stash
// full. What a busy page kept fits in one walk.
constexpr guint kWalkSlice = kMaxPendingClientParams;

// The cases whose page is busy (its web process left a call unanswered within the bound): their
// texts wait for it without expiring, and an update only adds its text, until the page is busy
// no more (fluvanCaseBusyEnded).
std::unordered_set<const FluvanCase*> s_heldCases;

// Texts whose call reached the page's live web process, which has not answered it: the page may
// still run it, so it is never sent to that document again. It stays in its place in the stash
// until its answer: gone once the page ran it, an ordinary stashed text when the document went
// without running it. Each with its case and the number its call's end is told with.
struct InFlight {
    FluvanCase* c;
    guint64 number;
};
std::unordered_map<FluvanPendingClientParams*, InFlight> s_inFlight;
guint64 s_nextInFlight = 1;

int32_t nowMs() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint32_t ms =
        static_cast<uint32_t>(ts.tv_sec) * 1000u + static_cast<uint32_t>(ts.tv_nsec / 1000000);
    return static_cast<int32_t>(ms);
}

bool prvValidateClientParamsAppId(const char* id) {
    const char* current = getAppId();
    return id == nullptr || (current && g_strcmp0(id, current) == 0);
}

bool inFlight(FluvanPendingClientParams* entry) {
    return s_inFlight.count(entry) != 0;
}

// The newest text each walk under way hands over: the newest its stash held when it began. It
// stays here while it is in the stash; the walk hands over the texts up to it, oldest first. A text
// that comes during a walk is left to a walk of its own from the main loop.
std::unordered_set<const FluvanPendingClientParams*> s_walkEnds;

void freePending(FluvanPendingClientParams* entry) {
    if (!entry) return;
    s_inFlight.erase(entry);
    s_walkEnds.erase(entry);
    g_free(entry->clientParams);
    g_free(entry->appId);
    g_free(entry);
}

// The case's name in the table (its own name field is set only once its window is made).
const char* nameInTable(const FluvanCase* c) {
    if (s_fluvanCasesHash) {
        GHashTableIter it;
        gpointer key, value;
        g_hash_table_iter_init(&it, s_fluvanCasesHash);
        while (g_hash_table_iter_next(&it, &key, &value))
            if (value == c) return static_cast<const char*>(key);
    }
    return c->name ? c->name : "(null)";
}

// Drops the oldest stashed texts while the stash holds more than `limit` (the one whose call the
// page has not answered stays, and counts).
void dropOldestBeyond(FluvanCase* c, guint limit) {
    GQueue* queue = c->pendingClientParams;
    guint count = g_queue_get_length(queue);
    for (GList* l = g_queue_peek_tail_link(queue); l && count > limit;) {
        GList* newer = l->prev;
        auto* entry = static_cast<FluvanPendingClientParams*>(l->data);
        if (!inFlight(entry)) {
            plog_warn("def:fluvan:name=%s:too many pending client params, dropping the oldest",
                      nameInTable(c));
            g_queue_delete_link(queue, l);
            freePending(entry);
            --count;
        }
        l = newer;
    }
}

// Keeps a text for the page until it can take it, newest.
FluvanPendingClientParams* stashClientParams(FluvanCase* c, const char* clientParams,
                                             const char* appId) {
    auto* entry = g_new0(FluvanPendingClientParams, 1);
    entry->clientParams = g_strdup(clientParams);
    entry->appId = g_strdup(appId);
    entry->timestamp = nowMs();
    g_queue_push_head(c->pendingClientParams, entry);
    return entry;
}

// Keeps a text for the page until it can take it; the oldest give way to it beyond the limit.
void stashMakingRoom(FluvanCase* c, const char* clientParams, const char* appId, guint limit) {
    dropOldestBeyond(c, limit - 1);
    stashClientParams(c, clientParams, appId);
}

// The texts that waited for a busy page are ordinary stashed texts from now: their time starts.
void restartTimes(FluvanCase* c) {
    int32_t now = nowMs();
    for (GList* l = g_queue_peek_head_link(c->pendingClientParams); l; l = l->next)
        static_cast<FluvanPendingClientParams*>(l->data)->timestamp = now;
}

// The case's page, found busy, is busy no more.
void releaseHeld(FluvanCase* c) {
    if (s_heldCases.erase(c)) restartTimes(c);
}

// Whether the case's page has a callback for its texts.
bool pageListens(const FluvanCase* c) {
    return c->jsContext && c->clientParamsCallback;
}

// Whether the case's page is in a busy web process, waits to load in one, or has not loaded
// yet: its texts do not expire meanwhile (the page is told when that ends, and their time
// starts then).
bool pageBusy(const FluvanCase* c) {
    GtkWidget* view = c->window ? prvGetWebView(c->window) : nullptr;
    return view && pagehost_is_page_busy(view);
}

// Every case gets a serial when it is made: a case made again under a name is another case.
std::unordered_map<const FluvanCase*, guint64> s_caseSerials;
guint64 s_nextCaseSerial = 1;

guint64 serialOf(const FluvanCase* c) {
    auto found = s_caseSerials.find(c);
    return found == s_caseSerials.end() ? 0 : found->second;
}

// Whether the case is still the one of the serial: what a page does while it hears a text may
// remove it.
bool sameCase(const FluvanCase* c, guint64 serial) {
    return serial != 0 && serialOf(c) == serial;
}

// What became of a text sent to the case's page.
enum class Sent {
    Heard,         // the page ran its callback
    WaitsForPage,  // it did not reach the page: it waits for the page's next registration
    PageBusy,      // the page is busy: nothing was sent, it waits for the page
    InFlight,      // the page did not answer in time: it may still run it, never sent again
    Gone,          // it can never be sent: never sent again
};

void textSettled(int outcome, void* number);

// Sends the text to the page's callback; a call the page leaves unanswered is told of its end
// with the number.
Sent sendToPage(FluvanCase* c, const char* text, guint64 number) {
    void* data = reinterpret_cast<void*>(static_cast<uintptr_t>(number));
    switch (
        jsutils_deliverToJS(c->jsContext, c->clientParamsCallback, text, true, textSettled, data)) {
        case JsDelivery::Heard:
            return Sent::Heard;
        case JsDelivery::NotReached:
            return Sent::WaitsForPage;
        case JsDelivery::PageBusy:
            return Sent::PageBusy;
        case JsDelivery::Unanswered:
            return Sent::InFlight;
        case JsDelivery::Refused:
            // Without a callback there is nobody to refuse it yet.
            return c->jsContext && c->clientParamsCallback ? Sent::Gone : Sent::WaitsForPage;
        default:
            return Sent::Gone;
    }
}

void markInFlight(FluvanCase* c, FluvanPendingClientParams* entry, guint64 number) {
    s_inFlight[entry] = InFlight{c, number};
}

// The cases whose page hears texts of ours now: its stash is being handed over, or a text is sent
// to it directly. What comes for the page meanwhile waits, however deep in that call it comes
// (the page sends itself a text, or a page it calls sends it one): a text joins the stash,
// newest, and a flush (the page registers a new callback) leaves the stash to the walk under way,
// or to a walk from the main loop once the page heard the text sent directly. So texts that
// answer texts never pile up calls on the chrome's stack.
std::vector<const FluvanCase*> s_hearingCases;

class Hearing {
  public:
    explicit Hearing(const FluvanCase* c) : c_(c) { s_hearingCases.push_back(c); }
    ~Hearing() {
        s_hearingCases.erase(std::find(s_hearingCases.begin(), s_hearingCases.end(), c_));
    }
    Hearing(const Hearing&) = delete;
    Hearing& operator=(const Hearing&) = delete;
    static bool now(const FluvanCase* c) {
        return std::find(s_hearingCases.begin(), s_hearingCases.end(), c) != s_hearingCases.end();
    }

  private:
    const FluvanCase* c_;
};

// Ends of texts whose case's page was hearing when they came: taken once it heard.
std::vector<std::pair<guint64, int>> s_endsAfterWalk;

// The page answered the call of a text it had not answered in time (ANSWERED: the text is gone),
// or its document went without running it (the text waits for the page shown next, from now).
void textSettled(int outcome, void* data) {
    auto number = static_cast<guint64>(reinterpret_cast<uintptr_t>(data));
    // At most a few texts are in flight at once (one per busy page).
    auto found = std::find_if(s_inFlight.begin(), s_inFlight.end(),
                              [number](const auto& held) { return held.second.number == number; });
    if (found == s_inFlight.end()) return;
    FluvanCase* c = found->second.c;
    if (Hearing::now(c)) {
        s_endsAfterWalk.emplace_back(number, outcome);
        return;
    }
    FluvanPendingClientParams* entry = found->first;
    s_inFlight.erase(found);
    if (outcome == PAGEHOST_CALL_ANSWERED) {
        g_queue_remove(c->pendingClientParams, entry);
        freePending(entry);
    } else {
        entry->timestamp = nowMs();
    }
    fluvanCaseFlushPendingClientParams(c, 0);
}

// Takes the ends of texts that came while their case's page was hearing, once it heard.
void takeEndsAfterWalk() {
    std::vector<std::pair<guint64, int>> ends;
    ends.swap(s_endsAfterWalk);
    for (const auto& [number, outcome] : ends)
        textSettled(outcome, reinterpret_cast<void*>(static_cast<uintptr_t>(number)));
}

bool expired(const FluvanPendingClientParams* entry, int32_t now) {
    return static_cast<int32_t>(static_cast<uint32_t>(now) -
                                static_cast<uint32_t>(entry->timestamp)) > kClientParamsMaxAgeMs;
}

// What a walk does with a stashed text.
enum class Step {
    Keep,   // it stays for later
    Heard,  // the page heard it: it goes
    Free,   // it has expired or can never be sent: it goes
    Stop,   // it stays, and so do the newer ones: the page is busy
};

// A stashed text stays for later when it is another application's (unless those are dropped),
// the page did not get it, or the page's call with it is unanswered. An expired one goes (none
// expires while the page is busy), and so does one that can never be sent.
Step stepFor(FluvanCase* c, FluvanPendingClientParams* entry, int drop, int32_t now, bool held) {
    if (inFlight(entry)) return Step::Keep;
    if (!entry->clientParams || (!held && expired(entry, now))) {
        plog_debug(0, "def:fluvan_case::client params are NULL or have expired timestamp");
        return Step::Free;
    }
    if (!prvValidateClientParamsAppId(entry->appId)) return drop ? Step::Free : Step::Keep;
    c->pendingDismissal = 0;
    // The callback of this moment: the page may have registered another meanwhile.
    guint64 number = s_nextInFlight++;
    switch (sendToPage(c, entry->clientParams, number)) {
        case Sent::Heard:
            return Step::Heard;
        case Sent::WaitsForPage:
            return Step::Keep;
        case Sent::PageBusy:
            return Step::Stop;
        case Sent::InFlight:
            markInFlight(c, entry, number);
            return Step::Stop;
        default:
            return Step::Free;
    }
}

// Puts the newer texts left in the queue before those the walk kept, older ones.
void rejoin(GQueue* newer, GQueue* older) {
    if (g_queue_is_empty(older)) return;
    if (g_queue_is_empty(newer)) {
        *newer = *older;
    } else {
        newer->tail->next = older->head;
        older->head->prev = newer->tail;
        newer->tail = older->tail;
        newer->length += older->length;
    }
    *older = G_QUEUE_INIT;
}

// A walk from the main loop: its source, and whether it drops other applications' texts (the
// walk it goes on with did).
struct LaterWalk {
    guint source;
    int drop;
};

// The cases whose page was sent texts while it heard, or whose walk left texts, each with the walk
// that hands those over.
std::unordered_map<const FluvanCase*, LaterWalk> s_laterWalks;

gboolean walkLater(gpointer data) {
    auto* c = static_cast<FluvanCase*>(data);
    int drop = s_laterWalks[c].drop;
    s_laterWalks.erase(c);
    // A page found busy since gets them once it is busy no more.
    if (g_queue_is_empty(c->pendingClientParams) || s_heldCases.count(c) != 0)
        return G_SOURCE_REMOVE;
    // What waited for this walk waited for the main loop, however long something else held it,
    // not for the page: for a page that can hear them, their time starts as the walk begins.
    if (pageListens(c) && !pageBusy(c)) restartTimes(c);
    fluvanCaseFlushPendingClientParams(c, drop);
    return G_SOURCE_REMOVE;
}

// The texts that came while the page heard, or that a walk left, go in a walk of their own, once
// the main loop served what else waits (windows, bus requests, timers).
void walkAgainLater(FluvanCase* c, int drop = 0) {
    auto found = s_laterWalks.find(c);
    if (found != s_laterWalks.end()) {
        found->second.drop |= drop;
        return;
    }
    guint source = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, walkLater, c, nullptr);
    s_laterWalks[c] = LaterWalk{source, drop};
}

// Whether texts of the case's stash wait for a walk from the main loop.
bool walkWaits(const FluvanCase* c) {
    return s_laterWalks.count(c) != 0;
}

void cancelLaterWalk(const FluvanCase* c) {
    auto found = s_laterWalks.find(c);
    if (found == s_laterWalks.end()) return;
    g_source_remove(found->second.source);
    s_laterWalks.erase(found);
}

// Whether the walk that ends with `end` has texts left in the stash: while `end` is there, the
// texts older than it are the walk's too, since texts come in at the newest end.
bool walkedTextLeft(const FluvanPendingClientParams* end) {
    return s_walkEnds.count(end) != 0;
}

// The texts that came while the page heard: the newest of the stash, up to the first that
// `cameBefore`. Their time starts now, when the page can hear them. Whether any came.
template <typename CameBefore>
bool newcomersStartNow(FluvanCase* c, CameBefore cameBefore) {
    int32_t now = nowMs();
    bool came = false;
    for (GList* l = g_queue_peek_head_link(c->pendingClientParams); l; l = l->next) {
        auto* entry = static_cast<FluvanPendingClientParams*>(l->data);
        if (cameBefore(entry)) break;
        entry->timestamp = now;
        came = true;
    }
    return came;
}

// How a walk's handing over ended.
struct HandedOver {
    bool heard = false;  // the page heard a text
    bool busy = false;   // the page proved busy
    bool cut = false;    // the page heard a slice: texts the stash held are left for a later walk
};

// Hands the texts the stash held when the walk began to the page, oldest first, until the page
// proves busy or heard kWalkSlice of them. Each is out of the stash while the page hears it, since
// what the page calls meanwhile may change the stash; those kept go to `kept`, newest at its head.
HandedOver handOver(FluvanCase* c, const FluvanPendingClientParams* end, int drop, GQueue* kept) {
    int32_t now = nowMs();
    // No text expires while the page is busy, nor while texts of a page that listens wait for a
    // walk from the main loop (another walk, an event's, comes first).
    bool held = s_heldCases.count(c) != 0 || pageBusy(c) || (walkWaits(c) && pageListens(c));
    HandedOver walk;
    guint heard = 0;
    while (!walk.busy && walkedTextLeft(end)) {
        walk.cut = heard == kWalkSlice;
        if (walk.cut) break;
        auto* entry =
            static_cast<FluvanPendingClientParams*>(g_queue_pop_tail(c->pendingClientParams));
        s_walkEnds.erase(entry);
        Step step = stepFor(c, entry, drop, now, held);
        if (step == Step::Heard) ++heard;
        if (step == Step::Heard || step == Step::Free) {
            freePending(entry);
            continue;
        }
        g_queue_push_head(kept, entry);
        walk.busy = step == Step::Stop;
    }
    walk.heard = heard != 0;
    return walk;
}

// Hands the texts the stash holds now to the page, a slice at most (handOver); those kept go back
// before the ones not walked. A text stashed meanwhile (the page sends itself one) is not walked:
// it goes in a later walk from the main loop, after what this walk left, so a page that answers
// every text it hears with more of them never holds the loop, and its stash stays bounded.
void walkStash(FluvanCase* c, int drop) {
    auto* end = static_cast<FluvanPendingClientParams*>(g_queue_peek_head(c->pendingClientParams));
    if (!end) return;
    Hearing hearing(c);
    s_walkEnds.insert(end);
    GQueue kept = G_QUEUE_INIT;
    HandedOver walk = handOver(c, end, drop, &kept);
    bool left = walkedTextLeft(end);
    bool cameMeanwhile = newcomersStartNow(
        c, [end, left](const FluvanPendingClientParams* entry) { return left && entry == end; });
    s_walkEnds.erase(end);
    // What the walk left waits for the next walk as the texts that came meanwhile do: its time
    // starts now too.
    if (walk.cut) restartTimes(c);
    rejoin(c->pendingClientParams, &kept);
    // The texts that came meanwhile go in the next walk, unless the page proved busy or stopped
    // listening: then the stash keeps its newest.
    if (walk.busy || !pageListens(c)) dropOldestBeyond(c, kMaxPendingClientParams);
    // A page that heard a text is busy no more, whether or not it was told yet.
    if (walk.busy)
        s_heldCases.insert(c);
    else if (walk.heard)
        releaseHeld(c);
    if (!walk.busy && (cameMeanwhile || walk.cut)) walkAgainLater(c, walk.cut ? drop : 0);
}

// Sends a new text to the case's page, unless the page proved busy. The text takes its place in
// the stash first, as one the page is hearing: texts stashed while it is sent (by a page's call
// meanwhile) stay after it, and go in a walk from the main loop once the page heard it; it stays
// where it is when it does not reach the page (making room then).
void sendNewText(FluvanCase* c, const char* clientParams, const char* appId) {
    FluvanPendingClientParams* entry = stashClientParams(c, clientParams, appId);
    if (s_heldCases.count(c)) {
        dropOldestBeyond(c, kMaxPendingClientParams);
        return;
    }
    guint64 serial = serialOf(c);
    guint64 number = s_nextInFlight++;
    markInFlight(c, entry, number);
    Sent sent;
    {
        Hearing hearing(c);
        sent = sendToPage(c, clientParams, number);
    }
    if (!sameCase(c, serial)) return;
    bool cameMeanwhile =
        newcomersStartNow(c, [entry](const FluvanPendingClientParams* e) { return e == entry; });
    if (sent == Sent::Heard || sent == Sent::Gone) {
        g_queue_remove(c->pendingClientParams, entry);
        freePending(entry);
        if (cameMeanwhile) walkAgainLater(c);
        return;
    }
    if (sent == Sent::PageBusy || sent == Sent::InFlight) s_heldCases.insert(c);
    if (sent != Sent::InFlight) s_inFlight.erase(entry);
    dropOldestBeyond(c, kMaxPendingClientParams);
}

// After the walk an update makes, the update's text joins the texts left for a walk from the main
// loop, newest, or goes to the page.
void sendOrStash(FluvanCase* c, const char* clientParams, const char* appId) {
    if (walkWaits(c) && s_heldCases.count(c) == 0)
        stashMakingRoom(c, clientParams, appId, kMaxStashedClientParams);
    else
        sendNewText(c, clientParams, appId);
}

void fluvanCaseHashValueFreeFunc(gpointer value) {
    fluvanCaseFree(static_cast<FluvanCase*>(value));
}

void createRegistry() {
    s_fluvanCasesHash =
        g_hash_table_new_full(g_str_hash, g_str_equal, g_free, fluvanCaseHashValueFreeFunc);
}

// A case as a walk over the table found it when the walk began.
struct WalkedCase {
    std::string name;
    guint64 serial;
};

// The cases of the table now. A walk that calls into pages walks these: what a page does
// meanwhile (opening a dialog makes a case, a dismissal removes one) leaves the walk whole.
std::vector<WalkedCase> snapshotCases() {
    std::vector<WalkedCase> cases;
    if (!s_fluvanCasesHash) return cases;
    cases.reserve(g_hash_table_size(s_fluvanCasesHash));
    GHashTableIter it;
    gpointer key, value;
    g_hash_table_iter_init(&it, s_fluvanCasesHash);
    while (g_hash_table_iter_next(&it, &key, &value))
        cases.push_back({static_cast<const char*>(key), serialOf(static_cast<FluvanCase*>(value))});
    return cases;
}

// The case the walk found, when it is still in the table: nullptr once it was removed (or
// replaced by a new case of the same name).
FluvanCase* stillThere(const WalkedCase& walked) {
    if (!s_fluvanCasesHash) return nullptr;
    auto* c = static_cast<FluvanCase*>(g_hash_table_lookup(s_fluvanCasesHash, walked.name.c_str()));
    return c && sameCase(c, walked.serial) ? c : nullptr;
}

// Calls fn(name, case) for every case that was in the table when the walk began and still is
// when its turn comes.
template <typename Fn>
void forEachCase(Fn fn) {
    for (const WalkedCase& walked : snapshotCases())
        if (FluvanCase* c = stillThere(walked)) fn(walked.name.c_str(), c);
}

void unprotect(FluvanCase* c, JSValueRef* value) {
    if (*value && c->jsContext && JSValueIsObject(c->jsContext, *value))
        JSValueUnprotect(c->jsContext, *value);
    *value = nullptr;
}

void fluvanCaseSetOutOfScope(gpointer, gpointer value, gpointer role) {
    auto* c = static_cast<FluvanCase*>(value);
    guint wanted = GPOINTER_TO_UINT(role);
    if (c && (wanted == 0 || c->role == wanted)) c->inScope = 0;
}

gboolean fluvanCaseRemoveOutOfScope(gpointer, gpointer value, gpointer) {
    auto* c = static_cast<FluvanCase*>(value);
    return c == nullptr || !c->inScope;
}

void fluvanCaseSendOnSipcEvent(FluvanCase* c, const char* text) {
    if (c->eventsWatchCallback) jsutils_sendToJS(c->jsContext, c->eventsWatchCallback, text);
}

void setLogMaskGlobal(FluvanCase* c, uint32_t mask) {
    if (!c || !c->jsContext) return;
    pagehost_set_page_global(c->jsContext, "fluvanLogMask",
                             JSValueMakeNumber(c->jsContext, static_cast<double>(mask)));
}

}  // namespace

extern "C" {

void fluvanCaseInit(void) {
    if (s_fluvanCasesHash) {
        plog_warn("def:fluvan::fluvanCaseInit: Illegal double init ");
        return;
    }
    createRegistry();
}

void fluvanCaseCleanup(void) {
    if (!s_fluvanCasesHash) return;
    GHashTable* table = s_fluvanCasesHash;
    s_fluvanCasesHash = nullptr;
    g_hash_table_destroy(table);
}

FluvanCase* fluvanCaseGetOrCreate(const char* name, uint32_t role) {
    if (!name || !*name) {
        plog_debug(0, "def:fluvan_case::bad barName param");
        return nullptr;
    }
    if (!s_fluvanCasesHash) {
        plog_warn("def:fluvan::s_fluvanCasesHash was never initialized");
        createRegistry();
    }
    auto* c = static_cast<FluvanCase*>(g_hash_table_lookup(s_fluvanCasesHash, name));
    if (c) {
        c->inScope = 1;
        return c;
    }
    c = g_new0(FluvanCase, 1);
    c->inScope = 1;
    c->role = role;
    c->pendingClientParams = g_queue_new();
    c->pendingDismissal = !(role == 1 || role == 2 || role == 6 || role == 7);
    s_caseSerials[c] = s_nextCaseSerial++;
    g_hash_table_insert(s_fluvanCasesHash, g_strdup(name), c);
    return c;
}

FluvanCase* fluvanCaseGetByName(const char* name) {
    if (!name) return nullptr;
    if (!s_fluvanCasesHash) {
        plog_warn("def:fluvan::s_fluvanCasesHash missing");
        return nullptr;
    }
    return static_cast<FluvanCase*>(g_hash_table_lookup(s_fluvanCasesHash, name));
}

int fluvanCaseGetCount(void) {
    return s_fluvanCasesHash ? static_cast<int>(g_hash_table_size(s_fluvanCasesHash)) : 0;
}

void fluvanCaseRemove(const char* name) {
    if (s_fluvanCasesHash && name) g_hash_table_remove(s_fluvanCasesHash, name);
}

void fluvanCaseUpdateClientParams(FluvanCase* c, const char* clientParams, const char* appId) {
    if (!clientParams || !c) return;
    if (!c->pendingClientParams) {
        plog_warn("def:fluvan::pFluvanCase->pendingClientParams is NULL");
        return;
    }
    // A busy page's texts wait for it: the text is added without sending it or walking the
    // others. So does a text that comes while the page hears one of ours (it sends itself one,
    // or a page it calls sends it one): it is the newest, and goes after the older ones from the
    // main loop, once the page heard; only the stash's far bound makes an older text give way to
    // it. So does a text that comes while texts wait for a walk from the main loop, after the
    // walk it makes. Otherwise only a text that did not reach the page waits: for the page shown
    // next, as for a page without a callback, or for a page found busy. The texts of a page that
    // is busy or does not listen are bounded by the near bound.
    bool listening = pageListens(c) && prvValidateClientParamsAppId(appId);
    if (listening) c->pendingDismissal = 0;
    bool bounded = !listening || s_heldCases.count(c) != 0;
    if (bounded || Hearing::now(c)) {
        stashMakingRoom(c, clientParams, appId,
                        bounded ? kMaxPendingClientParams : kMaxStashedClientParams);
        return;
    }
    guint64 serial = serialOf(c);
    auto* mark = prvPerfMarkStart();
    fluvanCaseFlushPendingClientParams(c, 0);
    if (sameCase(c, serial)) sendOrStash(c, clientParams, appId);
    if (!s_endsAfterWalk.empty()) takeEndsAfterWalk();
    prvPerfMarkEnd(mark, "updating all client params");
}

void fluvanCaseFlushPendingClientParams(FluvanCase* c, int drop) {
    if (!c || !c->pendingClientParams || Hearing::now(c)) return;
    walkStash(c, drop);
    if (!s_endsAfterWalk.empty()) takeEndsAfterWalk();
    if (c->pendingDismissal && g_queue_is_empty(c->pendingClientParams)) {
        plog_info(
            "def:pending-fluvancase-delete:name=%s:deleting fluvan window which is pending "
            "delete and has no pending client params",
            fluvan::privateText(c->name));
        if (c->name)
            g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, gtimercb_dismissFluvanCase, g_strdup(c->name),
                            nullptr);
    }
}

void fluvanCaseFlushAllPendingClientParams(void) {
    if (!s_fluvanCasesHash) return;
    auto* mark = prvPerfMarkStart();
    forEachCase([](const char*, FluvanCase* c) { fluvanCaseFlushPendingClientParams(c, 1); });
    prvPerfMarkEnd(mark, "fluvanCaseFlushAllPendingClientParams");
}

void fluvanCaseMarkOutOfScope(uint32_t role) {
    if (s_fluvanCasesHash)
        g_hash_table_foreach(s_fluvanCasesHash, fluvanCaseSetOutOfScope, GUINT_TO_POINTER(role));
}

void fluvanCaseCleanOutOfScope(void) {
    if (!s_fluvanCasesHash) return;
    guint n = g_hash_table_foreach_remove(s_fluvanCasesHash, fluvanCaseRemoveOutOfScope, nullptr);
    plog_debug(0, "def:fluvan_case::removed %d out of scope bars", static_cast<int>(n));
}

void fluvanCaseSendEventToCases(const char* eventJson) {
    if (!s_fluvanCasesHash || !eventJson) return;
    auto* mark = prvPerfMarkStart();
    forEachCase(
        [eventJson](const char*, FluvanCase* c) { fluvanCaseSendOnSipcEvent(c, eventJson); });
    prvPerfMarkEnd(mark, "fluvanCaseSendEventToCases");
}

void fluvanCaseSendLogMask(const char*, FluvanCase* c, uint32_t mask) {
    setLogMaskGlobal(c, mask);
}

void fluvanCaseSendLogMaskToAll(uint32_t mask) {
    forEachCase([mask](const char* name, FluvanCase* c) { fluvanCaseSendLogMask(name, c, mask); });
}

void fluvanCaseReloadAll(void) {
    if (!s_fluvanCasesHash) return;
    auto* mark = prvPerfMarkStart();
    forEachCase([](const char*, FluvanCase* c) {
        if (!c->window) return;
        GList* children = gtk_container_get_children(GTK_CONTAINER(c->window));
        for (GList* l = children; l; l = l->next)
            if (pagehost_is_page_view(GTK_WIDGET(l->data))) pagehost_reload(GTK_WIDGET(l->data));
        g_list_free(children);
    });
    prvPerfMarkEnd(mark, "reloading all fluvan cases");
}

void fluvanCaseLogAll(void) {
    if (!s_fluvanCasesHash) {
        plog_info("def:no-fluvancase-hash::!! Hash Array Not Initialized");
        return;
    }
    GHashTableIter it;
    gpointer key, value;
    g_hash_table_iter_init(&it, s_fluvanCasesHash);
    while (g_hash_table_iter_next(&it, &key, &value)) {
        auto* c = static_cast<FluvanCase*>(value);
        if (!c) continue;
        plog_info(
            "def:fluvancase-data:name=%s,window=%p,role=%d,inScope=%d,numPendingCP=%d,"
            "isInterrogateFilesLoaded=%d:",
            static_cast<const char*>(key), static_cast<void*>(c->window), c->role, c->inScope,
            static_cast<int>(g_queue_get_length(c->pendingClientParams)),
            __atomic_load_n(&c->isInterrogateFilesLoaded, __ATOMIC_SEQ_CST));
        plog_info("def:fluvan::++++++++++++++++++ CLIENT PARAMS");
        for (GList* l = g_queue_peek_head_link(c->pendingClientParams); l; l = l->next) {
            auto* e = static_cast<FluvanPendingClientParams*>(l->data);
            plog_info("def:pending-cp:appId=%s,clientParams=%s:", e->appId ? e->appId : "(null)",
                      fluvan::privateText(e->clientParams));
        }
        plog_info("def:fluvan::------------------ CLIENT PARAMS");
    }
}

void fluvanCaseForEach(GHFunc fn, gpointer data) {
    if (!fn) return;
    forEachCase(
        [fn, data](const char* name, FluvanCase* c) { fn(const_cast<char*>(name), c, data); });
}

void fluvanCaseBusyEnded(FluvanCase* c) {
    if (!c || !c->pendingClientParams) return;
    // Whether an update found the page busy, its page waited to load in the busy process, or
    // its page had not loaded yet, its texts waited: their time starts now.
    s_heldCases.erase(c);
    restartTimes(c);
    if (!g_queue_is_empty(c->pendingClientParams)) fluvanCaseFlushPendingClientParams(c, 0);
}

void fluvanCaseFree(FluvanCase* c) {
    if (!c) return;
    s_caseSerials.erase(c);
    s_heldCases.erase(c);
    cancelLaterWalk(c);
    unprotect(c, &c->clientParamsCallback);
    unprotect(c, &c->eventsWatchCallback);
    GtkWidget* window = c->window;
    c->window = nullptr;
    if (window) gtk_widget_destroy(window);
    if (c->pendingClientParams)
        g_queue_free_full(c->pendingClientParams, reinterpret_cast<GDestroyNotify>(freePending));
    g_free(c);
}

}  // extern "C"
