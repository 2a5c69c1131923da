// The linguistic pipeline: three fixed step sequences, each step replaceable by a hook.
#pragma once

#include "ufw_utterance.h"

extern "C" {

// What a voice contributes when an utterance is prepared for it: its feature set, its feature
// functions and an optional initialiser.
struct utt_voice_source {
    ufw_featset* features;
    ufw_featset* ffuncs;
    void (*init)(ufw_utterance* u, const utt_voice_source* voice);
};

struct module_step {
    const char* hook;
    const char* timing;
    ufw_uttfunc builtin;
};

int utt_set_input_text(ufw_utterance* u, const char* text);
const char* utt_input_text(const ufw_utterance* u);
ufw_utterance* utt_prepare_for_voice(ufw_utterance* u, const utt_voice_source* voice);
ufw_utterance* utt_run_token_modules(ufw_utterance* u);
ufw_utterance* utt_run_text_modules(ufw_utterance* u);
ufw_utterance* utt_run_phone_modules(ufw_utterance* u);
ufw_utterance* tokenizer_module(ufw_utterance* u);
// Appends a Token item for the tokenizer's current token (name, white space, punctuation and
// its offset in the text).
struct ufw_tokenizer;
ufw_item* token_item_from_tokenizer(ufw_relation* tokens, const ufw_tokenizer* r);
ufw_utterance* phones_text_analysis_module(ufw_utterance* u);

}  // extern "C"
