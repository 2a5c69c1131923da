// Pen input on the keys: presses, releases, slides, multi-touch, long presses that open a
// diacritical row, key repeat, and what each key does.
#include <mono_clock.h>

#include <cstdlib>
#include <cstring>

#include "kb_timers.h"
#include "keyboard_state.h"

namespace {

long msSince(int64_t thenMs) {
    return static_cast<long>(monoclock::nowMs() - thenMs);
}

GtkWidget* s_repeat_widget = nullptr;

void redraw(GtkWidget* widget, GdkPixmap* pixmap) {
    keyboard_draw_keyboard(widget, pixmap);
}

void setLangLocked(int lang) {
    kb::Lock hold;
    globals.lang = lang;
}

int mapValue(int value, std::initializer_list<std::pair<int, int>> table) {
    for (auto [from, to] : table) {
        if (value == from) return to;
    }
    return value;
}

// A one-shot shift ends before a character, a text or a backspace.
void endOneShotShift(GtkWidget* widget, GdkPixmap* pixmap) {
    if (globals.id == KB_ID_SHIFT || globals.id == KB_ID_ALT_SHIFT) {
        kb::setIdLocked(globals.id == KB_ID_SHIFT ? KB_ID_LOWER : KB_ID_ALT);
        redraw(widget, pixmap);
    }
}

// Offers a key to the predictor; true when the caller must stop (the predictor consumed it).
bool offerToPredictor(GtkWidget* widget, GdkPixmap* pixmap, int code) {
    int consumed = candidate_key_press(code);
    candidate_draw_candidate_list(widget, pixmap);
    if (kb::diacriticalRowCount() > 0) {
        redraw(widget, pixmap);
        if (consumed) return true;
        kb::clearDiacriticalRow();
        return false;
    }
    return consumed != 0;
}

void typeCharacter(GtkWidget* widget, GdkPixmap* pixmap, const KbKey* key, gunichar c) {
    if (offerToPredictor(widget, pixmap, static_cast<int>(c))) return;
    if (c < 0xE000 || c > 0xE0FF) {
        x11_send_key(c, key->modifier);
        x11_sync();
        input_add_character(c);
        return;
    }
    char last[8] = {0};
    get_last_char_from_input(last);
    if (!transform_char(last, c)) return;
    ipc_delete(1, 0);
    x11_send_key(g_utf8_get_char(last), key->modifier);
    x11_sync();
    input_add_character(g_utf8_get_char(last));
    kb::scheduleSurround();
}

void backspace(GtkWidget* widget, GdkPixmap* pixmap, bool wordDelete) {
    if (offerToPredictor(widget, pixmap, 8)) return;
    if (wordDelete && (globals.flags & 4)) {
        int n = input_word_delete_length();
        ipc_delete(n > 1 ? n : 1, 0);
        return;
    }
    x11_send_key(65288, 0);
    x11_sync();
    input_delete_character(1);
}

using ValueMap = std::initializer_list<std::pair<int, int>>;

// A page switch between letters, symbols and alternative letters: the new variant, the new key
// state, then the diacritical row cleared and the predictor told.
void switchPage(GtkWidget* widget, GdkPixmap* pixmap, ValueMap langs, int id, int predictorKey) {
    setLangLocked(mapValue(globals.lang, langs));
    kb::setIdLocked(id);
    redraw(widget, pixmap);
    kb::clearDiacriticalRow();
    candidate_key_press(predictorKey);
}

void pageCommand(GtkWidget* widget, GdkPixmap* pixmap, const char* command) {
    int id = globals.id;
    if (strcmp(command, "next") == 0) {
        kb::setIdLocked(mapValue(id, {{128, 256}, {33554432, 67108864}}));
        redraw(widget, pixmap);
    } else if (strcmp(command, "prev") == 0) {
        kb::setIdLocked(mapValue(id, {{256, 128}, {67108864, 33554432}}));
        redraw(widget, pixmap);
    } else if (strcmp(command, "abc") == 0) {
        switchPage(widget, pixmap,
                   {{4, 1},
                    {8, 2},
                    {2048, 512},
                    {4096, 1024},
                    {32768, 1},
                    {65536, 2},
                    {131072, 512},
                    {262144, 1024}},
                   KB_ID_LOWER, 14);
    } else if (strcmp(command, "123") == 0) {
        switchPage(widget, pixmap,
                   {{1, 4},
                    {2, 8},
                    {512, 2048},
                    {1024, 4096},
                    {32768, 4},
                    {65536, 8},
                    {131072, 2048},
                    {262144, 4096}},
                   globals.web ? KB_ID_WEB_SYMBOLS1 : KB_ID_SYMBOLS1, 15);
    } else if (strcmp(command, "alt") == 0) {
        switchPage(widget, pixmap,
                   {{1, 32768},
                    {4, 32768},
                    {2, 65536},
                    {8, 65536},
                    {512, 131072},
                    {2048, 131072},
                    {1024, 262144},
                    {4096, 262144}},
                   KB_ID_ALT, 15);
    } else if (strcmp(command, "shift") == 0) {
        kb::setIdLocked(mapValue(id, {{16, 32}, {32, 64}, {524288, 1048576}, {1048576, 2097152}}));
        redraw(widget, pixmap);
    } else if (strcmp(command, "lower") == 0) {
        kb::setIdLocked(mapValue(id, {{32, 16}, {64, 16}, {1048576, 524288}, {2097152, 524288}}));
        redraw(widget, pixmap);
    } else if (strcmp(command, "intl") == 0) {
        kb::clearDiacriticalRow();
        lang_next_language();
        redraw(widget, pixmap);
        ipc_send_globe_button_press_event();
    }
}

guint s_repeat_generation = 0;  // names the current repeat timer; older ones stand down

void armRepeatTimer(int interval);

gboolean prv_key_repeat_timer(gpointer data) {
    kb::KeyboardState& s = kb::keyboardState();
    if (GPOINTER_TO_UINT(data) != s_repeat_generation || !s.repeatTimer) return FALSE;
    s.repeatTimer = 0;
    KbKey* key = s.current;
    KB_DEBUG("def:label=%s hold=%d count=%d (%s:%s:%d)", key ? key->label : "null",
             key ? key->hold : 0, s.repeatCount);
    if (!key) return FALSE;
    GtkWidget* widget = s_repeat_widget;
    if (key->hold) {
        globals.diacritical_armed = 0;
        globals.diacriticalId = key->hold;
        redraw(widget, globals.pixmap);
        kb::keyboardUpdateKey(widget, globals.pixmap, key, 1, false);
        return FALSE;
    }
    if (strcmp(key->value, "!!back") != 0) return FALSE;
    int count = s.repeatCount;
    kb::prv_key_action(widget, globals.pixmap, key, count > 10);
    bool slow = count <= globals.repeat_count_threshold2 || (count > 10 && (globals.flags & 4));
    s.repeatCount = count + 1;
    armRepeatTimer(slow ? globals.repeat_ms_threshold1 : globals.repeat_ms_threshold2);
    s.repeatFired = 1;
    return FALSE;
}

void armRepeatTimer(int interval) {
    kb::KeyboardState& s = kb::keyboardState();
    ++s_repeat_generation;
    s.repeatTimer = kb::addTimeout(static_cast<guint>(interval > 0 ? interval : 1),
                                   prv_key_repeat_timer, GUINT_TO_POINTER(s_repeat_generation));
}

}  // namespace

namespace kb {

void cancelRepeatTimer() {
    KeyboardState& s = keyboardState();
    if (s.repeatTimer) g_source_remove(s.repeatTimer);
    s.repeatTimer = 0;
    ++s_repeat_generation;
}

void startRepeatTimer(GtkWidget* widget, GdkPixmap*) {
    KeyboardState& s = keyboardState();
    cancelRepeatTimer();
    s_repeat_widget = widget;
    s.repeatCount = 1;
    armRepeatTimer(globals.repeat_ms_threshold1);
}

void prv_key_action(GtkWidget* widget, GdkPixmap* pixmap, KbKey* key, bool wordDelete) {
    if (!key || !key->value) return;
    const char* value = key->value;
    if (strncmp(value, "!!", 2) == 0 && strcmp(value, "!!back") != 0) {
        pageCommand(widget, pixmap, value + 2);
        return;
    }
    endOneShotShift(widget, pixmap);
    if (strcmp(value, "!!back") == 0) {
        backspace(widget, pixmap, wordDelete);
    } else if (g_utf8_validate(value, -1, nullptr) && g_utf8_strlen(value, -1) == 1) {
        typeCharacter(widget, pixmap, key, g_utf8_get_char(value));
    } else {
        ipc_replace(0, 0, value);
    }
}

}  // namespace kb

extern "C" void keyboard_reset(void) {
    kb::KeyboardState& s = kb::keyboardState();
    s.current = nullptr;
    s.previous = nullptr;
    s.penDown = 0;
    kb::cancelRepeatTimer();
    for (guint id : s.redrawTimers) g_source_remove(id);
    s.redrawTimers.clear();
    // A diacritical row shows labels of the key map that is going away.
    if (s.diacriticalCount || globals.diacriticalId) kb::clearDiacriticalRow();
}

extern "C" void keyboard_pen_down(GtkWidget* widget, GdkPixmap* pixmap, int x, int y) {
    if (!widget || !pixmap) return;
    kb::KeyboardState& s = kb::keyboardState();
    KB_DEBUG("def:keyboard_pen_down event: x =%d y = %d pen_down = %d  (%s:%s:%d)", x, y,
             s.penDown);
    if (!(s.penDown == 0 || (s.penDown == 1 && kb::multitouch()))) return;
    KbKey* key = y >= kb::keymapCandidateHeight() ? keyboard_get_key(x, y) : nullptr;
    if (key) {
        if (key == s.current) {
            long delay = msSince(s.pressTimeMs);
            KB_DEBUG("def:keyboard_pen_down event: delay between dup key press = %d (%s:%s:%d)",
                     static_cast<int>(delay));
            if (delay <= 300) return;
        }
        s.pressTimeMs = monoclock::nowMs();
        kb::keyboardUpdateKey(widget, pixmap, key, 1, false);
        s.previous = s.current;
        s.current = key;
        kb::startRepeatTimer(widget, pixmap);
    } else if (globals.diacritical_armed) {
        if (!candidate_handle_event(widget, pixmap, x, y, 0) && s.diacriticalCount > 0) {
            int index = candidate_get_selection_index(x, y);
            if (index >= 0 && index < s.diacriticalCount && s.diacriticalLayout) {
                KbKey* variant = &s.diacriticalLayout->keys[index];
                kb::prv_key_action(widget, pixmap, variant, false);
                kb::clearDiacriticalRow();
                candidate_clear_candidate_list(widget, pixmap);
                keyboard_draw_keyboard(widget, pixmap);
            }
        }
    } else {
        candidate_handle_event(widget, pixmap, x, y, 1);
    }
    ++s.penDown;
    s.repeatFired = 0;
}

extern "C" void keyboard_pen_up(GtkWidget* widget, GdkPixmap* pixmap, int x, int y) {
    if (!widget || !pixmap) return;
    kb::KeyboardState& s = kb::keyboardState();
    KB_DEBUG("def:keyboard_pen_up event: x =%d y = %d pen_down = %d (%s:%s:%d)", x, y, s.penDown);
    if (s.penDown == 0) return;
    kb::cancelRepeatTimer();
    KbKey* hit = keyboard_get_key(x, y);
    if (globals.diacriticalId && !globals.diacritical_armed && hit && hit == s.current) {
        s.current = nullptr;
        globals.diacritical_armed = 1;
        s.penDown = s.penDown > 1 ? 1 : 0;
        return;
    }
    if (s.penDown == 2 && s.previous && s.current) {
        KbKey* first = s.previous;
        KbKey* second = s.current;
        s.previous = s.current = nullptr;
        kb::prv_key_action(widget, pixmap, first, false);
        kb::keyboardUpdateKey(widget, pixmap, first, 2, true);
        kb::prv_key_action(widget, pixmap, second, false);
        kb::keyboardUpdateKey(widget, pixmap, second, 2, true);
        s.penDown = 1;
        return;
    }
    // Only a release of a pressed key types: after two keys were typed together, the release
    // of the last finger finds none and must not type its key a second time.
    bool pressedAtEntry = s.current != nullptr;
    if (s.penDown == 1 && s.current) {
        KbKey* pressed = s.current;
        kb::keyboardUpdateKey(widget, pixmap, pressed, 2, true);
        if (hit != pressed) {
            if (hit) kb::keyboardUpdateKey(widget, pixmap, hit, 2, true);
            int deltaX = abs(x - pressed->width / 2 - pressed->x);
            int deltaY = abs(y - pressed->height / 2 - pressed->y);
            long delay = msSince(s.pressTimeMs);
            KB_DEBUG(
                "def:keyboard_pen_up event: deltaX=%d, deltaY=%d, keyWidth=%d, keyHeight=%d "
                "(%s:%s:%d)",
                deltaX, deltaY, pressed->width, pressed->height);
            KB_DEBUG("def:keyboard_pen_up event: delay between press and release = %d (%s:%s:%d)",
                     static_cast<int>(delay));
            if (delay < 300 && deltaX < pressed->width && deltaY < pressed->height / 2) {
                hit = pressed;
            } else {
                kb::prv_key_action(widget, pixmap, pressed, false);
            }
        }
        s.current = nullptr;
    }
    if (pressedAtEntry && hit && !s.repeatFired && hit->y > kb::keymapCandidateHeight()) {
        kb::keyboardUpdateKey(widget, pixmap, hit, 2, true);
        kb::prv_key_action(widget, pixmap, hit, false);
    }
    s.penDown = s.penDown > 1 ? 1 : 0;
}

extern "C" void keyboard_pen_move(GtkWidget* widget, GdkPixmap* pixmap, int x, int y) {
    if (!widget || !pixmap) return;
    kb::KeyboardState& s = kb::keyboardState();
    KB_DEBUG("def:keyboard_pen_move event: x =%d y = %d pen_down = %d  (%s:%s:%d)", x, y,
             s.penDown);
    if (s.penDown == 0 || (s.penDown > 1 && kb::multitouch())) return;
    if (globals.diacriticalId && !globals.diacritical_armed) return;
    KbKey* key = keyboard_get_key(x, y);
    if (key == s.current) return;
    if (s.current) kb::keyboardUpdateKey(widget, pixmap, s.current, 2, true);
    kb::cancelRepeatTimer();
    if (key && key->y > kb::keymapCandidateHeight()) {
        kb::keyboardUpdateKey(widget, pixmap, key, 1, false);
        if (!globals.diacriticalId) kb::startRepeatTimer(widget, pixmap);
    }
    s.current = key;
}
