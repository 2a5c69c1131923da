// X11 key injection into the focused window, the root window size, the keyboard window's
// window-manager hints and the kana transformation of the last typed character.
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>

#include "kb_internal.h"
#include "winhints.h"

namespace {

volatile int s_x11_op = 0;   // the last X operation, for the connection-loss handler
int s_spare_index = 0;       // next spare key code: 220 + index, index 0 to 34
long long s_release_ms = 0;  // pen-release time for the latency mark, 0 none
WinMgrName* s_win_name = nullptr;
int s_last_visibility = 0;

constexpr int kFirstSpareKeycode = 220;
constexpr int kSpareKeycodes = 35;

int prv_x11_io_error(Display*) {
    plog_error("def:kb:operation=%d:XIOError", s_x11_op);
    return 0;
}

Display* display() {
    if (!globals.display) x11_init();
    return globals.display;
}

KeyCode prv_add_key_to_keymap(Display* d, KeySym keysym) {
    KB_DEBUG("def:prv_add_key_to_keymap: key=%d index=%d (%s:%s:%d)", static_cast<int>(keysym),
             s_spare_index);
    s_x11_op = 25;
    KeySym syms[1] = {keysym};
    XChangeKeyboardMapping(d, kFirstSpareKeycode + s_spare_index, 1, syms, 1);
    s_spare_index = (s_spare_index + 1) % kSpareKeycodes;
    s_x11_op = 26;
    XSync(d, False);
    return XKeysymToKeycode(d, keysym);
}

struct KanaPair {
    const char* base;
    const char* changed;
};

constexpr KanaPair kVoiced[] = {
    {"か", "が"}, {"き", "ぎ"}, {"く", "ぐ"}, {"け", "げ"}, {"こ", "ご"}, {"さ", "ざ"},
    {"し", "じ"}, {"す", "ず"}, {"せ", "ぜ"}, {"そ", "ぞ"}, {"た", "だ"}, {"ち", "ぢ"},
    {"つ", "づ"}, {"て", "で"}, {"と", "ど"}, {"は", "ば"}, {"ひ", "び"}, {"ふ", "ぶ"},
    {"へ", "べ"}, {"ほ", "ぼ"}, {"う", "ゔ"}, {"ゝ", "ゞ"}};
constexpr KanaPair kSemiVoiced[] = {
    {"は", "ぱ"}, {"ひ", "ぴ"}, {"ふ", "ぷ"}, {"へ", "ぺ"}, {"ほ", "ぽ"}};
constexpr KanaPair kSmall[] = {{"あ", "ぁ"}, {"い", "ぃ"}, {"う", "ぅ"}, {"え", "ぇ"},
                               {"お", "ぉ"}, {"つ", "っ"}, {"や", "ゃ"}, {"ゆ", "ゅ"},
                               {"よ", "ょ"}, {"わ", "ゎ"}, {"か", "ゕ"}, {"け", "ゖ"}};

template <size_t N>
const char* partner(const KanaPair (&table)[N], const char* c) {
    for (const auto& pair : table) {
        if (strcmp(pair.base, c) == 0) return pair.changed;
    }
    for (const auto& pair : table) {
        if (strcmp(pair.changed, c) == 0) return pair.base;
    }
    return nullptr;
}

int prv_transform_char(char* c, gunichar key) {
    if (!c || strlen(c) != 3) return 0;
    const char* other = nullptr;
    if (key == 0xE001)
        other = partner(kVoiced, c);
    else if (key == 0xE002)
        other = partner(kSemiVoiced, c);
    else if (key == 0xE003)
        other = partner(kSmall, c);
    else
        return 0;
    if (!other) {
        KB_DEBUG("def:utils: tansform not applicable? %s (%s:%s:%d)", c);
        return 0;
    }
    if (strlen(other) != 3) {
        plog_error("def:kb:utils: bad new_char_len length (%d):prv_transform_char",
                   static_cast<int>(strlen(other)));
        return 0;
    }
    KB_DEBUG("def:utils: transform the utf8 char from %s to %s (%s:%s:%d)", c, other);
    memcpy(c, other, 3);
    return 1;
}

}  // namespace

extern "C" void x11_init(void) {
    XSetIOErrorHandler(prv_x11_io_error);
    s_x11_op = 1;
    globals.display = XOpenDisplay(nullptr);
    if (!globals.display) {
        plog_error("def:kb:display=%s:Failed to open XOpenDisplay", "NULL");
        exit(0);
    }
    s_x11_op = 2;
}

extern "C" void x11_send_key(unsigned long keysym, unsigned int state) {
    kb::PerfMark perf;
    Display* d = display();
    Window focus = 0;
    int revert = 0;
    s_x11_op = 8;
    XGetInputFocus(d, &focus, &revert);
    s_x11_op = 10;
    KeyCode code = XKeysymToKeycode(d, keysym);
    if (code == 0) code = prv_add_key_to_keymap(d, keysym);
    XKeyEvent event{};
    event.display = d;
    event.window = focus;
    event.root = RootWindow(d, DefaultScreen(d));
    event.subwindow = None;
    event.time = CurrentTime;
    event.x = event.y = event.x_root = event.y_root = 1;
    event.state = state;
    event.keycode = code;
    event.same_screen = True;
    event.send_event = True;
    event.type = KeyPress;
    s_x11_op = 11;
    XSendEvent(d, focus, True, KeyPressMask, reinterpret_cast<XEvent*>(&event));
    event.type = KeyRelease;
    s_x11_op = 12;
    XSendEvent(d, focus, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&event));
    s_x11_op = 13;
    perf.mark("XSendEvent");
    if (s_release_ms) {
        plog_perf("def:kb:time=%dmsec:Release_to_XSendEvent",
                  static_cast<int>(kb::nowMs() - s_release_ms));
        s_release_ms = 0;
    }
    s_x11_op = 14;
}

extern "C" void x11_sync(void) {
    kb::PerfMark perf;
    Display* d = display();
    s_x11_op = 17;
    XSync(d, False);
    s_x11_op = 18;
    perf.mark("x11_sync");
}

extern "C" void x11_get_screen_dimensions(int* width, int* height) {
    Display* d = display();
    s_x11_op = 23;
    XWindowAttributes attributes{};
    XGetWindowAttributes(d, RootWindow(d, DefaultScreen(d)), &attributes);
    s_x11_op = 24;
    if (width) *width = attributes.width;
    if (height) *height = attributes.height;
}

extern "C" void x11_set_start_time(long long milliseconds) {
    s_release_ms = milliseconds;
}

extern "C" int win_set_window_title(int visibility) {
    if (!globals.window) return 0;
    if (!s_win_name) s_win_name = win_mgr_utils_new_keyboard_name();
    if (!s_win_name) {
        plog_error("def:kb:winName=0x%x:win_mgr_utils_new_keyboard_name() failed", 0);
        return -1;
    }
    auto id = static_cast<unsigned>(reinterpret_cast<uintptr_t>(s_win_name));
    int status = win_mgr_utils_add_kb_visibility(s_win_name, visibility);
    if (status != 0) {
        plog_error(
            "def:kb:winName=0x%x,value=%d,status=%d:win_mgr_utils_add_kb_visibility() failed", id,
            visibility, status);
        return -1;
    }
    if ((status = win_mgr_utils_set_draw_mode(s_win_name, 2)) != 0) {
        plog_error("def:kb:winName=0x%x,status=%d:win_mgr_utils_set_draw_mode() failed", id,
                   status);
        return -1;
    }
    WinMgrInset inset{5, kb::keymapCandidateHeight() + 5, 5, 5};
    if ((status = win_mgr_utils_set_draw_mode_inset(s_win_name, &inset)) != 0) {
        plog_error("def:kb:winName=0x%x,status=%d:win_mgr_utils_set_draw_mode_inset() failed", id,
                   status);
        return -1;
    }
    const KbKeymap* map = globals.keymap;
    if (map && map->portrait_height && map->landscape_height) {
        status = win_mgr_utils_set_size_hints(s_win_name, 0, map->portrait_height, 0,
                                              map->landscape_height, 2);
        if (status != 0) {
            plog_error("def:kb:winName=0x%x,status=%d:win_mgr_utils_set_size_hints() failed", id,
                       status);
            return -1;
        }
    }
    char* title = win_mgr_utils_to_string(s_win_name);
    if (!title) {
        plog_error("def:kb:winName=0x%x:win_mgr_utils_to_string() failed", id);
        return -1;
    }
    gtk_window_set_title(GTK_WINDOW(globals.window), title);
    free(title);
    s_last_visibility = visibility;
    return 0;
}

extern "C" int transform_char(char* character, gunichar key) {
    return prv_transform_char(character, key);
}
