// Window titles built with hints, and the client messages as the window manager receives them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "winhints.h"
#include "xvfb_server.h"

namespace {

// The title split into its base and its sorted hints (their order is not defined).
std::vector<std::string> parts(WinMgrName* n) {
    char* text = win_mgr_utils_to_string(n);
    std::string s(text);
    free(text);
    std::vector<std::string> out;
    size_t start = 0, pos;
    // The base holds one "_" (between kind and name); hints follow, each after a "_".
    pos = s.find('_', s.find('_') + 1);
    out.push_back(s.substr(0, pos));
    while (pos != std::string::npos) {
        start = pos + 1;
        pos = s.find('_', start);
        out.push_back(s.substr(start, pos == std::string::npos ? pos : pos - start));
    }
    std::sort(out.begin() + 1, out.end());
    return out;
}

using Parts = std::vector<std::string>;

TEST(WindowNames, BaseTextsAndNameLimits) {
    WinMgrName* kb = win_mgr_utils_new_keyboard_name();
    EXPECT_EQ(parts(kb), Parts{"L:KB_N:keyboard"});
    win_mgr_utils_free_name(kb);
    WinMgrName* fifteen = win_mgr_utils_new_name(6, "abcdefghijklmno");
    ASSERT_NE(fifteen, nullptr);
    win_mgr_utils_free_name(fifteen);
    EXPECT_EQ(win_mgr_utils_new_name(6, "abcdefghijklmnop"), nullptr);
    EXPECT_EQ(win_mgr_utils_new_name(0, ""), nullptr);
    EXPECT_EQ(win_mgr_utils_new_name(7, "x"), nullptr);
    EXPECT_EQ(win_mgr_utils_to_string(nullptr), nullptr);
    EXPECT_EQ(win_mgr_utils_free_name(nullptr), 1);
}

TEST(WindowNames, SettersStoreRefuseOrRemoveTheirHints) {
    struct Row {
        const char* name;
        int (*set)(WinMgrName*);
        int result;
        Parts want;
    } rows[] = {
        {"orientation 5",
         [](WinMgrName* n) { return win_mgr_utils_add_orientation(n, 5); },
         0,
         {"L:D_N:dialog", "O:UL"}},
        {"orientation 15",
         [](WinMgrName* n) { return win_mgr_utils_add_orientation(n, 15); },
         0,
         {"L:D_N:dialog", "O:UDLR"}},
        {"orientation 16",
         [](WinMgrName* n) { return win_mgr_utils_add_orientation(n, 16); },
         1,
         {"L:D_N:dialog"}},
        {"draw mode 4",
         [](WinMgrName* n) { return win_mgr_utils_set_draw_mode(n, 4); },
         0,
         {"L:D_N:dialog", "DM:H"}},
        {"draw mode 6",
         [](WinMgrName* n) { return win_mgr_utils_set_draw_mode(n, 6); },
         1,
         {"L:D_N:dialog"}},
        {"flash on show 4",
         [](WinMgrName* n) { return win_mgr_utils_add_flash_on_show(n, 4); },
         0,
         {"L:D_N:dialog", "FS:A"}},
        {"flash on hide 4",
         [](WinMgrName* n) { return win_mgr_utils_add_flash_on_hide(n, 4); },
         1,
         {"L:D_N:dialog"}},
        {"escaped value",
         [](WinMgrName* n) { return win_mgr_utils_add_id(n, "a_b:c"); },
         0,
         {"L:D_N:dialog", "ID:a-b-c"}},
        {"id twice",
         [](WinMgrName* n) {
             win_mgr_utils_add_id(n, "first");
             return win_mgr_utils_add_id(n, "second");
         },
         0,
         {"L:D_N:dialog", "ID:second"}},
        {"boolean cleared",
         [](WinMgrName* n) {
             win_mgr_utils_add_is_modal(n, 1);
             return win_mgr_utils_add_is_modal(n, 0);
         },
         0,
         {"L:D_N:dialog"}},
        {"tap-away button 18",
         [](WinMgrName* n) { return win_mgr_utils_add_tap_away_button(n, "abcdefghijklmnopqr"); },
         0,
         {"L:D_N:dialog", "TAB:abcdefghijklmnopqr"}},
        {"tap-away button 19",
         [](WinMgrName* n) { return win_mgr_utils_add_tap_away_button(n, "abcdefghijklmnopqrs"); },
         1,
         {"L:D_N:dialog"}},
        {"empty tap-away parent",
         [](WinMgrName* n) { return win_mgr_utils_add_tap_away_parent(n, ""); },
         1,
         {"L:D_N:dialog"}},
        {"custom key",
         [](WinMgrName* n) { return win_mgr_utils_add_custom_prop(n, "my_key", "v"); },
         0,
         {"L:D_N:dialog", "my-key:v"}},
        {"reserved custom key",
         [](WinMgrName* n) { return win_mgr_utils_add_custom_prop(n, "ID", "v"); },
         1,
         {"L:D_N:dialog"}},
        {"lower-case custom key",
         [](WinMgrName* n) { return win_mgr_utils_add_custom_prop(n, "id", "v"); },
         0,
         {"L:D_N:dialog", "id:v"}},
        {"size hints widths",
         [](WinMgrName* n) {
             win_mgr_utils_set_size_hints(n, 1, 2, 3, 4, 3);
             return win_mgr_utils_set_size_hints(n, 10, 20, 30, 40, 1);
         },
         0,
         {"L:D_N:dialog", "LanW:30", "PorW:10"}},
        {"custom corners",
         [](WinMgrName* n) { return win_mgr_utils_set_custom_corner_radii(n, 1, 2, 3, -4); },
         0,
         {"L:D_N:dialog", "RC:custom", "RCBL:3", "RCBR:-4", "RCTL:1", "RCTR:2"}},
        {"inset removed",
         [](WinMgrName* n) {
             WinMgrInset inset{1, 2, 3, 4};
             win_mgr_utils_set_draw_mode_inset(n, &inset);
             return win_mgr_utils_set_draw_mode_inset(n, nullptr);
         },
         0,
         {"L:D_N:dialog"}},
        {"sensitive mode",
         [](WinMgrName* n) { return win_mgr_utils_set_sensitive_mode(n, -2, 1); },
         0,
         {"L:D_N:dialog", "S:-2"}},
    };
    for (const Row& r : rows) {
        WinMgrName* n = win_mgr_utils_new_dialog_name();
        EXPECT_EQ(r.set(n), r.result) << r.name;
        EXPECT_EQ(parts(n), r.want) << r.name;
        win_mgr_utils_free_name(n);
    }
    EXPECT_EQ(win_mgr_utils_add_id(nullptr, "x"), 1);
}

TEST(WindowManagerMessages, PayloadsReachTheRootWindow) {
    devmodels::XvfbServer server;
    ASSERT_TRUE(server.ok());
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    Window root = RootWindow(d, 0);
    XSelectInput(d, root, SubstructureNotifyMask);
    Window w = XCreateSimpleWindow(d, root, 0, 0, 10, 10, 0, 0, 0);
    XSync(d, False);
    struct Row {
        const char* type;
        int (*send)(Display*, Window);
        std::vector<unsigned char> bytes;
    } rows[] = {
        {"vexo33_flash",
         [](Display* dd, Window ww) {
             return win_mgr_utils_flash_region(dd, ww, 2, 10, 20, 30, 40);
         },
         {0x0A, 0, 0x14, 0, 0x1E, 0, 0x28, 0, 2}},
        {"vexo33_create_trigger",
         [](Display* dd, Window ww) {
             return win_mgr_utils_create_flash_trigger_with_flags(dd, ww, 1, 2, 300, -1, 5, 6, 7, 8,
                                                                  0x01020304u);
         },
         {1, 2, 0x2C, 1, 0xFF, 0xFF, 5, 0, 6, 0, 7, 0, 8, 0, 4, 3, 2, 1}},
        {"vexo33_clear_trigger",
         [](Display* dd, Window ww) { return win_mgr_utils_clear_flash_trigger(dd, ww, 9); },
         {9}},
    };
    for (const Row& r : rows) {
        ASSERT_EQ(r.send(d, w), 0) << r.type;
        XEvent e;
        do XNextEvent(d, &e);
        while (e.type != ClientMessage);
        EXPECT_EQ(e.xclient.window, w);
        EXPECT_EQ(e.xclient.format, 8);
        char* name = XGetAtomName(d, e.xclient.message_type);
        EXPECT_STREQ(name, r.type);
        XFree(name);
        std::vector<unsigned char> got(e.xclient.data.b, e.xclient.data.b + r.bytes.size());
        EXPECT_EQ(got, r.bytes) << r.type;
    }
    EXPECT_EQ(win_mgr_utils_flash_region(nullptr, w, 2, 0, 0, 1, 1), 1);
    EXPECT_EQ(win_mgr_utils_flash_region(d, 0, 2, 0, 0, 1, 1), 1);
    XCloseDisplay(d);
}

}  // namespace
