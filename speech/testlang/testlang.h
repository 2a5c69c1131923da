// A tiny made-up language for the tests: fifteen phones, a compiled lexicon of a few words,
// letter-to-sound rules for everything else, and a duration step. It is no real voice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cart.h"
#include "duration.h"
#include "lexicon.h"
#include "phoneset.h"
#include "pipeline.h"

namespace testlang {

struct LexEntry {
    std::string key;                  // part-of-speech character, then the word
    std::vector<std::string> phones;  // phone names of the phone table
};

// The phone table shared by the lexicon and the rules (index 0 is never used by entries).
const std::vector<std::string>& phone_names();

// Compiles entries (any order) into the entry-array layout: a leading 0x00, then per entry its
// phone codes, 0xFF, its key and 0x00, sorted by word.
std::vector<uint8_t> compile_entries(std::vector<LexEntry> entries);

const phoneset* phones();
const lexicon* lex();
const lts_rules* rules();
const cart* duration_tree();
const dur_stat* const* duration_stats();

// A voice source holding the language's data and the duration hook; owned by the caller.
utt_voice_source* make_voice();
void free_voice(utt_voice_source* voice);

// Runs text through the text-input sequence for the test voice. The caller deletes the result.
ufw_utterance* synthesize_text(const char* text);

}  // namespace testlang
