// Positioned text (bytes with the input span each byte stands for) and the copy-on-write text
// builder that rewrites such a text from left to right.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct ptext_span_t {
    uint32_t start;
    uint32_t end;
};

struct positioned_text {
    char* text;  // NUL-terminated
    size_t length;
    size_t capacity;
    ptext_span_t* spans;  // one per byte
    uint32_t lowest;
    uint32_t highest;
};

positioned_text* ptext_new(uint32_t start, const char* bytes, size_t length);
positioned_text* ptext_new_spanned(const char* bytes, size_t length, ptext_span_t span);
positioned_text* ptext_copy(const positioned_text* t);
void ptext_free(positioned_text* t);
void ptext_clear(positioned_text* t);
void ptext_append(positioned_text* t, const char* bytes, size_t length, ptext_span_t span);
void ptext_append_code_point(positioned_text* t, int cp, ptext_span_t span);
void ptext_append_range(positioned_text* t, const positioned_text* other, size_t from,
                        size_t count);
ptext_span_t ptext_span(const positioned_text* t, size_t from, size_t count);

struct text_builder {
    const positioned_text* source;
    positioned_text* result;  // NULL until the first change
    size_t position;
    size_t last_step;
};

void tbuild_begin(text_builder* b, const positioned_text* source, positioned_text* result);
void tbuild_begin_source(text_builder* b, const positioned_text* source);
positioned_text* tbuild_finish(text_builder* b);
void tbuild_keep(text_builder* b, size_t n);
void tbuild_skip(text_builder* b, size_t n);
void tbuild_copy_range(text_builder* b, size_t from, size_t count);
void tbuild_emit(text_builder* b, const char* bytes, size_t length);
void tbuild_emit_string(text_builder* b, const char* text);
void tbuild_emit_spanned(text_builder* b, const char* bytes, size_t length,
                         const ptext_span_t* span);
void tbuild_emit_code_point(text_builder* b, int cp);

}  // extern "C"
