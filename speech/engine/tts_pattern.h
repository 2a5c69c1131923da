// Pattern rules: compiling, running under match limits, replacement templates and the capture
// helper of the add-on reader.
#pragma once

#include <pcre.h>

#include <vector>

#include "ptext.h"
#include "ufw_value.h"
#include "ufw_wave.h"
#include "ufw_support.h"

extern "C" {

// Limits every rule runs under, so that a rule from a user dictionary or a fetched file cannot
// make matching take unbounded time or stack.
enum { PATTERN_MATCH_LIMIT = 1000000, PATTERN_RECURSION_LIMIT = 5000 };

pcre* pattern_compile(const char* pattern);
int pattern_exec(const pcre* pattern, const pcre_extra* study, const char* subject, int length,
                 int offset, int options, int* vector, int vector_size);
char** pattern_captures(const pcre* pattern, const char* text, int n);
void pattern_captures_free(char** captures, int n);

typedef void (*pattern_error_fn)(void* user_data, const char* message);
// Appends the bytes of a group to the expansion (by default they are copied with their
// positions).
typedef void (*pattern_group_fn)(text_builder* out, const positioned_text* subject, int start,
                                 int length, void* user_data);
// Appends the expansion of a template for one match; the groups are read from the builder's
// source text, the subject the match was made in.
void pattern_expand(text_builder* out, const char* templ, const int* vector, int groups,
                    pattern_group_fn append, pattern_error_fn error, void* user_data);
// Told of every match: its start and length and the bytes the template made of it.
typedef void (*pattern_match_fn)(void* user_data, int start, int length, const char* replacement,
                                 size_t replacement_length);
// Every match of the pattern replaced by the template's expansion; NULL when nothing matched.
// The match function gets the span of each replacement in the result.
positioned_text* pattern_replace_all(const pcre* pattern, const pcre_extra* study,
                                     const char* templ, const positioned_text* subject,
                                     pattern_group_fn append, pattern_error_fn error,
                                     pattern_match_fn match, void* user_data);

}  // extern "C"

// A piece of a text split at a rule's matches: copied text (replaced 0) or the expansion of
// the template for a match (replaced 1). The caller frees the texts.
struct pattern_piece {
    positioned_text* text;
    int replaced;
};
// Empty when the pattern never matches. The match function gets the span of each match in the
// subject.
std::vector<pattern_piece> pattern_split(const pcre* pattern, const pcre_extra* study,
                                         const char* templ, const positioned_text* subject,
                                         pattern_group_fn append, pattern_error_fn error,
                                         pattern_match_fn match, void* user_data);

// Name maps: names to values, here the decoded sounds of a document's audio elements.
ufw_featset* name_map_new(void);
int name_map_has(const ufw_featset* map, const char* name);
ufw_wave* name_map_get_wave(const ufw_featset* map, const char* name);
// 1 when the name was present (its value replaced), 0 when it was added.
int name_map_put_wave(ufw_featset* map, const char* name, ufw_wave* wave);
int name_map_remove(ufw_featset* map, const char* name);
void name_map_clear(ufw_featset* map);
void name_map_free(ufw_featset* map);
