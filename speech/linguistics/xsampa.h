// Phone alphabet conversion between the engine's phones and X-SAMPA, by language-supplied
// rewrite rules over bracketed phone text and a stress and tone table.
#pragma once

#include <cstddef>

#include "ufw_utterance.h"

extern "C" {

// A set is a NULL-terminated array of alternatives; a set whose single string is "*" or "+"
// repeats the set before it.
typedef const char* const* rewrite_set;

struct rewrite_rule {
    const rewrite_set* left;  // NULL ends a rule table
    const char* target;
    const rewrite_set* right;
    const char* replacement;
};

struct stress_info_entry {
    int stress;  // 0 ends the table
    int mark;    // 1 primary, 2 secondary
    int tone;    // tone flags, 0 for none
    int unused;
};

char* segment_to_xsampa(const ufw_item* segment);
// Writes the rewritten span into out, which holds size bytes (the result is cut to fit).
void rewrite_apply(const char* text, size_t start, size_t length, const rewrite_rule* rules,
                   char* out, size_t size);
void rewrite_apply_all(const char* text, const rewrite_rule* rules, char* out, size_t size);
ufw_value* xsampa_to_xtavri(const char* xsampa, const rewrite_rule* rules,
                            const char* const* allowed, const char* const* first_names,
                            const char* const* second_names, const stress_info_entry* stress);
const char* tone_mark_name(int flag);
int tone_mark_flag(const char* name);

}  // extern "C"
