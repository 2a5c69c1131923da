// The text reader's value reads: numbers, decimals and timestamps converted from their
// token text, strings and symbols, and lobs decoded from the stream or the value buffer.
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ion_alloc.h"
#include "ion_helpers.h"
#include "ion_reader_text.h"
#include "ion_reader_text_fast.h"
#include "ion_utf8.h"

namespace {

constexpr uint64_t kNanBits = 0x7ffefefefefefefeULL;
constexpr int kDecimalLost = DEC_Overflow | DEC_Underflow | DEC_Inexact | DEC_Invalid_operation;

_ion_text_reader* reader_text_values_text_of(_ion_reader* r) {
    return &r->text;
}

bool reader_text_values_has_value(const _ion_text_reader* t) {
    return t->state != ION_TEXT_STATE_NONE && t->state != ION_TEXT_STATE_FAILED;
}

bool is_typed_null(const _ion_text_reader* t) {
    return (t->token->flags & ION_TOKEN_TYPED_NULL) != 0;
}

// A current value of one of the types, not a null (8 for a null of them).
ion_error_code need_type(const _ion_text_reader* t, ION_TYPE a, ION_TYPE b = tid_none) {
    if (!reader_text_values_has_value(t) || (t->type != a && (b == tid_none || t->type != b))) {
        return ion::fail(ION_ERR_INVALID_STATE);
    }
    return is_typed_null(t) ? ion::fail(ION_ERR_NULL_VALUE) : ION_OK;
}

bool is_lob_token(ION_SUB_TYPE token) {
    return token == IST_BLOB || token == IST_CLOB_PLAIN || token == IST_CLOB_LONG;
}

bool in_stream(const _ion_text_reader* t) {
    return t->scanner._value_state == 2;
}

const char* value_chars(const _ion_text_reader* t) {
    return reinterpret_cast<const char*>(t->scanner._value.value);
}

// Grows the value buffer to at least `need` bytes (doubling), never beyond `cap`.
ion_error_code grow_value_buffer(_ion_reader* r, int64_t need, int64_t cap) {
    _ion_scanner* s = &reader_text_values_text_of(r)->scanner;
    int64_t size = s->_value_buffer_size;
    if (size >= cap || need > cap) return ion::fail(ION_ERR_TOKEN_TOO_LONG);
    int64_t grown = size * 2;
    if (grown < need) grown = need;
    if (grown < 16) grown = 16;
    if (grown > cap) grown = cap;
    _ion_string ignored = {0, nullptr};
    return _ion_reader_text_open_realloc_buffered_string(r, static_cast<int32_t>(grown), &ignored,
                                                         &s->_value_buffer, &s->_value_buffer_size);
}

// Reads the rest of the current text or lob from the stream into the value buffer.
ion_error_code load_value(_ion_reader* r, int64_t cap, ion_error_code too_long) {
    _ion_text_reader* t = reader_text_values_text_of(r);
    _ion_scanner* s = &t->scanner;
    int32_t n = 0;
    for (;;) {
        if (s->_value_buffer_size - n < 2) {
            ion_error_code err = grow_value_buffer(r, static_cast<int64_t>(n) + 2, cap);
            if (err == ION_ERR_TOKEN_TOO_LONG) return ion::fail(too_long);
            if (err != ION_OK) return err;
        }
        char* at = reinterpret_cast<char*>(s->_value_buffer) + n;
        int room = s->_value_buffer_size - n;
        int count = 0, complete = 0;
        ion_error_code err =
            t->token == IST_BLOB
                ? _ion_scanner_read_as_base64(s, at, room, &count, &complete)
                : _ion_scanner_read_as_string(s, at, room, t->token, &count, &complete);
        if (err != ION_OK) return err;
        n += count;
        if (complete) break;
        if (count == 0 && s->_value_buffer_size - n >= 2) return ion::fail(ION_ERR_INVALID_STATE);
        err = grow_value_buffer(r, static_cast<int64_t>(s->_value_buffer_size) + 1, cap);
        if (err == ION_ERR_TOKEN_TOO_LONG) return ion::fail(too_long);
        if (err != ION_OK) return err;
    }
    s->_value.value = s->_value_buffer;
    s->_value.length = n;
    s->_value_state = 1;
    return ION_OK;
}

// Next bytes of a text still in the stream, into the caller's buffer and nowhere beyond
// what is delivered: texts pass through the value buffer, since the scanner ends them with
// a NUL.
ion_error_code read_from_stream(_ion_reader* r, char* buffer, int32_t size, int32_t* count,
                                int* complete) {
    _ion_text_reader* t = reader_text_values_text_of(r);
    _ion_scanner* s = &t->scanner;
    int32_t n = 0;
    *complete = 0;
    if (t->token == IST_BLOB) {
        int k = 0;
        ion_error_code err = _ion_scanner_read_as_base64(s, buffer, size, &k, complete);
        if (err != ION_OK) return err;
        *count = k;
        return ION_OK;
    }
    if (s->_value_buffer_size < 2) {
        ion_error_code err = grow_value_buffer(r, 2, 2);
        if (err != ION_OK) return err;
    }
    while (n < size && !*complete) {
        int chunk = size - n < s->_value_buffer_size - 1 ? size - n : s->_value_buffer_size - 1;
        int k = 0;
        ion_error_code err = _ion_scanner_read_as_string(
            s, reinterpret_cast<char*>(s->_value_buffer), chunk, t->token, &k, complete);
        if (err != ION_OK) return err;
        std::memcpy(buffer + n, s->_value_buffer, static_cast<size_t>(k));
        n += k;
        if (k == 0 && !*complete) break;
    }
    *count = n;
    return ION_OK;
}

// Next bytes of a text already in the value buffer; what is copied leaves the buffered value.
ion_error_code read_from_value(_ion_text_reader* t, int partial, char* buffer, int32_t size,
                               int32_t* count) {
    _ion_string* v = &t->scanner._value;
    if (!partial && v->length > size) return ion::fail(ION_ERR_BUFFER_TOO_SMALL);
    int32_t n = v->length < size ? v->length : size;
    if (n > 0) std::memcpy(buffer, v->value, static_cast<size_t>(n));
    v->value += n;
    v->length -= n;
    *count = n;
    return ION_OK;
}

ion_error_code read_bytes(_ion_reader* r, int partial, char* buffer, int32_t size, int32_t* count,
                          ion_error_code too_long) {
    _ion_text_reader* t = reader_text_values_text_of(r);
    if (size == 0) {
        *count = 0;
        return ION_OK;
    }
    if (in_stream(t)) {
        if (!partial) {
            // A whole read is buffered first, so that a value that fits exactly is whole.
            ion_error_code err = load_value(r, INT32_MAX / 2, too_long);
            if (err != ION_OK) return err;
            if (t->scanner._value.length > size) return ion::fail(too_long);
            return read_from_value(t, 0, buffer, size, count);
        }
        int complete = 0;
        return read_from_stream(r, buffer, size, count, &complete);
    }
    if (t->scanner._value_state == 1) return read_from_value(t, partial, buffer, size, count);
    *count = 0;
    return ION_OK;
}

bool is_hex_token(ION_SUB_TYPE token) {
    return token == IST_INT_POS_HEX || token == IST_INT_NEG_HEX;
}

int digit_value(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') {
        v = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
        v = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
        v = c - 'A' + 10;
    }
    return v < base ? v : -1;
}

// An integer text as 64 bits: exactly the range of int64, 36 beyond it on either side.
ion_error_code parse_int64(const char* text, int32_t length, bool hex, int64_t* value) {
    const char* p = text;
    const char* end = text + length;
    bool negative = p < end && *p == '-';
    if (negative) p++;
    int base = 10;
    if (hex) {
        if (end - p < 3 || p[0] != '0' || (p[1] != 'x' && p[1] != 'X')) {
            return ion::fail(ION_ERR_INVALID_TOKEN);
        }
        p += 2;
        base = 16;
    }
    if (p == end) return ion::fail(ION_ERR_INVALID_TOKEN);
    const uint64_t limit = negative ? (uint64_t{1} << 63) : static_cast<uint64_t>(INT64_MAX);
    uint64_t magnitude = 0;
    for (; p < end; p++) {
        int d = digit_value(*p, base);
        if (d < 0) return ion::fail(ION_ERR_INVALID_TOKEN);
        if (__builtin_mul_overflow(magnitude, static_cast<uint64_t>(base), &magnitude) ||
            __builtin_add_overflow(magnitude, static_cast<uint64_t>(d), &magnitude)) {
            return ion::fail(ION_ERR_NUMERIC_OVERFLOW);
        }
    }
    if (magnitude > limit) return ion::fail(ION_ERR_NUMERIC_OVERFLOW);
    if (!negative) {
        *value = static_cast<int64_t>(magnitude);
    } else if (magnitude == (uint64_t{1} << 63)) {
        *value = INT64_MIN;
    } else {
        *value = -static_cast<int64_t>(magnitude);
    }
    return ION_OK;
}

ion_error_code parse_double(const char* text, int32_t length, double* value) {
    double d = 0;
    auto [end, ec] = std::from_chars(text, text + length, d, std::chars_format::general);
    if (end != text + length) return ion::fail(ION_ERR_INVALID_TOKEN);
    if (ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: the nearest value, an infinity or a zero.
        std::string copy(text, static_cast<size_t>(length));
        d = std::strtod(copy.c_str(), nullptr);
    } else if (ec != std::errc()) {
        return ion::fail(ION_ERR_INVALID_TOKEN);
    }
    *value = d;
    return ION_OK;
}

bool is_digit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

// A decimal text of at most 18 digits whose exponent needs no clamping, packed straight into
// its 128-bit form: exactly what decNumber makes of it, without the trip through a string.
// False for any other text, which decNumber then reads (and judges).
[[gnu::always_inline]] inline bool small_decimal(const char* p, int32_t length, decQuad* out) {
    const char* end = p + length;
    const bool negative = p < end && *p == '-';
    if (negative) p++;
    // The digits on both sides of the point in one pass.
    const char* digits_start = p;
    const char* point = nullptr;
    uint64_t coefficient = 0;
    for (; p < end; p++) {
        const auto digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
        if (digit < 10) {
            coefficient = coefficient * 10 + digit;
        } else if (*p == '.' && point == nullptr) {
            point = p;
        } else {
            break;
        }
    }
    const int64_t whole = (point != nullptr ? point : p) - digits_start;
    if (whole == 0) return false;
    const auto fraction = point != nullptr ? static_cast<int32_t>(p - point - 1) : 0;
    if (whole + fraction > 18) return false;
    int32_t exponent = 0;
    if (p < end && (*p == 'd' || *p == 'D')) {
        p++;
        const bool exponent_negative = p < end && *p == '-';
        if (p < end && (*p == '+' || *p == '-')) p++;
        int32_t exponent_digits = 0;
        for (; p < end && is_digit(*p); p++) {
            if (++exponent_digits > 4) return false;
            exponent = exponent * 10 + (*p - '0');
        }
        if (exponent_digits == 0) return false;
        if (exponent_negative) exponent = -exponent;
    }
    if (p != end) return false;
    exponent -= fraction;
    if (exponent < -DECQUAD_Bias || exponent > DECQUAD_Emax - DECQUAD_Pmax + 1) return false;
    // The library keeps a decimal128 with a binary coefficient: sign, the biased exponent in
    // the fourteen bits below it, and the coefficient in the low 113 bits.
    const auto biased = static_cast<uint64_t>(exponent + DECQUAD_Bias);
    const uint64_t low = coefficient;
    const uint64_t high = (negative ? uint64_t{1} << 63 : 0) | biased << 49;
    out->longs[0] = low;
    out->longs[1] = high;
    return true;
}

// Whether the library's 128-bit form keeps a binary coefficient, as small_decimal writes it:
// checked on a value with digits in every place a short coefficient uses.
bool check_binary_coefficient() {
    decContext context;
    decContextDefault(&context, DEC_INIT_DECQUAD);
    decQuad expected, packed;
    decQuadFromString(&expected, "-987654321098765.432e-7", &context);
    const char text[] = "-987654321098765.432d-7";
    return small_decimal(text, static_cast<int32_t>(sizeof text - 1), &packed) &&
           std::memcmp(&expected, &packed, sizeof packed) == 0;
}

// Checked once, when the library is loaded, so that a read tests one byte.
const bool kPacksBinaryCoefficient = check_binary_coefficient();

// The current decimal's text read by decNumber: the longer texts, and those it judges.
[[gnu::noinline]] ion_error_code read_decimal_text(_ion_reader* r, decQuad* value) {
    const _ion_text_reader* t = reader_text_values_text_of(r);
    std::string text(value_chars(t), static_cast<size_t>(t->scanner._value.length));
    for (char& c : text) {
        if (c == 'd' || c == 'D') c = 'e';
    }
    decContext context = r->decimal_context;
    context.status = 0;
    decQuad q;
    decQuadFromString(&q, text.c_str(), &context);
    // A text decNumber cannot read, or not without losing digits or range, is an error.
    if (context.status & DEC_Conversion_syntax) return ion::fail(ION_ERR_INVALID_TOKEN);
    if (context.status & kDecimalLost) return ion::fail(ION_ERR_NUMERIC_OVERFLOW);
    decQuadCopy(value, &q);
    return ION_OK;
}

ion_error_code ensure_int_cache(_ion_reader* r) {
    if (r->int_cache_ready) return ION_OK;
    ion_error_code err = ion_int_init(&r->int_cache_big, r);
    if (err != ION_OK) return err;
    r->int_cache_ready = 1;
    return ION_OK;
}

// The symbol table a new symbol text may be added to: a locked one is first cloned, and the
// clone, without name or version, becomes the reader's table until the next one is loaded.
ion_error_code writable_symbol_table(_ion_reader* r, _ion_symbol_table** out) {
    _ion_symbol_table* table = nullptr;
    ion_error_code err = _ion_reader_text_get_symbol_table(r, &table);
    if (err != ION_OK) return err;
    int locked = 0;
    _ion_symbol_table_is_locked_helper(table, &locked);
    if (!locked) {
        *out = table;
        return ION_OK;
    }
    _ion_symbol_table* system = nullptr;
    err = _ion_symbol_table_get_system_symbol_helper(&system, 1);
    if (err != ION_OK) return err;
    void* owner = _ion_alloc_owner(sizeof(void*));
    if (owner == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
    _ion_symbol_table* clone = nullptr;
    err = _ion_symbol_table_clone_with_owner_helper(&clone, table, owner, system);
    if (err != ION_OK) {
        _ion_free_owner(owner);
        return err;
    }
    clone->name.length = 0;
    clone->name.value = nullptr;
    clone->version = 0;
    clone->is_locked = 0;
    if (table->owner == r->local_symtab_owner) {
        // The old table goes with its owner; the clone keeps its own copies.
        r->local_symtab_owner = nullptr;
        _ion_free_owner(table->owner);
    } else {
        _ion_reader_reset_local_symbol_table(r);
    }
    r->local_symtab_owner = owner;
    r->current_symtab = clone;
    *out = clone;
    return ION_OK;
}

ion_error_code symbol_text(_ion_reader* r, _ion_string* out) {
    _ion_text_reader* t = reader_text_values_text_of(r);
    _ion_string* text = &t->scanner._value;
    _ion_symbol_table* table = nullptr;
    ion_error_code err = _ion_reader_text_get_symbol_table(r, &table);
    if (err != ION_OK) return err;
    int32_t sid = 0;
    _ion_symbol* symbol = nullptr;
    err = _ion_symbol_table_local_find_by_name(table, text, &sid, &symbol);
    if (err != ION_OK) return err;
    if (symbol != nullptr && symbol->value.value != nullptr) {
        *out = symbol->value;
        return ION_OK;
    }
    if (sid == 0) {
        err = writable_symbol_table(r, &table);
        if (err == ION_OK) err = _ion_symbol_table_add_symbol_helper(table, text, &sid);
        if (err != ION_OK) return err;
    }
    *out = *text;
    return ION_OK;
}

// The current string or symbol's text into the value buffer (or pointing into a caller's
// buffer); `ascii`, when given, is set when the text is known to be all ASCII.
// `try_plain`: false when the text was just found not to be plain.
ion_error_code load_text(_ion_reader* r, ion_error_code too_long, bool* ascii,
                         bool try_plain = true) {
    if (ascii != nullptr) *ascii = false;
    if (!in_stream(reader_text_values_text_of(r)) ||
        (try_plain && ion_text_fast::load_plain_string(r, ascii))) {
        return ION_OK;
    }
    return load_value(r, ION_TEXT_READER_MAX_WHOLE_STRING, too_long);
}

// A whole string or symbol read; `try_plain` as for load_text.
ion_error_code read_whole_string(_ion_reader* r, _ion_string* text, bool try_plain) {
    _ion_text_reader* t = reader_text_values_text_of(r);
    ion_error_code err = need_type(t, tid_STRING, tid_SYMBOL);
    bool ascii = false;
    if (err == ION_OK) err = load_text(r, ION_ERR_TOKEN_TOO_LONG, &ascii, try_plain);
    if (err != ION_OK) return err;
    if (t->scanner._value.value == nullptr) {
        // An empty text read whole: its bytes are the (empty) value buffer.
        t->scanner._value.value = t->scanner._value_buffer;
    }
    // Only the caller's record is written, never the bytes it may point at.
    _ion_string result = t->scanner._value;
    if (t->type == tid_SYMBOL) {
        err = symbol_text(r, &result);
        if (err != ION_OK) return err;
    } else if (!ascii) {
        // Ion text is UTF-8: a string with other bytes is refused here, as the binary
        // reader does, so that nothing copied from it is written out unreadable.
        err = _ion_validate_whole_utf8(result.value, result.length);
        if (err != ION_OK) return err;
    }
    *text = result;
    return ION_OK;
}

}  // namespace

extern "C" {

ion_error_code _ion_reader_text_load_string_in_value_buffer(_ion_reader* r,
                                                            ion_error_code too_long) {
    return load_text(r, too_long, nullptr);
}

ion_error_code _ion_reader_text_read_null(_ion_reader* r, ION_TYPE* type) {
    _ion_text_reader* t = reader_text_values_text_of(r);
    if (!reader_text_values_has_value(t) || !is_typed_null(t))
        return ion::fail(ION_ERR_INVALID_STATE);
    *type = t->token->type;
    return ION_OK;
}

ion_error_code _ion_reader_text_read_bool(_ion_reader* r, int* value) {
    _ion_text_reader* t = reader_text_values_text_of(r);
    if (!reader_text_values_has_value(t) ||
        (t->token != IST_BOOL_TRUE && t->token != IST_BOOL_FALSE)) {
        return ion::fail(ION_ERR_INVALID_STATE);
    }
    *value = t->token == IST_BOOL_TRUE;
    return ION_OK;
}

ion_error_code _ion_reader_text_read_int64(_ion_reader* r, int64_t* value) {
    _ion_text_reader* t = reader_text_values_text_of(r);
    ion_error_code err = need_type(t, tid_INT);
    if (err != ION_OK) return err;
    const _ion_scanner* s = &t->scanner;
    if (s->_int_ready && s->_value.length <= 19) {
        // Built while scanning: at most 18 digits, so it fits either way.
        const auto m = static_cast<int64_t>(s->_int_magnitude);
        *value = t->token == IST_INT_NEG_DECIMAL ? -m : m;
        return ION_OK;
    }
    int64_t v = 0;
    err = parse_int64(value_chars(t), t->scanner._value.length, is_hex_token(t->token), &v);
    if (err != ION_OK) return err;
    *value = v;
    return ION_OK;
}

ion_error_code _ion_reader_text_read_int32(_ion_reader* r, int32_t* value) {
    int64_t v = 0;
    ion_error_code err = _ion_reader_text_read_int64(r, &v);
    if (err != ION_OK) return err;
    if (v < INT32_MIN || v > INT32_MAX) return ion::fail(ION_ERR_NUMERIC_OVERFLOW);
    *value = static_cast<int32_t>(v);
    return ION_OK;
}

ion_error_code _ion_reader_text_read_ion_int_helper(_ion_reader* r, _ion_int* value) {
    _ion_text_reader* t = reader_text_values_text_of(r);
    ion_error_code err = need_type(t, tid_INT);
    if (err != ION_OK) return err;
    const char* text = value_chars(t);
    int32_t length = t->scanner._value.length;
    return is_hex_token(t->token) ? ion_int_from_hex_chars(value, text, length)
                                  : ion_int_from_chars(value, text, length);
}

ion_error_code _ion_reader_text_read_mixed_int_helper(_ion_reader* r) {
    _ion_text_reader* t = reader_text_values_text_of(r);
    ion_error_code err = need_type(t, tid_INT);
    if (err != ION_OK) return err;
    // Short texts fit 64 bits; longer ones, and any that turn out not to, take the
    // arbitrary-precision path.
    int32_t length = t->scanner._value.length;
    int32_t limit = is_hex_token(t->token) ? (t->token == IST_INT_NEG_HEX ? 19 : 18)
                                           : (t->token == IST_INT_NEG_DECIMAL ? 19 : 18);
    if (length <= limit) {
        int64_t v = 0;
        err = _ion_reader_text_read_int64(r, &v);
        if (err == ION_OK) {
            r->int_cache_value = v;
            r->int_cache_is_big = 0;
            return ION_OK;
        }
        if (err != ION_ERR_NUMERIC_OVERFLOW) return err;
    }
    err = ensure_int_cache(r);
    if (err == ION_OK) err = _ion_reader_read_ion_int_helper(r, &r->int_cache_big);
    if (err != ION_OK) return err;
    r->int_cache_is_big = 1;
    return ION_OK;
}

ion_error_code _ion_reader_text_read_double(_ion_reader* r, double* value) {
    _ion_text_reader* t = reader_text_values_text_of(r);
    ion_error_code err = need_type(t, tid_FLOAT);
    if (err != ION_OK) return err;
    if (t->token == IST_FLOAT_64) {
        return parse_double(value_chars(t), t->scanner._value.length, value);
    }
    if (t->token == IST_PLUS_INF) {
        *value = HUGE_VAL;
    } else if (t->token == IST_MINUS_INF) {
        *value = -HUGE_VAL;
    } else if (t->token == IST_NAN) {
        std::memcpy(value, &kNanBits, sizeof *value);
    } else {
        return ion::fail(ION_ERR_WRONG_TOKEN);
    }
    return ION_OK;
}

ion_error_code _ion_reader_text_read_decimal(_ion_reader* r, decQuad* value) {
    _ion_text_reader* t = reader_text_values_text_of(r);
    ion_error_code err = need_type(t, tid_DECIMAL);
    if (err != ION_OK) return err;
    if (kPacksBinaryCoefficient && small_decimal(value_chars(t), t->scanner._value.length, value)) {
        return ION_OK;
    }
    return read_decimal_text(r, value);
}

ion_error_code _ion_reader_text_read_timestamp(_ion_reader* r, _ion_timestamp* value) {
    _ion_text_reader* t = reader_text_values_text_of(r);
    ion_error_code err = need_type(t, tid_TIMESTAMP);
    if (err != ION_OK) return err;
    _ion_timestamp ts;
    std::memset(&ts, 0, sizeof ts);
    int used = 0;
    err = ion_timestamp_parse(&ts, value_chars(t), t->scanner._value.length, &used,
                              &r->decimal_context);
    if (err != ION_OK) return err;
    *value = ts;
    return ION_OK;
}

ion_error_code _ion_reader_text_read_symbol_sid(_ion_reader* r, int32_t* sid) {
    _ion_text_reader* t = reader_text_values_text_of(r);
    ion_error_code err = need_type(t, tid_SYMBOL);
    if (err == ION_OK)
        err = _ion_reader_text_load_string_in_value_buffer(r, ION_ERR_BUFFER_TOO_SMALL);
    if (err != ION_OK) return err;
    _ion_symbol_table* table = nullptr;
    err = _ion_reader_text_get_symbol_table(r, &table);
    if (err != ION_OK) return err;
    if (table == nullptr) return ion::fail(ION_ERR_WRONG_TOKEN);
    int32_t id = 0;
    err = _ion_symbol_table_local_find_by_name(table, &t->scanner._value, &id, nullptr);
    if (err != ION_OK) return err;
    *sid = id;
    return ION_OK;
}

ion_error_code _ion_reader_text_get_string_length(_ion_reader* r, int32_t* length) {
    _ion_text_reader* t = reader_text_values_text_of(r);
    ion_error_code err = need_type(t, tid_STRING, tid_SYMBOL);
    if (err == ION_OK)
        err = _ion_reader_text_load_string_in_value_buffer(r, ION_ERR_BUFFER_TOO_SMALL);
    if (err != ION_OK) return err;
    *length = t->scanner._value.length;
    return ION_OK;
}

ion_error_code _ion_reader_text_read_string(_ion_reader* r, _ion_string* text) {
    return read_whole_string(r, text, true);
}

ion_error_code _ion_reader_text_read_string_not_plain(_ion_reader* r, _ion_string* text) {
    return read_whole_string(r, text, false);
}

ion_error_code _ion_reader_text_read_string_bytes(_ion_reader* r, int partial, char* buffer,
                                                  int32_t size, int32_t* count) {
    _ion_text_reader* t = reader_text_values_text_of(r);
    ion_error_code err = need_type(t, tid_STRING, tid_SYMBOL);
    if (err != ION_OK) return err;
    return read_bytes(r, partial, buffer, size, count, ION_ERR_TOKEN_TOO_LONG);
}

ion_error_code _ion_reader_text_get_lob_size(_ion_reader* r, int32_t* size) {
    _ion_text_reader* t = reader_text_values_text_of(r);
    if (!reader_text_values_has_value(t)) return ion::fail(ION_ERR_INVALID_STATE);
    if (is_typed_null(t)) return ion::fail(ION_ERR_NULL_VALUE);
    if (!is_lob_token(t->token)) return ion::fail(ION_ERR_INVALID_STATE);
    if (in_stream(t)) {
        ion_error_code err = load_value(r, INT32_MAX / 2, ION_ERR_BUFFER_TOO_SMALL);
        if (err != ION_OK) return err;
    }
    *size = t->scanner._value.length;
    return ION_OK;
}

ion_error_code _ion_reader_text_read_lob_bytes(_ion_reader* r, int partial, char* buffer,
                                               int32_t size, int32_t* count) {
    _ion_text_reader* t = reader_text_values_text_of(r);
    if (!reader_text_values_has_value(t) || !is_lob_token(t->token))
        return ion::fail(ION_ERR_INVALID_STATE);
    return read_bytes(r, partial, buffer, size, count, ION_ERR_BUFFER_TOO_SMALL);
}

}  // extern "C"
