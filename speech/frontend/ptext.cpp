// Positioned text and the text builder.
#include "ptext.h"

#include <algorithm>
#include <cstring>

#include "ufw_support.h"

namespace {

// Makes room for n bytes and their spans. Doubling the need keeps a run of small appends from
// reallocating each time, and text gets one byte more for the terminator: n = 5 gives 11 text
// bytes and 10 spans.
void ptext_grow_for(positioned_text* t, size_t n) {
    if (n <= t->capacity) return;
    const size_t cap = n * 2;
    t->text = static_cast<char*>(ufw_realloc_array(t->text, cap + 1, 1));
    t->spans = static_cast<ptext_span_t*>(ufw_realloc_array(t->spans, cap, sizeof(ptext_span_t)));
    t->capacity = cap;
}

void ptext_widen(positioned_text* t, ptext_span_t s) {
    t->lowest = std::min(t->lowest, s.start);
    t->highest = std::max(t->highest, s.end);
}

// An empty text still owns one zero byte, so text is a readable C string before anything is
// appended. Both bounds start at 0, and ptext_widen can only lower lowest, so callers set the
// bounds themselves.
positioned_text* ptext_empty(void) {
    auto* t = static_cast<positioned_text*>(ufw_calloc(1, sizeof(positioned_text)));
    t->text = static_cast<char*>(ufw_calloc(1, 1));
    return t;
}

// Creates the builder's result from the source bytes passed so far.
void tbuild_materialize(text_builder* b) {
    if (b->result) return;
    b->result = ptext_empty();
    b->result->lowest = b->source->lowest;
    b->result->highest = b->source->highest;
    // Kept bytes were only counted in position until now, so this copies that whole prefix. It has
    // to run before position moves past skipped bytes, or they would end up in the result.
    ptext_append_range(b->result, b->source, 0, b->position);
}

// Span given to emitted bytes: the last_step source bytes before position, so position 7 and
// last_step 3 give bytes 4 to 6. With last_step 0 the range is empty and ptext_span returns the
// gap at position.
ptext_span_t tbuild_last_span(const text_builder* b) {
    const size_t from = b->position >= b->last_step ? b->position - b->last_step : 0;
    return ptext_span(b->source, from, b->position - from);
}

}  // namespace

extern "C" {

positioned_text* ptext_new(uint32_t start, const char* bytes, size_t length) {
    positioned_text* t = ptext_empty();
    t->lowest = start;
    t->highest = start + static_cast<uint32_t>(length);
    ptext_grow_for(t, length);
    if (length) memcpy(t->text, bytes, length);
    for (size_t i = 0; i < length; ++i)
        t->spans[i] = {start + static_cast<uint32_t>(i), start + static_cast<uint32_t>(i) + 1};
    t->length = length;
    t->text[length] = 0;
    return t;
}

positioned_text* ptext_new_spanned(const char* bytes, size_t length, ptext_span_t span) {
    positioned_text* t = ptext_empty();
    t->lowest = span.start;
    t->highest = span.end;
    ptext_append(t, bytes, length, span);
    return t;
}

positioned_text* ptext_copy(const positioned_text* t) {
    if (!t) return nullptr;
    positioned_text* c = ptext_empty();
    c->lowest = t->lowest;
    c->highest = t->highest;
    ptext_append_range(c, t, 0, t->length);
    return c;
}

void ptext_free(positioned_text* t) {
    if (!t) return;
    ufw_free(t->text);
    ufw_free(t->spans);
    ufw_free(t);
}

void ptext_clear(positioned_text* t) {
    t->length = 0;
    t->text[0] = 0;
}

// The appended bytes all get the same span. The bytes must not lie in t's own text, since growing
// may move that buffer.
void ptext_append(positioned_text* t, const char* bytes, size_t length, ptext_span_t span) {
    if (!length) return;
    ptext_grow_for(t, t->length + length);
    memcpy(t->text + t->length, bytes, length);
    for (size_t i = 0; i < length; ++i) t->spans[t->length + i] = span;
    t->length += length;
    t->text[t->length] = 0;
    ptext_widen(t, span);
}

void ptext_append_code_point(positioned_text* t, int cp, ptext_span_t span) {
    char buf[8];
    const int n = ufw_utf8_encode(cp, buf);
    ptext_append(t, buf, static_cast<size_t>(n > 0 ? n : 0), span);
}

void ptext_append_range(positioned_text* t, const positioned_text* other, size_t from,
                        size_t count) {
    if (from > other->length) return;
    count = std::min(count, other->length - from);
    if (!count) return;
    ptext_grow_for(t, t->length + count);
    memcpy(t->text + t->length, other->text + from, count);
    memcpy(t->spans + t->length, other->spans + from, count * sizeof(ptext_span_t));
    for (size_t i = 0; i < count; ++i) ptext_widen(t, other->spans[from + i]);
    t->length += count;
    t->text[t->length] = 0;
}

ptext_span_t ptext_span(const positioned_text* t, size_t from, size_t count) {
    ptext_span_t r{};
    from = std::min(from, t->length);
    count = std::min(count, t->length - from);
    if (count > 0) {
        // Seeding with the opposite bounds lets the bytes in range pull the result to their
        // smallest start and largest end; spans need not rise from byte to byte.
        r.start = t->highest;
        r.end = t->lowest;
        for (size_t i = from; i < from + count; ++i) {
            r.start = std::min(r.start, t->spans[i].start);
            r.end = std::max(r.end, t->spans[i].end);
        }
    } else {
        // An empty range yields the gap between its neighbours: after a byte at 0-1 and before one
        // at 5-6 it is 1-5. At either end of the text the one neighbour gives both limits, and an
        // empty text gives its own bounds.
        const bool before = from > 0, at = from < t->length;
        r.start = before ? t->spans[from - 1].end : at ? t->spans[from].start : t->lowest;
        r.end = at ? t->spans[from].start : before ? t->spans[from - 1].end : t->highest;
    }
    // Neighbours that share a span, say 4-9, give a gap of 9-4, which is turned round here.
    if (r.end < r.start) std::swap(r.start, r.end);
    return r;
}

void tbuild_begin(text_builder* b, const positioned_text* source, positioned_text* result) {
    b->source = source;
    b->result = result;
    b->position = 0;
    b->last_step = 0;
}

void tbuild_begin_source(text_builder* b, const positioned_text* source) {
    tbuild_begin(b, source, nullptr);
}

positioned_text* tbuild_finish(text_builder* b) {
    if (b->result) return b->result;
    // Null means nothing changed and the caller keeps using the source. Stopping short of the
    // source's end counts as a change and yields the prefix read so far.
    if (b->position >= b->source->length) return nullptr;
    tbuild_materialize(b);
    return b->result;
}

void tbuild_keep(text_builder* b, size_t n) {
    n = std::min(n, b->source->length - b->position);
    if (b->result) ptext_append_range(b->result, b->source, b->position, n);
    b->position += n;
}

void tbuild_skip(text_builder* b, size_t n) {
    tbuild_materialize(b);
    n = std::min(n, b->source->length - b->position);
    b->position += n;
    b->last_step = n;
}

void tbuild_copy_range(text_builder* b, size_t from, size_t count) {
    tbuild_materialize(b);
    ptext_append_range(b->result, b->source, from, count);
}

void tbuild_emit(text_builder* b, const char* bytes, size_t length) {
    tbuild_materialize(b);
    ptext_append(b->result, bytes, length, tbuild_last_span(b));
}

void tbuild_emit_string(text_builder* b, const char* text) {
    tbuild_emit(b, text, strlen(text));
}

void tbuild_emit_spanned(text_builder* b, const char* bytes, size_t length,
                         const ptext_span_t* span) {
    // Returns before materializing, so an empty emission does not count as a change, unlike
    // tbuild_emit with length 0.
    if (!span || !length) return;
    tbuild_materialize(b);
    ptext_append(b->result, bytes, length, *span);
}

void tbuild_emit_code_point(text_builder* b, int cp) {
    tbuild_materialize(b);
    ptext_append_code_point(b->result, cp, tbuild_last_span(b));
}

}  // extern "C"
