// An embedded Lua 5.1 state that finds the built modules, and running scripts in it.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

class LuaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Modules stay loaded after a state closes, as in a long-lived interpreter.
        for (const char* name : {"logbinding", "pixregionlua", "capslua", "libipclua"})
            dlopen((std::string(LUA_MODULE_DIR) + "/" + name + ".so").c_str(),
                   RTLD_NOW | RTLD_NODELETE);
        L = luaL_newstate();
        luaL_openlibs(L);
        run(std::string("package.cpath = '") + LUA_MODULE_DIR + "/?.so;' .. package.cpath");
    }
    void TearDown() override { lua_close(L); }
    // Runs a chunk; answers its first result as text, or "error: ..." when it raised one.
    std::string run(const std::string& chunk) {
        int top = lua_gettop(L);
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            std::string error = std::string("error: ") + lua_tostring(L, -1);
            lua_settop(L, top);
            return error;
        }
        std::string out = lua_isnil(L, -1)       ? "nil"
                          : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                          : lua_tostring(L, -1)  ? lua_tostring(L, -1)
                                                 : "?";
        lua_settop(L, top);
        return out;
    }
    lua_State* L = nullptr;
};
