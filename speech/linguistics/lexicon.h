// Compiled lexicons (addenda, then a sorted array of compressed entries) and letter-to-sound
// rules. Every position, index and table reference taken from the data is checked against it.
#pragma once

#include <cstdint>

#include "ufw_value.h"

extern "C" {

struct lts_node {
    uint8_t feature;          // 255 marks a leaf
    uint8_t value;            // byte compared, or the phone index at a leaf
    uint8_t true_branch[2];   // little-endian
    uint8_t false_branch[2];  // little-endian
};

struct lts_rules {
    const void* unused1;
    const int* letter_start;
    const lts_node* nodes;
    const char* const* phones;
    int window;
    const void* unused2;
    const char* const* letters;  // NULL, or letters from entry 3 on
    int relative;
    // Sizes of the tables above, which the rules are checked against. A count of 0 for the
    // phone or letter table means the table is NULL-terminated; nodes must always be counted.
    int num_nodes;
    int num_phones;
    int num_letters;
};

struct lexicon {
    const void* unused1;
    const void* unused2;
    const uint8_t* entries;
    int num_bytes;
    const char* const* phones;
    const lts_rules* lts;
    const char* const* const* addenda;
    const char* const* phone_codes;  // NULL or 256 entries, one per entry byte
    const char* const* key_codes;    // NULL or 256 entries, one per key byte
    int num_phones;                  // 0: the phone table is NULL-terminated
};

lexicon* lexicon_record_new(void);
lts_rules* lts_rules_new(void);

ufw_value* lexicon_lookup(const lexicon* lex, const char* word, const char* pos);
int lexicon_find_entry(const lexicon* lex, const char* key);
int lexicon_has_word(const lexicon* lex, const char* word, const char* pos);
int lexicon_word_pos_list(const lexicon* lex, const char* word, char* buffer, int capacity);
int lexicon_word_pos(const lexicon* lex, const char* word, const char* preferred);
ufw_value* addenda_lookup(const lexicon* lex, const char* word, const char* pos);
int addenda_has(const lexicon* lex, const char* word, const char* pos);
int addenda_pos_list(const lexicon* lex, const char* word, char* buffer, int capacity, int* count);
ufw_value* lts_apply(const char* word, const char* extra, const lts_rules* rules);
ufw_value* lts_apply_letters(const ufw_value* letters, const char* extra, const lts_rules* rules);
// The decoded key at an entry start (at most 63 characters), for tools and tests.
int lexicon_entry_key(const lexicon* lex, int start, char* out, int size);

ufw_value* ufw_value_new_lexicon(const lexicon* lex);
const lexicon* ufw_value_lexicon(const ufw_value* v);
// A language's part-of-speech routine, held like the other routine values.
ufw_value* ufw_value_new_allwordposfunc(void* routine);
void* ufw_value_allwordposfunc(const ufw_value* v);

}  // extern "C"
