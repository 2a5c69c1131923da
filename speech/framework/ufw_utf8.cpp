// UTF-8 decoding, encoding and searching, the width map and the ASCII replacement table.
#include <cstring>

#include "ufw_support.h"
#include "ufw_value.h"

namespace {
struct WidthEntry {
    uint32_t replacement;
    int first_pair;
    int pair_count;
};
#include "ufw_unicode_tables.inc"
}  // namespace

extern "C" {

int ufw_utf8_width_map(int cp, int* replacement, const uint32_t (**pairs)[2], int* pair_count) {
    if (cp < 0xFF5F || cp > 0xFFEE) return 0;
    const WidthEntry& e = kWidthMap[cp - 0xFF5F];
    *replacement = static_cast<int>(e.replacement);
    *pairs = e.pair_count ? &kWidthPairs[e.first_pair] : nullptr;
    *pair_count = e.pair_count;
    return 1;
}

const char* ufw_ascii_replacement(uint32_t cp) {
    unsigned block = kAsciiStage1[(cp >> 12) & 0xFF];
    unsigned row = kAsciiStage2[block * 256 + ((cp >> 4) & 0xFF)];
    return kAsciiTexts[kAsciiStage3[row * 16 + (cp & 0xF)]];
}

static bool is_cont(unsigned char c) {
    return c >= 0x80 && c <= 0xBF;
}

int ufw_utf8_decode(const char* text, int* length) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    int len = 1, cp = 0xFFFD;
    unsigned char c = s[0];
    if (c < 0x80) {
        cp = c;
    } else if (c >= 0xC2 && c <= 0xDF && is_cont(s[1])) {
        cp = ((c & 0x1F) << 6) | (s[1] & 0x3F);
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF && is_cont(s[1]) && is_cont(s[2])) {
        cp = ((c & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
        len = 3;
        if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    } else if (c >= 0xF0 && c <= 0xF4 && is_cont(s[1]) && is_cont(s[2]) && is_cont(s[3])) {
        cp = ((c & 0x07) << 18) | ((s[1] & 0x3F) << 12) | ((s[2] & 0x3F) << 6) | (s[3] & 0x3F);
        len = 4;
        if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
    }
    if (length) *length = len;
    return cp;
}

static int plain_decoder(const char* text, int* length, void*) {
    return ufw_utf8_decode(text, length);
}

int ufw_utf8_decode_mapped(const char* text, int* length, ufw_utf8_decoder decoder, void* context) {
    if (!decoder) decoder = plain_decoder;
    int len = 1;
    int cp = decoder(text, &len, context);
    if (cp >= 0xFF01 && cp <= 0xFF5E) {
        cp -= 0xFEE0;
    } else if (cp >= 0xFF5F && cp <= 0xFFEE) {
        const WidthEntry& e = kWidthMap[cp - 0xFF5F];
        int result = e.replacement ? static_cast<int>(e.replacement) : cp;
        if (e.pair_count > 0 && text[len]) {
            int len2 = 1;
            int next = decoder(text + len, &len2, context);
            for (int k = 0; k < e.pair_count; ++k) {
                const uint32_t* pr = kWidthPairs[e.first_pair + k];
                if (static_cast<uint32_t>(next) == pr[0] && pr[1] != 0) {
                    result = static_cast<int>(pr[1]);
                    len += len2;
                    break;
                }
            }
        }
        cp = result;
    }
    if (length) *length = len;
    return cp;
}

int ufw_utf8_next_normalized(const char* text, int* length) {
    return ufw_utf8_decode_mapped(text, length, plain_decoder, nullptr);
}

int ufw_utf8_length(int cp) {
    unsigned u = static_cast<unsigned>(cp);
    if (u < 0x80) return 1;
    if (u < 0x800) return 2;
    if (u < 0x10000) return 3;
    if (u < 0x200000) return 4;
    if (u < 0x4000000) return 5;
    return 6;
}

int ufw_utf8_encode(int cp, char* buffer) {
    static const unsigned char lead[] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    unsigned u = static_cast<unsigned>(cp);
    int n = ufw_utf8_length(cp);
    for (int i = n - 1; i > 0; --i) {
        buffer[i] = static_cast<char>(0x80 | (u & 0x3F));
        u >>= 6;
    }
    buffer[0] = static_cast<char>(lead[n] | u);
    return n;
}

int ufw_utf8_char_count(const char* text) {
    int count = 0, len;
    for (const char* p = text; *p; p += len) {
        ufw_utf8_decode(p, &len);
        ++count;
    }
    return count;
}

const char* ufw_utf8_last_char(const char* text) {
    const char* last = text;
    int len;
    for (const char* p = text; *p; p += len) {
        last = p;
        ufw_utf8_decode(p, &len);
    }
    return last;
}

char* ufw_utf8_substring(const char* text, int m, int n) {
    const char* p = text;
    int len;
    for (int i = 0; i < m; ++i) {
        if (!*p) return nullptr;
        ufw_utf8_decode(p, &len);
        p += len;
    }
    const char* q = p;
    for (int i = 0; i < n && *q; ++i) {
        ufw_utf8_decode(q, &len);
        q += len;
    }
    return ufw_strndup(p, static_cast<size_t>(q - p));
}

const char* ufw_utf8_strchr(const char* text, int c) {
    int len;
    for (const char* p = text; *p; p += len)
        if (ufw_utf8_decode(p, &len) == c) return p;
    return nullptr;
}

const char* ufw_utf8_strrchr(const char* text, int c) {
    const char* found = nullptr;
    int len;
    for (const char* p = text; *p; p += len)
        if (ufw_utf8_decode(p, &len) == c) found = p;
    return found;
}

const char* ufw_utf8_strchr_first(const char* text, const char* other) {
    if (!*other) return nullptr;
    return ufw_utf8_strchr(text, ufw_utf8_decode(other, nullptr));
}

static size_t utf8_span_impl(const char* text, const char* set, int count_chars, bool inside) {
    size_t bytes = 0, chars = 0;
    int len;
    for (const char* p = text; *p; p += len) {
        int cp = ufw_utf8_decode(p, &len);
        if (set && (ufw_utf8_strchr(set, cp) != nullptr) != inside) break;
        bytes += static_cast<size_t>(len);
        ++chars;
    }
    return count_chars ? chars : bytes;
}

size_t ufw_utf8_span(const char* text, const char* set, int count_chars) {
    return utf8_span_impl(text, set, count_chars, true);
}
size_t ufw_utf8_cspan(const char* text, const char* set, int count_chars) {
    return utf8_span_impl(text, set, count_chars, false);
}

ufw_value* ufw_utf8_split(const char* text, const char* separators, int keep_empty) {
    ufw_value* list = nullptr;
    const char* p = text;
    if (keep_empty) {
        for (;;) {
            size_t n = ufw_utf8_cspan(p, separators, 0);
            list = ufw_pair_new(ufw_value_new_string_owned(ufw_strndup(p, n)), list);
            p += n;
            if (!*p) break;
            int len;
            ufw_utf8_decode(p, &len);
            p += len;
        }
    } else {
        while (*p) {
            p += ufw_utf8_span(p, separators, 0);
            if (!*p) break;
            size_t n = ufw_utf8_cspan(p, separators, 0);
            list = ufw_pair_new(ufw_value_new_string_owned(ufw_strndup(p, n)), list);
            p += n;
        }
    }
    return ufw_list_reverse(list);
}

}  // extern "C"
