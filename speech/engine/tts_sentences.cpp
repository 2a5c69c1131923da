// The utterance of a stream's sentence, built from its token records.
#include "tts_stream.h"
#include "token_builder.h"
#include "ufw_run.h"

extern "C" {

ufw_utterance* sentence_utterance(const tts_sentence* s) {
    return ufw_utterance_run_tokens(utterance_from_sentence_record(s->tokens), &s->voice->source);
}

}  // extern "C"
