// Key maps: defaults, carried-over sizes, refusal of incomplete files, inflating and the file
// chosen by the screen size; argument parsing of the keyboard process.

#include <gtest/gtest.h>
#include <cstring>

#include "kb_test_env.h"
#include "syslogcap.h"

using namespace kbtest;

namespace {

bool logged(const std::string& text) {
    for (const std::string& line : syslogcap::texts())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

KbKeymap* loadText(const std::string& json) {
    writeFile("/tmp/test.keymap", json);
    return keymap_load_file("/tmp/test.keymap");
}

const char* kHead =
    "{\"keyboard_language\":\"en_US\",\"candidate_font\":\"Sans 12\",\"candidate_border\":4,"
    "\"candidate_separation\":8,\"candidate_height\":70,\"keyboard_height\":300,";

}  // namespace

TEST(Keymap, ArgsParseTakesTheNextElementOfKnownOptions) {
    struct Case {
        std::vector<const char*> args;
        int t1, t2, c2;
    } cases[] = {
        {{"kb", "-repeat_ms_threshold1"}, 400, 200, 4},
        {{"kb", "-repeat_ms_threshold2", "150"}, 400, 150, 4},
        {{"kb", "-x", "-repeat_count_threshold2", "9", "-repeat_ms_threshold1", "30"}, 30, 200, 9},
    };
    KbGlobals saved = globals;
    for (const Case& c : cases) {
        globals.repeat_ms_threshold1 = 400;
        globals.repeat_ms_threshold2 = 200;
        globals.repeat_count_threshold2 = 4;
        args_parse(static_cast<int>(c.args.size()), const_cast<char**>(c.args.data()));
        EXPECT_EQ(globals.repeat_ms_threshold1, c.t1);
        EXPECT_EQ(globals.repeat_ms_threshold2, c.t2);
        EXPECT_EQ(globals.repeat_count_threshold2, c.c2);
    }
    globals = saved;
}

TEST(Keymap, LayoutDefaultsCarryOverAndKeysMoveBelowTheCandidateBar) {
    KbKeymap* map = loadText(std::string(kHead) +
                             "\"keyboard_supports_caps\":1,\"layouts\":["
                             "{\"type\":16,\"font\":\"Sans\",\"keys\":[{\"label\":\"a\",\"value\":"
                             "\"a\",\"x\":0,\"y\":0}]},"
                             "{\"type\":32,\"font\":\"Sans\",\"width\":80,\"keys\":[{\"label\":"
                             "\"b\",\"value\":\"b\",\"x\":0,\"y\":5}]},"
                             "{\"type\":64,\"font\":\"Sans\",\"keys\":[{\"label\":\"c\",\"value\":"
                             "\"c\",\"x\":0,\"y\":0,\"height\":20}]}]}");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->supports_caps, 1);  // a number is not a boolean: the default holds
    EXPECT_EQ(map->can_scroll, 1);
    EXPECT_EQ(map->can_expand, 0);
    EXPECT_EQ(map->key_border_thickness, 2);
    EXPECT_EQ(map->key_bottom_border_thickness, 5);
    EXPECT_DOUBLE_EQ(map->large_font_scale, -1.0);
    ASSERT_EQ(map->layout_count, 3);
    EXPECT_EQ(map->layouts[0]->keys[0].width, 50);
    EXPECT_EQ(map->layouts[0]->keys[0].y, 70);
    EXPECT_EQ(map->layouts[1]->keys[0].width, 80);
    EXPECT_EQ(map->layouts[1]->keys[0].y, 75);
    EXPECT_EQ(map->layouts[2]->keys[0].width, 80);
    EXPECT_EQ(map->layouts[2]->keys[0].height, 20);
    keymap_unload(globals.keymap == map ? nullptr : map);
}

TEST(Keymap, AMissingRequiredFieldRefusesTheWholeMap) {
    syslogcap::clear();
    EXPECT_EQ(loadText(std::string(kHead) + "\"layouts\":[{\"type\":16,\"font\":\"Sans\",\"keys\":["
                                            "{\"label\":\"a\",\"value\":\"a\",\"x\":0,\"y\":0},"
                                            "{\"value\":\"b\",\"x\":0,\"y\":0}]}]}"),
              nullptr);
    EXPECT_TRUE(logged("E def:kb:key=label,layout=0,key=1:Failed to get string"));
    EXPECT_TRUE(logged("reached prv_keymap_load error"));
    struct Case {
        std::string text;
        const char* line;
    } cases[] = {
        {"{\"candidate_font\":\"x\"}", "E def:kb:key=keyboard_language:Failed to get string"},
        {std::string(kHead) + "\"layouts\":3}", "E def:kb:array=layouts:Failed to get array"},
        {std::string(kHead) + "\"layouts\":[{\"font\":\"x\",\"keys\":[]}]}",
         "E def:kb:key=type,layout=0:Failed to get integer"},
        {std::string(kHead) + "\"layouts\":[{\"type\":1,\"font\":\"x\",\"keys\":[{\"label\":\"a\","
                              "\"value\":\"a\",\"x\":0}]}]}",
         "E def:kb:key=y,layout=0,key=0:Failed to get integer"},
        // Below the candidate bar of height 70 such a key would lie past the integer range.
        {std::string(kHead) + "\"layouts\":[{\"type\":1,\"font\":\"x\",\"keys\":[{\"label\":\"a\","
                              "\"value\":\"a\",\"x\":0,\"y\":2147483600}]}]}",
         "E def:kb:key=y,layout=0,key=0:Failed to get integer"},
        {"not json", "E def:kb:obj=0x"},
    };
    for (const Case& c : cases) {
        syslogcap::clear();
        EXPECT_EQ(loadText(c.text), nullptr) << c.text;
        EXPECT_TRUE(logged(c.line)) << c.line;
    }
}

TEST(Keymap, InflatesGzipAndRefusesCorruptOrMissingFiles) {
    writeGzip("/tmp/a.gz", "hello keyboard");
    EXPECT_EQ(gzip_inflate_file("/tmp/a.gz", "/tmp/a.out"), 0);
    EXPECT_EQ(readFile("/tmp/a.out"), "hello keyboard");
    std::string gz = readFile("/tmp/a.gz");
    writeFile("/tmp/cut.gz", gz.substr(0, gz.size() - 6));
    EXPECT_EQ(gzip_inflate_file("/tmp/cut.gz", "/tmp/cut.out"), -1);
    writeFile("/tmp/plain.gz", "plain text");
    EXPECT_EQ(gzip_inflate_file("/tmp/plain.gz", "/tmp/plain.out"), -1);
    EXPECT_EQ(gzip_inflate_file("/tmp/none.gz", "/tmp/none.out"), -1);
    EXPECT_EQ(gzip_inflate_file(nullptr, "/tmp/none.out"), -1);
    // A corrupt key-map file: what inflates is kept, the parse fails, the load gives null.
    std::string map = keymapJson("zz");
    writeGzip("/usr/share/keyboard/zz/zz-600x800.keymap.gz", map);
    std::string whole = readFile("/usr/share/keyboard/zz/zz-600x800.keymap.gz");
    writeFile("/usr/share/keyboard/zz/zz-600x800.keymap.gz", whole.substr(0, whole.size() / 2));
    EXPECT_EQ(keymap_load_language("zz"), nullptr);
    EXPECT_FALSE(readFile("/var/local/system/current.keymap").empty());
    writeGzip("/usr/share/keyboard/zz/zz-600x800.keymap.gz", map);
}

TEST(Keymap, TheScreenSizeAndASafeLanguageCodeChooseTheFile) {
    EXPECT_EQ(keymap_exists("en_US"), 1);
    EXPECT_EQ(keymap_exists("xx"), 0);  // only a key map for 800x600
    EXPECT_EQ(keymap_exists("../en_US"), 0);
    EXPECT_EQ(keymap_exists("en_US/../de"), 0);
    EXPECT_EQ(keymap_exists("nope"), 0);
    EXPECT_EQ(keymap_exists(nullptr), 0);
    // The rotated screen: a second X server of 800x600.
    setenv("DISPLAY_SAVED", getenv("DISPLAY"), 1);
    {
        devmodels::XvfbServer rotated("800x600x24");
        ASSERT_TRUE(rotated.ok());
        Display* saved = globals.display;
        globals.display = XOpenDisplay(rotated.display().c_str());
        ASSERT_NE(globals.display, nullptr);
        EXPECT_EQ(keymap_exists("xx"), 1);
        EXPECT_EQ(keymap_exists("en_US"), 0);
        KbKeymap* map = keymap_load_language("xx");
        ASSERT_NE(map, nullptr);
        EXPECT_STREQ(map->keyboard_language, "xx");
        free(map->keyboard_language);
        map->keyboard_language = nullptr;
        XCloseDisplay(globals.display);
        globals.display = saved;
        KbKeymap* current = globals.keymap;
        globals.keymap = current;
        // keymap_unload also resets the pen state, harmless here.
        keymap_unload(map);
    }
    setenv("DISPLAY", getenv("DISPLAY_SAVED"), 1);
}

TEST(Keymap, AScreenSizeWithoutKeyMapEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // "xx" has a key map for 800x600 only; the next configure event needs one for 600x800.
            free(globals.language);
            globals.language = strdup("xx");
            gtk_widget_set_size_request(globals.drawing_area, 600, kCandHeight + kKeysHeight + 10);
            pumpUntil([] { return false; });  // the configure event ends the process before
        },
        ::testing::ExitedWithCode(2), "");
}
