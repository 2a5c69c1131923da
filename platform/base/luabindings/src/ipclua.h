// The messaging module's shared pieces: the property cache, the work queue and the callbacks.
#pragma once

#include <glib.h>
#include <pthread.h>
#include <sipc.h>
#include <stddef.h>

extern "C" {
#include <lua.h>
}

extern "C" {

extern pthread_mutex_t s_mutex;
extern GHashTable* s_intHash;
extern GHashTable* s_strHash;

// One piece of work for the Lua thread.
struct LuaSipcWorkItem {
    lua_State* L;
    void (*run)(LuaSipcWorkItem* item);
    void (*free)(LuaSipcWorkItem* item);
    void* data;
};

char* prv_create_key(const char* service, const char* name);
gpointer prv_find(GHashTable* table, const char* service, const char* name);
gboolean prv_starts_with(gpointer key, gpointer value, gpointer service);

SipcStatus lua_sipc_prop_cache_init(const char* service);
SipcStatus lua_sipc_prop_cache_clear(const char* service);
SipcStatus lua_sipc_prop_cache_get_int(const char* service, const char* name, int* out);
SipcStatus lua_sipc_prop_cache_set_int(const char* service, const char* name, int value, int* old);
SipcStatus lua_sipc_prop_cache_get_string(const char* service, const char* name, char* buffer,
                                          size_t* size);
SipcStatus lua_sipc_prop_cache_push_string(const char* service, const char* name, lua_State* L);
SipcStatus lua_sipc_prop_cache_set_string(const char* service, const char* name, const char* value,
                                          char** old);
SipcStatus lua_sipc_prop_cache_destroy_entry(const char* service, const char* name);

SipcStatus lua_sipc_event_queue_init(void);
SipcStatus lua_sipc_event_queue_enqueue(LuaSipcWorkItem* item);
SipcStatus lua_sipc_event_queue_destroy(void);
void lua_sipc_event_loop(void);
void lua_sipc_event_loop_timed(double seconds);

SipcStatus lua_sipc_callbacks_init(lua_State* L, const char* service);
SipcStatus lua_sipc_callbacks_destroy(lua_State* L, const char* service);
SipcStatus lua_sipc_callbacks_register_int_property(lua_State* L, SipcHandleStruct* handle,
                                                    const char* name, int readable, int writable);
SipcStatus lua_sipc_callbacks_register_string_property(lua_State* L, SipcHandleStruct* handle,
                                                       const char* name, int readable,
                                                       int writable);
SipcStatus lua_sipc_callbacks_unregister_property(lua_State* L, SipcHandleStruct* handle,
                                                  const char* name);
SipcStatus lua_sipc_callbacks_event_subscribe(lua_State* L, SipcHandleStruct* handle,
                                              const char* service, const char* event, int index);
SipcStatus lua_sipc_callbacks_event_unsubscribe(lua_State* L, SipcHandleStruct* handle,
                                                const char* service, const char* event);
}

// Lua registry names.
#define LUASIPC_HANDLE_META "LuaSipc.sipc"
#define LUASIPC_PROPERTY_META "LuaSipc.Property"
#define LUASIPC_PROPERTY_LISTENERS "LuaSipc.PropertyListeners"
#define LUASIPC_EVENT_LISTENERS "LuaSipc.EventListeners"
#define LUASIPC_ERROR_HANDLER "LuaSipc.errorHandleFunc"

// Pushes a new property object.
void luasipc_push_property(lua_State* L, int kind, const char* service, const char* name);
// Fills the property objects' metatable on top of the stack.
void luasipc_fill_property_meta(lua_State* L);
// registry[table][first][second] = the value at index, or nil for index 0.
void luasipc_set_listener(lua_State* L, const char* table, const char* first, const char* second,
                          int index);
