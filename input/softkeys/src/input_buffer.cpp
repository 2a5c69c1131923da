// The input buffer (the characters just before the cursor), automatic capitals and the
// per-language text plug-in "utils.so".
#include <dlfcn.h>

#include <cstring>

#include "kb_internal.h"

namespace {

gunichar s_buffer[KB_INPUT_MAX];
int s_length = 0;

using AutoCapsFn = int (*)(const gunichar*, int);
using WordDeleteFn = int (*)(const gunichar*, int);
using UnloadFn = void (*)(const char*);

void* s_plugin = nullptr;
AutoCapsFn s_auto_caps = nullptr;
UnloadFn s_unload = nullptr;
WordDeleteFn s_word_delete = nullptr;

void compact() {
    memmove(s_buffer, s_buffer + (s_length - 30), 30 * sizeof(gunichar));
    s_length = 30;
}

// Automatic capitals after every buffer change; 1 when the keyboard switched to shift.
int checkAutoCaps() {
    if (!(globals.flags & 2) || globals.id == KB_ID_SHIFT || !s_auto_caps) return 0;
    if (!s_auto_caps(s_buffer, s_length)) return 0;
    kb::setIdLocked(globals.keymap && globals.keymap->supports_caps ? KB_ID_SHIFT : KB_ID_LOWER);
    lang_set_language_key();
    keyboard_draw_keyboard(globals.drawing_area, globals.pixmap);
    return 1;
}

// Decodes up to limit characters of a valid UTF-8 text; -1 when it is not valid.
int decode(const char* text, gunichar* out, int limit, int skip) {
    if (!text || !g_utf8_validate(text, -1, nullptr)) return -1;
    int n = 0, index = 0;
    for (const char* p = text; *p && n < limit; p = g_utf8_next_char(p), ++index) {
        if (index >= skip) out[n++] = g_utf8_get_char(p);
    }
    return n;
}

}  // namespace

extern "C" int input_reset(void) {
    s_length = 0;
    return 0;
}

extern "C" int input_update(const char* text, int n) {
    if (!text || !g_utf8_validate(text, -1, nullptr)) return -1;
    int start = n > KB_INPUT_MAX ? n - KB_INPUT_MAX : 0;
    int take = n > KB_INPUT_MAX ? KB_INPUT_MAX : (n > 0 ? n : 0);
    int got = decode(text, s_buffer, take, start);
    s_length = got < 0 ? 0 : got;
    return checkAutoCaps();
}

extern "C" int input_add_character(gunichar c) {
    if (s_length >= KB_INPUT_MAX) compact();
    if (s_length >= KB_INPUT_MAX) {
        KB_DEBUG("def:no room in the buffer: length=%d (%s:%s:%d)", s_length);
        return -1;
    }
    s_buffer[s_length++] = c;
    return checkAutoCaps();
}

extern "C" int input_add_string(const char* text) {
    if (!text || !g_utf8_validate(text, -1, nullptr)) return -1;
    int count = static_cast<int>(g_utf8_strlen(text, -1));
    if (s_length + count > KB_INPUT_MAX && s_length > 30) compact();
    if (s_length + count > KB_INPUT_MAX) return input_update(text, count);
    decode(text, s_buffer + s_length, count, 0);
    s_length += count;
    return checkAutoCaps();
}

extern "C" int input_delete_character(int n) {
    if (n < 0) n = 0;
    if (s_length - n > 2) {
        s_length -= n;
    } else {
        s_length = n > s_length ? 0 : s_length - n;
        kb::scheduleSurround();
    }
    checkAutoCaps();
    return 0;
}

extern "C" int input_word_delete_length(void) {
    if (!s_word_delete) return 0;
    int n = s_word_delete(s_buffer, s_length);
    return n < 1 ? 1 : n;
}

extern "C" void get_last_char_from_input(char* out) {
    if (!out || s_length == 0) return;
    int n = g_unichar_to_utf8(s_buffer[s_length - 1], out);
    out[n] = '\0';
}

extern "C" int input_get_buffer(gunichar* out, int size) {
    int n = s_length < size ? s_length : size;
    if (out && n > 0) memcpy(out, s_buffer, n * sizeof(gunichar));
    return s_length;
}

extern "C" int input_load_language(const char* language) {
    if (s_plugin) {
        if (s_unload) s_unload(language);
        dlclose(s_plugin);
        s_plugin = nullptr;
        s_auto_caps = nullptr;
        s_unload = nullptr;
        s_word_delete = nullptr;
    }
    if (!kb::languageCodeIsSafe(language)) return -1;
    std::string path;
    if (!kb::formatPath(path, "/usr/share/keyboard/%s/utils.so", language)) return -1;
    s_plugin = dlopen(kb::devicePath(path).c_str(), RTLD_LAZY);
    if (!s_plugin) {
        plog_error("def:kb:filename=%s:Failed to load plugin", path.c_str());
        return -1;
    }
    const char* names[] = {"utils_set_auto_caps", "utils_get_word_delete", "utils_unload"};
    void* found[3] = {};
    for (int i = 0; i < 3; ++i) {
        found[i] = dlsym(s_plugin, names[i]);
        if (!found[i]) {
            plog_error("def:kb:symbol=%s,filename=%s:Failed to find symbol", names[i],
                       path.c_str());
            break;
        }
        if (i == 0) s_auto_caps = reinterpret_cast<AutoCapsFn>(found[i]);
        if (i == 1) s_word_delete = reinterpret_cast<WordDeleteFn>(found[i]);
        if (i == 2) s_unload = reinterpret_cast<UnloadFn>(found[i]);
    }
    return found[2] ? 0 : -1;
}
