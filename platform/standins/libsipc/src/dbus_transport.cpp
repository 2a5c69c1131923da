// Bus transport over GDBus: one connection per handle, the service as its well-known name,
// properties as method calls and events as signals whose sender is checked against the name.
#include <gio/gio.h>

#include <cstdlib>

#include "sipc_internal.h"

namespace sipc_internal {
namespace {

constexpr const char* kPath = "/com/vexo33/sipc";
constexpr const char* kInterface = "com.vexo33.sipc";
constexpr const char* kIntrospection =
    "<node><interface name='com.vexo33.sipc'>"
    "<method name='GetString'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='u' direction='out'/><arg type='s' direction='out'/></method>"
    "<method name='SetString'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='u' direction='out'/></method>"
    "<method name='GetInt'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='u' direction='out'/><arg type='i' direction='out'/></method>"
    "<method name='SetInt'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='i' direction='in'/><arg type='u' direction='out'/></method>"
    "<method name='AccessHasharray'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='b' direction='in'/><arg type='aa{sv}' direction='in'/>"
    "<arg type='u' direction='out'/><arg type='b' direction='out'/>"
    "<arg type='aa{sv}' direction='out'/></method>"
    "<signal name='Event'><arg type='s'/><arg type='av'/></signal>"
    "</interface></node>";
constexpr int kDefaultTimeoutMs = 10000;

GDBusInterfaceInfo* interfaceInfo() {
    static GDBusInterfaceInfo* info = [] {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
        GDBusInterfaceInfo* i = g_dbus_interface_info_ref(node->interfaces[0]);
        g_dbus_node_info_unref(node);
        return i;
    }();
    return info;
}

struct BusHandle {
    GDBusConnection* connection = nullptr;
    guint objectId = 0;
    int timeoutMs = kDefaultTimeoutMs;
    std::mutex ownersMutex;
    // service -> its owner's unique name, kept from the daemon's NameOwnerChanged signals
    // while events of the service are subscribed. Those signals arrive in order with the
    // events, so an event is judged by who owned the name when it was sent, even when a
    // short-lived sender has released the name since.
    std::map<std::string, std::string> owners;
    // service -> (NameOwnerChanged subscription, number of event subscriptions); touched on
    // the messaging thread only.
    std::map<std::string, std::pair<guint, int>> ownerWatches;
};

BusHandle* busOf(SipcHandleStruct* h) {
    return static_cast<BusHandle*>(h->transportData);
}

SipcStatus statusOf(const GError* error) {
    if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_TIMED_OUT) return sipcErrTimedOut;
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
            case G_DBUS_ERROR_SERVICE_UNKNOWN:
            case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
            case G_DBUS_ERROR_NO_REPLY:
                return sipcErrNoSuchSource;
            case G_DBUS_ERROR_TIMEOUT:
            case G_DBUS_ERROR_TIMED_OUT:
                return sipcErrTimedOut;
            case G_DBUS_ERROR_ACCESS_DENIED:
                return sipcErrAccessNotAllowed;
            case G_DBUS_ERROR_UNKNOWN_METHOD:
                return sipcErrOpNotSupported;
            default:
                break;
        }
    }
    if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CLOSED)
        return sipcErrInvalidHandle;
    return sipcErrInternal;
}

// A call to the bus daemon itself, which never calls back.
GVariant* callDaemon(GDBusConnection* c, const char* method, GVariant* params,
                     const char* replyType) {
    return g_dbus_connection_call_sync(
        c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method, params,
        G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
}

std::string nameOwner(GDBusConnection* c, const std::string& service) {
    GVariant* r = callDaemon(c, "GetNameOwner", g_variant_new("(s)", service.c_str()), "(s)");
    if (!r) return {};
    const char* owner = nullptr;
    g_variant_get(r, "(&s)", &owner);
    std::string out = owner;
    g_variant_unref(r);
    return out;
}

SipcStatus requestName(GDBusConnection* c, const std::string& name) {
    GError* error = nullptr;
    // Flag 4: do not queue; a second owner is refused.
    GVariant* r = g_dbus_connection_call_sync(
        c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", name.c_str(), 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
        nullptr, &error);
    if (!r) {
        SipcStatus st =
            error->code == G_DBUS_ERROR_ACCESS_DENIED ? sipcErrAccessNotAllowed : sipcErrInitDbus;
        g_error_free(error);
        return st;
    }
    guint32 reply = 0;
    g_variant_get(r, "(u)", &reply);
    g_variant_unref(r);
    return reply == 1 || reply == 4 ? sipcErrNone : sipcErrDupServiceName;
}

// Fills in who a request or event came from, asking the daemon only when a callback wants it.
void resolveSender(GDBusConnection* c, const std::string& sender, const std::string& claimed,
                   CallerInfo& info) {
    info.uid = static_cast<uid_t>(-1);
    GVariant* r =
        callDaemon(c, "GetConnectionUnixUser", g_variant_new("(s)", sender.c_str()), "(u)");
    if (r) {
        guint32 uid = 0;
        g_variant_get(r, "(u)", &uid);
        info.uid = uid;
        g_variant_unref(r);
    }
    info.hasService = !claimed.empty() && nameOwner(c, claimed) == sender;
    info.service = info.hasService ? claimed : std::string();
}

GVariant* toVariant(const SipcHasharrayHandleStruct* array) {
    GVariantBuilder outer;
    g_variant_builder_init(&outer, G_VARIANT_TYPE("aa{sv}"));
    if (array) {
        for (const Hash& hash : array->hashes) {
            g_variant_builder_open(&outer, G_VARIANT_TYPE("a{sv}"));
            for (const auto& [key, value] : hash) {
                GVariant* v = std::holds_alternative<int>(value)
                                  ? g_variant_new_int32(std::get<int>(value))
                                  : g_variant_new_string(std::get<std::string>(value).c_str());
                g_variant_builder_add(&outer, "{sv}", key.c_str(), v);
            }
            g_variant_builder_close(&outer);
        }
    }
    return g_variant_builder_end(&outer);
}

std::unique_ptr<SipcHasharrayHandleStruct> fromVariant(GVariant* v) {
    auto array = std::make_unique<SipcHasharrayHandleStruct>();
    GVariantIter outer;
    g_variant_iter_init(&outer, v);
    GVariantIter* inner = nullptr;
    while (g_variant_iter_next(&outer, "a{sv}", &inner)) {
        Hash& hash = array->hashes.emplace_back();
        const char* key = nullptr;
        GVariant* value = nullptr;
        while (g_variant_iter_next(inner, "{&sv}", &key, &value)) {
            if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT32))
                hash[key] = static_cast<int>(g_variant_get_int32(value));
            else if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
                hash[key] = std::string(g_variant_get_string(value, nullptr));
            g_variant_unref(value);
        }
        g_variant_iter_free(inner);
    }
    return array;
}

void onMethodCall(GDBusConnection* c, const gchar* sender, const gchar*, const gchar*,
                  const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                  gpointer data) {
    auto* h = static_cast<SipcHandleStruct*>(data);
    const char* claimed = nullptr;
    const char* property = nullptr;
    g_variant_get_child(params, 0, "&s", &claimed);
    g_variant_get_child(params, 1, "&s", &property);
    CallerInfo caller;
    caller.resolve = [c, s = std::string(sender ? sender : ""), cl = std::string(claimed)](
                         CallerInfo& info) { resolveSender(c, s, cl, info); };
    CallerScope scope(&caller);
    std::string name = method;
    GVariant* reply = nullptr;
    if (name == "GetString") {
        std::string value;
        SipcStatus st = serveGetString(h, property, value);
        reply = g_variant_new("(us)", st, st == sipcErrNone ? value.c_str() : "");
    } else if (name == "SetString") {
        const char* value = nullptr;
        g_variant_get_child(params, 2, "&s", &value);
        reply = g_variant_new("(u)", serveSetString(h, property, value));
    } else if (name == "GetInt") {
        int value = 0;
        SipcStatus st = serveGetInt(h, property, value);
        reply = g_variant_new("(ui)", st, value);
    } else if (name == "SetInt") {
        gint32 value = 0;
        g_variant_get_child(params, 2, "i", &value);
        reply = g_variant_new("(u)", serveSetInt(h, property, value));
    } else {
        gboolean hasInput = FALSE;
        g_variant_get_child(params, 2, "b", &hasInput);
        std::unique_ptr<SipcHasharrayHandleStruct> input;
        if (hasInput) {
            GVariant* arr = g_variant_get_child_value(params, 3);
            input = fromVariant(arr);
            g_variant_unref(arr);
        }
        std::unique_ptr<SipcHasharrayHandleStruct> output;
        SipcStatus st = serveHasharray(h, property, input.get(), output);
        reply = g_variant_new("(ub@aa{sv})", st, output != nullptr, toVariant(output.get()));
    }
    g_dbus_method_invocation_return_value(invocation, reply);
}

const GDBusInterfaceVTable kVTable = {onMethodCall, nullptr, nullptr, {}};

struct PendingCall {
    GVariant* result = nullptr;
    GError* error = nullptr;
    bool done = false;
};

void onCallDone(GObject* source, GAsyncResult* res, gpointer data) {
    auto* p = static_cast<PendingCall*>(data);
    p->result = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &p->error);
    p->done = true;
}

// Calls a method of another service. On the messaging thread (inside a callback) the thread
// keeps answering requests while it waits, so two services may call each other.
GVariant* callService(SipcHandleStruct* h, const std::string& service, const char* method,
                      GVariant* params, const char* replyType, SipcStatus& st) {
    BusHandle* bh = busOf(h);
    PendingCall call;
    if (onMessagingThread()) {
        g_dbus_connection_call(bh->connection, service.c_str(), kPath, kInterface, method, params,
                               G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                               bh->timeoutMs, nullptr, onCallDone, &call);
        while (!call.done) g_main_context_iteration(messagingContext(), TRUE);
    } else {
        call.result = g_dbus_connection_call_sync(
            bh->connection, service.c_str(), kPath, kInterface, method, params,
            G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NO_AUTO_START, bh->timeoutMs, nullptr,
            &call.error);
    }
    if (!call.result) {
        st = statusOf(call.error);
        g_error_free(call.error);
        return nullptr;
    }
    guint32 status = 0;
    g_variant_get_child(call.result, 0, "u", &status);
    st = status;
    return call.result;
}

const char* callerName(SipcHandleStruct* h) {
    return h->name.c_str();
}

struct SignalContext {
    SipcHandleStruct* handle;
    BusHandle* bus;
    Subscription sub;
};

bool verifiedSender(BusHandle* bh, const std::string& service, const char* sender) {
    if (!sender) return false;
    {
        std::lock_guard lock(bh->ownersMutex);
        auto it = bh->owners.find(service);
        if (it != bh->owners.end()) return it->second == sender;
    }
    return nameOwner(bh->connection, service) == sender;
}

void onOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                    GVariant* params, gpointer data) {
    if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(sss)"))) return;
    auto* bh = static_cast<BusHandle*>(data);
    const char *name = nullptr, *previous = nullptr, *current = nullptr;
    g_variant_get(params, "(&s&s&s)", &name, &previous, &current);
    std::lock_guard lock(bh->ownersMutex);
    auto it = bh->owners.find(name);
    if (it != bh->owners.end()) it->second = current;
}

// Starts following who owns `service` (on the messaging thread), once per service.
void watchOwner(BusHandle* bh, const std::string& service) {
    auto& watch = bh->ownerWatches[service];
    if (watch.second++ > 0) return;
    watch.first = g_dbus_connection_signal_subscribe(
        bh->connection, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
        "/org/freedesktop/DBus", service.c_str(), G_DBUS_SIGNAL_FLAGS_NONE, onOwnerChanged, bh,
        nullptr);
}

// Seeds the owner after the match rules are in place: changes the daemon sends from here on
// are applied in order after this answer.
void seedOwner(BusHandle* bh, const std::string& service) {
    std::string owner = nameOwner(bh->connection, service);
    std::lock_guard lock(bh->ownersMutex);
    bh->owners.emplace(service, owner);
}

void unwatchOwner(BusHandle* bh, const std::string& service) {
    auto it = bh->ownerWatches.find(service);
    if (it == bh->ownerWatches.end() || --it->second.second > 0) return;
    g_dbus_connection_signal_unsubscribe(bh->connection, it->second.first);
    bh->ownerWatches.erase(it);
    std::lock_guard lock(bh->ownersMutex);
    bh->owners.erase(service);
}

void onSignal(GDBusConnection* c, const gchar* sender, const gchar*, const gchar*, const gchar*,
              GVariant* params, gpointer data) {
    auto* ctx = static_cast<SignalContext*>(data);
    if (!ctx->sub.gate->isOpen()) return;
    if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(sav)"))) return;
    if (!verifiedSender(ctx->bus, ctx->sub.service, sender)) return;
    EventData event;
    const char* name = nullptr;
    GVariantIter* iter = nullptr;
    g_variant_get(params, "(&sav)", &name, &iter);
    event.name = name;
    event.source = ctx->sub.service;
    GVariant* v = nullptr;
    while (g_variant_iter_next(iter, "v", &v)) {
        if (g_variant_is_of_type(v, G_VARIANT_TYPE_INT32))
            event.params.emplace_back(static_cast<int>(g_variant_get_int32(v)));
        else if (g_variant_is_of_type(v, G_VARIANT_TYPE_STRING))
            event.params.emplace_back(std::string(g_variant_get_string(v, nullptr)));
        g_variant_unref(v);
    }
    g_variant_iter_free(iter);
    if (!eventMatches(ctx->sub, event)) return;
    CallerInfo caller;
    caller.resolve = [c, s = std::string(sender), src = event.source](CallerInfo& info) {
        resolveSender(c, s, src, info);
    };
    deliverEvent(ctx->handle, ctx->sub, event, &caller);
}

class BusTransport : public Transport {
  public:
    explicit BusTransport(std::string address) : address_(std::move(address)) {}

    SipcStatus open(SipcHandleStruct* h) override {
        GError* error = nullptr;
        GDBusConnection* c = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (!c) {
            g_error_free(error);
            return sipcErrInitDbus;
        }
        g_dbus_connection_set_exit_on_close(c, FALSE);
        if (!h->name.empty()) {
            SipcStatus st = requestName(c, h->name);
            if (st != sipcErrNone) {
                g_dbus_connection_close_sync(c, nullptr, nullptr);
                g_object_unref(c);
                return st;
            }
        }
        auto* bh = new BusHandle;
        bh->connection = c;
        if (const char* t = getenv("SIPC_TIMEOUT_MS")) {
            int ms = atoi(t);
            if (ms > 0) bh->timeoutMs = ms;
        }
        h->transportData = bh;
        runOnMessagingThread([&] {
            bh->objectId = g_dbus_connection_register_object(c, kPath, interfaceInfo(), &kVTable, h,
                                                             nullptr, nullptr);
        });
        return sipcErrNone;
    }

    SipcStatus requestAlias(SipcHandleStruct* h, const std::string& name) override {
        return requestName(busOf(h)->connection, name);
    }

    void close(SipcHandleStruct* h) override {
        BusHandle* bh = busOf(h);
        std::vector<Subscription> subs;
        {
            std::lock_guard lock(h->mutex);
            subs = h->subscriptions;
        }
        runOnMessagingThread([&] {
            if (bh->objectId) g_dbus_connection_unregister_object(bh->connection, bh->objectId);
            for (auto& sub : subs)
                g_dbus_connection_signal_unsubscribe(bh->connection, sub.transportId);
            for (auto& [service, watch] : bh->ownerWatches)
                g_dbus_connection_signal_unsubscribe(bh->connection, watch.first);
            bh->ownerWatches.clear();
        });
        g_dbus_connection_flush_sync(bh->connection, nullptr, nullptr);
        g_dbus_connection_close_sync(bh->connection, nullptr, nullptr);
        // Pending signal callbacks hold the handle; let them run out on the messaging thread.
        postToMessagingThread([bh] {
            g_object_unref(bh->connection);
            delete bh;
        });
        h->transportData = nullptr;
    }

    SipcStatus getString(SipcHandleStruct* h, const std::string& service,
                         const std::string& property, std::string& value) override {
        SipcStatus st;
        GVariant* r =
            callService(h, service, "GetString",
                        g_variant_new("(ss)", callerName(h), property.c_str()), "(us)", st);
        if (!r) return st;
        if (st == sipcErrNone) {
            const char* text = nullptr;
            g_variant_get_child(r, 1, "&s", &text);
            value = text;
        }
        g_variant_unref(r);
        return st;
    }

    SipcStatus setString(SipcHandleStruct* h, const std::string& service,
                         const std::string& property, const std::string& value) override {
        SipcStatus st;
        GVariant* r = callService(
            h, service, "SetString",
            g_variant_new("(sss)", callerName(h), property.c_str(), value.c_str()), "(u)", st);
        if (r) g_variant_unref(r);
        return st;
    }

    SipcStatus getInt(SipcHandleStruct* h, const std::string& service, const std::string& property,
                      int& value) override {
        SipcStatus st;
        GVariant* r =
            callService(h, service, "GetInt",
                        g_variant_new("(ss)", callerName(h), property.c_str()), "(ui)", st);
        if (!r) return st;
        if (st == sipcErrNone) {
            gint32 v = 0;
            g_variant_get_child(r, 1, "i", &v);
            value = v;
        }
        g_variant_unref(r);
        return st;
    }

    SipcStatus setInt(SipcHandleStruct* h, const std::string& service, const std::string& property,
                      int value) override {
        SipcStatus st;
        GVariant* r =
            callService(h, service, "SetInt",
                        g_variant_new("(ssi)", callerName(h), property.c_str(), value), "(u)", st);
        if (r) g_variant_unref(r);
        return st;
    }

    SipcStatus accessHasharray(SipcHandleStruct* h, const std::string& service,
                               const std::string& property, const SipcHasharrayHandleStruct* input,
                               std::unique_ptr<SipcHasharrayHandleStruct>& output) override {
        SipcStatus st;
        GVariant* r = callService(h, service, "AccessHasharray",
                                  g_variant_new("(ssb@aa{sv})", callerName(h), property.c_str(),
                                                input != nullptr, toVariant(input)),
                                  "(ubaa{sv})", st);
        if (!r) return st;
        gboolean hasOutput = FALSE;
        g_variant_get_child(r, 1, "b", &hasOutput);
        if (st == sipcErrNone && hasOutput) {
            GVariant* arr = g_variant_get_child_value(r, 2);
            output = fromVariant(arr);
            g_variant_unref(arr);
        }
        g_variant_unref(r);
        return st;
    }

    SipcStatus sendEvent(SipcHandleStruct* h, const EventData& event) override {
        GVariantBuilder params;
        g_variant_builder_init(&params, G_VARIANT_TYPE("av"));
        for (const Value& v : event.params) {
            GVariant* item = std::holds_alternative<int>(v)
                                 ? g_variant_new_int32(std::get<int>(v))
                                 : g_variant_new_string(std::get<std::string>(v).c_str());
            g_variant_builder_add(&params, "v", item);
        }
        GError* error = nullptr;
        gboolean ok = g_dbus_connection_emit_signal(
            busOf(h)->connection, nullptr, kPath, kInterface, "Event",
            g_variant_new("(sav)", event.name.c_str(), &params), &error);
        if (!ok) {
            SipcStatus st = statusOf(error);
            g_error_free(error);
            return st;
        }
        return sipcErrNone;
    }

    SipcStatus subscribe(SipcHandleStruct* h, Subscription& sub) override {
        BusHandle* bh = busOf(h);
        auto* ctx = new SignalContext{h, bh, sub};
        runOnMessagingThread([&] {
            watchOwner(bh, sub.service);
            sub.transportId = g_dbus_connection_signal_subscribe(
                bh->connection, sub.service.c_str(), kInterface, "Event", kPath,
                sub.event ? sub.event->c_str() : nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onSignal, ctx,
                [](gpointer p) { delete static_cast<SignalContext*>(p); });
            // A round trip makes the daemon apply the match rule before this call returns.
            GVariant* r = callDaemon(bh->connection, "GetId", nullptr, "(s)");
            if (r) g_variant_unref(r);
            seedOwner(bh, sub.service);
            if (!sub.transportId) unwatchOwner(bh, sub.service);
        });
        return sub.transportId ? sipcErrNone : sipcErrSubscriptFailed;
    }

    void unsubscribe(SipcHandleStruct* h, Subscription& sub) override {
        BusHandle* bh = busOf(h);
        runOnMessagingThread([&] {
            g_dbus_connection_signal_unsubscribe(bh->connection, sub.transportId);
            unwatchOwner(bh, sub.service);
        });
    }

  private:
    std::string address_;
};

}  // namespace

Transport* busTransport(const std::string& address) {
    static std::mutex mutex;
    static auto* transports = new std::map<std::string, BusTransport*>;
    std::lock_guard lock(mutex);
    auto it = transports->find(address);
    if (it != transports->end()) return it->second;
    auto* t = new BusTransport(address);
    (*transports)[address] = t;
    return t;
}

}  // namespace sipc_internal
