// The token builder: words, phonemes, silences and sounds from the SSML walk, with prosody,
// say-as and role features, gathered into sentences (token records) that the stream turns into
// utterances of a "Token" relation.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ptext.h"
#include "ufw_support.h"
#include "ufw_utterance.h"
#include "ufw_wave.h"

struct tts_voice;

enum token_kind { TOKEN_WORD = 0, TOKEN_PHONES = 1, TOKEN_XSAMPA = 2, TOKEN_SILENCE = 3, TOKEN_WAVE = 4 };

struct token_record {
    int kind = TOKEN_WORD;
    int32_t start_pos = -1;
    int32_t end_pos = -1;
    int32_t record_end = -1;  // end of the name and its punctuation
    std::string name;
    std::string punc;
    std::string prepunctuation;
    std::string whitespace;
    std::string phonemes;  // phones or xsampa text
    float silence = 0;
    struct wave_free {
        void operator()(ufw_wave* w) const { ufw_wave_free(w); }
    };
    std::unique_ptr<ufw_wave, wave_free> wave;
    float volume = 1, pitch = 1, rate = 1;
    std::string interpret_as, interpret_format, role;
    // The tokenizer's extra text for the word, when its tokenizer gave one.
    std::string extra;
    bool has_extra = false;
    token_record() = default;
    token_record(const token_record& o);
    token_record(token_record&&) noexcept = default;
    token_record& operator=(const token_record& o);
    token_record& operator=(token_record&&) noexcept = default;
    ~token_record() = default;
};

// A finished sentence's tokens and models.
struct sentence_tokens {
    std::vector<token_record> tokens;
    int phrasing_model = 0;
    int break_dur_model = 0;
};

struct say_as_rule {
    std::string interpret_as;
    std::string format;
    bool expletive = false;
    bool present = false;
    // Group sizes from `detail` for characters and serial numbers, the first one partly used.
    std::vector<size_t> groups;
};

struct prosody_state {
    float volume = 1, pitch = 1, rate = 1;
};

struct token_builder {
    tts_voice* voice = nullptr;
    sentence_tokens* current = nullptr;
    int32_t span_start = -1, span_end = -1;
    tts_voice* record_voice = nullptr;
    int paragraph_depth = 0, sentence_depth = 0, group_depth = 0;
    bool sentence_pending = false;
    bool strip_off = false;
    bool no_glue = false;  // punctuation that follows is dropped, not attached
    size_t chars = 0;
    int closed = 0;  // sentences closed so far
    int line_mode = 0;  // 1: every line break ends a sentence
    int32_t last_end = 0;  // end position of the last token made
    int phrasing_model = 0, break_dur_model = 0;
    std::vector<prosody_state> prosody;
    std::vector<say_as_rule> say_as;
    std::vector<std::string> roles;
    // The stream's sentence records (tts_sentence): every closed sentence is appended here and
    // the queue owns it from then on.
    ufw_array* queue = nullptr;
};

// A builder that appends the sentences it closes to `queue` (an array of tts_sentence).
token_builder* token_builder_new(ufw_array* queue, tts_voice* voice);
void token_builder_free(token_builder* b);
void token_builder_set_voice(token_builder* b, tts_voice* voice);
// The document's line-break mode: CHUNK_STATE_LINES makes every line break end a sentence,
// any other mode only blank lines.
void token_builder_set_line_mode(token_builder* b, int line_mode);
bool token_builder_rules_allowed(const token_builder* b);
// Tokenizes a UTF-8 text from byte `start` on, converted to the voice's encoding.
void token_add_text(token_builder* b, const positioned_text* text, size_t start);
// A word token: prepunctuation and extra may be NULL (none); the sentence's input span grows
// to cover `span`.
void token_add_word(token_builder* b, const char* name, const char* prepunctuation,
                    const char* punc, ptext_span_t span, const char* extra);
void token_add_phonemes(token_builder* b, ptext_span_t span, const char* text, int kind);
void token_add_wave(token_builder* b, ptext_span_t span, ufw_wave* wave);
void token_add_silence(token_builder* b, ptext_span_t span, float seconds);
void token_break(token_builder* b, ptext_span_t span, const char* strength, float seconds);
void token_sentence_start(token_builder* b);
void token_sentence_end(token_builder* b);
void token_paragraph_start(token_builder* b, int phrasing_model, int break_dur_model);
void token_paragraph_end(token_builder* b);
void token_close_sentence(token_builder* b);
// Leading punctuation of a text attached to the last token: the bytes consumed.
size_t token_attach_punctuation(token_builder* b, const char* text);

// Builds the utterance of a finished sentence: a "Token" relation of items with the records'
// features and both model features.
ufw_utterance* utterance_from_sentence_record(const sentence_tokens* s);
// Frees a finished sentence's token records.
void token_record_list_free(sentence_tokens* s);
