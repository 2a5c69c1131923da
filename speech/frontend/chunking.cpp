// Input chunking and conversion to voice encodings.
#include "chunking.h"

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "text_decode.h"
#include "ufw_support.h"

namespace {

// Cuts host text into chunks while decoding it to UTF-8, and turns UTF-8 text into a voice's
// encoding. The chunk loop copies one code point at a time to the output and asks ChunkWalk at
// line breaks whether the chunk ends. Breaks that may become the cut are remembered twice, as an
// input offset and as an output length, since decoding can change byte counts. The caller's state
// is updated in place and has to be carried to the next call. Converted characters keep the span
// of the input they came from.
struct ChunkWalk {
    int* state;
    positioned_text* out;
    long chars = 0;
    long line = 0;
    bool blank = false;
    bool have_first = false, have_last = false;
    size_t first_offset = 0, first_out = 0, last_offset = 0, last_out = 0;

    // A line break that ends before `offset`; true when it ends the chunk.
    bool line_break(size_t offset) {
        if (*state == CHUNK_STATE_UNDECIDED) {
            if (!have_first) have_first = true, first_offset = offset, first_out = out->length;
            // One line of 140 or more characters switches the text to line-by-line chunks. The
            // current chunk then shrinks to the first break seen, so short lines already walked
            // are left for the next call.
            if (line >= CHUNK_LONG_LINE) {
                *state = CHUNK_STATE_LINES;
                return true;
            }
        }
        if (*state == CHUNK_STATE_LINES) return true;
        // Nothing but white space since the previous break makes this a blank line, which ends a
        // paragraph.
        if (blank) return true;
        have_last = true, last_offset = offset, last_out = out->length;
        line = 0;
        blank = true;
        return false;
    }
};

bool chunk_is_break(int cp) {
    return cp == '\n' || cp == 0x85 || cp == '\f' || cp == 0x2028;
}

// The three spellings of an ISO-8859 part.
bool voice_enc_is_iso(const char* name, int part) {
    char a[16];
    for (const char* form : {"ISO-8859-%d", "ISO8859-%d", "ISO_8859-%d"}) {
        snprintf(a, sizeof a, form, part);
        if (!strcasecmp(name, a)) return true;
    }
    return false;
}

struct VoiceEncoding {
    int part;  // ISO-8859 part; 0 for ASCII, -1 for UTF-8
    const uint16_t* table;
};

bool voice_enc_lookup(const char* name, VoiceEncoding* e) {
    if (!name) return false;
    if (!strcasecmp(name, "UTF-8") || !strcasecmp(name, "UTF8")) {
        *e = {-1, nullptr};
        return true;
    }
    if (!strcasecmp(name, "ASCII")) {
        *e = {0, nullptr};
        return true;
    }
    for (int part : {1, 2, 5, 9, 14, 15, 16}) {
        if (!voice_enc_is_iso(name, part)) continue;
        char canon[16];
        snprintf(canon, sizeof canon, "ISO-8859-%d", part);
        *e = {part, codepage_table(canon)};
        return true;
    }
    return false;
}

// The byte for a code point in the encoding, -1 for a replacement, -2 for nothing at all.
int voice_enc_byte(const VoiceEncoding& e, int cp) {
    if (e.part == 0) return cp <= 0x7F ? cp : -1;
    if (e.part == 1) return cp <= 0xFF ? cp : -1;
    for (int b = 0; b < 256; ++b)
        if (e.table[b] == cp) return b;
    // These pairs matter only when the table has no byte for cp. In part 2, 0xA9 becomes the
    // letter C and 0x219 the byte 0xBA, while 0x2DA is dropped.
    static const int extra2[][2] = {{0xA2, 'c'},   {0xA6, '|'},   {0xA9, 'C'},   {0xAE, 'R'},
                                    {0xD0, 'D'},   {0xDE, 'T'},   {0xF0, 'd'},   {0xFE, 't'},
                                    {0x131, 'i'},  {0x138, 'k'},  {0x149, 'N'},  {0x14A, 'n'},
                                    {0x218, 0xAA}, {0x219, 0xBA}, {0x21A, 0xDE}, {0x21B, 0xFE}};
    static const int extra16[][2] = {{0x15E, 0xAA}, {0x15F, 0xBA}, {0x162, 0xDE}, {0x163, 0xFE}};
    if (e.part == 2) {
        for (const auto& x : extra2)
            if (x[0] == cp) return x[1];
        if (cp == 0x2DA || cp == 0x2DC) return -2;
    }
    if (e.part == 16)
        for (const auto& x : extra16)
            if (x[0] == cp) return x[1];
    return -1;
}

}  // namespace

extern "C" {

positioned_text* convert_input_chunk(const positioned_text* input, const char* encoding, int* state,
                                     size_t* split) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(input->text);
    char_decoder d;
    if (!char_decoder_init(&d, encoding, input->length >= 2 ? bytes : nullptr)) return nullptr;
    ChunkWalk w;
    w.state = state;
    w.out = ptext_new(input->lowest, "", 0);
    int prev = -1;
    size_t at = 0;
    while (at < input->length) {
        size_t n = 1;
        const int cp = char_decoder_next(&d, bytes + at, input->length - at, &n);
        // At least one byte is consumed each round, or a decoder reporting zero would loop
        // forever; the next line keeps n inside the input.
        n = n ? n : 1;
        if (n > input->length - at) n = input->length - at;
        // A '\r' is judged only once the next character is known, so "\r\n" counts as one break.
        // If the chunk ends here, cp is left for the next call.
        if (prev == '\r' && cp != '\n' && w.line_break(at)) break;
        prev = cp;
        // A byte-order mark is dropped only at the very start of the text, where lowest is 0, and
        // not at the start of a later chunk.
        if (at == 0 && input->lowest == 0 && cp == 0xFEFF) {
            at += n;
            continue;
        }
        ptext_append_code_point(w.out, cp, ptext_span(input, at, n));
        ++w.chars;
        at += n;
        if (cp == '\r') continue;
        if (cp == 0x2029) break;
        if (chunk_is_break(cp)) {
            if (w.line_break(at)) break;
            continue;
        }
        ++w.line;
        if (w.blank && *state != CHUNK_STATE_LINES) w.blank = is_unicode_space(cp) != 0;
        // The length limit needs an earlier break to fall back on; without one the chunk grows
        // until a break turns up.
        if (w.chars > CHUNK_MAX_CHARS && w.have_last) break;
    }
    // The line cut wins over the length cut. With the state already LINES on entry no first break
    // is recorded, so the chunk ends where the loop stopped.
    const bool lines_cut = *state == CHUNK_STATE_LINES && w.have_first;
    const bool long_cut = w.chars > CHUNK_MAX_CHARS && w.have_last;
    if (split) {
        size_t offset = at;
        if (lines_cut)
            offset = w.first_offset;
        else if (long_cut)
            offset = w.last_offset;
        *split = offset;
    }
    if (lines_cut && w.first_out < w.out->length) {
        w.out->length = w.first_out;
        w.out->text[w.out->length] = 0;
    } else if (!lines_cut && long_cut && w.last_out < w.out->length) {
        w.out->length = w.last_out;
        w.out->text[w.out->length] = 0;
    }
    return w.out;
}

positioned_text* convert_to_voice_encoding(const positioned_text* text, const char* encoding) {
    VoiceEncoding e;
    if (!voice_enc_lookup(encoding, &e)) return nullptr;
    positioned_text* out = ptext_new(text->lowest, "", 0);
    out->highest = text->highest;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text->text);
    for (size_t at = 0; at < text->length;) {
        size_t n = 1;
        const int cp = utf8_next_bounded(bytes + at, text->length - at, &n);
        // Each byte of a replacement gets the full span of its source character, so a replacement
        // of several letters still points at one place in the input.
        const ptext_span_t span = ptext_span(text, at, n);
        const bool first = at == 0;
        at += n;
        if (e.part < 0) {
            if (!(first && cp == 0xFEFF)) ptext_append_code_point(out, cp, span);
            continue;
        }
        const int b = voice_enc_byte(e, cp);
        if (b >= 0) {
            const char c = static_cast<char>(b);
            ptext_append(out, &c, 1, span);
        } else if (b == -1) {
            const char* r = ufw_ascii_replacement(static_cast<uint32_t>(cp));
            if (r) ptext_append(out, r, strlen(r), span);
        }
    }
    return out;
}

char* transliterate_to_ascii(const char* text) {
    positioned_text* t = ptext_new(0, text, strlen(text));
    positioned_text* a = convert_to_voice_encoding(t, "ASCII");
    // Copied before ptext_free, since the text belongs to a; the caller must release the result.
    char* r = ufw_strdup(a->text);
    ptext_free(a);
    ptext_free(t);
    return r;
}

}  // extern "C"
