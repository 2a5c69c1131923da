// The sentences of a stream: the voice's user dictionary applied to text, and the utterance of
// a sentence built from its token records.
#include "tts_pattern.h"
#include "tts_stream.h"
#include "token_builder.h"
#include "ufw_run.h"

extern "C" {

positioned_text* apply_voice_dictionary(positioned_text* text, tts_voice* voice) {
    if (!voice) return text;
    for (tts_dict_entry* const* e = voice->dictionary; e && *e; ++e) {
        positioned_text* r = pattern_replace_all((*e)->compiled, (*e)->study, (*e)->replacement,
                                                 text, nullptr, nullptr);
        if (!r) continue;
        ptext_free(text);
        text = r;
    }
    return text;
}

ufw_utterance* sentence_utterance(const tts_sentence* s) {
    return ufw_utterance_run_tokens(utterance_from_sentence_tokens(s->tokens), &s->voice->source);
}

}  // extern "C"
