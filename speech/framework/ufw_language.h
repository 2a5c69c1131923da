// Language records as language libraries supply them, finding a voice's record, and the
// language set-up that installs a language's hooks and data into a voice's features.
#pragma once

#include "tts_plugin.h"
#include "ufw_support.h"
#include "ufw_value.h"

extern "C" {

struct ufw_language;
typedef int (*ufw_language_setup_fn)(tts_voice_holder voice, const ufw_language* record,
                                     tts_langdat_lookup_fn callback);
typedef int (*ufw_language_clean_fn)(tts_voice_holder voice);

// Tables of records end with a record whose name is NULL.
struct ufw_language {
    const char* name;
    const char* const* codes;  // NULL-terminated; the first is the language's own code
    ufw_array* data;           // kept by the engine for the language
    ufw_language_setup_fn setup;
    ufw_language_clean_fn clean;
};

const ufw_language* ufw_language_find(const ufw_language* table, const char* code);
int ufw_language_setup(tts_voice_holder voice, const ufw_language* table,
                       tts_langdat_lookup_fn callback);
int ufw_lang_clean(tts_voice_holder voice);

}  // extern "C"
