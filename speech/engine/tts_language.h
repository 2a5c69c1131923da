// Language libraries and language-data files: loading and unloading languages, the section
// container of a language-data file, the set-up built from it, and language-tag comparison.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tts_dict.h"
#include "tts_engine.h"
#include "ufw_language.h"

extern "C" {

struct tts_voice;

// The data block a language's lookup function hands out.
struct tts_langdat_block {
    const char* lex_data;
    uint32_t lex_data_length;
    const char* lex_nopsa_data;
    uint32_t lex_nopsa_data_length;
};

// A language-data file opened into its two section areas: the first copied into a buffer of
// its own, the second inside a read-only mapping of the file.
struct langdat_file {
    char* buffer;
    size_t buffer_size;
    void* mapping;
    size_t mapping_size;
    const char* area2;
    size_t area2_size;
    int fd;
};

struct tts_langdat {
    char* code;
    tts_dict_entry** entries;
    ufw_array* pls;
    ufw_array* named_pls;
    tts_langdat_block data;
    langdat_file* container;
};

struct tts_language_handle {
    void* library;
    tts_language* record;  // the engine's copy; its setups array holds tts_langdat pointers
    tts_instance* instance;
};

// Files begin with this tag and the big-endian size of the first area; without it the whole
// file is the second area.
#define LANGDAT_MAGIC "TVLD"

langdat_file* langdat_open(const char* path);
langdat_file* langdat_open_bytes(const void* bytes, size_t size);
void langdat_close(langdat_file* f);
int langdat_find_section(const langdat_file* f, const char* name, const char** data,
                         uint32_t* length);

void* langdat_build(const char* path, void* default_code);
void langdat_free(void* setup);
const void* langdat_lookup(const tts_language* language, const char* code);

tts_language_handle* tts_load_language(tts_instance* instance, const char* library,
                                       const char* const* data_paths);
int tts_unload_language(tts_language_handle* handle);
tts_langdat* voice_langdat_for_code(tts_voice* voice, const char* code);
int language_tag_match(const char* a, const char* b);
int language_tag_match_list(const char* tag, const char* list);

// Internal: opens a language or voice library (error 9 with the loader's text on failure).
void* tts_library_open(const char* path);
// Internal: a copy of a library's language record with an empty setups array, and its release.
tts_language* language_record_copy(const tts_language* record);
void language_record_release(tts_instance* instance, tts_language* copy);

}  // extern "C"
