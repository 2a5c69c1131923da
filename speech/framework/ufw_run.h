// Utterance runs from tokens, text or phones to waves, the streamer's rewind, user lexicons of
// a voice, and audio tags: per-phone sample positions with word and phrase boundary flags.
#pragma once

#include <cstdint>

#include "pipeline.h"
#include "tts_plugin.h"
#include "ufw_utterance.h"
#include "ufw_wave.h"

extern "C" {

enum {
    UFW_TAG_PHONE = 1,
    UFW_TAG_WORD_START = 4,
    UFW_TAG_PHRASE_START = 8,
    UFW_TAG_WORD_END = 16,
    UFW_TAG_PHRASE_END = 32,
};

struct ufw_audiotag {
    const char* name;  // borrowed from the segment item
    char* text;        // owned transcription
    int32_t position;
    int32_t flags;
    ufw_item* item;
};

ufw_audiotag* ufw_audiotag_new(void);
void ufw_audiotag_free(ufw_audiotag* tag);
void ufw_audiotag_free_payload(void* payload);
ufw_value* ufw_value_new_audiotag(ufw_audiotag* tag);
ufw_audiotag* ufw_value_audiotag(const ufw_value* v);
ufw_value* ufw_audiotag_add_item(ufw_item* item, int position, int flags, ufw_value* list);

int ufw_user_lexicon_attach(tts_voice_holder voice, const char* path);
int ufw_streamer_rewind(ufw_utterance* u);
ufw_wave* ufw_synth_with_tags(ufw_utterance* u, int n, ufw_value** tags);
ufw_utterance* ufw_utterance_run_tokens(ufw_utterance* u, const utt_voice_source* voice);
ufw_utterance* ufw_utterance_from_text(const char* text, const utt_voice_source* voice);
ufw_utterance* ufw_utterance_from_phones(const char* text, const utt_voice_source* voice);
ufw_wave* ufw_text_to_wave(const char* text, const utt_voice_source* voice);
ufw_wave* ufw_phones_to_wave(const char* text, const utt_voice_source* voice);

}  // extern "C"
