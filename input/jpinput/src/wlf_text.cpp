// Text conversions between the caller's encoding and engine text, with the case class and the
// raising of small letters for languages with capitals.
#include <cstring>

#include "wlf_state.h"

namespace {

// Engine text is a run of 16-bit units stored high byte first and ended by a zero unit; wlfUnit
// and wlfSetUnit hide that order from the rest. Inward conversion decodes the caller's bytes and
// records in case_class how the text was capitalised. Outward conversion uses that record to raise
// letters before encoding, so its result depends on the latest successful inward conversion. These
// entries are low bytes of units whose high byte is 0x01.
constexpr uint8_t kCapital01[] = {0x04, 0x06, 0x0C, 0x0E, 0x18, 0x1A, 0x41, 0x43, 0x47, 0x52,
                                  0x58, 0x5A, 0x60, 0x64, 0x6E, 0x78, 0x79, 0x7B, 0x7D};
// wlfRaise subtracts one from a match, so 0x0105 becomes 0x0104; an entry added here needs its
// value less one in the capital table.
constexpr uint8_t kSmall01[] = {0x05, 0x07, 0x0D, 0x0F, 0x19, 0x1B, 0x42, 0x44, 0x48,
                                0x53, 0x59, 0x5B, 0x61, 0x65, 0x6F, 0x7A, 0x7C, 0x7E};

bool lowByteIn(uint16_t u, const uint8_t* table, size_t n) {
    // Only the low byte is compared; callers check first that the high byte is 0x01.
    return std::memchr(table, u & 0xff, n) != nullptr;
}

bool isCapital(uint16_t u) {
    return (u >= 'A' && u <= 'Z') || (u >= 0xC1 && u <= 0xDD) ||
           ((u >> 8) == 0x01 && lowByteIn(u, kCapital01, sizeof kCapital01)) || u == 0x401 ||
           (u >= 0x410 && u <= 0x42F);
}

// Gives 0 for "tokyo", 1 for "Tokyo" or a lone "T", and 2 for "TOKYO"; only the first two units
// count.
int caseClass(const NJ_CHAR* text) {
    uint16_t first = wlfUnit(text, 0);
    if (!isCapital(first)) return 0;
    uint16_t second = wlfUnit(text, 1);
    return second != 0 && isCapital(second) ? 2 : 1;
}

// Number of UTF-8 continuation bytes a lead byte asks for, -1 for a byte that begins nothing.
int followers(unsigned char c) {
    if (c < 0x80) return 0;
    // C0 and C1 are left out because they could only begin overlong forms.
    if (c >= 0xC2 && c <= 0xDF) return 1;
    if (c >= 0xE0 && c <= 0xEF) return 2;
    // Leads above F4 would pass U+10FFFF, the end of Unicode.
    if (c >= 0xF0 && c <= 0xF4) return 3;
    return -1;
}

// Decodes UTF-8 into at most `room` units; a lead byte without its continuation bytes, or a
// byte that begins no sequence, refuses the text.
int decodeUtf8(const unsigned char* s, NJ_CHAR* out, size_t room, size_t* units) {
    size_t n = 0;
    while (*s) {
        int more = followers(*s);
        if (more < 0) return wlfCode(kWlfBadEncoding);
        // The mask keeps the payload of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
        // followers. E3 81 82 gives 3, then 0xC1, then 0x3042.
        uint32_t cp = more == 0 ? *s : *s & (0x3F >> more);
        for (int i = 1; i <= more; ++i) {
            // The terminating zero fails this test as well, so a sequence cut short at the end is
            // refused before anything beyond it is read.
            if ((s[i] & 0xC0) != 0x80) return wlfCode(kWlfBadEncoding);
            cp = cp << 6 | (s[i] & 0x3F);
        }
        s += 1 + more;
        size_t need = cp > 0xFFFF ? 2 : 1;
        // Checked for the whole character, so a surrogate pair is never split at the limit.
        if (n + need > room) return wlfCode(kWlfOutOfRange);
        if (cp > 0xFFFF) {
            // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
            cp -= 0x10000;
            wlfSetUnit(out, n++, static_cast<uint16_t>(0xD800 | cp >> 10));
            wlfSetUnit(out, n++, static_cast<uint16_t>(0xDC00 | (cp & 0x3FF)));
        } else {
            wlfSetUnit(out, n++, static_cast<uint16_t>(cp));
        }
    }
    *units = n;
    return 0;
}

int decodeUtf16(const unsigned char* s, bool bigEndian, NJ_CHAR* out, size_t room, size_t* units) {
    size_t n = 0;
    for (;; s += 2) {
        // Reading single bytes needs no alignment; the text must end in a zero unit of two bytes.
        uint16_t u = bigEndian ? (s[0] << 8 | s[1]) : (s[1] << 8 | s[0]);
        if (u == 0) break;
        // Tested after the end check, so a text of exactly `room` units still fits.
        if (n == room) return wlfCode(kWlfOutOfRange);
        wlfSetUnit(out, n++, u);
    }
    *units = n;
    return 0;
}

// Returns the place after the last byte written and adds no terminator; the caller does that once
// at the end.
unsigned char* putUtf8(unsigned char* p, uint32_t cp) {
    if (cp < 0x80) {
        *p++ = static_cast<unsigned char>(cp);
    } else if (cp < 0x800) {
        *p++ = static_cast<unsigned char>(0xC0 | cp >> 6);
        *p++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0xFFFF) {
        *p++ = static_cast<unsigned char>(0xE0 | cp >> 12);
        *p++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        *p++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else {
        *p++ = static_cast<unsigned char>(0xF0 | cp >> 18);
        *p++ = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
        *p++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        *p++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    }
    return p;
}

}  // namespace

uint16_t wlfUnit(const NJ_CHAR* text, size_t i) {
    auto* p = reinterpret_cast<const uint8_t*>(text + i);
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

void wlfSetUnit(NJ_CHAR* text, size_t i, uint16_t unit) {
    auto* p = reinterpret_cast<uint8_t*>(text + i);
    p[0] = static_cast<uint8_t>(unit >> 8);
    p[1] = static_cast<uint8_t>(unit);
}

uint16_t wlfRaise(uint16_t u) {
    if ((u >= 'a' && u <= 'z') || (u >= 0xE1 && u <= 0xFD)) return static_cast<uint16_t>(u - 0x20);
    // The capital of ÿ lies outside Latin-1, so no fixed distance reaches it.
    if (u == 0xFF) return 0x178;
    if ((u >> 8) == 0x01 && lowByteIn(u, kSmall01, sizeof kSmall01))
        return static_cast<uint16_t>(u - 1);
    if (u >= 0x430 && u <= 0x44F) return static_cast<uint16_t>(u - 0x20);
    if (u == 0x451) return 0x401;
    return u;
}

extern "C" int wlf_com_convert_internal(wlf_state* state, const unsigned char* text,
                                        NJ_CHAR* engine_text) {
    if (!state) return wlfCode(kWlfNoState);
    if (!text || !engine_text) return wlfCode(kWlfNoText);
    size_t units = 0;
    int result;
    switch (state->encoding) {
        case WLF_UTF16LE:
            // The limit of NJ_MAX_LEN reserves one more unit for the terminator set below. On
            // failure the buffer may be partly filled and unterminated, and case_class keeps its
            // old value.
            result = decodeUtf16(text, false, engine_text, NJ_MAX_LEN, &units);
            break;
        case WLF_UTF16BE:
            result = decodeUtf16(text, true, engine_text, NJ_MAX_LEN, &units);
            break;
        case WLF_UTF8:
            result = decodeUtf8(text, engine_text, NJ_MAX_LEN, &units);
            break;
        default:
            return wlfCode(kWlfBadEncoding);
    }
    if (result != 0) return result;
    wlfSetUnit(engine_text, units, 0);
    // With no active language the rule is false, so the class becomes 0 and output is left as it
    // is.
    state->case_class = wlfCaseRule(state->active_language) ? caseClass(engine_text) : 0;
    return 0;
}

extern "C" int wlf_com_convert_external(wlf_state* state, NJ_CHAR* engine_text,
                                        unsigned char* text) {
    if (!state) return wlfCode(kWlfNoState);
    if (!engine_text || !text) return wlfCode(kWlfNoOutput);
    if (state->encoding > WLF_UTF8) return wlfCode(kWlfBadEncoding);
    size_t n = 0;
    while (n < NJ_MAX_LEN && wlfUnit(engine_text, n) != 0) ++n;
    // Class 1 raises the first unit only and class 2 all of them, turning "tokyo" into "Tokyo" or
    // "TOKYO". The change is made in the caller's engine_text.
    for (size_t i = 0; i < n && state->case_class != 0; ++i) {
        wlfSetUnit(engine_text, i, wlfRaise(wlfUnit(engine_text, i)));
        if (state->case_class == 1) break;
    }
    if (state->encoding == WLF_UTF8) {
        unsigned char* p = text;
        for (size_t i = 0; i < n; ++i) {
            uint32_t u = wlfUnit(engine_text, i);
            if (u >= 0xD800 && u <= 0xDBFF) {
                uint16_t low = i + 1 < n ? wlfUnit(engine_text, i + 1) : 0;
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step of i then
                    // passes over the low half.
                    u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                } else {
                    u = 0xFFFD;  // a high surrogate without its low half
                }
            }
            p = putUtf8(p, u);
        }
        *p = 0;
        return 0;
    }
    bool big = state->encoding == WLF_UTF16BE;
    // Running to n inclusive writes the zero unit too, so the output takes 2 * (n + 1) bytes.
    for (size_t i = 0; i <= n; ++i) {
        uint16_t u = i < n ? wlfUnit(engine_text, i) : 0;
        text[2 * i + (big ? 0 : 1)] = static_cast<unsigned char>(u >> 8);
        text[2 * i + (big ? 1 : 0)] = static_cast<unsigned char>(u);
    }
    return 0;
}
