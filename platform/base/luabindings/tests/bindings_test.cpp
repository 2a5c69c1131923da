// Lua scripts driving the logging, pixel-region and device-capability modules.
#include <plog.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <syslogcap.h>

#include <fstream>

#include "lua_fixture.h"

namespace {

// Drives the modules through short Lua chunks and compares the text run returns and the lines
// syslogcap caught. Each test has a fresh Lua state, but the modules stay loaded, so the mask and
// the caught lines outlive it; the tests that read the log set the mask and clear the lines first.
// Globals such as lb, px and caps are set by a test's first chunk and used by later ones, so the
// order of the run calls matters.
TEST_F(LuaTest, LoggingFollowsTheMask) {
    g_vexo33_log_mask = 0;
    syslogcap::clear();
    ASSERT_EQ(run("lb = require 'logbinding'; return lb.PLOG_LEVEL.DEBUG9"), "64");
    // "T" for EVENT, 160 for SYSTEM and 5 for NOTICE, joined as text.
    EXPECT_EQ(run("return lb.PLOG_MSG_ID.EVENT .. lb.PLOG_FACILITY.SYSTEM .. lb.SYSLOG.NOTICE"),
              "T1605");
    // The mask is still 0, so no level can share a bit with it.
    run("lb.log(6, lb.PLOG_LEVEL.INFO, 'before init', false)");
    EXPECT_TRUE(syslogcap::texts().empty());
    run("lb.init('reader')");  // the identity alone: "lua" and the default facility
    EXPECT_EQ(g_vexo33_log_mask, PLOG_INFO_LEVEL);
    run("lb.log(6, lb.PLOG_LEVEL.INFO, 'shown', false)");
    // DEBUG0 is 0x8000, a bit the mask set by init lacks, so this adds no line.
    run("lb.log(7, lb.PLOG_LEVEL.DEBUG0, 'hidden', false)");
    // 0x2000000 is the ERROR level; the number 42 is accepted as a message and logged as text.
    run("lb.log(3, 0x2000000, 42, false)");
    run("lb.log(3, 0x2000000, 'plain', 1)");
    run("lb.log(3, 0x2000000, 'stamped', true)");
    run("lb.log(3, 0x2000000, {}, false)");
    auto lines = syslogcap::lines();
    // Five calls got past the mask, but the table message makes two lines: the complaint and then
    // "problem".
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].text, "shown");
    EXPECT_EQ(lines[0].priority, 6);
    EXPECT_EQ(lines[0].ident, "lua");
    EXPECT_EQ(lines[0].facility, 128);
    EXPECT_EQ(lines[1].text, "42");
    EXPECT_EQ(lines[2].text, "plain");
    // Only the start is compared, since the time after it changes from run to run.
    EXPECT_EQ(lines[3].text.rfind("stamped = ", 0), 0u);
    EXPECT_EQ(lines[4].text,
              "E plog_lua:badmsg::log message is not a string, defaulting to \"problem\"");
    EXPECT_EQ(lines[5].text, "problem");
    EXPECT_EQ(run("return lb.check_log_level(lb.PLOG_LEVEL.DEBUG9)"), "false");
    // With every bit set, DEBUG9's 64 now passes. The init below overwrites the mask again.
    g_vexo33_log_mask = 0xffffffff;
    EXPECT_EQ(run("return lb.check_log_level(lb.PLOG_LEVEL.DEBUG9)"), "true");
    run("lb.init('daemon', lb.PLOG_FACILITY.EVENTS)");
    run("lb.log(6, lb.PLOG_LEVEL.INFO, 'again', false)");
    EXPECT_EQ(syslogcap::lines().back().ident, "daemon");
    EXPECT_EQ(syslogcap::lines().back().facility, 136);
}

TEST_F(LuaTest, PixelRegions) {
    ASSERT_EQ(run("px = require 'pixregionlua'; return tostring(px.region.new(0, 0, 10, 5))"),
              "region(10x5+0+0)");
    EXPECT_EQ(run("return tostring(px.region.new(-3, 2, 4, 4))"), "region(4x4-3+2)");
    EXPECT_EQ(run("return tostring(px.region.new())"), "region()");
    // The rectangles share the edge x = 10 and the same rows, so the union is a single 15x5 box.
    EXPECT_EQ(run("return tostring(px.region.new(0,0,10,5) + px.region.new(10,0,5,5))"),
              "region(15x5+0+0)");
    EXPECT_EQ(run("local r = px.region.new(0,0,10,5); return (r - r):isempty()"), "true");
    // Taking away rows 0 to 4 leaves the lower half, hence y from 5 to 10.
    EXPECT_EQ(run("local r = px.region.new(0,0,10,10) - px.region.new(0,0,10,5);"
                  "local a,b,c,d = r:extents(); return a..','..b..','..c..','..d"),
              "0,5,10,10");
    EXPECT_EQ(run("return px.region.new(1,1,2,2) == px.region.new(1,1,2,2)"), "true");
    EXPECT_EQ(run("return px.region.new(1,1,2,2) == px.region.new(1,1,2,3)"), "false");
    // Lua puts the chunk's position before the message, so these checks search the text and do not
    // compare it whole.
    EXPECT_NE(run("px.region.new(1, 2, 3)").find(": invalid number of arguments (3)"),
              std::string::npos);
    EXPECT_NE(run("px.region.new(0, 0, -1, 5)").find("#3"), std::string::npos);
    EXPECT_NE(run("px.region.new(0, 0, -1, 5)").find("negative value"), std::string::npos);
    // Calling extents with a dot passes the plain table as the region, and the type error names
    // the metatable it wanted.
    EXPECT_NE(run("return px.region.new():isempty() and px.region.new().extents({})")
                  .find("pixman.region"),
              std::string::npos);
}

TEST_F(LuaTest, DeviceCapabilities) {
    char tmpl[] = "/tmp/capsroot.XXXXXX";
    // mkdtemp writes the real name over the X characters, so the template has to be a writable
    // array.
    std::string dir = mkdtemp(tmpl);
    mkdir((dir + "/var").c_str(), 0700);
    mkdir((dir + "/var/local").c_str(), 0700);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a script asks for a value.
    std::ofstream(dir + "/var/local/devcaps.conf")
        << "[features]\nwifi=1\n[display]\nwidth=1072\nname=paper\n[device]\nlow_ram=1\n";
    setenv("QZ_TEST_ROOT", dir.c_str(), 1);
    g_vexo33_log_mask = PLOG_INFO_LEVEL;
    syslogcap::clear();
    ASSERT_EQ(run("caps = require 'capslua'; return caps.devcap_get_string('display', 'name')"),
              "paper");
    EXPECT_EQ(run("return caps.devcap_get_string('display', 'none')"), "nil");
    EXPECT_EQ(run("local s, v = caps.devcap_get_int('display', 'width'); return s..':'..v"),
              "0:1072");
    // A failed lookup still gives a second result: a nonzero status together with the value 0.
    EXPECT_EQ(run("local s, v = caps.devcap_get_int('unknown', 'width'); return (s ~= 0) and v"),
              "0");
    EXPECT_EQ(run("return caps.devcap_is_available('wifi')"), "true");
    EXPECT_EQ(run("return caps.devcap_is_available('audio')"), "false");
    EXPECT_EQ(run("return caps.devcap_is_available({})"), "false");
    // Counts the results, because run would show "nil" both for no result and for a nil one. A nil
    // argument gives none at all, unlike the unknown name above.
    EXPECT_EQ(run("return select('#', caps.devcap_get_string('display', nil))"), "0");
    EXPECT_EQ(run("return caps.is_low_ram_device()"), "true");
    EXPECT_EQ(run("return caps.is_low_varlocal_device()"), "false");
    // Two lines in call order, from devcap_is_available({}) and from the nil name; lookups that
    // merely find nothing log no error.
    EXPECT_EQ(syslogcap::texts(),
              (std::vector<std::string>{"E CAPSLUA_WRAPPER:badarg::Expecting string argument",
                                        "E CAPSLUA_WRAPPER:badargs::arguments are not strings"}));
    // The environment belongs to the process and would otherwise carry over into later tests.
    unsetenv("QZ_TEST_ROOT");
    EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

}  // namespace
