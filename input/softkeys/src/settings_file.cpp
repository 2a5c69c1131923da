// The settings file "/var/local/system/keyboard.conf": reading at start-up, scanning the
// installed keyboards and writing the current values.
#include <dirent.h>
#include <dlfcn.h>
#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "durable_file.h"
#include "kb_internal.h"

namespace {

// Owned here and replaced by config_save_settings under the lock. Between writes it holds just
// "all"; updateSettings adds the other members for the time of printing.
cJSON* s_root = nullptr;  // the settings object with "all" of the last scan; null before it

// Replaces the first occurrence only, at any place in a list: "en:es_MX" becomes "en:es_419". Text
// without it comes back unchanged.
std::string replaceEsMx(const char* text) {
    std::string out(text);
    size_t at = out.find("es_MX");
    if (at != std::string::npos) out.replace(at, 5, "es_419");
    return out;
}

// Sets the current and only selected language from the process locale, or its shorter form.
void languageFromLocale() {
    // The empty string makes setlocale adopt the locale from the environment, for the whole
    // process.
    const char* locale = setlocale(LC_ALL, "");
    std::string code = locale ? locale : "";
    size_t at = code.rfind('@');
    if (at != std::string::npos) code.resize(at);
    size_t dot = code.rfind('.');
    if (dot != std::string::npos) code.resize(dot);
    // At most two forms are tried. "de_DE.UTF-8@euro" is first cut to "de_DE", and if that has no
    // key map to "de". When neither has one, both globals keep their values.
    for (int attempt = 0; attempt < 2 && !code.empty(); ++attempt) {
        if (keymap_exists(code.c_str())) {
            kb::replaceText(&globals.language, code.c_str());
            kb::replaceText(&globals.languages, code.c_str());
            return;
        }
        size_t underscore = code.rfind('_');
        if (underscore == std::string::npos) return;
        code.resize(underscore);
    }
}

// Stops at the first entry without a key map and hands it back in missing for the log. An empty
// list is tested as one empty entry.
bool allEntriesHaveKeymaps(const std::string& list, std::string& missing) {
    size_t start = 0;
    while (true) {
        size_t colon = list.find(':', start);
        std::string entry =
            list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!keymap_exists(entry.c_str())) {
            missing = entry;
            return false;
        }
        if (colon == std::string::npos) return true;
        start = colon + 1;
    }
}

void readSettingsObject(const cJSON* root) {
    const cJSON* large = cJSON_GetObjectItemCaseSensitive(root, "large_font_enabled");
    {
        kb::Lock hold;
        // Only a JSON true turns the large font on; a missing member or another type counts as
        // off.
        globals.large_font_enabled = cJSON_IsTrue(large) ? 1 : 0;
    }
    // "current" and "selected" are judged separately: if one is missing or unknown its global
    // keeps its value, and the other is still applied.
    const cJSON* current = cJSON_GetObjectItemCaseSensitive(root, "current");
    if (!current) {
        plog_error("def:kb:obj=%d:No current object in keyboard configuration", 0);
    } else if (!cJSON_IsString(current)) {
        plog_error("def:kb:obj=%d:Current object is not a string", 1);
    } else {
        std::string code = replaceEsMx(current->valuestring);
        if (keymap_exists(code.c_str()))
            kb::replaceText(&globals.language, code.c_str());
        else
            plog_error("def:kb:language=%s:Failed to set current language: unknown language",
                       code.c_str());
    }
    const cJSON* selected = cJSON_GetObjectItemCaseSensitive(root, "selected");
    if (!selected) {
        plog_error("def:kb:obj=%d:No selected object in keyboard configuration", 0);
    } else if (!cJSON_IsString(selected)) {
        plog_error("def:kb:obj=%d:Selected object is not a string", 1);
    } else {
        std::string list = replaceEsMx(selected->valuestring), missing;
        // One unknown language refuses the whole list; the known entries are not picked out.
        if (allEntriesHaveKeymaps(list, missing))
            kb::replaceText(&globals.languages, list.c_str());
        else
            plog_error("def:kb:language=%s:Failed to set selected language: unknown language",
                       missing.c_str());
    }
}

bool offered(const char* d) {
    std::string marker, local, shared;
    if (!kb::formatPath(marker, "/usr/share/keyboard/%s/ALT_LDB", d) ||
        !kb::formatPath(local, "/var/local/keyboard/%s/%s.ldb", d, d) ||
        !kb::formatPath(shared, "/usr/share/keyboard/%s/%s.ldb", d, d)) {
        plog_error("def:kb:file=%s:Failed to create pathname: snprintf error", d);
        return false;
    }
    // Without the ALT_LDB marker a keyboard is offered as it is. With the marker it also needs its
    // .ldb file, either under /var/local or under /usr/share.
    return !kb::fileExists(marker) || kb::fileExists(local) || kb::fileExists(shared);
}

// The display name from the keyboard's "utils.so"; null when it has none.
char* displayName(const char* d) {
    std::string path;
    if (!kb::formatPath(path, "/usr/share/keyboard/%s/utils.so", d)) {
        plog_error("def:kb:file=%s:Failed to create pathname: pathname is truncated", path.c_str());
        return nullptr;
    }
    if (!kb::fileExists(path)) return nullptr;
    void* plugin = dlopen(kb::devicePath(path).c_str(), RTLD_LAZY);
    if (!plugin) {
        plog_error("def:kb:pathname=%s:Failed to load plugin", path.c_str());
        return nullptr;
    }
    auto getName = reinterpret_cast<char* (*)()>(dlsym(plugin, "utils_get_keyboard_name"));
    char* name = nullptr;
    if (!getName)
        plog_error("def:kb:symbol=%s,pathname=%s:Failed to find symbol", "utils_get_keyboard_name",
                   path.c_str());
    else
        name = getName();
    // The plug-in is unloaded before the name is used, so the name must not lie in the plug-in's
    // own memory. It has to be a GLib allocation, because scanKeyboards releases it with g_free.
    dlclose(plugin);
    return name;
}

// Adds one {"id", "name"} object per usable keyboard, in the order readdir returns them, which is
// not sorted. If the directory cannot be opened, all stays as it was.
void scanKeyboards(cJSON* all) {
    std::string root = kb::devicePath("/usr/share/keyboard/");
    DIR* dir = opendir(root.c_str());
    if (!dir) {
        plog_error("def:kb:directory=%s:Failed to open directory", "/usr/share/keyboard/");
        return;
    }
    while (const struct dirent* entry = readdir(dir)) {
        const char* d = entry->d_name;
        // The leading dot test drops "." and "..". The code check must precede offered and
        // displayName, which build paths from d, one of them for dlopen.
        if (d[0] == '.' || !kb::languageCodeIsSafe(d) || !offered(d)) continue;
        char* name = displayName(d);
        if (!name) continue;
        cJSON* item = cJSON_CreateObject();
        if (!item) {
            plog_error("def:kb:file=%s:Could not create cjson object", d);
        } else if (!cJSON_AddStringToObject(item, "id", d) ||
                   !cJSON_AddStringToObject(item, "name", name)) {
            plog_error("def:kb:string=%s:Could not create cjson string", name);
            // The item is not yet in the array, so it has to be deleted here. Once added, it
            // belongs to all.
            cJSON_Delete(item);
        } else {
            cJSON_AddItemToArray(all, item);
        }
        g_free(name);
    }
    closedir(dir);
}

// Replaces the file whole with the settings printed with indentation, so that a kill or a full
// disk leaves the old settings, never an empty or cut file (which the next start would not
// read, falling back to the default language). False when the file keeps its old content.
bool replaceSettingsFile(const char* path, const cJSON* root) {
    char* text = cJSON_Print(root);
    if (!text) {
        plog_error("def:kb:pathname=%s:No data to write to the keyboard configuration file", path);
        return false;
    }
    int error = qz_replace_file(kb::devicePath(path).c_str(), text, strlen(text), 0666, 0);
    cJSON_free(text);
    if (error != 0)
        plog_error("def:kb:pathname=%s:Failed to create keyboard configuration file", path);
    return error == 0;
}

}  // namespace

// A missing file leads to the locale's language, while a file that does not parse leaves the
// globals as they are.
extern "C" void config_read_settings(const char* path) {
    if (!path) {
        plog_error("def:kb:pathname=%d:Failed to parse keyboard configuration file", 0);
        return;
    }
    if (!kb::fileExists(path)) {
        {
            kb::Lock hold;
            globals.large_font_enabled = 0;
            globals.large_font_scale = -1.0;
        }
        languageFromLocale();
        return;
    }
    FILE* file = fopen(kb::devicePath(path).c_str(), "rb");
    std::string text;
    if (file) {
        char buffer[4096];
        size_t n;
        // Reading stops once 1048576 bytes are held, which bounds the memory an oversized file can
        // take.
        while ((n = fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < (1u << 20))
            text.append(buffer, n);
        fclose(file);
    }
    cJSON* root = file ? cJSON_ParseWithLength(text.data(), text.size()) : nullptr;
    // Also false for a null root, so an unopened file and invalid JSON both end here, as does
    // valid JSON that is not an object.
    if (!cJSON_IsObject(root)) {
        plog_error("def:kb:pathname=%s:Failed to parse keyboard configuration file", path);
        cJSON_Delete(root);
        return;
    }
    readSettingsObject(root);
    cJSON_Delete(root);
}

extern "C" void config_save_settings(const char* path) {
    if (!path) {
        plog_error("def:kb:pathname=%d:Failed to save keyboard configuration file", 0);
        return;
    }
    cJSON* root = cJSON_CreateObject();
    cJSON* all = cJSON_CreateArray();
    if (!root || !all) {
        if (!root) plog_error("def:kb:s_root=%d:Failed to create cjson object", 0);
        if (!all) plog_error("def:kb:results=%d:Could not create cjson array", 0);
        plog_error("def:kb:all=%d:Failed to get all keyboards", 0);
        cJSON_Delete(root);
        cJSON_Delete(all);
        return;
    }
    // The scan loads plug-ins and reads directories, so it runs before the lock is taken.
    scanKeyboards(all);
    // From here root owns all, and deleting s_root on a later save frees both.
    cJSON_AddItemToObject(root, "all", all);
    kb::Lock hold;
    cJSON_Delete(s_root);
    s_root = root;
    config_update_settings(path);
}

extern "C" void config_update_settings(const char* path) {
    kb::updateSettings(path);
}

namespace kb {

// Writes "all" from the last scan together with the present globals. Returns false only for a null
// path or when the file could not be replaced.
bool updateSettings(const char* path) {
    if (!path) {
        plog_error("def:kb:pathname=%d:Failed to update keyboard configuration file", 0);
        return false;
    }
    kb::Lock hold;
    // Before the first scan there is no keyboard list to write, so nothing is stored and the call
    // counts as a success.
    if (!s_root) return true;
    if (!cJSON_AddStringToObject(s_root, "selected", globals.languages ? globals.languages : ""))
        plog_error("def:kb:selected=%d:Failed to get selected keyboards", 0);
    if (!cJSON_AddStringToObject(s_root, "current", globals.language ? globals.language : ""))
        plog_error("def:kb:current=%d:Failed to get current keyboards", 0);
    cJSON_AddBoolToObject(s_root, "large_font_enabled", globals.large_font_enabled != 0);
    bool written = replaceSettingsFile(path, s_root);
    // cJSON appends members without replacing those of the same name, so they are removed after
    // printing; otherwise the next write would contain each of them twice. Removing one that could
    // not be added does nothing.
    for (const char* key : {"selected", "current", "large_font_enabled"})
        cJSON_DeleteItemFromObjectCaseSensitive(s_root, key);
    return written;
}

}  // namespace kb
