// The exported engine instance: creation, destruction and the registries an instance owns.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "tts_error.h"
#include "tts_file.h"
#include "tts_plugin.h"
#include "ufw_support.h"

extern "C" {

#define TTS_INSTANCE_MAGIC 0x3e1b8f65u

struct tts_addon;

struct tts_instance {
    uint32_t magic;
    ufw_array* voices;  // tts_voice pointers, not owned
    pthread_mutex_t* voices_lock;
    file_cache* langdat_cache;
    ufw_array* languages;  // tts_language_handle pointers
    tts_language* language_table;
    pthread_mutex_t* languages_lock;
    tts_addon* addon;
    pthread_mutex_t* addon_lock;
};

tts_instance* tts_create(void);
int tts_destroy(tts_instance* instance);
int tts_instance_count(void);

}  // extern "C"
