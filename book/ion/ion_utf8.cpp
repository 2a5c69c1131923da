// UTF-8 checking of string and symbol bytes.
#include "ion_utf8.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "ion_helpers.h"

namespace {

// How many of the `length` bytes at `from` lie below 0x80, counted in whole blocks of
// eight; the caller checks what is left one byte at a time.
int32_t ascii_prefix(const uint8_t* from, int32_t length) {
    int32_t i = 0;
#ifdef __SSE2__
    while (length - i >= 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 16));
        if (_mm_movemask_epi8(_mm_or_si128(a, b)) != 0) break;
        i += 32;
    }
#endif
    while (length - i >= 8) {
        uint64_t word;
        std::memcpy(&word, from + i, sizeof word);
        if ((word & 0x8080808080808080ull) != 0) break;
        i += 8;
    }
    return i;
}

// Continuation bytes that follow a lead byte; -1 for a byte that cannot start a character.
int continuation_count(uint8_t lead) {
    if (lead < 0x80) return 0;
    if ((lead & 0xE0) == 0xC0) return 1;
    if ((lead & 0xF0) == 0xE0) return 2;
    if ((lead & 0xF8) == 0xF0) return 3;
    return -1;
}

bool is_continuation(uint8_t b) {
    return (b & 0xC0) == 0x80;
}

}  // namespace

extern "C" {

ion_error_code _ion_reader_binary_validate_utf8(const uint8_t* bytes, int32_t length,
                                                int32_t expected, int32_t* still_expected) {
    if (still_expected == nullptr || length < 0 || (bytes == nullptr && length > 0)) {
        return ion::fail(ION_ERR_INVALID_ARG);
    }
    int32_t owed = expected < 0 ? 0 : expected;
    for (int32_t i = 0; i < length; i++) {
        // Runs of ASCII are passed in blocks.
        if (owed == 0) i += ascii_prefix(bytes + i, length - i);
        if (i >= length) break;
        uint8_t b = bytes[i];
        if (owed > 0) {
            if (!is_continuation(b)) return ion::fail(ION_ERR_INVALID_UTF8);
            owed--;
            continue;
        }
        int n = continuation_count(b);
        if (n < 0) return ion::fail(ION_ERR_INVALID_UTF8);
        owed = n;
    }
    *still_expected = owed;
    return ION_OK;
}

ion_error_code _ion_validate_whole_utf8(const uint8_t* bytes, int32_t length) {
    int32_t owed = 0;
    ion_error_code err = _ion_reader_binary_validate_utf8(bytes, length, 0, &owed);
    if (err != ION_OK) return err;
    return owed == 0 ? ION_OK : ion::fail(ION_ERR_INVALID_UTF8);
}

}  // extern "C"
