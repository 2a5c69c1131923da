// The page host's views: a GtkSocket per page embedding the page host's view, the page's
// bridge context, the bridge calls of the page and the calls of this process into the page.
#include "pagehost.h"

#include <glib.h>
#include <limits.h>
#include <plog.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "page_address.h"
#include "page_channel.h"
#include "page_values.h"
#include "pagehost_process.h"
#include "web_waits.h"

namespace {

using pagechan::Json;

constexpr const char* kPageKey = "pagehost-page";

struct Page {
    int id = 0;
    GtkWidget* socket = nullptr;
    PagehostContextCleared cleared = nullptr;
    void* data = nullptr;
    PagehostLoadFinished finished = nullptr;
    void* finishedData = nullptr;
    PagehostProcessEnded ended = nullptr;
    void* endedData = nullptr;
    PagehostPageAnswered answered = nullptr;
    void* answeredData = nullptr;
    GtkIMContext* im = nullptr;
    JSGlobalContextRef context = nullptr;
    double pageId = -1;
    gulong plug = 0;
    pagechan::Peer* web = nullptr;
    pagechan::Peer* control = nullptr;
    bool loaded = false;
    // A load of the view was asked and has neither finished nor failed, nor did its web process
    // end: its page cannot hear yet, whether its process is busy in another page's script, in
    // its own, or never answers. The view is told when that ends.
    bool loading = false;
    // The page host made the view's web view in the web process the system views share: until
    // a page of it reaches this process, it waits to load there.
    bool shared = false;
    // The real folder of the page this process loaded, with a final '/': the page host keeps
    // the view below it, and only pages committed below it get the bridge.
    std::string folder;
    // A web application's view reaches the network; a system view fetches nothing from
    // outside its folder.
    bool network = false;
    bool bridged = false;
    // The bridge's methods the page was given: the only names its calls may run.
    std::set<std::string> methods;
    // The page loaded last, loaded again in a new page host with the view's rules (input rules,
    // repaint events, web settings: the last request of each, the settings merged).
    std::string uri;
    std::map<std::string, Json> rules;
    // The page's functions this process was sent, by number: how many stand-ins live and how
    // often the number came. Numbers of an earlier window object are of another generation.
    struct Received {
        int live = 0;
        unsigned count = 0;
    };
    std::map<int, Received> functions;
    unsigned generation = 0;
    // Objects of native classes the page reaches live, by number (protected in the context),
    // and how many copies of the number went to the page that it has not let go of yet. Numbers
    // are never reused while the view lives.
    struct Live {
        JSObjectRef object = nullptr;
        unsigned outstanding = 0;
    };
    std::map<int, Live> live;
    int nextLive = 0;
};

// Live objects held for a page at once: one more cannot reach the page.
constexpr size_t kMaxLiveObjects = 4096;

std::map<int, Page*> s_pages;
int s_nextPage = 1;
JSClassRef s_functionClass = nullptr;

struct PageFunction {
    int page;
    int id;
    unsigned generation;
};

// Page functions whose last stand-in here was collected: the page may let them go.
struct Release {
    int page;
    int id;
    unsigned generation;
};
std::vector<Release> s_releases;
guint s_releaseIdle = 0;

Page* pageOf(GtkWidget* view) {
    return view ? static_cast<Page*>(g_object_get_data(G_OBJECT(view), kPageKey)) : nullptr;
}

Page* pageById(int id) {
    auto found = s_pages.find(id);
    return found == s_pages.end() ? nullptr : found->second;
}

Page* pageByContext(JSContextRef context) {
    if (!context) return nullptr;
    JSGlobalContextRef global = JSContextGetGlobalContext(context);
    for (auto& [id, page] : s_pages)
        if (page->context == global) return page;
    return nullptr;
}

// The view showing the page of that id, whichever connection it has.
Page* findPage(double pageId) {
    for (auto& [id, page] : s_pages)
        if (page->pageId == pageId && page->control && page->control->alive()) return page;
    return nullptr;
}

// The view of that page id when the page belongs to the connection (the page host confirmed
// that the connection's process shows it), even when the page host has ended since: what the
// connection still held when it ended is the page's.
Page* findPageOfWeb(const pagechan::Peer& peer, double pageId) {
    for (auto& [id, page] : s_pages)
        if (page->pageId == pageId && page->web == &peer) return page;
    return nullptr;
}

Json controlRequest(const char* op, const Page* page);

// The page host's current page ids of the views, from its answer to "pages" (a web process that
// replaced an ended one may give a view's page a new id).
void takePageIds(const cJSON* reply) {
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(reply, "pages")) {
        auto found = s_pages.find(pagechan::intField(item, "view"));
        const cJSON* id = cJSON_GetObjectItemCaseSensitive(item, "page");
        if (found != s_pages.end() && cJSON_IsNumber(id)) found->second->pageId = id->valuedouble;
    }
}

// The view whose page the request names: one of the connection's own pages.
Page* pageOfWeb(const pagechan::Peer& peer, const cJSON* request) {
    const cJSON* pageId = cJSON_GetObjectItemCaseSensitive(request, "page");
    return cJSON_IsNumber(pageId) ? findPageOfWeb(peer, pageId->valuedouble) : nullptr;
}

bool reachable(const Page* page) {
    return page && page->web && page->web->alive() && pagehost::running();
}

// The web process of the system views, once a page of a view made in it reached this process.
pagechan::Peer* s_sharedWeb = nullptr;

// The web process that shows the view's page, or that its page waits to load in; nullptr when
// none is known.
pagechan::Peer* processOf(const Page* page) {
    if (page->web) return page->web->alive() ? page->web : nullptr;
    return page->shared && s_sharedWeb && s_sharedWeb->alive() ? s_sharedWeb : nullptr;
}

// Whether the view's page is in a web process that a call into it would wait behind, or waits
// to load in one: the view is told once it is busy no more.
bool meetsBusyProcess(const Page* page) {
    return webwait::meetsBusy(processOf(page), page->id);
}

Json request(const char* op, const Page* page) {
    Json r(cJSON_CreateObject());
    cJSON_AddStringToObject(r.get(), "op", op);
    cJSON_AddNumberToObject(r.get(), "page", page->pageId);
    return r;
}

Json controlRequest(const char* op, const Page* page) {
    Json r(cJSON_CreateObject());
    cJSON_AddStringToObject(r.get(), "op", op);
    cJSON_AddNumberToObject(r.get(), "view", page->id);
    return r;
}

// A call of this process into the page other than one of its functions: a page of a busy web
// process gets one that needs no answer without waiting, and one that needs an answer fails at
// once (nullptr).
Json callIntoPage(Page* page, Json r, bool answerNeeded) {
    if (!webwait::meetsBusy(page->web, page->id))
        return webwait::callAndWait(page->web, page->id, std::move(r), {}).reply;
    if (!answerNeeded) webwait::queue(page->web, page->id, std::move(r));
    return nullptr;
}

// Runs a function of the page there; a PAGEHOST_CALL_ outcome. A call the page's live web
// process leaves unanswered within the bound makes the process busy: later calls into its pages
// do not wait for it again (see pagehost_call_function), unless `wait`.
int invokePageFunction(JSContextRef context, JSObjectRef function, size_t count,
                       const JSValueRef arguments[], JSValueRef* value, JSValueRef* exception,
                       int flags, const webwait::Settle& settle, bool wait) {
    *value = JSValueMakeUndefined(context);
    auto* held = static_cast<PageFunction*>(JSObjectGetPrivate(function));
    if (!held) {
        *exception = pagechan::makeError(context, "the page cannot be reached");
        return PAGEHOST_CALL_NOT_REACHED;
    }
    const PageFunction fn = *held;  // a copy: the call may let go of the function here
    Page* page = pageById(fn.page);
    if (!reachable(page)) {
        *exception = pagechan::makeError(context, "the page cannot be reached");
        return PAGEHOST_CALL_NOT_REACHED;
    }
    // A function of a window object cleared since: a new web process numbers its functions
    // afresh, so its number could name another function of the page now shown.
    if (fn.generation != page->generation) {
        *exception = pagechan::makeError(context, "the page of this function was loaded again");
        return PAGEHOST_CALL_NOT_REACHED;
    }
    bool queue = !wait && webwait::meetsBusy(page->web, page->id);
    if (queue && (flags & PAGEHOST_CALL_HOLD_WHILE_BUSY)) return PAGEHOST_CALL_PAGE_BUSY;
    Json r = request("invoke", page);
    cJSON_AddNumberToObject(r.get(), "fn", fn.id);
    cJSON_AddItemToObject(r.get(), "args",
                          pagechan::argumentsToJson(context, count, arguments, nullptr).release());
    if (queue) return webwait::queue(page->web, page->id, std::move(r));
    // A call of a window object cleared before it came never runs: the page answers that.
    webwait::Answer answer = webwait::callAndWait(page->web, page->id, std::move(r), settle);
    *value =
        pagechan::replyValue(context, answer.reply.get(), "the page did not answer", exception);
    return answer.outcome;
}

// A function of the page, called from this process: the call runs in the page, and its value
// comes back.
JSValueRef callPageFunction(JSContextRef context, JSObjectRef function, JSObjectRef, size_t count,
                            const JSValueRef arguments[], JSValueRef* exception) {
    JSValueRef value = nullptr;
    invokePageFunction(context, function, count, arguments, &value, exception, 0, {}, true);
    return value;
}

gboolean sendReleases(gpointer) {
    s_releaseIdle = 0;
    std::vector<Release> releases;
    releases.swap(s_releases);
    for (const Release& r : releases) {
        Page* page = pageById(r.page);
        if (!reachable(page) || page->generation != r.generation) continue;
        auto found = page->functions.find(r.id);
        if (found == page->functions.end() || found->second.live > 0) continue;
        Json event = request("release", page);
        cJSON_AddNumberToObject(event.get(), "fn", r.id);
        cJSON_AddNumberToObject(event.get(), "count", found->second.count);
        page->web->send(event.get());
    }
    return G_SOURCE_REMOVE;
}

// Runs while the script machine collects garbage: the release is sent from the main loop.
void finalizePageFunction(JSObjectRef object) {
    auto* fn = static_cast<PageFunction*>(JSObjectGetPrivate(object));
    Page* page = fn ? pageById(fn->page) : nullptr;
    if (page && page->generation == fn->generation) {
        auto found = page->functions.find(fn->id);
        if (found != page->functions.end() && --found->second.live == 0) {
            s_releases.push_back({fn->page, fn->id, fn->generation});
            if (!s_releaseIdle) s_releaseIdle = g_idle_add(sendReleases, nullptr);
        }
    }
    delete fn;
}

JSValueRef makePageFunction(JSContextRef context, int page, int id) {
    if (!s_functionClass) {
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "PageFunction";
        definition.callAsFunction = callPageFunction;
        definition.finalize = finalizePageFunction;
        s_functionClass = JSClassCreate(&definition);
    }
    Page* owner = pageById(page);
    unsigned generation = owner ? owner->generation : 0;
    if (owner) {
        Page::Received& received = owner->functions[id];
        ++received.live;
        ++received.count;
    }
    return JSObjectMake(context, s_functionClass, new PageFunction{page, id, generation});
}

std::string nameText(JSStringRef name) {
    std::string out(JSStringGetMaximumUTF8CStringSize(name), '\0');
    size_t n = JSStringGetUTF8CString(name, out.data(), out.size());
    out.resize(n ? n - 1 : 0);
    return out;
}

void releaseContext(Page* page) {
    if (!page->context) return;
    for (auto& [id, held] : page->live) JSValueUnprotect(page->context, held.object);
    page->live.clear();
    JSGlobalContextRelease(page->context);
    page->context = nullptr;
}

// The number by which the page reaches an object of the bridge context; -1 when it cannot.
int liveId(Page* page, JSObjectRef object) {
    for (auto& [id, held] : page->live)
        if (held.object == object) {
            ++held.outstanding;
            return id;
        }
    if (page->live.size() >= kMaxLiveObjects || page->nextLive == INT_MAX) return -1;
    JSValueProtect(page->context, object);
    int id = page->nextLive++;
    page->live[id] = Page::Live{object, 1};
    return id;
}

// Gives objects their live numbers; *full is set when one could not get one.
pagechan::FunctionToId liveIds(Page* page, bool* full) {
    int number = page->id;
    return [number, full](JSObjectRef object) {
        Page* p = pageById(number);
        int id = p && p->context ? liveId(p, object) : -1;
        if (id < 0 && full) *full = true;
        return id;
    };
}

// The page let go of a live object after it had been sent count copies: the object is let go
// of here unless more copies are still on their way.
void releaseLive(pagechan::Peer& peer, const cJSON* event) {
    const cJSON* pageId = cJSON_GetObjectItemCaseSensitive(event, "page");
    Page* page = cJSON_IsNumber(pageId) ? findPageOfWeb(peer, pageId->valuedouble) : nullptr;
    if (!page || page->web != &peer || !page->context) return;
    auto held = page->live.find(pagechan::intField(event, "object", -1));
    int count = pagechan::intField(event, "count");
    if (held == page->live.end() || count <= 0) return;
    unsigned copies = static_cast<unsigned>(count);
    if (copies < held->second.outstanding) {
        held->second.outstanding -= copies;
        return;
    }
    JSValueUnprotect(page->context, held->second.object);
    page->live.erase(held);
}

void onWebEvent(pagechan::Peer& peer, Json event) {
    const char* op = pagechan::textField(event.get(), "op");
    if (g_strcmp0(op, "liveRelease") == 0)
        releaseLive(peer, event.get());
    else if (g_strcmp0(op, "began") == 0)
        webwait::began(peer, event.get());
}

// What the page gets when its window object is cleared: the bridge's method names and the
// bridge context's globals, plain values as they are and objects of native classes live.
Json bridgeDescription(Page* page) {
    JSContextRef context = page->context;
    Json reply(cJSON_CreateObject());
    if (page->network) cJSON_AddBoolToObject(reply.get(), "network", true);
    cJSON* methods = cJSON_AddArrayToObject(reply.get(), "bridge");
    cJSON* globals = cJSON_AddObjectToObject(reply.get(), "globals");
    JSObjectRef global = JSContextGetGlobalObject(context);
    JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(context, global);
    for (size_t i = 0, n = JSPropertyNameArrayGetCount(names); i < n; ++i) {
        JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names, i);
        std::string text = nameText(name);
        JSValueRef value = JSObjectGetProperty(context, global, name, nullptr);
        if (text == "nativeBridge" && JSValueIsObject(context, value)) {
            JSObjectRef bridge = JSValueToObject(context, value, nullptr);
            JSPropertyNameArrayRef members = JSObjectCopyPropertyNames(context, bridge);
            for (size_t j = 0, m = JSPropertyNameArrayGetCount(members); j < m; ++j) {
                std::string member = nameText(JSPropertyNameArrayGetNameAtIndex(members, j));
                page->methods.insert(member);
                cJSON_AddItemToArray(methods, cJSON_CreateString(member.c_str()));
            }
            JSPropertyNameArrayRelease(members);
        } else {
            bool full = false;
            cJSON_AddItemToObject(
                globals, text.c_str(),
                pagechan::valueToJson(context, value, nullptr, liveIds(page, &full)).release());
            if (full)
                plog_error("def:pagehost-live:view=%d,name=%s:too many live objects are held",
                           page->id, text.c_str());
        }
    }
    JSPropertyNameArrayRelease(names);
    return reply;
}

// The page gets its bridge for the address it committed, as the page host saw it.
Json windowObjectCleared(pagechan::Peer& peer, Page* page, const std::string& committed) {
    int number = page->id;
    if (page->web && page->web != &peer) webwait::viewLeft(page->web, page->id);
    page->web = &peer;
    if (page->shared) s_sharedWeb = &peer;
    page->loaded = false;
    // The real path is checked here, once: the page gets the bridge for what it committed.
    page->bridged = pageaddr::isBelow(page->folder, committed.c_str());
    page->methods.clear();
    page->functions.clear();
    ++page->generation;
    releaseContext(page);
    page->context = JSGlobalContextCreateInGroup(pagehost_context_group(), nullptr);
    JSGlobalContextRef context = page->context;
    if (page->cleared) page->cleared(page->socket, context, page->data);
    // The callback may have destroyed the view (and the page with it) or cleared it again.
    if (pageById(number) != page || page->context != context || !page->bridged)
        return Json(cJSON_CreateObject());
    return bridgeDescription(page);
}

JSValueRef propertyCall(JSContextRef context, const char* script, JSObjectRef object,
                        JSValueRef name) {
    JSStringRef text = JSStringCreateWithUTF8CString(script);
    JSValueRef function = JSEvaluateScript(context, text, nullptr, nullptr, 1, nullptr);
    JSStringRelease(text);
    JSObjectRef callable = function && JSValueIsObject(context, function)
                               ? JSValueToObject(context, function, nullptr)
                               : nullptr;
    if (!callable || !JSObjectIsFunction(context, callable)) return nullptr;
    return JSObjectCallAsFunction(context, callable, object, 1, &name, nullptr);
}

// An exception for the page: its value, and the name and message of an error.
void addException(JSContextRef context, cJSON* reply, JSValueRef exception) {
    cJSON_AddItemToObject(reply, "exception",
                          pagechan::valueToJson(context, exception, nullptr).release());
    JSObjectRef error = JSValueIsObject(context, exception)
                            ? JSValueToObject(context, exception, nullptr)
                            : nullptr;
    if (!error) return;
    cJSON_AddStringToObject(
        reply, "errorName",
        pagechan::stringOf(context, pagechan::propertyOf(context, error, "name")).c_str());
    cJSON_AddStringToObject(
        reply, "errorMessage",
        pagechan::stringOf(context, pagechan::propertyOf(context, error, "message")).c_str());
}

// Whether only the object's prototype chain answers the name (a name no object has is new).
bool inheritedOnly(JSContextRef context, JSObjectRef object, JSStringRef name,
                   JSValueRef nameValue) {
    JSValueRef prototype = JSObjectGetPrototype(context, object);
    JSObjectRef chain = JSValueIsObject(context, prototype)
                            ? JSValueToObject(context, prototype, nullptr)
                            : nullptr;
    if (!chain || !JSObjectHasProperty(context, chain, name)) return false;
    JSValueRef own = propertyCall(context, "Object.prototype.hasOwnProperty", object, nameValue);
    return !own || !JSValueToBoolean(context, own);
}

// The page reads, sets, deletes or lists a property of one of its live objects; the object's
// own properties only (what its prototype has, the page's objects have as well).
Json liveCall(Page* page, const char* op, const cJSON* r) {
    JSContextRef context = page->context;
    Json reply(cJSON_CreateObject());
    auto held = page->live.find(pagechan::intField(r, "object", -1));
    if (held == page->live.end()) {
        cJSON_AddStringToObject(reply.get(), "errorMessage", "no such object");
        cJSON_AddNullToObject(reply.get(), "exception");
        return reply;
    }
    JSObjectRef object = held->second.object;
    if (g_strcmp0(op, "liveNames") == 0) {
        cJSON* names = cJSON_AddArrayToObject(reply.get(), "value");
        JSPropertyNameArrayRef all = JSObjectCopyPropertyNames(context, object);
        for (size_t i = 0, n = JSPropertyNameArrayGetCount(all); i < n; ++i)
            cJSON_AddItemToArray(
                names,
                cJSON_CreateString(nameText(JSPropertyNameArrayGetNameAtIndex(all, i)).c_str()));
        JSPropertyNameArrayRelease(all);
        return reply;
    }
    const char* name = pagechan::textField(r, "name");
    JSStringRef n = JSStringCreateWithUTF8CString(name ? name : "");
    JSValueRef nameValue = JSValueMakeString(context, n);
    JSValueRef exception = nullptr;
    if (g_strcmp0(op, "liveGet") == 0) {
        JSValueRef own =
            propertyCall(context, "Object.prototype.hasOwnProperty", object, nameValue);
        JSValueRef value = own && JSValueToBoolean(context, own)
                               ? JSObjectGetProperty(context, object, n, &exception)
                               : nullptr;
        bool function = value && JSValueIsObject(context, value) &&
                        JSObjectIsFunction(context, JSValueToObject(context, value, nullptr));
        cJSON_AddBoolToObject(reply.get(), "has", value && !function);
        bool full = false;
        if (value && !function && !exception)
            cJSON_AddItemToObject(
                reply.get(), "value",
                pagechan::valueToJson(context, value, nullptr, liveIds(page, &full)).release());
        if (full) {
            cJSON_DeleteItemFromObjectCaseSensitive(reply.get(), "value");
            exception = pagechan::makeError(
                context, "too many live objects are held for the page: let some of them go");
        }
    } else if (g_strcmp0(op, "liveSet") == 0) {
        // The object's own properties are written, and new ones made: never its prototype,
        // nor a name only its prototype chain answers.
        if (g_strcmp0(name, "__proto__") == 0 || inheritedOnly(context, object, n, nameValue)) {
            exception = pagechan::makeError(context, "no such property of the object");
        } else {
            JSValueRef value = pagechan::valueFromJson(
                context, cJSON_GetObjectItemCaseSensitive(r, "value"), nullptr);
            JSObjectSetProperty(context, object, n, value, kJSPropertyAttributeNone, &exception);
        }
    } else if (g_strcmp0(op, "liveDelete") == 0) {
        bool deleted = JSObjectDeleteProperty(context, object, n, &exception);
        cJSON_AddBoolToObject(reply.get(), "value", deleted);
    }
    JSStringRelease(n);
    if (exception) addException(context, reply.get(), exception);
    return reply;
}

// What an exception tells: an error's name and message, or a string's text; empty when it tells
// nothing. Only properties and strings are read: the script engine may refuse to run more.
std::string reasonOf(JSContextRef context, JSValueRef exception) {
    if (JSValueIsString(context, exception)) return pagechan::stringOf(context, exception);
    JSObjectRef error = JSValueIsObject(context, exception)
                            ? JSValueToObject(context, exception, nullptr)
                            : nullptr;
    if (!error) return std::string();
    std::string reason;
    for (const char* part : {"name", "message"}) {
        JSValueRef value = pagechan::propertyOf(context, error, part);
        if (!value || !JSValueIsString(context, value)) continue;
        if (!reason.empty()) reason += ": ";
        reason += pagechan::stringOf(context, value);
    }
    return reason;
}

// The bridge's methods never throw: an exception is the script engine's refusal to run the call
// (it is at its limit, its stack nearly used up, say), which the page gets as what the engine
// threw, often null (the engine cannot even write down its error then).
void logRefused(const Page* page, const char* method, JSContextRef context, JSValueRef exception) {
    std::string reason = reasonOf(context, exception);
    plog_warn(
        "def:pagehost-bridge-refused:view=%d,method=%s:the script engine did not run the "
        "call: %s",
        page->id, method, reason.empty() ? "it gave no reason" : reason.c_str());
}

// A bridge method called by the page: it runs here, on the bridge context's "nativeBridge".
Json bridgeCall(Page* page, const cJSON* r) {
    JSContextRef context = page->context;
    Json reply(cJSON_CreateObject());
    const char* name = pagechan::textField(r, "method");
    JSObjectRef global = JSContextGetGlobalObject(context);
    JSStringRef bridgeName = JSStringCreateWithUTF8CString("nativeBridge");
    JSValueRef bridge = JSObjectGetProperty(context, global, bridgeName, nullptr);
    JSStringRelease(bridgeName);
    JSObjectRef bridgeObject =
        JSValueIsObject(context, bridge) ? JSValueToObject(context, bridge, nullptr) : nullptr;
    JSValueRef method = nullptr;
    // Only the methods the page was given: no name the bridge object inherits.
    if (bridgeObject && name && page->methods.count(name)) {
        JSStringRef n = JSStringCreateWithUTF8CString(name);
        method = JSObjectGetProperty(context, bridgeObject, n, nullptr);
        JSStringRelease(n);
    }
    JSObjectRef function = method && JSValueIsObject(context, method)
                               ? JSValueToObject(context, method, nullptr)
                               : nullptr;
    JSValueRef exception = nullptr;
    JSValueRef value = nullptr;
    if (!function || !JSObjectIsFunction(context, function)) {
        exception = pagechan::makeError(context, "no such bridge method");
    } else {
        int pageNumber = page->id;
        auto arguments = pagechan::argumentsFromJson(
            context, cJSON_GetObjectItemCaseSensitive(r, "args"),
            [context, pageNumber](int id) { return makePageFunction(context, pageNumber, id); });
        value = JSObjectCallAsFunction(context, function, bridgeObject, arguments.size(),
                                       arguments.data(), &exception);
        if (exception) logRefused(page, name, context, exception);
    }
    const char* key = exception ? "exception" : "value";
    cJSON_AddItemToObject(
        reply.get(), key,
        pagechan::valueToJson(context, exception ? exception : value, nullptr).release());
    return reply;
}

Json refusal(const char* why) {
    Json none(cJSON_CreateObject());
    cJSON_AddStringToObject(none.get(), "exception", why);
    return none;
}

// How long the page host waits for a page's number before it answers that none came.
constexpr auto kHostNumberWait = std::chrono::milliseconds(5000);
// How long a cleared window object waits here for the page host's answers at most (the page
// host answers within its wait, twice at most): the web process gets its answer before its own
// call gives up.
constexpr guint kClearedWaitMs = 15000;

// A connection's cleared window object waiting for the page host's answer (the main loop runs
// meanwhile); a connection has at most one.
struct ClearedWait {
    int request = 0;
    double pageId = -1;
    std::string number;
    int view = 0;
    // The page host's connection asked, the request waiting there ("pages" or "committed") and
    // when it went.
    pagechan::Peer* control = nullptr;
    int asked = 0;
    std::chrono::steady_clock::time_point askedAt;
    bool askedAgain = false;
    guint deadline = 0;
};
std::map<pagechan::Peer*, ClearedWait> s_clearedWaits;

void endClearedWait(pagechan::Peer* web) {
    auto found = s_clearedWaits.find(web);
    if (found == s_clearedWaits.end()) return;
    ClearedWait& wait = found->second;
    if (wait.asked && wait.control) wait.control->forget(wait.asked);
    if (wait.deadline) g_source_remove(wait.deadline);
    s_clearedWaits.erase(found);
}

// Answers the connection: the view's page gets its bridge for the address it committed, or
// the page is refused when there is none.
void finishClearedWait(pagechan::Peer* web, const char* committed) {
    auto found = s_clearedWaits.find(web);
    if (found == s_clearedWaits.end()) return;
    int request = found->second.request;
    Page* page = pageById(found->second.view);
    endClearedWait(web);
    if (!web->alive()) return;
    web->reply(request, page && committed && *committed ? windowObjectCleared(*web, page, committed)
                                                        : refusal("no such page"));
}

void committedAnswered(pagechan::Peer* web, Json reply);

// Asks the page host for the address the view committed when its page sent the number.
bool askCommitted(pagechan::Peer* web, ClearedWait& wait, Page* page) {
    if (!page->control || !page->control->alive()) return false;
    Json r = controlRequest("committed", page);
    cJSON_AddStringToObject(r.get(), "number", wait.number.c_str());
    wait.view = page->id;
    wait.control = page->control;
    wait.askedAt = std::chrono::steady_clock::now();
    wait.asked = page->control->request(
        std::move(r), [web](Json answer) { committedAnswered(web, std::move(answer)); });
    return wait.asked != 0;
}

void committedAnswered(pagechan::Peer* web, Json reply) {
    auto found = s_clearedWaits.find(web);
    if (found == s_clearedWaits.end()) return;
    ClearedWait& wait = found->second;
    wait.asked = 0;
    const char* committed = pagechan::textField(reply.get(), "uri");
    Page* page = pageById(wait.view);
    // An empty answer after the page host's own wait: on a busy device the page's number may
    // reach it just after, and it keeps a number that came unasked, so it is asked once more.
    bool late = std::chrono::steady_clock::now() - wait.askedAt >= kHostNumberWait;
    if ((!committed || !*committed) && late && !wait.askedAgain && page &&
        page->control == wait.control) {
        wait.askedAgain = true;
        if (askCommitted(web, wait, page)) return;
    }
    finishClearedWait(web, committed);
}

// The page id is none the views know yet: the page host gives their current ones.
void pagesAnswered(pagechan::Peer* web, Json reply) {
    auto found = s_clearedWaits.find(web);
    if (found == s_clearedWaits.end()) return;
    found->second.asked = 0;
    takePageIds(reply.get());
    Page* page = findPage(found->second.pageId);
    if (!page || !askCommitted(web, found->second, page)) finishClearedWait(web, nullptr);
}

bool askPages(pagechan::Peer* web, ClearedWait& wait) {
    wait.control = pagehost::running() ? pagehost::control() : nullptr;
    Json r(cJSON_CreateObject());
    cJSON_AddStringToObject(r.get(), "op", "pages");
    wait.asked = wait.control ? wait.control->request(
                                    std::move(r),
                                    [web](Json answer) { pagesAnswered(web, std::move(answer)); })
                              : 0;
    return wait.asked != 0;
}

gboolean clearedWaitEnded(gpointer web) {
    auto found = s_clearedWaits.find(static_cast<pagechan::Peer*>(web));
    if (found != s_clearedWaits.end()) {
        found->second.deadline = 0;
        finishClearedWait(found->first, nullptr);
    }
    return G_SOURCE_REMOVE;
}

// A page's window object was cleared: the answer waits for the page host's confirmation of
// the page's number, and goes once it comes.
Json clearedWindowObject(pagechan::Peer& web, const cJSON* r) {
    if (s_clearedWaits.count(&web))
        return refusal("a cleared window object of this connection waits");
    const cJSON* pageId = cJSON_GetObjectItemCaseSensitive(r, "page");
    const char* number = pagechan::textField(r, "number");
    int request = pagechan::intField(r, "id");
    if (!cJSON_IsNumber(pageId) || !number || !*number || request <= 0)
        return refusal("no such page");
    ClearedWait& wait = s_clearedWaits[&web];
    wait.request = request;
    wait.pageId = pageId->valuedouble;
    wait.number = number;
    Page* page = findPage(wait.pageId);
    if (page ? !askCommitted(&web, wait, page) : !askPages(&web, wait)) {
        endClearedWait(&web);
        return refusal("no such page");
    }
    wait.deadline = g_timeout_add(kClearedWaitMs, clearedWaitEnded, &web);
    return nullptr;
}

Json serveWeb(pagechan::Peer& peer, const cJSON* r) {
    const char* op = pagechan::textField(r, "op");
    if (g_strcmp0(op, "cleared") == 0) return clearedWindowObject(peer, r);
    Page* page = pageOfWeb(peer, r);
    if (!page) return refusal("no such page");
    webwait::Serving serving(&peer);
    if (g_strcmp0(op, "call") == 0 && page->context && page->bridged && page->web == &peer)
        return bridgeCall(page, r);
    if (g_str_has_prefix(op ? op : "", "live") && page->context && page->bridged &&
        page->web == &peer)
        return liveCall(page, op, r);
    return refusal("not ready");
}

GdkEventType buttonType(const char* kind) {
    if (g_strcmp0(kind, "press2") == 0) return GDK_2BUTTON_PRESS;
    if (g_strcmp0(kind, "press3") == 0) return GDK_3BUTTON_PRESS;
    if (g_strcmp0(kind, "release") == 0) return GDK_BUTTON_RELEASE;
    return GDK_BUTTON_PRESS;
}

double numberField(const cJSON* json, const char* key) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(json, key);
    return cJSON_IsNumber(item) ? item->valuedouble : 0;
}

// The fields a button and a scroll event share.
template <typename PointerEvent>
void fillPointerEvent(PointerEvent& event, GdkWindow* window, const cJSON* input) {
    event.window = GDK_WINDOW(g_object_ref(window));
    event.time = static_cast<guint32>(numberField(input, "time"));
    event.x = numberField(input, "x");
    event.y = numberField(input, "y");
    event.x_root = numberField(input, "xRoot");
    event.y_root = numberField(input, "yRoot");
    event.state = static_cast<guint>(numberField(input, "state"));
    event.device = gdk_device_get_core_pointer();
}

// A button or scroll of the page host's view arrives here as an event on the view's own
// window, so it takes the road of this toolkit's events (grabs, the view's handlers, then its
// parents).
void putInputEvent(Page* page, const cJSON* input) {
    GdkWindow* window = page->socket->window;
    if (!window || !gtk_widget_get_realized(page->socket)) return;
    const char* kind = pagechan::textField(input, "kind");
    bool scroll = g_strcmp0(kind, "scroll") == 0;
    int direction = pagechan::intField(input, "direction", -1);
    int button = pagechan::intField(input, "button");
    if (scroll ? direction < 0 || direction > GDK_SCROLL_RIGHT : button <= 0) return;
    GdkEvent* event = gdk_event_new(scroll ? GDK_SCROLL : buttonType(kind));
    if (scroll) {
        fillPointerEvent(event->scroll, window, input);
        event->scroll.direction = static_cast<GdkScrollDirection>(direction);
    } else {
        fillPointerEvent(event->button, window, input);
        event->button.button = static_cast<guint>(button);
    }
    gdk_event_put(event);
    gdk_event_free(event);
}

// A repaint of the page arrives as an expose event of the view's own window.
void putExposeEvent(Page* page, const cJSON* drawn) {
    GdkWindow* window = page->socket->window;
    if (!window || !gtk_widget_get_realized(page->socket)) return;
    GdkEvent* event = gdk_event_new(GDK_EXPOSE);
    event->expose.window = GDK_WINDOW(g_object_ref(window));
    event->expose.area.x = static_cast<int>(numberField(drawn, "x"));
    event->expose.area.y = static_cast<int>(numberField(drawn, "y"));
    event->expose.area.width = static_cast<int>(numberField(drawn, "width"));
    event->expose.area.height = static_cast<int>(numberField(drawn, "height"));
    event->expose.region = gdk_region_rectangle(&event->expose.area);
    gdk_event_put(event);
    gdk_event_free(event);
}

// The end of a page's web process carries the generation of the view's page when it came (the
// page host reports it before it loads the page again).
void noteEndedPage(cJSON* event) {
    if (g_strcmp0(pagechan::textField(event, "op"), "ended") != 0) return;
    Page* page = pageById(pagechan::intField(event, "view"));
    if (!page) return;
    cJSON_AddNumberToObject(event, "generation", page->generation);
    // The view goes on in a web process of its own (its window object is cleared there).
    page->shared = false;
}

// The view's load finished or failed, or its web process ended: the view is told its page can
// hear now (unless it is busy otherwise), as for a busy page.
void loadEnded(int id) {
    Page* page = pageById(id);
    if (page && page->answered) page->answered(page->socket, page->answeredData);
}

bool endedPageShown(const Page* page, const cJSON* event) {
    const cJSON* generation = cJSON_GetObjectItemCaseSensitive(event, "generation");
    return cJSON_IsNumber(generation) && generation->valuedouble == page->generation;
}

void onHostEvent(const cJSON* event) {
    const char* op = pagechan::textField(event, "op");
    const int id = pagechan::intField(event, "view");
    Page* page = pageById(id);
    if (!page) return;
    if (g_strcmp0(op, "input") == 0) {
        putInputEvent(page, event);
    } else if (g_strcmp0(op, "drawn") == 0) {
        putExposeEvent(page, event);
    } else if (g_strcmp0(op, "loaded") == 0) {
        page->loaded = true;
        bool wasLoading = std::exchange(page->loading, false);
        if (page->finished) page->finished(page->socket, page->finishedData);
        if (wasLoading) loadEnded(id);
    } else if (g_strcmp0(op, "failed") == 0) {
        if (std::exchange(page->loading, false)) loadEnded(id);
    } else if (g_strcmp0(op, "ended") == 0) {
        // The page host loads the page again in a new web process.
        plog_error("def:pagehost-web-ended:view=%d:the page's web process ended", page->id);
        page->loaded = false;
        bool wasLoading = std::exchange(page->loading, false);
        // Only the page shown when the end came is told of it: a page of the new process may
        // have had its window object cleared (and handed over functions) since.
        if (page->ended && endedPageShown(page, event)) page->ended(page->socket, page->endedData);
        if (wasLoading) loadEnded(id);
    } else if (g_strcmp0(op, "refused") == 0) {
        plog_error("def:pagehost-refused:view=%d:the view stays below its folder", page->id);
    } else if (g_strcmp0(op, "abandoned") == 0) {
        plog_error(
            "def:pagehost-web-abandoned:view=%d:the page keeps ending its web processes; "
            "it is not loaded again",
            page->id);
        if (std::exchange(page->loading, false)) loadEnded(id);
    }
}

void createRemoteView(Page* page);
bool loadUri(Page* page);

guint s_restart = 0;
std::chrono::steady_clock::time_point s_lastRestart;
int s_restartDelayMs = 0;

// A new page host takes the views of the ended one: each socket embeds a new plug, which loads
// the page again (with a fresh bridge when its window object is cleared).
gboolean restartViews(gpointer) {
    s_restart = 0;
    s_lastRestart = std::chrono::steady_clock::now();
    std::vector<int> ids;
    for (auto& [id, page] : s_pages) ids.push_back(id);
    for (int id : ids) {
        Page* page = pageById(id);
        // Views made since by the new page host stay as they are.
        pagechan::Peer* current = pagehost::running() ? pagehost::control() : nullptr;
        if (!page || !page->control || page->control == current) continue;
        page->control = nullptr;
        webwait::viewLeft(page->web, page->id);
        page->web = nullptr;
        page->shared = false;
        page->loaded = false;
        page->plug = 0;
        createRemoteView(page);
        if (pageById(id) != page || !page->control) continue;
        for (const auto& [op, rule] : page->rules) page->control->send(rule.get());
        if (!page->uri.empty()) loadUri(page);
    }
    return G_SOURCE_REMOVE;
}

// The page host ended unasked: its views come back in a new one soon, later when the new ones
// keep ending quickly.
void pageHostEnded() {
    if (s_restart || s_pages.empty()) return;
    bool quick = s_lastRestart != std::chrono::steady_clock::time_point() &&
                 std::chrono::steady_clock::now() - s_lastRestart < std::chrono::seconds(10);
    s_restartDelayMs = quick ? std::min(std::max(s_restartDelayMs * 2, 500), 30000) : 0;
    s_restart = g_timeout_add(static_cast<guint>(s_restartDelayMs), restartViews, nullptr);
}

void setUpHandlers() {
    static bool done = false;
    if (done) return;
    done = true;
    pagehost::setWebRequestHandler(serveWeb);
    pagehost::setWebEventHandler(onWebEvent);
    webwait::setPageFreeHandler([](int number) {
        Page* page = pageById(number);
        if (page && page->answered) page->answered(page->socket, page->answeredData);
    });
    pagehost::setWebClosedHandler([](pagechan::Peer& peer) {
        endClearedWait(&peer);
        webwait::webEnded(peer);
        if (s_sharedWeb == &peer) s_sharedWeb = nullptr;
        for (auto& [id, page] : s_pages)
            if (page->web == &peer) page->web = nullptr;
    });
    pagehost::setEventArrivedHandler(noteEndedPage);
    pagehost::setEventHandler(onHostEvent);
    pagehost::setEndedHandler(pageHostEnded);
}

void embed(GtkWidget* socket, gpointer) {
    Page* page = pageOf(socket);
    if (page && page->plug) gtk_socket_add_id(GTK_SOCKET(socket), page->plug);
}

gboolean keepSocket(GtkSocket*, gpointer) {
    return TRUE;
}

void viewDestroyed(GtkWidget* socket, gpointer) {
    Page* page = pageOf(socket);
    if (!page) return;
    if (page->control && page->control->alive() && pagehost::running())
        page->control->send(controlRequest("destroy", page).get());
    s_pages.erase(page->id);
}

void freePage(gpointer p) {
    auto* page = static_cast<Page*>(p);
    s_pages.erase(page->id);
    releaseContext(page);
    if (page->im) g_object_unref(page->im);
    delete page;
}

// The page host's request for a view: a web application's view is made apart from the
// system views from the start.
Json createRequest(const Page* page) {
    Json r = controlRequest("create", page);
    if (page->network) cJSON_AddBoolToObject(r.get(), "network", true);
    return r;
}

// Asks the page host for a view; its plug is embedded once the socket is realized.
void createRemoteView(Page* page) {
    pagechan::Peer* control = pagehost::control();
    Json reply = control ? control->call(createRequest(page)) : nullptr;
    if (!reply && !pagehost::running()) {
        // The page host had ended unnoticed: a new one makes the view.
        control = pagehost::control();
        reply = control ? control->call(createRequest(page)) : nullptr;
    }
    const cJSON* plug = cJSON_GetObjectItemCaseSensitive(reply.get(), "plug");
    const cJSON* pageId = cJSON_GetObjectItemCaseSensitive(reply.get(), "page");
    if (!cJSON_IsNumber(plug) || !cJSON_IsNumber(pageId)) {
        plog_error("def:pagehost-view:view=%d:the page host made no view", page->id);
        return;
    }
    page->control = control;
    page->plug = static_cast<gulong>(plug->valuedouble);
    page->pageId = pageId->valuedouble;
    page->shared = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(reply.get(), "shared"));
    // A view made in a web process that is busy loads once the process is busy no more.
    meetsBusyProcess(page);
    if (gtk_widget_get_realized(page->socket)) embed(page->socket, nullptr);
}

// Sends a rule of the view to the page host, and keeps it for a new one.
void sendRule(Page* page, Json request) {
    const char* op = pagechan::textField(request.get(), "op");
    Json& kept = page->rules[op ? op : ""];
    const cJSON* settings = cJSON_GetObjectItemCaseSensitive(request.get(), "settings");
    if (kept && cJSON_IsObject(settings)) {
        cJSON* merged = cJSON_GetObjectItemCaseSensitive(kept.get(), "settings");
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, settings) {
            cJSON_DeleteItemFromObjectCaseSensitive(merged, item->string);
            cJSON_AddItemToObject(merged, item->string, cJSON_Duplicate(item, true));
        }
    } else {
        kept.reset(cJSON_Duplicate(request.get(), true));
    }
    page->control->send(request.get());
}

bool loadUri(Page* page) {
    Json r = controlRequest("load", page);
    cJSON_AddStringToObject(r.get(), "uri", page->uri.c_str());
    cJSON_AddStringToObject(r.get(), "folder", page->folder.c_str());
    if (page->network) cJSON_AddBoolToObject(r.get(), "network", true);
    page->loaded = false;
    page->loading = page->control->send(r.get());
    return page->loading;
}

}  // namespace

extern "C" {

JSContextGroupRef pagehost_context_group(void) {
    // One virtual machine for every bridge context of the process, kept for its whole life.
    static JSContextGroupRef group = JSContextGroupCreate();
    return group;
}

void pagehost_set_data_folder(const char* folder) {
    pagehost::setDataFolder(folder);
}

GtkWidget* pagehost_new(PagehostContextCleared cleared, void* data) {
    setUpHandlers();
    GtkWidget* socket = gtk_socket_new();
    auto* page = new Page;
    page->id = s_nextPage++;
    page->socket = socket;
    page->cleared = cleared;
    page->data = data;
    s_pages[page->id] = page;
    g_object_set_data_full(G_OBJECT(socket), kPageKey, page, freePage);
    g_signal_connect_after(socket, "realize", G_CALLBACK(embed), nullptr);
    g_signal_connect(socket, "plug-removed", G_CALLBACK(keepSocket), nullptr);
    g_signal_connect(socket, "destroy", G_CALLBACK(viewDestroyed), nullptr);
    createRemoteView(page);
    return socket;
}

void pagehost_set_network(GtkWidget* view, int on) {
    Page* page = pageOf(view);
    if (!page || page->network == (on != 0)) return;
    page->network = on != 0;
    // Without a page host, the next one makes the view as it is now.
    if (!page->control || !page->control->alive()) return;
    // The page host gives the view a web view of the kind (and a page id) of its own: the page
    // shown in the old one, if any, is gone, and the view's rules are its again.
    Json r = controlRequest("network", page);
    cJSON_AddBoolToObject(r.get(), "on", page->network);
    Json reply = page->control->call(std::move(r));
    const cJSON* pageId = cJSON_GetObjectItemCaseSensitive(reply.get(), "page");
    if (cJSON_IsNumber(pageId)) page->pageId = pageId->valuedouble;
    page->shared = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(reply.get(), "shared"));
    webwait::viewLeft(page->web, page->id);
    page->web = nullptr;
    page->loaded = false;
    // The page host loads the page it showed again in the new web view.
    if (!page->uri.empty()) page->loading = true;
    for (const auto& [op, rule] : page->rules) page->control->send(rule.get());
}

void pagehost_set_load_finished(GtkWidget* view, PagehostLoadFinished finished, void* data) {
    Page* page = pageOf(view);
    if (!page) return;
    page->finished = finished;
    page->finishedData = data;
}

void pagehost_set_process_ended(GtkWidget* view, PagehostProcessEnded ended, void* data) {
    Page* page = pageOf(view);
    if (!page) return;
    page->ended = ended;
    page->endedData = data;
}

void pagehost_set_page_answered(GtkWidget* view, PagehostPageAnswered answered, void* data) {
    Page* page = pageOf(view);
    if (!page) return;
    page->answered = answered;
    page->answeredData = data;
}

void pagehost_set_input_rules(GtkWidget* view, unsigned pageButtons, int pageScroll) {
    Page* page = pageOf(view);
    if (!page || !page->control || !page->control->alive()) return;
    Json r = controlRequest("input", page);
    cJSON_AddNumberToObject(r.get(), "pageButtons", pageButtons);
    cJSON_AddBoolToObject(r.get(), "pageScroll", pageScroll != 0);
    sendRule(page, std::move(r));
}

void pagehost_set_expose_events(GtkWidget* view, int on) {
    Page* page = pageOf(view);
    if (!page || !page->control || !page->control->alive()) return;
    Json r = controlRequest("draws", page);
    cJSON_AddBoolToObject(r.get(), "on", on != 0);
    sendRule(page, std::move(r));
}

void pagehost_set_settings(GtkWidget* view, const char* settings) {
    Page* page = pageOf(view);
    Json parsed(settings ? cJSON_Parse(settings) : nullptr);
    if (!page || !cJSON_IsObject(parsed.get()) || !page->control || !page->control->alive()) return;
    Json r = controlRequest("settings", page);
    cJSON_AddItemToObject(r.get(), "settings", parsed.release());
    sendRule(page, std::move(r));
}

char* pagehost_get_settings(GtkWidget* view) {
    Page* page = pageOf(view);
    if (!page || !page->control || !page->control->alive()) return nullptr;
    Json r = controlRequest("settings", page);
    cJSON_AddItemToObject(r.get(), "settings", cJSON_CreateObject());
    Json reply = page->control->call(std::move(r));
    if (!reply) return nullptr;
    cJSON_DeleteItemFromObjectCaseSensitive(reply.get(), "re");
    char* printed = cJSON_PrintUnformatted(reply.get());
    char* out = g_strdup(printed);
    cJSON_free(printed);
    return out;
}

int pagehost_is_page_view(GtkWidget* widget) {
    return pageOf(widget) != nullptr;
}

int pagehost_load_uri(GtkWidget* view, const char* path) {
    Page* page = pageOf(view);
    if (!page || !path || !page->control || !page->control->alive()) return 0;
    // The page is loaded by its real path: its links resolve below its real folder.
    std::string real = pageaddr::realPath(path);
    if (!real.empty()) path = real.c_str();
    gchar* uri = g_filename_to_uri(path, nullptr, nullptr);
    if (!uri) return 0;
    gchar* dir = g_path_get_dirname(path);
    page->folder = pageaddr::realFolder(dir);
    g_free(dir);
    page->uri = uri;
    g_free(uri);
    return loadUri(page) ? 1 : 0;
}

void pagehost_reload(GtkWidget* view) {
    Page* page = pageOf(view);
    if (!page || !page->control || !page->control->alive()) return;
    page->loaded = false;
    if (page->control->send(controlRequest("reload", page).get())) page->loading = true;
}

int pagehost_is_loaded(GtkWidget* view) {
    Page* page = pageOf(view);
    return page && page->loaded ? 1 : 0;
}

JSGlobalContextRef pagehost_get_context(GtkWidget* view) {
    Page* page = pageOf(view);
    return page ? page->context : nullptr;
}

GtkIMContext* pagehost_get_im_context(GtkWidget* view) {
    Page* page = pageOf(view);
    if (!page) return nullptr;
    if (!page->im) page->im = gtk_im_multicontext_new();
    return page->im;
}

void pagehost_set_image_decoder_grayscale_mode(int) {}
void pagehost_im_set_client_window(GtkWidget*, const char*, gboolean) {}

int pagehost_is_page_busy(GtkWidget* view) {
    Page* page = pageOf(view);
    if (!page) return 0;
    return meetsBusyProcess(page) || webwait::held(page->id) || page->loading ? 1 : 0;
}

int pagehost_call_page(JSContextRef context, const char* path, const char* text, int stringify,
                       char** value, char** message) {
    Page* page = pageByContext(context);
    Json reply;
    bool busyPage = reachable(page) && webwait::meetsBusy(page->web, page->id);
    if (reachable(page)) {
        Json r = request("callPage", page);
        cJSON_AddStringToObject(r.get(), "path", path ? path : "");
        cJSON_AddStringToObject(r.get(), "text", text ? text : "");
        if (stringify) cJSON_AddTrueToObject(r.get(), "stringify");
        reply = callIntoPage(page, std::move(r), true);
    }
    if (!reply || cJSON_GetObjectItemCaseSensitive(reply.get(), "exception")) {
        const char* m = reply ? pagechan::textField(reply.get(), "message") : nullptr;
        if (!m)
            m = busyPage ? "the page has not answered earlier calls" : "the page cannot be reached";
        if (message) *message = g_strdup(m);
        return 0;
    }
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(reply.get(), "value");
    if (value) {
        char* printed = stringify && cJSON_IsString(v) ? nullptr : cJSON_PrintUnformatted(v);
        *value = g_strdup(printed ? printed : cJSON_IsString(v) ? v->valuestring : "null");
        cJSON_free(printed);
    }
    return 1;
}

int pagehost_call_function(JSContextRef context, JSObjectRef function, size_t count,
                           const JSValueRef arguments[], int flags, PagehostCallSettled settled,
                           void* settledData, JSValueRef* exception) {
    if (!s_functionClass || !JSValueIsObjectOfClass(context, function, s_functionClass)) {
        JSObjectCallAsFunction(context, function, nullptr, count, arguments, exception);
        return PAGEHOST_CALL_ANSWERED;
    }
    JSValueRef value = nullptr;
    JSValueRef thrown = nullptr;
    int outcome = invokePageFunction(context, function, count, arguments, &value, &thrown, flags,
                                     webwait::Settle{settled, settledData}, false);
    if (exception) *exception = thrown;
    return outcome;
}

void pagehost_set_page_global(JSContextRef context, const char* name, JSValueRef value) {
    pagehost_define_page_global(context, name, value, kJSPropertyAttributeNone);
}

void pagehost_define_page_global(JSContextRef context, const char* name, JSValueRef value,
                                 JSPropertyAttributes attributes) {
    if (!context || !name) return;
    pagechan::defineGlobal(context, name, value, attributes);
    Page* page = pageByContext(context);
    if (!reachable(page)) return;
    Json r = request("setGlobal", page);
    cJSON_AddStringToObject(r.get(), "name", name);
    cJSON_AddNumberToObject(r.get(), "attributes", attributes);
    cJSON_AddItemToObject(r.get(), "value",
                          pagechan::valueToJson(context, value, nullptr).release());
    callIntoPage(page, std::move(r), false);
}

JSValueRef pagehost_get_page_global(JSContextRef context, const char* name) {
    if (!context || !name) return context ? JSValueMakeUndefined(context) : nullptr;
    Page* page = pageByContext(context);
    if (!page) {
        // A context of no page: its own global.
        JSStringRef n = JSStringCreateWithUTF8CString(name);
        JSValueRef own =
            JSObjectGetProperty(context, JSContextGetGlobalObject(context), n, nullptr);
        JSStringRelease(n);
        return own;
    }
    if (!reachable(page)) return JSValueMakeUndefined(context);
    Json r = request("getGlobal", page);
    cJSON_AddStringToObject(r.get(), "name", name);
    Json reply = callIntoPage(page, std::move(r), true);
    return pagechan::valueFromJson(context, cJSON_GetObjectItemCaseSensitive(reply.get(), "value"),
                                   nullptr);
}

int pagehost_dispatch_event(GtkWidget* view, const char* eventInterface, const char* type,
                            int canBubble, int cancelable) {
    Page* page = pageOf(view);
    if (!reachable(page) || !eventInterface || !type) return 0;
    Json r = request("dispatchEvent", page);
    cJSON_AddStringToObject(r.get(), "interface", eventInterface);
    cJSON_AddStringToObject(r.get(), "type", type);
    cJSON_AddBoolToObject(r.get(), "canBubble", canBubble != 0);
    cJSON_AddBoolToObject(r.get(), "cancelable", cancelable != 0);
    Json reply = callIntoPage(page, std::move(r), true);
    return reply && cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(reply.get(), "sent")) ? 1 : 0;
}

char* pagehost_history(GtkWidget* view) {
    Page* page = pageOf(view);
    if (!page || !page->control || !page->control->alive()) return nullptr;
    Json reply = page->control->call(controlRequest("history", page));
    if (!reply) return nullptr;
    cJSON_DeleteItemFromObjectCaseSensitive(reply.get(), "re");
    // The page keeps the state of its current entry.
    cJSON* current = cJSON_GetObjectItemCaseSensitive(reply.get(), "current");
    Json state = cJSON_IsObject(current) && reachable(page)
                     ? callIntoPage(page, request("historyState", page), true)
                     : nullptr;
    const char* text = state ? pagechan::textField(state.get(), "value") : nullptr;
    if (text) cJSON_AddStringToObject(current, "state", text);
    if (state && cJSON_GetObjectItemCaseSensitive(state.get(), "exception")) {
        const char* message = pagechan::textField(state.get(), "message");
        cJSON_AddStringToObject(current, "stateError", message ? message : "");
    }
    char* printed = cJSON_PrintUnformatted(reply.get());
    char* out = g_strdup(printed);
    cJSON_free(printed);
    return out;
}

char* pagehost_eval(GtkWidget* view, const char* script) {
    Page* page = pageOf(view);
    if (!page || !page->control || !page->control->alive() || !script) return nullptr;
    Json r = controlRequest("eval", page);
    cJSON_AddStringToObject(r.get(), "script", script);
    Json reply = page->control->call(std::move(r));
    const char* value = reply ? pagechan::textField(reply.get(), "value") : nullptr;
    return value ? g_strdup(value) : nullptr;
}

pid_t pagehost_process_id(void) {
    return pagehost::processId();
}

pid_t pagehost_web_process_id(GtkWidget* view) {
    Page* page = pageOf(view);
    struct ucred cred = {};
    socklen_t size = sizeof cred;
    if (!reachable(page) || getsockopt(page->web->fd(), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return 0;
    return cred.pid;
}

void pagehost_shutdown(void) {
    if (s_restart) g_source_remove(s_restart);
    s_restart = 0;
    if (s_releaseIdle) g_source_remove(s_releaseIdle);
    s_releaseIdle = 0;
    s_releases.clear();
    while (!s_clearedWaits.empty()) endClearedWait(s_clearedWaits.begin()->first);
    // The web processes end with the page host: what waited for them ends too.
    webwait::endAll();
    s_sharedWeb = nullptr;
    pagehost::shutdown();
    for (auto& [id, page] : s_pages) {
        page->control = nullptr;
        page->web = nullptr;
    }
}

}  // extern "C"
