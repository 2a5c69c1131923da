// Voice selection for SSML voice elements: checking the element's attributes, filtering and
// ordering the stream's voices by name, gender, age and language, and picking the variant.
#pragma once

#include <string>
#include <vector>

#include "ssml_document.h"

struct tts_voice;

// What selection sees of a walk: its document, the stream's voices and the current voice.
struct ssml_voice_scope {
    ssml_document* document = nullptr;
    std::vector<tts_voice*> voices;
    tts_voice* current = nullptr;
};

enum { AGE_CHILD = 1, AGE_TEEN = 2, AGE_ADULT = 4, AGE_SENIOR = 8 };

// The value from the element or the nearest enclosing voice element that has it.
const char* voice_attr(const ssml_node* element, const char* name);
// Checks a voice element's attributes (messages, corrected values).
void ssml_voice_check(ssml_document* d, ssml_node* element);
tts_voice* voice_select(ssml_voice_scope* scope, ssml_node* element, bool language_only);
std::vector<tts_voice*> voice_filter(ssml_voice_scope* scope, std::vector<tts_voice*> candidates,
                                     const ssml_node* element,
                                     const std::vector<std::string>& criteria, bool required);
const char* voice_age(const tts_voice* voice);
int age_number(const char* text);
int age_classes(const char* text);
bool voice_age_matches(const tts_voice* voice, int classes);
