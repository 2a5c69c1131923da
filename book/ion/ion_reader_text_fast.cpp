// The text reader's common case: moving onto the next value inside a list or struct with a
// pointer over the stream's buffer, and plain strings handed out from a caller's buffer.
#include "ion_reader_text_fast.h"

#include <array>
#include <cstring>

#include "ion_reader_text.h"
#include "ion_text_scan.h"

namespace ion_text_fast {
namespace {

// Byte classes of the first byte of a token this path takes.
enum : uint8_t {
    kOther = 0,   // anything else: the full path decides
    kBlank,       // space or tab
    kNewline,     // line feed
    kDigit,       // 0-9
    kMinus,       // '-'
    kLetter,      // a symbol's first byte, not t, f or n
    kKeyword,     // t, f or n: true, false, null or a symbol
    kQuote,       // '"'
    kOpenStruct,  // '{'
    kOpenList,    // '['
    kOpenSexp,    // '('
    kComma,       // ','
    kColon,       // ':'
    kClose        // ']', '}' or ')'
};

constexpr uint8_t classOf(int c) {
    if (c == ' ' || c == '\t') return kBlank;
    if (c == '\n') return kNewline;
    if (c >= '0' && c <= '9') return kDigit;
    if (c == 't' || c == 'f' || c == 'n') return kKeyword;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$') return kLetter;
    switch (c) {
        case '-':
            return kMinus;
        case '"':
            return kQuote;
        case '{':
            return kOpenStruct;
        case '[':
            return kOpenList;
        case '(':
            return kOpenSexp;
        case ',':
            return kComma;
        case ':':
            return kColon;
        case ']':
        case '}':
        case ')':
            return kClose;
        default:
            return kOther;
    }
}

constexpr bool isSymbolByte(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$';
}

#define ION_F4(f, b) f(b), f(b + 1), f(b + 2), f(b + 3)
#define ION_F16(f, b) ION_F4(f, b), ION_F4(f, b + 4), ION_F4(f, b + 8), ION_F4(f, b + 12)
#define ION_F64(f, b) ION_F16(f, b), ION_F16(f, b + 16), ION_F16(f, b + 32), ION_F16(f, b + 48)
#define ION_F256(f) ION_F64(f, 0), ION_F64(f, 64), ION_F64(f, 128), ION_F64(f, 192)

constexpr uint8_t kClass[256] = {ION_F256(classOf)};
constexpr bool kSymbolByte[256] = {ION_F256(isSymbolByte)};

#undef ION_F256
#undef ION_F64
#undef ION_F16
#undef ION_F4

// A scan position with the line it has reached. The column is kept as the address it counts
// from, so that moving over bytes of one line needs no count; it is written back, with the
// rest, only when the whole step succeeded.
struct Cursor {
    const uint8_t* p;
    const uint8_t* end;
    uintptr_t line_start;  // the column is p's distance from here
    int32_t line;
    int32_t saved_column;

    int32_t column() const {
        return static_cast<int32_t>(reinterpret_cast<uintptr_t>(p) - line_start);
    }
};

inline Cursor cursorOf(const _ion_scanner* s) {
    const _ion_stream* stream = s->_stream;
    return Cursor{stream->current, stream->limit,
                  reinterpret_cast<uintptr_t>(stream->current) -
                      static_cast<uintptr_t>(static_cast<intptr_t>(s->_column)),
                  s->_line, s->_saved_column};
}

// Spaces, tabs and line feeds, counted as the scanner counts them. Other whitespace and
// comments stop it, and the byte there then leads to the full path.
[[gnu::always_inline]] inline void skipBlanks(Cursor& c) {
    while (c.p < c.end && *c.p <= ' ') {
        const uint8_t b = *c.p;
        if (b == '\n') {
            c.saved_column = c.column() + 1;
            c.line++;
            c.line_start = reinterpret_cast<uintptr_t>(c.p) + 1;
        } else if (b != ' ' && b != '\t') {
            return;
        }
        c.p++;
    }
}

// The end of a plain double-quoted run starting at p, or nullptr when an escape, a line end
// or the buffer's end comes before its quote.
inline const uint8_t* plainStringEnd(const uint8_t* p, const uint8_t* end) {
    p = ion_text_scan::find_run_end(p, end, false);
    return p < end && *p == '"' ? p : nullptr;
}

// As plainStringEnd, and nullptr also when the run holds a byte from 0x80 up: a name read here
// is handed out unchecked, so the scan takes such names and checks them.
inline const uint8_t* plainAsciiStringEnd(const uint8_t* p, const uint8_t* end) {
    bool ascii = false;
    p = ion_text_scan::find_run_end_ascii(p, end, false, &ascii);
    return ascii && p < end && *p == '"' ? p : nullptr;
}

// The end of a symbol's run starting at p; nullptr when the buffer ends first.
inline const uint8_t* symbolEnd(const uint8_t* p, const uint8_t* end) {
    while (p < end && kSymbolByte[*p]) p++;
    return p < end ? p : nullptr;
}

inline uint32_t load4(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Four bytes as load4 reads them from memory.
constexpr uint32_t word4(const char (&w)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(w[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(w[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(w[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(w[3])) << 24;
}

// Whether [p, q) spells a keyword that the full path reads as something other than a symbol.
inline bool isKeywordRun(const uint8_t* p, const uint8_t* q) {
    switch (q - p) {
        case 3:
            return p[0] == 'n' && p[1] == 'a' && p[2] == 'n';
        case 4:
            return load4(p) == word4("true") || load4(p) == word4("null");
        case 5:
            return load4(p) == word4("fals") && p[4] == 'e';
        default:
            return false;
    }
}

// Whether the bytes at p spell the four bytes `word`, then `fifth` when it is not NUL, followed
// by a byte that plainly ends a value; how many bytes the keyword has is `n`.
inline bool isKeywordAt(const uint8_t* p, const uint8_t* end, uint32_t word, char fifth, int n) {
    return end - p > n && load4(p) == word && (fifth == '\0' || p[4] == fifth) &&
           _Ion_value_terminators[p[n]] == 1;
}

// What the value token scan found.
struct Found {
    ION_SUB_TYPE token = nullptr;
    const uint8_t* start = nullptr;  // the token's first byte
    const uint8_t* text = nullptr;   // the token text kept in the value buffer (symbols, ints)
    int32_t text_length = 0;
    int32_t value_state = 0;
    uint64_t magnitude = 0;
    bool int_ready = false;
    bool number = false;  // a number's text: read by length only, so it may stay in place
};

// What the byte after a number's digits makes of it.
enum : uint8_t {
    kIntEnds = 0,  // the integer ends here (the reader judges what follows)
    kFraction,     // '.'
    kExponent,     // d, D, e or E
    kNotDecimal    // x, X, '-' or T: a hexadecimal integer or a timestamp, for the full path
};

constexpr uint8_t afterDigitsOf(int c) {
    if (c == '.') return kFraction;
    if (c == 'd' || c == 'D' || c == 'e' || c == 'E') return kExponent;
    if (c == 'x' || c == 'X' || c == '-' || c == 'T') return kNotDecimal;
    return kIntEnds;
}

#define ION_F4(f, b) f(b), f(b + 1), f(b + 2), f(b + 3)
#define ION_F16(f, b) ION_F4(f, b), ION_F4(f, b + 4), ION_F4(f, b + 8), ION_F4(f, b + 12)
#define ION_F64(f, b) ION_F16(f, b), ION_F16(f, b + 16), ION_F16(f, b + 32), ION_F16(f, b + 48)
#define ION_F256(f) ION_F64(f, 0), ION_F64(f, 64), ION_F64(f, 128), ION_F64(f, 192)

constexpr uint8_t kAfterDigits[256] = {ION_F256(afterDigitsOf)};

#undef ION_F256
#undef ION_F64
#undef ION_F16
#undef ION_F4

inline bool isDigit(uint8_t c) {
    return static_cast<uint8_t>(c - '0') < 10;
}

// Whether c is a digit or a minus, without a branch on which: data mixes signs at random.
inline bool startsNumber(uint8_t c) {
    constexpr uint32_t kFromMinus = 0x1FF9;  // '-', then '0' to '9', counted from '-'
    const auto d = static_cast<uint8_t>(c - '-');
    return d < 13 && ((kFromMinus >> d) & 1) != 0;
}

inline const uint8_t* digitsEnd(const uint8_t* q, const uint8_t* end) {
    while (q < end && isDigit(*q)) q++;
    return q;
}

// The digits that start the eight bytes at p: how many (0 to 8) and their value.
inline int32_t leadingDigits(const uint8_t* p, uint64_t* value) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    const uint64_t low = v - 0x3030303030303030ULL;
    const uint64_t high = v + 0x4646464646464646ULL;  // a byte above '9' carries into its top bit
    const uint64_t stops = (low | high) & 0x8080808080808080ULL;
    const int32_t n = stops == 0 ? 8 : __builtin_ctzll(stops) / 8;
    if (n == 0) return 0;
    // The first digit is in the lowest byte: moved up, the bytes below become leading zeros.
    v = low << (64 - 8 * n);
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFULL;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFULL;
    v = (v * 10000 + (v >> 32)) & 0xFFFFFFFFULL;
    *value = v;
    return n;
}

constexpr uint64_t kPowersOfTen[9] = {1,      10,      100,      1000,     10000,
                                      100000, 1000000, 10000000, 100000000};

// A decimal integer, decimal or float, as the scanner cuts it: digits, a fraction, an exponent.
// Integers of at most 18 digits keep their magnitude, built while the digits are scanned.
[[gnu::always_inline]] inline bool scanNumber(Cursor& c, const _ion_scanner* s, Found* f) {
    const uint8_t* p = c.p;
    const bool negative = *p == '-';
    const uint8_t* first = p + (negative ? 1 : 0);
    const uint8_t* q = first;
    uint64_t m = 0;  // wraps past 19 digits; only shorter runs are kept
    int32_t n = 8;   // digits in the last eight bytes looked at
    if (c.end - q >= 8) {
        n = leadingDigits(q, &m);
        q += n;
    }
    while (n == 8) {
        if (c.end - q < 8) {
            while (q < c.end && isDigit(*q)) m = m * 10 + static_cast<uint64_t>(*q++ - '0');
            break;
        }
        uint64_t part = 0;
        n = leadingDigits(q, &part);
        m = m * kPowersOfTen[n] + part;
        q += n;
    }
    const int64_t digits = q - first;
    if (q >= c.end || digits == 0 || (*first == '0' && digits > 1)) return false;
    ION_SUB_TYPE token;
    switch (kAfterDigits[*q]) {
        case kIntEnds:
            token = negative ? IST_INT_NEG_DECIMAL : IST_INT_POS_DECIMAL;
            if (digits <= 18) {
                f->magnitude = m;
                f->int_ready = true;
            }
            break;
        case kNotDecimal:
            return false;
        case kFraction:
            token = IST_DECIMAL;
            q = digitsEnd(q + 1, c.end);
            if (q >= c.end) return false;
            if (kAfterDigits[*q] != kExponent) break;
            [[fallthrough]];
        default:  // an exponent
            token = (*q == 'd' || *q == 'D') ? IST_DECIMAL_D : IST_FLOAT_64;
            q++;
            if (q < c.end && (*q == '+' || *q == '-' || isDigit(*q))) q++;
            q = digitsEnd(q, c.end);
            if (q >= c.end) return false;
            break;
    }
    const int32_t length = static_cast<int32_t>(q - p);
    if (length >= s->_value_buffer_size) return false;
    f->token = token;
    f->text = p;
    f->text_length = length;
    f->value_state = 1;
    f->number = true;
    c.p = q;
    return true;
}

// Whether the cursor stood on a value token this path takes; the cursor then stands where
// the full path would leave the stream after the token.
[[gnu::always_inline]] inline bool scanValue(Cursor& c, const _ion_scanner* s, Found* f) {
    const uint8_t* p = c.p;
    f->start = p;
    switch (kClass[*p]) {
        case kOpenStruct:
            if (c.end - p < 2 || p[1] == '{') return false;  // "{{" opens a lob
            f->token = IST_STRUCT;
            break;
        case kOpenList:
            f->token = IST_LIST;
            break;
        case kOpenSexp:
            f->token = IST_SEXP;
            break;
        case kQuote:
            // The text stays in the stream until it is read or passed over.
            f->token = IST_STRING_PLAIN;
            f->value_state = 2;
            break;
        case kMinus:
        case kDigit:
            return scanNumber(c, s, f);
        case kKeyword:
            if (*p == 't' && isKeywordAt(p, c.end, word4("true"), '\0', 4)) {
                f->token = IST_BOOL_TRUE;
                c.p = p + 4;
                return true;
            }
            if (*p == 'f' && isKeywordAt(p, c.end, word4("fals"), 'e', 5)) {
                f->token = IST_BOOL_FALSE;
                c.p = p + 5;
                return true;
            }
            if (*p == 'n' && isKeywordAt(p, c.end, word4("null"), '\0', 4)) {
                f->token = IST_NULL_NULL;
                c.p = p + 4;
                return true;
            }
            [[fallthrough]];
        case kLetter: {
            const uint8_t* q = symbolEnd(p, c.end);
            if (q == nullptr || isKeywordRun(p, q)) return false;
            const int32_t length = static_cast<int32_t>(q - p);
            if (length >= s->_value_buffer_size) return false;
            // A symbol followed by a colon is an annotation (or a fault): the full path.
            Cursor after = c;
            after.p = q;
            skipBlanks(after);
            if (after.p >= after.end || kClass[*after.p] == kColon) return false;
            if (kClass[*after.p] == kOther) return false;  // maybe a comment: the full path
            f->token = IST_SYMBOL_PLAIN;
            f->text = p;
            f->text_length = length;
            f->value_state = 1;
            c = after;
            return true;
        }
        default:
            return false;
    }
    c.p = p + 1;
    return true;
}

// A field name and its colon: a plain symbol or a plain double-quoted string.
[[gnu::always_inline]] inline bool scanFieldName(Cursor& c, const _ion_text_reader* t,
                                                 const uint8_t** name, int32_t* length) {
    const uint8_t* p = c.p;
    const uint8_t k = kClass[*p];
    if (k == kQuote) {
        const uint8_t* q = plainAsciiStringEnd(p + 1, c.end);
        if (q == nullptr) return false;
        *name = p + 1;
        *length = static_cast<int32_t>(q - p - 1);
        c.p = q + 1;
    } else if (k == kLetter || k == kKeyword) {
        const uint8_t* q = symbolEnd(p, c.end);
        if (q == nullptr || isKeywordRun(p, q)) return false;
        *name = p;
        *length = static_cast<int32_t>(q - p);
        c.p = q;
    } else {
        return false;
    }
    if (*length >= t->field_name_buffer_size) return false;
    if (c.p < c.end && *c.p != ':') skipBlanks(c);
    if (c.p >= c.end || *c.p != ':') return false;
    c.p++;
    skipBlanks(c);
    return c.p < c.end;
}

// Copies a short text with one fixed-size move when both sides have the room.
inline void copyText(uint8_t* to, int32_t room, const uint8_t* from, const uint8_t* end,
                     int32_t length) {
    if (length <= 16 && room > 16 && end - from >= 16) {
        std::memcpy(to, from, 16);
    } else {
        // Sixteen at a time, then bytes: no call, so that the hot path keeps few registers.
        int32_t i = 0;
        for (; length - i >= 16; i += 16) std::memcpy(to + i, from + i, 16);
        for (; i < length; i++) to[i] = from[i];
    }
    to[length] = '\0';
}

// The stream, line and column as the cursor left them.
inline void commitCursor(_ion_scanner* s, const Cursor& c) {
    s->_stream->current = const_cast<uint8_t*>(c.p);
    s->_line = c.line;
    s->_column = c.column();
    s->_saved_column = c.saved_column;
}

// The cursor written back, and the reader's record cleared of the last value's annotations
// and pending bytes, as the full path leaves it.
inline void commit(_ion_text_reader* t, const Cursor& c) {
    _ion_scanner* s = &t->scanner;
    commitCursor(s, c);
    s->_pending_next = s->_pending;
    s->_pending_end = s->_pending;
    t->annotation_count = 0;
    t->annotation_cursor = t->annotation_area;
    t->annotation_start = -1;
}

// The reader moved onto the value the scan found, with the field name before it (nullptr
// when none), as the full path leaves it.
[[gnu::always_inline]] inline bool moveOnto(_ion_reader* r, const Cursor& c, const uint8_t* name,
                                            int32_t name_length, const Found& f, ION_TYPE* type) {
    _ion_text_reader* t = &r->text;
    _ion_scanner* s = &t->scanner;
    _ion_stream* stream = s->_stream;
    commit(t, c);
    const bool fixed = is_fixed_buffer(stream);
    if (name != nullptr && !fixed) {
        copyText(t->field_name_buffer, t->field_name_buffer_size, name, c.end, name_length);
        name = t->field_name_buffer;
    }
    // In a caller's unchanging buffer the name stays there until it is asked for.
    t->field_name.length = name_length;
    t->field_name.value = const_cast<uint8_t*>(name);
    if (f.number && fixed) {
        // Numbers are read by length alone, and a caller's buffer stays while the value does.
        s->_value.value = const_cast<uint8_t*>(f.text);
    } else if (f.text != nullptr) {
        copyText(s->_value_buffer, s->_value_buffer_size, f.text, c.end, f.text_length);
        s->_value.value = s->_value_buffer;
    } else {
        s->_value.value = nullptr;
    }
    s->_value.length = f.text_length;
    s->_value_state = f.value_state;
    s->_int_magnitude = f.magnitude;
    s->_int_ready = f.int_ready ? 1 : 0;
    s->_token_start = stream->buffer_offset + (f.start - stream->buffer);
    t->value_start = s->_token_start;
    t->token = f.token;
    t->type = f.token->type;
    t->state = f.token->state;
    r->at_end = 0;
    *type = t->type;
    return true;
}

}  // namespace

bool try_next_scan(_ion_reader* r, ION_TYPE* type) {
    _ion_text_reader* t = &r->text;
    _ion_scanner* s = &t->scanner;
    const bool in_struct = t->parent_type == tid_STRUCT;
    const uint8_t closer = in_struct ? '}' : ']';
    Cursor c = cursorOf(s);

    bool need_name = false;
    switch (t->state) {
        case ION_TEXT_STATE_CONTENTS:
            if (s->_value_state == 2) {
                if (!is_plain_string(t)) return false;
                const uint8_t* q = plainStringEnd(c.p, c.end);
                if (q == nullptr) return false;
                c.p = q + 1;
            }
            [[fallthrough]];  // its text was read already, or is passed over now
        case ION_TEXT_STATE_COMPLETE:
            // What follows a value: a comma, or the container's end.
            skipBlanks(c);
            if (c.p >= c.end) return false;
            if (*c.p == ',') {
                c.p++;
            } else if (*c.p != closer) {
                return false;
            }
            need_name = in_struct;
            break;
        case ION_TEXT_STATE_FIELD_NEXT:
            need_name = true;
            break;
        case ION_TEXT_STATE_VALUE_NEXT:
            break;
        default:
            return false;
    }

    skipBlanks(c);
    if (c.p >= c.end) return false;
    if (*c.p == closer) {
        c.p++;
        commitCursor(s, c);
        return finish_container(r, type);
    }
    const uint8_t* name = nullptr;
    int32_t name_length = 0;
    if (need_name && !scanFieldName(c, t, &name, &name_length)) return false;
    Found f;
    if (!scanValue(c, s, &f)) return false;

    return moveOnto(r, c, name, name_length, f, type);
}

[[gnu::noinline]] void own_field_name_copy(_ion_text_reader* t) {
    const int32_t length = t->field_name.length;
    std::memcpy(t->field_name_buffer, t->field_name.value, static_cast<size_t>(length));
    t->field_name_buffer[length] = '\0';
    t->field_name.value = t->field_name_buffer;
}

namespace {

template <int kLead>
bool nextListInt(_ion_reader* r, ION_TYPE* type) {
    constexpr int lead = kLead;
    _ion_text_reader* t = &r->text;
    _ion_scanner* s = &t->scanner;
    _ion_stream* stream = s->_stream;
    if (!is_fixed_buffer(stream)) return false;
    const uint8_t* at = stream->current;  // the comma, or the value
    const uint8_t* end = stream->limit;
    const uint8_t* p = at + lead;
    if (p >= end) return false;
    const bool negative = *p == '-';
    const uint8_t* first = p + (negative ? 1 : 0);
    const uint8_t* q = first;
    uint64_t m = 0;
    if (end - first >= 16) {
        q += leadingDigits(first, &m);
        if (q - first == 8) {
            uint64_t part = 0;
            const int32_t n = leadingDigits(q, &part);
            m = m * kPowersOfTen[n] + part;
            q += n;
            // Two more digits at most; a longer run is for the scan.
            for (int i = 0; n == 8 && i < 3 && q < end && isDigit(*q); i++) {
                m = m * 10 + static_cast<uint64_t>(*q++ - '0');
            }
        }
    } else {
        while (q < end && isDigit(*q) && q - first < 19) {
            m = m * 10 + static_cast<uint64_t>(*q++ - '0');
        }
    }
    const int64_t digits = q - first;
    if (q >= end || digits == 0 || digits > 18 || (*first == '0' && digits > 1) ||
        kAfterDigits[*q] != kIntEnds) {
        return false;
    }
    const auto length = static_cast<int32_t>(q - p);
    if (length >= s->_value_buffer_size) return false;
    // As the scan leaves the reader: no line end passed, the value's text in place.
    stream->current = const_cast<uint8_t*>(q);
    s->_column += static_cast<int32_t>(q - at);
    forget_value(t, s);
    const ION_SUB_TYPE token = negative ? IST_INT_NEG_DECIMAL : IST_INT_POS_DECIMAL;
    s->_value.value = const_cast<uint8_t*>(p);
    s->_value.length = length;
    s->_value_state = 1;
    s->_int_magnitude = m;
    s->_int_ready = 1;
    s->_token_start = stream->buffer_offset + (p - stream->buffer);
    t->value_start = s->_token_start;
    t->token = token;
    t->type = tid_INT;
    t->state = ION_TEXT_STATE_COMPLETE;
    r->at_end = 0;
    *type = tid_INT;
    return true;
}

}  // namespace

bool next_list_int(_ion_reader* r, ION_TYPE* type, int lead) {
    return lead == 0 ? nextListInt<0>(r, type) : nextListInt<1>(r, type);
}

namespace {

// Bytes a short field name in double quotes may hold on the path without the scan: printable
// ASCII but the quote and the backslash.
constexpr std::array<bool, 256> nameBytes() {
    std::array<bool, 256> bytes{};
    for (int c = 0x20; c < 0x7F; c++) bytes[c] = c != '"' && c != '\\';
    return bytes;
}
constexpr std::array<bool, 256> kNameByte = nameBytes();

// A field's name that one fixed move copies becomes the reader's own at once (names on the
// path without the scan are kShortName bytes at most); a longer one stays in the caller's
// buffer until it is asked for.
inline const uint8_t* ownShortName(_ion_text_reader* t, const uint8_t* name, int32_t length,
                                   const uint8_t* end) {
    return copy_short_name(t, name, length, end) ? t->field_name_buffer : name;
}

// A field whose name is `length` bytes at `name`, its value starting at `value` right after
// the colon, taken by the general value scan.
[[gnu::noinline]] bool fieldByScan(_ion_reader* r, ION_TYPE* type, const uint8_t* name,
                                   int32_t length, const uint8_t* value) {
    _ion_text_reader* t = &r->text;
    const _ion_scanner* s = &t->scanner;
    Cursor c = cursorOf(s);
    c.p = value;
    Found f;
    if (!scanValue(c, s, &f)) return false;
    return moveOnto(r, c, ownShortName(t, name, length, c.end), length, f, type);
}

// A field whose name's first byte is `lead` bytes on, when fewer than twenty bytes follow
// it: the name scanned a byte at a time.
[[gnu::noinline]] bool fieldNearEnd(_ion_reader* r, ION_TYPE* type, int lead) {
    const _ion_text_reader* t = &r->text;
    const uint8_t* end = t->scanner._stream->limit;
    const uint8_t* name = t->scanner._stream->current + lead;
    const uint8_t* q = name;
    while (q < end && kNameByte[*q]) q++;
    if (end - q < 3 || q[0] != '"' || q[1] != ':') return false;
    const auto length = static_cast<int32_t>(q - name);
    if (length >= t->field_name_buffer_size) return false;
    return fieldByScan(r, type, name, length, q + 2);
}

// The reader moved onto a field's value that passes no line end, as the full path leaves it:
// the stream after the value at `after`, the value's token starting at `start`, its text
// (`text`, `text_length`, `value_state`), and the name, `name_length` bytes at `name`, copied
// into the reader's own buffer with one fixed move. An integer's magnitude is set by the
// caller.
[[gnu::always_inline]] inline void placeField(_ion_reader* r, ION_TYPE* type, const uint8_t* after,
                                              const uint8_t* name, int32_t name_length,
                                              ION_SUB_TYPE token, const uint8_t* start,
                                              const uint8_t* text, int32_t text_length,
                                              int32_t value_state) {
    _ion_text_reader* t = &r->text;
    _ion_scanner* s = &t->scanner;
    _ion_stream* stream = s->_stream;
    // The name's bytes are stored last, through a pointer that may alias the rest.
    uint8_t* own = t->field_name_buffer;
    t->annotation_cursor = t->annotation_area;
    s->_token_start = stream->buffer_offset + (start - stream->buffer);
    t->value_start = s->_token_start;
    s->_column += static_cast<int32_t>(after - stream->current);
    stream->current = const_cast<uint8_t*>(after);
    s->_pending_next = s->_pending;
    s->_pending_end = s->_pending;
    t->annotation_count = 0;
    t->annotation_start = -1;
    t->field_name.length = name_length;
    t->field_name.value = own;
    s->_value.value = const_cast<uint8_t*>(text);
    s->_value.length = text_length;
    s->_value_state = value_state;
    t->token = token;
    t->type = token->type;
    t->state = token->state;
    r->at_end = 0;
    *type = token->type;
    std::memcpy(own, name, kShortName);
    own[name_length] = '\0';
}

// A short number right after a field's colon, at `p`, as scanNumber cuts it, its name then
// copied as next_struct_field copies it: the reader moves onto it. False: nothing changed.
inline bool fieldNumber(_ion_reader* r, ION_TYPE* type, const uint8_t* p, const uint8_t* end,
                        const uint8_t* name, int32_t name_length) {
    _ion_scanner* s = &r->text.scanner;
    const bool negative = *p == '-';
    const uint8_t* first = p + (negative ? 1 : 0);
    if (end - first < 17) return false;  // near the end: the general scan
    uint64_t m = static_cast<uint8_t>(*first - '0');
    const uint8_t* q = first + 1;
    if (m > 9) return false;  // a minus without a digit: the general scan
    if (isDigit(*q)) {
        // More than one digit: eight at a time.
        q = first + leadingDigits(first, &m);
    }
    if (q - first == 8) {
        uint64_t part = 0;
        const int32_t n = leadingDigits(q, &part);
        if (n == 8) return false;  // a long run: the general scan
        m = m * kPowersOfTen[n] + part;
        q += n;
    }
    if (q == first || (*first == '0' && q - first > 1)) return false;
    ION_SUB_TYPE token;
    switch (kAfterDigits[*q]) {
        case kIntEnds:
            token = negative ? IST_INT_NEG_DECIMAL : IST_INT_POS_DECIMAL;
            break;
        case kFraction:
            token = IST_DECIMAL;
            q = digitsEnd(q + 1, end);
            if (q >= end) return false;
            if (kAfterDigits[*q] == kExponent) return false;  // with an exponent: the scan
            break;
        default:  // an exponent, or not a decimal number
            return false;
    }
    const auto length = static_cast<int32_t>(q - p);
    if (length >= s->_value_buffer_size) return false;
    // Numbers are read by length alone, and a caller's buffer stays while the value does.
    placeField(r, type, q, name, name_length, token, p, p, length, 1);
    if (token != IST_DECIMAL) {
        s->_int_magnitude = m;
        s->_int_ready = 1;
    } else {
        s->_int_ready = 0;
    }
    return true;
}

// A field's value that starts as a number: fieldNumber, else the general scan.
[[gnu::noinline]] bool fieldNumberOrScan(_ion_reader* r, ION_TYPE* type, const uint8_t* p,
                                         const uint8_t* end, const uint8_t* name,
                                         int32_t name_length) {
    return fieldNumber(r, type, p, end, name, name_length) ||
           fieldByScan(r, type, name, name_length, p);
}

}  // namespace

bool next_struct_field(_ion_reader* r, ION_TYPE* type, int lead) {
    _ion_text_reader* t = &r->text;
    const _ion_stream* stream = t->scanner._stream;
    if (!is_fixed_buffer(stream)) return false;
    const uint8_t* name = stream->current + lead;  // after the comma and quote, or the quote
    const uint8_t* end = stream->limit;
    // Room for sixteen bytes of name, its quote and colon, and the value's first two bytes.
    static_assert(kShortName == 16);
    if (end - name < kShortName + 4) return fieldNearEnd(r, type, lead);
    const uint8_t* q = name + ion_text_scan::plain_name_bytes16(name);
    // The value right after the colon; anything else is for the scan.
    constexpr uint16_t kQuoteColon = '"' | ':' << 8;  // as the two bytes read from memory
    uint16_t quote_colon;
    std::memcpy(&quote_colon, q, sizeof quote_colon);
    if (quote_colon != kQuoteColon) return false;
    const auto length = static_cast<int32_t>(q - name);
    if (t->field_name_buffer_size <= kShortName) {
        if (length >= t->field_name_buffer_size) return false;
        return fieldByScan(r, type, name, length, q + 2);
    }
    const uint8_t* v = q + 2;
    const uint8_t c = *v;
    ION_SUB_TYPE token;
    const uint8_t* after = v + 1;
    int32_t value_state = 0;
    // The kinds in the order JSON data most often has them.
    if (c == '"') {
        // The text stays in the stream until it is read or passed over.
        token = IST_STRING_PLAIN;
        value_state = 2;
    } else if (startsNumber(c)) {
        return fieldNumberOrScan(r, type, v, end, name, length);
    } else if (c == 't' && isKeywordAt(v, end, word4("true"), '\0', 4)) {
        token = IST_BOOL_TRUE;
        after = v + 4;
    } else if (c == 'f' && isKeywordAt(v, end, word4("fals"), 'e', 5)) {
        token = IST_BOOL_FALSE;
        after = v + 5;
    } else if (c == '[') {
        token = IST_LIST;
    } else if (c == '{') {
        if (v[1] == '{') return false;  // "{{" opens a lob
        token = IST_STRUCT;
    } else {
        return fieldByScan(r, type, name, length, v);
    }
    placeField(r, type, after, name, length, token, v, nullptr, 0, value_state);
    t->scanner._int_ready = 0;
    return true;
}

bool open_field_container(_ion_reader* r, ION_TYPE* type) {
    _ion_text_reader* t = &r->text;
    const uint8_t* at = t->scanner._stream->current;
    const uint8_t* limit = t->scanner._stream->limit;
    const uint8_t* name = at + 1;
    const uint8_t* q = name;
    const uint8_t* stop = limit - name > kShortName ? name + kShortName : limit;
    while (q < stop && kNameByte[*q]) q++;
    if (limit - q < 4 || q[0] != '"' || q[1] != ':') return false;
    const uint8_t* opener = q + 2;
    const ION_SUB_TYPE token = container_opener(opener, limit);
    if (token == nullptr) return false;
    const auto length = static_cast<int32_t>(q - name);
    if (length >= t->field_name_buffer_size) return false;
    _ion_scanner* s = &t->scanner;
    if (copy_short_name(t, name, length, limit)) {
        name = t->field_name_buffer;
    } else if (!is_fixed_buffer(s->_stream)) {
        for (int32_t i = 0; i < length; i++) t->field_name_buffer[i] = name[i];  // no call
        t->field_name_buffer[length] = '\0';
        name = t->field_name_buffer;
    }
    // Otherwise the name stays in the caller's buffer until it is asked for.
    s->_stream->current = const_cast<uint8_t*>(opener);
    s->_column += static_cast<int32_t>(opener - at);  // no line end passed
    open_container(r, token, type);
    t->field_name.length = length;
    t->field_name.value = const_cast<uint8_t*>(name);
    return true;
}

}  // namespace ion_text_fast
