// The registry of chrome cases: named pages with their windows, callbacks and stashed client
// parameters.
#include <time.h>

#include <algorithm>
#include <vector>

#include "fluvan.h"
#include "fluvan_internal.h"
#include "pagehost.h"

using fluvan::prvPerfMarkEnd;
using fluvan::prvPerfMarkStart;

namespace {

GHashTable* s_fluvanCasesHash = nullptr;

// Stashed client parameters older than this are dropped at the next flush.
constexpr int32_t kClientParamsMaxAgeMs = 10000;
// At most this many updates wait for one page; the oldest gives way to a new one.
constexpr guint kMaxPendingClientParams = 64;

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
    g_free(entry->clientParams);
    g_free(entry->appId);
    g_free(entry);
}

// Drops the oldest stashed texts while the stash holds more than `limit`.
void dropOldestBeyond(FluvanCase* c, guint limit) {
    while (g_queue_get_length(c->pendingClientParams) > limit) {
        plog_warn("def:fluvan::too many pending client params, dropping the oldest");
        freePending(
            static_cast<FluvanPendingClientParams*>(g_queue_pop_tail(c->pendingClientParams)));
    }
}

// Keeps a text for the page until it can take it.
void stashClientParams(FluvanCase* c, const char* clientParams, const char* appId) {
    dropOldestBeyond(c, kMaxPendingClientParams - 1);
    auto* entry = g_new0(FluvanPendingClientParams, 1);
    entry->clientParams = g_strdup(clientParams);
    entry->appId = g_strdup(appId);
    entry->timestamp = nowMs();
    g_queue_push_head(c->pendingClientParams, entry);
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

// Whether a stashed text stays for later: another application's (unless those are dropped), or
// one the page did not get. An expired one goes.
bool keepForLater(FluvanCase* c, const FluvanPendingClientParams* entry, int drop, int32_t now) {
    if (!entry || !entry->clientParams ||
        static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(entry->timestamp)) >
            kClientParamsMaxAgeMs) {
        plog_debug(0, "def:fluvan_case::client params are NULL or have expired timestamp");
        return false;
    }
    if (!prvValidateClientParamsAppId(entry->appId)) return drop == 0;
    c->pendingDismissal = 0;
    // The callback of this moment: the page may have registered another meanwhile.
    return jsutils_sendToJS(c->jsContext, c->clientParamsCallback, entry->clientParams) != 1;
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

void fluvanCaseSendOnSipcEvent(gpointer, gpointer value, gpointer text) {
    auto* c = static_cast<FluvanCase*>(value);
    if (c && c->eventsWatchCallback)
        jsutils_sendToJS(c->jsContext, c->eventsWatchCallback, static_cast<const char*>(text));
}

void flushOne(gpointer, gpointer value, gpointer) {
    fluvanCaseFlushPendingClientParams(static_cast<FluvanCase*>(value), 1);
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
    if (c->jsContext && c->clientParamsCallback && prvValidateClientParamsAppId(appId)) {
        auto* mark = prvPerfMarkStart();
        c->pendingDismissal = 0;
        fluvanCaseFlushPendingClientParams(c, 0);
        int sent = jsutils_sendToJS(c->jsContext, c->clientParamsCallback, clientParams);
        prvPerfMarkEnd(mark, "updating all client params");
        // A page that could not be reached (its web process ended) did not get the text: it
        // waits for the page shown next, as for a page without a callback.
        if (sent == 1) return;
    }
    stashClientParams(c, clientParams, appId);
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
    g_hash_table_foreach(s_fluvanCasesHash, flushOne, nullptr);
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
    g_hash_table_foreach(s_fluvanCasesHash, fluvanCaseSendOnSipcEvent,
                         const_cast<char*>(eventJson));
    prvPerfMarkEnd(mark, "fluvanCaseSendEventToCases");
}

void fluvanCaseSendLogMask(const char*, FluvanCase* c, uint32_t mask) {
    setLogMaskGlobal(c, mask);
}

void fluvanCaseSendLogMaskToAll(uint32_t mask) {
    if (!s_fluvanCasesHash) return;
    GHashTableIter it;
    gpointer key, value;
    g_hash_table_iter_init(&it, s_fluvanCasesHash);
    while (g_hash_table_iter_next(&it, &key, &value))
        fluvanCaseSendLogMask(static_cast<const char*>(key), static_cast<FluvanCase*>(value), mask);
}

void fluvanCaseReloadAll(void) {
    if (!s_fluvanCasesHash) return;
    auto* mark = prvPerfMarkStart();
    GHashTableIter it;
    gpointer key, value;
    g_hash_table_iter_init(&it, s_fluvanCasesHash);
    while (g_hash_table_iter_next(&it, &key, &value)) {
        auto* c = static_cast<FluvanCase*>(value);
        if (!c || !c->window) continue;
        GList* children = gtk_container_get_children(GTK_CONTAINER(c->window));
        for (GList* l = children; l; l = l->next)
            if (pagehost_is_page_view(GTK_WIDGET(l->data))) pagehost_reload(GTK_WIDGET(l->data));
        g_list_free(children);
    }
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
    if (s_fluvanCasesHash && fn) g_hash_table_foreach(s_fluvanCasesHash, fn, data);
}

void fluvanCaseFree(FluvanCase* c) {
    if (!c) return;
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
