// Phone sets: the phones of a language and their articulatory features.
#pragma once

#include "ufw_utterance.h"

extern "C" {

struct phoneset {
    const void* unused;
    const char* const* feature_names;  // NULL-terminated
    ufw_value* const* feature_values;
    const char* const* phone_names;
    const char* silence;
    int num_phones;
    const int* const* feature_rows;  // per phone, an index into feature_values per feature
    int sorted;
};

phoneset* phoneset_record_new(void);
int phoneset_phone_index(const phoneset* set, const char* name);
int phoneset_feature_index(const phoneset* set, const char* feature);
ufw_value* phoneset_feature_value(const phoneset* set, const char* phone, const char* feature);
const char* phoneset_feature(const phoneset* set, const char* phone, const char* feature);
const char* phone_feature(const phoneset* set, const ufw_value* element, const char* feature);
int phone_is_syllabic(const phoneset* set, const ufw_value* element);
int phone_is_silence(const phoneset* set, const ufw_value* element);
int phone_sonority(const phoneset* set, const ufw_value* element);
const phoneset* utt_phoneset(const ufw_item* item);
int phone_is_liquid(const phoneset* set, const ufw_value* element);       // ctype r
int phone_is_stop(const phoneset* set, const ufw_value* element);         // ctype p
int phone_is_fricative(const phoneset* set, const ufw_value* element);    // ctype f
int phone_is_nasal(const phoneset* set, const ufw_value* element);        // ctype n
int phone_is_glide(const phoneset* set, const ufw_value* element);        // ctype g
int phone_is_short_vowel(const phoneset* set, const ufw_value* element);  // vlng n
int phone_is_long_vowel(const phoneset* set, const ufw_value* element);   // vlng l
int phone_is_vowel(const phoneset* set, const ufw_value* element);        // vc +
ufw_value* ufw_value_new_phoneset(const phoneset* set);
const phoneset* ufw_value_phoneset(const ufw_value* v);

}  // extern "C"
