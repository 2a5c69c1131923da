// The interpretation walk over a prepared SSML document.
#include "ssml_walk.h"

#include <strings.h>

#include <cmath>
#include <cstring>
#include <string>

#include "phone_alphabet.h"
#include "ssml_audio.h"
#include "tts_error.h"
#include "tts_fetch.h"
#include "tts_language.h"
#include "rule_applier.h"
#include "tts_stream.h"
#include "tts_voice.h"

namespace {

// One named level and the multiplier it stands for. A keyword replaces the inherited value instead
// of scaling it, so "loud" nested in "loud" stays at 1.2649.
struct prosody_keyword {
    const char* name;
    float value;
};
// Levels mirror each other around 1.0: x-soft times x-loud is 0.625 * 1.6 = 1, and soft times loud
// is about 1, with loud close to the square root of x-loud. The rate and pitch tables follow the
// same pattern, so change opposite entries together.
constexpr prosody_keyword kVolumes[] = {{"silent", 0.0f},      {"x-soft", 0.625f},
                                        {"soft", 0.7905763f},  {"medium", 1.0f},
                                        {"loud", 1.2649f},     {"x-loud", 1.6f}};
constexpr prosody_keyword kRates[] = {{"x-slow", 0.6666667f}, {"slow", 0.8165265f},
                                      {"medium", 1.0f},       {"fast", 1.2247f},
                                      {"x-fast", 1.5f}};
constexpr prosody_keyword kPitches[] = {{"x-low", 0.9090909f}, {"low", 0.9534706f},
                                        {"medium", 1.0f},      {"high", 1.0488f},
                                        {"x-high", 1.1f}};

// Matches without regard to case. On a miss *out is left alone and false lets the caller go on to
// the numeric forms.
template <size_t N>
bool walk_keyword(const prosody_keyword (&table)[N], const char* v, float* out) {
    // "default" is accepted for every table, so the tables themselves don't list it.
    if (!strcasecmp(v, "default")) {
        *out = 1.0f;
        return true;
    }
    for (const auto& k : table)
        if (!strcasecmp(v, k.name)) {
            *out = k.value;
            return true;
        }
    return false;
}

// A number with exactly the unit after it; *sign tells whether it was written with one.
bool walk_number(const char* v, const char* unit, float* n, bool* sign) {
    *sign = *v == '+' || *v == '-';
    const char* end = nullptr;
    // end == v means no digits were read. The strict comparison below then rejects spaces or
    // trailing text: "5%" matches the unit "%" but not "", which is why callers can try one unit
    // after another on the same string.
    if (!ufw_parse_float_prefix(v, &end, n) || end == v) return false;
    return strcmp(end, unit) == 0;
}

// One row of the interpret-as table. In a rule, the text before '>' is the format asked for, the
// text up to '/' the resulting interpret-as and the rest the resulting format, so
// "postal>characters/" gives "characters" with an empty format.
struct say_as_entry {
    const char* names;  // separated by '|'
    const char* formats;  // "format>interpret-as/format" rules separated by '|'
    const char* result;  // default interpret-as ("" for none)
    bool expletive;
};

// Rows are searched from the top and the first one listing the name wins. A row with an empty
// result still counts as recognised: the rule is present but has no interpret-as.
constexpr say_as_entry kSayAs[] = {
    {"character|characters|spell-out|spell|acronym|letter|letters|glyph|glyphs", "", "characters", false},
    {"serial", "", "serial", false},
    {"address", "postal>characters/|us-state>address/us-state", "address", false},
    {"currency|name|net|web|e-mail|duration|literal", "", "", false},
    {"number|numbers",
     "cardinal>cardinal/|cardinals>cardinal/|ordinal>ordinal/|ordinals>ordinal/|telephone>telephone/|"
     "phone>telephone/|digit>digits/|digits>digits/|fraction>fraction/|fractions>fraction/",
     "cardinal", false},
    {"ordinal|ordinals", "", "ordinal", false},
    {"cardinal|cardinals", "", "cardinal", false},
    {"digit|digits", "", "digits", false},
    {"fraction|fractions", "", "fraction", false},
    {"radiostation|radio", "", "radiostation", false},
    {"unit|units|measure", "", "unit", false},
    {"phone|telephone", "", "telephone", false},
    {"date",
     "mdy>date/mdy|dmy>date/dmy|ymd>date/ymd|md>date/md|dm>date/dm|ym>date/ym|my>date/my|"
     "d>date/d|m>date/m|y>date/y|year>date/y",
     "date", false},
    {"time", "hms24>time/hms24|hms12>time/hms12|hms>time/hms24|hm>time/hms24", "time", false},
    {"expletive", "", "expletive", true},
};

// Compares whole alternatives by length first, so "letter" does not match inside "letters". Case
// is ignored.
bool walk_in_list(const char* list, const std::string& word) {
    const char* p = list;
    while (*p) {
        const char* bar = strchr(p, '|');
        const size_t n = bar ? static_cast<size_t>(bar - p) : strlen(p);
        if (n == word.size() && !strncasecmp(p, word.c_str(), n)) return true;
        if (!bar) break;
        p = bar + 1;
    }
    return false;
}

// Fills *out from the row for the name and returns false, with *out untouched, when no row has it.
// With "date" and format "mdy" the rule "mdy>date/mdy" gives interpret-as "date" and format "mdy".
// A format the row doesn't know is not an error: the row's default stays in place.
bool walk_say_as_lookup(const std::string& name, const char* format, say_as_rule* out) {
    for (const auto& e : kSayAs) {
        if (!walk_in_list(e.names, name)) continue;
        out->present = true;
        out->expletive = e.expletive;
        out->interpret_as = e.result;
        out->format.clear();
        if (format && *e.formats) {
            const char* p = e.formats;
            while (*p) {
                const char* bar = strchr(p, '|');
                const std::string rule(p, bar ? static_cast<size_t>(bar - p) : strlen(p));
                const size_t gt = rule.find('>'), slash = rule.find('/');
                if (!strcasecmp(rule.substr(0, gt).c_str(), format)) {
                    out->interpret_as = rule.substr(gt + 1, slash - gt - 1);
                    out->format = rule.substr(slash + 1);
                    break;
                }
                if (!bar) break;
                p = bar + 1;
            }
        }
        return true;
    }
    return false;
}

// Resolves an attribute value in two tries: the whole value as a name, then a name and format
// packed together. "date:mdy" fails the first try, is cut at the colon and is looked up as "date"
// with format "mdy".
bool walk_say_as_value(std::string value, const char* format, const char* detail, say_as_rule* out) {
    for (const char* ns : {SSML_NS "^", SSML_EXT_NS "^", VXML_NS "^"})
        if (!value.compare(0, strlen(ns), ns)) {
            value.erase(0, strlen(ns));
            break;
        }
    // The detail attribute stands in for the format when there is no format attribute.
    if (walk_say_as_lookup(value, format ? format : detail, out)) return true;
    // A colon anywhere takes precedence over a semicolon, and that over an underscore. Once the
    // value is split, its second half is the format and the separate attributes are not consulted.
    size_t cut = value.find(':');
    if (cut == std::string::npos) cut = value.find(';');
    if (cut == std::string::npos) cut = value.find('_');
    if (cut == std::string::npos) return false;
    std::string name = value.substr(0, cut);
    while (!name.empty() && isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
    size_t f = cut + 1;
    while (f < value.size() && isspace(static_cast<unsigned char>(value[f]))) ++f;
    return walk_say_as_lookup(name, value.c_str() + f, out);
}

void walk_invalid(ssml_walk* w, const ssml_node* e, const char* name) {
    ssml_element_message(w->document, e, 6, "Invalid value of attribute \"%s\"", name);
}

void walk_missing(ssml_walk* w, const ssml_node* e, const char* name) {
    ssml_element_message(w->document, e, 5, "Missing attribute \"%s\" in element \"%s\"", name,
                         e->name.c_str());
}

// Takes one text node through conversion, decoding, lexicons and rules before turning it into
// tokens. The order matters because each step expects the stage left by the one before. The
// lexicon step can shorten this node and insert siblings after it, which ssml_walk_step then
// visits as nodes of their own.
void walk_text(ssml_walk* w, ssml_node* n) {
    if (!n->text || n->text->length == 0) return;
    ssml_text_convert(w->document, n);
    ssml_text_decode(w->document, n);
    token_builder_set_line_mode(w->builder, w->document->conversion_state[0]);
    ssml_text_apply_lexicons(w->document, w->lexicons, n);
    // User rules run at stage 3 and the language data's rules at the other stages below 6. The
    // stage is compared before and after so that a step that makes no progress ends the loop
    // instead of repeating forever.
    while (n->stage < 6 && token_builder_rules_allowed(w->builder)) {
        const int before = n->stage;
        if (n->stage == 3)
            ssml_text_user_rules(w->document, w->scope.current, n);
        else
            ssml_text_langdat_rules(w->document, w->scope.current, n);
        if (n->stage == before) break;
    }
    // Checked again because the steps above can empty the node, for instance when a lexicon entry
    // starts the text. The code below reads the first and last characters and needs at least one.
    if (!n->text->length) return;
    size_t from = 0;
    // With glue set, the text ", world" has its comma joined to the previous token because a space
    // follows. In ".5" a digit follows the run, so the text is added whole as a new token
    // sequence.
    if (w->glue && strchr(".,:;!?", n->text->text[0])) {
        // Punctuation right after a token joins it when whitespace or the end follows the run.
        size_t run = 0;
        while (run < n->text->length && strchr(".,:;!?", n->text->text[run])) ++run;
        // The end of the text counts as a space. The unsigned cast keeps bytes above 127 valid for
        // isspace, and 0x85 and 0xA0 are tested separately because isspace rejects them in the C
        // locale.
        const unsigned char after = run < n->text->length ? static_cast<unsigned char>(n->text->text[run]) : ' ';
        if (isspace(after) || after == 0x85 || after == 0xA0)
            from = token_attach_punctuation(w->builder, n->text->text);
    }
    token_add_text(w->builder, n->text, from);
    const char last = n->text->text[n->text->length - 1];
    // Tells the next text node whether it directly touches this one, even across element
    // boundaries.
    w->glue = !isspace(static_cast<unsigned char>(last));
}

// Starts from a copy of the enclosing state, so relative changes compound: a rate of 1.5 with
// "+10%" inside becomes 1.65. One state is pushed even when values are invalid, because
// ssml_walk_leave pops one for each prosody element.
void walk_prosody(ssml_walk* w, ssml_node* e) {
    prosody_state p = w->builder->prosody.empty() ? prosody_state{} : w->builder->prosody.back();
    const int version = w->document->version;
    bool any = false;
    for (const char* name : {"pitch", "rate", "volume"}) {
        const char* v = node_attr_get(e, name);
        if (!v) continue;
        any = true;
        const char* message = nullptr;
        float* target = !strcmp(name, "pitch") ? &p.pitch : !strcmp(name, "rate") ? &p.rate : &p.volume;
        const int ok = !strcmp(name, "pitch")  ? prosody_pitch(target, v, version, &message)
                       : !strcmp(name, "rate") ? prosody_rate(target, v, version, &message)
                                               : prosody_volume(target, v, version, &message);
        // A message may accompany a value that was applied (deprecated forms) or one that was
        // refused (Hertz). In both cases it takes the place of the generic invalid-value message,
        // so an attribute is reported once.
        if (message)
            ssml_element_message(w->document, e, 6, "%s", message);
        else if (!ok)
            walk_invalid(w, e, name);
    }
    // These three attributes count as specified, which avoids the error, but they do not alter the
    // pushed state.
    if (!any && !node_attr_get(e, "contour") && !node_attr_get(e, "duration") &&
        !node_attr_get(e, "range"))
        ssml_element_message(w->document, e, 5,
                             "It is an error if no attributes are specified for <prosody> element");
    w->builder->prosody.push_back(p);
}

// Scales the enclosing volume and rate. A missing level acts as "moderate", and so does an unknown
// one after being reported. "none" pushes an unchanged copy so that the pop on leaving stays
// balanced.
void walk_emphasis(ssml_walk* w, ssml_node* e) {
    prosody_state p = w->builder->prosody.empty() ? prosody_state{} : w->builder->prosody.back();
    const char* level = node_attr_get(e, "level");
    if (level && !strcmp(level, "reduced")) {
        p.volume *= 0.9f;
        p.rate *= 1.1f;
    } else if (level && !strcmp(level, "strong")) {
        p.volume *= 1.3f;
        p.rate *= 0.6f;
    } else if (!level || strcmp(level, "none") != 0) {
        if (level && strcmp(level, "moderate") != 0) walk_invalid(w, e, "level");
        p.volume *= 1.15f;
        p.rate *= 0.8f;
    }
    w->builder->prosody.push_back(p);
}

// Puts the phonemes from "ph" in place of the element's content, so the result is false on every
// path. Elements created by ssml_text_apply_lexicons arrive here without an alphabet attribute, so
// the lookup must keep handling a null alphabet.
bool walk_phoneme(ssml_walk* w, ssml_node* e) {
    const char* alphabet = node_attr_get(e, "alphabet");
    const char* lang = node_attr_inherited(e, XML_NS "^lang");
    const int32_t id = phone_alphabet_id(alphabet, lang ? lang : "");
    if (!id) {
        ssml_element_message(w->document, e, 1, "Phoneme alphabet not supported: \"%s\"",
                             alphabet ? alphabet : "");
        return false;
    }
    const char* ph = node_attr_get(e, "ph");
    if (!ph || !*ph) return false;
    const ptext_span_t span = e->start_tag;
    if (id == PHONE_ALPHABET_NATIVE) {
        token_add_phonemes(w->builder, span, ph, TOKEN_PHONES);
    } else {
        for (const std::string& part : phones_from_text(id, ph))
            token_add_phonemes(w->builder, span, part.c_str(), TOKEN_XSAMPA);
    }
    w->glue = true;
    return false;
}

// A negative fetch result aborts the walk, zero walks the element's content as the fallback, and a
// positive one queues the sound and skips the content.
bool walk_audio(ssml_walk* w, ssml_node* e) {
    const int r = ssml_audio_fetch(w->document, e);
    if (r < 0) {
        tts_set_error(7);
        w->abort = true;
        return false;
    }
    if (r == 0) return true;
    // Processing works on a copy so that the cached sound stays as fetched for other elements with
    // the same source. The copy is freed here only if processing refuses it; otherwise it goes to
    // the token builder.
    ufw_wave* copy = ufw_wave_copy(w->document->audio_cache[node_attr_get(e, "src")]);
    if (ssml_audio_process(w->document, e, copy))
        token_add_wave(w->builder, e->start_tag, copy);
    else
        ufw_wave_free(copy);
    return false;
}

// Content is walked even when the reference is missing or unknown; only an aborted load stops it.
bool walk_lookup(ssml_walk* w, ssml_node* e) {
    const char* ref = node_attr_get(e, "ref");
    if (!ref) {
        walk_missing(w, e, "ref");
        return true;
    }
    for (ssml_lexicon_ref* r : w->document->lexicons)
        if (r->id == ref) return ssml_lexicon_activate(w, e, r) != 0;
    walk_invalid(w, e, "ref");
    // ssml_walk_leave takes the "ref" attribute as proof that a lexicon was activated. Leaving it
    // here would make it pop a lexicon belonging to an enclosing element.
    node_attr_remove(e, "ref");
    return true;
}

// Splits the role list at spaces. The lexicons get every role in full, while the builder gets a
// space-joined string of just those in the extension namespace, with the prefix removed. Both
// stacks are pushed when the attribute exists, even if it is empty, to match the test in
// ssml_walk_leave; the group depth changes with or without it.
void walk_roles(ssml_walk* w, ssml_node* e) {
    ++w->builder->group_depth;
    const char* role = node_attr_get(e, "role");
    if (!role) return;
    std::vector<std::string> roles;
    std::string text;
    const std::string prefix = SSML_EXT_NS "^";
    const char* p = role;
    while (*p) {
        while (*p == ' ') ++p;
        const char* q = p;
        while (*q && *q != ' ') ++q;
        if (q > p) {
            const std::string r(p, static_cast<size_t>(q - p));
            roles.push_back(r);
            if (!r.compare(0, prefix.size(), prefix))
                text += (text.empty() ? "" : " ") + r.substr(prefix.size());
        }
        p = q;
    }
    w->builder->roles.push_back(text);
    w->lexicons->roles.push_back(roles);
}

// Handles an element on entry; true when its content is to be walked.
bool walk_enter(ssml_walk* w, ssml_node* e) {
    // Anything a case pushes is undone by ssml_walk_leave, which runs for an element even if its
    // content is skipped. A new case that pushes state needs its counterpart there.
    switch (e->kind) {
        case SSML_AUDIO: return walk_audio(w, e);
        case SSML_BREAK: {
            // Stays at -1 without a time attribute, which keeps "no time given" distinct from a
            // pause of zero length.
            float t = -1;
            if (node_attr_get(e, "time")) {
                t = ssml_time_value(w->document, e, "time");
                if (t > w->max_break) t = w->max_break;
            }
            token_break(w->builder, e->start_tag, node_attr_get(e, "strength"), t);
            w->glue = true;
            return false;
        }
        case SSML_EMPHASIS: walk_emphasis(w, e); return true;
        case SSML_LEXICON: {
            ssml_lexicon_ref* r = ssml_lexicon_record(w->document, e);
            // In version 10 a lexicon takes effect where it is declared and stays active for the
            // rest of the walk, since leaving a lexicon element pops nothing. In other versions it
            // waits for a lookup element naming its id.
            if (r && w->document->version == 10) ssml_lexicon_activate(w, e, r);
            return false;
        }
        case SSML_LOOKUP: return walk_lookup(w, e);
        case SSML_MARK: {
            const char* name = node_attr_get(e, "name");
            if (!name) walk_missing(w, e, "name");
            w->document->marks.push_back({name ? name : "", e->start_tag.start, e->start_tag.end,
                                          static_cast<uint32_t>(w->builder->last_end)});
            return false;
        }
        case SSML_P: {
            const char* ph = node_attr_get(e, "phrasing");
            const char* bd = node_attr_get(e, "break_duration");
            token_paragraph_start(w->builder, ph && !strcmp(ph, "predict"),
                                  bd && !strcmp(bd, "predict"));
            return true;
        }
        case SSML_PHONEME: return walk_phoneme(w, e);
        case SSML_DESC: case SSML_META: case SSML_METADATA: return false;
        case SSML_PROSODY: walk_prosody(w, e); return true;
        case SSML_S:
            token_sentence_start(w->builder);
            // Punctuation at the start of a sentence must not join the last token of the previous
            // one.
            w->glue = false;
            return true;
        case SSML_SAY_AS: case SSML_LITERAL: {
            say_as_rule rule = ssml_say_as_rule(e);
            if (rule.interpret_as == "characters" || rule.interpret_as == "serial")
                if (const char* detail = node_attr_get(e, "detail")) {
                    // Reads group sizes up to the first thing that isn't a number and drops those
                    // below 1: "3 0 4" gives groups of 3 and 4.
                    const char* p = detail;
                    while (*p) {
                        char* end = nullptr;
                        const long n = strtol(p, &end, 10);
                        if (end == p) break;
                        if (n > 0) rule.groups.push_back(static_cast<size_t>(n));
                        p = end;
                    }
                }
            // Pushed even when the rule was not recognised, because the leave step pops one for
            // each of these elements.
            w->builder->say_as.push_back(rule);
            ++w->builder->group_depth;
            return true;
        }
        case SSML_SUB:
            if (const char* alias = node_attr_get(e, "alias")) {
                node_free_children(e);
                ssml_node* t = node_new_text();
                // Stage 2 is where ssml_text_apply_lexicons begins, so lexicons and rules still
                // apply to the alias.
                t->stage = 2;
                // The span covers the source between the two tags, so tokens from the alias point
                // at the text it replaces.
                t->text = ptext_new_spanned(alias, strlen(alias), {e->start_tag.end, e->end_tag.start});
                node_append_child(e, t);
                return true;
            }
            walk_missing(w, e, "alias");
            return true;
        case SSML_VOICE:
            ssml_voice_check(w->document, e);
            // Pushed as a deliberate choice, not an automatic one, so walk_language can return to
            // this voice after a language change.
            ssml_walk_push_voice(w, voice_select(&w->scope, e, false), e, false);
            return true;
        case SSML_W: walk_roles(w, e); return true;
        default: return true;
    }
}

// Runs after walk_enter, so it judges the voice the element has just chosen. If that voice doesn't
// fully match the language (score 4), it tries the last deliberately chosen voice, then voices
// with the same name, and finally falls back on onlangfailure.
void walk_language(ssml_walk* w, ssml_node* e) {
    const char* own_failure = node_attr_get(e, "onlangfailure");
    const char* parent_failure = e->parent ? node_attr_inherited(e->parent, "onlangfailure") : nullptr;
    // A value equal to the inherited one was already checked further up, so it isn't reported
    // again.
    if (own_failure && (!parent_failure || strcasecmp(own_failure, parent_failure))) {
        static const char* const kChoices[] = {"changevoice", "processorchoice", "ignoretext",
                                               "ignorelang"};
        bool ok = false;
        for (const char* c : kChoices) ok = ok || !strcasecmp(own_failure, c);
        if (!ok) {
            walk_invalid(w, e, "onlangfailure");
            // Replaces the bad value in the tree, so descendants inherit a valid one.
            node_attr_set(e, "onlangfailure", "processorchoice");
        }
    }
    const char* lang = node_attr_inherited(e, XML_NS "^lang");
    if (!lang || !w->scope.current) return;
    if (language_tag_match(w->scope.current->info->language_code, lang) == 4) return;
    // The voice last chosen on purpose, when it speaks the language.
    tts_voice* chosen_voice = w->scope.current;
    // The bottom entry from ssml_walk_new is not automatic, so the search ends there at the
    // latest.
    for (auto it = w->voice_stack.rbegin(); it != w->voice_stack.rend(); ++it)
        if (!it->automatic) {
            chosen_voice = it->voice;
            break;
        }
    if (chosen_voice != w->scope.current &&
        language_tag_match(chosen_voice->info->language_code, lang) == 4) {
        ssml_walk_push_voice(w, chosen_voice, e, false);
        return;
    }
    tts_voice* best = nullptr;
    int best_score = 0;
    const char* current_name = w->scope.current->info->ascii_name ? w->scope.current->info->ascii_name : "";
    for (tts_voice* v : w->scope.voices) {
        if (strcmp(v->info->ascii_name ? v->info->ascii_name : "", current_name) != 0) continue;
        const int score = language_tag_match(v->info->language_code, lang);
        // The strict comparison keeps the earliest voice on a tie, and starting from 0 excludes
        // voices that don't match at all.
        if (score > best_score) {
            best = v;
            best_score = score;
        }
    }
    if (best && best != w->scope.current) {
        ssml_walk_push_voice(w, best, e, true);
        return;
    }
    const char* own_lang = node_attr_get(e, XML_NS "^lang");
    const char* parent_lang = e->parent ? node_attr_inherited(e->parent, XML_NS "^lang") : nullptr;
    // A mismatch is reported at the element that changes the language or the voice. Descendants
    // that merely inherit both return below without repeating the message.
    const bool own_change = own_lang && (!parent_lang || strcasecmp(own_lang, parent_lang));
    const size_t depth = w->voice_stack.size();
    const bool own_voice = depth > 1 && w->voice_stack[depth - 1].element == e &&
                           w->voice_stack[depth - 1].voice != w->voice_stack[depth - 2].voice;
    if (!own_change && !own_voice) return;
    ssml_element_message(w->document, e, 2, "Voice \"%s\" does not speak \"%s\" language",
                         chosen_voice->info->voice_name ? chosen_voice->info->voice_name : "", lang);
    const char* failure = node_attr_inherited(e, "onlangfailure");
    if (failure && !strcasecmp(failure, "changevoice")) {
        tts_voice* v = voice_select(&w->scope, e, true);
        // The replacement is accepted on a partial match too, and marked automatic so that it
        // isn't later taken for the user's choice.
        if (v && language_tag_match(v->info->language_code, lang) > 0) ssml_walk_push_voice(w, v, e, true);
    } else if (failure && !strcasecmp(failure, "ignoretext")) {
        for (ssml_node* c = e->first_child; c;) {
            // Saved first because c may be freed on the next line. ssml_walk_step reads the first
            // child after this function returns, so removed text isn't scheduled.
            ssml_node* next = c->next;
            if (c->kind == SSML_TEXT) node_free(c);
            c = next;
        }
    }
}

}  // namespace

// Splits a text node at its lexicon matches. For "a tomato b" with a phoneme entry for "tomato",
// the node keeps "a ", followed by a new phoneme element and a new text node " b". The stage test
// makes this happen once per node.
void ssml_text_apply_lexicons(ssml_document* d, lexicon_context* lexicons, ssml_node* n) {
    if (n->stage != 2) return;
    n->stage = 3;
    const char* lang = node_attr_inherited(n, XML_NS "^lang");
    const bool sub = n->parent && n->parent->from_subdocument;
    std::vector<lexicon_piece> pieces = lexicon_apply(lexicons, n->text, sub, lang ? lang : "");
    // No pieces means nothing to replace, and the text stays as it was.
    if (pieces.empty()) return;
    ptext_clear(n->text);
    ssml_node* cursor = n;
    for (lexicon_piece& p : pieces) {
        // The original node is reused for a plain piece only while nothing has been placed yet;
        // later pieces go after the cursor, which preserves their order.
        if (p.kind == LEXICON_PLAIN && cursor == n && n->text->length == 0) {
            ptext_free(n->text);
            n->text = p.text;
            // The node now holds this text, so the piece lets go of it before lexicon_pieces_free
            // runs.
            p.text = nullptr;
        } else if (p.kind == LEXICON_PLAIN) {
            cursor = ssml_insert_text(cursor, p.text, 3, 0);
            p.text = nullptr;
        } else if (p.kind == LEXICON_PHONEME) {
            ssml_node* e = node_new_element(SSML_NS "^phoneme", SSML_PHONEME);
            node_attr_set(e, "ph", p.text->text);
            // Gives the new element the matched word's source range, which walk_phoneme passes on
            // with the phonemes.
            e->start_tag = ptext_span(p.text, 0, p.text->length);
            e->line = n->line;
            node_insert_after(cursor, e);
            cursor = e;
        } else {
            cursor = ssml_insert_fragment(d, cursor, p.text, 2, 0);
        }
    }
    lexicon_pieces_free(&pieces);
}

// Undoes what walk_enter and walk_language pushed for the element, after its content has been
// walked.
void ssml_walk_leave(ssml_walk* w, ssml_node* e) {
    bool popped = false;
    // A loop, because one element can own two entries: its chosen voice and a switch made for its
    // language. The bottom entry is kept, so back() stays valid below.
    while (w->voice_stack.size() > 1 && w->voice_stack.back().element == e) {
        w->voice_stack.pop_back();
        popped = true;
    }
    if (popped) {
        w->scope.current = w->voice_stack.back().voice;
        token_builder_set_voice(w->builder, w->scope.current);
        lexicon_context_set_voice(w->lexicons, w->scope.current);
    }
    token_builder* b = w->builder;
    switch (e->kind) {
        case SSML_EMPHASIS: case SSML_PROSODY:
            if (!b->prosody.empty()) b->prosody.pop_back();
            break;
        case SSML_LOOKUP:
            // A failed lookup has had its "ref" removed, so this pops only for a lookup that
            // activated a lexicon.
            if (node_attr_get(e, "ref") && !w->lexicons->active.empty()) w->lexicons->active.pop_back();
            break;
        case SSML_P: token_paragraph_end(b); w->glue = false; break;
        case SSML_S: token_sentence_end(b); w->glue = false; break;
        case SSML_SAY_AS: case SSML_LITERAL:
            if (!b->say_as.empty()) b->say_as.pop_back();
            --b->group_depth;
            break;
        case SSML_W:
            if (node_attr_get(e, "role")) {
                if (!b->roles.empty()) b->roles.pop_back();
                if (!w->lexicons->roles.empty()) w->lexicons->roles.pop_back();
            }
            --b->group_depth;
            break;
        default: break;
    }
}

// Changes voice in the scope, the token builder and the lexicons together; they must agree on the
// current voice. The element recorded here decides when ssml_walk_leave restores the previous one.
void ssml_walk_push_voice(ssml_walk* w, tts_voice* v, ssml_node* element, bool automatic) {
    w->voice_stack.push_back({v, element, automatic});
    w->scope.current = v;
    token_builder_set_voice(w->builder, v);
    lexicon_context_set_voice(w->lexicons, v);
}

// Depth 0 is the current entry and a depth past the bottom gives null. The pointer goes stale when
// the stack is next pushed or popped.
const voice_stack_entry* voice_stack_peek(const ssml_walk* w, size_t depth) {
    return depth < w->voice_stack.size() ? &w->voice_stack[w->voice_stack.size() - 1 - depth]
                                         : nullptr;
}

// Changes *m, which holds the enclosing volume, and returns 1, or returns 0 and leaves it alone. A
// message can come with success, so callers must look at both.
int prosody_volume(float* m, const char* v, int version, const char** message) {
    *message = nullptr;
    float n = 0;
    bool sign = false;
    if (walk_keyword(kVolumes, v, &n)) {
        *m = n;
        return 1;
    }
    // Decibels need an explicit sign: "+6dB" multiplies by 10^0.3, about 1.995, while "6dB" is
    // refused.
    if (walk_number(v, "dB", &n, &sign) && sign) {
        *m *= static_cast<float>(std::pow(10.0, n * 0.05));
        return 1;
    }
    if (walk_number(v, "%", &n, &sign)) {
        // Anything below -100% would make the multiplier negative; -100% itself gives silence.
        if (n < -100) return 0;
        *m *= 1 + n / 100;
        if (version == 11) *message = "Percentage relative change of prosody volume is deprecated in SSML 1.1";
        return 1;
    }
    if (walk_number(v, "", &n, &sign)) {
        // A signed number shifts the volume on a scale of 100 and stops at 0, so "+20" turns 0.5
        // into 0.7. An unsigned one sets it: "80" gives 0.8.
        if (sign)
            *m = std::max(0.0f, *m + n / 100);
        else if (n >= 0)
            *m = n / 100;
        else
            return 0;
        if (version == 11) *message = "Single number as prosody volume is deprecated in SSML 1.1";
        return 1;
    }
    return 0;
}

// Follows the return convention of prosody_volume, but the meaning of a percentage depends on the
// version and the sign.
int prosody_rate(float* m, const char* v, int version, const char** message) {
    *message = nullptr;
    float n = 0;
    bool sign = false;
    if (walk_keyword(kRates, v, &n)) {
        *m = n;
        return 1;
    }
    if (walk_number(v, "%", &n, &sign)) {
        // Outside version 10 an unsigned percentage is absolute, so "80%" sets 0.8. In version 10
        // it is a relative change, and the same text multiplies by 1.8.
        if (!sign && version != 10) {
            *m = n / 100;
            return 1;
        }
        if (n < -100) return 0;
        *m *= 1 + n / 100;
        if (version == 11) *message = "Percentage relative change of prosody rate is deprecated in SSML 1.1";
        return 1;
    }
    if (walk_number(v, "", &n, &sign) && n >= 0) {
        *m = n;
        if (version == 11) *message = "Multiplier relative change of prosody rate is deprecated in SSML 1.1";
        return 1;
    }
    return 0;
}

// Accepts keywords and percentages, which are relative with or without a sign. Hertz and signed
// semitones are recognised just to give a more precise message than the generic one, and *m stays
// unchanged for them.
int prosody_pitch(float* m, const char* v, int version, const char** message) {
    *message = nullptr;
    float n = 0;
    bool sign = false;
    if (walk_keyword(kPitches, v, &n)) {
        *m = n;
        return 1;
    }
    if (walk_number(v, "%", &n, &sign)) {
        if (n < -100) return 0;
        *m *= 1 + n / 100;
        if (!sign && version != 10)
            *message = "Unsigned percentage relative change of prosody pitch is deprecated in SSML 1.1";
        return 1;
    }
    if (walk_number(v, "Hz", &n, &sign)) {
        *message = sign ? "Relative pitch change in Hertz is not supported"
                        : "Absolute pitch value in Hertz is not supported";
        return 0;
    }
    if (walk_number(v, "st", &n, &sign) && sign) {
        *message = "Relative pitch change in semitones is not supported";
        return 0;
    }
    return 0;
}

// Tries "interpret-as" first and falls back on "type" when that is absent or not recognised. A
// literal element gives a rule that is present but has no interpret-as; failure gives a default
// rule.
say_as_rule ssml_say_as_rule(const ssml_node* e) {
    say_as_rule r;
    if (e->kind == SSML_LITERAL) {
        r.present = true;
        return r;
    }
    const char* format = node_attr_get(e, "format");
    const char* detail = node_attr_get(e, "detail");
    if (const char* v = node_attr_get(e, "interpret-as"))
        if (walk_say_as_value(v, format, detail, &r)) return r;
    if (const char* v = node_attr_get(e, "type"))
        if (walk_say_as_value(v, format, detail, &r)) return r;
    return say_as_rule{};
}

// Validates a lexicon element and adds a reference to the document without fetching anything. Null
// means it was reported and not added.
ssml_lexicon_ref* ssml_lexicon_record(ssml_document* d, ssml_node* e) {
    const char* uri = node_attr_get(e, "uri");
    const char* id = node_attr_get(e, XML_NS "^id");
    if (!uri) {
        ssml_element_message(d, e, 5, "Missing attribute \"%s\" in element \"%s\"", "uri", e->name.c_str());
        return nullptr;
    }
    // Version 10 has no need of an id because walk_enter activates the lexicon directly; elsewhere
    // walk_lookup finds it by id.
    if (d->version != 10 && !id) {
        ssml_element_message(d, e, 5, "Missing attribute \"%s\" in element \"%s\"", "xml:id",
                             e->name.c_str());
        return nullptr;
    }
    const char* type = node_attr_get(e, "type");
    if (type && strcasecmp(type, "application/pls+xml")) {
        ssml_element_message(d, e, 3, "Unsupported lexicon type: \"%s\"", type);
        return nullptr;
    }
    auto* r = new ssml_lexicon_ref;
    r->uri = uri;
    r->id = id ? id : "";
    const char* lang = node_attr_inherited(e, XML_NS "^lang");
    r->language = lang ? lang : "";
    if (node_attr_get(e, "fetchtimeout")) {
        const float t = ssml_time_value(d, e, "fetchtimeout");
        // A negative time is ignored, leaving the reference's default timeout. Unparsable cache
        // limits below are ignored in the same way.
        if (t >= 0) r->timeout = t;
    }
    for (auto [name, field] : {std::pair{"maxage", &r->maxage}, std::pair{"maxstale", &r->maxstale}})
        if (const char* v = node_attr_get(e, name)) {
            int n = 0;
            if (ufw_parse_signed_int(v, strlen(v), &n)) *field = n;
        }
    // Copied because loading may happen at a later lookup, after the walk has freed this element,
    // and its messages still need a position.
    r->span = e->start_tag;
    r->line = e->line;
    d->lexicons.push_back(r);
    return r;
}

// Returns 0 only when the fetch was aborted. A failed fetch or parse also returns 1, so callers
// must test r->lexicon to learn whether there is one.
int ssml_lexicon_load(ssml_document* d, ssml_lexicon_ref* r) {
    // Several lookups can share a reference; one attempt avoids fetching it again and repeating
    // its messages.
    if (r->attempted) return 1;
    r->attempted = true;
    // Clears messages left from an earlier fetch, which would otherwise be copied below as if they
    // concerned this lexicon.
    message_list_free(d->fetch->messages);
    d->fetch->messages = nullptr;
    const int result = fetch_uri(d->fetch, r->uri.c_str(), r->timeout, r->maxage, r->maxstale);
    const int line = r->line < 0 ? 0 : r->line;
    if (result == FETCH_ABORTED) {
        tts_set_error(7);
        return 0;
    }
    if (result != FETCH_SUCCESS) {
        for (const input_message* m = fetch_messages(d->fetch); m; m = m->next)
            ssml_add_message(d, r->span.start, line, m->code, "Failed fetching lexicon file \"%s\": %s",
                             r->uri.c_str(), m->text.c_str());
        // Makes sure a failure is reported even when the fetcher gave no message of its own.
        if (!fetch_messages(d->fetch))
            ssml_add_message(d, r->span.start, line, 10, "Failed fetching lexicon file \"%s\"",
                             r->uri.c_str());
        return 1;
    }
    const tts_fetch_response* resp = fetch_response(d->fetch);
    input_message* messages = nullptr;
    r->lexicon = pls_parse(static_cast<const char*>(resp->data), resp->length, r->language.c_str(),
                           &messages, 0);
    for (const input_message* m = messages; m; m = m->next)
        ssml_add_message(d, r->span.start, line, m->code, "Warning in lexicon \"%s\" in line %d: %s",
                         r->uri.c_str(), m->line, m->text.c_str());
    message_list_free(messages);
    return 1;
}

// Returns 0 only on abort and 1 when the walk can go on, with or without the lexicon. Both failure
// paths remove "ref" so that nothing is popped for this element later.
int ssml_lexicon_activate(ssml_walk* w, ssml_node* e, ssml_lexicon_ref* r) {
    if (!ssml_lexicon_load(w->document, r)) {
        w->abort = true;
        node_attr_remove(e, "ref");
        return 0;
    }
    if (r->lexicon) {
        w->lexicons->active.push_back(r->lexicon);
        return 1;
    }
    ssml_element_message(w->document, e, 12, "Lexicon \"%s\" has failed to load",
                         r->id.empty() ? r->uri.c_str() : r->id.c_str());
    node_attr_remove(e, "ref");
    return 1;
}

// The first voice in the list is the starting one, or null if the list is empty. A document
// without a tree leaves the stack empty, so the first step reports the end.
ssml_walk* ssml_walk_new(ssml_document* d, const std::vector<tts_voice*>& voices,
                         ufw_array* queue) {
    auto* w = new ssml_walk;
    w->queue = queue;
    w->document = d;
    w->scope.document = d;
    w->scope.voices = voices;
    w->scope.current = voices.empty() ? nullptr : voices[0];
    // This entry belongs to no element, so leaving an element cannot remove it and there is always
    // a voice entry to return to.
    w->voice_stack.push_back({w->scope.current, nullptr, false});
    w->lexicons = lexicon_context_new(w->scope.current);
    w->builder = token_builder_new(queue, w->scope.current);
    float max_break = w->scope.current
                          ? ufw_featset_get_float_or(tts_voice_features(w->scope.current),
                                                     "eng_max_ssml_break_time", 120.0004f)
                          : 120.0004f;
    // The voice may lower the limit on breaks, but a negative or larger setting falls back to the
    // default.
    if (max_break < 0 || max_break > 120.0004f) max_break = 120.0004f;
    w->max_break = max_break;
    if (d->tree && d->tree->root) w->stack.push_back({d->tree->root, false});
    return w;
}

// Accepts null. The document and the voices are not released here.
void ssml_walk_free(ssml_walk* w) {
    if (!w) return;
    lexicon_context_free(w->lexicons);
    token_builder_free(w->builder);
    delete w;
}

// Advances by one node using an explicit stack instead of recursion, so the walk can pause between
// steps. For a sentence holding "hi", the first step enters it, the second handles the text and
// the third leaves it. Nodes are freed as they are finished, so a tree can be walked once.
int ssml_walk_step(ssml_walk* w) {
    if (w->stack.empty()) return 0;
    auto [node, visited] = w->stack.back();
    w->stack.pop_back();
    if (visited || node->kind == SSML_TEXT) {
        if (node->kind == SSML_TEXT)
            walk_text(w, node);
        else
            ssml_walk_leave(w, node);
        // Read after the node is handled, since lexicons may have inserted siblings, and before it
        // is freed.
        ssml_node* next = node->next;
        // Keeps the document from holding a pointer to the root freed on the next line.
        if (w->document->tree && node == w->document->tree->root) w->document->tree->root = nullptr;
        node_free(node);
        if (next) w->stack.push_back({next, false});
        return 1;
    }
    // Scheduled before entering, so it lies beneath the first child and the leave step comes after
    // all content.
    w->stack.push_back({node, true});
    const bool content = walk_enter(w, node);
    if (!w->abort) walk_language(w, node);
    // The first child is looked up this late because a substitution or the language check may have
    // changed the children.
    if (content && node->first_child) w->stack.push_back({node->first_child, false});
    return 1;
}

// Steps until the queue grows, the document ends or the walk aborts. Returns the number of items
// added, which can exceed one, 0 at the end with nothing left, or -1 on abort.
int ssml_walk_run(ssml_walk* w) {
    const int before = ufw_array_size(w->queue);
    while (ufw_array_size(w->queue) == before && !w->abort) {
        if (!ssml_walk_step(w)) {
            // Closing the last sentence can still add items, and the count below includes them.
            token_close_sentence(w->builder);
            break;
        }
    }
    if (w->abort) {
        // Cleared so that a later call isn't stopped by this abort.
        w->abort = false;
        return -1;
    }
    return ufw_array_size(w->queue) - before;
}
