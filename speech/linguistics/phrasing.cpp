// Text analysis, phrasing, pause insertion and intonation.
#include "phrasing.h"

#include <cstring>

#include "cart.h"
#include "ufw_path.h"
#include "ufw_support.h"

namespace {

// Turns Token items into Word items, groups the words into phrases, then rebuilds those phrases
// with pauses and gives their last syllables an end tone. The steps share no variables: they talk
// through the utterance's relations and features, so their order matters. Text analysis must fill
// Word before phrasing collects words. Pause insertion needs the segments and syllables built by
// the letter-to-sound step, and intonation reads the phrases that pause insertion rebuilt. Break
// decisions come from token_break_level, with cart_phrase_break as an optional refinement.
bool ends_with_tone_mark(const char* name, const char* mark) {
    size_t n = strlen(name);
    // More than two characters are required, so the cut in apply_tone_suffix leaves at least one;
    // a token that is just "?^" keeps its name.
    return n > 2 && !strcmp(name + n - 2, mark);
}

// Splits "?^" and "?_" tone requests off a token's name.
void apply_tone_suffix(ufw_item* token, const char* name) {
    // For "really?^" the token ends up with endtone "H", punc "?" and name "really". The "?" later
    // makes token_break_level answer "BB", and intonation_module picks up the "H".
    const char* tone = ends_with_tone_mark(name, "?^")   ? "H"
                       : ends_with_tone_mark(name, "?_") ? "L"
                                                         : nullptr;
    if (!tone) return;
    char* cut = ufw_strndup(name, strlen(name) - 2);
    ufw_item_put_string(token, "endtone", tone);
    ufw_item_put_string(token, "punc", "?");
    ufw_item_put_string(token, "name", cut);
    ufw_free(cut);
}

// Returns a new list that the caller releases, or null for a token without a usable name, which
// then gets no words. List elements are strings or pairs of a name and a feature set, the two
// shapes add_word accepts.
ufw_value* words_of_token(ufw_utterance* u, ufw_item* token) {
    ufw_value* name_v = ufw_item_feature(token, "name");
    // A token with its own pronunciation becomes exactly one word, even with an empty name, and
    // skips the tone suffix and both hooks.
    if (ufw_item_has_feature(token, "phones") || ufw_item_has_feature(token, "xsampa"))
        return ufw_pair_new(ufw_value_new_string(name_v ? ufw_value_string(name_v) : ""), nullptr);
    if (!name_v || !*ufw_value_string(name_v)) return nullptr;
    apply_tone_suffix(token, ufw_value_string(name_v));
    ufw_value* hook = ufw_featset_lookup(u->features, "tokentowords_func");
    // The name is read again from the token here because apply_tone_suffix may just have shortened
    // it.
    ufw_value* words =
        hook ? ufw_value_itemfunc(hook)(token)
             : ufw_pair_new(ufw_value_new_string(ufw_item_get_string(token, "name")), nullptr);
    ufw_value* make = ufw_featset_lookup(u->features, "makewordwithfeats_func");
    if (words && make) {
        ufw_valfunc f = ufw_value_valfunc(make);
        for (ufw_value* l = words; l; l = ufw_list_rest(l)) {
            ufw_value* e = ufw_list_first(l);
            ufw_value* r = f(e);
            if (r == e) continue;  // returned unchanged: it stays where it is
            // An atom gains a reference before it goes into the cell, while a pair is stored
            // directly since pairs carry no count. The old element is released only after the cell
            // has stopped pointing at it.
            l->head.first = r && !ufw_value_is_pair(r) ? ufw_value_ref(r) : r;
            ufw_value_release(e);
        }
    }
    return words;
}

// The same item is made a daughter of the token and then put in Word, which lets later steps cross
// between the two with ufw_item_as.
void add_word(ufw_relation* words, ufw_item* token, ufw_value* element) {
    ufw_item* daughter = ufw_item_add_daughter(token, nullptr);
    if (element && ufw_value_is_pair(element)) {
        ufw_item_put_string(daughter, "name", ufw_value_string(ufw_list_first(element)));
        ufw_featset* extra = ufw_value_features(ufw_list_rest(element));
        ufw_featset_copy_into(extra, ufw_item_features(daughter));
    } else {
        ufw_item_put_string(daughter, "name", ufw_value_string(element));
    }
    ufw_relation_add_item(words, daughter);
}

// The token's last word daughter, as seen in the Word relation.
ufw_item* last_word_of(ufw_item* token) {
    return ufw_item_as(ufw_item_last_daughter(token), "Word");
}

}  // namespace

extern "C" {

ufw_utterance* text_analysis_module(ufw_utterance* u) {
    ufw_relation* words = ufw_utterance_add_relation(u, "Word");
    for (ufw_item* t = ufw_relation_first(ufw_utterance_relation(u, "Token")); t; t = t->next) {
        ufw_value* list = words_of_token(u, t);
        for (ufw_value* l = list; l; l = ufw_list_rest(l)) add_word(words, t, ufw_list_first(l));
        ufw_value_release(list);
    }
    return u;
}

// Tests run from strongest claim to weakest: an explicit spelling break, then punctuation, then a
// blank line before the next token. Null means that the token itself asks for no break.
const char* token_break_level(ufw_item* token) {
    if (ufw_path_int(token, "spelling_break") == 1) return "SB";
    ufw_value* punc = ufw_item_feature(token, "punc");
    const char* p = punc ? ufw_value_string(punc) : "";
    if (*p) {
        // Only the last character counts: "?!" gives "BB" and ")," gives "B", but ".)" matches
        // neither set and falls through to the white space test.
        char last = p[strlen(p) - 1];
        if (strchr(".?!", last)) return "BB";
        if (strchr(",;:", last)) return "B";
    }
    ufw_value* ws = ufw_path_value(token, "n.whitespace");
    if (ufw_value_kind(ws) == UFW_KIND_STRING) {
        const char* nl = strchr(ufw_value_string(ws), '\n');
        // Two newlines are needed, though other characters may stand between them: "\n  \n" is a
        // break and a single "\n" is not.
        if (nl && strchr(nl + 1, '\n')) return "BB";
    }
    return nullptr;
}

// A phrase is opened only when a word arrives, so wordless tokens create no empty phrases. It
// starts as "BB", the name it keeps if the text runs out before a break is found.
ufw_utterance* phrasing_module(ufw_utterance* u) {
    ufw_relation* phrases = ufw_utterance_add_relation(u, "Phrase");
    ufw_item* open = nullptr;
    for (ufw_item* t = ufw_relation_first(ufw_utterance_relation(u, "Token")); t; t = t->next) {
        for (ufw_item* d = ufw_item_first_daughter(t); d; d = d->next) {
            if (!open) {
                open = ufw_relation_add_item(phrases, nullptr);
                ufw_item_put_string(open, "name", "BB");
            }
            ufw_item_add_daughter(open, ufw_item_as(d, "Word"));
        }
        // A wordless token is passed over only while no phrase is open; otherwise its punctuation
        // can still close the current one.
        if (!open) continue;
        const char* level = token_break_level(t);
        if (level) {
            ufw_item_put_string(open, "name", level);
            open = nullptr;
        } else if (ufw_item_has_feature(t, "silence") || ufw_item_has_feature(t, "wave")) {
            open = nullptr;
        }
    }
    return u;
}

const char* cart_phrase_break(ufw_item* token) {
    const char* level = token_break_level(token);
    if (level) return level;
    ufw_utterance* u = ufw_item_utterance(token);
    ufw_value* tree = ufw_featset_lookup(u->features, "phrasing_cart");
    if (!tree) return nullptr;
    // The tree is consulted only when the token gives no level, and it judges the token's last
    // word; any nonzero leaf means "B".
    ufw_value* leaf = cart_evaluate(last_word_of(token), ufw_value_cart(tree));
    return ufw_value_to_int(leaf) != 0 ? "B" : nullptr;
}

// Walks back from the last word to the first one that has a segment, and puts one pause after that
// segment. Words without phones are skipped, and a phrase with no segments gets no pause.
void insert_phrase_final_pause(ufw_item* phrase, const char* silence) {
    for (ufw_item* w = ufw_item_last_daughter(phrase); w; w = w->prev) {
        ufw_item* seg = ufw_path_item(w, "R:SylStructure.daughtern.daughtern.R:Segment");
        if (!seg) continue;
        ufw_item* pause = ufw_item_append(seg, nullptr);
        ufw_item_put_string(pause, "name", silence);
        return;
    }
}

ufw_utterance* pause_insertion_module(ufw_utterance* u) {
    // The old phrases stay readable as "PhrPun" while their replacements are built under the name
    // that intonation_module looks up.
    ufw_relation* old = ufw_utterance_rename_relation(u, "Phrase", "PhrPun");
    ufw_relation* phrases = ufw_utterance_add_relation(u, "Phrase");
    const char* (*breaker)(ufw_item*) = nullptr;
    if (ufw_featset_has(u->features, "phrasing_model") &&
        ufw_featset_get_int(u->features, "phrasing_model") == 1)
        breaker = cart_phrase_break;
    const char* silence = ufw_featset_get_string(u->features, "silence");
    ufw_relation* segments = ufw_utterance_relation(u, "Segment");
    ufw_item* first = ufw_relation_first(segments);
    // The leading silence goes before the first segment, or becomes the sole segment when there
    // are none yet.
    ufw_item* lead =
        first ? ufw_item_prepend(first, nullptr) : ufw_relation_add_item(segments, nullptr);
    ufw_item_put_string(lead, "name", silence);
    for (ufw_item* p = ufw_relation_first(old); p; p = p->next) {
        const char* pname = ufw_featset_get_string_or(ufw_item_features(p), "name", "BB");
        ufw_item* q = ufw_relation_add_item(phrases, nullptr);
        ufw_item_put_string(q, "name", pname);
        for (ufw_item* w = ufw_item_first_daughter(p); w; w = w->next) {
            ufw_item* token = ufw_item_parent(ufw_item_as(w, "Token"));
            ufw_item_add_daughter(q, w);
            bool last_of_token = token && ufw_item_equal(ufw_item_last_daughter(token), w);
            // Breaks fall only after a token's last word, never inside a token. The old phrase's
            // last word is left out because splitting there would start a phrase with no words;
            // its pause comes after the loop.
            if (!breaker || !w->next || !last_of_token) continue;
            const char* level = breaker(token);
            if (!level) continue;
            // If a "BB" phrase holds a, b and c and the breaker returns "B" after b, the result is
            // "B" with a and b, then "BB" with c, each part getting its own final pause.
            ufw_item_put_string(q, "name", level);
            insert_phrase_final_pause(q, silence);
            q = ufw_relation_add_item(phrases, nullptr);
            ufw_item_put_string(q, "name", pname);
        }
        insert_phrase_final_pause(q, silence);
    }
    return u;
}

ufw_utterance* intonation_module(ufw_utterance* u) {
    ufw_value* hook = ufw_featset_lookup(u->features, "phrasesylendtone_func");
    for (ufw_item* p = ufw_relation_first(ufw_utterance_relation(u, "Phrase")); p; p = p->next) {
        // The tone belongs on the last syllable of the phrase's last word; if that word has no
        // syllable, the phrase gets no tone.
        ufw_item* syl = ufw_path_item(p, "daughtern.R:SylStructure.daughtern");
        if (!syl) continue;
        ufw_value* tone = ufw_path_value(p, "daughtern.R:Token.parent.endtone");
        const char* t = ufw_value_kind(tone) == UFW_KIND_STRING ? ufw_value_string(tone) : "";
        ufw_value* chosen = nullptr;
        // A tone requested in the text beats the hook, and "L" is the fallback when neither
        // supplies one.
        if (!strcmp(t, "H") || !strcmp(t, "L")) {
            chosen = ufw_value_new_string(t);
        } else if (hook) {
            chosen = ufw_value_itemfunc(hook)(p);
        }
        if (!chosen) chosen = ufw_value_new_string("L");
        ufw_item_put_value(syl, "endtone", chosen);
    }
    return u;
}

}  // extern "C"
