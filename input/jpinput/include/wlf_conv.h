/* The Japanese conversion layer over the iWnn engine: conversion states, candidates, language
 * configurations, user words and the platform wrappers. Results are 16-bit codes returned
 * sign-extended: 0 or a count on success, 0x8001 and up on failure (WLF_ERR_*). */
#ifndef WLF_CONV_H
#define WLF_CONV_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "iwnn.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Gives C callers a conversion service around an opaque state that carries the reading, the
   candidates and the active language from call to call. A caller obtains a state, loads a
   configuration, activates its language, sets a reading and starts a conversion; candidates are
   then read by index and one is selected, which moves on to the next segment. The language is
   freed before the state is destroyed. */
typedef struct wlf_state wlf_state;
/* These are the engine's own structures under other names, so pointers pass to njx_ calls without
   conversion and a change of layout in iwnn.h reaches users of this header. */
typedef NJ_DIC_SET wlf_dic_set;
typedef NJ_DIC_INFO wlf_dic_info;
typedef NJ_RESULT wlf_result;
typedef NJ_OPTION wlf_option;
typedef NJ_ANALYZE_OPT wlf_analyze_option;
typedef NJ_CHARSET wlf_charset;
typedef NJ_SEARCH_COND wlf_search_cond;
typedef NJ_WORD_INFO wlf_word_info;
typedef struct wlf_lang_info wlf_lang_info;

/* 32 16-bit values, 4 bytes not passed on and a 32-bit value at offset 68. */
typedef struct wlf_engine_state {
    uint16_t value[32];
    /* Keeps extra in place: 64 bytes of values and these 4 put it at 68, and without this field it
       would move to 64. */
    uint32_t reserved;
    uint32_t extra;
} wlf_engine_state;

/* Caller encodings. */
#define WLF_UTF16LE 0
#define WLF_UTF16BE 1
#define WLF_UTF8 2

/* Every output buffer must hold this many bytes: 55 units of text in any encoding and its end. */
#define WLF_OUTPUT_SIZE 224

/* The cast through int16_t makes failures negative, 0x8001 becoming -32767, so a result below 0 is
   a failure. */
#define WLF_ERR(code) ((int)(int16_t)(uint16_t)(code))

/* The result can be null and is tested before use; a state from here is ended with wlf_destroy. */
wlf_state* wlf_get_info(int encoding);
int wlf_init(wlf_state* state);
void wlf_destroy(wlf_state* state);
int wlf_get_state(wlf_state* state, wlf_engine_state* record);
int wlf_set_state(wlf_state* state, const wlf_engine_state* record);
int wlf_set_input(wlf_state* state, const unsigned char* reading);
int wlf_get_input(wlf_state* state, unsigned char* output);
int wlf_get_input_pinyin(wlf_state* state, unsigned char* output, int slot);
/* divide_length counts characters and matters in mode 1, the bounds in mode 0, yet second_bound
   below first_bound is refused in every mode. Candidate texts can be read after a positive result;
   until then the readers return 0 and leave the output alone. */
int wlf_get_conversion(wlf_state* state, int mode, int divide_length, int first_bound,
                       int second_bound);
/* wanted is how many to add to the list, not the total to reach, and the result can be smaller
   when the engine runs out or the list is full. */
int wlf_com_get_prediction(wlf_state* state, int wanted);
/* Reading an index beyond the gathered candidates can make the engine search further, so this call
   may change the state. A segment_offset other than 0 is accepted just for index 0 in mode 1. */
int wlf_get_string(wlf_state* state, int segment_offset, int index, unsigned char* output,
                   int ignored);
int wlf_get_stroke(wlf_state* state, int segment_offset, int index, unsigned char* output);
int wlf_get_additional_info(wlf_state* state, int kind, int segment_offset, int index,
                            unsigned char* output);
/* Returns how many segments are still to be selected: with three segments, successive calls give
   2, 1 and 0. */
int wlf_select(wlf_state* state, int segment_offset, int index);
int wlf_undo(wlf_state* state, int count);
int wlf_get_devide_pos(wlf_state* state);
int wlf_clear_relation(wlf_state* state);
int wlf_com_convert_internal(wlf_state* state, const unsigned char* text, NJ_CHAR* engine_text);
/* Returns 0 on success; the candidate readers pass any other result on in place of the text
   length. */
int wlf_com_convert_external(wlf_state* state, NJ_CHAR* engine_text, unsigned char* text);
int wlf_com_hash_filter_init(wlf_state* state);
int wlf_com_hash_filter_destroy(wlf_state* state);
int wlf_conv_hash_filter(int nonzero, NJ_FILTER_REC* record);

/* Language configuration. */
int wlf_load_lang(wlf_state* state, const char* configuration, int in_memory, int language);
int wlf_set_active_lang(wlf_state* state, int language);
wlf_lang_info* wlf_lang_find_langinfo(wlf_state* state, int language);
int wlf_save_lang(wlf_state* state, int language);
int wlf_free_lang(wlf_state* state, int language);
int wlf_com_read_binary(const char* name, void** buffer);
int wlf_com_write_binary(const char* name, const void* data, uint32_t size);

/* User words, dictionaries, profiles and conjugation. */
int wlf_search_word(wlf_state* state, int kind, int order);
int wlf_search_word2(wlf_state* state, int kind, int order);
int wlf_get_word(wlf_state* state, int index, int which, unsigned char* output);
int wlf_add_word(wlf_state* state, const unsigned char* reading, const unsigned char* word,
                 int part_of_speech, int choice, int flag);
int wlf_delete_word(wlf_state* state, int index);
int wlf_is_learn_word(wlf_state* state, int index);
int wlf_is_giji_word(wlf_state* state, int index);
int wlf_clear_dictionary(wlf_state* state, int which);
int wlf_lang_create_dic(wlf_state* state, int selector);
int wlf_lang_check_dic(wlf_state* state, int selector);
int wlf_import_user_prof(wlf_state* state, const char* file, int option);
int wlf_export_user_prof(wlf_state* state, const char* file, int option);
int wlf_load_conjugation(wlf_state* state, const char* file);
int wlf_get_conjugation(wlf_state* state, const unsigned char* word, const unsigned char* reading,
                        unsigned char* word_output, unsigned char* reading_output,
                        unsigned char* third_output, int form);

/* Platform wrappers. */
void* wlf_sys_memset(void* destination, int value, size_t size);
void* wlf_sys_memcpy(void* destination, const void* source, size_t size);
int wlf_sys_memcmp(const void* a, const void* b, size_t size);
void* wlf_sys_malloc(size_t size);
void wlf_sys_free(void* pointer);
FILE* wlf_sys_fopen(FILE** place, const char* name, const char* mode);
int wlf_sys_fseek(FILE* file, long offset, int whence);
long wlf_sys_ftell(FILE* file);
size_t wlf_sys_fread(void* buffer, size_t size, size_t count, FILE* file);
size_t wlf_sys_fwrite(const void* buffer, size_t size, size_t count, FILE* file);
int wlf_sys_fclose(FILE* file);
char* wlf_sys_fgets(char* buffer, int size, FILE* file);
char* wlf_sys_strcpy(char* destination, const char* source);
char* wlf_sys_strcat(char* destination, const char* source);
size_t wlf_sys_strlen(const char* text);
int wlf_sys_strcmp(const char* a, const char* b);
char* wlf_sys_strstr(const char* text, const char* part);
char* wlf_sys_strtok(char* text, const char* delimiters);
long wlf_sys_strtol(const char* text, char** end, int base);
int wlf_sys_atoi(const char* text);
int wlf_sys_sprintf(char* buffer, const char* format, ...);
char* wlf_sys_strtokr(char* text, const char* delimiters, char** saved);
NJ_CHAR* wlf_sys_nj_strcpy(NJ_CHAR* destination, const NJ_CHAR* source);
/* n counts 16-bit units, not bytes. */
NJ_CHAR* wlf_sys_nj_strncpy(NJ_CHAR* destination, const NJ_CHAR* source, size_t n);
int wlf_sys_nj_strlen(const NJ_CHAR* text);
int wlf_sys_nj_strncmp(const NJ_CHAR* a, const NJ_CHAR* b, size_t n);

#ifdef __cplusplus
}
#endif

#endif /* WLF_CONV_H */
