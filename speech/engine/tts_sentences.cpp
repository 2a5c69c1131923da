// The plain-text sentence source of a stream: input decoded chunk by chunk, split at sentence
// ends, rewritten by the voice's user dictionary, and turned into utterances of tokens whose
// input positions are known.
#include <algorithm>
#include <cstring>

#include "chunking.h"
#include "text_decode.h"
#include "tts_pattern.h"
#include "token_builder.h"
#include "tts_stream.h"
#include "ufw_run.h"
#include "ufw_token.h"

namespace {

bool sentence_ascii_space(char c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

bool sentence_blank(const positioned_text* t, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
        if (!sentence_ascii_space(t->text[i])) return false;
    return true;
}

positioned_text* sentence_apply_dictionary(positioned_text* text, tts_dict_entry* const* dict) {
    for (tts_dict_entry* const* e = dict; e && *e; ++e) {
        positioned_text* r = pattern_replace_all((*e)->compiled, (*e)->study, (*e)->replacement,
                                                 text, nullptr, nullptr);
        if (!r) continue;
        ptext_free(text);
        text = r;
    }
    return text;
}

void sentence_push(ufw_array* sentences, const positioned_text* chunk, size_t from, size_t to,
                   tts_voice* voice) {
    while (from < to && sentence_ascii_space(chunk->text[from])) ++from;
    while (to > from && sentence_ascii_space(chunk->text[to - 1])) --to;
    if (from >= to) return;
    positioned_text* text = ptext_new(0, "", 0);
    ptext_append_range(text, chunk, from, to - from);
    text->lowest = text->spans[0].start;
    const ptext_span_t span = ptext_span(chunk, from, to - from);
    text = sentence_apply_dictionary(text, voice->dictionary);
    const char* encoding =
        ufw_featset_get_string_or(tts_voice_features(voice), "encoding", "UTF-8");
    if (positioned_text* converted = convert_to_voice_encoding(text, encoding)) {
        ptext_free(text);
        text = converted;
    }
    tts_sentence s{text, static_cast<int32_t>(span.start), static_cast<int32_t>(span.end), voice,
                   nullptr};
    ufw_array_push(sentences, &s);
}

// Splits a chunk after ".", "!" or "?" that a blank or the chunk's end follows.
int sentence_split_chunk(const positioned_text* chunk, tts_voice* voice, ufw_array* sentences) {
    const int before = ufw_array_size(sentences);
    size_t start = 0;
    for (size_t i = 0; i < chunk->length; ++i) {
        const char c = chunk->text[i];
        if ((c == '.' || c == '!' || c == '?') &&
            (i + 1 == chunk->length || sentence_ascii_space(chunk->text[i + 1]))) {
            sentence_push(sentences, chunk, start, i + 1, voice);
            start = i + 1;
        }
    }
    if (!sentence_blank(chunk, start, chunk->length))
        sentence_push(sentences, chunk, start, chunk->length, voice);
    return ufw_array_size(sentences) - before;
}

// The input span of a token's own text: after its leading punctuation, as long as its name.
void sentence_token_positions(ufw_item* item, const positioned_text* t, const ufw_tokenizer* r) {
    if (r->start < 0 || static_cast<size_t>(r->start) >= t->length) return;
    size_t start = static_cast<size_t>(r->start);
    const size_t pre = r->prepunctuation ? strlen(r->prepunctuation) : 0;
    if (pre && !strncmp(t->text + start, r->prepunctuation, pre)) start += pre;
    if (start >= t->length) return;
    const size_t n = std::min(strlen(r->token), t->length - start);
    const ptext_span_t span = ptext_span(t, start, n);
    ufw_item_put_int(item, "start_pos", static_cast<int>(span.start));
    ufw_item_put_int(item, "end_pos", static_cast<int>(span.end));
}

}  // namespace

extern "C" {

plain_walker* plain_walker_new(const char* text, const char* encoding) {
    const size_t n = encoded_length_routine(encoding)(text);
    auto* w = static_cast<plain_walker*>(ufw_calloc(1, sizeof(plain_walker)));
    w->input = ptext_new(0, text, n);
    w->encoding = utf16_name_for_data(encoding, reinterpret_cast<const unsigned char*>(text), n);
    w->chunk_state = CHUNK_STATE_UNDECIDED;
    return w;
}

positioned_text* apply_voice_dictionary(positioned_text* text, tts_voice* voice) {
    return voice ? sentence_apply_dictionary(text, voice->dictionary) : text;
}

int sentences_from_text(const positioned_text* text, tts_voice* voice, ufw_array* sentences) {
    return sentence_split_chunk(text, voice, sentences);
}

void plain_walker_free(plain_walker* w) {
    if (!w) return;
    ptext_free(w->input);
    ufw_free(w);
}

int plain_walker_next(plain_walker* w, tts_voice* voice, ufw_array* sentences) {
    while (w->offset < w->input->length) {
        positioned_text* rest = ptext_new(static_cast<uint32_t>(w->offset),
                                          w->input->text + w->offset, w->input->length - w->offset);
        size_t split = 0;
        positioned_text* chunk = convert_input_chunk(rest, w->encoding, &w->chunk_state, &split);
        ptext_free(rest);
        if (!chunk) return -1;
        w->offset = split > 0 ? w->offset + split : w->input->length;
        const int added = sentence_split_chunk(chunk, voice, sentences);
        ptext_free(chunk);
        if (added > 0) return 1;
    }
    return 0;
}

ufw_utterance* sentence_utterance(const tts_sentence* s) {
    if (s->tokens) return ufw_utterance_run_tokens(utterance_from_sentence_tokens(s->tokens),
                                                   &s->voice->source);
    ufw_featset* features = tts_voice_features(s->voice);
    ufw_utterance* u = ufw_utterance_new();
    ufw_relation* tokens = ufw_utterance_add_relation(u, "Token");
    ufw_tokenizer* t = ufw_tokenizer_for_text(s->text->text, features);
    for (ufw_tokenizer* r = ufw_tokenizer_next(t); r && r->token && *r->token;
         r = ufw_tokenizer_next(t)) {
        ufw_item* item = token_item_from_tokenizer(tokens, r);
        sentence_token_positions(item, s->text, r);
    }
    ufw_tokenizer_delete(t, nullptr);
    return ufw_utterance_run_tokens(u, &s->voice->source);
}

}  // extern "C"
