// Language look-up and language set-up of a voice.
#include "ufw_language.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {

const ufw_language* ufw_language_find(const ufw_language* table, const char* code) {
    if (!table) return nullptr;
    for (const ufw_language* l = table; l->name; ++l) {
        if (!code) {
            if (!strcmp(l->name, "english")) return l;
            continue;
        }
        for (const char* const* c = l->codes; c && *c; ++c)
            if (!strcmp(*c, code)) return l;
    }
    return nullptr;
}

int ufw_language_setup(tts_voice_holder voice, const ufw_language* table,
                       tts_langdat_lookup_fn callback) {
    ufw_featset* features = *voice;
    const char* code = ufw_featset_get_string_or(features, "language_code", nullptr);
    const ufw_language* record = ufw_language_find(table, code);
    if (!record) {
        if (code)
            fprintf(stderr, "Invalid language code: %s\n", code);
        else
            fprintf(stderr, "Default lang missing\n");
        exit(-1);
    }
    if (!code && record->codes && record->codes[0])
        ufw_featset_put_string(features, "language_code", record->codes[0]);
    ufw_featset_put(features, "lang_clean_func",
                    ufw_value_new_userdata(reinterpret_cast<void*>(record->clean)));
    return record->setup ? record->setup(voice, record, callback) : 0;
}

int ufw_lang_clean(tts_voice_holder voice) {
    ufw_value* v = ufw_featset_lookup(*voice, "lang_clean_func");
    if (ufw_value_kind(v) != UFW_KIND_USERDATA) ufw_kind_fatal("userdata", v);
    auto clean = reinterpret_cast<ufw_language_clean_fn>(ufw_value_userdata(v));
    return clean ? clean(voice) : 0;
}

}  // extern "C"
