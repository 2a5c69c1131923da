// SoupProxyUriResolverTirro: proxy URIs from the connection utility library's properties.
#include "webappnet/ProxyResolver.h"

#include <conutils.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "webapputil/QwaLog.h"

// Provides libsoup with a GObject type that is both a session feature and a proxy resolver, and
// that gives the same answer whatever the target URI is. The synchronous function does the whole
// lookup; the asynchronous one runs it straight away and queues only the callback. Instances hold
// no settings, so the library is asked anew for each resolution and a change shows in the next
// one. The type does not set the library up itself. The resolver interface is deprecated in
// libsoup, hence the suppressed warnings.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace {

struct ResolverInstance {
    // GObject casts instance pointers to the parent type, so the parent must stay the first
    // member.
    GObject parent;
};

struct ResolverClass {
    GObjectClass parentClass;
};

gpointer resolverParentClass = nullptr;

// Serves as both the property key prefix and the scheme of the proxy URI, so an https target also
// gets an http proxy.
constexpr const char* kProxyScheme = "http";

// SOUP_STATUS_OK with a null URI means connect directly; with a URI, the caller owns it and must
// free it. Failures after the argument check leave the output null.
guint resolveSync(SoupProxyURIResolver*, SoupURI*, GCancellable*, SoupURI** proxyUri) {
    if (proxyUri == nullptr) {
        QWA_LOG_W("connection_utils_failure", "No output proxy URI argument provided.");
        return SOUP_STATUS_CANT_RESOLVE_PROXY;
    }
    *proxyUri = nullptr;
    GHashTable* properties = nullptr;
    if (ConUseQuorinNetworkProxy(&properties) == 0) return SOUP_STATUS_OK;
    if (properties == nullptr) {
        QWA_LOG_E("connection_utils_failure", "Connection utils did not return proxy information.");
        return SOUP_STATUS_CANT_RESOLVE_PROXY;
    }
    // Frees the table on each return below. The host and port strings are looked up inside it, so
    // it must live until they have been formatted.
    std::unique_ptr<GHashTable, decltype(&g_hash_table_destroy)> held(properties,
                                                                      &g_hash_table_destroy);
    std::string hostKey = std::string(kProxyScheme) + ".host";
    std::string portKey = std::string(kProxyScheme) + ".port";
    auto* host = static_cast<const char*>(g_hash_table_lookup(properties, hostKey.c_str()));
    if (host == nullptr) {
        QWA_LOG_E("qwa_error_missing_proxy_data",
                  "could not find host in the data connectivity utils returned.");
        return SOUP_STATUS_CANT_RESOLVE_PROXY;
    }
    auto* port = static_cast<const char*>(g_hash_table_lookup(properties, portKey.c_str()));
    // A missing port is an error rather than a reason to assume a default.
    if (port == nullptr) {
        QWA_LOG_E("qwa_error_missing_proxy_data",
                  "could not find port in the data connectivity utils returned.");
        return SOUP_STATUS_CANT_RESOLVE_PROXY;
    }
    gchar* text = g_strdup_printf("%s://%s:%s", kProxyScheme, host, port);
    if (text == nullptr) {
        QWA_LOG_E("qwa_error_outofmemory", "asprintf failure.");
        return SOUP_STATUS_CANT_RESOLVE_PROXY;
    }
    *proxyUri = soup_uri_new(text);
    if (*proxyUri == nullptr) {
        QWA_LOG_E("qwa_error_bad_proxy_data", "proxyUri=%s soup_uri_new returned NULL", text);
        g_free(text);
        return SOUP_STATUS_CANT_RESOLVE_PROXY;
    }
    g_free(text);
    // FALSE asks for the whole URI instead of just its path and query.
    char* shown = soup_uri_to_string(*proxyUri, FALSE);
    QWA_LOG_D("get_proxy_uri_sync",
              "SoupProxyUriResolverTirro.get_proxy_uri_sync - proxyUri=%s - get_proxy_uri_sync "
              "will use proxy",
              shown);
    g_free(shown);
    return SOUP_STATUS_OK;
}

// Carries one finished lookup to the main loop. It owns a reference to the resolver and the proxy
// URI, while callback and userData are only borrowed.
struct AsyncResolution {
    SoupProxyURIResolver* resolver;
    SoupProxyURIResolverCallback callback;
    gpointer userData;
    guint status;
    SoupURI* proxyUri;
};

gboolean completeResolution(gpointer data) {
    auto* resolution = static_cast<AsyncResolution*>(data);
    // The callback runs before anything is released. The URI is freed right after it, so a
    // callback that needs it longer must copy it.
    if (resolution->callback != nullptr)
        resolution->callback(resolution->resolver, resolution->status, resolution->proxyUri,
                             resolution->userData);
    g_object_unref(resolution->resolver);
    if (resolution->proxyUri != nullptr) soup_uri_free(resolution->proxyUri);
    g_free(resolution);
    return G_SOURCE_REMOVE;
}

// The lookup blocks the calling thread; only the delivery is deferred to the given context, with
// null meaning the default one. Failures also arrive through the callback, as a status.
void resolveAsync(SoupProxyURIResolver* resolver, SoupURI* uri, GMainContext* context,
                  GCancellable* cancellable, SoupProxyURIResolverCallback callback,
                  gpointer userData) {
    auto* resolution = g_new0(AsyncResolution, 1);
    // The reference keeps the resolver alive if its owner drops it before the callback has run.
    resolution->resolver = static_cast<SoupProxyURIResolver*>(g_object_ref(resolver));
    resolution->callback = callback;
    resolution->userData = userData;
    resolution->status = resolveSync(resolver, uri, cancellable, &resolution->proxyUri);
    soup_add_completion(context, completeResolution, resolution);
}

void resolverInterfaceInit(gpointer iface, gpointer) {
    auto* resolverInterface = static_cast<SoupProxyURIResolverInterface*>(iface);
    resolverInterface->get_proxy_uri_async = resolveAsync;
    resolverInterface->get_proxy_uri_sync = resolveSync;
}

// Overrides nothing, so the session feature interface keeps libsoup's defaults.
void featureInterfaceInit(gpointer, gpointer) {}

void resolverClassInit(gpointer klass, gpointer) {
    resolverParentClass = g_type_class_peek_parent(klass);
}

void resolverInstanceInit(GTypeInstance*, gpointer) {}

}  // namespace

extern "C" {

GQuark soup_proxy_uri_resolver_tirro_error(void) {
    return g_quark_from_static_string("soup-proxy-uri-resolver-tirro-error-quark");
}

GType soup_proxy_uri_resolver_tirro_get_type(void) {
    static gsize type = 0;
    // One thread registers the type while others wait. Both interfaces are added before the type
    // is published, so no caller can create an instance that lacks one.
    if (g_once_init_enter(&type)) {
        GType made = g_type_register_static_simple(
            G_TYPE_OBJECT, g_intern_static_string("SoupProxyUriResolverTirro"),
            sizeof(ResolverClass), resolverClassInit, sizeof(ResolverInstance),
            resolverInstanceInit, static_cast<GTypeFlags>(0));
        const GInterfaceInfo feature = {featureInterfaceInit, nullptr, nullptr};
        g_type_add_interface_static(made, SOUP_TYPE_SESSION_FEATURE, &feature);
        const GInterfaceInfo resolver = {resolverInterfaceInit, nullptr, nullptr};
        g_type_add_interface_static(made, SOUP_TYPE_PROXY_URI_RESOLVER, &resolver);
        g_once_init_leave(&type, made);
    }
    return static_cast<GType>(type);
}

// The caller owns the returned reference. A null error pointer is accepted, as g_set_error ignores
// it.
GObject* soup_proxy_uri_resolver_tirro_new(GError** error) {
    GObject* made =
        static_cast<GObject*>(g_object_new(soup_proxy_uri_resolver_tirro_get_type(), nullptr));
    if (made == nullptr)
        g_set_error(error, soup_proxy_uri_resolver_tirro_error(), -102,
                    "g_object_new returned NULL");
    return made;
}
}

G_GNUC_END_IGNORE_DEPRECATIONS
