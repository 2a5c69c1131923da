// Streaming synthesis, waves and marks.
#include "tts_stream.h"

#include <strings.h>

#include <climits>
#include <cstring>
#include <string>

#include "phone_alphabet.h"
#include "ssml_document.h"
#include "ssml_walk.h"
#include "token_builder.h"
#include "text_decode.h"
#include "tts_error.h"
#include "ufw_run.h"

namespace {

// Turns text into sound one sentence at a time. Starting a streamer parses the input as SSML or
// wraps it as plain text, and a document walk then appends sentence records on demand.
// stream_next_chunk is the centre: it makes sure a record exists, builds its utterance,
// synthesizes a chunk and moves on when the sentence yields no more. The synth calls repeat it to
// fill a buffer or collect waves with marks. They share the stream state, in which the current
// index, utterance, emitted count and last word span must change together when the position moves.
constexpr int kMarkStep = 128;

void stream_sentence_delete(void* element, size_t) {
    token_record_list_free(static_cast<tts_sentence*>(element)->tokens);
}

// Array search callback: the element is a stored pointer while the key is the pointer itself, not
// its address. 0 means equal.
int stream_ptr_cmp(const void* element, const void* key) {
    return *static_cast<void* const*>(element) != key;
}

float stream_speed(float x) {
    if (x >= 1.0f || x == -1.0f) return x;
    return x < 0 ? -1.0f : 1.0f;
}

// Takes the metrics out of the current utterance so that they outlive it and can be put into the
// next one. If a set is already saved, the newly taken one is freed.
void stream_keep_metrics(tts_stream* s) {
    if (!s->utterance) return;
    ufw_featset* m = ufw_utterance_take_metrics(s->utterance);
    if (m && !s->saved_metrics)
        s->saved_metrics = m;
    else if (m)
        ufw_featset_delete(m);
}

// Drops the current utterance and the progress made in it. The metrics must be taken first, as
// they come from the utterance deleted here. The sentence index is left to the caller.
void stream_clear_current(tts_stream* s) {
    stream_keep_metrics(s);
    if (s->utterance) ufw_utterance_delete(s->utterance);
    s->utterance = nullptr;
    s->utterance_voice = nullptr;
    s->emitted = 0;
    s->last_word_start = 0;
    s->last_word_end = 0;
}

void stream_finish_sentence(tts_stream* s) {
    stream_clear_current(s);
    ++s->current_index;
}

// Appends a mark, growing the array by kMarkStep entries when it is full. The returned pointer
// holds until the next call, which may move the array.
tts_mark* wave_add_mark(tts_wave* w, int kind, const char* text, int a, int b, int sample) {
    if (w->mark_count == w->mark_capacity) {
        w->mark_capacity += kMarkStep;
        w->marks = static_cast<tts_mark*>(
            ufw_realloc_array(w->marks, static_cast<size_t>(w->mark_capacity), sizeof(tts_mark)));
    }
    tts_mark* m = &w->marks[w->mark_count++];
    *m = {kind, text, a, b, sample};
    return m;
}

// Tells which kinds of mark own their text and so need it copied on merging and freed on deletion.
// Word and sentence marks are added without text, while viseme and voice marks borrow theirs.
bool mark_text_owned(int kind) {
    return kind == 0 || kind == TTS_MARK_SSML || kind > TTS_MARK_VOICE;
}

// Reports the document's marks recorded at or before `key` whose element ends past `limit`.
void stream_ssml_marks(tts_stream* s, tts_wave* w, int key, int limit, int position) {
    if (!s->marks || key < 0) return;
    // The iterator moves on with each record, so one that fails the test below is used up and not
    // reported later.
    while (const ssml_mark_record* m = mark_iter_next(s->marks, static_cast<uint32_t>(key)))
        if (static_cast<int>(m->end) > limit)
            wave_add_mark(w, TTS_MARK_SSML, ufw_strdup(m->name.c_str()), static_cast<int>(m->start),
                          static_cast<int>(m->end), position);
}

// Turns one audio tag into marks. SSML marks come before the word mark at the same sample, because
// the document's marks are pulled first.
void stream_tag_marks(tts_stream* s, tts_wave* w, const ufw_audiotag* tag, int threshold) {
    const ufw_item* item = tag->item;
    const bool spanned = item && ufw_item_has_feature(item, "start_pos") &&
                         ufw_item_has_feature(item, "end_pos");
    const int a = spanned ? ufw_item_get_int(item, "start_pos") : -1;
    const int b = spanned ? ufw_item_get_int(item, "end_pos") : -1;
    if (tag->flags & UFW_TAG_WORD_START && a >= 0 && b >= 0) {
        // At the start of the first sentence the limit is 0, so that elements closed before the
        // first word are still reported. With the first word at 12, an element spanning 0 to 12
        // would fail against a threshold of 12 but passes against 0.
        const int limit = s->current_index == 0 && s->last_word_start == 0 ? 0 : threshold;
        stream_ssml_marks(s, w, a, limit, tag->position);
        // Successive words made from the same stretch of input share one mark, so the span is
        // compared with the last one reported.
        if (!(a == s->last_word_start && b == s->last_word_end)) {
            wave_add_mark(w, TTS_MARK_WORD, nullptr, a, b, tag->position);
            s->last_word_start = a;
            s->last_word_end = b;
        }
    }
    if (tag->flags & UFW_TAG_WORD_END && b >= 0) stream_ssml_marks(s, w, b, threshold, tag->position);
    if (tag->flags & UFW_TAG_PHONE) {
        // A phone without a known viseme gives no mark, except at the end of a phrase, where the
        // mouth is set to "sil".
        const char* viseme = tag->text ? phone_viseme(tag->text) : nullptr;
        if (viseme)
            wave_add_mark(w, TTS_MARK_VISEME, viseme, 0, 0, tag->position);
        else if (tag->flags & UFW_TAG_PHRASE_END)
            wave_add_mark(w, TTS_MARK_VISEME, "sil", 0, 0, tag->position);
    }
}

// The start of the first tagged item of a chunk: marks of elements that end before it were
// passed already.
int stream_threshold(const ufw_value* tags) {
    for (const ufw_value* l = tags; l; l = ufw_list_rest(l)) {
        const ufw_audiotag* tag = ufw_value_audiotag(ufw_list_first(l));
        if (tag->item && ufw_item_has_feature(tag->item, "start_pos")) {
            const int a = ufw_item_get_int(tag->item, "start_pos");
            // A negative start is passed over, and the search goes on to the next tag.
            if (a >= 0) return a;
        }
    }
    return 0;
}

// Wraps a synthesized wave without copying its samples. The result takes over uw through source,
// and tts_wave_delete frees it from there.
tts_wave* stream_chunk_wave(tts_stream* s, ufw_wave* uw, ufw_value* tags) {
    auto* w = static_cast<tts_wave*>(ufw_calloc(1, sizeof(tts_wave)));
    w->sample_rate = uw->sample_rate;
    w->sample_count = uw->num_samples;
    w->samples = uw->samples;
    w->source = uw;
    // Nothing has been emitted from this sentence yet, so its opening marks go in first, at sample
    // 0.
    if (s->emitted == 0) {
        const auto* sentence =
            static_cast<const tts_sentence*>(ufw_array_at(s->sentences, s->current_index));
        const auto* before =
            s->current_index > 0
                ? static_cast<const tts_sentence*>(ufw_array_at(s->sentences, s->current_index - 1))
                : nullptr;
        // The voice mark appears for the first sentence and wherever the voice differs from that
        // of the sentence before.
        if (!before || before->voice != s->utterance_voice)
            wave_add_mark(w, TTS_MARK_VOICE, s->utterance_voice->info->display_name, 0, 0, 0);
        wave_add_mark(w, TTS_MARK_SENTENCE, nullptr, sentence->start, sentence->end, 0);
        s->last_word_start = 0;
        s->last_word_end = 0;
    }
    const int threshold = stream_threshold(tags);
    for (const ufw_value* l = tags; l; l = ufw_list_rest(l)) {
        const ufw_audiotag* tag = ufw_value_audiotag(ufw_list_first(l));
        // Tags outside this chunk are ignored; a position equal to the sample count, right at the
        // chunk's end, is still accepted.
        if (tag->position < 0 || tag->position > uw->num_samples) continue;
        stream_tag_marks(s, w, tag, threshold);
    }
    return w;
}

// Lets the walk add sentences: the count, 0 at the end, -1 on failure.
int stream_produce(tts_stream* s) {
    return ssml_walk_run(s->ssml);
}

// Makes sure a sentence record exists at the current index; 1, 0 at the end, -1 on failure.
int stream_have_sentence(tts_stream* s) {
    // The walk appends to the same sentence array, and one run need not reach the current index,
    // hence the loop.
    while (s->current_index >= ufw_array_size(s->sentences)) {
        const int r = stream_produce(s);
        if (r <= 0) return r;
    }
    return 1;
}

// Plain text: a document of one text node with the raw input, walked like any other.
void stream_start_plain(tts_stream* s, tts_voice* voice, const char* text, const char* encoding) {
    // A document may be left over from text that looked like markup but failed to parse; it is
    // reset and used again.
    if (!s->document) s->document = ssml_document_new();
    ssml_document_reset(s->document);
    ssml_document_set_entity_limit(s->document, voice);
    const size_t n = encoded_length_routine(encoding)(text);
    // The data is passed for choosing the UTF-16 name only when it holds at least the two bytes of
    // one unit.
    const auto* first = n >= 2 ? reinterpret_cast<const unsigned char*>(text) : nullptr;
    ssml_document_plain(s->document, text, n, utf16_name_for_data(encoding, first),
                        voice->info->language_code);
    ssml_prepare(s->document, voice);
    s->ssml = ssml_walk_new(s->document, {voice}, s->sentences);
    s->marks = new mark_iter;
    mark_iter_init(s->marks, &s->document->marks);
}

// Parses the input as SSML when its type says so or it looks like markup; 1 parsed, 0 plain
// text, -1 failed (the error set).
int stream_start_ssml(tts_stream* s, tts_voice* voice, const char* text, const char* encoding,
                      const char* type) {
    // The declared type decides first: SSML is parsed as such, another non-empty type is plain
    // text, and an empty type is settled by looking at the decoded text.
    const bool ssml = !strcasecmp(type, "application/ssml+xml");
    if (!ssml && *type) return 0;
    positioned_text* utf8 = decode_text_to_utf8(text, encoding);
    if (!utf8) {
        tts_set_error_fmt(6, "Invalid character encoding");
        return -1;
    }
    if (!ssml && !text_looks_like_markup(utf8->text, utf8->length)) {
        ptext_free(utf8);
        return 0;
    }
    s->document = ssml_document_new();
    ssml_document_set_entity_limit(s->document, voice);
    const int r = ssml_parse(s->document, utf8, 0, 1);
    ptext_free(utf8);
    if (r != 0) {
        // Declared SSML that does not parse is an error. Text that was merely guessed to be markup
        // falls back to plain text; at this point neither the walk nor the mark iterator exists,
        // so stream_start_plain can create them.
        if (ssml) return -1;
        return 0;
    }
    // The parser was given decoded text, so the document is recorded as UTF-8 whatever the
    // caller's encoding was.
    ssml_document_set_encoding(s->document, "UTF-8");
    if (!ssml_prepare(s->document, voice)) {
        tts_set_error(2);
        return -1;
    }
    s->ssml = ssml_walk_new(s->document, {voice}, s->sentences);
    s->marks = new mark_iter;
    mark_iter_init(s->marks, &s->document->marks);
    return 1;
}

bool stream_build_utterance(tts_stream* s) {
    auto* sentence = static_cast<tts_sentence*>(ufw_array_at(s->sentences, s->current_index));
    s->utterance = sentence_utterance(sentence);
    if (!s->utterance) return false;
    // Metrics saved from an earlier utterance pass to this one. The pointer is cleared because the
    // stream no longer owns them and would otherwise free them again on stop.
    if (s->saved_metrics) {
        ufw_featset_put(s->utterance->features, "core_metrics",
                        ufw_value_new_features(s->saved_metrics));
        s->saved_metrics = nullptr;
    }
    s->utterance_voice = sentence->voice;
    return true;
}

// Copies the voice's current settings to the utterance. This runs before each synthesis step, so a
// change made to the voice while streaming applies from the next chunk on.
void stream_copy_voice_settings(tts_stream* s) {
    const ufw_featset* f = tts_voice_features(s->utterance_voice);
    ufw_featset* uf = s->utterance->features;
    ufw_featset_put_float(uf, "duration_stretch",
                          ufw_featset_get_float_or(f, "duration_stretch", 1.0f));
    ufw_featset_put_float(uf, "amplify", ufw_featset_get_float_or(f, "amplify", 1.0f));
    ufw_featset_put_int(uf, "num_parallel_threads",
                        ufw_featset_get_int_or(f, "num_parallel_threads", 1));
}

// One step of synthesis: up to n samples (no limit for n <= 0) into the buffer, as a wave, or
// dropped. Returns the count, 0 at the end of the text, -1 on failure.
int stream_next_chunk(tts_streamer* st, int n, int16_t* buffer, tts_wave** out) {
    if (!st || !st->state) {
        tts_set_error(8);
        return -1;
    }
    tts_stream* s = st->state;
    // Pacing starts with the first request for sound rather than when the streamer is created.
    if (s->speed_factor != -1.0f && !s->pacer->start_ms) pacer_start(s->pacer);
    int count = 0;
    while (true) {
        const int have = stream_have_sentence(s);
        if (have < 0) return -1;
        if (have == 0) {
            tts_set_error(0);
            return 0;
        }
        // The utterance lives across calls while its sentence still has samples; it is null at the
        // start of a sentence or after a jump.
        if (!s->utterance && !stream_build_utterance(s)) {
            tts_set_error(10);
            return -1;
        }
        stream_copy_voice_settings(s);
        ufw_value* tags = nullptr;
        // Tags are requested only when the caller wants a wave, as marks are their sole use.
        ufw_wave* w = ufw_synth_with_tags(s->utterance, n, out ? &tags : nullptr);
        if (w && w->num_samples > 0) {
            count = w->num_samples;
            if (buffer) {
                // The caller's buffer must have room for n samples. The wave is freed once copied,
                // whereas the branch below hands it on to the result.
                memcpy(buffer, w->samples, static_cast<size_t>(count) * sizeof(int16_t));
                ufw_wave_free(w);
            } else if (out && n != 0) {
                *out = stream_chunk_wave(s, w, tags);
                w = nullptr;
            } else {
                ufw_wave_free(w);
            }
            // Released only after stream_chunk_wave has read the tags.
            ufw_value_release(tags);
            break;
        }
        ufw_value_release(tags);
        // A request for 0 samples that yields no wave ends here with a count of 0 and leaves the
        // sentence current. Otherwise an empty result means the sentence is finished, and the loop
        // goes on to the next.
        if (!w && n == 0) break;
        ufw_wave_free(w);
        stream_finish_sentence(s);
    }
    s->emitted += count;
    if (s->speed_factor != -1.0f) pacer_account(s->pacer, count);
    if (!count) tts_set_error(0);
    return count;
}

// Joins the collected waves into one new wave. The list must not be empty, as the sample rate is
// read from its first entry. Source stays null, which tells tts_wave_delete that the samples are
// the wave's own.
tts_wave* stream_merge(ufw_array* waves) {
    auto* m = static_cast<tts_wave*>(ufw_calloc(1, sizeof(tts_wave)));
    const int k = ufw_array_size(waves);
    m->sample_rate = (*static_cast<tts_wave**>(ufw_array_at(waves, 0)))->sample_rate;
    for (int i = 0; i < k; ++i) {
        const tts_wave* w = *static_cast<tts_wave**>(ufw_array_at(waves, i));
        m->sample_count += w->sample_count;
    }
    m->samples = static_cast<int16_t*>(
        ufw_alloc(static_cast<size_t>(m->sample_count ? m->sample_count : 1), sizeof(int16_t)));
    int at = 0;
    for (int i = 0; i < k; ++i) {
        const tts_wave* w = *static_cast<tts_wave**>(ufw_array_at(waves, i));
        memcpy(m->samples + at, w->samples, static_cast<size_t>(w->sample_count) * sizeof(int16_t));
        for (int j = 0; j < w->mark_count; ++j) {
            // Mark positions are shifted by the samples already joined: after a wave of 800, a
            // mark at 20 lands at 820. Owned texts are duplicated because the source waves are
            // deleted afterwards with theirs.
            const tts_mark& x = w->marks[j];
            wave_add_mark(m, x.kind,
                          mark_text_owned(x.kind) && x.text ? ufw_strdup(x.text) : x.text, x.a, x.b,
                          x.sample + at);
        }
        at += w->sample_count;
    }
    return m;
}

// Deletes the collected waves one by one before clearing, since the array has no element release
// of its own.
void stream_clear_collected(tts_stream* s) {
    for (int i = 0; i < ufw_array_size(s->collected); ++i)
        tts_wave_delete(*static_cast<tts_wave**>(ufw_array_at(s->collected, i)));
    ufw_array_clear(s->collected);
}

}  // namespace

extern "C" {

tts_streamer* tts_streamer_start(tts_voice* voice, const char* text, float speed_factor) {
    if (!voice || !text) {
        tts_set_error(8);
        return nullptr;
    }
    const ufw_featset* f = tts_voice_features(voice);
    const char* encoding = ufw_featset_get_string_or(f, "eng_text_encoding", "UTF-8");
    const char* type = ufw_featset_get_string_or(f, "eng_input_type", "");
    if (!encoding_supported(encoding)) {
        tts_set_error_fmt(6, "Invalid character encoding");
        return nullptr;
    }
    auto* s = static_cast<tts_stream*>(ufw_calloc(1, sizeof(tts_stream)));
    s->sentences = ufw_array_new(sizeof(tts_sentence), nullptr, stream_sentence_delete);
    s->speed_factor = stream_speed(speed_factor);
    s->pacer = pacer_new(s->speed_factor, voice->sample_rate);
    s->collected = ufw_array_new(sizeof(void*), nullptr, nullptr);
    s->voices = ufw_array_new(sizeof(void*), nullptr, nullptr);
    ufw_array_push(s->voices, &voice);
    const int parsed = stream_start_ssml(s, voice, text, encoding, type);
    // The half-built state is wrapped in a temporary streamer so that tts_streamer_stop can take
    // it down. The error is saved first and set again afterwards, so that the teardown cannot
    // replace it.
    if (parsed < 0) {
        auto* failed = static_cast<tts_streamer*>(ufw_calloc(1, sizeof(tts_streamer)));
        failed->state = s;
        const int code = tts_errno();
        const std::string message = tts_errmsg();
        tts_streamer_stop(failed);
        tts_set_error_fmt(code, "%s", message.c_str());
        return nullptr;
    }
    if (parsed == 0) stream_start_plain(s, voice, text, encoding);
    auto* st = static_cast<tts_streamer*>(ufw_calloc(1, sizeof(tts_streamer)));
    st->voice = voice;
    st->state = s;
    return st;
}

int tts_streamer_add_voice(tts_streamer* st, tts_voice* voice) {
    if (!st || !voice || !st->state) {
        tts_set_error(8);
        return 0;
    }
    tts_stream* s = st->state;
    // Rebuilds the walk's voice list from the stream's list, so that sentences the walk has yet to
    // produce can use the added voices.
    const auto walk_voices = [s] {
        if (!s->ssml) return;
        s->ssml->scope.voices.clear();
        for (int i = 0; i < ufw_array_size(s->voices); ++i)
            s->ssml->scope.voices.push_back(*static_cast<tts_voice**>(ufw_array_at(s->voices, i)));
    };
    // The special value -1 adds the voices of the instance that share the streamer's sample rate.
    // Others are skipped silently here, while naming one directly is an error.
    if (voice == reinterpret_cast<tts_voice*>(-1)) {
        tts_instance* in = st->voice->instance;
        // The lock is held while the instance's voice list is read; the walk's copy is rebuilt
        // after it is released.
        mutex_lock(in->voices_lock);
        for (int i = 0; i < ufw_array_size(in->voices); ++i) {
            tts_voice* v = *static_cast<tts_voice**>(ufw_array_at(in->voices, i));
            if (v->sample_rate == st->voice->sample_rate &&
                ufw_array_find(s->voices, v, stream_ptr_cmp) < 0)
                ufw_array_push(s->voices, &v);
        }
        mutex_unlock(in->voices_lock);
        walk_voices();
        return 1;
    }
    if (voice->sample_rate != st->voice->sample_rate) {
        tts_set_error_fmt(6, "Voices with different sample rate");
        return 0;
    }
    if (voice->instance != st->voice->instance) {
        tts_set_error_fmt(6, "Voices with different TTS instance");
        return 0;
    }
    // A voice that is already present is not added twice, and the call still succeeds.
    if (ufw_array_find(s->voices, voice, stream_ptr_cmp) < 0) ufw_array_push(s->voices, &voice);
    walk_voices();
    return 1;
}

int tts_streamer_synth0(tts_streamer* st, int16_t* buffer, int n) {
    // Accepts a buffer with a positive n, or no buffer with n = 0, which performs a single step
    // and drops its samples.
    if (!st || n < 0 || (buffer && n == 0) || (!buffer && n > 0)) {
        tts_set_error(8);
        return -1;
    }
    int written = 0;
    // A chunk ends at the latest with its sentence, so several may be needed to fill the buffer. A
    // return below n means the text has ended.
    do {
        const int r =
            stream_next_chunk(st, n - written, buffer ? buffer + written : nullptr, nullptr);
        if (r < 0) return r;
        if (r == 0) break;
        written += r;
    } while (n > 0 && written < n);
    return written;
}

// Returns up to n samples as one wave with marks, or the rest of the text when n is negative. Null
// can mean the end of the text as well as a failure, and the error code tells them apart.
tts_wave* tts_streamer_synth(tts_streamer* st, int n) {
    if (!st || !st->state) {
        tts_set_error(8);
        return nullptr;
    }
    tts_stream* s = st->state;
    // Runs one step without asking for a wave, so sound made by it is dropped.
    if (n == 0) {
        stream_next_chunk(st, 0, nullptr, nullptr);
        return nullptr;
    }
    int collected = 0;
    while (n < 0 || collected < n) {
        tts_wave* w = nullptr;
        const int r = stream_next_chunk(st, n < 0 ? -1 : n - collected, nullptr, &w);
        if (r < 0) {
            // A failure discards the chunks collected in this call, so they cannot turn up in the
            // next one.
            stream_clear_collected(s);
            return nullptr;
        }
        if (r == 0) break;
        if (w) ufw_array_push(s->collected, &w);
        collected += r;
    }
    const int k = ufw_array_size(s->collected);
    if (k == 0) return nullptr;
    if (k == 1) {
        tts_wave* w = *static_cast<tts_wave**>(ufw_array_at(s->collected, 0));
        // A single chunk is handed over as it is. Clearing the array does not delete the wave,
        // which now belongs to the caller.
        ufw_array_clear(s->collected);
        return w;
    }
    tts_wave* merged = stream_merge(s->collected);
    stream_clear_collected(s);
    return merged;
}

int tts_streamer_jump(tts_streamer* st, int k) {
    if (!st || !st->state) {
        tts_set_error(8);
        return 0;
    }
    tts_stream* s = st->state;
    const int old = s->current_index;
    // Computed in a wider type, so that a large k cannot overflow before the target is clamped.
    long long target = static_cast<long long>(old) + k;
    if (k < 0) {
        if (target < 0) target = 0;
    } else {
        if (target > INT_MAX) target = INT_MAX;
        // Sentences are produced until the target exists or the text ends. With 5 sentences in
        // total, a jump of 10 from index 3 stops at 5, the end, and returns 2.
        while (target >= ufw_array_size(s->sentences)) {
            const int r = stream_produce(s);
            // A failure returns before the position has been touched.
            if (r < 0) return 0;
            if (r == 0) break;
        }
        if (target > ufw_array_size(s->sentences)) target = ufw_array_size(s->sentences);
    }
    if (target != old) {
        stream_clear_current(s);
        s->current_index = static_cast<int>(target);
    } else if (s->emitted > 0 && s->utterance) {
        ufw_streamer_rewind(s->utterance);
        s->emitted = 0;
        s->last_word_start = 0;
        s->last_word_end = 0;
    }
    tts_set_error(0);
    return static_cast<int>(target) - old;
}

int tts_streamer_stop(tts_streamer* st) {
    if (!st) return 1;
    if (tts_stream* s = st->state) {
        ssml_walk_free(s->ssml);
        delete s->marks;
        ssml_document_free(s->document);
        ufw_array_delete(s->sentences);
        pacer_free(s->pacer);
        // This may store the utterance's metrics in saved_metrics, so it has to come before they
        // are freed below.
        stream_clear_current(s);
        stream_clear_collected(s);
        ufw_array_delete(s->collected);
        ufw_array_delete(s->voices);
        if (s->saved_metrics) ufw_featset_delete(s->saved_metrics);
        ufw_free(s);
    }
    ufw_free(st);
    return 1;
}

void tts_wave_delete(tts_wave* w) {
    if (!w) return;
    // A chunk borrows its samples from source, so freeing source covers them; a merged wave has no
    // source and owns its buffer.
    if (w->source)
        ufw_wave_free(w->source);
    else
        ufw_free(w->samples);
    for (int i = 0; i < w->mark_count; ++i)
        if (mark_text_owned(w->marks[i].kind)) ufw_free(const_cast<char*>(w->marks[i].text));
    ufw_free(w->marks);
    ufw_free(w);
}

// Takes the next message off the document's list and returns its code, or 0 when there is none.
// The text stays valid until the next call, which frees the message taken here.
int tts_get_input_warning(tts_streamer* st, int* position, int* line, const char** text) {
    if (!st) {
        tts_set_error(8);
        return 0;
    }
    if (position) *position = 0;
    if (line) *line = 0;
    if (text) *text = nullptr;
    ssml_document* d = st->state ? st->state->document : nullptr;
    if (!d) return 0;
    message_list_free(d->taken_message);
    d->taken_message = d->messages;
    if (!d->taken_message) return 0;
    d->messages = d->taken_message->next;
    // Unlinked from the rest, so that freeing the taken message later does not free the ones still
    // waiting.
    d->taken_message->next = nullptr;
    if (position) *position = static_cast<int>(d->taken_message->position);
    if (line) *line = d->taken_message->line;
    if (text) *text = d->taken_message->text.c_str();
    return d->taken_message->code;
}

}  // extern "C"
