// Interface properties kept by the connection manager, and the proxies derived from them.
#include <plog.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "conutils.h"
#include "conutils_internal.h"

namespace {

constexpr const char* kInterfaceProperty = "interfaceProperties";
constexpr const char* kWifiProxyKeys[] = {"os_proxy_host", "os_proxy_port",
                                          "os_proxy_excluded_hosts", "wrs_proxy_host",
                                          "wrs_proxy_port"};

void propertyError(const char* text) {
    plog_error("conutils:INTERFACE_PROP_ERR: error=%s:", text);
}

// The name of the active interface as a new string, or null when none is active.
char* activeInterfaceNameCopy() {
    if (ConActiveInterface() == 0) {
        plog_info("conutils:INTERFACE_PROPERTIES::No active interface");
        return nullptr;
    }
    conutils_detail::lockInterface();
    int active = *conutils_detail::activeInterfaceCell();
    char* name = strdup(active == 1 ? "wan" : active == 2 ? "wifi" : "none");
    conutils_detail::unlockInterface();
    if (!name) plog_error("conutils:INTERFACE_PROPERTIES::Could not malloc interface string");
    return name;
}

// A request array whose hash 0 names the interface; null after logging the failure.
SipcHasharrayHandleStruct* interfaceRequest(const char* name) {
    SipcHasharrayHandleStruct* request = SipcHasharrayNew(conutils_detail::handle());
    if (!request) {
        plog_error("conutils:INTERFACE_PROPERTIES::could not create hasharray");
        return nullptr;
    }
    int index = 0;
    if (SipcHasharrayAddHash(request, &index) != sipcErrNone) {
        propertyError("could not allocate index 0 of hasharray");
    } else if (SipcHasharrayPutString(request, 0, "name", name) != sipcErrNone) {
        propertyError("could not put the interfaceName in index 0 of  hasharray");
    } else {
        return request;
    }
    SipcHasharrayDestroy(request);
    return nullptr;
}

void copyHash0(SipcHasharrayHandleStruct* reply, GHashTable* table) {
    int count = 0;
    if (SipcHasharrayKeys(reply, 0, nullptr, &count) != sipcErrNone || count < 1) {
        plog_debug(0,
                   "conutils:INTERFACE_PROPERTIES::could not verify the count of the retrieved "
                   "properties hasharray");
        return;
    }
    std::vector<const char*> keys(static_cast<size_t>(count));
    SipcStatus st = SipcHasharrayKeys(reply, 0, keys.data(), &count);
    if (st != sipcErrNone) {
        plog_debug(0,
                   "conutils:readHashtable:error=%d:could not retrieve the keys of the properties "
                   "hasharray",
                   static_cast<int>(st));
        return;
    }
    for (int i = 0; i < count; ++i) {
        const char* value = nullptr;
        st = SipcHasharrayGetString(reply, 0, keys[i], &value);
        if (st != sipcErrNone || !value) {
            plog_debug(0,
                       "conutils:readHashtable:error=%d:could not retrieve a property in the "
                       "hasharray",
                       static_cast<int>(st));
            continue;
        }
        g_hash_table_insert(table, strdup(keys[i]), strdup(value));
    }
}

void copyWifiProxies(SipcHasharrayHandleStruct* reply, GHashTable* table) {
    for (const char* key : kWifiProxyKeys) {
        const char* value = nullptr;
        SipcStatus st = SipcHasharrayGetString(reply, 1, key, &value);
        if (st != sipcErrNone || !value) {
            plog_debug(0, "conutils:readHashtable:error=%d key=%s:Cannot get interface properties",
                       static_cast<int>(st), key);
            continue;
        }
        g_hash_table_insert(table, strdup(key), strdup(value));
    }
}

// The properties of the active interface and its name; both null when there are none.
GHashTable* activeProperties(char** name) {
    *name = nullptr;
    return ConGetInterfaceProperties(name);
}

char* nonEmptyCopy(GHashTable* table, const char* key) {
    auto* value = key ? static_cast<const char*>(g_hash_table_lookup(table, key)) : nullptr;
    return value && *value ? strdup(value) : nullptr;
}

}  // namespace

extern "C" {

GHashTable* ConGetInterfaceProperties(char** interfaceName) {
    if (!interfaceName) {
        plog_error("conutils:INTERFACE_PROPERTIES::Invalid input");
        return nullptr;
    }
    if (!*interfaceName && !(*interfaceName = activeInterfaceNameCopy())) return nullptr;
    const char* name = *interfaceName;
    plog_debug(0, "conutils:INTERFACE:interface=%s:Getting interface properties", name);
    SipcHasharrayHandleStruct* request = interfaceRequest(name);
    if (!request) return nullptr;
    SipcHasharrayHandleStruct* reply = nullptr;
    SipcStatus st =
        SipcAccessHasharrayProperty(conutils_detail::handle(), conutils_detail::kCmdService,
                                    kInterfaceProperty, request, &reply);
    const char* failure = nullptr;
    if (st != sipcErrNone || !reply)
        failure = "could not retrieve the hasharrayproperty";
    else if (SipcHasharrayGetHashCount(reply) < 1)
        failure = "could not retrieve hash array count";
    if (failure) {
        propertyError(failure);
        SipcHasharrayDestroy(request);
        if (reply) SipcHasharrayDestroy(reply);
        return nullptr;
    }
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, free, free);
    copyHash0(reply, table);
    if (strcmp(name, "wifi") == 0) copyWifiProxies(reply, table);
    SipcHasharrayDestroy(request);
    SipcHasharrayDestroy(reply);
    return table;
}

void iterator(gpointer key, gpointer value, gpointer hasharray) {
    SipcStatus st =
        SipcHasharrayPutString(static_cast<SipcHasharrayHandleStruct*>(hasharray), 1,
                               static_cast<const char*>(key), static_cast<const char*>(value));
    if (st != sipcErrNone)
        plog_error(
            "conutils:INTERFACE_PROPERTIES_ITERATOR:errorCode=%d:Error putting string in hasharray",
            static_cast<int>(st));
}

int ConSetInterfaceProperties(GHashTable* properties, const char* interfaceName) {
    if (!properties || g_hash_table_size(properties) == 0) {
        propertyError("no properties");
        return 0;
    }
    if (!interfaceName || !*interfaceName) {
        propertyError("no interfaceName");
        return 0;
    }
    SipcHasharrayHandleStruct* request = interfaceRequest(interfaceName);
    if (!request) return 0;
    int index = 0;
    int count = 0;
    const char* failure = nullptr;
    SipcHasharrayHandleStruct* reply = nullptr;
    if (SipcHasharrayAddHash(request, &index) != sipcErrNone) {
        failure = "could not allocate index 1 of hasharray";
    } else {
        g_hash_table_foreach(properties, iterator, request);
        if (SipcHasharrayKeys(request, 1, nullptr, &count) != sipcErrNone ||
            static_cast<guint>(count) != g_hash_table_size(properties))
            failure = "could not insert all key/values in index 1 of  hasharray";
        else if (SipcAccessHasharrayProperty(conutils_detail::handle(),
                                             conutils_detail::kCmdService, kInterfaceProperty,
                                             request, &reply) != sipcErrNone)
            failure = "could not save the hasharrayproperty";
    }
    SipcHasharrayDestroy(request);
    if (reply) SipcHasharrayDestroy(reply);
    if (failure) {
        propertyError(failure);
        return 0;
    }
    return 1;
}

void isProxyValueSet(gpointer key, gpointer value, gpointer flag) {
    auto* k = static_cast<const char*>(key);
    auto* v = static_cast<const char*>(value);
    if (!k || !*k || !v || !*v) *static_cast<int*>(flag) = 0;
}

int ConUseQuorinNetworkProxy(GHashTable** out) {
    char* name = nullptr;
    GHashTable* table = activeProperties(&name);
    int result = 0;
    if (table && name && strcmp(name, "none") != 0) {
        result = 1;
        g_hash_table_foreach(table, isProxyValueSet, &result);
    }
    if (result == 1 && out) {
        *out = table;
    } else if (table) {
        g_hash_table_destroy(table);
    }
    free(name);
    return result;
}

ConNetworkProxy* ConGetNetworkProxy(int kind) {
    char* name = nullptr;
    GHashTable* table = activeProperties(&name);
    if (!table || !name || strcmp(name, "none") == 0) {
        if (!table)
            plog_error("conutils:GetNetworkProxy:proxyType=%d:Cannot find proxy table", kind);
        else
            plog_error("conutils:GetNetworkProxy:proxyType=%d:No connection found", kind);
        if (table) g_hash_table_destroy(table);
        free(name);
        return nullptr;
    }
    static const char* const kKeys[4][3] = {
        {"http.host", "http.port", "http.nonProxyHosts"},
        {"https.host", "https.port", "https.nonProxyHosts"},
        {"os_proxy_host", "os_proxy_port", "os_proxy_excluded_hosts"},
        {"wrs_proxy_host", "wrs_proxy_port", nullptr}};
    const char* const* keys = kind >= 0 && kind <= 3 ? kKeys[kind] : nullptr;
    if (!keys) plog_error("conutils:GetNetworkProxy:proxyType=%d:Invalid proxy type", kind);
    auto* proxy = static_cast<ConNetworkProxy*>(calloc(1, sizeof(ConNetworkProxy)));
    if (proxy) {
        proxy->host = keys ? nonEmptyCopy(table, keys[0]) : nullptr;
        proxy->port = keys ? nonEmptyCopy(table, keys[1]) : nullptr;
        proxy->excludedHosts = keys ? nonEmptyCopy(table, keys[2]) : nullptr;
        if (!proxy->host)
            plog_debug(0, "conutils:GetNetworkProxy:proxyType=%d:Could not find host", kind);
        if (!proxy->port)
            plog_debug(0, "conutils:GetNetworkProxy:proxyType=%d:Could not find port", kind);
        if (!proxy->excludedHosts)
            plog_debug(0, "conutils:GetNetworkProxy:proxyType=%d:Could not find nonProxyHosts",
                       kind);
    } else {
        plog_error("conutils:GetNetworkProxy:proxyType=%d:Malloc Failed", kind);
    }
    g_hash_table_destroy(table);
    free(name);
    return proxy;
}

}  // extern "C"
