// The text scanner.
#include "ion_scanner.h"

#include <cstring>
#include <string>

#include "ion_alloc.h"
#include "ion_helpers.h"
#include "ion_reader.h"
#include "ion_text_scan.h"

using ion::fail;

// ---- Token kinds ----

#define ION_DEFINE_TOKEN(kind, type, state, flags)                                 \
    extern "C" const _ion_token g_IST_##kind = {"IST_" #kind, type, state, flags}; \
    extern "C" const ION_SUB_TYPE IST_##kind = &g_IST_##kind;

// A kind is known by its address: the code compares an ION_SUB_TYPE with the IST_ pointers, so a
// copy of a token would not compare equal to it. The type column is also data for the reader,
// since _ion_reader_text_read_null returns it as the type of the null. A NULL_ row therefore
// carries the type it is a null of, as NULL_INT carries tid_INT.
ION_DEFINE_TOKEN(STRUCT, tid_STRUCT, 4, 0x103)
ION_DEFINE_TOKEN(LIST, tid_LIST, 4, 0x103)
ION_DEFINE_TOKEN(SEXP, tid_SEXP, 4, 0x103)
ION_DEFINE_TOKEN(BLOB, tid_BLOB, 3, 0x3)
ION_DEFINE_TOKEN(CLOB_LONG, tid_CLOB, 3, 0x3)
ION_DEFINE_TOKEN(CLOB_PLAIN, tid_CLOB, 3, 0x3)
ION_DEFINE_TOKEN(STRING_LONG, tid_STRING, 3, 0x3)
ION_DEFINE_TOKEN(STRING_PLAIN, tid_STRING, 3, 0x3)
ION_DEFINE_TOKEN(NAN, tid_FLOAT, 6, 0x3)
ION_DEFINE_TOKEN(MINUS_INF, tid_FLOAT, 6, 0x3)
ION_DEFINE_TOKEN(PLUS_INF, tid_FLOAT, 3, 0x3)
ION_DEFINE_TOKEN(SYMBOL_EXTENDED, tid_SYMBOL, 3, 0x2)
ION_DEFINE_TOKEN(SYMBOL_QUOTED, tid_SYMBOL, 6, 0x3)
ION_DEFINE_TOKEN(SYMBOL_PLAIN, tid_SYMBOL, 6, 0x3)
ION_DEFINE_TOKEN(TIMESTAMP_WITH_FRAC_SECS, tid_TIMESTAMP, 6, 0x3)
ION_DEFINE_TOKEN(TIMESTAMP_WITH_SECS, tid_TIMESTAMP, 6, 0x3)
ION_DEFINE_TOKEN(TIMESTAMP_TIME, tid_TIMESTAMP, 6, 0x3)
ION_DEFINE_TOKEN(TIMESTAMP_DAY, tid_TIMESTAMP, 6, 0x3)
ION_DEFINE_TOKEN(TIMESTAMP_MONTH, tid_TIMESTAMP, 6, 0x3)
ION_DEFINE_TOKEN(TIMESTAMP_YEAR, tid_TIMESTAMP, 6, 0x3)
ION_DEFINE_TOKEN(DECIMAL_D, tid_DECIMAL, 6, 0x23)
ION_DEFINE_TOKEN(DECIMAL, tid_DECIMAL, 6, 0x23)
ION_DEFINE_TOKEN(FLOAT_32, tid_FLOAT, 6, 0x23)
ION_DEFINE_TOKEN(FLOAT_64, tid_FLOAT, 6, 0x23)
ION_DEFINE_TOKEN(INT_POS_HEX, tid_INT, 6, 0x23)
ION_DEFINE_TOKEN(INT_POS_DECIMAL, tid_INT, 6, 0x23)
ION_DEFINE_TOKEN(INT_NEG_HEX, tid_INT, 6, 0x23)
ION_DEFINE_TOKEN(INT_NEG_DECIMAL, tid_INT, 6, 0x23)
ION_DEFINE_TOKEN(BOOL_FALSE, tid_BOOL, 6, 0x3)
ION_DEFINE_TOKEN(BOOL_TRUE, tid_BOOL, 6, 0x3)
ION_DEFINE_TOKEN(NULL_STRUCT, tid_STRUCT, 6, 0x13)
ION_DEFINE_TOKEN(NULL_LIST, tid_LIST, 6, 0x13)
ION_DEFINE_TOKEN(NULL_SEXP, tid_SEXP, 6, 0x13)
ION_DEFINE_TOKEN(NULL_BLOB, tid_BLOB, 6, 0x13)
ION_DEFINE_TOKEN(NULL_CLOB, tid_CLOB, 6, 0x13)
ION_DEFINE_TOKEN(NULL_STRING, tid_STRING, 6, 0x13)
ION_DEFINE_TOKEN(NULL_SYMBOL, tid_SYMBOL, 6, 0x13)
ION_DEFINE_TOKEN(NULL_TIMESTAMP, tid_TIMESTAMP, 6, 0x13)
ION_DEFINE_TOKEN(NULL_DECIMAL, tid_DECIMAL, 6, 0x13)
ION_DEFINE_TOKEN(NULL_FLOAT, tid_FLOAT, 6, 0x13)
ION_DEFINE_TOKEN(NULL_INT, tid_INT, 6, 0x13)
ION_DEFINE_TOKEN(NULL_BOOL, tid_BOOL, 6, 0x13)
ION_DEFINE_TOKEN(NULL_NULL, tid_NULL, 6, 0x13)
ION_DEFINE_TOKEN(COMMA, tid_none, -2, 0xC)
ION_DEFINE_TOKEN(CLOSE_PAREN, tid_EOF, 6, 0x42)
ION_DEFINE_TOKEN(CLOSE_BRACKET, tid_EOF, 6, 0x44)
ION_DEFINE_TOKEN(CLOSE_SINGLE_BRACE, tid_EOF, 6, 0x48)
ION_DEFINE_TOKEN(DOUBLE_BRACE, tid_none, 5, 0x3)
ION_DEFINE_TOKEN(SINGLE_COLON, tid_none, 1, 0)
ION_DEFINE_TOKEN(EOF, tid_EOF, -1, 0x1)
ION_DEFINE_TOKEN(NONE, tid_none, 0, 0)
ION_DEFINE_TOKEN(DATAGRAM, tid_DATAGRAM, -2, 0)
ION_DEFINE_TOKEN(ERROR, tid_none, -2, 0)

// ---- Character classes ----

namespace {

// The loop stops at the NUL before comparing it, so isIn(0, set) is false for any set. A class
// that includes byte 0 has to test for it separately, as whitespaceOf and terminatorOf do. The
// set's chars are widened as unsigned, so bytes above 127 would compare correctly too.
constexpr bool isIn(int c, const char* set) {
    for (const char* p = set; *p != '\0'; ++p) {
        if (static_cast<unsigned char>(*p) == c) return true;
    }
    return false;
}

constexpr bool isLetter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

constexpr int32_t whitespaceOf(int c) {
    return (c == 0 || isIn(c, "\t\n\r ")) ? 1 : 0;
}
constexpr int32_t terminatorOf(int c) {
    if (c == 0 || isIn(c, "\t\n\r \"'(),:[]{}")) return 1;
    return c == '/' ? 2 : 0;
}
constexpr int32_t terminator2Of(int c) {
    return isIn(c, "*/") ? 1 : 0;
}
// Digits are in the class because they may stand inside a plain symbol such as a1. They cannot
// start one, since _ion_scanner_next_actual tests for a digit before it looks in this table.
constexpr int32_t basicSymbolOf(int c) {
    return (c == '$' || c == '_' || isDigit(c) || isLetter(c)) ? 1 : 0;
}
// A '/' is an operator character although it can also start a comment. By the time
// _ion_scanner_next_actual looks here, readPast has already consumed the comments, so a '/' that
// arrives starts a symbol.
constexpr int32_t operatorOf(int c) {
    return (c != 0 && isIn(c, "!#%&*+-./;<=>?^~|`@")) ? 1 : 0;
}
// The mark for "not a digit" is -1 because 0 is the value of '0'. isHexDigit relies on this by
// testing for >= 0.
constexpr int32_t hexValueOf(int c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// The padding character '=' gets -1 like any foreign byte, so isBase64Char rejects it and
// _ion_scanner_read_as_base64 has to admit it explicitly in the last two places of a group.
constexpr int32_t base64ValueOf(int c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (isDigit(c)) return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
constexpr int32_t isBase64Of(int c) {
    return base64ValueOf(c) >= 0 ? 1 : 0;
}

}  // namespace

// Each level lists the level below four times, so ION_R256(f) expands to f(0) through f(255) and
// entry i of a table is f(i). The argument b is pasted without parentheses, which works because it
// takes part in additions alone: f(0 + 16 + 4 + 1) is f(21).
#define ION_R4(f, b) f(b), f(b + 1), f(b + 2), f(b + 3)
#define ION_R16(f, b) ION_R4(f, b), ION_R4(f, b + 4), ION_R4(f, b + 8), ION_R4(f, b + 12)
#define ION_R64(f, b) ION_R16(f, b), ION_R16(f, b + 16), ION_R16(f, b + 32), ION_R16(f, b + 48)
#define ION_R256(f) ION_R64(f, 0), ION_R64(f, 64), ION_R64(f, 128), ION_R64(f, 192)

extern "C" {
// These tables take a byte as index. The codes for line ends and for the end of input lie outside
// 0 to 255, so a character from readChar has to pass isByte before it is used as an index.
const int32_t _Ion_is_whitespace_char[256] = {ION_R256(whitespaceOf)};
const int32_t _Ion_value_terminators[256] = {ION_R256(terminatorOf)};
const int32_t _Ion_value_terminators2[256] = {ION_R256(terminator2Of)};
const int32_t _ion_is_basic_symbol_character[256] = {ION_R256(basicSymbolOf)};
const int32_t _ion_is_operator_character[256] = {ION_R256(operatorOf)};
const int32_t _ion_hex_character_value[256] = {ION_R256(hexValueOf)};
const int32_t _Ion_base64_value[256] = {ION_R256(base64ValueOf)};
const int32_t _Ion_is_base64_char[256] = {ION_R256(isBase64Of)};
}

// ---- Helpers ----

namespace {

// The value shares a variable with real characters in readPast, so it has to differ from every
// byte, from ION_CHAR_EOF and from the line end codes.
constexpr int kNoChar = -100;  // "whitespace consumed" from the comment and mark helpers

// This depends on the order of the codes: CR, CRNL and NL are consecutive and ascending, and the
// three escaped line ends follow above them. The escaped ones are deliberately outside the range
// tested here.
bool isLineEnd(int c) {
    return c <= ION_CHAR_NL && c >= ION_CHAR_CR;
}
bool isByte(int c) {
    return c >= 0 && c <= 255;
}
bool isBase64Char(int c) {
    return isByte(c) && _Ion_is_base64_char[c] != 0;
}
bool isHexDigit(int c) {
    return isByte(c) && _ion_hex_character_value[c] >= 0;
}
bool isLower(int c) {
    return c >= 'a' && c <= 'z';
}

// A raw byte, straight from the stream's buffer while it has bytes; -1 at the end.
ion_error_code readByte(_ion_scanner* s, int* b) {
    _ion_stream* stream = s->_stream;
    if (stream->current != nullptr && stream->current < stream->limit) {
        *b = *stream->current++;
        return ION_OK;
    }
    int32_t byte = 0;
    ion_error_code err = ion_stream_read_byte(stream, &byte);
    if (err != ION_OK) return err;
    *b = byte;
    return ION_OK;
}

// One character: plain bytes come straight from the stream's buffer, counting the column; line
// ends, the buffer's end and anything else go the long way.
[[gnu::always_inline]] inline ion_error_code readChar(_ion_scanner* s, int* c) {
    _ion_stream* stream = s->_stream;
    uint8_t* at = stream->current;
    // A CR or LF has to go through _ion_scanner_read_char, which joins CR LF into one code and
    // moves the line count. Taken here, it would be counted as a column.
    if (at != nullptr && at < stream->limit && *at != '\r' && *at != '\n') {
        *c = *at;
        stream->current = at + 1;
        s->_column++;
        return ION_OK;
    }
    return _ion_scanner_read_char(s, c);
}

ion_error_code unreadByte(_ion_scanner* s, int b) {
    // The byte just read goes back by moving the position when it is still in the buffer.
    _ion_stream* stream = s->_stream;
    uint8_t* at = stream->current - 1;
    // The position may move back only over the very byte that is being returned. The end of input,
    // -1, fails the first test and is left to ion_stream_unread_byte.
    if (b >= 0 && stream->current != nullptr && stream->current > stream->buffer && *at == b &&
        (stream->flags & ION_STREAM_FLAG_CAN_READ) != 0) {
        const _ion_stream_page* page =
            (stream->flags & ION_STREAM_FLAG_UNPAGED) == 0 ? stream->current_page : nullptr;
        // In a paged stream the position must not drop below the start of the current page's
        // bytes; a byte from before that point goes back through the stream.
        if (page == nullptr || at >= page->data + page->start) {
            stream->current = at;
            return ION_OK;
        }
    }
    return ion_stream_unread_byte(s->_stream, b);
}

// Appends to the token text in the value buffer; every byte needs room.
ion_error_code append(_ion_scanner* s, int c) {
    // The buffer is not grown here, so its size bounds the text of a number or timestamp. With 16
    // bytes the text can have 15 characters, because finishValue needs one more for the NUL.
    if (s->_value.length >= s->_value_buffer_size) return fail(ION_ERR_TOKEN_TOO_LONG);
    s->_value_buffer[s->_value.length++] = static_cast<uint8_t>(c);
    return ION_OK;
}

// Ends the token text with a NUL (not counted) and marks it as read.
ion_error_code finishValue(_ion_scanner* s) {
    if (s->_value.length >= s->_value_buffer_size) return fail(ION_ERR_TOKEN_TOO_LONG);
    s->_value_buffer[s->_value.length] = 0;
    s->_value.value = s->_value_buffer;
    s->_value_state = 1;
    return ION_OK;
}

// Clearing _int_ready keeps a hex integer, a float or a long integer from being read with the
// magnitude of the number before it. _ion_scanner_read_possible_number sets the flag again for
// decimal integers of at most 18 digits.
void startValue(_ion_scanner* s) {
    s->_int_ready = 0;
    s->_value.length = 0;
    s->_value.value = s->_value_buffer;
}

// Appends the digits at the stream's position that fit in the value buffer, counting their
// columns; the character after them is left unread.
ion_error_code appendDigitRun(_ion_scanner* s, int* count, uint64_t* magnitude) {
    _ion_stream* stream = s->_stream;
    const uint8_t* from = stream->current;
    *count = 0;
    // An empty buffer is not an error: the count stays 0 and the caller goes on with readChar,
    // which asks the stream for more.
    if (from == nullptr || from >= stream->limit) return ION_OK;
    const uint8_t* end = stream->limit;
    const int room = s->_value_buffer_size - s->_value.length;
    // When the value buffer is the tighter limit, the run stops early with digits still ahead. The
    // caller then passes the next digit to append, which reports ION_ERR_TOKEN_TOO_LONG.
    if (end - from > room) end = from + room;
    const uint8_t* p = from;
    uint64_t m = *magnitude;  // wraps past 19 digits; only shorter runs are used
    while (p < end && isDigit(*p)) m = m * 10 + static_cast<uint64_t>(*p++ - '0');
    *magnitude = m;
    const int n = static_cast<int>(p - from);
    std::memcpy(s->_value_buffer + s->_value.length, from, static_cast<size_t>(n));
    s->_value.length += n;
    stream->current = const_cast<uint8_t*>(p);
    s->_column += n;
    *count = n;
    return ION_OK;
}

// The next byte when it is already in the stream's buffer, else -1; nothing is consumed.
int peekByte(_ion_scanner* s) {
    const _ion_stream* stream = s->_stream;
    if (stream->current == nullptr || stream->current >= stream->limit) return -1;
    return *stream->current;
}

// Whether the buffered bytes at the stream's position spell `rest` followed by a byte that
// plainly ends a value; if so they are consumed and counted. Otherwise nothing is consumed and
// the caller decides the long way.
bool takeBufferedKeyword(_ion_scanner* s, const char* rest, int length) {
    _ion_stream* stream = s->_stream;
    const uint8_t* at = stream->current;
    // One byte beyond the keyword has to be buffered too, since it decides whether the word ends
    // there. Input that ends in "true" therefore takes the long way through
    // _ion_scanner_peek_keyword, which can meet the end of input.
    if (at == nullptr || stream->limit - at <= length) return false;
    if (std::memcmp(at, rest, static_cast<size_t>(length)) != 0) return false;
    if (_Ion_value_terminators[at[length]] != 1) return false;
    stream->current = const_cast<uint8_t*>(at) + length;
    s->_column += length;
    return true;
}

// Exactly `count` digits, appended.
ion_error_code appendDigits(_ion_scanner* s, int count, ion_error_code bad) {
    for (int i = 0; i < count; ++i) {
        int c = 0;
        ion_error_code err = readChar(s, &c);
        if (err != ION_OK) return err;
        if (!isDigit(c)) return fail(bad);
        if ((err = append(s, c)) != ION_OK) return err;
    }
    return ION_OK;
}

ion_error_code expectChar(_ion_scanner* s, int expected, ion_error_code bad) {
    int c = 0;
    ion_error_code err = readChar(s, &c);
    if (err != ION_OK) return err;
    if (c != expected) return fail(bad);
    return append(s, c);
}

// The character after a token must end it; it is pushed back either way.
ion_error_code requireTerminator(_ion_scanner* s, int c, ion_error_code bad) {
    // The test has to come before the push back: for a '/', _ion_scanner_is_value_terminator reads
    // the character that follows c, so the stream must still stand behind c.
    int is = 0;
    ion_error_code err = _ion_scanner_is_value_terminator(s, c, &is);
    if (err == ION_OK) err = _ion_scanner_unread_char(s, c);
    if (err != ION_OK) return err;
    return is ? ION_OK : fail(bad);
}

// Bytes that begin a token outright: not whitespace, a line end, a comment's slash or the
// first byte of a byte order mark.
constexpr uint8_t tokenStartOf(int c) {
    return (c == 0 || c == 0xEF || isIn(c, "\t\n\r /")) ? 0 : 1;
}
constexpr uint8_t kTokenStart[256] = {ION_R256(tokenStartOf)};

// Copies the plain bytes at the stream's position, up to `room` of them, and counts their
// columns; returns how many it copied.
int copyPlainRun(_ion_scanner* s, char* buffer, int room) {
    _ion_stream* stream = s->_stream;
    const uint8_t* from = stream->current;
    // A result of 0 does not mean the text has ended. readQuoted then calls readChar, which
    // fetches more input or returns the character that stopped the run.
    if (from == nullptr || from >= stream->limit) return 0;
    const uint8_t* end = stream->limit;
    if (end - from > room) end = from + room;
    // The run's whole length is added to the column and the line count is left alone, so it must
    // stop before a line end. It must also stop before a quote or a backslash, which readQuoted
    // has to see itself.
    const uint8_t* p = ion_text_scan::find_run_end(from, end, true);
    int n = static_cast<int>(p - from);
    std::memcpy(buffer, from, static_cast<size_t>(n));
    stream->current = const_cast<uint8_t*>(p);
    s->_column += n;
    return n;
}

// Text of a quoted token; in a clob an escape is one byte, as clobs hold bytes.
ion_error_code readQuoted(_ion_scanner* s, char* buffer, int size, int quote, bool clob, int* count,
                          int* complete) {
    int n = 0;
    *complete = 0;
    // Bytes of a character that did not fit into the previous call's buffer come first. Reading on
    // from the stream before delivering them would put the text out of order.
    ion_error_code err = _ion_scanner_read_cached_bytes(s, buffer, size, &n);
    if (err != ION_OK) return err;
    while (n < size) {
        n += copyPlainRun(s, buffer + n, size - n);
        // A full buffer returns with complete at 0 even if the closing quote is next. For abc" and
        // a size of 3, the first call gives 3 bytes and complete 0, and the second gives 0 bytes
        // and complete 1.
        if (n >= size) break;
        int c = 0;
        if ((err = readChar(s, &c)) != ION_OK) return err;
        // The end of input is tested before the quote, because quote is -1 for triple-quoted text
        // and the end of input reads as -1 as well.
        if (c == ION_CHAR_EOF) return fail(ION_ERR_UNEXPECTED_EOF);
        int k = 0;
        if (isLineEnd(c)) {
            // Only triple-quoted text may hold a raw line end. It is stored as the bytes that
            // stood in the input, so a CR LF gives two bytes, the second of which may have to wait
            // in _pending.
            if (quote != -1) return fail(ION_ERR_NEWLINE_IN_STRING);
            if ((err = _ion_scanner_encode_utf8_char(s, c, buffer + n, size - n, &k)) != ION_OK) {
                return err;
            }
            n += k;
            continue;
        }
        if (c == quote) {
            *complete = 1;
            break;
        }
        // In triple-quoted text a single quote is ordinary unless two more follow. In '''it's'''
        // the quote before the s is kept, and the last three are consumed together and end the
        // segment.
        if (quote == -1 && c == '\'') {
            int found = 0;
            if ((err = _ion_scanner_peek_two_single_quotes(s, &found)) != ION_OK) return err;
            if (found) {
                *complete = 1;
                break;
            }
            buffer[n++] = '\'';
            continue;
        }
        if (c == '\\') {
            int e = 0;
            if ((err = _ion_scanner_read_escaped_char(s, &e)) != ION_OK) return err;
            if (e <= ION_CHAR_ESC_NL && e >= ION_CHAR_ESC_CR) continue;  // line continuation
            // An escape such as \xE9 becomes the one byte E9 in a clob. In a string it is the
            // character U+00E9, which is written as the two bytes C3 A9.
            if (clob) {
                if (e > 0xFF) return fail(ION_ERR_INVALID_LOB);
                buffer[n++] = static_cast<char>(e);
                continue;
            }
            if ((err = _ion_scanner_encode_utf8_char(s, e, buffer + n, size - n, &k)) != ION_OK) {
                return err;
            }
            n += k;
            continue;
        }
        buffer[n++] = static_cast<char>(c);
    }
    *count = n;
    return ION_OK;
}

bool isClob(ION_SUB_TYPE t) {
    return t == IST_CLOB_PLAIN || t == IST_CLOB_LONG;
}

// The first character outside the table is pushed back, so the next token starts with it. isByte
// keeps a line end or the end of input from being used as an index.
ion_error_code skipRun(_ion_scanner* s, const int32_t* table) {
    int c = 0;
    ion_error_code err;
    do {
        if ((err = readChar(s, &c)) != ION_OK) return err;
    } while (isByte(c) && table[c]);
    return _ion_scanner_unread_char(s, c);
}

// There is no partial result as in readQuoted: a symbol longer than size is an error, so the whole
// run has to fit into one call. The character that ends the run stays in the stream.
ion_error_code copyRun(_ion_scanner* s, const int32_t* table, char* buffer, int size, int* count) {
    int n = 0, c = 0;
    ion_error_code err;
    for (;;) {
        if ((err = readChar(s, &c)) != ION_OK) return err;
        if (!isByte(c) || !table[c]) break;
        if (n >= size) return fail(ION_ERR_TOKEN_TOO_LONG);
        buffer[n++] = static_cast<char>(c);
    }
    if ((err = _ion_scanner_unread_char(s, c)) != ION_OK) return err;
    *count = n;
    return ION_OK;
}

// Lob whitespace, then "}}"; `eof` and `other` are the codes for what else may come.
ion_error_code closingBraces(_ion_scanner* s, ion_error_code eof, ion_error_code other) {
    int c = 0;
    ion_error_code err = _ion_scanner_read_past_lob_whitespace(s, &c);
    if (err != ION_OK) return err;
    // The first round judges the character that the whitespace skipper returned, and the second
    // reads the one right after it. The braces must therefore be adjacent: "} }" fails with the
    // code in `other`.
    for (int i = 0; i < 2; ++i) {
        if (i == 1 && (err = readChar(s, &c)) != ION_OK) return err;
        if (c == ION_CHAR_EOF) return fail(eof);
        if (c != '}') return fail(other);
    }
    return ION_OK;
}

}  // namespace

extern "C" {

// ---- Life cycle ----

ion_error_code _ion_scanner_initialize_helper(_ion_scanner* s, _ion_stream* stream, void* owner,
                                              int32_t value_buffer_size) {
    if (s == nullptr || stream == nullptr || owner == nullptr || value_buffer_size < 1) {
        return fail(ION_ERR_INVALID_ARG);
    }
    std::memset(s, 0, sizeof *s);
    s->_stream = stream;
    // The value buffer is allocated under `owner` and is not released by any function of the
    // scanner, so the owner has to outlive the scanner's use.
    s->_value_buffer = static_cast<uint8_t*>(_ion_alloc_with_owner(owner, value_buffer_size));
    if (s->_value_buffer == nullptr) return fail(ION_ERR_NO_MEMORY);
    s->_value_buffer_size = value_buffer_size;
    return _ion_scanner_reset(s);
}

ion_error_code _ion_scanner_initialize(_ion_scanner* s, _ion_reader* reader) {
    if (reader == nullptr) return fail(ION_ERR_INVALID_ARG);
    return _ion_scanner_initialize_helper(s, reader->stream, reader,
                                          reader->options.value_buffer_size);
}

// Forgets the current value but not a put-back token: _ion_scanner_un_next has saved its length,
// and its bytes remain in the value buffer for _ion_scanner_next to point at again. Emptying
// _pending keeps the rest of a half-delivered character out of the next text.
ion_error_code _ion_scanner_reset_value(_ion_scanner* s) {
    if (s->_unread_token == IST_NONE) s->_int_ready = 0;  // a put-back token keeps its integer
    s->_value.length = 0;
    s->_value.value = nullptr;
    s->_value_state = 0;
    s->_token_start = -1;
    s->_pending_next = s->_pending;
    s->_pending_end = s->_pending;
    return ION_OK;
}

ion_error_code _ion_scanner_reset(_ion_scanner* s) {
    _ion_scanner_reset_value(s);
    // _ion_scanner_reset_value leaves the flag alone while a token is put back. A full reset drops
    // that token too, so the flag is cleared regardless.
    s->_int_ready = 0;
    s->_line = 1;
    s->_column = 0;
    s->_saved_column = 0;
    // After the memset in _ion_scanner_initialize_helper this field is null, which is not
    // IST_NONE. Without the assignment _ion_scanner_next would take it for a put-back token and
    // hand out a null kind.
    s->_unread_token = IST_NONE;
    s->_unread_value_state = 0;
    s->_unread_value_length = 0;
    return ION_OK;
}

// Only the link to the stream is dropped; neither the stream nor the value buffer is closed or
// freed here.
ion_error_code _ion_scanner_close(_ion_scanner* s) {
    s->_stream = nullptr;
    return ION_OK;
}

// ---- Characters ----

ion_error_code _ion_scanner_read_char_newline_helper(_ion_scanner* s, int byte, int* c) {
    if (byte == '\r') {
        int next = 0;
        // One byte of look-ahead tells a lone CR from CR LF. If it is something else it goes back
        // with unreadByte and not with _ion_scanner_unread_char, because readByte did not count it
        // as a column.
        ion_error_code err = readByte(s, &next);
        if (err != ION_OK) return err;
        if (next == '\n') {
            *c = ION_CHAR_CRNL;
        } else {
            if (next != -1 && (err = unreadByte(s, next)) != ION_OK) return err;
            *c = ION_CHAR_CR;
        }
    } else {
        *c = ION_CHAR_NL;
    }
    // The saved column includes the line end itself. One value is kept, so the column can be
    // restored for the latest line end alone.
    s->_saved_column = s->_column;
    s->_column = 0;
    s->_line++;
    return ION_OK;
}

ion_error_code _ion_scanner_read_char(_ion_scanner* s, int* c) {
    int b = 0;
    ion_error_code err = readByte(s, &b);
    if (err != ION_OK) return err;
    s->_column++;
    if (b == '\r' || b == '\n') return _ion_scanner_read_char_newline_helper(s, b, c);
    *c = b;
    return ION_OK;
}

ion_error_code _ion_scanner_unread_char(_ion_scanner* s, int c) {
    // A line end goes back as the bytes it stands for, last byte first.
    static const char* const kLineEnds[] = {"\\\n", "\\\r\n", "\\\r", "\n", "\r\n", "\r"};
    // The table runs downward from ION_CHAR_ESC_NL to ION_CHAR_CR, so the index is the distance
    // from the top code. The order of the codes and of the strings has to change together.
    if (c >= ION_CHAR_CR && c <= ION_CHAR_ESC_NL) {
        const char* bytes = kLineEnds[ION_CHAR_ESC_NL - c];
        // The byte pushed back last is the next one read, hence the reverse order: for CR LF the
        // LF goes back first.
        for (int i = static_cast<int>(std::strlen(bytes)) - 1; i >= 0; --i) {
            ion_error_code err = unreadByte(s, static_cast<unsigned char>(bytes[i]));
            if (err != ION_OK) return err;
        }
        // Back to where the line end was read from: its own count is undone as well.
        s->_line--;
        // After five characters a line end raises the column to 6, which is saved before the
        // column becomes 0. Pushing the line end back restores 6 - 1 = 5.
        s->_column = s->_saved_column > 0 ? s->_saved_column - 1 : 0;
        return ION_OK;
    }
    ion_error_code err = unreadByte(s, c);
    if (err != ION_OK) return err;
    s->_column--;
    return ION_OK;
}

// A plain forward: _ion_scanner_unread_char already takes back the line count when c is a line
// end.
ion_error_code _ion_scanner_unread_char_uncount_line(_ion_scanner* s, int c) {
    return _ion_scanner_unread_char(s, c);
}

// The line end is consumed along with the comment. The end of input also finishes the comment and
// is not an error, unlike in _ion_scanner_read_to_end_of_long_comment.
ion_error_code _ion_scanner_read_to_one_line_comment(_ion_scanner* s) {
    int c = 0;
    do {
        ion_error_code err = readChar(s, &c);
        if (err != ION_OK) return err;
    } while (c != ION_CHAR_EOF && !isLineEnd(c));
    return ION_OK;
}

ion_error_code _ion_scanner_read_to_end_of_long_comment(_ion_scanner* s) {
    int c = 0, previous = 0;
    for (;;) {
        ion_error_code err = readChar(s, &c);
        if (err != ION_OK) return err;
        if (c == ION_CHAR_EOF) return fail(ION_ERR_UNEXPECTED_EOF);
        if (previous == '*' && c == '/') return ION_OK;
        previous = c;
    }
}

// After a "/": a comment or a "/" before a line end is consumed (c = kNoChar); otherwise the
// "/" is the character.
ion_error_code _ion_scanner_read_past_comment(_ion_scanner* s, int* c) {
    int next = 0;
    ion_error_code err = readChar(s, &next);
    if (err != ION_OK) return err;
    if (next == '*') {
        err = _ion_scanner_read_to_end_of_long_comment(s);
    } else if (next == '/') {
        err = _ion_scanner_read_to_one_line_comment(s);
    } else if (!isLineEnd(next)) {
        if ((err = _ion_scanner_unread_char(s, next)) != ION_OK) return err;
        *c = '/';
        return ION_OK;
    }
    if (err != ION_OK) return err;
    *c = kNoChar;
    return ION_OK;
}

// After a 0xEF: a whole byte order mark is consumed (c = kNoChar); otherwise 0xEF is the
// character and what followed it is pushed back.
ion_error_code _ion_scanner_read_past_unicode_byte_order_mark(_ion_scanner* s, int* c) {
    int b2 = 0, b3 = 0;
    ion_error_code err = readChar(s, &b2);
    if (err != ION_OK) return err;
    if (b2 == 0xBB) {
        if ((err = readChar(s, &b3)) != ION_OK) return err;
        if (b3 == 0xBF) {
            *c = kNoChar;
            return ION_OK;
        }
        // The pushes run from the last character read to the first, so b3 goes back before b2 and
        // the two are read again in their old order.
        if ((err = _ion_scanner_unread_char(s, b3)) != ION_OK) return err;
    }
    if ((err = _ion_scanner_unread_char(s, b2)) != ION_OK) return err;
    *c = 0xEF;
    return ION_OK;
}

// Skips NULs, tabs, blanks, line ends and byte order marks until another character turns up, which
// is consumed and returned. The end of input comes back as a character too. Inside a lob
// `comments` must be false, because '/' is a base64 digit there: the "//" in "//8=" is data and
// not the start of a comment.
static ion_error_code readPast(_ion_scanner* s, int* out, bool comments) {
    for (;;) {
        int c = 0;
        ion_error_code err = readChar(s, &c);
        if (err != ION_OK) return err;
        if (c == 0 || c == '\t' || c == ' ' || isLineEnd(c)) continue;
        if (c == '/' && comments) {
            if ((err = _ion_scanner_read_past_comment(s, &c)) != ION_OK) return err;
            if (c == kNoChar) continue;
        } else if (c == 0xEF) {
            if ((err = _ion_scanner_read_past_unicode_byte_order_mark(s, &c)) != ION_OK) {
                return err;
            }
            if (c == kNoChar) continue;
        }
        *out = c;
        return ION_OK;
    }
}

ion_error_code _ion_scanner_read_past_whitespace(_ion_scanner* s, int* c) {
    return readPast(s, c, true);
}

ion_error_code _ion_scanner_read_past_lob_whitespace(_ion_scanner* s, int* c) {
    return readPast(s, c, false);
}

// The caller must have read c already, so that the stream stands right behind it. Nothing is
// consumed in the end: the extra character read for a '/' goes back. A '/' followed by the end of
// input does not end a value.
ion_error_code _ion_scanner_is_value_terminator(_ion_scanner* s, int c, int* is) {
    if (c == ION_CHAR_EOF || isLineEnd(c)) {
        *is = 1;
        return ION_OK;
    }
    if (!isByte(c) || _Ion_value_terminators[c] == 0) {
        *is = 0;
        return ION_OK;
    }
    if (_Ion_value_terminators[c] == 1) {
        *is = 1;
        return ION_OK;
    }
    int next = 0;
    ion_error_code err = readChar(s, &next);
    if (err == ION_OK) err = _ion_scanner_unread_char(s, next);
    if (err != ION_OK) return err;
    *is = (isByte(next) && _Ion_value_terminators2[next]) ? 1 : 0;
    return ION_OK;
}

// ---- Peeks ----

ion_error_code _ion_scanner_peek_double_colon(_ion_scanner* s, int* found) {
    // Whitespace and comments before the colons are consumed even when nothing is found; only the
    // characters after them are pushed back. When both colons are there, they are consumed.
    int c = 0, c2 = 0;
    *found = 0;
    ion_error_code err = _ion_scanner_read_past_whitespace(s, &c);
    if (err != ION_OK) return err;
    if (c == ':') {
        if ((err = readChar(s, &c2)) != ION_OK) return err;
        if (c2 == ':') {
            *found = 1;
            return ION_OK;
        }
        if ((err = _ion_scanner_unread_char(s, c2)) != ION_OK) return err;
    }
    return _ion_scanner_unread_char(s, c);
}

// To be called after a first quote has been consumed. It takes both further quotes or leaves the
// input where it was, so an empty quoted symbol '' is not mistaken for the start of a long string.
ion_error_code _ion_scanner_peek_two_single_quotes(_ion_scanner* s, int* found) {
    int c = 0, c2 = 0;
    *found = 0;
    ion_error_code err = readChar(s, &c);
    if (err != ION_OK) return err;
    if (c == '\'') {
        if ((err = readChar(s, &c2)) != ION_OK) return err;
        if (c2 == '\'') {
            *found = 1;
            return ION_OK;
        }
        if ((err = _ion_scanner_unread_char(s, c2)) != ION_OK) return err;
    }
    return _ion_scanner_unread_char(s, c);
}

// Looks for another segment of a long string or clob. If found, its three opening quotes are
// consumed and the text can be read at once. If not, the whitespace is gone but the first
// character after it is back in the stream.
ion_error_code _ion_scanner_peek_for_next_triple_quote(_ion_scanner* s, int* found) {
    int c = 0;
    *found = 0;
    ion_error_code err = _ion_scanner_read_past_lob_whitespace(s, &c);
    if (err != ION_OK) return err;
    if (c == '\'') {
        if ((err = _ion_scanner_peek_two_single_quotes(s, found)) != ION_OK) return err;
        if (*found) return ION_OK;
    }
    return _ion_scanner_unread_char(s, c);
}

// Pushes the characters back from last to first, so they are read again in their original order.
// The one that failed to match is part of the array.
static ion_error_code unwind(_ion_scanner* s, const int* chars, int n) {
    for (int i = n - 1; i >= 0; --i) {
        ion_error_code err = _ion_scanner_unread_char(s, chars[i]);
        if (err != ION_OK) return err;
    }
    return ION_OK;
}

// `rest` is the keyword without its first letter, which the caller holds. For "truex" the letters
// r, u, e match, but x does not end a value, so x, e, u, r go back and the text can be read as a
// symbol. On success the terminator stays in the stream. At most 15 characters are compared, which
// keeps `chars` in bounds.
ion_error_code _ion_scanner_peek_keyword(_ion_scanner* s, const char* rest, int* found) {
    int chars[16];
    int n = 0;
    *found = 0;
    ion_error_code err;
    for (const char* p = rest; *p != '\0' && n < 15; ++p) {
        if ((err = readChar(s, &chars[n])) != ION_OK) return err;
        if (chars[n++] != static_cast<unsigned char>(*p)) return unwind(s, chars, n);
    }
    int c = 0, is = 0;
    if ((err = readChar(s, &c)) != ION_OK) return err;
    if ((err = _ion_scanner_is_value_terminator(s, c, &is)) != ION_OK) return err;
    if ((err = _ion_scanner_unread_char(s, c)) != ION_OK) return err;
    if (!is) return unwind(s, chars, n);
    *found = 1;
    return ION_OK;
}

// Called after an 'n'. A '.' after "ull" is consumed, because a type name must follow; any other
// terminator goes back to the stream and is merely reported in `following`. For "nullable"
// everything read is pushed back and found stays 0.
ion_error_code _ion_scanner_peek_for_null(_ion_scanner* s, int* found, int* following) {
    int chars[4];
    int n = 0;
    *found = 0;
    ion_error_code err;
    for (const char* p = "ull"; *p != '\0'; ++p) {
        if ((err = readChar(s, &chars[n])) != ION_OK) return err;
        if (chars[n++] != *p) return unwind(s, chars, n);
    }
    int c = 0;
    if ((err = readChar(s, &c)) != ION_OK) return err;
    if (c == '.') {
        *found = 1;
        *following = '.';
        return ION_OK;
    }
    int is = 0;
    if ((err = _ion_scanner_is_value_terminator(s, c, &is)) != ION_OK) return err;
    if ((err = _ion_scanner_unread_char(s, c)) != ION_OK) return err;
    if (!is) return unwind(s, chars, n);
    *found = 1;
    *following = c;
    return ION_OK;
}

// ---- Tokens ----

ION_SUB_TYPE _ion_scanner_check_typename(const char* name, int length) {
    static const struct {
        const char* name;
        const ION_SUB_TYPE* token;
    } kTypes[] = {
        {"null", &IST_NULL_NULL},       {"bool", &IST_NULL_BOOL},
        {"int", &IST_NULL_INT},         {"float", &IST_NULL_FLOAT},
        {"decimal", &IST_NULL_DECIMAL}, {"timestamp", &IST_NULL_TIMESTAMP},
        {"symbol", &IST_NULL_SYMBOL},   {"string", &IST_NULL_STRING},
        {"clob", &IST_NULL_CLOB},       {"blob", &IST_NULL_BLOB},
        {"list", &IST_NULL_LIST},       {"sexp", &IST_NULL_SEXP},
        {"struct", &IST_NULL_STRUCT},
    };
    // An unknown name gives nullptr rather than an error, and _ion_scanner_read_null_type turns
    // that into ION_ERR_INVALID_NULL. The name needs no NUL, as its length is compared before its
    // bytes.
    if (name == nullptr || length < 0) return nullptr;
    for (const auto& t : kTypes) {
        if (std::strlen(t.name) == static_cast<size_t>(length) &&
            std::memcmp(t.name, name, static_cast<size_t>(length)) == 0) {
            return *t.token;
        }
    }
    return nullptr;
}

ion_error_code _ion_scanner_read_null_type(_ion_scanner* s, ION_SUB_TYPE* out) {
    char name[10];
    int n = 0, c = 0;
    ion_error_code err;
    while (n < 10) {
        if ((err = readChar(s, &c)) != ION_OK) return err;
        if (!isLower(c)) break;
        name[n++] = static_cast<char>(c);
    }
    // The longest type name, "timestamp", has 9 letters and the shortest, "int", has 3. Ten
    // letters fill the array and are refused, so when this test passes c holds the character that
    // ended the name.
    if (n >= 10 || n < 3) return fail(ION_ERR_INVALID_NULL);
    if ((err = requireTerminator(s, c, ION_ERR_INVALID_NULL)) != ION_OK) return err;
    ION_SUB_TYPE t = _ion_scanner_check_typename(name, n);
    if (t == nullptr) return fail(ION_ERR_INVALID_NULL);
    *out = t;
    return ION_OK;
}

// The parameter c is the look-ahead on both sides. On entry it has been read but not stored, and
// on return it is the first character that is not a digit, again read but not stored, which the
// caller must use or push back. _ion_scanner_read_hex_int and _ion_scanner_read_exponent return it
// the same way.
ion_error_code _ion_scanner_read_digits(_ion_scanner* s, int* c) {
    while (isDigit(*c)) {
        ion_error_code err = append(s, *c);
        if (err == ION_OK) err = readChar(s, c);
        if (err != ION_OK) return err;
    }
    return ION_OK;
}

ion_error_code _ion_scanner_read_hex_int(_ion_scanner* s, int* c) {
    while (isHexDigit(*c)) {
        ion_error_code err = append(s, *c);
        if (err == ION_OK) err = readChar(s, c);
        if (err != ION_OK) return err;
    }
    return ION_OK;
}

// On entry c is the exponent letter, which the caller has already stored. Digits are not demanded
// here: a text such as "1e" passes the scanner and is refused by parse_double, because the
// conversion does not use up the whole text.
ion_error_code _ion_scanner_read_exponent(_ion_scanner* s, int* c) {
    ion_error_code err = readChar(s, c);
    if (err != ION_OK) return err;
    if (*c == '+' || *c == '-' || isDigit(*c)) {
        if ((err = append(s, *c)) != ION_OK) return err;
        if ((err = readChar(s, c)) != ION_OK) return err;
    }
    return _ion_scanner_read_digits(s, c);
}

// Continues after a four-digit year that is already in the value buffer, with c the '-' or 'T'
// behind it. The kind rises with each part read: 2007T is a year, 2007-02T a month, 2007-02-23 a
// day and 2007-02-23T12:14Z a time. Only the shape is checked here; the reader converts the text
// with ion_timestamp_parse.
ion_error_code _ion_scanner_read_timestamp(_ion_scanner* s, int c, ION_SUB_TYPE* out) {
    ION_SUB_TYPE t = IST_TIMESTAMP_YEAR;
    ion_error_code err = ION_OK;
    const ion_error_code bad = ION_ERR_INVALID_TIMESTAMP;
    if (c == '-') {
        if ((err = append(s, c)) != ION_OK || (err = appendDigits(s, 2, bad)) != ION_OK) return err;
        t = IST_TIMESTAMP_MONTH;
        if ((err = readChar(s, &c)) != ION_OK) return err;
        if (c == '-') {
            if ((err = append(s, c)) != ION_OK || (err = appendDigits(s, 2, bad)) != ION_OK) {
                return err;
            }
            t = IST_TIMESTAMP_DAY;
            if ((err = readChar(s, &c)) != ION_OK) return err;
        } else if (c != 'T') {
            return fail(bad);  // a month needs its "T"
        }
    }
    bool time = false;
    if (c == 'T') {
        if ((err = append(s, c)) != ION_OK || (err = readChar(s, &c)) != ION_OK) {
            return err;
        }
        if (isDigit(c)) {
            // An hour can follow only a full date, so 2007T12 and 2007-02T12 are errors.
            if (t != IST_TIMESTAMP_DAY) return fail(bad);
            if ((err = append(s, c)) != ION_OK || (err = appendDigits(s, 1, bad)) != ION_OK ||
                (err = expectChar(s, ':', bad)) != ION_OK ||
                (err = appendDigits(s, 2, bad)) != ION_OK) {
                return err;
            }
            t = IST_TIMESTAMP_TIME;
            time = true;
            if ((err = readChar(s, &c)) != ION_OK) return err;
            if (c == ':') {
                if ((err = append(s, c)) != ION_OK || (err = appendDigits(s, 2, bad)) != ION_OK ||
                    (err = readChar(s, &c)) != ION_OK) {
                    return err;
                }
                // This kind is given as soon as seconds are present, with or without a fraction:
                // both 12:14:33Z and 12:14:33.079Z get it.
                t = IST_TIMESTAMP_WITH_FRAC_SECS;
                if (c == '.') {
                    if ((err = append(s, c)) != ION_OK || (err = readChar(s, &c)) != ION_OK ||
                        (err = _ion_scanner_read_digits(s, &c)) != ION_OK) {
                        return err;
                    }
                }
            }
        }
        if (!time) {
            // A date ending in "T": the character after it ends the timestamp.
            if ((err = requireTerminator(s, c, bad)) != ION_OK) return err;
            *out = t;
            return finishValue(s);
        }
    }
    // The offset.
    if (c == 'Z' || c == 'z') {
        if ((err = append(s, c)) != ION_OK || (err = readChar(s, &c)) != ION_OK) {
            return err;
        }
    } else if (c == '+' || c == '-') {
        if ((err = append(s, c)) != ION_OK || (err = appendDigits(s, 2, bad)) != ION_OK ||
            (err = readChar(s, &c)) != ION_OK) {
            return err;
        }
        if (c == ':') {
            if ((err = append(s, c)) != ION_OK || (err = appendDigits(s, 2, bad)) != ION_OK ||
                (err = readChar(s, &c)) != ION_OK) {
                return err;
            }
        }
    } else if (time) {
        return fail(bad);  // a time needs an offset
    } else if (c != ION_CHAR_EOF) {
        // A date without time keeps the character that followed it in its text.
        if ((err = append(s, c)) != ION_OK) return err;
    }
    if ((err = requireTerminator(s, c, bad)) != ION_OK) return err;
    *out = t;
    return finishValue(s);
}

// Collects the whole text of a number in the value buffer and settles its kind on the way. The
// caller has consumed the sign and the first digit; `sign` nonzero stands for a '-', which is put
// in front of the text again. A text that turns out to be a date is handed on with its year
// already stored.
ion_error_code _ion_scanner_read_possible_number(_ion_scanner* s, int first_digit, int sign,
                                                 ION_SUB_TYPE* out) {
    startValue(s);
    ion_error_code err = ION_OK;
    if (sign && (err = append(s, '-')) != ION_OK) return err;
    if ((err = append(s, first_digit)) != ION_OK) return err;
    int c = 0;
    if ((err = readChar(s, &c)) != ION_OK) return err;
    ION_SUB_TYPE t;
    if (c == 'x' || c == 'X') {
        if ((err = append(s, c)) != ION_OK || (err = readChar(s, &c)) != ION_OK ||
            (err = _ion_scanner_read_hex_int(s, &c)) != ION_OK) {
            return err;
        }
        t = sign ? IST_INT_NEG_HEX : IST_INT_POS_HEX;
    } else {
        int digits = 1;
        uint64_t magnitude = static_cast<uint64_t>(first_digit - '0');
        // The second digit is stored singly and the rest of the buffered digits in one run. The
        // loop below picks up whatever lies beyond the stream's buffer, so the magnitude and the
        // digit count have to be carried through both.
        if (isDigit(c)) {
            if ((err = append(s, c)) != ION_OK) return err;
            ++digits;
            magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
            int more = 0;
            if ((err = appendDigitRun(s, &more, &magnitude)) != ION_OK) return err;
            digits += more;
            if ((err = readChar(s, &c)) != ION_OK) return err;
        }
        while (isDigit(c)) {
            magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
            if ((err = append(s, c)) != ION_OK || (err = readChar(s, &c)) != ION_OK) {
                return err;
            }
            ++digits;
        }
        if (c == '-' || c == 'T') {
            // A year has exactly four digits and no sign, so 123-4 and -2007-01 fail here and are
            // not read as a number followed by a symbol.
            if (sign || digits != 4) return fail(ION_ERR_INVALID_TIMESTAMP);
            return _ion_scanner_read_timestamp(s, c, out);
        }
        // This has to come after the date test, because a year may begin with zeros: 0001-01-01 is
        // a timestamp, while 0001 alone is an error. A single 0 has one digit and passes.
        if (first_digit == '0' && digits > 1) return fail(ION_ERR_LEADING_ZEROS);
        t = sign ? IST_INT_NEG_DECIMAL : IST_INT_POS_DECIMAL;
        if (c == '.') {
            if ((err = append(s, c)) != ION_OK || (err = readChar(s, &c)) != ION_OK ||
                (err = _ion_scanner_read_digits(s, &c)) != ION_OK) {
                return err;
            }
            t = IST_DECIMAL;
        }
        // The exponent letter decides over the point: 1.5 is IST_DECIMAL, 1.5d3 is IST_DECIMAL_D,
        // and both 1.5e3 and 1e3 are IST_FLOAT_64.
        if (c == 'd' || c == 'D' || c == 'e' || c == 'E') {
            t = (c == 'd' || c == 'D') ? IST_DECIMAL_D : IST_FLOAT_64;
            if ((err = append(s, c)) != ION_OK ||
                (err = _ion_scanner_read_exponent(s, &c)) != ION_OK) {
                return err;
            }
        }
        // Eighteen digits give at most 10^18 - 1, which is below 2^63, so
        // _ion_reader_text_read_int64 can use the magnitude with either sign and without an
        // overflow check. Longer texts are parsed again from the value buffer.
        if ((t == IST_INT_POS_DECIMAL || t == IST_INT_NEG_DECIMAL) && digits <= 18) {
            s->_int_magnitude = magnitude;
            s->_int_ready = 1;
        }
    }
    // What comes next is judged by the reader.
    if ((err = _ion_scanner_unread_char(s, c)) != ION_OK) return err;
    *out = t;
    return finishValue(s);
}

// Chooses the kind from the first character and consumes no more than that takes. A string keeps
// its text in the stream behind the opening quote. A symbol's first character is pushed back,
// since it belongs to the text. Numbers and timestamps are read to their end into the value
// buffer.
ion_error_code _ion_scanner_next_actual(_ion_scanner* s, ION_SUB_TYPE* out) {
    int c = 0, found = 0, following = 0;
    ion_error_code err = ION_OK;
    _ion_stream* stream = s->_stream;
    if (stream->current != nullptr && stream->current < stream->limit &&
        kTokenStart[*stream->current]) {
        // Most tokens follow their separator directly.
        c = *stream->current++;
        s->_column++;
    } else if ((err = _ion_scanner_read_past_whitespace(s, &c)) != ION_OK) {
        return err;
    }
    // The states are 0 when no text is waiting, 1 when the text is in the value buffer and 2 when
    // it is still in the stream. The cases below set 2, and finishValue sets 1 for numbers and
    // timestamps.
    s->_value_state = 0;
    // The token's first byte has just been consumed, so the stream's position minus one is where
    // the token starts.
    s->_token_start = ion_stream_get_position(s->_stream) - 1;
    ION_SUB_TYPE t = nullptr;
    switch (c) {
        case ION_CHAR_EOF:
            t = IST_EOF;
            break;
        case '"':
            t = IST_STRING_PLAIN;
            s->_value_state = 2;
            break;
        case '\'':
            // Three quotes open a long string, and all three are consumed. Otherwise the first one
            // opened a quoted symbol, whose text starts right behind it.
            if ((err = _ion_scanner_peek_two_single_quotes(s, &found)) != ION_OK) return err;
            t = found ? IST_STRING_LONG : IST_SYMBOL_QUOTED;
            s->_value_state = 2;
            break;
        case '(':
            t = IST_SEXP;
            break;
        case ')':
            t = IST_CLOSE_PAREN;
            break;
        case '[':
            t = IST_LIST;
            break;
        case ']':
            t = IST_CLOSE_BRACKET;
            break;
        case ',':
            t = IST_COMMA;
            break;
        case ':':
            t = IST_SINGLE_COLON;
            break;
        case '}':
            t = IST_CLOSE_SINGLE_BRACE;
            break;
        case '{': {
            int c2 = 0;
            if ((err = readChar(s, &c2)) != ION_OK) return err;
            if (c2 == '{') {
                // This kind says just that some lob begins. _ion_scanner_next_distinguish_lob has
                // to be called next to learn which kind it is.
                t = IST_DOUBLE_BRACE;
            } else {
                if ((err = _ion_scanner_unread_char(s, c2)) != ION_OK) return err;
                t = IST_STRUCT;
            }
            break;
        }
        case '+':
        case '-': {
            const int ahead = peekByte(s);
            // The usual negative number, decided from the buffer without pushing anything back.
            // When nothing is buffered, `ahead` is -1 and the same question is settled further
            // down with readChar.
            if (c == '-' && ahead >= '0' && ahead <= '9') {
                int c2 = 0;
                if ((err = readChar(s, &c2)) != ION_OK) return err;
                return _ion_scanner_read_possible_number(s, c2, 1, out);
            }
            // A buffered byte other than 'i' rules out "inf". With -1 nothing is known yet, so the
            // keyword has to be tried in the stream.
            if (ahead != -1 && ahead != 'i') {
                found = 0;
            } else if ((err = _ion_scanner_peek_keyword(s, "inf", &found)) != ION_OK) {
                return err;
            }
            if (found) {
                t = c == '+' ? IST_PLUS_INF : IST_MINUS_INF;
                break;
            }
            if (c == '-') {
                int c2 = 0;
                if ((err = readChar(s, &c2)) != ION_OK) return err;
                if (isDigit(c2)) return _ion_scanner_read_possible_number(s, c2, 1, out);
                if ((err = _ion_scanner_unread_char(s, c2)) != ION_OK) return err;
            }
            if ((err = _ion_scanner_unread_char(s, c)) != ION_OK) return err;
            // A sign that starts neither a number nor "inf" is an operator symbol. That includes
            // the '+' of +5, since only '-' leads to a number.
            t = IST_SYMBOL_EXTENDED;
            s->_value_state = 2;
            break;
        }
        case 't':
        case 'f':
        case 'n': {
            // A false result from takeBufferedKeyword means "no" or "cannot tell from the buffer",
            // so the word is tried again below through the stream before it is taken for a symbol.
            if (c == 't' && takeBufferedKeyword(s, "rue", 3)) {
                t = IST_BOOL_TRUE;
                break;
            }
            if (c == 'f' && takeBufferedKeyword(s, "alse", 4)) {
                t = IST_BOOL_FALSE;
                break;
            }
            // A typed null such as null.int does not match here, because '.' does not end a value.
            // It reaches _ion_scanner_peek_for_null instead.
            if (c == 'n' && takeBufferedKeyword(s, "ull", 3)) {
                *out = IST_NULL_NULL;
                return ION_OK;
            }
            if (c == 'n') {
                if ((err = _ion_scanner_peek_for_null(s, &found, &following)) != ION_OK) return err;
                if (found) {
                    if (following == '.') return _ion_scanner_read_null_type(s, out);
                    *out = IST_NULL_NULL;
                    return ION_OK;
                }
            }
            // For an 'n' that is not a null, the remaining keyword is "nan". The null test has put
            // back all it read, so this comparison starts again right behind the 'n'.
            const char* rest = c == 't' ? "rue" : (c == 'f' ? "alse" : "an");
            if ((err = _ion_scanner_peek_keyword(s, rest, &found)) != ION_OK) return err;
            if (found) {
                t = c == 't' ? IST_BOOL_TRUE : (c == 'f' ? IST_BOOL_FALSE : IST_NAN);
                break;
            }
            if ((err = _ion_scanner_unread_char(s, c)) != ION_OK) return err;
            t = IST_SYMBOL_PLAIN;
            s->_value_state = 2;
            break;
        }
        default:
            if (isDigit(c)) return _ion_scanner_read_possible_number(s, c, 0, out);
            if (isByte(c) && _ion_is_basic_symbol_character[c]) {
                t = IST_SYMBOL_PLAIN;
            } else if (isByte(c) && _ion_is_operator_character[c]) {
                t = IST_SYMBOL_EXTENDED;
            } else {
                return fail(ION_ERR_INVALID_NULL);  // no token starts with this character
            }
            if ((err = _ion_scanner_unread_char(s, c)) != ION_OK) return err;
            s->_value_state = 2;
            break;
    }
    *out = t;
    return ION_OK;
}

// A put-back token is delivered before anything is read. In state 1 its text is restored from the
// saved length, which is right only if the value buffer has not been overwritten meanwhile. In
// state 2 the text is still in the stream and needs no restoring.
ion_error_code _ion_scanner_next(_ion_scanner* s, ION_SUB_TYPE* out) {
    if (s->_unread_token != IST_NONE) {
        *out = s->_unread_token;
        s->_value_state = s->_unread_value_state;
        if (s->_value_state == 1) {
            s->_value.value = s->_value_buffer;
            s->_value.length = s->_unread_value_length;
        }
        s->_unread_token = IST_NONE;
        return ION_OK;
    }
    return _ion_scanner_next_actual(s, out);
}

ion_error_code _ion_scanner_un_next(_ion_scanner* s, ION_SUB_TYPE token) {
    if (s->_unread_token != IST_NONE) return fail(ION_ERR_INVALID_STATE);  // one at a time
    // The value state and the length are saved with the token, because _ion_scanner_reset_value
    // may clear both before the token is fetched again.
    s->_unread_token = token;
    s->_unread_value_state = s->_value_state;
    s->_unread_value_length = s->_value.length;
    return ION_OK;
}

// To be called after "{{". The opening quotes of a clob are consumed, but a blob's first base64
// character goes back because it is data. Comments are not skipped, so a '/' here counts as
// base64.
ion_error_code _ion_scanner_next_distinguish_lob(_ion_scanner* s, ION_SUB_TYPE* out) {
    int c = 0, found = 0;
    ion_error_code err = _ion_scanner_read_past_lob_whitespace(s, &c);
    if (err != ION_OK) return err;
    ION_SUB_TYPE t;
    if (c == '"') {
        t = IST_CLOB_PLAIN;
    } else if (c == '\'') {
        if ((err = _ion_scanner_peek_two_single_quotes(s, &found)) != ION_OK) return err;
        if (!found) return fail(ION_ERR_INVALID_LOB);
        t = IST_CLOB_LONG;
    } else if (isBase64Char(c)) {
        if ((err = _ion_scanner_unread_char(s, c)) != ION_OK) return err;
        t = IST_BLOB;
    } else if (c == '}') {
        int c2 = 0;
        if ((err = readChar(s, &c2)) != ION_OK) return err;
        if (c2 != '}') return fail(ION_ERR_INVALID_LOB);
        // "{{}}" is an empty blob. Both braces go back so that _ion_scanner_read_as_base64 meets
        // them as the end of the data and reports 0 bytes.
        if ((err = _ion_scanner_unread_char(s, c2)) != ION_OK ||
            (err = _ion_scanner_unread_char(s, c)) != ION_OK) {
            return err;
        }
        t = IST_BLOB;
    } else if (c == ION_CHAR_EOF) {
        return fail(ION_ERR_UNEXPECTED_EOF);
    } else {
        return fail(ION_ERR_INVALID_LOB);
    }
    s->_value_state = 2;
    *out = t;
    return ION_OK;
}

// ---- Token texts ----

ion_error_code _ion_scanner_read_cached_bytes(_ion_scanner* s, char* buffer, int size, int* count) {
    // Delivers bytes kept back from a character or base64 group that was cut at the end of the
    // previous buffer. A small buffer may need several calls, so the position moves with each, and
    // both pointers return to the start once all are delivered.
    int available = static_cast<int>(s->_pending_end - s->_pending_next);
    int n = available < size ? available : size;
    if (n > 0) std::memcpy(buffer, s->_pending_next, static_cast<size_t>(n));
    s->_pending_next += n;
    if (s->_pending_next >= s->_pending_end) s->_pending_next = s->_pending_end = s->_pending;
    *count = n;
    return ION_OK;
}

// Writes a character as UTF-8 and keeps what does not fit in _pending. For U+20AC the bytes are E2
// 82 AC: with room for one, E2 is delivered and 82 AC wait. The buffer is then full, so readQuoted
// stops and its next call fetches them first, before _pending can be overwritten.
ion_error_code _ion_scanner_encode_utf8_char(_ion_scanner* s, int c, char* at, int room,
                                             int* count) {
    uint8_t bytes[4];
    int len = 0;
    switch (c) {
        case ION_CHAR_NL:
            bytes[len++] = '\n';
            break;
        case ION_CHAR_CRNL:
            bytes[len++] = '\r';
            bytes[len++] = '\n';
            break;
        case ION_CHAR_CR:
            bytes[len++] = '\r';
            break;
        // An escaped line end is a continuation and yields no bytes.
        case ION_CHAR_ESC_NL:
        case ION_CHAR_ESC_CRNL:
        case ION_CHAR_ESC_CR:
            break;
        default:
            if (c < 0) return fail(ION_ERR_INVALID_UTF8);
            if (c < 0x80) {
                bytes[len++] = static_cast<uint8_t>(c);
            } else if (c < 0x800) {
                bytes[len++] = static_cast<uint8_t>(0xC0 | (c >> 6));
                bytes[len++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                bytes[len++] = static_cast<uint8_t>(0xE0 | (c >> 12));
                bytes[len++] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
                bytes[len++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
            } else if (c < 0x200000) {
                bytes[len++] = static_cast<uint8_t>(0xF0 | (c >> 18));
                bytes[len++] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
                bytes[len++] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
                bytes[len++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
            } else {
                return fail(ION_ERR_INVALID_UTF8);
            }
    }
    int n = len < room ? len : (room > 0 ? room : 0);
    if (n > 0) std::memcpy(at, bytes, static_cast<size_t>(n));
    if (n < len) {
        // The rest waits for the next read.
        std::memcpy(s->_pending, bytes + n, static_cast<size_t>(len - n));
        s->_pending_next = s->_pending;
        s->_pending_end = s->_pending + (len - n);
    }
    *count = n;
    return ION_OK;
}

// Reads exactly `digits` hex digits, so the characters after \x41 are ordinary text even if they
// are hex digits themselves.
ion_error_code _ion_scanner_read_hex_escape_value(_ion_scanner* s, int digits, int* value) {
    int v = 0;
    for (int i = 0; i < digits; ++i) {
        int c = 0;
        ion_error_code err = readChar(s, &c);
        if (err != ION_OK) return err;
        if (!isHexDigit(c)) return fail(ION_ERR_INVALID_ESCAPE);
        // Testing before the shift keeps v from overflowing: a value up to 0x10FFFF still fits an
        // int when shifted by four bits. In \UFFFFFFFF the first six digits give 0xFFFFFF, and the
        // seventh is refused here.
        if (v > 0x10FFFF) return fail(ION_ERR_INVALID_ESCAPE);
        v = (v << 4) | _ion_hex_character_value[c];
    }
    if (v > 0x10FFFF) return fail(ION_ERR_INVALID_ESCAPE);
    *value = v;
    return ION_OK;
}

// The second half of a surrogate pair, which has to follow directly as another escape or as raw
// bytes. Anything else is an error, since half a pair is not a character.
static ion_error_code readLowSurrogate(_ion_scanner* s, int* low) {
    int c = 0;
    ion_error_code err = readChar(s, &c);
    if (err != ION_OK) return err;
    if (c == '\\') {
        int k = 0;
        if ((err = readChar(s, &k)) != ION_OK) return err;
        if (k != 'u' && k != 'U') return fail(ION_ERR_INVALID_UTF8);
        if ((err = _ion_scanner_read_hex_escape_value(s, k == 'u' ? 4 : 8, low)) != ION_OK) {
            return err;
        }
    } else if (c == 0xED) {
        // The low surrogate given as its raw three-byte form.
        int b2 = 0, b3 = 0;
        if ((err = readChar(s, &b2)) != ION_OK || (err = readChar(s, &b3)) != ION_OK) {
            return err;
        }
        // The raw forms run from ED B0 80 to ED BF BF, for U+DC00 to U+DFFF. ED B8 80, for
        // instance, gives 0xDC00 | (8 << 6) | 0 = 0xDE00.
        if (b2 < 0xB0 || b2 > 0xBF || b3 < 0x80 || b3 > 0xBF) return fail(ION_ERR_INVALID_UTF8);
        *low = 0xDC00 | ((b2 & 0x0F) << 6) | (b3 & 0x3F);
    } else {
        return fail(ION_ERR_INVALID_UTF8);
    }
    return ion_isLowSurrogate(*low) && *low <= 0xFFFF ? ION_OK : fail(ION_ERR_INVALID_UTF8);
}

// Called after the backslash. It returns a code point, or one of the three escaped line end codes,
// which readQuoted drops. Returning those codes instead of 10 or 13 is what separates a backslash
// before a real line end from the written escapes \n and \r.
ion_error_code _ion_scanner_read_escaped_char(_ion_scanner* s, int* c) {
    int e = 0, v = 0;
    ion_error_code err = readChar(s, &e);
    if (err != ION_OK) return err;
    switch (e) {
        case '"':
        case '\'':
        case '/':
        case '?':
        case '\\':
            v = e;
            break;
        case '0':
            v = 0;
            break;
        case 'a':
            v = 7;
            break;
        case 'b':
            v = 8;
            break;
        case 'f':
            v = 12;
            break;
        case 'n':
            v = 10;
            break;
        case 'r':
            v = 13;
            break;
        case 't':
            v = 9;
            break;
        case 'v':
            v = 11;
            break;
        case 'x':
            err = _ion_scanner_read_hex_escape_value(s, 2, &v);
            break;
        case 'u':
            err = _ion_scanner_read_hex_escape_value(s, 4, &v);
            break;
        case 'U':
            err = _ion_scanner_read_hex_escape_value(s, 8, &v);
            break;
        case ION_CHAR_NL:
            v = ION_CHAR_ESC_NL;
            break;
        case ION_CHAR_CRNL:
            v = ION_CHAR_ESC_CRNL;
            break;
        case ION_CHAR_CR:
            v = ION_CHAR_ESC_CR;
            break;
        default:
            return fail(ION_ERR_INVALID_ESCAPE);
    }
    if (err != ION_OK) return err;
    if (v >= 0xDC00 && v <= 0xDFFF) return fail(ION_ERR_INVALID_UTF8);  // low without high
    if (v >= 0xD800 && v <= 0xDBFF) {
        int low = 0;
        if ((err = readLowSurrogate(s, &low)) != ION_OK) return err;
        v = ion_makeUnicodeScalar(v, low);
    }
    *c = v;
    return ION_OK;
}

ion_error_code _ion_scanner_read_as_string_to_quote(_ion_scanner* s, char* buffer, int size,
                                                    int quote, int* count, int* complete) {
    return readQuoted(s, buffer, size, quote, false, count, complete);
}

ion_error_code _ion_scanner_read_as_symbol(_ion_scanner* s, char* buffer, int size, int* count) {
    return copyRun(s, _ion_is_basic_symbol_character, buffer, size, count);
}

ion_error_code _ion_scanner_read_as_extended_symbol(_ion_scanner* s, char* buffer, int size,
                                                    int* count) {
    return copyRun(s, _ion_is_operator_character, buffer, size, count);
}

ion_error_code _ion_scanner_read_lob_closing_braces(_ion_scanner* s) {
    return closingBraces(s, ION_ERR_UNCLOSED_CLOB, ION_ERR_UNCLOSED_CLOB);
}

// Reads the text of a token in state 2, in one or more calls. Quoted texts may come in parts, with
// complete at 0 until the closing quote has been consumed, and need a call with a byte to spare to
// finish. Symbols without quotes come whole or fail.
ion_error_code _ion_scanner_read_as_string(_ion_scanner* s, char* buffer, int size,
                                           ION_SUB_TYPE token, int* count, int* complete) {
    int n = 0, done = 0;
    ion_error_code err = ION_OK;
    const bool clob = isClob(token);
    if (token == IST_SYMBOL_PLAIN) {
        err = _ion_scanner_read_as_symbol(s, buffer, size, &n);
        done = 1;
    } else if (token == IST_SYMBOL_EXTENDED) {
        err = _ion_scanner_read_as_extended_symbol(s, buffer, size, &n);
        done = 1;
    } else if (token == IST_SYMBOL_QUOTED) {
        err = readQuoted(s, buffer, size, '\'', false, &n, &done);
    } else if (token == IST_STRING_PLAIN || token == IST_CLOB_PLAIN) {
        err = readQuoted(s, buffer, size, '"', clob, &n, &done);
    } else if (token == IST_STRING_LONG || token == IST_CLOB_LONG) {
        // Segment by segment; lob whitespace may separate them.
        for (;;) {
            int k = 0, found = 0;
            // Each segment is appended behind the last, so '''ab''' '''cd''' reads as abcd. If the
            // buffer fills, done is 0 and the next call goes on inside the same segment.
            if ((err = readQuoted(s, buffer + n, size - n, -1, clob, &k, &done)) != ION_OK) break;
            n += k;
            if (!done) break;
            if ((err = _ion_scanner_peek_for_next_triple_quote(s, &found)) != ION_OK) break;
            if (!found) break;
            done = 0;
        }
    } else {
        return fail(ION_ERR_WRONG_TOKEN);
    }
    if (err != ION_OK) return err;
    if (done) {
        // A clob is complete only with its "}}". Consuming the braces here leaves the stream
        // behind the whole value, as it is for a string.
        if (clob && (err = _ion_scanner_read_lob_closing_braces(s)) != ION_OK) return err;
        // The NUL needs a byte that is not counted. A quoted text leaves one free, as its end is
        // only noticed with room left, but a plain symbol of exactly `size` characters ends up
        // here.
        if (n >= size) return fail(ION_ERR_TOKEN_TOO_LONG);
        buffer[n] = '\0';
        // Nothing of the text is left in the stream, so a later _ion_scanner_skip_value_contents
        // has nothing to skip.
        s->_value_state = 0;
    }
    *count = n;
    *complete = done;
    return ION_OK;
}

// Decodes four characters at a time into three bytes, with whitespace allowed between any two of
// them. The end is noticed only when "}}" is read while the buffer has room, so a blob that fits
// exactly needs one more call, which returns 0 bytes and complete 1.
ion_error_code _ion_scanner_read_as_base64(_ion_scanner* s, char* buffer, int size, int* count,
                                           int* complete) {
    int n = 0;
    *complete = 0;
    ion_error_code err = _ion_scanner_read_cached_bytes(s, buffer, size, &n);
    if (err != ION_OK) return err;
    while (n < size) {
        int c[4] = {0, 0, 0, 0};
        if ((err = _ion_scanner_read_past_lob_whitespace(s, &c[0])) != ION_OK) return err;
        if (c[0] == ION_CHAR_EOF) return fail(ION_ERR_UNEXPECTED_EOF);
        if (c[0] == '}') {
            int c2 = 0;
            if ((err = readChar(s, &c2)) != ION_OK) return err;
            if (c2 != '}') return fail(ION_ERR_INVALID_LOB);
            *complete = 1;
            s->_value_state = 0;
            break;
        }
        for (int i = 1; i < 4; ++i) {
            if ((err = _ion_scanner_read_past_lob_whitespace(s, &c[i])) != ION_OK) return err;
            if (c[i] == ION_CHAR_EOF) return fail(ION_ERR_UNEXPECTED_EOF);
        }
        // Padding may take the last place or the last two, so "TWE=" and "TQ==" pass while "TQ=E"
        // is refused. A '}' inside a group is refused as well, since it is no base64 digit.
        if (!isBase64Char(c[0]) || !isBase64Char(c[1]) || !(isBase64Char(c[2]) || c[2] == '=') ||
            !(isBase64Char(c[3]) || c[3] == '=') || (c[2] == '=' && c[3] != '=')) {
            return fail(ION_ERR_INVALID_LOB);
        }
        uint32_t group = 0;
        for (int i = 0; i < 4; ++i) {
            group =
                (group << 6) | (c[i] == '=' ? 0u : static_cast<uint32_t>(_Ion_base64_value[c[i]]));
        }
        const uint8_t bytes[3] = {static_cast<uint8_t>(group >> 16),
                                  static_cast<uint8_t>(group >> 8), static_cast<uint8_t>(group)};
        // For "TWE=" the group is 0x4D6100, and the one '=' leaves two bytes, 4D 61. Padding
        // counts as zero bits, so the last byte has to be left out by this count.
        const int nb = c[2] == '=' ? 1 : (c[3] == '=' ? 2 : 3);
        const int fit = nb < size - n ? nb : size - n;
        std::memcpy(buffer + n, bytes, static_cast<size_t>(fit));
        n += fit;
        // Up to two bytes of the group can be left over. The buffer is full at this point, so the
        // loop ends and the next call delivers them before it decodes another group.
        if (fit < nb) {
            std::memcpy(s->_pending, bytes + fit, static_cast<size_t>(nb - fit));
            s->_pending_next = s->_pending;
            s->_pending_end = s->_pending + (nb - fit);
        }
    }
    *count = n;
    return ION_OK;
}

// ---- Skipping ----

static ion_error_code skipQuoted(_ion_scanner* s, int quote) {
    for (;;) {
        int c = 0;
        ion_error_code err = readChar(s, &c);
        if (err != ION_OK) return err;
        if (c == ION_CHAR_EOF) return fail(ION_ERR_UNEXPECTED_EOF);
        if (c == quote) return ION_OK;
        if (c == '\\') {
            if ((err = readChar(s, &c)) != ION_OK) return err;
            if (c == ION_CHAR_EOF) return fail(ION_ERR_UNEXPECTED_EOF);
        }
    }
}

ion_error_code _ion_scanner_skip_plain_string(_ion_scanner* s) {
    return skipQuoted(s, '"');
}

ion_error_code _ion_scanner_skip_single_quoted_string(_ion_scanner* s) {
    return skipQuoted(s, '\'');
}

// Called behind the opening three quotes, it skips a single segment. An escaped quote is passed
// over with its backslash, so it cannot count towards the closing three.
ion_error_code _ion_scanner_skip_one_long_string(_ion_scanner* s) {
    for (;;) {
        int c = 0, found = 0;
        ion_error_code err = readChar(s, &c);
        if (err != ION_OK) return err;
        if (c == ION_CHAR_EOF) return fail(ION_ERR_UNEXPECTED_EOF);
        if (c == '\\') {
            if ((err = readChar(s, &c)) != ION_OK) return err;
            if (c == ION_CHAR_EOF) return fail(ION_ERR_UNEXPECTED_EOF);
        } else if (c == '\'') {
            if ((err = _ion_scanner_peek_two_single_quotes(s, &found)) != ION_OK) return err;
            if (found) return ION_OK;
        }
    }
}

ion_error_code _ion_scanner_skip_long_string(_ion_scanner* s) {
    ion_error_code err = _ion_scanner_skip_one_long_string(s);
    while (err == ION_OK) {
        // Further segments may follow after whitespace and comments.
        int c = 0, found = 0;
        if ((err = _ion_scanner_read_past_whitespace(s, &c)) != ION_OK) return err;
        // One quote may also start a quoted symbol that follows the string. Unless two more
        // follow, it goes back and the string is over. The whitespace before it stays consumed.
        if (c == '\'') {
            if ((err = _ion_scanner_peek_two_single_quotes(s, &found)) != ION_OK) return err;
            if (found) {
                err = _ion_scanner_skip_one_long_string(s);
                continue;
            }
        }
        return _ion_scanner_unread_char(s, c);
    }
    return err;
}

ion_error_code _ion_scanner_skip_plain_clob(_ion_scanner* s) {
    ion_error_code err = _ion_scanner_skip_plain_string(s);
    if (err != ION_OK) return err;
    // A skipped clob reports its missing braces with other codes than one that is read, which
    // gives ION_ERR_UNCLOSED_CLOB for both cases.
    return closingBraces(s, ION_ERR_UNEXPECTED_EOF, ION_ERR_INVALID_TOKEN);
}

ion_error_code _ion_scanner_skip_long_clob(_ion_scanner* s) {
    ion_error_code err = _ion_scanner_skip_one_long_string(s);
    // The loop starts with found at 1 so that another segment is looked for at least once after
    // the first. It ends with the stream before the closing braces.
    for (int found = 1; err == ION_OK && found;) {
        if ((err = _ion_scanner_peek_for_next_triple_quote(s, &found)) != ION_OK) return err;
        if (found) err = _ion_scanner_skip_one_long_string(s);
    }
    if (err != ION_OK) return err;
    return closingBraces(s, ION_ERR_UNEXPECTED_EOF, ION_ERR_INVALID_TOKEN);
}

// Base64 data holds no quotes or braces, so the first two adjacent braces end the blob. The
// characters between are not checked, and no comments are recognised because "//" may be data.
ion_error_code _ion_scanner_skip_blob(_ion_scanner* s) {
    int previous = 0;
    for (;;) {
        int c = 0;
        ion_error_code err = readChar(s, &c);
        if (err != ION_OK) return err;
        if (c == ION_CHAR_EOF) return fail(ION_ERR_UNEXPECTED_EOF);
        if (previous == '}' && c == '}') return ION_OK;
        previous = c;
    }
}

// A lob met inside a skipped container, after its "{{": quoted parts are skipped whole.
ion_error_code _ion_scanner_skip_unknown_lob(_ion_scanner* s) {
    int previous = 0;
    for (;;) {
        int c = 0, found = 0;
        ion_error_code err = readChar(s, &c);
        if (err != ION_OK) return err;
        if (c == ION_CHAR_EOF) return fail(ION_ERR_UNEXPECTED_EOF);
        if (c == '"') {
            err = _ion_scanner_skip_plain_string(s);
            // Clearing c keeps a brace before the quoted part from pairing with one after it: in
            // }"x"} the two braces are not adjacent and do not end the lob.
            c = 0;
        } else if (c == '\'') {
            if ((err = _ion_scanner_peek_two_single_quotes(s, &found)) != ION_OK) return err;
            err = found ? _ion_scanner_skip_one_long_string(s)
                        : _ion_scanner_skip_single_quoted_string(s);
            c = 0;
        } else if (previous == '}' && c == '}') {
            return ION_OK;
        }
        if (err != ION_OK) return err;
        previous = c;
    }
}

// Called behind the opening character, it reads to the matching `closing` one. For the rest of [1,
// {a: 2}] the stack starts as "]", grows to "]}" at the brace, shrinks at '}' and is empty at ']',
// which ends the loop. Strings, quoted symbols, lobs and comments are skipped as units, because a
// bracket inside them must not count.
ion_error_code _ion_scanner_skip_container(_ion_scanner* s, int closing) {
    // An explicit stack of the closing characters: nesting depth costs memory, never stack.
    std::string open(1, static_cast<char>(closing));
    while (!open.empty()) {
        int c = 0, found = 0;
        ion_error_code err = readChar(s, &c);
        if (err != ION_OK) return err;
        switch (c) {
            case ION_CHAR_EOF:
                return fail(ION_ERR_UNEXPECTED_EOF);
            case '"':
                err = _ion_scanner_skip_plain_string(s);
                break;
            case '\'':
                if ((err = _ion_scanner_peek_two_single_quotes(s, &found)) != ION_OK) return err;
                err = found ? _ion_scanner_skip_one_long_string(s)
                            : _ion_scanner_skip_single_quoted_string(s);
                break;
            case '(':
                open.push_back(')');
                break;
            case '[':
                open.push_back(']');
                break;
            case '{': {
                int c2 = 0;
                if ((err = readChar(s, &c2)) != ION_OK) return err;
                if (c2 == '{') {
                    // A lob needs its own skipper, since the "//" that base64 data may contain
                    // would be taken for a comment in this loop.
                    err = _ion_scanner_skip_unknown_lob(s);
                } else {
                    // The character after a single brace goes back, as it may itself be an opening
                    // or closing one, as in {} or {[.
                    err = _ion_scanner_unread_char(s, c2);
                    open.push_back('}');
                }
                break;
            }
            case '/': {
                // Comments may hold any character, closing ones included.
                int c2 = 0;
                if ((err = readChar(s, &c2)) != ION_OK) return err;
                if (c2 == '*') {
                    err = _ion_scanner_read_to_end_of_long_comment(s);
                } else if (c2 == '/') {
                    err = _ion_scanner_read_to_one_line_comment(s);
                } else {
                    err = _ion_scanner_unread_char(s, c2);
                }
                break;
            }
            default:
                // Only the innermost closing character pops the stack; any other character,
                // another closer included, is passed over.
                if (c == static_cast<unsigned char>(open.back())) open.pop_back();
                break;
        }
        if (err != ION_OK) return err;
    }
    return ION_OK;
}

ion_error_code _ion_scanner_skip_sexp(_ion_scanner* s) {
    return _ion_scanner_skip_container(s, ')');
}
ion_error_code _ion_scanner_skip_list(_ion_scanner* s) {
    return _ion_scanner_skip_container(s, ']');
}
ion_error_code _ion_scanner_skip_struct(_ion_scanner* s) {
    return _ion_scanner_skip_container(s, '}');
}

// Moves the stream to the end of the current value, whatever part of it has been read. A partly
// read text stays in state 2, so the skipping goes on from where the reading stopped. Containers
// are handled before the state is tested, because their state is 0 although their contents are
// still in the stream.
ion_error_code _ion_scanner_skip_value_contents(_ion_scanner* s, ION_SUB_TYPE t) {
    ion_error_code err = ION_OK;
    // Undelivered bytes belong to the value being left. If they stayed, the next text or blob
    // would begin with them.
    s->_pending_next = s->_pending_end = s->_pending;
    if (t == IST_EOF) return ION_OK;
    if (t == IST_SEXP) {
        err = _ion_scanner_skip_sexp(s);
    } else if (t == IST_LIST) {
        err = _ion_scanner_skip_list(s);
    } else if (t == IST_STRUCT) {
        err = _ion_scanner_skip_struct(s);
    } else if (s->_value_state != 2) {
        return ION_OK;  // nothing of the value is left in the stream
    } else if (t == IST_STRING_PLAIN) {
        err = _ion_scanner_skip_plain_string(s);
    } else if (t == IST_STRING_LONG) {
        err = _ion_scanner_skip_long_string(s);
    } else if (t == IST_SYMBOL_QUOTED) {
        err = _ion_scanner_skip_single_quoted_string(s);
    } else if (t == IST_SYMBOL_PLAIN) {
        err = skipRun(s, _ion_is_basic_symbol_character);
    } else if (t == IST_SYMBOL_EXTENDED) {
        err = skipRun(s, _ion_is_operator_character);
    } else if (t == IST_CLOB_PLAIN) {
        err = _ion_scanner_skip_plain_clob(s);
    } else if (t == IST_CLOB_LONG) {
        err = _ion_scanner_skip_long_clob(s);
    } else if (t == IST_BLOB) {
        err = _ion_scanner_skip_blob(s);
    } else {
        return fail(ION_ERR_WRONG_TOKEN);
    }
    if (err != ION_OK) return err;
    // With state 0 a second call for the same text does nothing. A container has no such guard, so
    // its contents must be skipped no more than once.
    s->_value_state = 0;
    return ION_OK;
}

}  // extern "C"
