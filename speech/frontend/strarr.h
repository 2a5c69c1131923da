// String arrays, the string pool, string pairs with namespace-name resolution, and the
// line-break test of texts.
#pragma once

#include <cstddef>
#include <cstdio>

#include "ufw_support.h"

extern "C" {

// Declares the C interface to owned string lists, pooled strings and key/value pairs. Strings in
// arrays and pairs are separate copies that are freed with their entry, while a pooled string
// lives as long as its pool and must not be freed by its user.
struct string_array {
    char** items;
    int count;
    int capacity;
};

string_array* strarr_new(void);
string_array* strarr_copy(const string_array* a);
string_array* strarr_split(const char* text);
void strarr_push(string_array* a, const char* text);
void strarr_push_bytes(string_array* a, const char* bytes, size_t n);
void strarr_add_words(string_array* a, const char* text);
int strarr_contains(const string_array* a, const char* text);
int strarr_contains_nocase(const string_array* a, const char* text);
void strarr_pop(string_array* a);
void strarr_remove(string_array* a, int index);
void strarr_clear(string_array* a);
void strarr_free(string_array* a);
void strarr_free_at(string_array** a);
int strarr_compare(const string_array* a, const string_array* b);
void strarr_print(const string_array* a, FILE* file, const char* separator);

struct strpool_block;
struct string_pool {
    // Blocks with no room for another non-empty string; they are kept just to be freed.
    strpool_block* full;
    // Blocks that strpool_add still searches, newest first.
    strpool_block* open;
};

string_pool* strpool_new(void);
void strpool_free(string_pool* pool);
const char* strpool_add(string_pool* pool, const char* bytes, size_t n);
const char* strpool_add_string(string_pool* pool, const char* text);

struct string_pair {
    // Null marks the default namespace when the pairs serve as bindings.
    char* key;
    char* value;
};

ufw_array* strpairs_new(void);
void strpairs_push(ufw_array* pairs, const char* key, const char* value);
const char* strpairs_find_last(ufw_array* pairs, const char* key);
char* xml_qualified_name(ufw_array* bindings, const char* name);
int text_has_line_breaks(const char* text, int one);

}  // extern "C"
