// A Lua script on the bus: published properties set by another process, events both ways, the
// event loop, listeners and the error handler.
#include <plog.h>
#include <private_bus.h>
#include <stdio.h>
#include <sys/wait.h>

#include <chrono>

#include <string>

#include "lua_fixture.h"

namespace {

// Runs a command line; answers its output, or "exit N" when it failed.
std::string shell(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    int status = pclose(pipe);
    if (status != 0) return "exit " + std::to_string(WEXITSTATUS(status));
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

const std::string kProp = SIPC_PROP;
const std::string kSend = SIPC_SEND_EVENT;

class IpcLuaTest : public LuaTest {
  protected:
    sipc_testing::PrivateBus bus_;
};

TEST_F(IpcLuaTest, PropertiesEventsAndTheLoop) {
    ASSERT_TRUE(bus_.running());
    ASSERT_EQ(run("sipc = require 'libipclua'; return sipc.init()"), "nil");
    ASSERT_EQ(run("h = sipc.init('com.test.luasvc'); return type(h)"), "userdata");
    EXPECT_EQ(run("return sipc.ERROR.DUP_SUBSCRIPT .. sipc.ERROR.NO_SUCH_PROP"), "208");
    ASSERT_EQ(
        run("title = h:register_string_property('title', 'rw');"
            "count = h:register_int_property('count', 'r');"
            "secret = h:register_int_property('secret', 'w');"
            "changes = {}; title.listener = function(n, v) changes[#changes+1] = n..'='..v end;"
            "return title.source .. ':' .. title.name"),
        "com.test.luasvc:title");
    EXPECT_NE(run("h:register_int_property('bad', 'x')").find("Wrong property mode: x"),
              std::string::npos);
    EXPECT_NE(run("title.name = 'other'").find("Cannot write to field 'name'"), std::string::npos);

    EXPECT_EQ(shell(kProp + " com.test.luasvc title"), "");
    EXPECT_EQ(shell(kProp + " -i com.test.luasvc count"), "0");
    EXPECT_NE(shell(kProp + " -i com.test.luasvc count 5"), "");  // read only: refused
    EXPECT_NE(shell(kProp + " -i com.test.luasvc secret").rfind("exit", 0), std::string::npos);
    EXPECT_EQ(shell(kProp + " -i com.test.luasvc secret 9"), "");
    run("count.value = 12");
    EXPECT_EQ(shell(kProp + " -i com.test.luasvc count"), "12");

    EXPECT_EQ(shell(kProp + " com.test.luasvc title 'Sense and Sensibility'"), "");
    EXPECT_EQ(run("return title.value"), "Sense and Sensibility");  // at once, before the loop
    EXPECT_EQ(run("return #changes"), "0");
    run("for i = 1, 100 do if #changes >= 1 then break end sipc.run_event_loop(0.1) end");
    EXPECT_EQ(run("return table.concat(changes, ';')"), "title=Sense and Sensibility");

    // Events from another process: the specific listener wins over the catch-all one.
    ASSERT_EQ(run("seen = {};"
                  "h:subscribe('com.test.sender', 'ping', function(s, e, p) seen[#seen+1] = "
                  "e..':'..table.concat(p, ',') end);"
                  "return h:subscribe('com.test.sender', function(s, e, p) seen[#seen+1] = "
                  "'any:'..e end)"),
              "0");
    // Each event comes from a short-lived sender process whose name the bus checks as the
    // event arrives; a sender gone by then loses its event, so a lost one is sent again.
    const auto seen = [&] { return run("return table.concat(seen, ';')"); };
    for (int attempt = 0; attempt < 5 && seen().find("ping:7,x") == std::string::npos; ++attempt) {
        EXPECT_EQ(shell(kSend + " com.test.sender ping i:7 s:x"), "");
        run("for i = 1, 20 do if #seen > 0 then break end sipc.run_event_loop(0.1) end");
    }
    for (int attempt = 0; attempt < 5 && seen().find("any:pong") == std::string::npos; ++attempt) {
        EXPECT_EQ(shell(kSend + " com.test.sender pong"), "");
        run("for i = 1, 20 do if seen[#seen] == 'any:pong' then break end "
            "sipc.run_event_loop(0.1) end");
    }
    EXPECT_EQ(seen().rfind("ping:7,x", 0), 0u) << seen();
    EXPECT_EQ(seen().find("any:ping"), std::string::npos) << seen();  // the specific one won
    EXPECT_NE(seen().find("any:pong"), std::string::npos) << seen();

    // A listener's error reaches the handler and later work still runs.
    run("errors = {}; sipc.set_error_handler(function(m) errors[#errors+1] = m end);"
        "title.listener = function(n, v) error('bad '..v) end;"
        "count2 = h:register_int_property('level'); count2.listener = function(n, v) "
        "changes[#changes+1] = n..'='..v end");
    EXPECT_EQ(shell(kProp + " com.test.luasvc title boom"), "");
    EXPECT_EQ(shell(kProp + " -i com.test.luasvc level 4"), "");
    run("for i = 1, 100 do if #errors >= 1 and changes[#changes] == 'level=4' then break end "
        "sipc.run_event_loop(0.1) end");
    EXPECT_NE(run("return errors[1]").find("bad boom"), std::string::npos);
    EXPECT_EQ(run("return changes[#changes]"), "level=4");

    // Events sent by the script: a number and a text, in table order.
    ASSERT_EQ(run("other = sipc.init('com.test.luaother'); got = {};"
                  "other:subscribe('com.test.luasvc', 'hello', function(s, e, p) got = p end);"
                  "return h:send_event('hello', {7, 'x'})"),
              "0");
    run("for i = 1, 100 do if #got >= 2 then break end sipc.run_event_loop(0.1) end");
    EXPECT_EQ(run("return type(got[1]) .. got[1] .. type(got[2]) .. got[2]"), "number7stringx");
    EXPECT_NE(run("h:send_event('hello', 5)").find("table expected"), std::string::npos);

    EXPECT_EQ(run("return h:unregister_property('title')"), "0");
    EXPECT_NE(shell(kProp + " com.test.luasvc title").rfind("exit", 0), std::string::npos);
    run("h:close(); h:close(); other:close()");
    EXPECT_EQ(run("local again = sipc.init('com.test.luasvc'); again:close(); return 'ok'"), "ok");
}

TEST_F(IpcLuaTest, TheLoopEndsWithoutWork) {
    ASSERT_EQ(run("sipc = require 'libipclua'; h = sipc.init('com.test.idle'); return 'ok'"), "ok");
    auto start = std::chrono::steady_clock::now();
    run("sipc.run_event_loop()");
    run("sipc.run_event_loop(0.5)");
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The half-second loop waited out its time; the upper bound only catches a hang.
    EXPECT_GE(seconds, 0.45);
    EXPECT_LT(seconds, 30.0);
    run("h:close()");
}

}  // namespace
