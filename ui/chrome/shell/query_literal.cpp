// Page queries as the page's script receives them: the escapes of a script string literal resolved.
#include "query_literal.h"

#include <glib.h>

#include <cstdint>

namespace fluvan {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        if (cp) out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Reads exactly n hex digits at pos; advances pos. Nothing when one is missing.
std::optional<uint32_t> fixedHex(const std::string& s, size_t& pos, int n) {
    uint32_t value = 0;
    for (int i = 0; i < n; ++i, ++pos) {
        if (pos >= s.size() || g_ascii_xdigit_value(s[pos]) < 0) return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(g_ascii_xdigit_value(s[pos]));
    }
    return value;
}

// "{H...}" at pos: at least one digit, at most U+10FFFF.
std::optional<uint32_t> bracedHex(const std::string& s, size_t& pos) {
    uint32_t value = 0;
    size_t start = ++pos;
    for (; pos < s.size() && s[pos] != '}'; ++pos) {
        int digit = g_ascii_xdigit_value(s[pos]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(digit);
        if (value > 0x10FFFF) return std::nullopt;
    }
    if (pos >= s.size() || pos == start) return std::nullopt;
    ++pos;
    return value;
}

// The code unit or point of "\u" at pos (just past the "u").
std::optional<uint32_t> unicodeEscape(const std::string& s, size_t& pos) {
    if (pos < s.size() && s[pos] == '{') return bracedHex(s, pos);
    return fixedHex(s, pos, 4);
}

// "\u" escapes, a high surrogate joined with a low one that follows as "\uDC00".."\uDFFF".
std::optional<uint32_t> codePoint(const std::string& s, size_t& pos) {
    std::optional<uint32_t> unit = unicodeEscape(s, pos);
    if (!unit || *unit < 0xD800 || *unit > 0xDFFF) return unit;
    if (*unit >= 0xDC00) return kReplacement;
    size_t next = pos;
    if (s.compare(next, 2, "\\u") != 0) return kReplacement;
    next += 2;
    std::optional<uint32_t> low = unicodeEscape(s, next);
    if (!low || *low < 0xDC00 || *low > 0xDFFF) return kReplacement;
    pos = next;
    return 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
}

// Up to three octal digits at pos, at most 0377; pos is on the first.
uint32_t octalEscape(const std::string& s, size_t& pos) {
    uint32_t value = 0;
    size_t most = s[pos] <= '3' ? 3 : 2;
    for (size_t n = 0; n < most && pos < s.size() && s[pos] >= '0' && s[pos] <= '7'; ++n, ++pos)
        value = value * 8 + static_cast<uint32_t>(s[pos] - '0');
    return value;
}

// A line end after a backslash, at pos: its length (0 when there is none).
size_t lineEnd(const std::string& s, size_t pos) {
    if (s.compare(pos, 2, "\r\n") == 0) return 2;
    if (s[pos] == '\n' || s[pos] == '\r') return 1;
    if (s.compare(pos, 3, "\xE2\x80\xA8") == 0 || s.compare(pos, 3, "\xE2\x80\xA9") == 0) return 3;
    return 0;
}

char simpleEscape(char c) {
    switch (c) {
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        case 'v':
            return '\v';
        default:
            return c;
    }
}

// Resolves the escape whose backslash is just before pos; false when it is malformed.
bool resolveEscape(const std::string& s, size_t& pos, std::string& out) {
    if (pos >= s.size()) return false;
    char c = s[pos];
    if (size_t n = lineEnd(s, pos)) {
        pos += n;
    } else if (c >= '0' && c <= '7') {
        uint32_t byte = octalEscape(s, pos);
        if (byte) out += static_cast<char>(byte);
    } else if (c == 'x' || c == 'u') {
        ++pos;
        std::optional<uint32_t> cp = c == 'x' ? fixedHex(s, pos, 2) : codePoint(s, pos);
        if (!cp) return false;
        appendUtf8(out, *cp);
    } else {
        out += simpleEscape(c);
        ++pos;
    }
    return true;
}

}  // namespace

std::optional<std::string> resolveQueryEscapes(const std::string& query) {
    std::string out;
    out.reserve(query.size());
    size_t pos = 0;
    while (pos < query.size()) {
        char c = query[pos++];
        if (c != '\\') {
            if (c) out += c;
        } else if (!resolveEscape(query, pos, out)) {
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace fluvan
