// The built-in steps from tokens to words, phrases, pauses and phrase end tones.
#pragma once

#include "ufw_utterance.h"

extern "C" {

ufw_utterance* text_analysis_module(ufw_utterance* u);
ufw_utterance* phrasing_module(ufw_utterance* u);
ufw_utterance* pause_insertion_module(ufw_utterance* u);
ufw_utterance* intonation_module(ufw_utterance* u);
const char* token_break_level(ufw_item* token);
const char* cart_phrase_break(ufw_item* token);
void insert_phrase_final_pause(ufw_item* phrase, const char* silence);

}  // extern "C"
