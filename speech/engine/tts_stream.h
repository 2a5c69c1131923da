// Streaming synthesis: streams started on a voice with text, samples pulled into the host's
// buffer or as waves with word, sentence, viseme and voice marks, sentence jumps, synthesis
// metrics, and real-time pacing.
#pragma once

#include <cstdint>

#include "pacing.h"
#include "ptext.h"
#include "tts_voice.h"
#include "ufw_wave.h"

extern "C" {

enum {
    TTS_MARK_WORD = 1,
    TTS_MARK_SENTENCE = 2,
    TTS_MARK_SSML = 3,
    TTS_MARK_VISEME = 4,
    TTS_MARK_VOICE = 5,
};

struct tts_mark {
    int32_t kind;
    const char* text;
    int32_t a;
    int32_t b;
    int32_t sample;
};

struct tts_wave {
    int32_t sample_rate;
    int32_t sample_count;
    int16_t* samples;
    int32_t mark_count;
    tts_mark* marks;
    ufw_wave* source;
    int32_t mark_capacity;  // grows in steps of 128
};

struct sentence_tokens;

// One sentence of the input: its token records and where it lies.
struct tts_sentence {
    int32_t start;
    int32_t end;
    tts_voice* voice;
    sentence_tokens* tokens;
};

struct ssml_document;
struct ssml_walk;
struct mark_iter;

struct tts_stream {
    ufw_array* sentences;  // tts_sentence
    int current_index;
    ufw_utterance* utterance;
    tts_voice* utterance_voice;
    int emitted;
    pacer* pacer;
    float speed_factor;
    int last_word_start;
    int last_word_end;
    ufw_array* collected;  // tts_wave pointers
    ufw_array* voices;     // tts_voice pointers; the first is the start voice
    ufw_featset* saved_metrics;
    ssml_document* document;  // the parsed input, for SSML texts
    ssml_walk* ssml;          // produces the sentences
    mark_iter* marks;         // the document's marks not yet reported
};

struct tts_streamer {
    tts_voice* voice;
    tts_stream* state;
};

tts_streamer* tts_streamer_start(tts_voice* voice, const char* text, float speed_factor);
int tts_streamer_add_voice(tts_streamer* stream, tts_voice* voice);
int tts_streamer_synth0(tts_streamer* stream, int16_t* buffer, int n);
tts_wave* tts_streamer_synth(tts_streamer* stream, int n);
int tts_streamer_jump(tts_streamer* stream, int sentences);
int tts_streamer_stop(tts_streamer* stream);
void tts_wave_delete(tts_wave* wave);
int tts_get_input_warning(tts_streamer* stream, int* position, int* line, const char** text);

struct tts_metric {
    const char* name;
    int32_t kind;  // 0 integer, 1 float
    union {
        int32_t i;
        float f;
    } value;
};

ufw_featset* tts_streamer_get_metrics(tts_streamer* stream);
int tts_metrics_get_size(ufw_featset* metrics);
int tts_metrics_get(ufw_featset* metrics, tts_metric* out, const char* name);
int tts_metrics_get_all(ufw_featset* metrics, tts_metric* out, int capacity);

// Internal: the utterance of a sentence.
ufw_utterance* sentence_utterance(const tts_sentence* s);

}  // extern "C"
