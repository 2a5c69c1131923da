// The process-wide cache of published property values, answered on the messaging thread.
#include <stdlib.h>
#include <string.h>

#include "ipclua.h"

extern "C" {
pthread_mutex_t s_mutex = PTHREAD_MUTEX_INITIALIZER;
GHashTable* s_intHash = nullptr;
GHashTable* s_strHash = nullptr;
}

namespace {

class Locked {
  public:
    Locked() : ok_(pthread_mutex_lock(&s_mutex) == 0) {}
    ~Locked() {
        if (ok_) pthread_mutex_unlock(&s_mutex);
    }
    bool ok() const { return ok_; }

  private:
    bool ok_;
};

}  // namespace

extern "C" char* prv_create_key(const char* service, const char* name) {
    return g_strconcat(service, "/", name, nullptr);
}

extern "C" gpointer prv_find(GHashTable* table, const char* service, const char* name) {
    char* key = prv_create_key(service, name);
    gpointer value = g_hash_table_lookup(table, key);
    g_free(key);
    return value;
}

extern "C" gboolean prv_starts_with(gpointer key, gpointer, gpointer service) {
    const char* k = static_cast<const char*>(key);
    size_t length = strlen(static_cast<const char*>(service));
    return strncmp(k, static_cast<const char*>(service), length) == 0 && k[length] == '/';
}

extern "C" SipcStatus lua_sipc_prop_cache_init(const char* service) {
    Locked lock;
    if (!lock.ok()) return sipcErrInternal;
    if (!s_intHash) {
        s_intHash = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
        s_strHash = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
        return sipcErrNone;
    }
    if (g_hash_table_find(s_intHash, prv_starts_with, const_cast<char*>(service)) ||
        g_hash_table_find(s_strHash, prv_starts_with, const_cast<char*>(service)))
        return sipcErrOpNotAllowed;
    return sipcErrNone;
}

extern "C" SipcStatus lua_sipc_prop_cache_clear(const char* service) {
    Locked lock;
    if (!lock.ok()) return sipcErrInternal;
    if (!s_intHash) return sipcErrOpNotAllowed;
    g_hash_table_foreach_remove(s_intHash, prv_starts_with, const_cast<char*>(service));
    g_hash_table_foreach_remove(s_strHash, prv_starts_with, const_cast<char*>(service));
    return sipcErrNone;
}

extern "C" SipcStatus lua_sipc_prop_cache_get_int(const char* service, const char* name, int* out) {
    Locked lock;
    if (!lock.ok()) return sipcErrInternal;
    if (!s_intHash) return sipcErrOpNotAllowed;
    auto* value = static_cast<int*>(prv_find(s_intHash, service, name));
    if (!value) return sipcErrNoSuchProp;
    *out = *value;
    return sipcErrNone;
}

extern "C" SipcStatus lua_sipc_prop_cache_set_int(const char* service, const char* name, int value,
                                                  int* old) {
    Locked lock;
    if (!lock.ok()) return sipcErrInternal;
    if (!s_intHash) return sipcErrOpNotAllowed;
    auto* previous = static_cast<int*>(prv_find(s_intHash, service, name));
    if (old) *old = previous ? *previous : 0;
    int* stored = g_new(int, 1);
    *stored = value;
    g_hash_table_replace(s_intHash, prv_create_key(service, name), stored);
    return sipcErrNone;
}

extern "C" SipcStatus lua_sipc_prop_cache_get_string(const char* service, const char* name,
                                                     char* buffer, size_t* size) {
    Locked lock;
    if (!lock.ok()) return sipcErrInternal;
    if (!s_strHash) return sipcErrOpNotAllowed;
    auto* value = static_cast<const char*>(prv_find(s_strHash, service, name));
    if (!value) return sipcErrNoSuchProp;
    size_t needed = strlen(value) + 1;
    if (needed > *size) {
        *size = needed;
        return sipcErrBufferTooSmall;
    }
    memcpy(buffer, value, needed);
    *size = needed;
    return sipcErrNone;
}

extern "C" SipcStatus lua_sipc_prop_cache_push_string(const char* service, const char* name,
                                                      lua_State* L) {
    char* copy = nullptr;
    {
        Locked lock;
        if (!lock.ok()) return sipcErrInternal;
        if (!s_strHash) return sipcErrOpNotAllowed;
        auto* value = static_cast<const char*>(prv_find(s_strHash, service, name));
        if (!value) return sipcErrNoSuchProp;
        copy = g_strdup(value);
    }
    lua_pushstring(L, copy);  // outside the lock: Lua may raise
    g_free(copy);
    return sipcErrNone;
}

extern "C" SipcStatus lua_sipc_prop_cache_set_string(const char* service, const char* name,
                                                     const char* value, char** old) {
    Locked lock;
    if (!lock.ok()) return sipcErrInternal;
    if (!s_strHash) return sipcErrOpNotAllowed;
    if (old) *old = g_strdup(static_cast<const char*>(prv_find(s_strHash, service, name)));
    g_hash_table_replace(s_strHash, prv_create_key(service, name), g_strdup(value ? value : ""));
    return sipcErrNone;
}

extern "C" SipcStatus lua_sipc_prop_cache_destroy_entry(const char* service, const char* name) {
    Locked lock;
    if (!lock.ok()) return sipcErrInternal;
    if (!s_intHash) return sipcErrOpNotAllowed;
    char* key = prv_create_key(service, name);
    g_hash_table_remove(s_intHash, key);
    g_hash_table_remove(s_strHash, key);
    g_free(key);
    return sipcErrNone;
}
