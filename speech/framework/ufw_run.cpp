// Utterance runs, streamer rewind and audio tags.
#include "ufw_run.h"

#include <cstring>

#include "pronounce.h"
#include "ufw_path.h"
#include "ufw_support.h"
#include "wavesynth.h"
#include "xsampa.h"

namespace {

// Runs module chains that turn tokens, text or phones into utterances, synthesizes waves from
// them, and derives audio tags from the marks synthesis leaves behind. The from_text and
// from_phones calls create an utterance, run prepares it for the voice and applies the modules,
// and to_wave synthesizes and deletes it. For tags, ufw_synth_with_tags walks the marks and passes
// those with a segment to segment_tags, which compares the segment with its predecessor to find
// boundaries. Tags are prepended while collecting and the list is reversed once at the end. They
// point at utterance items they do not own.
const char* kTokenPath = "R:SylStructure.parent.parent.R:Token.parent";

// The path climbs from segment to syllable to word, crosses to the same word in the Token relation
// and takes its parent there.
ufw_item* token_of(const ufw_item* syl_item) {
    return syl_item ? ufw_path_item(syl_item, kTokenPath) : nullptr;
}

bool has_syllables(const ufw_item* word) {
    ufw_item* s = word ? ufw_item_as(word, "SylStructure") : nullptr;
    return s && ufw_item_first_daughter(s);
}

// The transcription is freed with the tag by ufw_audiotag_free, whereas name and item are only
// borrowed.
ufw_value* push_tag(ufw_value* list, const ufw_item* segment, int position, int flags,
                    ufw_item* item) {
    ufw_audiotag* tag = ufw_audiotag_new();
    tag->name = ufw_item_get_string(segment, "name");
    tag->text = segment_to_xsampa(segment);
    tag->position = position;
    tag->flags = flags;
    tag->item = item;
    return ufw_pair_new(ufw_value_new_audiotag(tag), list);
}

// At one position the closing tag of the previous segment's word comes before the tag of this
// segment, so a word's end is known only when the next segment is handled. For a phrase of two
// one-token words the flags run 13 (1+4+8) on the first phone, 16 at the first word's end, 5 (1+4)
// at the second word's start and 48 (16+32) at its end.
ufw_value* segment_tags(ufw_value* list, ufw_item* s, int p) {
    if (ufw_item* in_segments = ufw_item_as(s, "Segment")) s = in_segments;
    ufw_item* prev_seg = ufw_item_preceding(s);
    ufw_item* prev_syl = prev_seg ? ufw_item_as(prev_seg, "SylStructure") : nullptr;
    ufw_item* cur_syl = ufw_item_as(s, "SylStructure");
    ufw_item* prev_tok = token_of(prev_syl);
    ufw_item* cur_tok = token_of(cur_syl);
    // When the previous segment lies outside SylStructure there is no word to close, but the token
    // before this one may still carry a silence or a wave.
    if (cur_tok && !prev_syl)
        list = ufw_audiotag_add_item(ufw_item_preceding(cur_tok), p, 16, list);
    // Boundaries follow tokens: several words under one token get no tags between them.
    if (prev_syl && !ufw_item_equal(cur_tok, prev_tok)) {
        ufw_item* word = ufw_item_parent(ufw_item_parent(prev_syl));
        ufw_item* w = word ? ufw_item_as(word, "Token") : nullptr;
        bool later = false;
        // Words without syllables are passed over, so a trailing one does not stop the last word
        // with syllables from closing the phrase.
        for (ufw_item* x = word ? ufw_item_as(word, "Phrase") : nullptr;
             x && (x = ufw_item_following(x));)
            if (has_syllables(x)) {
                later = true;
                break;
            }
        list = push_tag(list, prev_seg, p, later ? 16 : 48, w ? ufw_item_parent(w) : nullptr);
    }
    if (cur_syl) {
        ufw_item* word = ufw_item_parent(ufw_item_parent(cur_syl));
        ufw_item* w = word ? ufw_item_as(word, "Token") : nullptr;
        int flags = 1;
        if (!ufw_item_equal(cur_tok, prev_tok)) {
            bool earlier = false;
            for (ufw_item* x = word ? ufw_item_as(word, "Phrase") : nullptr;
                 x && (x = ufw_item_preceding(x));)
                if (has_syllables(x)) {
                    earlier = true;
                    break;
                }
            flags = earlier ? 5 : 13;
        }
        list = push_tag(list, s, p, flags, w ? ufw_item_parent(w) : nullptr);
    }
    return list;
}

// Takes over the utterance: on failure it is deleted here and the caller's pointer is no longer
// valid.
ufw_utterance* run(ufw_utterance* u, const utt_voice_source* voice,
                   ufw_utterance* (*modules)(ufw_utterance*)) {
    if (!utt_prepare_for_voice(u, voice) || !modules(u)) {
        ufw_utterance_delete(u);
        return nullptr;
    }
    return u;
}

// Passes a failed run through as null. No tags are requested, so nothing is left pointing into the
// utterance once it is deleted.
ufw_wave* to_wave(ufw_utterance* u) {
    if (!u) return nullptr;
    ufw_wave* w = ufw_synth_with_tags(u, -1, nullptr);
    ufw_utterance_delete(u);
    return w;
}

}  // namespace

extern "C" {

ufw_audiotag* ufw_audiotag_new(void) {
    return static_cast<ufw_audiotag*>(ufw_calloc(1, sizeof(ufw_audiotag)));
}

void ufw_audiotag_free(ufw_audiotag* tag) {
    if (!tag) return;
    ufw_free(tag->text);
    ufw_free(tag);
}

void ufw_audiotag_free_payload(void* payload) {
    ufw_audiotag_free(static_cast<ufw_audiotag*>(payload));
}

ufw_value* ufw_value_new_audiotag(ufw_audiotag* tag) {
    return ufw_value_new_user(UFW_KIND_AUDIOTAG, tag);
}

ufw_audiotag* ufw_value_audiotag(const ufw_value* v) {
    if (ufw_value_kind(v) != UFW_KIND_AUDIOTAG) ufw_kind_fatal("audiotag", v);
    return static_cast<ufw_audiotag*>(ufw_value_pointer(v));
}

// Adds a tag only for an item with a "silence" or "wave" feature; otherwise, and for a null item,
// the list comes back unchanged. Such tags keep a null name and text.
ufw_value* ufw_audiotag_add_item(ufw_item* item, int position, int flags, ufw_value* list) {
    if (!item || !(ufw_item_has_feature(item, "silence") || ufw_item_has_feature(item, "wave")))
        return list;
    ufw_audiotag* tag = ufw_audiotag_new();
    tag->position = position;
    tag->flags = flags;
    tag->item = item;
    return ufw_pair_new(ufw_value_new_audiotag(tag), list);
}

// Returns 0 and leaves the voice as it was when loading yields no list.
int ufw_user_lexicon_attach(tts_voice_holder voice, const char* path) {
    ufw_value* list = user_lexicon_load(path);
    if (!list) return 0;
    ufw_featset_put(*voice, "user_lexicon", list);
    return 1;
}

// Puts the unit cursor back on the first unit and zeroes both counters, so that no progress from
// an earlier pass remains. An utterance without a Unit relation ends the process.
int ufw_streamer_rewind(ufw_utterance* u) {
    wavesynth* ws = wavesynth_of(ufw_featset_lookup(u->features, "streamer"));
    ufw_relation* units = ufw_utterance_relation(u, "Unit");
    if (!units) ufw_fatal("UTT: no relation Unit\n");
    ws->unit_cursor = ufw_relation_first(units);
    ws->ready = 0;
    ws->pending = 0;
    return 0;
}

// Marks are requested only if the caller wants tags. When no wave comes back, *tags is not
// written, so check the wave first. Any n of 0 or less is passed on as -1.
ufw_wave* ufw_synth_with_tags(ufw_utterance* u, int n, ufw_value** tags) {
    ufw_array* marks = nullptr;
    ufw_wave* w = wavesynth_synth(u, n > 0 ? n : -1, tags ? &marks : nullptr);
    if (!w || !tags) {
        if (marks) ufw_array_delete(marks);
        return w;
    }
    ufw_value* list = nullptr;
    for (int i = 0; marks && i < ufw_array_size(marks); ++i) {
        const synth_mark* m = static_cast<const synth_mark*>(ufw_array_at(marks, i));
        if (m->segment) {
            list = segment_tags(list, m->segment, m->first);
        } else if (m->token) {
            // A zero flag marks the token's own end (16). Otherwise the position is a start: the
            // preceding token gets the end tag and this one gets the start tag (4).
            if (m->flag == 0) {
                list = ufw_audiotag_add_item(m->token, m->first, 16, list);
            } else {
                list = ufw_audiotag_add_item(ufw_item_preceding(m->token), m->first, 16, list);
                list = ufw_audiotag_add_item(m->token, m->first, 4, list);
            }
        }
    }
    if (marks) ufw_array_delete(marks);
    *tags = list ? ufw_list_reverse(list) : nullptr;
    return w;
}

// Without a Token relation the utterance is returned untouched; with one, a null result means that
// it has been deleted.
ufw_utterance* ufw_utterance_run_tokens(ufw_utterance* u, const utt_voice_source* voice) {
    if (!ufw_utterance_has_relation(u, "Token")) return u;
    return run(u, voice, utt_run_token_modules);
}

ufw_utterance* ufw_utterance_from_text(const char* text, const utt_voice_source* voice) {
    ufw_utterance* u = ufw_utterance_new();
    utt_set_input_text(u, text ? text : "");
    return run(u, voice, utt_run_text_modules);
}

ufw_utterance* ufw_utterance_from_phones(const char* text, const utt_voice_source* voice) {
    ufw_utterance* u = ufw_utterance_new();
    utt_set_input_text(u, text ? text : "");
    return run(u, voice, utt_run_phone_modules);
}

ufw_wave* ufw_text_to_wave(const char* text, const utt_voice_source* voice) {
    return to_wave(ufw_utterance_from_text(text, voice));
}

ufw_wave* ufw_phones_to_wave(const char* text, const utt_voice_source* voice) {
    return to_wave(ufw_utterance_from_phones(text, voice));
}

}  // extern "C"
