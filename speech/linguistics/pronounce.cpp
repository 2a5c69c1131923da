// Phone lists, syllabification and the letter-to-sound step.
#include "pronounce.h"

#include <cstdio>
#include <cstring>

#include "lexicon.h"
#include "ufw_support.h"

namespace {

// Finds a pronunciation for each word and turns it into syllables and segments. Pronunciations
// travel as lists of strings in which "-" separates syllables and a trailing digit marks stress.
// find_phones picks the source, syllabify adds missing boundaries to phones given on a token or
// word, and lettertosound_module feeds the cells in order to a SyllableBuilder, which moves the
// marks from phone names to syllable features. The stress operations edit such lists in place.
const char* cell_text(const ufw_value* cell) {
    return ufw_value_string(ufw_list_first(cell));
}
bool is_boundary(const ufw_value* cell) {
    return !strcmp(cell_text(cell), "-");
}

// Takes ownership of text. The old string is released here, so text must be a separate buffer and
// not point into it. The cell itself stays, which keeps pointers into the list usable.
void set_cell_text(ufw_value* cell, char* text) {
    ufw_value* old = ufw_list_first(cell);
    ufw_value* fresh = ufw_value_ref(ufw_value_new_string_owned(text));
    ufw_pair_set_first(cell, fresh);
    ufw_value_release(old);
}

// Gives the caller a list of its own: syllabify edits in place and lettertosound_module releases
// what it gets, neither of which may touch a list held by a token or lexicon.
ufw_value* copy_strings(const ufw_value* list) {
    ufw_value* out = nullptr;
    for (const ufw_value* l = list; l; l = ufw_list_rest(l))
        out = ufw_pair_new(ufw_value_new_string(ufw_value_string(ufw_list_first(l))), out);
    return ufw_list_reverse(out);
}

bool has_boundary(const ufw_value* list) {
    for (const ufw_value* l = list; l; l = ufw_list_rest(l))
        if (is_boundary(l)) return true;
    return false;
}

// Builds the syllables of one word. The open syllable is held twice, as an item in Syllable and as
// its counterpart under the word in SylStructure, and both are set and cleared together. Use a
// fresh builder per word, because counter, the phone's position in its syllable counted from 1, is
// otherwise reset only by "-".
struct SyllableBuilder {
    ufw_relation* syllables;
    ufw_relation* segments;
    ufw_item* word;  // in SylStructure
    ufw_item* open = nullptr;
    ufw_item* open_syl = nullptr;
    int stress = 0, glottal = 0, counter = 0;

    void open_syllable() {
        open_syl = ufw_relation_add_item(syllables, nullptr);
        open = ufw_item_add_daughter(word, open_syl);
        stress = glottal = 0;
    }
    void close() {
        if (!open) return;
        // A syllable that received no segment is removed from both relations, so a leading or
        // doubled "-" leaves nothing behind.
        if (ufw_item_first_daughter(open)) {
            ufw_item_put_int(open, "glottal_stop_pos", glottal);
            ufw_item_put_int(open, "stress", stress);
        } else {
            ufw_item_delete(open_syl);
            ufw_item_delete(open);
        }
        open = open_syl = nullptr;
        glottal = 0;
    }
    void add(const char* phone, bool last) {
        if (!open) open_syllable();
        if (!strcmp(phone, "-")) {
            counter = 0;
            close();
            return;
        }
        ++counter;
        ufw_item* seg = ufw_relation_add_item(segments, nullptr);
        char* name = ufw_strdup(phone);
        size_t n = strlen(name);
        // Marks are peeled off from the end: "e1?" as the second phone gives the name "e", glottal
        // 2 and stress 1. A later mark of the same kind in the syllable replaces the earlier one.
        while (n > 0 && strchr("0123?", name[n - 1])) {
            char c = name[--n];
            name[n] = 0;
            if (c == '?')
                glottal = counter;
            else
                stress = c - '0';
        }
        ufw_item_put_string(seg, "name", name);
        ufw_free(name);
        ufw_item_add_daughter(open, seg);
        if (last) close();
    }
};

// Phones on the token take precedence over phones on the word.
ufw_value* token_or_word_phones(ufw_item* word) {
    ufw_item* token = ufw_item_parent(ufw_item_as(word, "Token"));
    ufw_value* v = token ? ufw_item_feature(token, "phones") : nullptr;
    if (!v) v = ufw_item_feature(word, "phones");
    return v;
}

// Tries the sources in a fixed order, each one only while no list has been found: X-SAMPA, given
// phones, user lexicon, voice lexicon, then the wordtosegments_func hook. The result may be null,
// and the caller releases it.
ufw_value* find_phones(ufw_utterance* u, ufw_item* word) {
    ufw_featset* f = u->features;
    ufw_item* token = ufw_item_parent(ufw_item_as(word, "Token"));
    ufw_value* xs = token ? ufw_item_feature(token, "xsampa") : nullptr;
    ufw_value* hook = ufw_featset_lookup(f, "xsampa_to_xtavri_func");
    // With both the text and a converter present, the converter's answer is final, even if it is
    // null.
    if (xs && hook) return ufw_value_xsampafunc(hook)(ufw_value_string(xs));
    ufw_value* p = nullptr;
    ufw_value* given = token_or_word_phones(word);
    if (given) {
        p = ufw_value_is_pair(given) ? copy_strings(given)
                                     : phone_list_from_text(ufw_value_string(given));
        // A single "-" is enough to keep the given syllable division as it is; syllabification
        // runs only when there is none.
        if (p && !has_boundary(p)) {
            ufw_value* sb = ufw_featset_lookup(f, "syl_boundaries_func");
            if (sb)
                p = ufw_value_phonefunc(sb)(p);
            else
                p = syllabify_default(ufw_value_phoneset(ufw_featset_lookup(f, "phoneset")), p);
        }
    }
    const char* name = ufw_featset_get_string_or(ufw_item_features(word), "name", "");
    ufw_value* user = ufw_featset_lookup(f, "user_lexicon");
    if (!p && user) {
        // No part of speech is passed, so only entries whose key starts with '0' can match. Their
        // phones are used as written, without syllabify, so the entry has to carry its own "-"
        // marks.
        ufw_value* entry = user_lexicon_lookup(user, name, nullptr);
        if (entry) p = copy_strings(ufw_list_rest(entry));
    }
    ufw_value* vox = ufw_featset_lookup(f, "vox_lexicon");
    if (!p && vox) p = lexicon_lookup(ufw_value_lexicon(vox), name, nullptr);
    ufw_value* w2s = ufw_featset_lookup(f, "wordtosegments_func");
    if (!p && w2s) p = ufw_value_itemfunc(w2s)(word);
    return p;
}

}  // namespace

extern "C" {

// Spaces and bars separate phones, while "-" both ends a phone and becomes an element: "h|e1-l ou"
// gives h, e1, -, l, ou. Null or empty text gives a null list.
ufw_value* phone_list_from_text(const char* text) {
    ufw_value* list = nullptr;
    const char* p = text ? text : "";
    while (*p) {
        if (*p == ' ' || *p == '|') {
            ++p;
        } else if (*p == '-') {
            list = ufw_pair_new(ufw_value_new_string("-"), list);
            ++p;
        } else {
            size_t n = strcspn(p, " |-");
            list = ufw_pair_new(ufw_value_new_string_owned(ufw_strndup(p, n)), list);
            p += n;
        }
    }
    return ufw_list_reverse(list);
}

ufw_value* user_lexicon_lookup(const ufw_value* lexicon, const char* word, const char* pos) {
    // The key is the first character of the part of speech, or '0' without one, followed by the
    // word: "read" with "vb" looks for "vread", and without it for "0read". The returned entry
    // still belongs to the lexicon.
    char* key = ufw_strprintf("%c%s", pos && *pos ? pos[0] : '0', word);
    ufw_value* found = nullptr;
    for (const ufw_value* l = lexicon; l && !found; l = ufw_list_rest(l)) {
        ufw_value* entry = ufw_list_first(l);
        if (entry && ufw_value_is_pair(entry) &&
            !strcmp(ufw_value_string(ufw_list_first(entry)), key))
            found = entry;
    }
    ufw_free(key);
    return found;
}

// The search includes the starting cell and stops at the next "-", so a cell that is itself a
// boundary gives 0.
int vowel_ahead(const phoneset* set, const ufw_value* cell) {
    for (const ufw_value* l = cell; l && !is_boundary(l); l = ufw_list_rest(l))
        if (phone_is_syllabic(set, ufw_list_first(l))) return 1;
    return 0;
}

void insert_syllable_break(ufw_value* cell) {
    ufw_value* rest = ufw_list_rest(cell);
    cell->body.rest = ufw_pair_new(ufw_value_new_string("-"), rest);
}

// Decides for each neighbouring pair n, m whether a break belongs between them. Breaks are
// inserted only after an existing cell, so the head of the list stays the same. The variable seen
// records whether the current syllable already has a syllabic phone.
ufw_value* syllabify(const phoneset* set, ufw_value* list, syllable_predicate predicate) {
    bool seen = false;
    for (ufw_value* n = list; n && ufw_list_rest(n);) {
        ufw_value* m = ufw_list_rest(n);
        ufw_value* en = ufw_list_first(n);
        ufw_value* em = ufw_list_first(m);
        if (is_boundary(n))
            seen = false;
        else if (phone_is_syllabic(set, en))
            seen = true;
        bool boundary = false;
        // Silence gets a break before it whatever surrounds it. Otherwise both sides must have a
        // syllabic phone, so that no break leaves a syllable without one.
        if (phone_is_silence(set, em)) {
            boundary = true;
        } else if (vowel_ahead(set, m) && seen) {
            if (phone_is_syllabic(set, em))
                boundary = true;
            else if (!ufw_list_rest(m))
                boundary = false;
            else if (predicate)
                boundary = predicate(set, en) != 0;
            else {
                int a = phone_sonority(set, en), b = phone_sonority(set, em);
                int c = phone_sonority(set, ufw_list_first(ufw_list_rest(m)));
                // Breaks where sonority does not fall over three phones. With values 5, 1, 3, 5
                // and syllabic outer phones, the first pair fails as 5 > 1, and the second passes
                // as 1 <= 3 <= 5, giving 5 1 - 3 5.
                boundary = a <= b && b <= c;
            }
        }
        if (boundary) {
            insert_syllable_break(n);
            seen = false;
            // The new "-" now follows n, so two steps lead to the old m, which starts the next
            // syllable.
            n = ufw_list_rest(ufw_list_rest(n));
        } else {
            n = m;
        }
    }
    return list;
}

ufw_value* syllabify_default(const phoneset* set, ufw_value* list) {
    return syllabify(set, list, nullptr);
}

ufw_utterance* lettertosound_module(ufw_utterance* u) {
    ufw_relation* sylstructure = ufw_utterance_add_relation(u, "SylStructure");
    ufw_relation* syllables = ufw_utterance_add_relation(u, "Syllable");
    ufw_relation* segments = ufw_utterance_add_relation(u, "Segment");
    for (ufw_item* w = ufw_relation_first(ufw_utterance_relation(u, "Word")); w; w = w->next) {
        // The word item itself is added to SylStructure, which is how later steps get from a word
        // to its syllables. A word without phones stays there with no daughters.
        ufw_item* s = ufw_relation_add_item(sylstructure, w);
        ufw_value* p = find_phones(u, w);
        SyllableBuilder b{syllables, segments, s};
        for (ufw_value* l = p; l; l = ufw_list_rest(l))
            b.add(cell_text(l), ufw_list_rest(l) == nullptr);
        b.close();
        ufw_value_release(p);
    }
    return u;
}

// ---------------------------------------------------------------- stress operations

static char* stripped_copy(const char* s) {
    char name[9];
    ufw_str_copy_n(name, s, 8);
    size_t n = strlen(name);
    if (n > 0 && strchr("0123", name[n - 1])) name[n - 1] = 0;
    return ufw_strdup(name);
}

void phone_strip_stress(ufw_value* cell) {
    set_cell_text(cell, stripped_copy(cell_text(cell)));
}

// The end cell is excluded; a null end means up to the end of the list.
void phone_strip_stress_range(ufw_value* from, const ufw_value* to) {
    for (ufw_value* l = from; l && l != to; l = ufw_list_rest(l)) phone_strip_stress(l);
}

void phone_strip_stress_all(ufw_value* list) {
    phone_strip_stress_range(list, nullptr);
}

// The digit is appended without removing an earlier one: "ae" with 1 becomes "ae1", but "ae1" with
// 2 becomes "ae12". Strip first to change a stress.
void phone_add_stress(ufw_value* cell, int n) {
    if (n <= 0) return;
    char buf[32];
    snprintf(buf, sizeof buf, "%.8s%d", cell_text(cell), n);
    buf[7] = 0;  // the result is cut to 7 characters
    set_cell_text(cell, ufw_strdup(buf));
}

// Returns the character, '1' and not 1. A trailing '0' counts as no stress here, although
// phone_strip_stress removes it.
char phone_stress_digit(const ufw_value* cell) {
    const char* s = cell_text(cell);
    size_t n = strlen(s);
    return n > 0 && strchr("123", s[n - 1]) ? s[n - 1] : 0;
}

// For a1 - b2 - c the result is a1 - b - c: the first stressed phone keeps its digit whatever its
// level, and later ones lose theirs.
void phone_keep_first_stress_range(ufw_value* from, const ufw_value* to) {
    bool seen = false;
    for (ufw_value* l = from; l && l != to; l = ufw_list_rest(l)) {
        if (!phone_stress_digit(l)) continue;
        if (seen) phone_strip_stress(l);
        seen = true;
    }
}

void phone_keep_first_stress(ufw_value* list) {
    phone_keep_first_stress_range(list, nullptr);
}

ufw_value* phone_find_stress(ufw_value* list, const char* digit) {
    // The first test matters for an empty digit string, whose terminator would otherwise equal the
    // 0 of an unstressed cell.
    for (ufw_value* l = list; l; l = ufw_list_rest(l))
        if (phone_stress_digit(l) && phone_stress_digit(l) == digit[0]) return l;
    return nullptr;
}

int phone_has_stress(const ufw_value* list) {
    for (const ufw_value* l = list; l; l = ufw_list_rest(l))
        if (phone_stress_digit(l)) return 1;
    return 0;
}

// Counts runs of phones and not boundaries, so a leading, trailing or doubled "-" adds nothing: a
// - - b is 2.
int phone_syllable_count(const ufw_value* list) {
    int count = 0;
    bool open = false;
    for (const ufw_value* l = list; l; l = ufw_list_rest(l)) {
        if (is_boundary(l))
            open = false;
        else if (!open)
            open = true, ++count;
    }
    return count;
}

// Syllable k counts from 0 and advances at each "-", even where no phone lies between two of them.
// Each phone in it whose "vc" feature is "+" gets the digit, and n of 0 or less changes nothing.
void syllable_add_stress(const phoneset* set, ufw_value* list, int n, int k) {
    int syl = 0;
    for (ufw_value* l = list; l; l = ufw_list_rest(l)) {
        if (is_boundary(l)) {
            ++syl;
            continue;
        }
        if (syl == k && !strcmp(phone_feature(set, ufw_list_first(l), "vc"), "+"))
            phone_add_stress(l, n);
    }
}

// The function pointer is stored as an untyped pointer under its own kind, and ufw_value_phonefunc
// must ask for the same kind before casting it back. This relies on a platform where function and
// data pointers convert both ways.
ufw_value* ufw_value_new_phonefunc(phonefunc f) {
    return ufw_value_new_user(UFW_KIND_PHONEFUNC, reinterpret_cast<void*>(f));
}
phonefunc ufw_value_phonefunc(const ufw_value* v) {
    return reinterpret_cast<phonefunc>(ufw_value_of_kind(v, UFW_KIND_PHONEFUNC));
}
ufw_value* ufw_value_new_xsampafunc(xsampafunc f) {
    return ufw_value_new_user(UFW_KIND_XSAMPAFUNC, reinterpret_cast<void*>(f));
}
xsampafunc ufw_value_xsampafunc(const ufw_value* v) {
    return reinterpret_cast<xsampafunc>(ufw_value_of_kind(v, UFW_KIND_XSAMPAFUNC));
}

}  // extern "C"
