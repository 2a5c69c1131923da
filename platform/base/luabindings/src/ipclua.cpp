// Lua module "libipclua": the messaging bus for Lua scripts, with published properties, events
// and an event loop in which every callback reaches Lua.
#include <dlfcn.h>
#include <plog.h>
#include <stdint.h>
#include <string.h>

#include "ipclua.h"

extern "C" {
#include <lauxlib.h>
}

namespace {

struct HandleBox {
    SipcHandleStruct* handle;
};

struct PropertyBox {
    int kind;  // 1 integer, 2 string
    char* source;
    char* name;
};

int errorTriple(lua_State* L, SipcStatus status) {
    lua_pushnil(L);
    lua_pushstring(L, SipcGetErrorString(status));
    lua_pushinteger(L, status);
    return 3;
}

int statusResult(lua_State* L, SipcStatus status) {
    if (status != sipcErrNone) return errorTriple(L, status);
    lua_pushinteger(L, 0);
    return 1;
}

SipcHandleStruct* checkHandle(lua_State* L) {
    return static_cast<HandleBox*>(luaL_checkudata(L, 1, LUASIPC_HANDLE_META))->handle;
}

const char* optText(lua_State* L, int index) {
    return lua_isstring(L, index) ? lua_tostring(L, index) : nullptr;
}

// --- handle methods ---------------------------------------------------------------------------

int getStringProperty(lua_State* L) {
    SipcHandleStruct* handle = checkHandle(L);
    char* value = nullptr;
    SipcStatus status = SipcGetStringProperty(handle, optText(L, 2), optText(L, 3), &value);
    if (status != sipcErrNone) return errorTriple(L, status);
    lua_pushstring(L, value ? value : "");
    SipcFreeString(value);
    return 1;
}

int setStringProperty(lua_State* L) {
    SipcHandleStruct* handle = checkHandle(L);
    return statusResult(L,
                        SipcSetStringProperty(handle, optText(L, 2), optText(L, 3), optText(L, 4)));
}

int getIntProperty(lua_State* L) {
    SipcHandleStruct* handle = checkHandle(L);
    int value = 0;
    SipcStatus status = SipcGetIntProperty(handle, optText(L, 2), optText(L, 3), &value);
    if (status != sipcErrNone) return errorTriple(L, status);
    lua_pushinteger(L, value);
    return 1;
}

int setIntProperty(lua_State* L) {
    SipcHandleStruct* handle = checkHandle(L);
    if (!lua_isnumber(L, 4)) {
        lua_pushnil(L);
        lua_pushstring(L, "expected int value to set");
        lua_pushinteger(L, 1);
        return 3;
    }
    return statusResult(L, SipcSetIntProperty(handle, optText(L, 2), optText(L, 3),
                                              static_cast<int>(lua_tointeger(L, 4))));
}

void parseMode(lua_State* L, int index, int* readable, int* writable) {
    const char* mode = luaL_optstring(L, index, "rw");
    if (strcmp(mode, "r") == 0) {
        *readable = 1, *writable = 0;
    } else if (strcmp(mode, "w") == 0) {
        *readable = 0, *writable = 1;
    } else if (strcmp(mode, "rw") == 0) {
        *readable = 1, *writable = 1;
    } else {
        luaL_error(L, "Wrong property mode: %s, expected 'r', 'w' or 'rw'", mode);
    }
}

int registerProperty(lua_State* L, bool integer) {
    SipcHandleStruct* handle = checkHandle(L);
    const char* name = optText(L, 2);
    int readable = 1, writable = 1;
    parseMode(L, 3, &readable, &writable);
    SipcStatus status =
        integer ? lua_sipc_callbacks_register_int_property(L, handle, name, readable, writable)
                : lua_sipc_callbacks_register_string_property(L, handle, name, readable, writable);
    if (status != sipcErrNone) return errorTriple(L, status);
    luasipc_push_property(L, integer ? 1 : 2, SipcGetServiceName(handle), name);
    return 1;
}

int registerStringProperty(lua_State* L) {
    return registerProperty(L, false);
}
int registerIntProperty(lua_State* L) {
    return registerProperty(L, true);
}

int unregisterProperty(lua_State* L) {
    SipcHandleStruct* handle = checkHandle(L);
    return statusResult(L, lua_sipc_callbacks_unregister_property(L, handle, optText(L, 2)));
}

int sendEvent(lua_State* L) {
    SipcHandleStruct* handle = checkHandle(L);
    const char* name = luaL_checkstring(L, 2);
    if (!lua_isnoneornil(L, 3)) luaL_checktype(L, 3, LUA_TTABLE);
    SipcEventHandleStruct* event = SipcNewEvent(handle, name);
    if (!event) return errorTriple(L, sipcErrOutOfMemory);
    SipcStatus status = sipcErrNone;
    if (lua_istable(L, 3)) {
        lua_pushnil(L);
        while (status == sipcErrNone && lua_next(L, 3) != 0) {
            if (lua_type(L, -1) == LUA_TNUMBER) {
                status = SipcAddIntParam(event, static_cast<int>(lua_tointeger(L, -1)));
            } else {
                lua_getglobal(L, "tostring");
                lua_pushvalue(L, -2);
                lua_call(L, 1, 1);
                const char* text = lua_tostring(L, -1);
                status = text ? SipcAddStringParam(event, text) : SipcStatus{sipcErrInvalidArg};
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
        if (status != sipcErrNone) lua_pop(L, 1);  // the key left by an unfinished traversal
    }
    if (status == sipcErrNone) status = SipcSendEvent(handle, event);
    SipcEventFree(event);
    return statusResult(L, status);
}

int subscribe(lua_State* L) {
    SipcHandleStruct* handle = checkHandle(L);
    int top = lua_gettop(L);
    luaL_checktype(L, top, LUA_TFUNCTION);
    const char* service = optText(L, 2);
    const char* event = top >= 4 ? optText(L, 3) : nullptr;
    return statusResult(L, lua_sipc_callbacks_event_subscribe(L, handle, service, event, top));
}

int unsubscribe(lua_State* L) {
    SipcHandleStruct* handle = checkHandle(L);
    return statusResult(
        L, lua_sipc_callbacks_event_unsubscribe(L, handle, optText(L, 2), optText(L, 3)));
}

int closeHandle(lua_State* L) {
    auto* box = static_cast<HandleBox*>(luaL_checkudata(L, 1, LUASIPC_HANDLE_META));
    if (!box->handle) return 0;
    const char* service = SipcGetServiceName(box->handle);
    if (service) lua_sipc_callbacks_destroy(L, service);
    SipcClose(box->handle);
    box->handle = nullptr;
    return 0;
}

// --- module functions -------------------------------------------------------------------------

void loadLogging(SipcHandleStruct* handle) {
    void* logging = dlopen("logbinding.so", RTLD_NOW | RTLD_GLOBAL);
    if (!logging) return;
    auto* mask = static_cast<uint32_t*>(dlsym(logging, "g_vexo33_log_mask"));
    if (mask) PlogInitLogProperties(handle, mask);
}

int init(lua_State* L) {
    const char* name = optText(L, 1);
    if (!name) return 0;
    SipcHandleStruct* handle = SipcOpen(name);
    if (!handle) {
        lua_pushnil(L);
        lua_pushstring(L, "unable to open sipc handle");
        lua_pushinteger(L, 1);
        return 3;
    }
    loadLogging(handle);
    SipcStatus status = lua_sipc_callbacks_init(L, SipcGetServiceName(handle));
    if (status != sipcErrNone) {
        SipcClose(handle);
        return errorTriple(L, status);
    }
    auto* box = static_cast<HandleBox*>(lua_newuserdata(L, sizeof(HandleBox)));
    box->handle = handle;
    luaL_getmetatable(L, LUASIPC_HANDLE_META);
    if (!lua_istable(L, -1)) {
        SipcClose(handle);
        box->handle = nullptr;
        lua_pushnil(L);
        lua_pushstring(L, "unable to set metatable on userdata");
        lua_pushinteger(L, 1);
        return 3;
    }
    lua_setmetatable(L, -2);
    return 1;
}

int setErrorHandler(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_pushvalue(L, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, LUASIPC_ERROR_HANDLER);
    return 0;
}

int runEventLoop(lua_State* L) {
    if (lua_isnumber(L, 1))
        lua_sipc_event_loop_timed(lua_tonumber(L, 1));
    else
        lua_sipc_event_loop();
    return 0;
}

// --- property objects -------------------------------------------------------------------------

PropertyBox* checkProperty(lua_State* L) {
    return static_cast<PropertyBox*>(luaL_checkudata(L, 1, LUASIPC_PROPERTY_META));
}

int propertyIndex(lua_State* L) {
    PropertyBox* p = checkProperty(L);
    const char* field = luaL_checkstring(L, 2);
    if (strcmp(field, "source") == 0) {
        lua_pushstring(L, p->source);
    } else if (strcmp(field, "name") == 0) {
        lua_pushstring(L, p->name);
    } else if (strcmp(field, "value") == 0) {
        int number = 0;
        if (p->kind == 1 && lua_sipc_prop_cache_get_int(p->source, p->name, &number) == sipcErrNone)
            lua_pushinteger(L, number);
        else if (p->kind != 2 ||
                 lua_sipc_prop_cache_push_string(p->source, p->name, L) != sipcErrNone)
            lua_pushnil(L);
    } else if (strcmp(field, "listener") == 0) {
        lua_getfield(L, LUA_REGISTRYINDEX, LUASIPC_PROPERTY_LISTENERS);
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, p->source);
            if (lua_istable(L, -1)) {
                lua_getfield(L, -1, p->name);
                return 1;
            }
        }
        lua_pushnil(L);
    } else {
        lua_pushnil(L);
    }
    return 1;
}

int propertyNewIndex(lua_State* L) {
    PropertyBox* p = checkProperty(L);
    const char* field = luaL_checkstring(L, 2);
    if (strcmp(field, "value") == 0) {
        if (p->kind == 1)
            lua_sipc_prop_cache_set_int(p->source, p->name,
                                        static_cast<int>(luaL_checkinteger(L, 3)), nullptr);
        else
            lua_sipc_prop_cache_set_string(p->source, p->name, luaL_checkstring(L, 3), nullptr);
    } else if (strcmp(field, "listener") == 0) {
        if (!lua_isnil(L, 3)) luaL_checktype(L, 3, LUA_TFUNCTION);
        luasipc_set_listener(L, LUASIPC_PROPERTY_LISTENERS, p->source, p->name,
                             lua_isnil(L, 3) ? 0 : 3);
    } else {
        return luaL_error(L, "Cannot write to field '%s'", field);
    }
    return 0;
}

int propertyGc(lua_State* L) {
    PropertyBox* p = checkProperty(L);
    g_free(p->source);
    g_free(p->name);
    p->source = p->name = nullptr;
    return 0;
}

const luaL_Reg kHandleMethods[] = {{"get_string_property", getStringProperty},
                                   {"set_string_property", setStringProperty},
                                   {"get_int_property", getIntProperty},
                                   {"set_int_property", setIntProperty},
                                   {"register_string_property", registerStringProperty},
                                   {"register_int_property", registerIntProperty},
                                   {"unregister_property", unregisterProperty},
                                   {"send_event", sendEvent},
                                   {"subscribe", subscribe},
                                   {"unsubscribe", unsubscribe},
                                   {"close", closeHandle},
                                   {"__gc", closeHandle},
                                   {nullptr, nullptr}};

const luaL_Reg kModule[] = {{"init", init},
                            {"set_error_handler", setErrorHandler},
                            {"run_event_loop", runEventLoop},
                            {nullptr, nullptr}};

}  // namespace

void luasipc_fill_property_meta(lua_State* L) {
    lua_pushcfunction(L, propertyIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, propertyNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, propertyGc);
    lua_setfield(L, -2, "__gc");
}

void luasipc_push_property(lua_State* L, int kind, const char* service, const char* name) {
    auto* p = static_cast<PropertyBox*>(lua_newuserdata(L, sizeof(PropertyBox)));
    p->kind = kind;
    p->source = g_strdup(service);
    p->name = g_strdup(name);
    luaL_getmetatable(L, LUASIPC_PROPERTY_META);
    lua_setmetatable(L, -2);
}

extern "C" __attribute__((visibility("default"))) int luaopen_libipclua(lua_State* L) {
    luaL_newmetatable(L, LUASIPC_HANDLE_META);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    luaL_register(L, nullptr, kHandleMethods);
    lua_pop(L, 1);
    luaL_register(L, "sipc", kModule);
    static const char* const names[] = {"NONE",
                                        "UNKNOWN",
                                        "INTERNAL",
                                        "NO_SUCH_SOURCE",
                                        "OP_NOT_SUPPORTED",
                                        "OUT_OF_MEMORY",
                                        "SUBSCRIPT_FAILED",
                                        "NO_SUCH_PARAM",
                                        "NO_SUCH_PROP",
                                        "ACCESS_NOT_ALLOWED",
                                        "BUFFER_TOO_SMALL",
                                        "INVALID_HANDLE",
                                        "INVALID_ARG",
                                        "OP_NOT_ALLOWED",
                                        "PARAM_SIZE_EXCEEDED",
                                        "TIMED_OUT",
                                        "NAME_TOO_LONG",
                                        "DUP_SERVICE_NAME",
                                        "INIT_DBUS",
                                        "UNSUBSCRIBE_FAILED",
                                        "DUP_SUBSCRIPT"};
    lua_newtable(L);
    for (int i = 0; i < 21; ++i) {
        lua_pushinteger(L, i);
        lua_setfield(L, -2, names[i]);
    }
    lua_setfield(L, -2, "ERROR");
    return 1;
}
