// Character decoders and input decoding.
#include "text_decode.h"

#include <expat.h>
#include <iconv.h>
#include <strings.h>

#include <cstring>
#include <mutex>

#include "ufw_support.h"

namespace {

// Turns bytes of a named encoding into code points, and whole inputs into UTF-8 text that keeps
// its input positions. A name selects a decode function and its parameter: a byte order for
// UTF-16, or a 256-entry table for a single-byte code page, built on first use and then shared.
// The whole-input routines set up such a decoder and step through the bytes, appending each
// character with the span it came from. UTF-8 and UTF-16 characters also pass through width
// normalization, which single-byte ones skip.
struct CodepageInfo {
    const char* iconv_name;
    int latin;  // LATIN-n alias, 0 for none
};

// The ISO-8859 parts (there is no part 12) and the Windows code pages.
const CodepageInfo kCodepages[] = {
    {"ISO-8859-1", 1},   {"ISO-8859-2", 2},   {"ISO-8859-3", 3},   {"ISO-8859-4", 4},
    {"ISO-8859-5", 0},   {"ISO-8859-6", 0},   {"ISO-8859-7", 0},   {"ISO-8859-8", 0},
    {"ISO-8859-9", 5},   {"ISO-8859-10", 6},  {"ISO-8859-11", 0},  {"ISO-8859-13", 7},
    {"ISO-8859-14", 8},  {"ISO-8859-15", 9},  {"ISO-8859-16", 10}, {"WINDOWS-1250", 0},
    {"WINDOWS-1251", 0}, {"WINDOWS-1252", 0}, {"WINDOWS-1253", 0}, {"WINDOWS-1254", 0},
    {"WINDOWS-1255", 0}, {"WINDOWS-1256", 0}, {"WINDOWS-1257", 0}, {"WINDOWS-1258", 0},
};
constexpr int kNumCodepages = sizeof kCodepages / sizeof kCodepages[0];

bool decode_name_is(const char* name, const char* a, const char* b) {
    return !strcasecmp(name, a) || !strcasecmp(name, b);
}

// Whether `name` is one of the names that select code page i.
bool codepage_name_matches(int i, const char* name) {
    const char* canon = kCodepages[i].iconv_name;
    if (!strcasecmp(name, canon)) return true;
    char alias[24];
    // The first 15 rows must stay the ISO parts, because the row number decides which prefix is
    // cut off and which aliases are tried.
    if (i < 15) {
        const char* part = canon + strlen("ISO-8859-");
        snprintf(alias, sizeof alias, "ISO8859-%s", part);
        if (!strcasecmp(name, alias)) return true;
        snprintf(alias, sizeof alias, "ISO_8859-%s", part);
        if (!strcasecmp(name, alias)) return true;
        // The row for ISO-8859-15 thus also answers to LATIN-9 and LATIN9.
        if (kCodepages[i].latin) {
            snprintf(alias, sizeof alias, "LATIN-%d", kCodepages[i].latin);
            if (!strcasecmp(name, alias)) return true;
            snprintf(alias, sizeof alias, "LATIN%d", kCodepages[i].latin);
            if (!strcasecmp(name, alias)) return true;
        }
        return false;
    }
    const char* number = canon + strlen("WINDOWS-");
    snprintf(alias, sizeof alias, "WINDOWS%s", number);
    if (!strcasecmp(name, alias)) return true;
    snprintf(alias, sizeof alias, "CP%s", number);
    return !strcasecmp(name, alias);
}

// The tables come from the C library's converters, built once; byte values a code page leaves
// undefined map to the code point of the same number.
struct CodepageTables {
    // Each row has its own once flag, so building one code page does not hold up users of another.
    uint16_t table[kNumCodepages][256];
    std::once_flag once[kNumCodepages];
};

CodepageTables& codepage_store() {
    // The store lasts for the rest of the program, so table pointers handed out stay valid.
    static CodepageTables store;
    return store;
}

void codepage_build(int i, uint16_t* out) {
    iconv_t cd = iconv_open("UTF-32LE", kCodepages[i].iconv_name);
    for (int b = 0; b < 256; ++b) {
        // The identity value goes in first, so a failed open or a failed conversion leaves it in
        // place.
        out[b] = static_cast<uint16_t>(b);
        if (cd == reinterpret_cast<iconv_t>(-1)) continue;
        char in = static_cast<char>(b);
        unsigned char u[8] = {};
        char* ip = &in;
        char* op = reinterpret_cast<char*>(u);
        size_t il = 1, ol = sizeof u;
        // Resets the converter so that a failed byte cannot affect the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Four of the eight output bytes left over means that exactly one UTF-32 code point was
        // written.
        if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && ol == 4) {
            const uint32_t cp =
                u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32_t>(u[3]) << 24);
            if (cp <= 0xFFFF) out[b] = static_cast<uint16_t>(cp);
        }
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
}

int decode_single_byte(const char_decoder* d, const unsigned char* bytes, size_t available,
                       size_t* consumed) {
    if (consumed) *consumed = 1;
    if (!available) return 0;
    return static_cast<const uint16_t*>(d->parameter)[bytes[0]];
}

// A bad or cut-off sequence uses up one byte, so decoding resumes at the next one. For E2 82 AC
// the lead byte gives 2, the second byte makes it 0x82 and the third 0x20AC.
int utf8_raw(const unsigned char* s, size_t available, size_t* consumed) {
    *consumed = 1;
    if (!available) return 0;
    const unsigned char c = s[0];
    if (c < 0x80) return c;
    int n = 0;
    int cp = 0;
    if ((c & 0xE0) == 0xC0) {
        n = 2, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, cp = c & 0x07;
    } else {
        return 0xFFFD;
    }
    // Must come before the loop, which reads the continuation bytes without a bound of its own.
    if (static_cast<size_t>(n) > available) return 0xFFFD;
    for (int i = 1; i < n; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    *consumed = static_cast<size_t>(n);
    return cp;
}

int decode_utf8(const char_decoder*, const unsigned char* bytes, size_t available,
                size_t* consumed) {
    size_t n = 0;
    const int cp = utf8_next_bounded(bytes, available, &n);
    if (consumed) *consumed = n;
    return cp;
}

int utf16_unit(const unsigned char* s, bool big_endian) {
    return big_endian ? (s[0] << 8) | s[1] : s[0] | (s[1] << 8);
}

int utf16_raw(const unsigned char* s, size_t available, bool be, size_t* consumed) {
    // A single leftover byte becomes U+FFFD. With no bytes at all the result is 0, and one byte is
    // still reported as consumed.
    if (available < 2) {
        *consumed = available ? available : 1;
        return available ? 0xFFFD : 0;
    }
    *consumed = 2;
    const int unit = utf16_unit(s, be);
    // The mask picks out D800 to DFFF, the surrogates; other units are characters by themselves.
    if ((unit & 0xF800) != 0xD800) return unit;
    if (unit >= 0xDC00) return 0xFFFD;
    if (available < 4) return 0xFFFD;
    const int low = utf16_unit(s + 2, be);
    // Just the high surrogate has been consumed at this point, so the unit after it is decoded
    // again on its own.
    if (low < 0xDC00 || low > 0xDFFF) return 0xFFFD;
    *consumed = 4;
    // D83D DE00 gives 0xF400 | 0x200 = 0xF600, and adding 0x10000 makes U+1F600.
    return (((unit & 0x3FF) << 10) | (low & 0x3FF)) + 0x10000;
}

// Full-width ASCII becomes ASCII and half-width forms are mapped (composed with the following
// character where the width map pairs them), whatever the encoding.
template <typename Raw>
int width_normalize(const unsigned char* s, size_t available, size_t* consumed, Raw raw) {
    size_t n = 1;
    int cp = raw(s, available, &n);
    if (cp >= 0xFF01 && cp <= 0xFF5E) {
        // U+FF21, the full-width A, becomes 0x41.
        cp -= 0xFEE0;
    } else if (cp >= 0xFF5F && cp <= 0xFFEE) {
        int replacement = 0, count = 0;
        const uint32_t(*pairs)[2] = nullptr;
        ufw_utf8_width_map(cp, &replacement, &pairs, &count);
        int result = replacement ? replacement : cp;
        if (count > 0 && n < available) {
            size_t n2 = 1;
            // The follower is read without normalization, because the pairs are compared with its
            // raw code point.
            const int next = raw(s + n, available - n, &n2);
            for (int k = 0; k < count; ++k)
                if (static_cast<uint32_t>(next) == pairs[k][0] && pairs[k][1] != 0) {
                    result = static_cast<int>(pairs[k][1]);
                    // Both characters count as consumed, so the caller's span covers the pair.
                    n += n2;
                    break;
                }
        }
        cp = result;
    }
    *consumed = n;
    return cp;
}

int decode_utf16(const char_decoder* d, const unsigned char* bytes, size_t available,
                 size_t* consumed) {
    // The pointer is tested for null and its target is not read.
    const bool be = d->parameter != nullptr;
    size_t n = 0;
    const int cp = width_normalize(
        bytes, available, &n,
        [be](const unsigned char* s, size_t a, size_t* c) { return utf16_raw(s, a, be, c); });
    if (consumed) *consumed = n;
    return cp;
}

bool decode_is_utf16_any(const char* name) {
    return decode_name_is(name, "UTF-16", "UTF16") || decode_name_is(name, "UTF-16LE", "UTF16LE") ||
           decode_name_is(name, "UTF-16BE", "UTF16BE");
}

// Counts bytes in steps of two, so the text must end in a zero unit, that is, two zero bytes at an
// even offset.
size_t decode_utf16_length(const char* text) {
    size_t n = 0;
    while (text[n] || text[n + 1]) n += 2;
    return n;
}

size_t decode_c_length(const char* text) {
    return strlen(text);
}

}  // namespace

extern "C" {

int utf8_next_bounded(const unsigned char* bytes, size_t available, size_t* consumed) {
    return width_normalize(bytes, available, consumed, utf8_raw);
}

// Gives null for an unknown name. The table belongs to the store and must not be freed.
const uint16_t* codepage_table(const char* name) {
    if (!name) return nullptr;
    for (int i = 0; i < kNumCodepages; ++i) {
        if (!codepage_name_matches(i, name)) continue;
        CodepageTables& s = codepage_store();
        // Threads asking for the same page at once wait here until one of them has filled the row.
        std::call_once(s.once[i], [&] { codepage_build(i, s.table[i]); });
        return s.table[i];
    }
    return nullptr;
}

// For an unknown name `*d` is left as it was.
int char_decoder_init(char_decoder* d, const char* name, const unsigned char* first) {
    if (!name) return 0;
    if (decode_name_is(name, "UTF-8", "UTF8")) {
        *d = {decode_utf8, nullptr};
        return 1;
    }
    // Static because the decoder keeps its address after this function returns.
    static const char kBig = 1;
    if (decode_name_is(name, "UTF-16", "UTF16")) {
        // Without the mark FF FE, or without data to look at, plain "UTF-16" means big-endian.
        const bool le = first && first[0] == 0xFF && first[1] == 0xFE;
        *d = {decode_utf16, le ? nullptr : &kBig};
        return 1;
    }
    if (decode_name_is(name, "UTF-16LE", "UTF16LE")) {
        *d = {decode_utf16, nullptr};
        return 1;
    }
    if (decode_name_is(name, "UTF-16BE", "UTF16BE")) {
        *d = {decode_utf16, &kBig};
        return 1;
    }
    const uint16_t* table = codepage_table(name);
    if (!table) return 0;
    *d = {decode_single_byte, table};
    return 1;
}

int char_decoder_next(const char_decoder* d, const unsigned char* bytes, size_t available,
                      size_t* consumed) {
    return d->decode(d, bytes, available, consumed);
}

// Expat's callback for encodings it does not know itself. The code pages here use one byte per
// character, so the map is enough and no convert function is needed; 0 makes the parse fail.
int xml_foreign_encoding(void*, const char* name, XML_Encoding* info) {
    const uint16_t* table = codepage_table(name);
    if (!table) return 0;
    for (int i = 0; i < 256; ++i) info->map[i] = table[i];
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return 1;
}

const char* utf16_name_for_data(const char* name, const unsigned char* first) {
    if (!name || !decode_name_is(name, "UTF-16", "UTF16")) return name;
    return first && first[0] == 0xFF && first[1] == 0xFE ? "UTF-16LE" : "UTF-16BE";
}

encoded_length_fn encoded_length_routine(const char* name) {
    return name && decode_is_utf16_any(name) ? decode_utf16_length : decode_c_length;
}

// Appends to `destination` when there is one, replacing its lowest and highest positions with
// those of the input. An unknown encoding gives null before anything is touched.
positioned_text* decode_to_utf8(const positioned_text* text, positioned_text* destination,
                                const char* name) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text->text);
    char_decoder d;
    if (!char_decoder_init(&d, name, text->length >= 2 ? bytes : nullptr)) return nullptr;
    positioned_text* out = destination ? destination : ptext_new(text->lowest, "", 0);
    out->lowest = text->lowest;
    out->highest = text->highest;
    for (size_t at = 0; at < text->length;) {
        size_t n = 1;
        const int cp = char_decoder_next(&d, bytes + at, text->length - at, &n);
        n = n ? n : 1;
        // Keeps the span and the step inside the data, whatever length the decoder reports.
        if (n > text->length - at) n = text->length - at;
        // A byte order mark is dropped at the very start; further on, U+FEFF is kept as a
        // character.
        if (!(at == 0 && cp == 0xFEFF)) ptext_append_code_point(out, cp, ptext_span(text, at, n));
        at += n;
    }
    return out;
}

positioned_text* decode_bytes_to_utf8(const char* bytes, size_t length, const char* name) {
    positioned_text* raw = ptext_new(0, bytes, length);
    positioned_text* out = decode_to_utf8(raw, nullptr, name);
    ptext_free(raw);
    return out;
}

// The terminator must suit the encoding: two zero bytes for the UTF-16 names, one for the rest.
positioned_text* decode_text_to_utf8(const char* text, const char* name) {
    return decode_bytes_to_utf8(text, encoded_length_routine(name)(text), name);
}

int encoding_supported(const char* name) {
    // The literal holds two zero bytes, its own and the compiler's, so the UTF-16 length routine
    // also finds an end at once.
    positioned_text* t = decode_text_to_utf8("\0", name);
    ptext_free(t);
    return t != nullptr;
}

// Includes the no-break spaces, but not U+0085 or the zero-width space U+200B.
int is_unicode_space(int cp) {
    if ((cp >= 9 && cp <= 13) || cp == ' ' || cp == 0xA0 || cp == 0x1680 || cp == 0x180E) return 1;
    if (cp >= 0x2000 && cp <= 0x200A) return 1;
    return cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

}  // extern "C"
