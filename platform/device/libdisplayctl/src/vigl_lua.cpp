// The Lua module "vigl": thin wrappers over the display operations and the layer's constants.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "vigl.h"

namespace {

// Handles reach Lua as integers; only a configuration this layer made and has not finalised
// is turned back into a pointer, anything else acts as no configuration at all.
vigl_config* luaHandle(lua_State* L) {
    // A first argument that is not a number raises a Lua error here. The pointer made from it is
    // not followed until the live list has confirmed it.
    auto value = static_cast<uintptr_t>(luaL_checkinteger(L, 1));
    auto* config = reinterpret_cast<vigl_config*>(value);
    return vigl_config_is_live(config) ? config : nullptr;
}

int32_t luaOpt(lua_State* L, int index, int32_t fallback) {
    // Only a real number counts: nil, a missing argument and even the string "5" give the
    // fallback.
    return lua_type(L, index) == LUA_TNUMBER ? static_cast<int32_t>(lua_tointeger(L, index))
                                             : fallback;
}

int32_t luaInt(lua_State* L, int index) {
    // Unlike luaOpt this raises an error on a missing or unsuitable argument, though it accepts a
    // numeric string. The error leaves the wrapper before the display call is made.
    return static_cast<int32_t>(luaL_checkinteger(L, index));
}

int luaInit(lua_State* L) {
    vigl_config* config = vigl_init();
    // A failed start reaches the script as 0, which luaHandle later treats as no configuration.
    lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<uintptr_t>(config)));
    return 1;
}
int luaDeinit(lua_State* L) {
    // The script gets 0 on success and 22 for a handle that is no longer live; the messaging
    // handle is closed in both cases.
    lua_pushinteger(L, vigl_deinit(luaHandle(L)));
    return 1;
}
int luaPause(lua_State* L) {
    // The status is dropped, so a script cannot see that its handle was refused. Most wrappers
    // here behave the same way.
    vigl_display_pause(luaHandle(L));
    return 0;
}
int luaUnpausedRect(lua_State* L) {
    // Missing coordinates become 0.
    vigl_display_unpaused_rect(luaHandle(L), luaOpt(L, 2, 0), luaOpt(L, 3, 0), luaOpt(L, 4, 0),
                               luaOpt(L, 5, 0));
    return 0;
}
int luaResume(lua_State* L) {
    vigl_display_resume(luaHandle(L));
    return 0;
}
int luaFlashRect(lua_State* L) {
    vigl_config* c = luaHandle(L);
    // The rectangle is required, but the mode defaults to 13, which is FULL in kFlashMode, and the
    // wipe flags default to 0.
    vigl_display_flash_rect(c, luaInt(L, 2), luaInt(L, 3), luaInt(L, 4), luaInt(L, 5),
                            luaOpt(L, 6, 13), luaOpt(L, 7, 0));
    return 0;
}
int luaFastmodeRect(lua_State* L) {
    vigl_config* c = luaHandle(L);
    vigl_display_enable_fastmode_rect(c, luaInt(L, 2), luaInt(L, 3), luaInt(L, 4), luaInt(L, 5),
                                      luaInt(L, 6));
    return 0;
}
int luaDisableFastmode(lua_State* L) {
    vigl_display_disable_fastmode(luaHandle(L));
    return 0;
}
int luaSetSensitivity(lua_State* L) {
    vigl_config* c = luaHandle(L);
    vigl_display_set_sensitivity(c, luaInt(L, 2), luaInt(L, 3), luaInt(L, 4), luaInt(L, 5),
                                 luaInt(L, 6));
    return 0;
}
int luaDamageNotify(lua_State* L) {
    vigl_config* c = luaHandle(L);
    vigl_display_damage_notify(c, luaInt(L, 2), luaInt(L, 3), luaInt(L, 4), luaInt(L, 5));
    return 0;
}
int luaOrientationSet(lua_State* L) {
    vigl_config* c = luaHandle(L);
    // The script sees 11 for a dead handle and 22 when the screen already has that orientation.
    lua_pushinteger(L, vigl_rotation_set_orientation(c, luaInt(L, 2)));
    return 1;
}
int luaGripSuppression(lua_State* L) {
    vigl_config* c = luaHandle(L);
    // A fraction is cut toward zero, so 1.9 sends 1. The handle must be a number, but the setting
    // does not depend on it being live.
    lua_pushinteger(L, vigl_set_grip_suppression(c, static_cast<int32_t>(luaL_checknumber(L, 2))));
    return 1;
}
int luaDebugParams(lua_State* L) {
    vigl_config* c = luaHandle(L);
    const char* key = luaL_checkstring(L, 2);
    vigl_display_debug_params(c, key, luaInt(L, 3));
    return 0;
}
int luaReaderConfig(lua_State* L) {
    // The text is handed over to this function; null becomes nil in the script.
    char* text = vigl_display_get_reader_reagl_config(luaHandle(L));
    if (!text) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushstring(L, text);
    // lua_pushstring has made its own copy, so the original can be released now.
    free(text);
    return 1;
}
int luaSensitivityDirection(lua_State* L) {
    vigl_config* c = luaHandle(L);
    vigl_display_sensitivity_direction(c, luaInt(L, 2));
    return 0;
}
// Entries are sent in iteration order until one holding 0 has been sent; a table without a
// 0 entry ends when its entries run out.
int luaDefineWipeCurve(lua_State* L) {
    vigl_config* c = luaHandle(L);
    // Anything but a table is ignored without an error.
    if (lua_type(L, 2) != LUA_TTABLE) return 0;
    int32_t value = 0;
    int32_t index = 0;
    // A nil key tells lua_next to start with the first entry.
    lua_pushnil(L);
    bool more = true;
    do {
        more = lua_next(L, 2) != 0;
        if (more) {
            if (strcmp(luaL_typename(L, -1), "number") == 0)
                value = static_cast<int32_t>(lua_tointeger(L, -1));
            // Removes the value but keeps the key, which lua_next needs to find the following
            // entry.
            lua_pop(L, 1);
        }
        // The index is a running counter, not the table's key. The table {5, 3, 0} sends 0 with 5,
        // 1 with 3 and 2 with 0, then stops.
        vigl_display_define_wipe_curve(c, index++, value);
    } while (value != 0 && more);
    // Stopping on a 0 leaves the last key on the stack; when the entries run out, lua_next has
    // already removed it.
    if (more) lua_pop(L, 1);
    return 0;
}
int luaBitwiseAnd(lua_State* L) {
    // Both operands are treated as 32-bit patterns, so -1 and 255 give 255. A missing operand
    // counts as 0, which makes the result 0.
    lua_pushinteger(
        L, static_cast<uint32_t>(luaOpt(L, 1, 0)) & static_cast<uint32_t>(luaOpt(L, 2, 0)));
    return 1;
}
int luaBitwiseOr(lua_State* L) {
    // Here a missing operand leaves the other one unchanged.
    lua_pushinteger(
        L, static_cast<uint32_t>(luaOpt(L, 1, 0)) | static_cast<uint32_t>(luaOpt(L, 2, 0)));
    return 1;
}
int luaSignalUserAction(lua_State* L) {
    vigl_display_signal_user_action(luaHandle(L));
    return 0;
}
int luaGrayscaleMode(lua_State* L) {
    vigl_config* c = luaHandle(L);
    lua_pushinteger(L, vigl_set_epdc_grayscale_mode(c, luaL_checkstring(L, 2)));
    return 1;
}

// These names are the script interface, so renaming one breaks its callers. The null pair at the
// end stops luaL_register.
const luaL_Reg kViglFunctions[] = {{"init", luaInit},
                                   {"deinit", luaDeinit},
                                   {"display_pause", luaPause},
                                   {"display_unpaused_rect", luaUnpausedRect},
                                   {"display_resume", luaResume},
                                   {"display_flash_rect", luaFlashRect},
                                   {"display_fastmode_rect", luaFastmodeRect},
                                   {"display_disable_fastmode", luaDisableFastmode},
                                   {"display_set_sensitivity", luaSetSensitivity},
                                   {"display_damage_notify", luaDamageNotify},
                                   {"orientation_set", luaOrientationSet},
                                   {"set_grip_suppression", luaGripSuppression},
                                   {"debug_params", luaDebugParams},
                                   {"get_reader_reagl_config", luaReaderConfig},
                                   {"sensitivity_direction", luaSensitivityDirection},
                                   {"define_wipe_curve", luaDefineWipeCurve},
                                   {"bitwiseAnd", luaBitwiseAnd},
                                   {"bitwiseOr", luaBitwiseOr},
                                   {"signal_user_action", luaSignalUserAction},
                                   {"set_epdc_grayscale_mode", luaGrayscaleMode},
                                   {nullptr, nullptr}};

struct LuaConstant {
    const char* key;
    int value;
};

// RIGHT is 2 and LEFT is 3, matching the up, down, right, left order by which the rotation tables
// are indexed.
const LuaConstant kRotation[] = {{"UP", 0}, {"DOWN", 1}, {"LEFT", 3}, {"RIGHT", 2}, {nullptr, 0}};
// The null key ends the loop in pushConstants, so it must stay last in each of these lists.
const LuaConstant kFlashMode[] = {{"NONE", 0},
                                  {"WIPE", 1},
                                  {"XOR", 2},
                                  {"A2", 3},
                                  {"DU", 4},
                                  {"TWOPASS", 5},
                                  {"GLFAST", 6},
                                  {"GL", 7},
                                  {"GCFAST", 8},
                                  {"GC", 9},
                                  {"REAGL", 10},
                                  {"GL_FAST_FULL", 11},
                                  {"GL_SLOW_FULL", 12},
                                  {"FULL", 13},
                                  {"FAST_FULL", 14},
                                  {"SLOW_FULL", 15},
                                  {"REAGLD", 16},
                                  {"FAST_WHITE", 17},
                                  {"SLOW_WHITE", 18},
                                  {"SLOW_WHITE2", 19},
                                  {"PARTIAL_THEN_FULL", 20},
                                  {nullptr, 0}};
const LuaConstant kFastMode[] = {{"PZ", 0}, {"KB", 1}, {"HL", 2}, {"AB", 3}, {nullptr, 0}};
const LuaConstant kSensitivityMode[] = {{"flashnext", 0},       {"disabled", -1},    {"reader", -2},
                                        {"midgrays", -3},       {"flashpages", -4},  {"dialog", -5},
                                        {"flashfastpages", -6}, {"image_heavy", -7}, {nullptr, 0}};

void pushConstants(lua_State* L, const char* name, const LuaConstant* entries) {
    // Expects the table that is to receive the constants on top of the stack, and leaves it there.
    lua_pushstring(L, name);
    lua_newtable(L);
    for (const LuaConstant* e = entries; e->key; ++e) {
        lua_pushstring(L, e->key);
        lua_pushinteger(L, e->value);
        // With key and value on top, -3 is the new inner table.
        lua_rawset(L, -3);
    }
    // Now the name and the finished inner table are on top, so -3 is the receiving table.
    lua_rawset(L, -3);
}

}  // namespace

// Lua's require looks for luaopen_ followed by the library name, so the function name must follow
// the library's, and the symbol must stay exported.
extern "C" __attribute__((visibility("default"))) int luaopen_libdisplayctl(lua_State* L) {
    // In Lua 5.1 this leaves the module table on the stack, where pushConstants needs it and from
    // where it is returned to the script.
    luaL_register(L, "vigl", kViglFunctions);
    pushConstants(L, "ROTATION", kRotation);
    pushConstants(L, "FLASH_MODE", kFlashMode);
    pushConstants(L, "FAST_MODE", kFastMode);
    pushConstants(L, "SENSITIVITY_MODE", kSensitivityMode);
    return 1;
}
