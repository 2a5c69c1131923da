// The scripts' SQLite module: a statement SQLite refuses raises the JSON error the catalog reads
// its codes from, whatever SQLite's message holds.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <memory>
#include <string>

namespace {

// Lets the parsed error be freed even when an ASSERT leaves the test early.
struct SqliteModuleJsonDelete {
    void operator()(cJSON* json) const { cJSON_Delete(json); }
};

// The error text a chunk raises, or "<no error>".
std::string raisedBy(const std::string& chunk) {
    lua_State* vm = luaL_newstate();
    luaL_openlibs(vm);
    // require looks C modules up through package.cpath when it is called, so the path must be set
    // before the chunk runs.
    lua_getglobal(vm, "package");
    lua_pushstring(vm, CCAT_LUA_CPATH);
    lua_setfield(vm, -2, "cpath");
    lua_pop(vm, 1);
    std::string text = "<no error>";
    // A failed chunk leaves its error value on top of the stack. It is copied into a std::string
    // because lua_close frees the Lua one.
    if (luaL_dostring(vm, chunk.c_str()) != 0)
        text = lua_isstring(vm, -1) ? lua_tostring(vm, -1) : "<not text>";
    lua_close(vm);
    return text;
}

// The names pass through C++ and Lua escapes before SQLite sees them: four backslashes in the
// source are one in the table name. The module has to escape the message again for JSON, or a\b
// would be read back as a backspace and the quotes around "x" would end the string early.
TEST(SqliteModule, RefusedStatementsRaiseJsonWithSqlitesMessage) {
    struct Case {
        const char* statement;
        const char* message;
        int code;
    } cases[] = {
        {"db:exec('x')", "near \"x\": syntax error", 1},
        {"db:query('SELECT * FROM \"a\\\\b\"')", "no such table: a\\b", 1},
        {"db:query('SELECT * FROM \"a\\nb\"')", "no such table: a\nb", 1},
        {"db:exec('CREATE TABLE t ( v UNIQUE ); INSERT INTO t VALUES (1); "
         "INSERT INTO t VALUES (1)')",
         "UNIQUE constraint failed: t.v", 19},
    };
    for (const auto& c : cases) {
        const std::string raised = raisedBy(
            std::string("local db = require('ccat_sqlite').open(':memory:')\n") + c.statement);
        // The raised text must be JSON from its first character; a Lua position prefix such as
        // [string "..."]:2: would make the parse fail.
        std::unique_ptr<cJSON, SqliteModuleJsonDelete> json(cJSON_Parse(raised.c_str()));
        ASSERT_NE(json, nullptr) << c.statement << ": " << raised;
        const cJSON* status = cJSON_GetObjectItemCaseSensitive(json.get(), "http_status_code");
        const cJSON* code = cJSON_GetObjectItemCaseSensitive(json.get(), "sqlite3_code");
        const cJSON* message = cJSON_GetObjectItemCaseSensitive(json.get(), "message");
        EXPECT_EQ(cJSON_IsNumber(status) ? status->valueint : -1, 500) << c.statement;
        // A missing or non-numeric field reads as -1, which no case expects. Code 19 is SQLite's
        // primary constraint code, not the extended one for UNIQUE.
        EXPECT_EQ(cJSON_IsNumber(code) ? code->valueint : -1, c.code) << c.statement;
        EXPECT_STREQ(cJSON_GetStringValue(message), c.message) << c.statement;
    }
}

}  // namespace
