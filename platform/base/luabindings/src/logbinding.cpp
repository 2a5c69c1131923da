// Lua module "logbinding": log lines in the platform's form, with the level, facility and
// priority tables.
#include <plog.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

// This module's mask word; the messaging binding registers it with the logging properties.
// The logging library and hosts define the same word, and the first definition loaded is the
// one every module uses, so clang's AddressSanitizer must not register this copy as its own.
#if defined(__clang__)
#define QZ_SHARED_WORD __attribute__((visibility("default"), no_sanitize("address")))
#else
#define QZ_SHARED_WORD __attribute__((visibility("default")))
#endif
extern "C" {
// Gives Lua scripts a syslog writer filtered by a mask of level bits. init sets the mask and opens
// the system log, check_log_level tells a script whether a level would pass, and log writes its
// message when the level shares a bit with the mask. luaopen_logbinding registers these and builds
// the constant tables whose numbers scripts hand back as arguments. The mask starts at 0, so log
// drops its messages until something sets it.
QZ_SHARED_WORD uint32_t g_vexo33_log_mask = 0;
}

namespace {

// The identity the system log keeps pointing at.
char g_identity[256];

// Expects the target table on top of the stack. The push moves it to -2 and lua_setfield pops the
// value, so the table is on top again for the next call.
void setNumber(lua_State* L, const char* key, lua_Number value) {
    lua_pushnumber(L, value);
    lua_setfield(L, -2, key);
}

void setString(lua_State* L, const char* key, const char* value) {
    lua_pushstring(L, value);
    lua_setfield(L, -2, key);
}

void badLevel() {
    plog_error(
        "plog_lua:badll::log level is not a number, defaulting to "
        "LOG_ERR/PLOG_LEVEL_ERROR");
}

int init(lua_State* L) {
    int top = lua_gettop(L);
    // Arguments are found from the top of the stack: facility last, identity just below it.
    // init('daemon', 136) gives both, while init('reader') has nothing below its one value and
    // falls back to "lua" and 128.
    const char* identity = top >= 2 && lua_isstring(L, top - 1) ? lua_tostring(L, top - 1) : "lua";
    int facility = top >= 1 && lua_isnumber(L, top) ? static_cast<int>(lua_tointeger(L, top)) : 128;
    g_vexo33_log_mask = PLOG_INFO_LEVEL;
    // Any of these hooks may be null, so the %O and %P conversions are registered only when all
    // three are there.
    if (_printf_obfuscate && _printf_partial_obfuscate && _printf_arg_info_size) {
        register_printf_specifier('O', _printf_obfuscate, _printf_arg_info_size);
        register_printf_specifier('P', _printf_partial_obfuscate, _printf_arg_info_size);
    }
    // Lua may collect its string after init returns, so the identity is copied first; anything
    // past 255 bytes is cut.
    snprintf(g_identity, sizeof g_identity, "%s", identity);
    openlog(g_identity, LOG_CONS | LOG_PID, facility);
    return 0;
}

int check_log_level(lua_State* L) {
    int top = lua_gettop(L);
    uint32_t level = PLOG_ERROR;
    if (top >= 1 && lua_isnumber(L, top))
        level = static_cast<uint32_t>(lua_tonumber(L, top));
    else
        badLevel();
    // One shared bit is enough. A missing or non-numeric level has been reported by now and is
    // judged as PLOG_ERROR.
    lua_pushboolean(L, (g_vexo33_log_mask & level) != 0);
    return 1;
}

int log(lua_State* L) {
    int top = lua_gettop(L);
    int priority = LOG_ERR;
    uint32_t level = PLOG_ERROR;
    // Counted back from the top: stamp flag, message, level, priority. Unless both numbers are
    // valid neither is used, and the line goes out as LOG_ERR at PLOG_ERROR.
    if (top >= 4 && lua_isnumber(L, top - 3) && lua_isnumber(L, top - 2)) {
        priority = static_cast<int>(lua_tointeger(L, top - 3));
        level = static_cast<uint32_t>(lua_tonumber(L, top - 2));
    } else {
        badLevel();
    }
    const char* message = "problem";
    // lua_isstring accepts numbers too, so 42 is logged as "42", while a table is replaced by
    // "problem".
    if (top >= 2 && lua_isstring(L, top - 1))
        message = lua_tostring(L, top - 1);
    else
        plog_error("plog_lua:badmsg::log message is not a string, defaulting to \"problem\"");
    // Only a real boolean true asks for the time; 1 is true in a Lua condition but leaves the line
    // plain.
    bool stamped = top >= 1 && lua_isboolean(L, top) && lua_toboolean(L, top);
    // Tested after the argument checks, so a bad argument is reported even when the message itself
    // is dropped.
    if ((g_vexo33_log_mask & level) == 0) return 0;
    if (stamped) {
        struct timeval now;
        gettimeofday(&now, nullptr);
        // Microseconds are padded to six digits: 12 s and 42 us print as "message = 12.000042".
        syslog(priority, "%s = %ld.%06ld\n", message, static_cast<long>(now.tv_sec),
               static_cast<long>(now.tv_usec));
    } else {
        // The message is an argument, not the format, so a % in a script's text prints as it
        // stands.
        syslog(priority, "%s", message);
    }
    return 0;
}

const luaL_Reg kFunctions[] = {
    {"log", log}, {"check_log_level", check_log_level}, {"init", init}, {nullptr, nullptr}};

}  // namespace

extern "C" __attribute__((visibility("default"))) int luaopen_logbinding(lua_State* L) {
    // Leaves the module table on the stack. Each table below is built above it and popped into it
    // by lua_setfield, so the module table is the one value left to return.
    luaL_register(L, "logbinding", kFunctions);
    lua_newtable(L);
    setNumber(L, "DEFAULT", 128);
    setNumber(L, "EVENTS", 136);
    setNumber(L, "POWERD", 144);
    setNumber(L, "CVM", 152);
    setNumber(L, "SYSTEM", 160);
    lua_setfield(L, -2, "PLOG_FACILITY");
    lua_newtable(L);
    const char* const ids[][2] = {{"CRIT", "C"},  {"ERR", "E"},   {"WARN", "W"}, {"INFO", "I"},
                                  {"DEBUG", "D"}, {"EVENT", "T"}, {"PERF", "P"}};
    for (const auto& id : ids) setString(L, id[0], id[1]);
    lua_setfield(L, -2, "PLOG_MSG_ID");
    lua_newtable(L);
    setNumber(L, "CRIT", 0x4000000);
    setNumber(L, "ERROR", 0x2000000);
    setNumber(L, "WARN", 0x1000000);
    setNumber(L, "INFO", 0x800000);
    setNumber(L, "EVENT", 0x200000);
    // Each debug level is one bit lower than the one before: DEBUG0 is 0x8000 and DEBUG9 is 0x8000
    // >> 9 = 64.
    for (int i = 0; i <= 9; ++i) {
        char key[8];
        snprintf(key, sizeof key, "DEBUG%d", i);
        setNumber(L, key, 0x8000 >> i);
    }
    setNumber(L, "PERF", 0x20);
    lua_setfield(L, -2, "PLOG_LEVEL");
    lua_newtable(L);
    setNumber(L, "INFO", 6);
    setNumber(L, "EMERG", 0);
    setNumber(L, "ERR", 3);
    setNumber(L, "WARNING", 4);
    setNumber(L, "NOTICE", 5);
    setNumber(L, "DEBUG", 7);
    lua_setfield(L, -2, "SYSLOG");
    return 1;
}
