// The current and selected keyboard languages, and the layout variant they give.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kb_internal.h"

namespace {

// A null list gives no entries, but a non-null one gives at least one: "" yields a single empty
// entry and "en:" yields "en" and "". lang_set_language_key relies on this when it takes the front
// entry.
std::vector<std::string> splitList(const char* list) {
    std::vector<std::string> out;
    if (!list) return out;
    std::string text(list);
    size_t start = 0;
    while (true) {
        size_t colon = text.find(':', start);
        out.push_back(
            text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return out;
}

bool isJapanese(const char* language) {
    return language && (strcmp(language, "ja") == 0 || strcmp(language, "ja_Hrkt") == 0);
}

// Each result is a single bit. Several languages double the value, and the web flag moves it to
// another range: KB_ID_ALT gives 32768 with one language, 65536 with several, and 262144 with
// several on the web.
int variantFor(int id, bool web, bool multi) {
    if (id == KB_ID_LOWER || id == KB_ID_SHIFT || id == KB_ID_CAPS)
        return web ? (multi ? 1024 : 512) : (multi ? 2 : 1);
    if (id == KB_ID_ALT || id == KB_ID_ALT_SHIFT || id == KB_ID_ALT_CAPS)
        return web ? (multi ? 262144 : 131072) : (multi ? 65536 : 32768);
    return web ? (multi ? 4096 : 2048) : (multi ? 8 : 4);
}

bool keymapHasType(const KbKeymap* map, int id) {
    for (int i = 0; map && i < map->layout_count; ++i) {
        if (map->layouts[i]->type == static_cast<uint32_t>(id)) return true;
    }
    return false;
}

void swapKeymap(const char* code);

}  // namespace

// A null list means the currently selected languages, read under the lock. Entries are compared
// whole, so "en" does not match "en_GB".
extern "C" int lang_is_enabled(const char* language, const char* list) {
    if (!language) return 0;
    kb::Lock hold;
    for (const std::string& entry : splitList(list ? list : globals.languages)) {
        if (entry == language) return 1;
    }
    return 0;
}

extern "C" int lang_set_language(const char* language) {
    // The checks come before any change because swapKeymap ends the process when the map cannot be
    // loaded. A refused language leaves the current one in use.
    if (!language || !keymap_exists(language) || !lang_is_enabled(language, nullptr)) return -1;
    std::string code(language);  // language may be globals.language itself
    swapKeymap(code.c_str());
    // The plug-ins talk to the text client: g_mutex is not held across their loading.
    input_load_language(code.c_str());
    candidate_load_language(code.c_str());
    {
        kb::Lock hold;
        kb::replaceText(&globals.language, code.c_str());
        if (isJapanese(code.c_str()) &&
            (globals.web || !(globals.flags & 1) || globals.id == KB_ID_ALT))
            candidate_key_press(15);
        // kb::updateSettings takes kb::Lock again while it is held here, so the lock has to be
        // recursive.
        config_update_settings(KB_SETTINGS_FILE);
    }
    kb::PerfMark perf;
    ipc_handle_language_set_event(code.c_str());
    perf.mark("send_to_readingstreams");
    return 0;
}

namespace {

// Replaces the key map by the language's and keeps the key state one the new map can show.
void swapKeymap(const char* code) {
    kb::Lock hold;
    // The old map is gone before the new one is loaded, so there is nothing to return to if
    // loading fails, and the process exits.
    keymap_unload(globals.keymap);
    globals.keymap = keymap_load_language(code);
    if (!globals.keymap) {
        plog_error("def:kb:lang=%s:Failed to load keymap", code);
        exit(2);
    }
    // An id of 0 is left alone. Otherwise an id that no layout of the new map has is replaced, and
    // lang gets the value variantFor gives for that id with several languages.
    if (globals.id != 0 && !keymapHasType(globals.keymap, globals.id)) {
        if (isJapanese(code) && globals.web) {
            globals.id = KB_ID_ALT;
            globals.lang = 262144;
        } else {
            globals.id = KB_ID_LOWER;
            globals.lang = globals.web ? 1024 : 2;
        }
        plog_info("kb:verify_and_recover_keymap:id=%d, lang=%d:reset keyboard settings for keymap",
                  globals.id, globals.lang);
    }
}

}  // namespace

extern "C" int lang_set_languages(const char* list) {
    if (!list || !*list) return -1;
    // The caller may pass globals.languages itself, which replaceText changes below. Testing all
    // entries first means one unknown language leaves the old selection intact.
    std::string copy(list);
    for (const std::string& entry : splitList(copy.c_str())) {
        if (!keymap_exists(entry.c_str())) return -1;
    }
    bool saved;
    {
        kb::Lock hold;
        kb::replaceText(&globals.languages, copy.c_str());
        saved = kb::updateSettings(KB_SETTINGS_FILE);
    }
    // Runs after the lock is released, since it may call lang_set_language, which loads plug-ins.
    lang_set_language_key();
    // The selection is in use; a settings file that kept the old one is told as a failure.
    return saved ? 0 : -1;
}

// Brings the current language and globals.lang into line with the selection. Returns 0 when
// several languages are selected and 1 otherwise.
extern "C" int lang_set_language_key(void) {
    std::string languages, language;
    {
        kb::Lock hold;
        languages = globals.languages ? globals.languages : "";
        language = globals.language ? globals.language : "";
    }
    if (languages.empty()) {
        // With no selection, the current language becomes the list. lang_set_languages calls back
        // into this function, but by then the list is filled; an empty language is refused there
        // at once, so the recursion ends.
        lang_set_languages(language.c_str());
    } else if (!lang_is_enabled(language.c_str(), nullptr)) {
        std::vector<std::string> entries = splitList(languages.c_str());
        lang_set_language(entries.front().c_str());
    }
    kb::Lock hold;
    bool multi = globals.languages && strchr(globals.languages, ':');
    globals.lang = variantFor(globals.id, globals.web != 0, multi);
    return multi ? 0 : 1;
}

// Steps through the selection and wraps round: in "en:de:fr" with "fr" current, i is 2 and (2 + 1)
// % 3 is 0, giving "en". A current language outside the list gives -1. Working on copies lets the
// lock go before lang_set_language runs.
extern "C" int lang_next_language(void) {
    std::vector<std::string> entries;
    std::string current;
    {
        kb::Lock hold;
        entries = splitList(globals.languages);
        current = globals.language ? globals.language : "";
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == current)
            return lang_set_language(entries[(i + 1) % entries.size()].c_str());
    }
    return -1;
}
