// Token streams over texts, files and streams, and the uniform tokenizer objects.
#pragma once

#include <cstdio>

#include "ufw_value.h"

extern "C" {

struct ufw_tokenstream {
    FILE* stream;
    long position;
    int line;
    char* text;
    char* pushback;
    int pushback_length;
    int pushback_position;
    int current;
    long token_start;
    int whitespace_capacity;
    char* whitespace;
    int prepunctuation_capacity;
    char* prepunctuation;
    int max_word_length;
    int token_capacity;
    char* token;
    int postpunctuation_capacity;
    char* postpunctuation;
    int tail_capacity;
    char* tail;
    char* whitespace_set;
    char* singlechar_set;
    char* prepunctuation_set;
    char* postpunctuation_set;
    int (*char_length)(int c);
    const char* (*is_in_set)(const char* set, int c);
    size_t (*span)(const char* text, const char* set);
    int (*read_char)(const char* text, int* length);
    int (*write_char)(int c, char* buffer);
};

ufw_tokenstream* ufw_ts_new(void);
ufw_tokenstream* ufw_ts_new_utf8(void);
ufw_tokenstream* ufw_ts_open_string(const char* text);
ufw_tokenstream* ufw_ts_open_string_utf8(const char* text);
ufw_tokenstream* ufw_ts_open_stream(FILE* stream);
ufw_tokenstream* ufw_ts_open_file(const char* path);
int ufw_ts_eof(const ufw_tokenstream* ts);
void ufw_ts_read_char(ufw_tokenstream* ts);
const char* ufw_ts_get_token(ufw_tokenstream* ts);
void ufw_ts_push_back(ufw_tokenstream* ts, const char* text);
void ufw_ts_close(ufw_tokenstream* ts);
// Replace one of the character classes (a copy is kept).
void ufw_ts_set_whitespace(ufw_tokenstream* ts, const char* set);
void ufw_ts_set_singlechar(ufw_tokenstream* ts, const char* set);
void ufw_ts_set_prepunctuation(ufw_tokenstream* ts, const char* set);
void ufw_ts_set_postpunctuation(ufw_tokenstream* ts, const char* set);
ufw_value* ufw_string_tokens(const char* text);

struct ufw_tokenizer;
typedef ufw_tokenizer* (*ufw_tokenizer_next_fn)(void* user, ufw_tokenizer* t);
typedef void (*ufw_tokenizer_delete_fn)(void* user, void* argument);

struct ufw_tokenizer {
    const char* token;
    const char* whitespace;
    const char* prepunctuation;
    const char* postpunctuation;
    long start;
    long end;
    void* extra;  // reserved, NULL for every token
    void* user;
    ufw_tokenizer_next_fn next;
    ufw_tokenizer_delete_fn del;
};

typedef ufw_tokenizer* (*ufw_tokenizer_factory)(const char* text, ufw_featset* features);
// A language's expansion of a text into words (telephone numbers): it calls word once per word,
// with the word's bytes (inside the text or not), its punctuation before and after and an
// optional extra text.
typedef void (*ufw_expand_word_fn)(void* context, const char* bytes, size_t length,
                                   const char* prepunctuation, const char* punctuation,
                                   const char* extra);
typedef void (*ufw_expand_func)(const char* text, size_t length, ufw_expand_word_fn word,
                                void* context);

ufw_tokenizer* ufw_tokenizer_new(void* user, ufw_tokenizer_next_fn next,
                                 ufw_tokenizer_delete_fn del);
ufw_tokenizer* ufw_tokenizer_next(ufw_tokenizer* t);
void ufw_tokenizer_delete(ufw_tokenizer* t, void* argument);
ufw_tokenizer* ufw_tokenizer_for_text(const char* text, ufw_featset* features);
ufw_tokenizer* ufw_tokenizer_new_default(const char* text, ufw_featset* features);
ufw_tokenizer* ufw_tokenizer_new_utf8(const char* text, ufw_featset* features);
ufw_tokenizer* ufw_tokenizer_from_stream(ufw_tokenstream* ts, ufw_featset* features);
ufw_value* ufw_value_new_tokenizer_factory(ufw_tokenizer_factory f);
ufw_tokenizer_factory ufw_value_tokenizer_factory(const ufw_value* v);
ufw_value* ufw_value_new_expand_func(ufw_expand_func f);
ufw_expand_func ufw_value_expand_func(const ufw_value* v);

}  // extern "C"
