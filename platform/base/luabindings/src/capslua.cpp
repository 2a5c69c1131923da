// Lua module "capslua": device capabilities and device classes.
#include <devcaps.h>
#include <plog.h>
#include <stdlib.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

bool twoTexts(lua_State* L, const char** group, const char** key) {
    int top = lua_gettop(L);
    if (top < 2 || !lua_isstring(L, top - 1) || !lua_isstring(L, top)) {
        plog_error("CAPSLUA_WRAPPER:badargs::arguments are not strings");
        return false;
    }
    *group = lua_tostring(L, top - 1);
    *key = lua_tostring(L, top);
    return true;
}

int getString(lua_State* L) {
    const char *group, *key;
    if (!twoTexts(L, &group, &key)) return 0;
    char* value = devcap_get_string(group, key);
    if (value)
        lua_pushstring(L, value);
    else
        lua_pushnil(L);
    free(value);
    return 1;
}

int getInt(lua_State* L) {
    const char *group, *key;
    if (!twoTexts(L, &group, &key)) return 0;
    int status = 0;
    int value = devcap_get_int(group, key, &status);
    lua_pushinteger(L, status);
    lua_pushinteger(L, value);
    return 2;
}

int isAvailable(lua_State* L) {
    int top = lua_gettop(L);
    const char* feature = top >= 1 && lua_isstring(L, top) ? lua_tostring(L, top) : nullptr;
    if (!feature) {
        if (!(top >= 1 && lua_isstring(L, top)))
            plog_error("CAPSLUA_WRAPPER:badarg::Expecting string argument");
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_pushboolean(L, devcap_is_available(feature) != 0);
    return 1;
}

int lowRam(lua_State* L) {
    lua_pushboolean(L, isLowRamDevice() != 0);
    return 1;
}

int lowVarLocal(lua_State* L) {
    lua_pushboolean(L, isLowVarLocalDevice() != 0);
    return 1;
}

const luaL_Reg kFunctions[] = {
    {"devcap_get_string", getString},        {"devcap_get_int", getInt},
    {"devcap_is_available", isAvailable},    {"is_low_ram_device", lowRam},
    {"is_low_varlocal_device", lowVarLocal}, {nullptr, nullptr}};

}  // namespace

extern "C" __attribute__((visibility("default"))) int luaopen_capslua(lua_State* L) {
    devcap_initialize();
    luaL_register(L, "capslua", kFunctions);
    return 1;
}
