// Phone lookup, phone features of phone-list elements, and sonority classes.
#include "phoneset.h"

#include <cstdlib>
#include <cstring>

#include "ufw_support.h"

extern "C" {

// Answers questions about a phone by turning its name and a feature's name into indexes and
// reading the value they select. phone_feature adapts this to elements of a phone list, stripping
// stress marks first, and the syllabic, sonority and class tests build on it. The set itself is
// read from the utterance's features.
phoneset* phoneset_record_new(void) {
    return static_cast<phoneset*>(ufw_calloc(1, sizeof(phoneset)));
}

int phoneset_phone_index(const phoneset* set, const char* name) {
    if (!set || !name) return -1;
    // The binary search relies on the names being in strcmp order; an unsorted set is scanned from
    // the start.
    if (set->sorted) {
        int lo = 0, hi = set->num_phones - 1;
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            int c = strcmp(name, set->phone_names[mid]);
            if (c == 0) return mid;
            if (c < 0)
                hi = mid - 1;
            else
                lo = mid + 1;
        }
        return -1;
    }
    for (int i = 0; i < set->num_phones; ++i)
        if (!strcmp(set->phone_names[i], name)) return i;
    return -1;
}

int phoneset_feature_index(const phoneset* set, const char* feature) {
    // The name table ends with a null pointer; a null set gives -1.
    for (int i = 0; set && set->feature_names[i]; ++i)
        if (!strcmp(set->feature_names[i], feature)) return i;
    return -1;
}

ufw_value* phoneset_feature_value(const phoneset* set, const char* phone, const char* feature) {
    int p = phoneset_phone_index(set, phone), f = phoneset_feature_index(set, feature);
    // An unknown phone or feature gives a constant value instead of null, so callers can compare
    // its string directly.
    if (p < 0 || f < 0) return ufw_const_string(0);
    // Rows hold small indexes into a table of values shared by all phones.
    return set->feature_values[set->feature_rows[p][f]];
}

const char* phoneset_feature(const phoneset* set, const char* phone, const char* feature) {
    return ufw_value_string(phoneset_feature_value(set, phone, feature));
}

const char* phone_feature(const phoneset* set, const ufw_value* element, const char* feature) {
    if (!element) return "";
    const char* s = ufw_value_string(element);
    // A "-" element is treated as no phone and has an empty value for every feature.
    if (!strcmp(s, "-")) return "";
    char name[9];
    // At most eight characters are kept, which with the terminator fills name.
    ufw_str_copy_n(name, s, 8);
    // Trailing stress digits and question marks are removed so the name matches the phone table:
    // "ah1" becomes "ah".
    size_t n = strlen(name);
    while (n > 0 && strchr("1230?", name[n - 1])) name[--n] = 0;
    return phoneset_feature(set, name, feature);
}

int phone_is_syllabic(const phoneset* set, const ufw_value* element) {
    if (!element) return 0;
    if (!strcmp(phone_feature(set, element, "vc"), "+")) return 1;
    const char* s = ufw_value_string(element);
    // Names starting with lx, mx or nx count as syllabic even when vc is not "+".
    return (s[0] == 'l' || s[0] == 'm' || s[0] == 'n') && s[1] == 'x';
}

int phone_is_silence(const phoneset* set, const ufw_value* element) {
    if (!element || !set->silence) return 0;
    return !strcmp(ufw_value_string(element), set->silence);
}

// Ranks from 5 for syllabic phones and silence down to 1 for the least sonorous. Silence and
// syllabic phones must be settled first, since the later tests look at consonant features.
int phone_sonority(const phoneset* set, const ufw_value* element) {
    if (phone_is_syllabic(set, element) || phone_is_silence(set, element)) return 5;
    const char* ctype = phone_feature(set, element, "ctype");
    // An empty ctype is tested on its own because strchr would also find the terminator.
    if (!*ctype || strchr("grl", ctype[0])) return 4;
    if (!strcmp(ctype, "n")) return 3;
    // Among types f, a and p voicing decides: a voiced stop ranks 2 and an unvoiced one 1.
    if (!strcmp(phone_feature(set, element, "cvox"), "+") && strchr("fap", ctype[0])) return 2;
    return 1;
}

const phoneset* utt_phoneset(const ufw_item* item) {
    ufw_utterance* u = ufw_item_utterance(item);
    // An item outside any utterance has no phone set to offer, and the process ends.
    if (!u) exit(-1);
    return ufw_value_phoneset(ufw_featset_lookup(u->features, "phoneset"));
}

// A null or "-" element has an empty value, so the class tests below answer 0 for it.
static int feature_is(const phoneset* set, const ufw_value* e, const char* f, const char* v) {
    return !strcmp(phone_feature(set, e, f), v);
}
// Here ctype must be exactly "r", while phone_sonority puts g, r and l in one rank.
int phone_is_liquid(const phoneset* s, const ufw_value* e) {
    return feature_is(s, e, "ctype", "r");
}
int phone_is_stop(const phoneset* s, const ufw_value* e) {
    return feature_is(s, e, "ctype", "p");
}
int phone_is_fricative(const phoneset* s, const ufw_value* e) {
    return feature_is(s, e, "ctype", "f");
}
int phone_is_nasal(const phoneset* s, const ufw_value* e) {
    return feature_is(s, e, "ctype", "n");
}
int phone_is_glide(const phoneset* s, const ufw_value* e) {
    return feature_is(s, e, "ctype", "g");
}
int phone_is_short_vowel(const phoneset* s, const ufw_value* e) {
    return feature_is(s, e, "vlng", "n");
}
int phone_is_long_vowel(const phoneset* s, const ufw_value* e) {
    return feature_is(s, e, "vlng", "l");
}
// Looks at vc alone, so unlike phone_is_syllabic it makes no exception for names such as "lx".
int phone_is_vowel(const phoneset* s, const ufw_value* e) {
    return feature_is(s, e, "vc", "+");
}

ufw_value* ufw_value_new_phoneset(const phoneset* set) {
    return ufw_value_new_user(UFW_KIND_PHONESET, const_cast<phoneset*>(set));
}
const phoneset* ufw_value_phoneset(const ufw_value* v) {
    return static_cast<const phoneset*>(ufw_value_of_kind(v, UFW_KIND_PHONESET));
}

}  // extern "C"
