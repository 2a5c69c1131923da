// Property and event callbacks on the messaging thread, and their dispatch to Lua listeners.
#include <stdio.h>
#include <string.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ipclua.h"

extern "C" {
#include <lauxlib.h>
}

namespace {

struct PropertyChange {
    char* service;
    char* name;
    bool isInt;
    int number;
    char* text;
};

struct EventParam {
    int kind;  // 1 integer, 2 string
    int number;
    char* text;
};

struct EventData {
    char* service;
    char* name;
    bool fromAny;  // delivered through a subscription to every event of the service
    std::vector<EventParam> params;
};

// What a subscription hands the event handler: the Lua state, and whether it covers every
// event of the service. One pair per Lua state, kept for the life of the process.
struct Subscription {
    lua_State* L;
    bool any;
};

Subscription* subscriptionFor(lua_State* L, bool any) {
    static std::mutex mutex;
    static std::map<std::pair<lua_State*, bool>, std::unique_ptr<Subscription>> all;
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = all[{L, any}];
    if (!slot) slot.reset(new Subscription{L, any});
    return slot.get();
}

// Pushes registry[table][first][second], or nil.
void pushListener(lua_State* L, const char* table, const char* first, const char* second) {
    lua_getfield(L, LUA_REGISTRYINDEX, table);
    if (!lua_istable(L, -1)) return;
    lua_getfield(L, -1, first);
    lua_remove(L, -2);
    if (!lua_istable(L, -1)) return;
    lua_getfield(L, -1, second);
    lua_remove(L, -2);
}

// Calls the function below its nargs arguments, passing an error to the error handler.
void protectedCall(lua_State* L, int nargs) {
    if (lua_pcall(L, nargs, 0, 0) == 0) return;
    lua_getfield(L, LUA_REGISTRYINDEX, LUASIPC_ERROR_HANDLER);
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, -2);
        if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
        lua_pop(L, 1);
    } else {
        lua_pop(L, 1);
        fprintf(stderr, "%s\n", lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error)");
        lua_pop(L, 1);
    }
}

void runPropertyChange(LuaSipcWorkItem* item) {
    auto* change = static_cast<PropertyChange*>(item->data);
    lua_State* L = item->L;
    int top = lua_gettop(L);
    pushListener(L, LUASIPC_PROPERTY_LISTENERS, change->service, change->name);
    if (lua_isfunction(L, -1)) {
        lua_pushstring(L, change->name);
        if (change->isInt)
            lua_pushinteger(L, change->number);
        else
            lua_pushstring(L, change->text);
        protectedCall(L, 2);
    }
    lua_settop(L, top);
}

void freePropertyChange(LuaSipcWorkItem* item) {
    auto* change = static_cast<PropertyChange*>(item->data);
    g_free(change->service);
    g_free(change->name);
    g_free(change->text);
    delete change;
}

void runEvent(LuaSipcWorkItem* item) {
    auto* event = static_cast<EventData*>(item->data);
    lua_State* L = item->L;
    int top = lua_gettop(L);
    pushListener(L, LUASIPC_EVENT_LISTENERS, event->service, event->name);
    if (event->fromAny && lua_isfunction(L, -1)) {
        // The subscription to this very event delivers it.
        lua_settop(L, top);
        return;
    }
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        pushListener(L, LUASIPC_EVENT_LISTENERS, event->service, "*");
    }
    if (lua_isfunction(L, -1)) {
        lua_pushstring(L, event->service);
        lua_pushstring(L, event->name);
        lua_createtable(L, static_cast<int>(event->params.size()), 0);
        for (size_t i = 0; i < event->params.size(); ++i) {
            if (event->params[i].kind == 1)
                lua_pushinteger(L, event->params[i].number);
            else
                lua_pushstring(L, event->params[i].text);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        protectedCall(L, 3);
    }
    lua_settop(L, top);
}

void freeEvent(LuaSipcWorkItem* item) {
    auto* event = static_cast<EventData*>(item->data);
    g_free(event->service);
    g_free(event->name);
    for (EventParam& p : event->params) g_free(p.text);
    delete event;
}

LuaSipcWorkItem* newItem(lua_State* L, void (*run)(LuaSipcWorkItem*),
                         void (*free)(LuaSipcWorkItem*), void* data) {
    auto* item = g_new0(LuaSipcWorkItem, 1);
    item->L = L;
    item->run = run;
    item->free = free;
    item->data = data;
    return item;
}

SipcStatus intGetter(SipcHandleStruct* handle, const char* name, int* value, void*) {
    const char* service = SipcGetServiceName(handle);
    if (!service) return sipcErrInvalidHandle;
    return lua_sipc_prop_cache_get_int(service, name, value);
}

SipcStatus stringGetter(SipcHandleStruct* handle, const char* name, char* buffer, size_t* size,
                        void*) {
    const char* service = SipcGetServiceName(handle);
    if (!service) return sipcErrInvalidHandle;
    return lua_sipc_prop_cache_get_string(service, name, buffer, size);
}

SipcStatus intSetter(SipcHandleStruct* handle, const char* name, int value, void* data) {
    const char* service = SipcGetServiceName(handle);
    if (!service) return sipcErrInvalidHandle;
    int old = 0;
    SipcStatus status = lua_sipc_prop_cache_set_int(service, name, value, &old);
    if (status != sipcErrNone) return status;
    auto* change = new PropertyChange{g_strdup(service), g_strdup(name), true, value, nullptr};
    status = lua_sipc_event_queue_enqueue(
        newItem(static_cast<lua_State*>(data), runPropertyChange, freePropertyChange, change));
    if (status != sipcErrNone) lua_sipc_prop_cache_set_int(service, name, old, nullptr);
    return status;
}

SipcStatus stringSetter(SipcHandleStruct* handle, const char* name, const char* value, void* data) {
    const char* service = SipcGetServiceName(handle);
    if (!service) return sipcErrInvalidHandle;
    char* old = nullptr;
    SipcStatus status = lua_sipc_prop_cache_set_string(service, name, value, &old);
    if (status != sipcErrNone) return status;
    auto* change = new PropertyChange{g_strdup(service), g_strdup(name), false, 0,
                                      g_strdup(value ? value : "")};
    status = lua_sipc_event_queue_enqueue(
        newItem(static_cast<lua_State*>(data), runPropertyChange, freePropertyChange, change));
    if (status != sipcErrNone) lua_sipc_prop_cache_set_string(service, name, old, nullptr);
    g_free(old);
    return status;
}

void eventHandler(SipcHandleStruct*, const char* eventName, SipcEventHandleStruct* event,
                  void* data) {
    auto* subscription = static_cast<Subscription*>(data);
    auto* copy = new EventData{
        g_strdup(SipcGetEventSource(event)), g_strdup(eventName), subscription->any, {}};
    for (;;) {
        int number = 0;
        const char* text = nullptr;
        if (SipcGetIntParam(event, &number) == sipcErrNone)
            copy->params.push_back({1, number, nullptr});
        else if (SipcGetStringParam(event, &text) == sipcErrNone)
            copy->params.push_back({2, 0, g_strdup(text ? text : "")});
        else
            break;
    }
    SipcRewindParams(event);
    lua_sipc_event_queue_enqueue(newItem(subscription->L, runEvent, freeEvent, copy));
}

// registry[table][first][second] = value at index (nil clears); creates the tables.
void setListener(lua_State* L, const char* table, const char* first, const char* second,
                 int index) {
    index = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
    lua_getfield(L, LUA_REGISTRYINDEX, table);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, table);
    }
    lua_getfield(L, -1, first);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, first);
    }
    if (index == 0)
        lua_pushnil(L);
    else
        lua_pushvalue(L, index);
    lua_setfield(L, -2, second);
    lua_pop(L, 2);
}

SipcStatus ipcluaCallbacksRegisterProperty(lua_State* L, SipcHandleStruct* handle, const char* name,
                                           bool integer, int readable, int writable) {
    const char* service = handle ? SipcGetServiceName(handle) : nullptr;
    if (!service) return sipcErrInvalidHandle;
    if (!name || !L) return sipcErrInvalidArg;
    lua_sipc_prop_cache_destroy_entry(service, name);
    SipcStatus status;
    if (integer)
        status = SipcRegisterIntProperty(handle, name, readable ? intGetter : nullptr,
                                         writable ? intSetter : nullptr, L);
    else
        status = SipcRegisterStringProperty(handle, name, readable ? stringGetter : nullptr,
                                            writable ? stringSetter : nullptr, L);
    if (status != sipcErrNone) return status;
    if (integer)
        lua_sipc_prop_cache_set_int(service, name, 0, nullptr);
    else
        lua_sipc_prop_cache_set_string(service, name, "", nullptr);
    setListener(L, LUASIPC_PROPERTY_LISTENERS, service, name, 0);
    return sipcErrNone;
}

}  // namespace

void luasipc_set_listener(lua_State* L, const char* table, const char* first, const char* second,
                          int index) {
    setListener(L, table, first, second, index);
}

extern "C" SipcStatus lua_sipc_callbacks_init(lua_State* L, const char* service) {
    if (!L || !service) return sipcErrInvalidArg;
    SipcStatus status = lua_sipc_prop_cache_init(service);
    if (status == sipcErrNone) status = lua_sipc_event_queue_init();
    if (status != sipcErrNone) return status;
    if (luaL_newmetatable(L, LUASIPC_PROPERTY_META)) {
        luasipc_fill_property_meta(L);
    }
    lua_pop(L, 1);
    return sipcErrNone;
}

extern "C" SipcStatus lua_sipc_callbacks_destroy(lua_State* L, const char* service) {
    if (!L || !service) return sipcErrInvalidArg;
    lua_sipc_prop_cache_clear(service);
    lua_getfield(L, LUA_REGISTRYINDEX, LUASIPC_PROPERTY_LISTENERS);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        lua_setfield(L, -2, service);
    }
    lua_pop(L, 1);
    return sipcErrNone;
}

extern "C" SipcStatus lua_sipc_callbacks_register_int_property(lua_State* L,
                                                               SipcHandleStruct* handle,
                                                               const char* name, int readable,
                                                               int writable) {
    return ipcluaCallbacksRegisterProperty(L, handle, name, true, readable, writable);
}

extern "C" SipcStatus lua_sipc_callbacks_register_string_property(lua_State* L,
                                                                  SipcHandleStruct* handle,
                                                                  const char* name, int readable,
                                                                  int writable) {
    return ipcluaCallbacksRegisterProperty(L, handle, name, false, readable, writable);
}

extern "C" SipcStatus lua_sipc_callbacks_unregister_property(lua_State* L, SipcHandleStruct* handle,
                                                             const char* name) {
    const char* service = handle ? SipcGetServiceName(handle) : nullptr;
    if (!service) return sipcErrInvalidHandle;
    if (!name || !L) return sipcErrInvalidArg;
    lua_sipc_prop_cache_destroy_entry(service, name);
    SipcStatus status = SipcUnregisterProperty(handle, name, L);
    setListener(L, LUASIPC_PROPERTY_LISTENERS, service, name, 0);
    return status;
}

extern "C" SipcStatus lua_sipc_callbacks_event_subscribe(lua_State* L, SipcHandleStruct* handle,
                                                         const char* service, const char* event,
                                                         int index) {
    if (!handle) return sipcErrInvalidHandle;
    if (!service || !L || index == 0) return sipcErrInvalidArg;
    SipcStatus status = SipcSubscribeExt(handle, service, event, eventHandler,
                                         subscriptionFor(L, event == nullptr));
    if (status == sipcErrNone)
        setListener(L, LUASIPC_EVENT_LISTENERS, service, event ? event : "*", index);
    return status;
}

extern "C" SipcStatus lua_sipc_callbacks_event_unsubscribe(lua_State* L, SipcHandleStruct* handle,
                                                           const char* service, const char* event) {
    if (!handle) return sipcErrInvalidHandle;
    if (!service || !L) return sipcErrInvalidArg;
    SipcStatus status =
        SipcUnsubscribeExt(handle, service, event, subscriptionFor(L, event == nullptr));
    setListener(L, LUASIPC_EVENT_LISTENERS, service, event ? event : "*", 0);
    return status;
}
