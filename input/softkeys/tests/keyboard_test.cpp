// The keyboard window, X11 key injection into a focused window, drawing and pen input.

// GoogleTest before Xlib, whose None macro would break it.
#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstring>

#include "kb_test_clock.h"
#include "kb_test_env.h"
#include "syslogcap.h"

using namespace kbtest;

namespace {

// A plain Xlib window of its own connection that holds the input focus and records key events.
class FocusWindow {
  public:
    FocusWindow() {
        d_ = XOpenDisplay(nullptr);
        w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 100, 100, 0, 0, 0);
        XSelectInput(d_, w_, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapWindow(d_, w_);
        XEvent e;
        do XNextEvent(d_, &e);
        while (e.type != MapNotify);
        XSetInputFocus(d_, w_, RevertToParent, CurrentTime);
        XSync(d_, False);
    }
    ~FocusWindow() {
        XDestroyWindow(d_, w_);
        XCloseDisplay(d_);
    }
    // The key presses received so far: (keysym of the code's first column, state).
    std::vector<std::pair<KeySym, unsigned>> presses() {
        XSync(d_, False);
        std::vector<std::pair<KeySym, unsigned>> out;
        while (XPending(d_)) {
            XEvent e;
            XNextEvent(d_, &e);
            if (e.type != KeyPress) continue;
            int n = 0;
            KeySym* syms = XGetKeyboardMapping(d_, e.xkey.keycode, 1, &n);
            out.emplace_back(n > 0 ? syms[0] : NoSymbol, e.xkey.state);
            lastCode_ = e.xkey.keycode;
            XFree(syms);
        }
        return out;
    }
    unsigned lastCode() const { return lastCode_; }

  private:
    Display* d_;
    Window w_;
    unsigned lastCode_ = 0;
};

class Keyboard : public ::testing::Test {
  protected:
    void SetUp() override { resetKeyboard(); }
};

}  // namespace

TEST_F(Keyboard, KeyEventsReachTheFocusedWindowWithKeysymAndState) {
    FocusWindow target;
    x11_send_key('a', ShiftMask);  // a keysym the X keymap has: no remap
    x11_sync();
    auto got = target.presses();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], std::make_pair(KeySym('a'), unsigned(ShiftMask)));
    EXPECT_LT(target.lastCode(), 220u);
}

TEST_F(Keyboard, CharactersWithoutKeyCodeUseSpareCodesInTurn) {
    FocusWindow target;
    std::vector<unsigned> codes;
    for (int i = 0; i < 37; ++i) {
        x11_send_key(0x1000400 + i, 0);  // keysyms no key code carries
        x11_sync();
        auto got = target.presses();
        ASSERT_EQ(got.size(), 1u) << i;
        EXPECT_EQ(got[0].first, KeySym(0x1000400 + i));
        codes.push_back(target.lastCode());
    }
    // The spare codes go on from wherever earlier typing left them, wrapping after 254.
    for (size_t i = 1; i < codes.size(); ++i) {
        EXPECT_EQ(codes[i], codes[i - 1] == 254 ? 220u : codes[i - 1] + 1) << i;
        EXPECT_GE(codes[i], 220u);
    }
}

TEST_F(Keyboard, KanaTransformTogglesBetweenBaseAndChangedForms) {
    struct Case {
        const char* in;
        unsigned key;
        int result;
        const char* out;
    } cases[] = {
        {"は", 0xE001, 1, "ば"}, {"ば", 0xE001, 1, "は"}, {"は", 0xE002, 1, "ぱ"},
        {"ば", 0xE002, 0, "ば"}, {"つ", 0xE003, 1, "っ"}, {"a", 0xE001, 0, "a"},
        {"は", 0xE004, 0, "は"}, {"ゝ", 0xE001, 1, "ゞ"},
    };
    for (const Case& c : cases) {
        char buffer[8] = {};
        strcpy(buffer, c.in);
        EXPECT_EQ(transform_char(buffer, c.key), c.result) << c.in;
        EXPECT_STREQ(buffer, c.out);
    }
}

TEST_F(Keyboard, TheWindowCarriesTheKeyboardHints) {
    openKeyboard("abc", 0);
    const char* title = gtk_window_get_title(GTK_WINDOW(globals.window));
    ASSERT_NE(title, nullptr);
    std::string text = title;
    EXPECT_NE(text.find("keyboard"), std::string::npos) << text;
    EXPECT_NE(text.find("KBS:S"), std::string::npos) << text;
    EXPECT_NE(text.find("DM:KB"), std::string::npos) << text;
    EXPECT_NE(text.find(std::to_string(kCandHeight + 5)), std::string::npos) << text;
    EXPECT_EQ(gtk_window_get_accept_focus(GTK_WINDOW(globals.window)), FALSE);
    closeKeyboard();
    text = gtk_window_get_title(GTK_WINDOW(globals.window));
    EXPECT_NE(text.find("KBS:H"), std::string::npos) << text;
    GtkWidget* window = globals.window;
    globals.window = nullptr;
    EXPECT_EQ(win_set_window_title(3), 0);  // before the window exists: nothing to do
    globals.window = window;
}

TEST_F(Keyboard, PressedKeysShowAFrameThatGoesAwayAfterRelease) {
    openKeyboard("abc", 0);
    KbKey* key = findKey("c");
    ASSERT_NE(key, nullptr);
    int frameX = key->x + 1, frameY = key->y + key->height / 2;
    EXPECT_GT(pixel(frameX, frameY), 200);
    FocusWindow target;
    keyboard_pen_down(globals.drawing_area, globals.pixmap, key->x + 5, key->y + 5);
    EXPECT_LT(pixel(frameX, frameY), 50);
    keyboard_pen_up(globals.drawing_area, globals.pixmap, key->x + 5, key->y + 5);
    EXPECT_LT(pixel(frameX, frameY), 50);  // the pressed frame stays briefly
    EXPECT_TRUE(pumpUntil([&] { return pixel(frameX, frameY) > 200; }));
    auto got = target.presses();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, KeySym('c'));
    gunichar buffer[KB_INPUT_MAX];
    ASSERT_EQ(input_get_buffer(buffer, KB_INPUT_MAX), 1);
    EXPECT_EQ(buffer[0], gunichar('c'));
}

TEST_F(Keyboard, ShiftStatesFollowTheShiftKeyAndEndAfterOneCharacter) {
    openKeyboard("abc", 0);
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i) {
        tap(findKey("!!shift"));
        ids.push_back(globals.id);
    }
    EXPECT_EQ(ids, (std::vector<int>{32, 64, 64}));
    FocusWindow target;
    tap(findKey("A"));
    EXPECT_EQ(globals.id, 64);  // caps lock stays
    tap(findKey("!!lower"));
    EXPECT_EQ(globals.id, 16);
    tap(findKey("!!shift"));
    tap(findKey("B"));
    EXPECT_EQ(globals.id, 16);  // one-shot shift ends
    auto got = target.presses();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].first, KeySym('b'));  // B's key; the state comes from the key map's modifier
}

TEST_F(Keyboard, PageKeysSwitchBetweenLettersSymbolsAndAlternativeLetters) {
    openKeyboard("abc", 0);
    EXPECT_EQ(globals.lang, 1);
    tap(findKey("!!123"));
    EXPECT_EQ(globals.id, 128);
    EXPECT_EQ(globals.lang, 4);
    tap(findKey("!!next"));
    EXPECT_EQ(globals.id, 256);
    tap(findKey("!!prev"));
    EXPECT_EQ(globals.id, 128);
    tap(findKey("!!abc"));
    EXPECT_EQ(globals.id, 16);
    EXPECT_EQ(globals.lang, 1);
    tap(findKey("!!alt"));
    EXPECT_EQ(globals.id, 524288);
    EXPECT_EQ(globals.lang, 32768);
    tap(findKey("!!abc"));
    EXPECT_EQ(globals.id, 16);
    EXPECT_EQ(globals.lang, 1);
}

TEST_F(Keyboard, KanaModifierKeysChangeTheLastCharacter) {
    openKeyboard("abc", 0);
    tap(findKey("!!alt"));
    FocusWindow target;
    tap(findKey("\xe3\x81\xaf"));  // は
    tap(findKey("\xee\x80\x81"));  // voiced mark
    char last[8] = {};
    get_last_char_from_input(last);
    EXPECT_STREQ(last, "ば");
    auto got = target.presses();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].first, KeySym(0x3070));  // the code point of ば as keysym
    auto requests = clientRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0], std::make_pair(std::string("keyboardDelete"), std::string("1:0")));
}

TEST_F(Keyboard, ASecondContactOnTheHeldKeyWithin300msIsIgnored) {
    g_is_multitouch_supported = 1;
    openKeyboard("abc", 0);
    FocusWindow target;
    KbKey* key = findKey("d");
    keyboard_pen_down(globals.drawing_area, globals.pixmap, key->x + 5, key->y + 5);
    keyboard_pen_down(globals.drawing_area, globals.pixmap, key->x + 6, key->y + 6);
    keyboard_pen_up(globals.drawing_area, globals.pixmap, key->x + 5, key->y + 5);
    g_is_multitouch_supported = 0;
    EXPECT_EQ(target.presses().size(), 1u);
    // Two keys held at once type in press order on the release.
    g_is_multitouch_supported = 1;
    KbKey* f = findKey("f");
    keyboard_pen_down(globals.drawing_area, globals.pixmap, key->x + 5, key->y + 5);
    keyboard_pen_down(globals.drawing_area, globals.pixmap, f->x + 5, f->y + 5);
    keyboard_pen_up(globals.drawing_area, globals.pixmap, f->x + 5, f->y + 5);
    keyboard_pen_up(globals.drawing_area, globals.pixmap, key->x + 5, key->y + 5);
    g_is_multitouch_supported = 0;
    auto got = target.presses();
    ASSERT_EQ(got.size(), 2u);  // the last finger's release types nothing again
    EXPECT_EQ(got[0].first, KeySym('d'));
    EXPECT_EQ(got[1].first, KeySym('f'));
}

TEST_F(Keyboard, HoldingBackRepeatsFasterAndReleaseDeletesNoMore) {
    // The fixture's process set the intervals to 80 ms and 40 ms.
    openKeyboard("abc", 0);
    FocusWindow target;
    TestClock clock;
    KbKey* back = findKey("!!back");
    keyboard_pen_down(globals.drawing_area, globals.pixmap, back->x + 5, back->y + 5);
    // Repeats at 80, 160, 240, 320 and 400 ms, then every 40 ms: seven by 480 ms.
    clock.advance(479);
    size_t deleted = 0;
    pumpUntil([&] {
        for (auto& p : target.presses()) {
            EXPECT_EQ(p.first, KeySym(XK_BackSpace));
            ++deleted;
        }
        return deleted >= 6;
    });
    EXPECT_EQ(deleted, 6u);
    clock.advance(1);
    pumpUntil([&] {
        deleted += target.presses().size();
        return deleted >= 7;
    });
    EXPECT_EQ(deleted, 7u);
    // Each deletion also arms the candidate bar's refresh (450 ms).
    std::vector<guint> repeats;
    for (guint interval : clock.intervals())
        if (interval != 450) repeats.push_back(interval);
    EXPECT_EQ(repeats, (std::vector<guint>{80, 80, 80, 80, 80, 40, 40, 40}));
    const size_t armed = clock.intervals().size();
    keyboard_pen_up(globals.drawing_area, globals.pixmap, back->x + 5, back->y + 5);
    clock.advance(500);
    settle();
    EXPECT_TRUE(target.presses().empty());
    EXPECT_EQ(clock.intervals().size(), armed);  // nothing armed after the release
}

TEST_F(Keyboard, ALongPressOpensTheDiacriticalRowAndATapTypesAVariant) {
    openKeyboard("abc", 0);
    FocusWindow target;
    KbKey* e = findKey("e");
    keyboard_pen_down(globals.drawing_area, globals.pixmap, e->x + 5, e->y + 5);
    EXPECT_TRUE(pumpUntil([] { return globals.diacriticalId != 0; }));
    EXPECT_EQ(globals.diacriticalId, 1);
    keyboard_pen_up(globals.drawing_area, globals.pixmap, e->x + 5, e->y + 5);
    EXPECT_EQ(globals.diacritical_armed, 1);
    EXPECT_TRUE(target.presses().empty());
    KbCandidateView view{};
    candidate_get_view(&view);
    ASSERT_EQ(view.count, 3);
    int x = view.xs[2] + view.widths[2] / 2;
    keyboard_pen_down(globals.drawing_area, globals.pixmap, x, kCandHeight / 2);
    keyboard_pen_up(globals.drawing_area, globals.pixmap, x, kCandHeight / 2);
    EXPECT_EQ(globals.diacriticalId, 0);
    auto got = target.presses();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, KeySym(0xea));
}

TEST_F(Keyboard, HitTestsMapTouchesBesideTheKeysIntoTheKeyBlock) {
    openKeyboard("123", 0);
    // The symbols page's keys end at x 300: a touch right of them moves left by the gap.
    KbKey* key = keyboard_get_key(590, kCandHeight + 10);
    ASSERT_NE(key, nullptr);
    EXPECT_STREQ(key->value, "!!abc");
    EXPECT_EQ(keyboard_get_key(10, 10), nullptr);  // the candidate bar holds no keys
    KbKey* one = keyboard_get_key(0, kCandHeight + 2);
    ASSERT_NE(one, nullptr);
    EXPECT_STREQ(one->value, "1");
}

TEST_F(Keyboard, ATextKeyReplacesNothingAndCommitsItsText) {
    openKeyboard("abc", 0);
    tap(findKey(".com"));
    auto requests = clientRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], std::make_pair(std::string("keyboardReplace"), std::string("0:0:.com")));
}

TEST_F(Keyboard, ASlideMovesThePressToTheKeyUnderThePen) {
    openKeyboard("abc", 0);
    FocusWindow target;
    KbKey* c = findKey("c");
    KbKey* d = findKey("d");
    keyboard_pen_down(globals.drawing_area, globals.pixmap, c->x + 5, c->y + 5);
    keyboard_pen_move(globals.drawing_area, globals.pixmap, c->x + 20, c->y + 5);  // same key
    keyboard_pen_move(globals.drawing_area, globals.pixmap, d->x + 5, d->y + 5);
    EXPECT_LT(pixel(d->x + 1, d->y + d->height / 2), 50);
    keyboard_pen_up(globals.drawing_area, globals.pixmap, d->x + 5, d->y + 5);
    EXPECT_TRUE(pumpUntil([&] { return pixel(c->x + 1, c->y + c->height / 2) > 200; }));
    auto got = target.presses();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, KeySym('d'));
    keyboard_pen_move(globals.drawing_area, globals.pixmap, c->x + 5,
                      c->y + 5);  // no contact: ignored
    EXPECT_TRUE(target.presses().empty());
}

TEST_F(Keyboard, ClicksOnTheWindowPressKeysThroughItsEventHandlers) {
    openKeyboard("abc", 0);
    FocusWindow target;
    int wx = 0, wy = 0;
    gdk_window_get_origin(globals.drawing_area->window, &wx, &wy);
    KbKey* key = findKey("g");
    Display* d = XOpenDisplay(nullptr);
    auto click = [&](unsigned button) {
        XTestFakeMotionEvent(d, -1, wx + key->x + 10, wy + key->y + 10, CurrentTime);
        XTestFakeButtonEvent(d, button, True, CurrentTime);
        XTestFakeButtonEvent(d, button, False, CurrentTime);
        XSync(d, False);                              // the server has made the clicks' events
        gdk_display_sync(gdk_display_get_default());  // and the keyboard's connection has them
        settle();
    };
    syslogcap::clear();
    click(1);
    auto got = target.presses();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, KeySym('g'));
    bool latency = false;  // the release time reaches the send's performance mark
    for (const std::string& line : syslogcap::texts())
        latency |= line.rfind("P def:kb:time=", 0) == 0 &&
                   line.find("msec:Release_to_XSendEvent") != std::string::npos;
    EXPECT_TRUE(latency);
    click(3);  // other buttons are not the pen
    EXPECT_TRUE(target.presses().empty());
    globals.disabled = 1;  // display-only: pen input is ignored
    click(1);
    globals.disabled = 0;
    EXPECT_TRUE(target.presses().empty());
    XCloseDisplay(d);
}

TEST_F(Keyboard, ALanguageSwitchWhileADiacriticalRowIsShownDropsTheRow) {
    lang_set_languages("en_US:de");
    openKeyboard("abc", 0);
    KbKey* e = findKey("e");
    keyboard_pen_down(globals.drawing_area, globals.pixmap, e->x + 5, e->y + 5);
    pumpUntil([] { return globals.diacriticalId != 0; });
    keyboard_pen_up(globals.drawing_area, globals.pixmap, e->x + 5, e->y + 5);
    ASSERT_EQ(globals.diacriticalId, 1);
    ASSERT_EQ(lang_set_language("de"), 0);  // the row's labels belonged to the old key map
    keyboard_draw_keyboard(globals.drawing_area, globals.pixmap);
    EXPECT_EQ(globals.diacriticalId, 0);
}
