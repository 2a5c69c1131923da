// Step sequences, voice preparation, and the tokenizer and phone-input analysis steps.
#include "pipeline.h"

#include <cstdlib>
#include <ctime>

#include "phrasing.h"
#include "pronounce.h"
#include "ufw_token.h"

namespace {

// Runs an utterance through tables of steps, where a function stored in the utterance's features
// under a row's hook name takes the place of the built-in one. Token input uses this table alone,
// text input runs the tokenizer first, and phone input has its own table. Row order is a
// dependency: words come before phrases, segments before pauses, and pauses before end tones. The
// voice's features must be copied in beforehand, since run_steps looks hooks up there.
const module_step kTokenSteps[] = {
    {"text_analysis_func", "text_analysis_time", text_analysis_module},
    {"pos_tagger_func", "pos_tagger_time", nullptr},
    {"phrasing_func", "phrasing_time", phrasing_module},
    {"lettertosound_func", "lettertosound_time", lettertosound_module},
    {"pause_insertion_func", "pause_insertion_time", pause_insertion_module},
    {"postlex_func", "postlex_time", nullptr},
    {"intonation_func", "intonation_time", intonation_module},
    {"duration_func", "duration_time", nullptr},
};

// Text runs the tokenizer first, then the token steps.
const module_step kTokenizerStep[] = {
    {"tokenizer_func", "tokenizer_time", tokenizer_module},
};

// The text analysis row uses the same hook name as in the token table, so a voice's
// text_analysis_func replaces the phone version too.
const module_step kPhoneSteps[] = {
    {"tokenizer_func", "tokenizer_time", tokenizer_module},
    {"text_analysis_func", "text_analysis_time", phones_text_analysis_module},
    {"phrasing_func", "phrasing_time", phrasing_module},
    {"lettertosound_func", "lettertosound_time", lettertosound_module},
    {"pause_insertion_func", "pause_insertion_time", pause_insertion_module},
    {"intonation_func", "intonation_time", intonation_module},
    {"duration_func", "duration_time", nullptr},
};

template <size_t N>
ufw_utterance* run_steps(ufw_utterance* u, const module_step (&steps)[N]) {
    // The hook wins over the built-in, and a row with neither is skipped. Whatever a step returns
    // becomes the input of the next, so a step may hand back another utterance; null ends the run
    // and is passed to the caller.
    for (const module_step& step : steps) {
        ufw_value* hook = ufw_featset_lookup(u->features, step.hook);
        if (hook)
            u = ufw_value_uttfunc(hook)(u);
        else if (step.builtin)
            u = step.builtin(u);
        else
            continue;
        if (!u) return nullptr;
    }
    return u;
}

}  // namespace

extern "C" {

int utt_set_input_text(ufw_utterance* u, const char* text) {
    ufw_featset_put_string(u->features, "input_text", text ? text : "");
    return 0;
}

const char* utt_input_text(const ufw_utterance* u) {
    return ufw_featset_get_string(u->features, "input_text");
}

ufw_utterance* utt_prepare_for_voice(ufw_utterance* u, const utt_voice_source* voice) {
    // Atoms gain a reference; list cells are copied, since pairs carry no count and the
    // utterance's deletion must not free lists the voice still holds.
    ufw_featset_copy_into(voice->features, u->features);
    ufw_featset_copy_into(voice->ffuncs, u->ffuncs);
    // The initialiser runs after both copies so that it sees the voice's settings and can override
    // them, including deterministic_path, which is read next.
    if (voice->init) voice->init(u, voice);
    // Only an explicit 0 reseeds rand, for the whole process. The seed counts whole seconds, so
    // two utterances prepared within the same second start from the same one.
    if (ufw_featset_get_int_or(u->features, "deterministic_path", 1) == 0)
        srand(static_cast<unsigned>(time(nullptr)));
    return u;
}

// Expects the Token relation to be filled already, since no row here creates it.
ufw_utterance* utt_run_token_modules(ufw_utterance* u) {
    return run_steps(u, kTokenSteps);
}
ufw_utterance* utt_run_text_modules(ufw_utterance* u) {
    u = run_steps(u, kTokenizerStep);
    return u ? run_steps(u, kTokenSteps) : nullptr;
}
ufw_utterance* utt_run_phone_modules(ufw_utterance* u) {
    return run_steps(u, kPhoneSteps);
}

ufw_utterance* tokenizer_module(ufw_utterance* u) {
    const char* text = utt_input_text(u);
    ufw_relation* tokens = ufw_utterance_add_relation(u, "Token");
    ufw_tokenizer* t = ufw_tokenizer_for_text(text, u->features);
    // Reading stops at a null result or at a null or empty token, whichever comes first.
    for (ufw_tokenizer* r = ufw_tokenizer_next(t); r && r->token && *r->token;
         r = ufw_tokenizer_next(t)) {
        token_item_from_tokenizer(tokens, r);
    }
    ufw_tokenizer_delete(t, nullptr);
    return u;
}

ufw_item* token_item_from_tokenizer(ufw_relation* tokens, const ufw_tokenizer* r) {
    ufw_item* item = ufw_relation_add_item(tokens, nullptr);
    ufw_item_put_string(item, "name", r->token);
    // Missing white space and punctuation are stored as empty strings, so token_break_level finds
    // a string to inspect; "extra" is left unset instead when there is none.
    ufw_item_put_string(item, "whitespace", r->whitespace ? r->whitespace : "");
    ufw_item_put_string(item, "prepunctuation", r->prepunctuation ? r->prepunctuation : "");
    ufw_item_put_string(item, "punc", r->postpunctuation ? r->postpunctuation : "");
    ufw_item_put_int(item, "file_pos", static_cast<int>(r->start));
    if (r->extra) ufw_item_put_string(item, "extra", static_cast<const char*>(r->extra));
    return item;
}

ufw_utterance* phones_text_analysis_module(ufw_utterance* u) {
    ufw_relation* words = ufw_utterance_add_relation(u, "Word");
    for (ufw_item* t = ufw_relation_first(ufw_utterance_relation(u, "Token")); t; t = t->next) {
        // The token's name is itself phone text: "k|ae1|t" becomes the list k, ae1, t. The list
        // sits on the token, and the nameless word below finds it through its Token parent in the
        // letter-to-sound step.
        ufw_item_put_value(t, "phones", phone_list_from_text(ufw_item_get_string(t, "name")));
        ufw_item* d = ufw_item_add_daughter(t, nullptr);
        ufw_item_put_string(d, "name", "");
        ufw_relation_add_item(words, d);
    }
    return u;
}

}  // extern "C"
