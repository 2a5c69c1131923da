// Word pronunciation: phone lists with syllable boundaries and stress marks, the letter-to-sound
// step that builds SylStructure, Syllable and Segment, and user lexicon files.
#pragma once

#include "phoneset.h"
#include "ufw_utterance.h"

extern "C" {

typedef ufw_value* (*phonefunc)(ufw_value* phones);
typedef ufw_value* (*xsampafunc)(const char* xsampa);
typedef int (*syllable_predicate)(const phoneset* set, const ufw_value* element);

ufw_utterance* lettertosound_module(ufw_utterance* u);
ufw_value* user_lexicon_lookup(const ufw_value* lexicon, const char* word, const char* pos);
ufw_value* user_lexicon_load(const char* path);
ufw_value* phone_list_from_text(const char* text);
ufw_value* syllabify(const phoneset* set, ufw_value* list, syllable_predicate predicate);
ufw_value* syllabify_default(const phoneset* set, ufw_value* list);
int vowel_ahead(const phoneset* set, const ufw_value* cell);
void insert_syllable_break(ufw_value* cell);

// Stress operations on phone-list cells (each replaces the cell's string in place).
void phone_strip_stress(ufw_value* cell);
void phone_strip_stress_range(ufw_value* from, const ufw_value* to);
void phone_strip_stress_all(ufw_value* list);
void phone_add_stress(ufw_value* cell, int n);
char phone_stress_digit(const ufw_value* cell);  // 0 when none
void phone_keep_first_stress_range(ufw_value* from, const ufw_value* to);
void phone_keep_first_stress(ufw_value* list);
ufw_value* phone_find_stress(ufw_value* list, const char* digit);
int phone_has_stress(const ufw_value* list);
int phone_syllable_count(const ufw_value* list);
void syllable_add_stress(const phoneset* set, ufw_value* list, int n, int k);

ufw_value* ufw_value_new_phonefunc(phonefunc f);
phonefunc ufw_value_phonefunc(const ufw_value* v);
ufw_value* ufw_value_new_xsampafunc(xsampafunc f);
xsampafunc ufw_value_xsampafunc(const ufw_value* v);

}  // extern "C"
