// A small SQLite binding for the catalog's scripts: open a database, run statements with bound
// values, read rows. A database object is a table whose field "handle" is a full userdata
// holding the connection in its first word.
#include <cjson/cJSON.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <sqlite3.h>

namespace {

// Loading the module registers a metatable for connection handles and returns a table with `open`.
// That gives scripts a database table carrying the handle and its methods, which expect the table
// itself as first argument (db:query). SQLite failures leave as Lua errors whose text holds JSON
// with the HTTP status and the SQLite code. An explicit close and the garbage collector share the
// handle's one pointer, and whichever comes first sets it to null.
constexpr const char* kHandleMeta = "ccat_sqlite.handle";

sqlite3* connectionOf(lua_State* L, int index) {
    luaL_checktype(L, index, LUA_TTABLE);
    lua_getfield(L, index, "handle");
    auto** slot = static_cast<sqlite3**>(luaL_checkudata(L, -1, kHandleMeta));
    // The slot stays valid after the pop, because the database table still refers to the userdata.
    lua_pop(L, 1);
    if (!*slot) luaL_error(L, "database is closed");
    return *slot;
}

// Raises {"http_status_code":500,"sqlite3_code":rc,"message":...} with SQLite's message as a
// JSON string: it may hold quotes, backslashes and control characters.
int raise(lua_State* L, sqlite3* db, int rc) {
    cJSON* message = cJSON_CreateString(sqlite3_errmsg(db));
    char* quoted = message ? cJSON_PrintUnformatted(message) : nullptr;
    cJSON_Delete(message);
    lua_pushfstring(L, "{\"http_status_code\":500,\"sqlite3_code\":%d,\"message\":%s}", rc,
                    quoted ? quoted : "\"\"");
    // Freed before lua_error, which does not return; lua_pushfstring has already copied the text.
    cJSON_free(quoted);
    return lua_error(L);
}

// Binds the stack values from index `first` up to parameters counted from 1: with first = 3, stack
// index 5 goes to parameter 3. Nil, and any type without a case of its own, becomes NULL.
void bindAll(lua_State* L, sqlite3_stmt* stmt, int first) {
    const int top = lua_gettop(L);
    for (int i = first; i <= top; ++i) {
        const int at = i - first + 1;
        switch (lua_type(L, i)) {
            case LUA_TNUMBER:
                sqlite3_bind_double(stmt, at, lua_tonumber(L, i));
                break;
            case LUA_TSTRING: {
                size_t n = 0;
                const char* s = lua_tolstring(L, i, &n);
                sqlite3_bind_text(stmt, at, s, static_cast<int>(n), SQLITE_TRANSIENT);
                break;
            }
            case LUA_TBOOLEAN:
                sqlite3_bind_int(stmt, at, lua_toboolean(L, i));
                break;
            default:
                sqlite3_bind_null(stmt, at);
        }
    }
}

// Integers pass through a double, the usual Lua 5.1 number, and so are exact up to 2^53. Text and
// blobs both become Lua strings.
void pushColumn(lua_State* L, sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            lua_pushnumber(L, sqlite3_column_double(stmt, column));
            break;
        case SQLITE_NULL:
            lua_pushnil(L);
            break;
        default:
            lua_pushlstring(L, reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                            sqlite3_column_bytes(stmt, column));
    }
}

// db:query(sql, values...) -> array of rows keyed by column name.
int query(lua_State* L) {
    sqlite3* db = connectionOf(L, 1);
    const char* sql = luaL_checkstring(L, 2);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return raise(L, db, rc);
    bindAll(L, stmt, 3);
    lua_newtable(L);
    int row = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        lua_newtable(L);
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            pushColumn(L, stmt, c);
            // Pops the value into the row. A NULL column sets nil, so its key is absent from the
            // row, and of two columns with the same name the later one stays.
            lua_setfield(L, -2, sqlite3_column_name(stmt, c));
        }
        lua_rawseti(L, -2, ++row);
    }
    // Finalized before the result is checked, since raise jumps out of this function and the
    // statement would otherwise stay open.
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return raise(L, db, rc);
    return 1;
}

// db:exec(sql): runs every statement of a script.
int exec(lua_State* L) {
    sqlite3* db = connectionOf(L, 1);
    int rc = sqlite3_exec(db, luaL_checkstring(L, 2), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return raise(L, db, rc);
    return 0;
}

// Looks up the slot itself instead of through connectionOf, which raises an error on a closed
// database; closing twice therefore does nothing the second time.
int close(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_getfield(L, 1, "handle");
    auto** slot = static_cast<sqlite3**>(luaL_checkudata(L, -1, kHandleMeta));
    if (*slot) sqlite3_close(*slot);
    *slot = nullptr;
    return 0;
}

// Runs as __gc with the userdata itself as argument, and closes a connection the script left open.
int collectHandle(lua_State* L) {
    auto** slot = static_cast<sqlite3**>(luaL_checkudata(L, 1, kHandleMeta));
    if (*slot) sqlite3_close(*slot);
    *slot = nullptr;
    return 0;
}

int open(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    sqlite3* db = nullptr;
    int rc = sqlite3_open(path, &db);
    if (rc != SQLITE_OK) {
        // sqlite3_open usually hands back a connection even when it fails, and that has to be
        // closed too.
        sqlite3_close(db);
        return luaL_error(L, "{\"http_status_code\":500,\"sqlite3_code\":%d}", rc);
    }
    // A statement that meets another connection's lock retries for up to 5 seconds before it fails
    // as busy.
    sqlite3_busy_timeout(db, 5000);
    lua_newtable(L);
    auto** slot = static_cast<sqlite3**>(lua_newuserdata(L, sizeof(sqlite3*)));
    *slot = db;
    luaL_getmetatable(L, kHandleMeta);
    // The metatable is what makes connectionOf accept this userdata and what gets it closed on
    // collection.
    lua_setmetatable(L, -2);
    lua_setfield(L, -2, "handle");
    const luaL_Reg methods[] = {
        {"query", query}, {"exec", exec}, {"close", close}, {nullptr, nullptr}};
    for (const luaL_Reg* m = methods; m->name; ++m) {
        lua_pushcfunction(L, m->func);
        lua_setfield(L, -2, m->name);
    }
    return 1;
}

}  // namespace

// Lua's require finds this function by its name, luaopen_ plus the module name, so it has to stay
// exported. The metatable is registered here, before a script can call open, which looks it up by
// name.
extern "C" __attribute__((visibility("default"))) int luaopen_ccat_sqlite(lua_State* L) {
    luaL_newmetatable(L, kHandleMeta);
    lua_pushcfunction(L, collectHandle);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);
    const luaL_Reg functions[] = {{"open", open}, {nullptr, nullptr}};
    luaL_register(L, "ccat_sqlite", functions);
    return 1;
}
