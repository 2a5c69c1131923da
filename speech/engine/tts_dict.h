// User dictionaries: rules of a pattern and a replacement applied to the input text, read from
// lexicon-text files, inserted one by one, saved back, and the lexicon-text reader shared with
// language-data files.
#pragma once

#include <pcre.h>

#include "tts_file.h"

extern "C" {

struct tts_voice;

struct tts_dict_entry {
    char* pattern;  // kept only for user dictionaries
    char* replacement;
    pcre* compiled;
    pcre_extra* study;
    char* id;  // "eng_dict_insert_id" in force when added, or NULL
};

// Entry arrays are NULL-terminated and grow in steps of 256 entries.
tts_dict_entry** dict_array_new(void);
int dict_array_count(tts_dict_entry* const* array);
void dict_array_free(tts_dict_entry** array);
int dict_entry_add(tts_dict_entry*** array, const char* pattern, const char* replacement, int index,
                   const char* id, int keep_pattern);
int lexicon_text_read(file_buffer* reader, const char* default_encoding, tts_dict_entry*** array,
                      const char* source, const char* id, int keep_pattern);
// Parses one lexicon-text line into its two unescaped fields; 0 when the line is malformed.
int dict_parse_line(const char* line, char** pattern, char** replacement);

int tts_dict_load(tts_voice* voice, const char* location);
int tts_dict_insert(tts_voice* voice, const char* pattern, const char* replacement, int index);
int tts_dict_remove(tts_voice* voice, int index);
int tts_dict_num_entries(tts_voice* voice);
int tts_dict_save(tts_voice* voice, const char* path, const char* id);
tts_dict_entry** tts_dict_cleanup(tts_voice* voice);

}  // extern "C"
