// Pattern rules: compiling, running under match limits, replacement templates and the capture
// helper of the add-on reader.
#pragma once

#include <pcre.h>

#include "ptext.h"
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
// Appends the expansion of a template for one match (groups copied with their positions).
void pattern_expand(text_builder* out, const char* templ, const positioned_text* subject,
                    const int* vector, int groups, pattern_error_fn error, void* user_data);
// Every match of the pattern replaced by the template's expansion; NULL when nothing matched.
positioned_text* pattern_replace_all(const pcre* pattern, const pcre_extra* study,
                                     const char* templ, const positioned_text* subject,
                                     pattern_error_fn error, void* user_data);

}  // extern "C"
