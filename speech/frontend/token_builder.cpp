// The token builder and the utterances of its sentences.
#include "token_builder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "chunking.h"
#include "tts_stream.h"
#include "tts_voice.h"
#include "ufw_token.h"

namespace {

// Gathers words, phonemes, waves and silences into a current sentence, queues finished sentences
// and turns a finished one into an utterance. Text is converted to the voice's encoding; a say-as
// rule gets the first try at it and the voice's tokenizer takes what the rule declines. Apart from
// silences at sentence edges, new tokens pass through one routine that closes a pending sentence,
// applies the length limit and stamps prosody, say-as and role. A sentence end found in text is
// noted as pending, so later punctuation or a break can still change the last token.
const ufw_featset* builder_features(const token_builder* b) { return tts_voice_features(b->voice); }

const char* builder_punc_set(const token_builder* b, const char* name, const char* def) {
    return ufw_featset_get_string_or(builder_features(b), name, def);
}

// Just the last character counts, so "!," does not end with hard punctuation.
bool punc_ends_with(const std::string& punc, const char* set) {
    return !punc.empty() && strchr(set, punc.back()) != nullptr;
}

// An ASCII letter, then "." and a letter repeatedly: e.g, U.S.
bool dotted_abbreviation(const std::string& name) {
    if (name.size() < 3) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const bool want_letter = i % 2 == 0;
        if (want_letter ? !isalpha(static_cast<unsigned char>(name[i])) : name[i] != '.') return false;
    }
    // The name must end on a letter, so its length is odd: "U.S" passes and "U.S." does not.
    return name.size() % 2 == 1;
}

// The language's own sentence-end test of a token, -1 when the language has none.
int builder_boundary_hook(const token_builder* b, const token_record& t) {
    ufw_value* hook = ufw_featset_lookup(builder_features(b), "sentence_boundary_func");
    if (!hook) return -1;
    // The hook works on an item, so a throwaway utterance with a single token is built around it.
    ufw_utterance* u = ufw_utterance_new();
    ufw_item* item = ufw_relation_add_item(ufw_utterance_add_relation(u, "Token"), nullptr);
    ufw_item_put_string(item, "name", t.name.c_str());
    ufw_item_put_string(item, "punc", t.punc.c_str());
    ufw_item_put_string(item, "prepunctuation", t.prepunctuation.c_str());
    ufw_value* r = ufw_value_itemfunc(hook)(item);
    // The result is read before it and the utterance are released.
    const int end = r ? ufw_value_to_int(r) : 0;
    ufw_value_release(r);
    ufw_utterance_delete(u);
    return end;
}

bool token_ends_sentence(const token_builder* b, const token_record& t, bool word_step = false) {
    const int hook = builder_boundary_hook(b, t);
    // When there is a hook, its answer replaces the punctuation rules below. Right after a word
    // just the answer 1 counts as an end; elsewhere any non-zero answer does.
    if (hook >= 0) return word_step ? hook == 1 : hook != 0;
    if (t.punc.empty()) return false;
    // The full stop of "U.S." belongs to the abbreviation, while "U.S?" still ends the sentence.
    if (t.punc == "." && dotted_abbreviation(t.name)) return false;
    return punc_ends_with(t.punc, builder_punc_set(b, "hard_punc", ".!?"));
}

// Hard punctuation at the end is kept; anything else, such as a comma, is replaced by a full stop.
void make_sentence_end(const token_builder* b, token_record* t) {
    if (!punc_ends_with(t->punc, builder_punc_set(b, "hard_punc", ".!?"))) t->punc = ".";
}

void at_least_comma(const token_builder* b, token_record* t) {
    if (punc_ends_with(t->punc, builder_punc_set(b, "hard_punc", ".!?")) ||
        punc_ends_with(t->punc, builder_punc_set(b, "soft_punc", ",:;")))
        return;
    t->punc = ",";
}

// The pointer goes stale when a token is appended or the sentence is closed.
token_record* last_token(token_builder* b) {
    return b->current->tokens.empty() ? nullptr : &b->current->tokens.back();
}

float builder_float(const token_builder* b, const char* name, float def) {
    return ufw_featset_get_float_or(builder_features(b), name, def);
}

float sentence_silence(const token_builder* b) {
    const float s = builder_float(b, "eng_sentence_break", 0.4f) -
                    (builder_float(b, "pause_start_len", 0.050004f) +
                     builder_float(b, "pause_end_len", 0.050004f));
    return s > 0 ? s : 0;
}

// The part of a paragraph break that exceeds a sentence break, 0.25 s by default.
float paragraph_silence(const token_builder* b) {
    const float s = builder_float(b, "eng_paragraph_break", 0.65f) -
                    builder_float(b, "eng_sentence_break", 0.4f);
    return s > 0 ? s : 0;
}

// A silence at a sentence's edge, with no input position.
void builder_edge_silence(token_builder* b, float seconds) {
    if (seconds <= 0) return;
    token_record silence;
    silence.kind = TOKEN_SILENCE;
    silence.silence = seconds;
    // Appended directly, since new_token itself calls this function; the span and the character
    // count stay unchanged.
    b->current->tokens.push_back(std::move(silence));
}

void widen_span(token_builder* b, int32_t start, int32_t end) {
    // A negative position means that there is none, and it must not pull the span's start down.
    if (start < 0 || end < 0) return;
    if (b->span_start < 0 || start < b->span_start) b->span_start = start;
    if (end > b->span_end) b->span_end = end;
}

size_t token_length(const token_record& t) { return t.name.size() + t.phonemes.size() + 1; }

// A sentence that would grow past the limit is cut after its last punctuated token; what
// follows that token moves on to the next sentence.
void builder_length_limit(token_builder* b, size_t length) {
    int max_chars = ufw_featset_get_int_or(builder_features(b), "eng_max_sentence", 1000);
    if (max_chars <= 0) max_chars = 1000;
    const size_t limit = static_cast<size_t>(max_chars);
    std::vector<token_record>& tokens = b->current->tokens;
    // An empty sentence accepts a token of any length, so a single overlong word is still spoken.
    if (tokens.empty() || b->chars + length <= limit) return;
    // Finds the index just past the last token with punctuation. For "a", "b,", "c", "d" that is
    // 2, and "c" and "d" move on.
    size_t cut = tokens.size();
    while (cut > 0 && tokens[cut - 1].punc.empty()) --cut;
    if (cut > 0 && cut < tokens.size()) {
        // The tail has to be taken out before the close, which hands the sentence over to the
        // queue.
        std::vector<token_record> moved(std::make_move_iterator(tokens.begin() + static_cast<long>(cut)),
                                        std::make_move_iterator(tokens.end()));
        tokens.erase(tokens.begin() + static_cast<long>(cut), tokens.end());
        token_close_sentence(b);
        size_t chars = 0;
        for (token_record& m : moved) {
            // The tokenizer's extra text stays with the sentence it was read in.
            m.extra.clear();
            m.has_extra = false;
            chars += token_length(m);
        }
        // `tokens` still refers to the closed sentence, so the tail must go in through
        // `b->current`.
        b->current->tokens = std::move(moved);
        b->chars = chars;
    }
    // Covers the cases where no cut was possible or where the moved tail is itself too long for
    // the new token.
    if (b->chars + length > limit && !b->current->tokens.empty()) token_close_sentence(b);
}

// Every token passes here before it is appended.
void new_token(token_builder* b, token_record&& t, bool sentence_check = true) {
    // The delayed sentence end takes effect here, when a further token shows that the sentence
    // really is over.
    if (sentence_check && b->sentence_pending) token_close_sentence(b);
    // In an explicit sentence or group, a full stop with more tokens behind it must not end the
    // sentence, so it is stripped. By default "!" and "?" stay, and `strip_off` protects
    // punctuation that a break has just set.
    if ((b->sentence_depth > 0 || b->group_depth > 0) && !b->strip_off)
        if (token_record* last = last_token(b))
            while (token_ends_sentence(b, *last) &&
                   !punc_ends_with(last->punc, builder_punc_set(b, "hard_non_strip_punc", "!?")))
                last->punc.pop_back();
    const size_t length = t.name.size() + t.phonemes.size() + 1;
    builder_length_limit(b, length);
    // Sentences after the first start with a silence. This has to follow the length limit, which
    // may just have opened a new sentence.
    if (b->closed > 0 && b->current->tokens.empty()) builder_edge_silence(b, sentence_silence(b));
    b->strip_off = false;
    // Fixed at the sentence's first token and used when the sentence is queued.
    if (!b->record_voice) b->record_voice = b->voice;
    const prosody_state p = b->prosody.empty() ? prosody_state{} : b->prosody.back();
    t.volume = p.volume;
    t.pitch = p.pitch;
    t.rate = p.rate;
    // Only the innermost say-as entry is looked at, so one without a rule hides those outside it.
    if (!b->say_as.empty() && b->say_as.back().present) {
        t.interpret_as = b->say_as.back().interpret_as;
        t.interpret_format = b->say_as.back().format;
    }
    if (!b->roles.empty()) t.role = b->roles.back();
    b->chars += length;
    if (t.end_pos >= 0) b->last_end = t.end_pos;
    // `record_end` reaches over trailing punctuation, which the token's own `end_pos` leaves out.
    widen_span(b, t.start_pos, std::max(t.end_pos, t.record_end));
    b->current->tokens.push_back(t);
}

void builder_add_word(token_builder* b, token_record&& t) {
    new_token(b, std::move(t));
    // Punctuation that follows may attach to this word again.
    b->no_glue = false;
    // An explicit sentence or group is not ended by the punctuation of its words.
    if (b->sentence_depth > 0 || b->group_depth > 0) return;
    if (token_ends_sentence(b, b->current->tokens.back(), true)) b->sentence_pending = true;
}

int line_breaks(const char* ws) {
    int n = 0;
    for (const char* p = ws; p && *p; ++p) {
        // CR LF counts as one break.
        if (*p == '\r' && p[1] == '\n') ++p;
        if (*p == '\n' || *p == '\r' || *p == '\f') ++n;
    }
    return n;
}


// A word token over bytes [from, from + n) of a text.
token_record builder_span_word(const positioned_text* t, size_t from, size_t n, std::string name) {
    token_record r;
    r.name = std::move(name);
    const ptext_span_t span = ptext_span(t, from, n);
    r.start_pos = static_cast<int32_t>(span.start);
    r.end_pos = static_cast<int32_t>(span.end);
    return r;
}

// Characters and serial numbers: cut into the groups `detail` gives, else one token.
bool builder_say_characters(token_builder* b, const positioned_text* t) {
    size_t s = 0, e = t->length;
    while (s < e && isspace(static_cast<unsigned char>(t->text[s]))) ++s;
    while (e > s && isspace(static_cast<unsigned char>(t->text[e - 1]))) --e;
    // A reference, because the groups are used up in place: a later text in the same element
    // carries on where this one stopped.
    std::vector<size_t>& groups = b->say_as.back().groups;
    // The last group takes whatever remains. Groups 3, 2, 4 cut "123456789" into "123,", "45," and
    // "6789".
    while (groups.size() > 1 && s < e) {
        const size_t n = std::min(groups.front(), e - s);
        token_record r = builder_span_word(t, s, n, std::string(t->text + s, n));
        r.punc = ",";
        // Bypasses builder_add_word, so a group in the middle of the number is not tested as a
        // sentence end.
        new_token(b, std::move(r));
        groups.front() -= n;
        if (groups.front() == 0) groups.erase(groups.begin());
        s += n;
    }
    if (e > s)
        token_add_word(b, std::string(t->text + s, e - s).c_str(), nullptr, "",
                       ptext_span(t, s, e - s), nullptr);
    return true;
}

// A date of eight characters: four year digits or "????", then month and day (digits or "??").
bool builder_say_date(token_builder* b, const positioned_text* t) {
    size_t s = 0;
    while (s < t->length && isspace(static_cast<unsigned char>(t->text[s]))) ++s;
    // A text that does not fit is declined before a token is added, which leaves it to the
    // tokenizer.
    if (t->length - s < 8) return false;
    for (size_t i = s + 8; i < t->length; ++i)
        if (!isspace(static_cast<unsigned char>(t->text[i]))) return false;
    const std::string d(t->text + s, 8);
    const auto part = [&](size_t from, size_t n, bool* known) {
        const std::string p = d.substr(from, n);
        *known = p.find_first_not_of("0123456789") == std::string::npos;
        // A part must be wholly digits or wholly question marks; `known` is set for digits alone.
        return p == std::string(n, '?') || *known;
    };
    bool y = false, m = false, dd = false;
    if (!part(0, 4, &y) || !part(4, 2, &m) || !part(6, 2, &dd) || !(y || m || dd)) return false;
    std::string name, format;
    const auto add = [&](bool known, size_t from, size_t n, char letter) {
        if (!known) return;
        name += (name.empty() ? "" : "-") + d.substr(from, n);
        format += letter;
    };
    add(y, 0, 4, 'y');
    add(m, 4, 2, 'm');
    add(dd, 6, 2, 'd');
    say_as_rule rule;
    rule.present = true;
    rule.interpret_as = "date";
    rule.format = format;
    // The temporary rule is there for new_token, which stamps the word from the top of the stack;
    // it must be popped right afterwards.
    b->say_as.push_back(rule);
    token_add_word(b, name.c_str(), nullptr, "", ptext_span(t, 0, t->length), nullptr);
    b->say_as.pop_back();
    return true;
}

// A telephone number through the language's expansion hook: one word per piece it gives. A
// piece whose bytes lie inside the text takes their input span, any other the whole text's.
struct telephone_words {
    token_builder* b;
    const positioned_text* t;
};

void builder_telephone_word(void* context, const char* bytes, size_t length,
                            const char* prepunctuation, const char* punctuation, const char* extra) {
    const auto* w = static_cast<const telephone_words*>(context);
    if (!bytes || !length) return;
    // Compared as integers, because the piece may lie in a buffer unrelated to the text.
    const uintptr_t start = reinterpret_cast<uintptr_t>(w->t->text);
    const uintptr_t at = reinterpret_cast<uintptr_t>(bytes);
    // Comparing with the bytes that remain, not with a sum, keeps a large length from wrapping
    // around.
    const bool inside = at >= start && at - start < w->t->length && length <= w->t->length - (at - start);
    const size_t from = inside ? at - start : 0;
    const std::string name(bytes, length);
    token_add_word(w->b, name.c_str(), prepunctuation, punctuation,
                   ptext_span(w->t, from, inside ? length : w->t->length), extra);
}

bool builder_say_telephone(token_builder* b, const positioned_text* t) {
    // Without a hook the number is left to the ordinary tokenizer.
    ufw_value* hook = ufw_featset_lookup(builder_features(b), "tokenizer_expand_phone_number_func");
    if (!hook) return false;
    telephone_words words{b, t};
    ufw_value_expand_func(hook)(t->text, t->length, builder_telephone_word, &words);
    return true;
}

// A time of 2 to 5 bytes: digits and one of 'a', 'p', 'h', '?'.
bool builder_say_time(token_builder* b, const positioned_text* t) {
    const std::string v(t->text, t->length);
    // Blanks are not trimmed here, so a text with spaces around the time is declined.
    if (v.size() < 2 || v.size() > 5 || !strchr("aph?", v.back())) return false;
    const std::string digits = v.substr(0, v.size() - 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
    std::string name = digits;
    // The last two digits are minutes: "930a" becomes "9:30am" and "1430h" becomes "14:30", while
    // "9p" stays "9pm".
    if (digits.size() == 3 || digits.size() == 4) name.insert(digits.size() - 2, ":");
    if (v.back() == 'a') name += "am";
    if (v.back() == 'p') name += "pm";
    token_add_word(b, name.c_str(), nullptr, "", ptext_span(t, 0, t->length), nullptr);
    return true;
}

}  // namespace

// Written out because the wave has a single owner and must be duplicated. A field added to the
// record has to be added here too, or copies lose it.
token_record::token_record(const token_record& o)
    : kind(o.kind), start_pos(o.start_pos), end_pos(o.end_pos), record_end(o.record_end),
      name(o.name), punc(o.punc),
      prepunctuation(o.prepunctuation), whitespace(o.whitespace), phonemes(o.phonemes),
      silence(o.silence), wave(o.wave ? ufw_wave_copy(o.wave.get()) : nullptr), volume(o.volume),
      pitch(o.pitch), rate(o.rate), interpret_as(o.interpret_as),
      interpret_format(o.interpret_format), role(o.role), extra(o.extra), has_extra(o.has_extra) {}

token_record& token_record::operator=(const token_record& o) {
    // Copies into a temporary and moves that in; without a move assignment this line would call
    // itself.
    if (this != &o) *this = token_record(o);
    return *this;
}

token_builder* token_builder_new(ufw_array* queue, tts_voice* voice) {
    auto* b = new token_builder;
    // The queue and the voice are borrowed: token_builder_free releases neither.
    b->queue = queue;
    b->voice = voice;
    b->current = new sentence_tokens;
    return b;
}

// A sentence that has not been closed is dropped with the builder, so close it first if it is to
// be spoken.
void token_builder_free(token_builder* b) {
    if (!b) return;
    delete b->current;
    delete b;
}

void token_builder_set_voice(token_builder* b, tts_voice* voice) {
    // Setting the same voice again does not split the sentence.
    if (voice == b->voice) return;
    // The close comes before the change, so the finished sentence is queued with the old voice.
    if (!b->current->tokens.empty()) token_close_sentence(b);
    b->voice = voice;
    b->record_voice = nullptr;
}

void token_builder_set_line_mode(token_builder* b, int line_mode) {
    b->line_mode = line_mode;
}

// True outside say-as, or when the innermost entry is marked expletive.
bool token_builder_rules_allowed(const token_builder* b) {
    return b->say_as.empty() || b->say_as.back().expletive;
}

void token_add_text(token_builder* b, const positioned_text* text, size_t start) {
    if (start >= text->length) return;
    // A copy of the rest with the same outer positions, so spans still refer to the original
    // input.
    positioned_text* rest = ptext_new_spanned("", 0, {text->lowest, text->highest});
    ptext_append_range(rest, text, start, text->length - start);
    const char* encoding = ufw_featset_get_string_or(builder_features(b), "encoding", "UTF-8");
    positioned_text* converted = convert_to_voice_encoding(rest, encoding);
    const positioned_text* t = converted ? converted : rest;
    const std::string kind = b->say_as.empty() ? "" : b->say_as.back().interpret_as;
    // A handler that declines has added no tokens yet, so the tokenizer can take the whole text
    // without repeating words.
    const bool done = ((kind == "characters" || kind == "serial") && builder_say_characters(b, t)) ||
                      (kind == "telephone" && builder_say_telephone(b, t)) ||
                      (kind == "date" && builder_say_date(b, t)) ||
                      (kind == "time" && builder_say_time(b, t));
    if (done) {
        ptext_free(converted);
        ptext_free(rest);
        return;
    }
    ufw_tokenizer* tk = ufw_tokenizer_for_text(t->text, tts_voice_features(b->voice));
    for (ufw_tokenizer* r = ufw_tokenizer_next(tk); r; r = ufw_tokenizer_next(tk)) {
        // Outside explicit sentences a blank line ends the sentence, or a single line break in
        // line mode. This is tested before the empty-token check, so breaks at the end of the text
        // count too.
        if (b->sentence_depth == 0 && b->group_depth == 0 && !b->current->tokens.empty() &&
            line_breaks(r->whitespace) >= (b->line_mode == CHUNK_STATE_LINES ? 1 : 2)) {
            make_sentence_end(b, &b->current->tokens.back());
            b->sentence_pending = true;
        }
        if (!r->token || !*r->token) break;
        token_record w;
        w.name = r->token;
        w.punc = r->postpunctuation ? r->postpunctuation : "";
        w.prepunctuation = r->prepunctuation ? r->prepunctuation : "";
        w.whitespace = r->whitespace ? r->whitespace : "";
        if (r->extra) {
            w.extra = static_cast<const char*>(r->extra);
            w.has_extra = true;
        }
        if (r->start >= 0 && static_cast<size_t>(r->start) < t->length) {
            // The tokenizer's start lies before the opening punctuation. A token starting at 5
            // with "(" and the name "Hello" covers bytes 6 to 10. The limits below keep the span
            // inside the text and at least one byte long.
            size_t start = static_cast<size_t>(r->start) + w.prepunctuation.size();
            start = std::min(start, t->length - 1);
            const size_t n = std::max<size_t>(1, std::min(w.name.size(), t->length - start));
            const ptext_span_t span = ptext_span(t, start, n);
            w.start_pos = static_cast<int32_t>(span.start);
            w.end_pos = static_cast<int32_t>(span.end);
            const size_t after = start + n;
            const size_t punc = std::min(w.punc.size(), t->length - after);
            // Extends the sentence's span over closing punctuation without widening the word.
            w.record_end = punc ? static_cast<int32_t>(ptext_span(t, after, punc).end) : w.end_pos;
        }
        builder_add_word(b, std::move(w));
    }
    // The loop may leave early, so the tokenizer and both texts are released after it.
    ufw_tokenizer_delete(tk, nullptr);
    ptext_free(converted);
    ptext_free(rest);
}

// `name` must not be null; the other strings may be, and then their fields stay empty.
void token_add_word(token_builder* b, const char* name, const char* prepunctuation,
                    const char* punc, ptext_span_t span, const char* extra) {
    token_record w;
    w.name = name;
    if (prepunctuation) w.prepunctuation = prepunctuation;
    if (punc) w.punc = punc;
    w.start_pos = static_cast<int32_t>(span.start);
    w.end_pos = static_cast<int32_t>(span.end);
    if (extra) {
        w.extra = extra;
        w.has_extra = true;
    }
    builder_add_word(b, std::move(w));
}

void token_add_phonemes(token_builder* b, ptext_span_t span, const char* text, int kind) {
    token_record t;
    t.kind = kind;
    t.phonemes = text;
    t.start_pos = static_cast<int32_t>(span.start);
    t.end_pos = static_cast<int32_t>(span.end);
    // Added without the sentence-end test that words get.
    new_token(b, std::move(t));
    b->no_glue = false;
}

void token_add_wave(token_builder* b, ptext_span_t span, ufw_wave* wave) {
    if (token_record* last = last_token(b)) at_least_comma(b, last);
    token_record t;
    t.kind = TOKEN_WAVE;
    // The token takes over the wave, so the caller must not free it.
    t.wave.reset(wave);
    t.start_pos = static_cast<int32_t>(span.start);
    t.end_pos = static_cast<int32_t>(span.end);
    new_token(b, std::move(t));
}

void token_add_silence(token_builder* b, ptext_span_t span, float seconds) {
    const bool pending = b->sentence_pending;
    if (token_record* last = last_token(b)) at_least_comma(b, last);
    token_record t;
    t.kind = TOKEN_SILENCE;
    t.silence = seconds;
    t.start_pos = static_cast<int32_t>(span.start);
    t.end_pos = static_cast<int32_t>(span.end);
    // Has to be read before the silence is appended.
    const bool first = b->current->tokens.empty();
    // Skips the pending check so that the silence joins the sentence that is ending and does not
    // open the next one.
    new_token(b, std::move(t), false);
    // The pending end is put back, unless the silence is the first token of its sentence.
    b->sentence_pending = pending && !first;
}

void token_break(token_builder* b, ptext_span_t span, const char* strength, float seconds) {
    token_record* last = last_token(b);
    // A plain break moves the punctuation up one step: none becomes a comma, soft punctuation
    // becomes a full stop, and a real sentence end gets 0.2 s of silence. An abbreviation's full
    // stop gains a comma.
    if (!strength && seconds < 0) {
        if (!last) {
            token_add_silence(b, span, 0.2f);
            return;
        }
        if (punc_ends_with(last->punc, builder_punc_set(b, "soft_punc", ",:;"))) {
            last->punc = ".";
        } else if (punc_ends_with(last->punc, builder_punc_set(b, "hard_punc", ".!?"))) {
            if (token_ends_sentence(b, *last)) token_add_silence(b, span, 0.2f);
            else last->punc += ",";
        } else {
            last->punc = ",";
        }
        // Stops new_token from stripping the punctuation just set.
        b->strip_off = true;
        return;
    }
    const std::string s = strength ? strength : "";
    if (last) {
        if (s == "none" || s == "x-weak") {
            // Joins the words on both sides. `no_glue` also keeps punctuation that follows from
            // being attached again.
            last->punc.clear();
            b->sentence_pending = false;
            b->no_glue = true;
        } else if (s == "strong" || s == "x-strong") {
            make_sentence_end(b, last);
            b->no_glue = b->strip_off = true;
        } else if (s == "weak" || s == "medium" || seconds < 0) {
            last->punc = ",";
            b->no_glue = b->strip_off = true;
            b->sentence_pending = false;
        }
    }
    // A time of zero adds no silence, but the strength has already taken effect.
    if (seconds > 0) token_add_silence(b, span, seconds);
}

void token_sentence_start(token_builder* b) {
    // Nested sentences just change the depth. The outermost one ends whatever was said before it.
    if (b->sentence_depth++ == 0)
        if (token_record* last = last_token(b)) {
            make_sentence_end(b, last);
            b->sentence_pending = true;
        }
}

void token_sentence_end(token_builder* b) {
    // An end without a matching start is ignored, so the depth cannot go below zero.
    if (b->sentence_depth > 0 && --b->sentence_depth == 0)
        if (token_record* last = last_token(b)) {
            make_sentence_end(b, last);
            b->sentence_pending = true;
        }
}

void token_paragraph_start(token_builder* b, int phrasing_model, int break_dur_model) {
    if (b->paragraph_depth++ != 0) return;
    if (token_record* last = last_token(b)) make_sentence_end(b, last);
    // Closed before the models change, so the earlier sentence keeps its own.
    if (!b->current->tokens.empty()) token_close_sentence(b);
    b->phrasing_model = phrasing_model;
    b->break_dur_model = break_dur_model;
    // The current sentence already exists and got the old models when it was made, so it has to be
    // updated as well.
    b->current->phrasing_model = phrasing_model;
    b->current->break_dur_model = break_dur_model;
}

void token_paragraph_end(token_builder* b) {
    if (b->paragraph_depth == 0 || --b->paragraph_depth != 0) return;
    if (token_record* last = last_token(b)) make_sentence_end(b, last);
    if (!b->current->tokens.empty()) {
        // Goes in before the close, which makes the extra pause part of the paragraph's last
        // sentence.
        builder_edge_silence(b, paragraph_silence(b));
        token_close_sentence(b);
    }
    b->phrasing_model = b->break_dur_model = 0;
}

void token_close_sentence(token_builder* b) {
    b->sentence_pending = false;
    // Empty sentences are not queued, though a pending end is still cleared.
    if (b->current->tokens.empty()) return;
    ++b->closed;
    const tts_sentence record{b->span_start < 0 ? 0 : b->span_start,
                              b->span_end < 0 ? 0 : b->span_end,
                              b->record_voice ? b->record_voice : b->voice, b->current};
    // The queued record now holds the sentence, so the builder must start a new one at once and
    // not touch the old one again.
    ufw_array_push(b->queue, &record);
    b->current = new sentence_tokens;
    b->current->phrasing_model = b->phrasing_model;
    b->current->break_dur_model = b->break_dur_model;
    b->span_start = b->span_end = -1;
    b->chars = 0;
}

// Gives the number of leading punctuation bytes the caller may skip, or 0 when there is no token
// to attach them to.
size_t token_attach_punctuation(token_builder* b, const char* text) {
    size_t n = 0;
    while (text[n] && strchr(".,:;!?", text[n])) ++n;
    token_record* last = last_token(b);
    if (!last || !n) return 0;
    // After a break these bytes are reported as used but dropped, so they cannot undo what the
    // break set.
    if (b->no_glue) return n;
    last->punc.append(text, n);
    if (b->sentence_depth == 0 && b->group_depth == 0 && token_ends_sentence(b, *last))
        b->sentence_pending = true;
    return n;
}

ufw_utterance* utterance_from_sentence_record(const sentence_tokens* s) {
    ufw_utterance* u = ufw_utterance_new();
    ufw_featset_put_int(u->features, "phrasing_model", s->phrasing_model);
    ufw_featset_put_int(u->features, "break_dur_model", s->break_dur_model);
    ufw_relation* rel = ufw_utterance_add_relation(u, "Token");
    for (const token_record& t : s->tokens) {
        ufw_item* item = ufw_relation_add_item(rel, nullptr);
        ufw_item_put_int(item, "start_pos", t.start_pos);
        ufw_item_put_int(item, "end_pos", t.end_pos);
        ufw_item_put_string(item, "punc", t.punc.c_str());
        ufw_item_put_string(item, "whitespace", t.whitespace.c_str());
        // Tokens other than words carry an empty name; their content is in the features set below.
        ufw_item_put_string(item, "name", t.kind == TOKEN_WORD ? t.name.c_str() : "");
        if (t.kind == TOKEN_SILENCE) {
            ufw_item_put_float(item, "silence", t.silence);
            // Silences and waves leave here, so prosody does not apply to them.
            continue;
        }
        if (t.kind == TOKEN_WAVE) {
            // A copy, because the record keeps its own wave and frees it later.
            ufw_item_put_value(item, "wave", ufw_value_new_wave(ufw_wave_copy(t.wave.get())));
            continue;
        }
        if (t.volume != 1.0f) ufw_item_put_float(item, "amplify", t.volume);
        // A stretch is the inverse of a rate: 2 gives 0.5. The floor of 0.05 caps the stretch at
        // 20 and prevents division by zero.
        if (t.rate != 1.0f) ufw_item_put_float(item, "duration_stretch", 1.0f / std::max(t.rate, 0.05f));
        // Pitch is held between 0.9 and 1.1, so a request for 2 gives 1 / 1.1, about 0.91.
        if (t.pitch != 1.0f)
            ufw_item_put_float(item, "pitch_stretch", 1.0f / std::clamp(t.pitch, 0.9f, 1.1f));
        if (t.kind == TOKEN_PHONES) ufw_item_put_string(item, "phones", t.phonemes.c_str());
        if (t.kind == TOKEN_XSAMPA) ufw_item_put_string(item, "xsampa", t.phonemes.c_str());
        if (t.kind != TOKEN_WORD) continue;
        if (!t.prepunctuation.empty()) ufw_item_put_string(item, "prepunctuation", t.prepunctuation.c_str());
        if (!t.interpret_as.empty()) ufw_item_put_string(item, "interpret-as", t.interpret_as.c_str());
        if (!t.interpret_format.empty())
            ufw_item_put_string(item, "interpret-as-format", t.interpret_format.c_str());
        if (!t.role.empty()) ufw_item_put_string(item, "role", t.role.c_str());
        if (t.has_extra) ufw_item_put_string(item, "extra", t.extra.c_str());
    }
    return u;
}

// Deletes the sentence with its tokens and their waves; null is allowed.
void token_record_list_free(sentence_tokens* s) {
    delete s;
}
