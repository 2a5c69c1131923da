// Voice libraries and the voice registry: loading and unloading voices, the voice records and
// the language-data file names of a voice.
#pragma once

#include "pipeline.h"
#include "tts_dict.h"
#include "tts_engine.h"
#include "tts_language.h"

extern "C" {

struct tts_voice_info {
    char* display_name;
    const char* language_name;
    const char* language_code;
    const char* gender;
    const char* voice_name;
    const char* engine_version;
    uint32_t reserved[2];
    const char* ascii_name;
};

struct tts_voice_settings {
    tts_voice_holder features;
    tts_language* language;  // the voice's own copy, or NULL
    tts_langdat* voice_langdat;
    ufw_array* lexicons;
    int base_beam;
    ufw_featset* defaults;
};

struct tts_voice {
    tts_instance* instance;
    tts_voice_info* info;
    const char* name;
    int sample_rate;
    tts_dict_entry** dictionary;
    tts_voice_settings* settings;
    void* library;
    utt_voice_source source;  // what the synthesis pipeline prepares utterances from
};

tts_voice* tts_load_voice(tts_instance* instance, const char* library, const char* data_path);
int tts_unload_voice(tts_voice* voice);
int tts_voice_sample_rate(tts_voice* voice);

// Language-data file names of a voice; new strings.
char* voice_langdat_dir(const char* library, const char* data_path);
char* voice_langdat_name(const char* dir, const char* code, const char* ascii_name);

ufw_featset* tts_voice_features(const tts_voice* voice);

}  // extern "C"
