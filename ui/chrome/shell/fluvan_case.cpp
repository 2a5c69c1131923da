// The registry of chrome cases: named pages with their windows, callbacks and stashed client
// parameters.
#include <time.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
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
// At most this many updates wait for one page; the oldest gives way to a new one.
constexpr guint kMaxPendingClientParams = 64;

// Stashed texts that wait only for a busy page to answer (its callback is registered): none of
// them expires or gives way to a newer one.
std::unordered_set<const FluvanPendingClientParams*> s_waitingForAnswer;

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

void freePending(FluvanPendingClientParams* entry) {
    if (!entry) return;
    s_waitingForAnswer.erase(entry);
    g_free(entry->clientParams);
    g_free(entry->appId);
    g_free(entry);
}

bool waitsForAnswer(const FluvanPendingClientParams* entry) {
    return s_waitingForAnswer.count(entry) != 0;
}

// Drops the oldest stashed texts while more than `limit` of them wait for a page to come (those
// that wait for a busy page's answer stay).
void dropOldestBeyond(FluvanCase* c, guint limit) {
    GQueue* queue = c->pendingClientParams;
    guint count = 0;
    for (GList* l = g_queue_peek_head_link(queue); l; l = l->next)
        count += waitsForAnswer(static_cast<FluvanPendingClientParams*>(l->data)) ? 0 : 1;
    for (GList* l = g_queue_peek_tail_link(queue); l && count > limit;) {
        GList* newer = l->prev;
        auto* entry = static_cast<FluvanPendingClientParams*>(l->data);
        if (!waitsForAnswer(entry)) {
            plog_warn("def:fluvan::too many pending client params, dropping the oldest");
            g_queue_delete_link(queue, l);
            freePending(entry);
            --count;
        }
        l = newer;
    }
}

// Keeps a text for the page until it can take it: until the page registers its callback, or,
// with `forAnswer`, until the busy page answered.
void stashClientParams(FluvanCase* c, const char* clientParams, const char* appId, bool forAnswer) {
    if (!forAnswer) dropOldestBeyond(c, kMaxPendingClientParams - 1);
    auto* entry = g_new0(FluvanPendingClientParams, 1);
    entry->clientParams = g_strdup(clientParams);
    entry->appId = g_strdup(appId);
    entry->timestamp = nowMs();
    if (forAnswer) s_waitingForAnswer.insert(entry);
    g_queue_push_head(c->pendingClientParams, entry);
}

// What became of a text sent to the case's page.
enum class Sent {
    Heard,           // the page ran its callback
    WaitsForPage,    // it did not reach the page: it waits for the page's next registration
    WaitsForAnswer,  // the page is busy with a call it has not answered: it waits for the answer
    Gone,            // it can never be sent, or it went and may still run: never sent again
};

Sent sendToPage(FluvanCase* c, const char* text) {
    switch (jsutils_deliverToJS(c->jsContext, c->clientParamsCallback, text, true)) {
        case JsDelivery::Heard:
            return Sent::Heard;
        case JsDelivery::NotReached:
            return Sent::WaitsForPage;
        case JsDelivery::PageBusy:
            return Sent::WaitsForAnswer;
        case JsDelivery::Refused:
            // Without a callback there is nobody to refuse it yet.
            return c->jsContext && c->clientParamsCallback ? Sent::Gone : Sent::WaitsForPage;
        default:
            return Sent::Gone;
    }
}

// The cases whose stash is being handed to their page. While the page hears a text it may flush
// the stash again (it registers a new callback, or sends itself a text): that flush leaves the
// texts to the walk under way.
std::vector<const FluvanCase*> s_walkedCases;

class StashWalk {
  public:
    explicit StashWalk(const FluvanCase* c) : c_(c) { s_walkedCases.push_back(c); }
    ~StashWalk() { s_walkedCases.erase(std::find(s_walkedCases.begin(), s_walkedCases.end(), c_)); }
    StashWalk(const StashWalk&) = delete;
    StashWalk& operator=(const StashWalk&) = delete;
    static bool underWay(const FluvanCase* c) {
        return std::find(s_walkedCases.begin(), s_walkedCases.end(), c) != s_walkedCases.end();
    }

  private:
    const FluvanCase* c_;
};

bool expired(const FluvanPendingClientParams* entry, int32_t now) {
    return !waitsForAnswer(entry) &&
           static_cast<int32_t>(static_cast<uint32_t>(now) -
                                static_cast<uint32_t>(entry->timestamp)) > kClientParamsMaxAgeMs;
}

// Whether a stashed text stays for later: another application's (unless those are dropped), or
// one the page did not get. An expired one goes, and so does one that can never be sent.
bool keepForLater(FluvanCase* c, FluvanPendingClientParams* entry, int drop, int32_t now) {
    if (!entry || !entry->clientParams || expired(entry, now)) {
        plog_debug(0, "def:fluvan_case::client params are NULL or have expired timestamp");
        return false;
    }
    if (!prvValidateClientParamsAppId(entry->appId)) return drop == 0;
    c->pendingDismissal = 0;
    // The callback of this moment: the page may have registered another meanwhile.
    switch (sendToPage(c, entry->clientParams)) {
        case Sent::WaitsForAnswer:
            s_waitingForAnswer.insert(entry);
            return true;
        case Sent::WaitsForPage:
            return true;
        default:
            return false;
    }
}

// Hands the stashed texts to the page, oldest first. Each is out of the stash while the page
// hears it, since what the page calls meanwhile may change the stash (a text stashed meanwhile
// is walked too); those kept go back in their order, into the stash left empty.
void walkStash(FluvanCase* c, int drop) {
    StashWalk walk(c);
    GQueue kept = G_QUEUE_INIT;
    int32_t now = nowMs();
    while (!g_queue_is_empty(c->pendingClientParams)) {
        auto* entry =
            static_cast<FluvanPendingClientParams*>(g_queue_pop_tail(c->pendingClientParams));
        if (keepForLater(c, entry, drop, now))
            g_queue_push_head(&kept, entry);
        else
            freePending(entry);
    }
    *c->pendingClientParams = kept;
    dropOldestBeyond(c, kMaxPendingClientParams);
}

void fluvanCaseHashValueFreeFunc(gpointer value) {
    fluvanCaseFree(static_cast<FluvanCase*>(value));
}

void createRegistry() {
    s_fluvanCasesHash =
        g_hash_table_new_full(g_str_hash, g_str_equal, g_free, fluvanCaseHashValueFreeFunc);
}

// Every case gets a serial when it is made: a case made again under a name is another case.
std::unordered_map<const FluvanCase*, guint64> s_caseSerials;
guint64 s_nextCaseSerial = 1;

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
    while (g_hash_table_iter_next(&it, &key, &value)) {
        auto serial = s_caseSerials.find(static_cast<const FluvanCase*>(value));
        cases.push_back(
            {static_cast<const char*>(key), serial == s_caseSerials.end() ? 0 : serial->second});
    }
    return cases;
}

// The case the walk found, when it is still in the table: nullptr once it was removed (or
// replaced by a new case of the same name).
FluvanCase* stillThere(const WalkedCase& walked) {
    if (!s_fluvanCasesHash) return nullptr;
    auto* c = static_cast<FluvanCase*>(g_hash_table_lookup(s_fluvanCasesHash, walked.name.c_str()));
    auto serial = c ? s_caseSerials.find(c) : s_caseSerials.end();
    return serial != s_caseSerials.end() && serial->second == walked.serial ? c : nullptr;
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
    bool forAnswer = false;
    if (c->jsContext && c->clientParamsCallback && prvValidateClientParamsAppId(appId)) {
        auto* mark = prvPerfMarkStart();
        c->pendingDismissal = 0;
        fluvanCaseFlushPendingClientParams(c, 0);
        Sent sent = sendToPage(c, clientParams);
        prvPerfMarkEnd(mark, "updating all client params");
        // Only a text that did not reach the page waits: for the page shown next, as for a page
        // without a callback, or for a busy page's answer.
        if (sent == Sent::Heard || sent == Sent::Gone) return;
        forAnswer = sent == Sent::WaitsForAnswer;
    }
    stashClientParams(c, clientParams, appId, forAnswer);
}

void fluvanCaseFlushPendingClientParams(FluvanCase* c, int drop) {
    if (!c || !c->pendingClientParams || StashWalk::underWay(c)) return;
    walkStash(c, drop);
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

void fluvanCaseFree(FluvanCase* c) {
    if (!c) return;
    s_caseSerials.erase(c);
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
