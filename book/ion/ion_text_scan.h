// Finding the end of a plain run of quoted text, sixteen bytes at a time where the processor
// allows: the first quote, backslash or line end, and whether the run is all ASCII.
#ifndef ION_TEXT_SCAN_H
#define ION_TEXT_SCAN_H

#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ion_text_scan {

constexpr bool stopsRun(uint8_t c, bool apostrophe) {
    return c == '"' || c == '\\' || c == '\r' || c == '\n' || (apostrophe && c == '\'');
}

#ifdef __SSE2__
// The bytes of v that stop a plain run, one bit each in the low sixteen bits.
inline unsigned stop_mask(__m128i v, bool apostrophe) {
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i other = _mm_set1_epi8(apostrophe ? '\'' : '"');
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
                     _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                               _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
                                  _mm_cmpeq_epi8(v, other)));
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

// The first byte in [p, end) that is a double quote, a backslash, a carriage return or a line
// feed, or a single quote when `apostrophe`; end when there is none.
inline const uint8_t* find_run_end(const uint8_t* p, const uint8_t* end, bool apostrophe) {
#ifdef __SSE2__
    while (end - p >= 16) {
        const unsigned mask =
            stop_mask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), apostrophe);
        if (mask != 0) return p + __builtin_ctz(mask);
        p += 16;
    }
#endif
    while (p < end && !stopsRun(*p, apostrophe)) ++p;
    return p;
}

// As find_run_end, and whether every byte of the run before the stop is below 0x80 (so that
// the run is UTF-8 without a check).
inline const uint8_t* find_run_end_ascii(const uint8_t* p, const uint8_t* end, bool apostrophe,
                                         bool* ascii) {
    unsigned high = 0;
#ifdef __SSE2__
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned mask = stop_mask(v, apostrophe);
        const auto top = static_cast<unsigned>(_mm_movemask_epi8(v));
        if (mask != 0) {
            const int at = __builtin_ctz(mask);
            high |= top & ((1u << at) - 1);
            *ascii = high == 0;
            return p + at;
        }
        high |= top;
        p += 16;
    }
#endif
    while (p < end && !stopsRun(*p, apostrophe)) high |= *p++ & 0x80u;
    *ascii = high == 0;
    return p;
}

// How many of the sixteen bytes at p, all readable, lead as printable ASCII other than the
// double quote and the backslash (16 when all do).
inline int plain_name_bytes16(const uint8_t* p) {
#ifdef __SSE2__
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Signed, so that bytes from 0x80 up count as below the space too.
    const __m128i outside = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
                                         _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)));
    const __m128i special =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(outside, special)));
    return mask != 0 ? __builtin_ctz(mask) : 16;
#else
    int n = 0;
    while (n < 16 && p[n] >= 0x20 && p[n] < 0x7F && p[n] != '"' && p[n] != '\\') n++;
    return n;
#endif
}

}  // namespace ion_text_scan

#endif
