// Voice libraries and the voice registry.
#include "tts_voice.h"

#include <dlfcn.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "join_cost.h"
#include "tts_error.h"
#include "tts_pls.h"
#include "tts_params.h"

namespace {

int voice_ptr_cmp(const void* element, const void* key) {
    return *static_cast<void* const*>(element) != key;
}

void voice_register_failed(void* lib, const char* data_path) {
    (void)data_path;
    const int e = errno;
    if (e == ENOENT)
        tts_set_error_fmt(4, "The vox file does not exist");
    else if (e)
        tts_set_error_os(e, nullptr);
    else
        tts_set_error(4);
    dlclose(lib);
}

// Calls the library's unregister function, when it has one.
bool voice_unregister(void* lib, tts_voice_holder holder) {
    auto unregister =
        reinterpret_cast<tts_unregister_voice_fn>(dlsym(lib, TTS_SYM_UNREGISTER_VOICE));
    if (!unregister) {
        tts_set_error_fmt(9, "%s", dlerror());
        return false;
    }
    unregister(holder);
    return true;
}

tts_voice_info* voice_info_new(ufw_featset* f) {
    static const char* const required[] = {"voice_name", "voice_gender", "eng_version",
                                           "language_name", "language_code"};
    for (const char* name : required)
        if (!ufw_featset_has(f, name)) {
            tts_set_error_fmt(4, "Invalid voice library data");
            return nullptr;
        }
    auto* info = static_cast<tts_voice_info*>(ufw_calloc(1, sizeof(tts_voice_info)));
    info->language_name = ufw_featset_get_string(f, "language_name");
    info->language_code = ufw_featset_get_string(f, "language_code");
    info->gender = ufw_featset_get_string(f, "voice_gender");
    info->voice_name = ufw_featset_get_string(f, "voice_name");
    info->engine_version = ufw_featset_get_string(f, "eng_version");
    info->ascii_name = ufw_featset_get_string_or(f, "voice_name_ascii", nullptr);
    info->display_name = ufw_strprintf("TAVRI 2 - %s - %s", info->language_name, info->voice_name);
    return info;
}

void voice_info_free(tts_voice_info* info) {
    if (!info) return;
    ufw_free(info->display_name);
    ufw_free(info);
}

std::string voice_code_part(const char* code) {
    std::string s;
    for (const char* p = code; *p; ++p) {
        char c = *p;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // Separators of paths become "_" too, so that the name stays in its folder.
        if (c == '-' || c == ' ' || c == '/' || c == '\\') c = '_';
        s.push_back(c);
    }
    return s;
}

// The voice's own language: a record of its library's table, copied, with the set-up of the
// language file. Returns false when the library has no language for the code.
bool voice_own_language(tts_instance* in, void* lib, const char* code, const char* dir,
                        tts_language** copy, bool* has_setup) {
    const auto* table = static_cast<const tts_language*>(dlsym(lib, TTS_SYM_LANGUAGE_DATA));
    const tts_language* record = ufw_language_find(table, code);
    if (!record) {
        tts_set_error_fmt(8, "The voice library does not have language data");
        return false;
    }
    *copy = language_record_copy(record);
    char* path = voice_langdat_name(dir, code, nullptr);
    void* s = file_cache_acquire(in->langdat_cache, path, const_cast<char*>(code));
    ufw_free(path);
    if (s) ufw_array_push((*copy)->data, &s);
    *has_setup = s != nullptr;
    return true;
}

}  // namespace

extern "C" {

char* voice_langdat_dir(const char* library, const char* data_path) {
    if (const char* env = secure_getenv("TAVRI_LANG_DAT_DIR")) return ufw_str_concat(env, "/");
    const char* from = data_path ? data_path : library;
    const char* slash = strrchr(from, '/');
    const char* back = strrchr(from, '\\');
    if (back && (!slash || back > slash)) slash = back;
    return slash ? ufw_strndup(from, static_cast<size_t>(slash - from + 1)) : ufw_strdup("");
}

char* voice_langdat_name(const char* dir, const char* code, const char* ascii_name) {
    std::string name = std::string(dir) + "lang_" + voice_code_part(code);
    if (ascii_name) {
        name += "_";
        for (const char* p = ascii_name; *p; ++p) {
            char c = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
            if (c == ' ' || c == '/' || c == '\\') c = '_';
            name.push_back(c);
        }
    }
    return ufw_strdup((name + ".dat").c_str());
}

ufw_featset* tts_voice_features(const tts_voice* voice) {
    return *voice->settings->features;
}

tts_voice* tts_load_voice(tts_instance* in, const char* library, const char* data_path) {
    if (!in || !library) {
        tts_set_error(8);
        return nullptr;
    }
    void* lib = tts_library_open(library);
    if (!lib) return nullptr;
    auto reg = reinterpret_cast<tts_register_voice_fn>(dlsym(lib, TTS_SYM_REGISTER_VOICE));
    if (!reg) {
        tts_set_error_fmt(9, "%s", dlerror());
        dlclose(lib);
        return nullptr;
    }
    errno = 0;
    tts_voice_holder holder = reg(data_path);
    if (!holder) {
        voice_register_failed(lib, data_path);
        return nullptr;
    }
    ufw_featset* f = *holder;
    const char* code = ufw_featset_get_string_or(f, "language_code", nullptr);
    if (!code) {
        // The library registered a voice it cannot describe: release it and say why.
        voice_unregister(lib, holder);
        tts_set_error_fmt(4, "Invalid voice library data");
        dlclose(lib);
        return nullptr;
    }
    char* dir = voice_langdat_dir(library, data_path);
    tts_language* own = nullptr;
    bool has_setup = true;
    mutex_lock(in->languages_lock);
    const tts_language* from_table = ufw_language_find(in->language_table, code);
    mutex_unlock(in->languages_lock);
    if (!from_table && !voice_own_language(in, lib, code, dir, &own, &has_setup)) {
        voice_unregister(lib, holder);
        tts_reset_error_code(8);
        ufw_free(dir);
        dlclose(lib);
        return nullptr;
    }
    if (own) {
        tts_language table[2] = {*own, {}};
        voice_setup_language_and_costs(holder, table, langdat_lookup);
    } else {
        mutex_lock(in->languages_lock);
        voice_setup_language_and_costs(holder, in->language_table, langdat_lookup);
        mutex_unlock(in->languages_lock);
    }
    tts_voice_info* info = voice_info_new(f);
    if (info && strcmp(info->engine_version, TTS_ENGINE_VERSION)) {
        tts_set_error_fmt(4, "Voice library version mismatch: got %s, required %s",
                          info->engine_version, TTS_ENGINE_VERSION);
        voice_info_free(info);
        info = nullptr;
    }
    tts_langdat* voice_setup = nullptr;
    if (info) {
        char* path = voice_langdat_name(dir, info->language_code, info->ascii_name);
        voice_setup = static_cast<tts_langdat*>(
            file_cache_acquire(in->langdat_cache, path, const_cast<char*>(info->language_code)));
        ufw_free(path);
    }
    ufw_free(dir);
    if (!info || (!voice_setup && !has_setup)) {
        voice_unregister(lib, holder);
        voice_info_free(info);
        language_record_release(in, own);
        dlclose(lib);
        return nullptr;
    }
    auto* v = static_cast<tts_voice*>(ufw_calloc(1, sizeof(tts_voice)));
    auto* s = static_cast<tts_voice_settings*>(ufw_calloc(1, sizeof(tts_voice_settings)));
    s->features = holder;
    s->language = own;
    s->voice_langdat = voice_setup;
    s->lexicons = ufw_array_new(sizeof(tts_pls_slot), nullptr, tts_pls_slot_release);
    s->defaults = ufw_featset_new();
    v->instance = in;
    v->info = info;
    v->settings = s;
    v->library = lib;
    v->sample_rate = ufw_featset_get_int_or(f, "sample_rate", 0);
    v->name = ufw_featset_get_string_or(f, "name", "anonymous");
    v->source = {f, ufw_featset_new(), nullptr};
    voice_params_init(v);
    mutex_lock(in->voices_lock);
    ufw_array_push(in->voices, &v);
    mutex_unlock(in->voices_lock);
    v->dictionary = dict_array_new();
    return v;
}

int tts_unload_voice(tts_voice* v) {
    if (!v) return 1;
    tts_instance* in = v->instance;
    bool ok = voice_unregister(v->library, v->settings->features);
    language_record_release(in, v->settings->language);
    if (dlclose(v->library) != 0) {
        tts_set_error_fmt(9, "%s", dlerror());
        ok = false;
    }
    if (v->settings->voice_langdat)
        file_cache_release(in->langdat_cache, v->settings->voice_langdat);
    ufw_array_delete(v->settings->lexicons);
    ufw_featset_delete(v->settings->defaults);
    ufw_free(v->settings);
    ufw_featset_delete(v->source.ffuncs);
    dict_array_free(v->dictionary);
    mutex_lock(in->voices_lock);
    const int at = ufw_array_find(in->voices, v, voice_ptr_cmp);
    if (at >= 0) ufw_array_erase(in->voices, at, 1);
    mutex_unlock(in->voices_lock);
    voice_info_free(v->info);
    ufw_free(v);
    return ok ? 1 : 0;
}

int tts_voice_sample_rate(tts_voice* voice) {
    if (!voice) {
        tts_set_error(8);
        return -1;
    }
    return voice->sample_rate;
}

}  // extern "C"
