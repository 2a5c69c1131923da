// The page host's web-process extension: builds each page's "nativeBridge" when its window
// object is cleared and forwards the bridge's calls to the hosting process over the page
// channel; serves the hosting process's calls into the page (callbacks, queries, globals).
#include <JavaScriptCore/JavaScript.h>
#include <glib-unix.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <map>
#include <string>
#include <vector>

#include "page_address.h"
#include "page_channel.h"
#include "page_values.h"

namespace {

using pagechan::Json;

constexpr size_t kMaxPageFunctions = 4096;

// A function of the page handed to the hosting process: kept (protected) until the hosting
// process has let go of every copy it was sent.
struct HeldFunction {
    JSValueRef function;
    unsigned sent;
};

// Objects of the hosting process that the page reaches live, by number: how many stand-ins of
// the number live here and how many copies of it came since the page last let go of it.
struct ReceivedLive {
    int standIns = 0;
    unsigned count = 0;
};

struct PageScript {
    JSGlobalContextRef context = nullptr;
    std::map<int, HeldFunction> functions;
    int nextFunction = 0;  // never reused while the page lives, across its loads too
    std::map<int, ReceivedLive> live;
    unsigned generation = 0;  // of the window object: stand-ins of an earlier one are stale
    // A web application's page reaches what the engine lets it, once the hosting process said
    // so; a system page fetches nothing from elsewhere.
    bool network = false;
};

struct MethodData {
    guint64 page;
    std::string name;
};

pagechan::Peer* s_chrome = nullptr;
std::map<guint64, PageScript> s_pages;
JSClassRef s_methodClass = nullptr;

void forgetPage(PageScript& page) {
    ++page.generation;
    page.live.clear();
    if (!page.context) return;
    for (auto& [id, held] : page.functions) JSValueUnprotect(page.context, held.function);
    page.functions.clear();
    JSGlobalContextRelease(page.context);
    page.context = nullptr;
}

int functionId(guint64 pageId, JSObjectRef function) {
    PageScript& page = s_pages[pageId];
    if (!page.context) return -1;
    for (auto& [id, held] : page.functions)
        if (JSValueIsStrictEqual(page.context, held.function, function)) {
            ++held.sent;
            return id;
        }
    if (page.functions.size() >= kMaxPageFunctions) return -1;
    JSValueProtect(page.context, function);
    int id = page.nextFunction++;
    page.functions[id] = HeldFunction{function, 1};
    return id;
}

// The hosting process let go of a function after it had been sent count times: it is dropped
// unless it was sent again meanwhile (that copy is let go of later).
void releaseFunction(const cJSON* event) {
    auto found = s_pages.find(static_cast<guint64>(pagechan::intField(event, "page")));
    if (found == s_pages.end() || !found->second.context) return;
    PageScript& page = found->second;
    auto held = page.functions.find(pagechan::intField(event, "fn", -1));
    if (held == page.functions.end() ||
        held->second.sent != static_cast<unsigned>(pagechan::intField(event, "count")))
        return;
    JSValueUnprotect(page.context, held->second.function);
    page.functions.erase(held);
}

// A bridge method: the call goes to the hosting process, which runs the method.
JSValueRef callBridgeMethod(JSContextRef context, JSObjectRef function, JSObjectRef, size_t count,
                            const JSValueRef arguments[], JSValueRef* exception) {
    auto* method = static_cast<MethodData*>(JSObjectGetPrivate(function));
    if (!method || !s_chrome || !s_chrome->alive()) {
        *exception = pagechan::makeError(context, "the native bridge is not connected");
        return JSValueMakeUndefined(context);
    }
    guint64 pageId = method->page;
    Json request(cJSON_CreateObject());
    cJSON_AddStringToObject(request.get(), "op", "call");
    cJSON_AddNumberToObject(request.get(), "page", static_cast<double>(pageId));
    cJSON_AddStringToObject(request.get(), "method", method->name.c_str());
    bool unkept = false;
    auto toId = [pageId, &unkept](JSObjectRef f) {
        int id = functionId(pageId, f);
        unkept = unkept || id < 0;
        return id;
    };
    cJSON_AddItemToObject(request.get(), "args",
                          pagechan::argumentsToJson(context, count, arguments, toId).release());
    if (unkept) {
        *exception = pagechan::makeError(context, "too many page functions are held");
        return JSValueMakeUndefined(context);
    }
    Json reply = s_chrome->call(std::move(request));
    return pagechan::replyValue(context, reply.get(), "the native bridge did not answer",
                                exception);
}

void finalizeMethod(JSObjectRef object) {
    delete static_cast<MethodData*>(JSObjectGetPrivate(object));
}

JSClassRef methodClass() {
    if (!s_methodClass) {
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "NativeBridgeMethod";
        definition.callAsFunction = callBridgeMethod;
        definition.finalize = finalizeMethod;
        s_methodClass = JSClassCreate(&definition);
    }
    return s_methodClass;
}

// An object of the hosting process that the page reaches live: each read, write, deletion and
// listing of its properties goes to the hosting process and runs on the object there.
struct LiveData {
    guint64 page;
    int id;
    unsigned generation;
};
JSClassRef s_liveClass = nullptr;

// Live objects whose last stand-in here was collected: the hosting process may let them go.
std::vector<LiveData> s_liveReleases;
guint s_liveReleaseIdle = 0;

JSValueRef liveObject(JSContextRef context, guint64 pageId, int id);

pagechan::IdToFunction liveObjectsOf(JSContextRef context, guint64 pageId) {
    return [context, pageId](int id) { return liveObject(context, pageId, id); };
}

std::string textOf(JSStringRef name) {
    std::string text(JSStringGetMaximumUTF8CStringSize(name), '\0');
    size_t n = JSStringGetUTF8CString(name, text.data(), text.size());
    text.resize(n ? n - 1 : 0);
    return text;
}

// The request about a live object; nullptr when the hosting process cannot be asked.
Json liveRequest(JSObjectRef object, const char* op, JSStringRef name) {
    auto* data = static_cast<LiveData*>(JSObjectGetPrivate(object));
    if (!data || !s_chrome || !s_chrome->alive()) return nullptr;
    Json request(cJSON_CreateObject());
    cJSON_AddStringToObject(request.get(), "op", op);
    cJSON_AddNumberToObject(request.get(), "page", static_cast<double>(data->page));
    cJSON_AddNumberToObject(request.get(), "object", data->id);
    if (name) cJSON_AddStringToObject(request.get(), "name", textOf(name).c_str());
    return request;
}

// Sends the request; false with *exception set when it failed or the object raised.
bool liveAnswer(JSContextRef context, Json request, Json* reply, JSValueRef* exception) {
    *reply = request ? s_chrome->call(std::move(request)) : nullptr;
    if (!*reply) {
        *exception = pagechan::makeError(context, "the native bridge is not connected");
        return false;
    }
    if (!cJSON_GetObjectItemCaseSensitive(reply->get(), "exception")) return true;
    const char* message = pagechan::textField(reply->get(), "errorMessage");
    const char* name = pagechan::textField(reply->get(), "errorName");
    if (!message) {
        *exception = pagechan::valueFromJson(
            context, cJSON_GetObjectItemCaseSensitive(reply->get(), "exception"), nullptr);
        return false;
    }
    JSValueRef error = pagechan::makeError(context, message);
    if (name) {
        JSStringRef text = JSStringCreateWithUTF8CString(name);
        pagechan::setPropertyOf(context, JSValueToObject(context, error, nullptr), "name",
                                JSValueMakeString(context, text));
        JSStringRelease(text);
    }
    *exception = error;
    return false;
}

JSValueRef liveGet(JSContextRef context, JSObjectRef object, JSStringRef name,
                   JSValueRef* exception) {
    Json reply;
    if (!liveAnswer(context, liveRequest(object, "liveGet", name), &reply, exception))
        return JSValueMakeUndefined(context);
    if (!cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(reply.get(), "has"))) return nullptr;
    auto* data = static_cast<LiveData*>(JSObjectGetPrivate(object));
    return pagechan::valueFromJson(context, cJSON_GetObjectItemCaseSensitive(reply.get(), "value"),
                                   nullptr, liveObjectsOf(context, data->page));
}

bool liveSet(JSContextRef context, JSObjectRef object, JSStringRef name, JSValueRef value,
             JSValueRef* exception) {
    Json request = liveRequest(object, "liveSet", name);
    if (request)
        cJSON_AddItemToObject(request.get(), "value",
                              pagechan::valueToJson(context, value, nullptr).release());
    Json reply;
    liveAnswer(context, std::move(request), &reply, exception);
    return true;
}

bool liveDelete(JSContextRef context, JSObjectRef object, JSStringRef name, JSValueRef* exception) {
    Json reply;
    if (!liveAnswer(context, liveRequest(object, "liveDelete", name), &reply, exception))
        return false;
    return cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(reply.get(), "value"));
}

void liveNames(JSContextRef context, JSObjectRef object, JSPropertyNameAccumulatorRef names) {
    Json reply;
    JSValueRef exception = nullptr;
    if (!liveAnswer(context, liveRequest(object, "liveNames", nullptr), &reply, &exception)) return;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(reply.get(), "value")) {
        if (!cJSON_IsString(item)) continue;
        JSStringRef n = JSStringCreateWithUTF8CString(item->valuestring);
        JSPropertyNameAccumulatorAddName(names, n);
        JSStringRelease(n);
    }
}

gboolean sendLiveReleases(gpointer) {
    s_liveReleaseIdle = 0;
    std::vector<LiveData> releases;
    releases.swap(s_liveReleases);
    for (const LiveData& r : releases) {
        auto page = s_pages.find(r.page);
        if (page == s_pages.end() || page->second.generation != r.generation) continue;
        auto received = page->second.live.find(r.id);
        if (received == page->second.live.end() || received->second.standIns > 0) continue;
        if (s_chrome && s_chrome->alive()) {
            Json event(cJSON_CreateObject());
            cJSON_AddStringToObject(event.get(), "op", "liveRelease");
            cJSON_AddNumberToObject(event.get(), "page", static_cast<double>(r.page));
            cJSON_AddNumberToObject(event.get(), "object", r.id);
            cJSON_AddNumberToObject(event.get(), "count", received->second.count);
            s_chrome->send(event.get());
        }
        page->second.live.erase(received);
    }
    return G_SOURCE_REMOVE;
}

// Runs while the script machine collects garbage: the release is sent from the main loop.
void finalizeLive(JSObjectRef object) {
    auto* data = static_cast<LiveData*>(JSObjectGetPrivate(object));
    auto page = data ? s_pages.find(data->page) : s_pages.end();
    if (page != s_pages.end() && page->second.generation == data->generation) {
        auto received = page->second.live.find(data->id);
        if (received != page->second.live.end() && --received->second.standIns == 0) {
            s_liveReleases.push_back(*data);
            if (!s_liveReleaseIdle) s_liveReleaseIdle = g_idle_add(sendLiveReleases, nullptr);
        }
    }
    delete data;
}

JSValueRef liveObject(JSContextRef context, guint64 pageId, int id) {
    if (!s_liveClass) {
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "LiveObject";
        definition.getProperty = liveGet;
        definition.setProperty = liveSet;
        definition.deleteProperty = liveDelete;
        definition.getPropertyNames = liveNames;
        definition.finalize = finalizeLive;
        s_liveClass = JSClassCreate(&definition);
    }
    PageScript& page = s_pages[pageId];
    ReceivedLive& received = page.live[id];
    ++received.standIns;
    ++received.count;
    return JSObjectMake(context, s_liveClass, new LiveData{pageId, id, page.generation});
}

void setGlobal(JSContextRef context, const char* name, JSValueRef value) {
    pagechan::setPropertyOf(context, JSContextGetGlobalObject(context), name, value);
}

void installBridge(JSContextRef context, guint64 pageId, const cJSON* reply) {
    const cJSON* globals = cJSON_GetObjectItemCaseSensitive(reply, "globals");
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, globals) {
        if (item->string)
            setGlobal(
                context, item->string,
                pagechan::valueFromJson(context, item, nullptr, liveObjectsOf(context, pageId)));
    }
    const cJSON* names = cJSON_GetObjectItemCaseSensitive(reply, "bridge");
    if (!cJSON_IsArray(names)) return;
    JSObjectRef bridge = JSObjectMake(context, nullptr, nullptr);
    cJSON_ArrayForEach(item, names) {
        if (!cJSON_IsString(item)) continue;
        auto* data = new MethodData{pageId, item->valuestring};
        JSObjectRef method = JSObjectMake(context, methodClass(), data);
        JSStringRef n = JSStringCreateWithUTF8CString(item->valuestring);
        JSObjectSetProperty(context, bridge, n, method, kJSPropertyAttributeReadOnly, nullptr);
        JSStringRelease(n);
    }
    setGlobal(context, "nativeBridge", bridge);
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
JSGlobalContextRef mainContext(WebKitWebPage* page) {
    WebKitFrame* frame = webkit_web_page_get_main_frame(page);
    return frame ? webkit_frame_get_javascript_context_for_script_world(
                       frame, webkit_script_world_get_default())
                 : nullptr;
}
G_GNUC_END_IGNORE_DEPRECATIONS

// The hosting process learns which page this is and what address it committed from the page
// host: the number goes to the view over the engine's connection and to the hosting process
// with the request, which it matches.
void windowObjectCleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    if (!webkit_frame_is_main_frame(frame) || !s_chrome || !s_chrome->alive()) return;
    guint64 pageId = webkit_web_page_get_id(page);
    PageScript& script = s_pages[pageId];
    forgetPage(script);
    std::string number = pagechan::randomHex128();
    if (number.empty()) return;
    script.context = JSGlobalContextRetain(mainContext(page));
    webkit_web_page_send_message_to_view(
        page, webkit_user_message_new("qz-cleared", g_variant_new_string(number.c_str())), nullptr,
        nullptr, nullptr);
    Json request(cJSON_CreateObject());
    cJSON_AddStringToObject(request.get(), "op", "cleared");
    cJSON_AddNumberToObject(request.get(), "page", static_cast<double>(pageId));
    cJSON_AddStringToObject(request.get(), "number", number.c_str());
    JSGlobalContextRef context = script.context;
    Json reply = s_chrome->call(std::move(request));
    // The page may have gone, or been cleared again, while the call waited.
    auto found = s_pages.find(pageId);
    if (reply && found != s_pages.end() && found->second.context == context) {
        found->second.network =
            cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(reply.get(), "network"));
        installBridge(context, pageId, reply.get());
    }
}

// What a system page may load: a file: address whose decoded path is its own real path (the
// view's content filter keeps it below the view's folder) or a data:, blob: or about: document
// the page made itself. Nothing else leaves the web process.
bool ownAddress(const char* uri) {
    if (!uri) return false;
    for (const char* scheme : {"data:", "blob:", "about:"})
        if (g_ascii_strncasecmp(uri, scheme, strlen(scheme)) == 0) return true;
    return pageaddr::isBelow("/", uri);
}

// Every request of a page (its frames' and workers' subresources of every kind, fetch, XHR,
// redirects) comes here first: a system page's request for anything else is cancelled.
gboolean sendRequest(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
    auto found = s_pages.find(webkit_web_page_get_id(page));
    if (found != s_pages.end() && found->second.network) return FALSE;
    return ownAddress(webkit_uri_request_get_uri(request)) ? FALSE : TRUE;
}

void pageDestroyed(gpointer data, GObject*) {
    auto pageId = static_cast<guint64>(GPOINTER_TO_SIZE(data));
    auto found = s_pages.find(pageId);
    if (found == s_pages.end()) return;
    forgetPage(found->second);
    s_pages.erase(found);
}

void pageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    guint64 id = webkit_web_page_get_id(page);
    g_object_weak_ref(G_OBJECT(page), pageDestroyed, GSIZE_TO_POINTER(static_cast<gsize>(id)));
    g_signal_connect(page, "send-request", G_CALLBACK(sendRequest), nullptr);
}

// The reply to a call into the page: its value or its exception.
Json outcome(JSContextRef context, JSValueRef value, JSValueRef exception, guint64 pageId) {
    Json reply(cJSON_CreateObject());
    auto toId = [pageId](JSObjectRef f) { return functionId(pageId, f); };
    if (exception) {
        cJSON_AddItemToObject(reply.get(), "exception",
                              pagechan::valueToJson(context, exception, toId).release());
        cJSON_AddStringToObject(reply.get(), "message",
                                pagechan::stringOf(context, exception).c_str());
    } else {
        cJSON_AddItemToObject(reply.get(), "value",
                              pagechan::valueToJson(context, value, toId).release());
    }
    return reply;
}

// The answer to a call of a function this page does not hold (its window object was cleared
// since, or the page is gone): the function never ran.
Json unreached(Json reply) {
    cJSON_AddTrueToObject(reply.get(), "unreached");
    return reply;
}

// Tells the hosting process, before the call runs, that the page began it: should its document
// go before it answers (this process ends, say), the page heard the call all the same.
void tellBegun(const cJSON* request) {
    const cJSON* call = cJSON_GetObjectItemCaseSensitive(request, "call");
    if (!cJSON_IsNumber(call) || !s_chrome) return;
    Json event(cJSON_CreateObject());
    cJSON_AddStringToObject(event.get(), "op", "began");
    cJSON_AddNumberToObject(event.get(), "call", call->valuedouble);
    s_chrome->send(event.get());
}

Json invokeFunction(JSContextRef context, guint64 pageId, const cJSON* request) {
    PageScript& page = s_pages[pageId];
    auto held = page.functions.find(pagechan::intField(request, "fn", -1));
    if (held == page.functions.end())
        return unreached(outcome(context, nullptr,
                                 pagechan::makeError(context, "no such page function"), pageId));
    tellBegun(request);
    auto arguments = pagechan::argumentsFromJson(
        context, cJSON_GetObjectItemCaseSensitive(request, "args"), nullptr);
    JSValueRef exception = nullptr;
    JSObjectRef function = JSValueToObject(context, held->second.function, nullptr);
    JSValueRef value = JSObjectCallAsFunction(context, function, nullptr, arguments.size(),
                                              arguments.data(), &exception);
    return outcome(context, value, exception, pageId);
}

Json callPage(JSContextRef context, guint64 pageId, const cJSON* request) {
    JSValueRef exception = nullptr;
    JSValueRef value = pagechan::callAtPath(context, pagechan::textField(request, "path"),
                                            pagechan::textField(request, "text"), &exception);
    if (!exception && cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(request, "stringify"))) {
        JSStringRef text = JSValueCreateJSONString(context, value, 0, &exception);
        value = text ? JSValueMakeString(context, text) : JSValueMakeUndefined(context);
        if (text) JSStringRelease(text);
    }
    return outcome(context, value, exception, pageId);
}

// Calls object[name](arguments); null when it is no function or raised.
JSValueRef callMember(JSContextRef context, JSObjectRef object, const char* name, size_t count,
                      const JSValueRef arguments[]) {
    JSValueRef function = pagechan::propertyOf(context, object, name);
    JSObjectRef callable =
        JSValueIsObject(context, function) ? JSValueToObject(context, function, nullptr) : nullptr;
    if (!callable || !JSObjectIsFunction(context, callable)) return nullptr;
    JSValueRef exception = nullptr;
    JSValueRef result =
        JSObjectCallAsFunction(context, callable, object, count, arguments, &exception);
    return exception ? nullptr : result;
}

JSValueRef textValue(JSContextRef context, const char* text) {
    JSStringRef t = JSStringCreateWithUTF8CString(text ? text : "");
    JSValueRef value = JSValueMakeString(context, t);
    JSStringRelease(t);
    return value;
}

// Makes a DOM event of the interface, initialises it and dispatches it on the window.
Json dispatchEvent(JSContextRef context, const cJSON* request) {
    JSObjectRef window = JSContextGetGlobalObject(context);
    JSValueRef document = pagechan::propertyOf(context, window, "document");
    JSValueRef iface = textValue(context, pagechan::textField(request, "interface"));
    JSValueRef event = JSValueIsObject(context, document)
                           ? callMember(context, JSValueToObject(context, document, nullptr),
                                        "createEvent", 1, &iface)
                           : nullptr;
    bool sent = false;
    if (event && JSValueIsObject(context, event)) {
        const JSValueRef init[] = {
            textValue(context, pagechan::textField(request, "type")),
            JSValueMakeBoolean(context, cJSON_IsTrue(cJSON_GetObjectItem(request, "canBubble"))),
            JSValueMakeBoolean(context, cJSON_IsTrue(cJSON_GetObjectItem(request, "cancelable")))};
        sent =
            callMember(context, JSValueToObject(context, event, nullptr), "initEvent", 3, init) &&
            callMember(context, window, "dispatchEvent", 1, &event);
    }
    Json reply(cJSON_CreateObject());
    cJSON_AddBoolToObject(reply.get(), "sent", sent);
    return reply;
}

// The state of the page's current history entry, serialised as JSON text (null when it has
// none); a state that cannot be serialised (a cycle, say) gives the exception instead.
Json historyState(JSContextRef context, guint64 pageId) {
    Json reply(cJSON_CreateObject());
    JSValueRef history =
        pagechan::propertyOf(context, JSContextGetGlobalObject(context), "history");
    JSValueRef state =
        JSValueIsObject(context, history)
            ? pagechan::propertyOf(context, JSValueToObject(context, history, nullptr), "state")
            : nullptr;
    JSValueRef exception = nullptr;
    JSStringRef text = state ? JSValueCreateJSONString(context, state, 0, &exception) : nullptr;
    if (exception) return outcome(context, nullptr, exception, pageId);
    if (text) {
        cJSON_AddStringToObject(
            reply.get(), "value",
            pagechan::stringOf(context, JSValueMakeString(context, text)).c_str());
        JSStringRelease(text);
    } else {
        cJSON_AddNullToObject(reply.get(), "value");
    }
    return reply;
}

Json serveChrome(pagechan::Peer&, const cJSON* request) {
    guint64 pageId = static_cast<guint64>(pagechan::intField(request, "page"));
    auto found = s_pages.find(pageId);
    JSContextRef context = found != s_pages.end() ? found->second.context : nullptr;
    const char* op = pagechan::textField(request, "op");
    Json none(cJSON_CreateObject());
    if (!context || !op) {
        cJSON_AddStringToObject(none.get(), "message", "no such page");
        cJSON_AddNullToObject(none.get(), "exception");
        return unreached(std::move(none));
    }
    if (g_strcmp0(op, "invoke") == 0) return invokeFunction(context, pageId, request);
    if (g_strcmp0(op, "callPage") == 0) return callPage(context, pageId, request);
    if (g_strcmp0(op, "dispatchEvent") == 0) return dispatchEvent(context, request);
    if (g_strcmp0(op, "historyState") == 0) return historyState(context, pageId);
    const char* name = pagechan::textField(request, "name");
    if (g_strcmp0(op, "setGlobal") == 0 && name) {
        auto attributes = static_cast<JSPropertyAttributes>(
            pagechan::intField(request, "attributes") &
            (kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontEnum |
             kJSPropertyAttributeDontDelete));
        pagechan::defineGlobal(
            context, name,
            pagechan::valueFromJson(context, cJSON_GetObjectItemCaseSensitive(request, "value"),
                                    nullptr),
            attributes);
    } else if (g_strcmp0(op, "getGlobal") == 0 && name) {
        JSStringRef n = JSStringCreateWithUTF8CString(name);
        JSValueRef value =
            JSObjectGetProperty(context, JSContextGetGlobalObject(context), n, nullptr);
        JSStringRelease(n);
        return outcome(context, value, nullptr, pageId);
    }
    return none;
}

gboolean chromeReadable(gint, GIOCondition, gpointer) {
    if (!s_chrome) return G_SOURCE_REMOVE;
    s_chrome->readAvailable();
    return s_chrome->alive() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

int connectTo(const char* path) {
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (!path || strlen(path) >= sizeof address.sun_path) return -1;
    strcpy(address.sun_path, path);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* userData) {
    // Pages are held to their own files even when the hosting process cannot be reached.
    g_signal_connect(extension, "page-created", G_CALLBACK(pageCreated), nullptr);
    const gchar* path = nullptr;
    const gchar* token = nullptr;
    if (!userData || !g_variant_is_of_type(const_cast<GVariant*>(userData), G_VARIANT_TYPE("(ss)")))
        return;
    g_variant_get(const_cast<GVariant*>(userData), "(&s&s)", &path, &token);
    int fd = connectTo(path);
    if (fd < 0) {
        g_warning("page extension: cannot reach the hosting process");
        return;
    }
    s_chrome = new pagechan::Peer(fd);
    s_chrome->setRequestHandler(serveChrome);
    s_chrome->setEventHandler([](pagechan::Peer&, Json event) {
        if (g_strcmp0(pagechan::textField(event.get(), "op"), "release") == 0)
            releaseFunction(event.get());
    });
    Json hello(cJSON_CreateObject());
    cJSON_AddStringToObject(hello.get(), "op", "hello");
    cJSON_AddStringToObject(hello.get(), "token", token);
    s_chrome->send(hello.get());
    g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), chromeReadable,
                  nullptr);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(windowObjectCleared), nullptr);
}
