// The page host's views: a GtkSocket per page embedding the page host's view, the page's
// bridge context, the bridge calls of the page and the calls of this process into the page.
#include "pagehost.h"

#include <glib.h>
#include <limits.h>
#include <plog.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <map>
#include <string>

#include "page_channel.h"
#include "page_values.h"
#include "pagehost_process.h"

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
    GtkIMContext* im = nullptr;
    JSGlobalContextRef context = nullptr;
    double pageId = -1;
    gulong plug = 0;
    pagechan::Peer* web = nullptr;
    pagechan::Peer* control = nullptr;
    bool loaded = false;
    // The real folder of the page this process loaded, with a final '/': pages below it get the
    // bridge; a page the view navigated to elsewhere gets none.
    std::string folder;
    bool bridged = false;
    // The page loaded last, loaded again in a new page host.
    std::string uri;
    // The page's functions this process was sent, by number: how many stand-ins live and how
    // often the number came. Numbers of an earlier window object are of another generation.
    struct Received {
        int live = 0;
        unsigned count = 0;
    };
    std::map<int, Received> functions;
    unsigned generation = 0;
};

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

// Whether a web process's connection has ended, though this process has not read its end yet.
bool hungUp(pagechan::Peer* web) {
    if (!web || !web->alive()) return true;
    struct pollfd p = {web->fd(), POLLRDHUP, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}

Page* findPageOfWeb(const pagechan::Peer& peer, double pageId) {
    for (auto& [id, page] : s_pages)
        if (page->pageId == pageId && page->control && page->control->alive() &&
            (page->web == &peer || hungUp(page->web)))
            return page;
    return nullptr;
}

Json controlRequest(const char* op, const Page* page);

// The page host's current page ids of the views (a web process that replaced an ended one may
// give a view's page a new id).
void refreshPageIds() {
    pagechan::Peer* control = pagehost::running() ? pagehost::control() : nullptr;
    Json request(cJSON_CreateObject());
    cJSON_AddStringToObject(request.get(), "op", "pages");
    Json reply = control ? control->call(std::move(request)) : nullptr;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(reply.get(), "pages")) {
        auto found = s_pages.find(pagechan::intField(item, "view"));
        const cJSON* id = cJSON_GetObjectItemCaseSensitive(item, "page");
        if (found != s_pages.end() && cJSON_IsNumber(id)) found->second->pageId = id->valuedouble;
    }
}

Page* pageOfWeb(const pagechan::Peer& peer, const cJSON* request) {
    const cJSON* pageId = cJSON_GetObjectItemCaseSensitive(request, "page");
    if (!cJSON_IsNumber(pageId)) return nullptr;
    if (Page* page = findPageOfWeb(peer, pageId->valuedouble)) return page;
    if (g_strcmp0(pagechan::textField(request, "op"), "cleared") != 0) return nullptr;
    refreshPageIds();
    return findPageOfWeb(peer, pageId->valuedouble);
}

bool reachable(const Page* page) {
    return page && page->web && page->web->alive() && pagehost::running();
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

// A function of the page, called from this process: the call runs in the page.
JSValueRef callPageFunction(JSContextRef context, JSObjectRef function, JSObjectRef, size_t count,
                            const JSValueRef arguments[], JSValueRef* exception) {
    auto* fn = static_cast<PageFunction*>(JSObjectGetPrivate(function));
    Page* page = fn ? pageById(fn->page) : nullptr;
    if (!reachable(page)) {
        *exception = pagechan::makeError(context, "the page cannot be reached");
        return JSValueMakeUndefined(context);
    }
    Json r = request("invoke", page);
    cJSON_AddNumberToObject(r.get(), "fn", fn->id);
    cJSON_AddItemToObject(r.get(), "args",
                          pagechan::argumentsToJson(context, count, arguments, nullptr).release());
    Json reply = page->web->call(std::move(r));
    return pagechan::replyValue(context, reply.get(), "the page did not answer", exception);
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

// What the page gets when its window object is cleared: the bridge's method names and the
// bridge context's plain globals.
Json bridgeDescription(JSContextRef context) {
    Json reply(cJSON_CreateObject());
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
            for (size_t j = 0, m = JSPropertyNameArrayGetCount(members); j < m; ++j)
                cJSON_AddItemToArray(
                    methods, cJSON_CreateString(
                                 nameText(JSPropertyNameArrayGetNameAtIndex(members, j)).c_str()));
            JSPropertyNameArrayRelease(members);
        } else {
            cJSON_AddItemToObject(globals, text.c_str(),
                                  pagechan::valueToJson(context, value, nullptr).release());
        }
    }
    JSPropertyNameArrayRelease(names);
    return reply;
}

// The real path of a file, or of a file: URI (its query and fragment left out); empty when it
// names nothing.
std::string realPathOf(const char* path) {
    char resolved[PATH_MAX];
    return path && realpath(path, resolved) ? std::string(resolved) : std::string();
}

std::string realPathOfUri(const char* uri) {
    if (!uri || g_ascii_strncasecmp(uri, "file:", 5) != 0) return std::string();
    std::string plain(uri, strcspn(uri, "?#"));
    gchar* path = g_filename_from_uri(plain.c_str(), nullptr, nullptr);
    std::string out = realPathOf(path);
    g_free(path);
    return out;
}

// Whether the page at that address is one of this process's own: a file below the folder of
// the page it loaded into the view.
bool isOwnPage(const Page* page, const char* uri) {
    if (page->folder.empty()) return false;
    std::string path = realPathOfUri(uri);
    return path.size() > page->folder.size() &&
           path.compare(0, page->folder.size(), page->folder) == 0;
}

Json windowObjectCleared(pagechan::Peer& peer, Page* page, const cJSON* r) {
    const int id = page->id;
    page->web = &peer;
    page->loaded = false;
    page->bridged = isOwnPage(page, pagechan::textField(r, "uri"));
    page->functions.clear();
    ++page->generation;
    if (page->context) JSGlobalContextRelease(page->context);
    page->context = JSGlobalContextCreateInGroup(pagehost_context_group(), nullptr);
    JSGlobalContextRef context = page->context;
    if (page->cleared) page->cleared(page->socket, context, page->data);
    // The callback may have destroyed the view (and the page with it) or cleared it again.
    page = pageById(id);
    if (!page || page->context != context || !page->bridged) return Json(cJSON_CreateObject());
    return bridgeDescription(context);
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
    if (bridgeObject && name) {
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
    }
    const char* key = exception ? "exception" : "value";
    cJSON_AddItemToObject(
        reply.get(), key,
        pagechan::valueToJson(context, exception ? exception : value, nullptr).release());
    return reply;
}

Json serveWeb(pagechan::Peer& peer, const cJSON* r) {
    const char* op = pagechan::textField(r, "op");
    Page* page = pageOfWeb(peer, r);
    if (!page) {
        Json none(cJSON_CreateObject());
        cJSON_AddStringToObject(none.get(), "exception", "no such page");
        return none;
    }
    if (g_strcmp0(op, "cleared") == 0) return windowObjectCleared(peer, page, r);
    if (g_strcmp0(op, "call") == 0 && page->context && page->bridged && page->web == &peer)
        return bridgeCall(page, r);
    Json none(cJSON_CreateObject());
    cJSON_AddStringToObject(none.get(), "exception", "not ready");
    return none;
}

void onHostEvent(const cJSON* event) {
    const char* op = pagechan::textField(event, "op");
    Page* page = pageById(pagechan::intField(event, "view"));
    if (!page) return;
    if (g_strcmp0(op, "loaded") == 0) {
        page->loaded = true;
        if (page->finished) page->finished(page->socket, page->finishedData);
    } else if (g_strcmp0(op, "ended") == 0) {
        // The page host loads the page again in a new web process.
        plog_error("def:pagehost-web-ended:view=%d:the page's web process ended", page->id);
        page->loaded = false;
    } else if (g_strcmp0(op, "abandoned") == 0) {
        plog_error(
            "def:pagehost-web-abandoned:view=%d:the page keeps ending its web processes; "
            "it is not loaded again",
            page->id);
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
        page->web = nullptr;
        page->loaded = false;
        page->plug = 0;
        createRemoteView(page);
        if (pageById(id) == page && page->control && !page->uri.empty()) loadUri(page);
    }
    return G_SOURCE_REMOVE;
}

// The page host ended unasked: its views come back in a new one soon, later when the new ones
// keep ending quickly.
void pageHostEnded() {
    if (s_restart || s_pages.empty()) return;
    bool quick = std::chrono::steady_clock::now() - s_lastRestart < std::chrono::seconds(10);
    s_restartDelayMs = quick ? std::min(std::max(s_restartDelayMs * 2, 500), 30000) : 0;
    s_restart = g_timeout_add(static_cast<guint>(s_restartDelayMs), restartViews, nullptr);
}

void setUpHandlers() {
    static bool done = false;
    if (done) return;
    done = true;
    pagehost::setWebRequestHandler(serveWeb);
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
    if (page->context) JSGlobalContextRelease(page->context);
    if (page->im) g_object_unref(page->im);
    delete page;
}

// Asks the page host for a view; its plug is embedded once the socket is realized.
void createRemoteView(Page* page) {
    pagechan::Peer* control = pagehost::control();
    Json reply = control ? control->call(controlRequest("create", page)) : nullptr;
    if (!reply && !pagehost::running()) {
        // The page host had ended unnoticed: a new one makes the view.
        control = pagehost::control();
        reply = control ? control->call(controlRequest("create", page)) : nullptr;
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
    if (gtk_widget_get_realized(page->socket)) embed(page->socket, nullptr);
}

bool loadUri(Page* page) {
    Json r = controlRequest("load", page);
    cJSON_AddStringToObject(r.get(), "uri", page->uri.c_str());
    page->loaded = false;
    return page->control->send(r.get());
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

void pagehost_set_load_finished(GtkWidget* view, PagehostLoadFinished finished, void* data) {
    Page* page = pageOf(view);
    if (!page) return;
    page->finished = finished;
    page->finishedData = data;
}

int pagehost_is_page_view(GtkWidget* widget) {
    return pageOf(widget) != nullptr;
}

int pagehost_load_uri(GtkWidget* view, const char* path) {
    Page* page = pageOf(view);
    if (!page || !path || !page->control || !page->control->alive()) return 0;
    gchar* uri = g_filename_to_uri(path, nullptr, nullptr);
    if (!uri) return 0;
    gchar* dir = g_path_get_dirname(path);
    page->folder = realPathOf(dir);
    g_free(dir);
    if (!page->folder.empty() && page->folder.back() != '/') page->folder += '/';
    page->uri = uri;
    g_free(uri);
    return loadUri(page) ? 1 : 0;
}

void pagehost_reload(GtkWidget* view) {
    Page* page = pageOf(view);
    if (!page || !page->control || !page->control->alive()) return;
    page->loaded = false;
    page->control->send(controlRequest("reload", page).get());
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

int pagehost_call_page(JSContextRef context, const char* path, const char* text, int stringify,
                       char** value, char** message) {
    Page* page = pageByContext(context);
    Json reply;
    if (reachable(page)) {
        Json r = request("callPage", page);
        cJSON_AddStringToObject(r.get(), "path", path ? path : "");
        cJSON_AddStringToObject(r.get(), "text", text ? text : "");
        if (stringify) cJSON_AddTrueToObject(r.get(), "stringify");
        reply = page->web->call(std::move(r));
    }
    if (!reply || cJSON_GetObjectItemCaseSensitive(reply.get(), "exception")) {
        const char* m = reply ? pagechan::textField(reply.get(), "message") : nullptr;
        if (message) *message = g_strdup(m ? m : "the page cannot be reached");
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

void pagehost_set_page_global(JSContextRef context, const char* name, JSValueRef value) {
    if (!context || !name) return;
    JSStringRef n = JSStringCreateWithUTF8CString(name);
    JSObjectSetProperty(context, JSContextGetGlobalObject(context), n, value,
                        kJSPropertyAttributeNone, nullptr);
    JSStringRelease(n);
    Page* page = pageByContext(context);
    if (!reachable(page)) return;
    Json r = request("setGlobal", page);
    cJSON_AddStringToObject(r.get(), "name", name);
    cJSON_AddItemToObject(r.get(), "value",
                          pagechan::valueToJson(context, value, nullptr).release());
    page->web->call(std::move(r));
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
    Json reply = page->web->call(std::move(r));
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
    Json reply = page->web->call(std::move(r));
    return reply && cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(reply.get(), "sent")) ? 1 : 0;
}

char* pagehost_history(GtkWidget* view) {
    Page* page = pageOf(view);
    if (!page || !page->control || !page->control->alive()) return nullptr;
    Json reply = page->control->call(controlRequest("history", page));
    if (!reply) return nullptr;
    cJSON_DeleteItemFromObjectCaseSensitive(reply.get(), "re");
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

void pagehost_shutdown(void) {
    if (s_restart) g_source_remove(s_restart);
    s_restart = 0;
    if (s_releaseIdle) g_source_remove(s_releaseIdle);
    s_releaseIdle = 0;
    s_releases.clear();
    pagehost::shutdown();
    for (auto& [id, page] : s_pages) {
        page->control = nullptr;
        page->web = nullptr;
    }
}

}  // extern "C"
