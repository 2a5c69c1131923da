// Primitive fields of the Ion binary encoding.
#include "ion_binary.h"

#include <cmath>
#include <cstring>

#include "ion_decimal.h"
#include "ion_helpers.h"
#include "ion_stream.h"

using ion::fail;

namespace {

// Bytes come from the stream's buffer while it has them; only its end costs a call. -1 is
// the end of input.
inline ion_error_code fetch(_ion_stream* stream, int32_t* byte) {
    if (stream->current != nullptr && stream->current < stream->limit) {
        *byte = *stream->current++;
        return ION_OK;
    }
    return ion_stream_read_byte(stream, byte);
}

// Significant 7-bit groups of v, at least one.
int groups7(uint64_t v) {
    // Starts at 1 because zero still takes a byte: 0 and 127 give 1, 128 gives 2.
    int n = 1;
    while (v >>= 7) ++n;
    return n;
}

// Unlike groups7, zero has no bytes at all: 0 gives 0, 255 gives 1 and 256 gives 2.
int bytes8(uint64_t v) {
    int n = 0;
    for (; v != 0; v >>= 8) ++n;
    return n;
}

// The negation is done unsigned, so INT64_MIN gives 2^63, where a signed negation would overflow.
uint64_t magnitudeOf(int64_t v) {
    return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

// A VarUInt (or the tail of a VarInt whose first byte is already in *value and *last).
// *count gets the bytes read.
ion_error_code readVarTail(_ion_stream* stream, uint64_t* value, int32_t* last, int* count) {
    // Seven bits come from each byte, the highest group first, until one has its top bit set. A
    // first byte of 0x01 followed by 0x80 gives (1 << 7) | 0 = 128. If the first byte already has
    // that bit, the loop does not run and the value stays as it was.
    uint64_t v = *value;
    int32_t b = *last;
    while ((b & 0x80) == 0) {
        if ((v >> 57) != 0) return fail(ION_ERR_NUMERIC_OVERFLOW);  // the shift would lose bits
        ion_error_code err = fetch(stream, &b);
        if (err != ION_OK) return err;
        ++*count;
        v = (v << 7) | static_cast<uint64_t>(b & 0x7F);
        if (b & 0x80) break;
        if (v >> 63) return fail(ION_ERR_NUMERIC_OVERFLOW);
    }
    // The end of input, -1, has bit 0x80 set and so leaves the loop like a last byte would.
    // Testing it here also covers a caller whose first fetch gave -1. *value and *last are not
    // written in that case.
    if (b == -1) return fail(ION_ERR_UNEXPECTED_EOF);
    *value = v;
    *last = b;
    return ION_OK;
}

// Reads a VarInt and counts its bytes, which ion_binary_read_decimal needs to work out how much is
// left for the coefficient.
ion_error_code readVarInt(_ion_stream* stream, int64_t* out, int* count) {
    int32_t b = 0;
    ion_error_code err = fetch(stream, &b);
    if (err != ION_OK) return err;
    *count = 1;
    // The first byte carries the sign in bit 0x40 and only six bits of value: 0xC1 is a complete
    // field with magnitude 1 and the sign set, so -1.
    const int negative = (b & 0x40) != 0;
    uint64_t v = static_cast<uint64_t>(b & 0x3F);
    err = readVarTail(stream, &v, &b, count);
    if (err != ION_OK) return err;
    return cast_to_int64(v, negative, out);
}

// An Int field's magnitude of up to 128 bits, with its sign bit.
ion_error_code readWideInt(_ion_stream* stream, int32_t len, unsigned __int128* magnitude,
                           int* negative) {
    // A length of 0 reads nothing and gives a positive zero. The single byte 0x80 gives magnitude
    // 0 with the sign set, which is how negative zero is kept apart.
    unsigned __int128 m = 0;
    *negative = 0;
    for (int32_t i = 0; i < len; ++i) {
        int32_t b = 0;
        ion_error_code err = fetch(stream, &b);
        if (err != ION_OK) return err;
        if (b < 0) return fail(ION_ERR_UNEXPECTED_EOF);
        if (i == 0) {
            *negative = (b & 0x80) != 0;
            b &= 0x7F;
        }
        // Tests the value instead of the length: another shift by 8 would push out bits once the
        // top byte is in use. Leading zero bytes therefore do no harm, and a 17-byte field whose
        // first byte holds only the sign still fits.
        if ((m >> 120) != 0) return fail(ION_ERR_NUMERIC_OVERFLOW);
        m = (m << 8) | static_cast<unsigned>(b);
    }
    *magnitude = m;
    return ION_OK;
}

// Bytes needed by an Int with this magnitude. The sign takes the top bit of the first byte, so a
// magnitude that already uses that bit needs one byte more: 127 takes 1, 128 takes 2. Zero gives
// 0.
int wideIntLength(unsigned __int128 magnitude) {
    int n = 0;
    unsigned __int128 top = 0;
    for (unsigned __int128 m = magnitude; m != 0; m >>= 8) {
        // After the loop this is the most significant byte, the last nonzero rest of the shifting.
        top = m;
        ++n;
    }
    return n + ((top & 0x80) ? 1 : 0);
}

// The integer writers fill their buffers from the back, lowest byte first, so the finished field
// is the part from start to end.
ion_error_code writeTail(_ion_stream* stream, const uint8_t* buffer, int start, int end) {
    return ion_binary_write_byte_array(stream, buffer, start, end);
}

}  // namespace

extern "C" {

// ---- Lengths ----

int ion_binary_len_uint_64(uint64_t value) {
    // Zero has length 0, yet ion_binary_write_uint_64 writes one byte for it; a caller that puts
    // this length in a descriptor must leave out the write for zero.
    return bytes8(value);
}

int ion_binary_len_int64(int64_t value) {
    // Without this return the shift below would use n - 1 = -1.
    if (value == 0) return 0;
    uint64_t m = magnitudeOf(value);
    int n = bytes8(m);
    // One byte more when the sign bit's place is taken: 127 and -127 need 1 byte, 128 and -128
    // need 2.
    return n + (((m >> (8 * (n - 1))) & 0x80) ? 1 : 0);
}

int ion_binary_len_var_uint_64(uint64_t value) {
    return groups7(value);
}

int ion_binary_len_var_int_64(int64_t value) {
    uint64_t m = magnitudeOf(value);
    int n = groups7(m);
    // The first byte has six value bits next to the sign, so 63 fits in one byte and 64 needs two.
    return n + (((m >> (7 * (n - 1))) & 0x40) ? 1 : 0);
}

// Has to agree with ion_binary_write_decimal_value case by case, because the length goes in front
// of the body. Coefficient 128 with exponent -2 takes 1 + 2 = 3 bytes. Null and values without a
// coefficient, such as NaN, give 0.
int ion_binary_len_ion_decimal(const decQuad* value, decContext* ctx) {
    (void)ctx;
    if (value == nullptr) return 0;
    unsigned __int128 magnitude = 0;
    int exponent = 0, negative = 0;
    if (_ion_quad_get_coefficient(value, &magnitude, &exponent, &negative) != ION_OK) return 0;
    if (magnitude == 0 && !negative) {
        // A positive zero has no coefficient bytes; with exponent 0 the exponent is dropped as
        // well.
        return exponent == 0 ? 0 : ion_binary_len_var_int_64(exponent);
    }
    // A negative zero writes its exponent even when that is 0, plus one byte that holds just the
    // sign.
    if (magnitude == 0) return ion_binary_len_var_int_64(exponent) + 1;
    return ion_binary_len_var_int_64(exponent) + wideIntLength(magnitude);
}

int ion_binary_len_ion_float(double value) {
    // Only +0.0 has no body: -0.0 keeps its sign through the 8-byte form.
    return (value == 0.0 && !std::signbit(value)) ? 0 : 8;
}

int ion_binary_len_ion_timestamp(const _ion_timestamp* value, decContext* ctx) {
    return ion_timestamp_binary_len(value, ctx);
}

// ---- Reads ----

ion_error_code ion_binary_read_var_uint_64(_ion_stream* stream, uint64_t* out) {
    int32_t b = 0;
    ion_error_code err = fetch(stream, &b);
    if (err != ION_OK) return err;
    // If the fetch gave -1, this value is meaningless, but readVarTail sees b and reports the end
    // of input before anything is stored.
    uint64_t v = static_cast<uint64_t>(b & 0x7F);
    int count = 1;
    err = readVarTail(stream, &v, &b, &count);
    if (err != ION_OK) return err;
    *out = v;
    return ION_OK;
}

ion_error_code ion_binary_read_var_uint_32(_ion_stream* stream, uint32_t* out) {
    uint64_t v = 0;
    ion_error_code err = ion_binary_read_var_uint_64(stream, &v);
    if (err != ION_OK) return err;
    *out = static_cast<uint32_t>(v);
    // On overflow *out holds the low 32 bits, so the result code has to be checked before the
    // value is used.
    return (v >> 32) != 0 ? fail(ION_ERR_NUMERIC_OVERFLOW) : ION_OK;
}

ion_error_code ion_binary_read_var_int_64(_ion_stream* stream, int64_t* out) {
    int count = 0;
    int64_t v = 0;
    ion_error_code err = readVarInt(stream, &v, &count);
    if (err != ION_OK) return err;
    *out = v;
    return ION_OK;
}

ion_error_code ion_binary_read_var_int_32(_ion_stream* stream, int32_t* out) {
    int64_t v = 0;
    ion_error_code err = ion_binary_read_var_int_64(stream, &v);
    if (err != ION_OK) return err;
    *out = static_cast<int32_t>(v);
    return (v < INT32_MIN || v > INT32_MAX) ? fail(ION_ERR_NUMERIC_OVERFLOW) : ION_OK;
}

ion_error_code ion_binary_read_uint_64(_ion_stream* stream, int32_t len, uint64_t* out) {
    // The cast turns a negative length into a large number, so one comparison refuses both ends of
    // the range.
    if (static_cast<uint32_t>(len) > 8) return fail(ION_ERR_NUMERIC_OVERFLOW);
    uint64_t v = 0;
    for (int32_t i = 0; i < len; ++i) {
        int32_t b = 0;
        ion_error_code err = fetch(stream, &b);
        if (err != ION_OK) return err;
        if (b < 0) return fail(ION_ERR_UNEXPECTED_EOF);
        // The most significant byte comes first: 0x01 0x02 gives 258. A length of 0 reads nothing
        // and gives 0.
        v = (v << 8) | static_cast<uint64_t>(b);
    }
    *out = v;
    return ION_OK;
}

ion_error_code ion_binary_read_uint_32(_ion_stream* stream, int32_t len, uint32_t* out) {
    uint64_t v = 0;
    ion_error_code err = ion_binary_read_uint_64(stream, len, &v);
    if (err != ION_OK) return err;
    *out = static_cast<uint32_t>(v);
    return (v >> 32) != 0 ? fail(ION_ERR_NUMERIC_OVERFLOW) : ION_OK;
}

ion_error_code ion_binary_read_int_64(_ion_stream* stream, int32_t len, int64_t* out,
                                      int32_t* is_negative_zero) {
    if (len == 0) {
        *out = 0;
        if (is_negative_zero != nullptr) *is_negative_zero = 0;
        return ION_OK;
    }
    // Nine bytes are allowed because a magnitude that uses all 64 bits needs a further byte in
    // front for the sign.
    if (len < 0 || len > 9) return fail(ION_ERR_NUMERIC_OVERFLOW);
    int32_t first = 0;
    ion_error_code err = fetch(stream, &first);
    if (err != ION_OK) return err;
    if (first < 0) return fail(ION_ERR_UNEXPECTED_EOF);
    uint64_t rest = 0;
    err = ion_binary_read_uint_64(stream, len - 1, &rest);
    if (err != ION_OK) return err;
    const uint64_t high = static_cast<uint64_t>(first & 0x7F);
    // In a nine-byte field the first byte may hold nothing but the sign, so only 0x00 and 0x80
    // pass.
    if (len - 1 == 8 && high != 0) return fail(ION_ERR_NUMERIC_OVERFLOW);
    // Nine bytes are handled apart because a shift by 64 is undefined. With two bytes, 0x81 0x00
    // gives high = 1 and magnitude 256, hence -256.
    const uint64_t magnitude = len - 1 == 8 ? rest : (high << (8 * (len - 1))) | rest;
    const int negative = (first & 0x80) != 0;
    int64_t v = 0;
    err = cast_to_int64(magnitude, negative, &v);
    if (err != ION_OK) return err;
    *out = v;
    // An int64_t cannot carry the sign of zero, so a field such as 0x80 is reported through this
    // flag. Callers that do not care pass null.
    if (is_negative_zero != nullptr) *is_negative_zero = (negative && v == 0) ? 1 : 0;
    return ION_OK;
}

ion_error_code ion_binary_read_int_32(_ion_stream* stream, int32_t len, int32_t* out,
                                      int32_t* is_negative_zero) {
    int64_t v = 0;
    ion_error_code err = ion_binary_read_int_64(stream, len, &v, is_negative_zero);
    if (err != ION_OK) return err;
    *out = static_cast<int32_t>(v);
    return (v < INT32_MIN || v > INT32_MAX) ? fail(ION_ERR_NUMERIC_OVERFLOW) : ION_OK;
}

// Reads an unsigned magnitude of len bytes into a big integer. The sign is not in the bytes but
// comes from the caller.
ion_error_code ion_binary_read_ion_int(_ion_stream* stream, int32_t len, int32_t is_negative,
                                       _ion_int* out) {
    if (stream == nullptr || out == nullptr) return fail(ION_ERR_INVALID_ARG);
    if (len <= 0) return _ion_int_zero(out);
    // Digits of II_SHIFT bits needed for len bytes, rounded up. The 64-bit arithmetic keeps len *
    // 8 from overflowing before the limit is tested.
    int64_t digits = (int64_t{len} * 8 - 1) / II_SHIFT + 1;
    if (digits > II_MAX_DIGITS) return fail(ION_ERR_NUMERIC_OVERFLOW);
    ion_error_code err = _ion_int_extend_digits(out, static_cast<int32_t>(digits), 1);
    if (err != ION_OK) return err;
    // Each byte goes straight to its bit position, so the read is linear in its length.
    for (int32_t i = 0; i < len; ++i) {
        int32_t b = 0;
        err = fetch(stream, &b);
        if (err != ION_OK) return err;
        if (b < 0) return fail(ION_ERR_UNEXPECTED_EOF);
        _ion_int_place_byte(out, len, i, static_cast<uint32_t>(b));
    }
    // Zero gets signum 0 whatever is_negative says, so a negative zero does not survive here.
    if (_ion_int_is_zero_bytes(out->_digits, out->_len)) {
        out->_signum = 0;
    } else {
        out->_signum = is_negative ? -1 : 1;
    }
    return ION_OK;
}

ion_error_code ion_binary_read_double(_ion_stream* stream, int32_t len, double* out) {
    if (stream == nullptr || out == nullptr) return fail(ION_ERR_INVALID_ARG);
    if (len == 0) {
        *out = 0.0;
        return ION_OK;
    }
    if (len != 8 && len != 4) return fail(ION_ERR_INVALID_BINARY);
    // The bytes are put together into an integer first and its bits are then copied, so the host's
    // byte order plays no part.
    uint64_t bits = 0;
    ion_error_code err = ion_binary_read_uint_64(stream, len, &bits);
    if (err != ION_OK) return err;
    if (len == 4) {
        // The 4-byte form of Ion 1.0: a binary32 value, widened exactly.
        uint32_t narrow = static_cast<uint32_t>(bits);
        float f;
        std::memcpy(&f, &narrow, sizeof f);
        *out = static_cast<double>(f);
        return ION_OK;
    }
    std::memcpy(out, &bits, sizeof *out);
    return ION_OK;
}

// The body is a VarInt exponent followed by an Int coefficient that takes up the rest of len. An
// empty body is zero with exponent 0.
ion_error_code ion_binary_read_decimal(_ion_stream* stream, int32_t len, decContext* ctx,
                                       decQuad* out) {
    if (stream == nullptr || out == nullptr || ctx == nullptr || len < 0) {
        return fail(ION_ERR_INVALID_ARG);
    }
    if (len == 0) {
        decQuadZero(out);
        return ION_OK;
    }
    int64_t exponent = 0;
    int used = 0;
    ion_error_code err = readVarInt(stream, &exponent, &used);
    if (err != ION_OK) return err;
    if (exponent < INT32_MIN || exponent > INT32_MAX) return fail(ION_ERR_NUMERIC_OVERFLOW);
    // The coefficient has no length of its own. A 3-byte body with a one-byte exponent leaves 2
    // bytes for it; a negative rest means that the exponent ran past the end of the body.
    const int32_t rest = len - used;
    if (rest < 0) return fail(ION_ERR_INVALID_BINARY);
    unsigned __int128 magnitude = 0;
    int negative = 0;
    // With nothing left the coefficient stays a positive zero, but the exponent is still kept.
    if (rest > 0) {
        err = readWideInt(stream, rest, &magnitude, &negative);
        if (err != ION_OK) return err;
    }
    // The whole coefficient (up to 34 digits) is kept; more than a decQuad holds is an error.
    return _ion_quad_from_coefficient(magnitude, static_cast<int>(exponent), negative, out);
}

ion_error_code ion_binary_read_timestamp(_ion_stream* stream, int32_t len, decContext* ctx,
                                         _ion_timestamp* out) {
    return ion_timestamp_binary_read(stream, len, ctx, out);
}

// ---- Writes ----

ion_error_code ion_binary_write_byte_array(_ion_stream* stream, const uint8_t* bytes, int32_t start,
                                           int32_t end) {
    // A null array is accepted for an empty range, where nothing is read from it.
    if (stream == nullptr || (bytes == nullptr && end > start)) return fail(ION_ERR_INVALID_ARG);
    if (end <= start) return ION_OK;
    // One write for the whole field: a caller's buffer without room for all of it gets none.
    int32_t written = 0;
    ion_error_code err = _ion_stream_write_helper(stream, bytes + start, end - start, &written);
    if (err != ION_OK) return err;
    return written < end - start ? fail(ION_ERR_UNEXPECTED_EOF) : ION_OK;
}

ion_error_code ion_binary_write_var_uint_64(_ion_stream* stream, uint64_t value) {
    // 64 bits in groups of 7 make up to 10 bytes.
    uint8_t buffer[10];
    int i = 9;
    // The lowest group is written last and carries the end bit; the groups in front of it leave
    // that bit clear. 300 is 2 * 128 + 44, so it becomes 0x02 0xAC.
    buffer[i] = static_cast<uint8_t>((value & 0x7F) | 0x80);
    for (value >>= 7; value != 0; value >>= 7) buffer[--i] = static_cast<uint8_t>(value & 0x7F);
    return writeTail(stream, buffer, i, 10);
}

ion_error_code ion_binary_write_var_int_64(_ion_stream* stream, int64_t value) {
    uint8_t buffer[10];
    uint64_t m = magnitudeOf(value);
    int i = 9;
    buffer[i] = static_cast<uint8_t>((m & 0x7F) | 0x80);
    for (m >>= 7; m != 0; m >>= 7) buffer[--i] = static_cast<uint8_t>(m & 0x7F);
    // 64 fills the sign's place and becomes 0x00 0xC0, and -64 becomes 0x40 0xC0. Ten bytes are
    // enough: a magnitude of 2^62 takes nine groups and this extra byte, and 2^63 takes ten groups
    // with the sign's place free.
    if (buffer[i] & 0x40) buffer[--i] = 0x00;  // room for the sign bit
    if (value < 0) buffer[i] |= 0x40;
    return writeTail(stream, buffer, i, 10);
}

ion_error_code ion_binary_write_uint_64(_ion_stream* stream, uint64_t value) {
    uint8_t buffer[8];
    int i = 8;
    // The body runs at least once, so zero is written as a single 0x00.
    do {
        buffer[--i] = static_cast<uint8_t>(value & 0xFF);
        value >>= 8;
    } while (value != 0);
    return writeTail(stream, buffer, i, 8);
}

ion_error_code ion_binary_write_int_64(_ion_stream* stream, int64_t value,
                                       int32_t is_negative_zero) {
    // Eight magnitude bytes and one more for the sign when the top bit is taken.
    uint8_t buffer[9];
    uint64_t m = magnitudeOf(value);
    int i = 9;
    do {
        buffer[--i] = static_cast<uint8_t>(m & 0xFF);
        m >>= 8;
    } while (m != 0);
    // Keeps the magnitude's top bit from being read as a sign: 128 becomes 0x00 0x80 and -128
    // becomes 0x80 0x80.
    if (buffer[i] & 0x80) buffer[--i] = 0x00;
    // Zero has no sign in an int64_t, so the caller's flag is what turns its single byte into
    // 0x80.
    if (value < 0 || (value == 0 && is_negative_zero)) buffer[i] |= 0x80;
    return writeTail(stream, buffer, i, 9);
}

ion_error_code ion_binary_write_float_value(_ion_stream* stream, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    uint8_t buffer[8];
    // Most significant byte first. Eight bytes are written even for +0.0, for which
    // ion_binary_len_ion_float gives 0, so a caller using that length must skip this call.
    for (int i = 7; i >= 0; --i, bits >>= 8) buffer[i] = static_cast<uint8_t>(bits & 0xFF);
    return writeTail(stream, buffer, 0, 8);
}

ion_error_code ion_binary_write_decimal_value(_ion_stream* stream, const decQuad* value,
                                              decContext* ctx) {
    (void)ctx;
    if (stream == nullptr || value == nullptr) return fail(ION_ERR_INVALID_ARG);
    unsigned __int128 magnitude = 0;
    int exponent = 0, negative = 0;
    if (_ion_quad_get_coefficient(value, &magnitude, &exponent, &negative) != ION_OK) {
        return fail(ION_ERR_INVALID_ARG);  // NaN and infinities have no decimal body
    }
    // A plain zero has an empty body, matching the length of 0 from ion_binary_len_ion_decimal.
    if (magnitude == 0 && !negative && exponent == 0) return ION_OK;
    ion_error_code err = ion_binary_write_var_int_64(stream, exponent);
    // For a positive zero the exponent is the whole body.
    if (err != ION_OK || (magnitude == 0 && !negative)) return err;
    // The coefficient as an Int: magnitude bytes, a 0x00 in front when the top bit is taken,
    // the sign in the first byte's top bit. Negative zero is the single byte 0x80.
    uint8_t buffer[17];
    // Up to 16 bytes of magnitude and one in front for the sign.
    int i = 17;
    for (unsigned __int128 m = magnitude; m != 0; m >>= 8) {
        buffer[--i] = static_cast<uint8_t>(m & 0xFF);
    }
    // An index still at 17 means that the magnitude was zero, so a byte is added to hold the sign.
    // For coefficient -128 with exponent -2 the exponent is 0xC2, and the coefficient 0x80 gets a
    // 0x00 in front, which the sign turns into 0x80 0x80.
    if (i == 17 || (buffer[i] & 0x80)) buffer[--i] = 0x00;
    if (negative) buffer[i] |= 0x80;
    return writeTail(stream, buffer, i, 17);
}

ion_error_code ion_binary_write_timestamp_value(_ion_stream* stream, const _ion_timestamp* value,
                                                decContext* ctx) {
    return ion_timestamp_binary_write(stream, value, ctx);
}

ion_error_code ion_binary_write_type_desc_with_length(_ion_stream* stream, int32_t type,
                                                      int32_t length) {
    if (stream == nullptr || type < 0 || type > 15 || length < 0) {
        return fail(ION_ERR_INVALID_ARG);
    }
    // The type goes in the high four bits and a short length in the low four. Type 8 with length 5
    // is the byte 0x85; with length 20 it is 0x8E followed by the VarUInt 0x94.
    if (length <= 13) {
        return ion_stream_write_byte_no_checks(stream, (type << 4) | length);
    }
    ion_error_code err = ion_stream_write_byte_no_checks(stream, (type << 4) | 14);
    if (err != ION_OK) return err;
    return ion_binary_write_var_uint_64(stream, static_cast<uint64_t>(length));
}

ion_error_code ion_binary_write_string_with_td_byte(_ion_stream* stream, const _ion_string* s) {
    if (stream == nullptr) return fail(ION_ERR_INVALID_ARG);
    // The value pointer, not the length, tells a null string from an empty one: null is written as
    // 0x8F, empty as 0x80 with no bytes after it.
    if (s == nullptr || s->value == nullptr) return ion_stream_write_byte_no_checks(stream, 0x8F);
    if (s->length < 0) return fail(ION_ERR_INVALID_ARG);
    ion_error_code err = ion_binary_write_type_desc_with_length(stream, 8, s->length);
    if (err != ION_OK || s->length == 0) return err;
    int32_t written = 0;
    err = ion_stream_write(stream, s->value, s->length, &written);
    if (err != ION_OK) return err;
    // The descriptor has already promised s->length bytes, so a short write counts as an error.
    return written < s->length ? fail(ION_ERR_UNEXPECTED_EOF) : ION_OK;
}

ion_error_code ion_binary_write_string_with_field_sid(_ion_stream* stream, int32_t field_sid,
                                                      const _ion_string* s) {
    if (stream == nullptr || field_sid < 0) return fail(ION_ERR_INVALID_ARG);
    // Inside a struct the field's symbol ID stands in front of the value's descriptor, so it has
    // to go out first.
    ion_error_code err = ion_binary_write_var_uint_64(stream, static_cast<uint64_t>(field_sid));
    if (err != ION_OK) return err;
    return ion_binary_write_string_with_td_byte(stream, s);
}

// The sign is in the type code, 2 for positive and 3 for negative, and the body is a bare
// magnitude. Field 4 with value -5 becomes 0x84 0x31 0x05.
ion_error_code ion_binary_write_int64_with_field_sid(_ion_stream* stream, int32_t field_sid,
                                                     int64_t value) {
    if (stream == nullptr || field_sid < 0) return fail(ION_ERR_INVALID_ARG);
    ion_error_code err = ion_binary_write_var_uint_64(stream, static_cast<uint64_t>(field_sid));
    if (err != ION_OK) return err;
    const uint64_t m = magnitudeOf(value);
    const int len = ion_binary_len_uint_64(m);
    err = ion_binary_write_type_desc_with_length(stream, value < 0 ? 3 : 2, len);
    // Zero is complete with the descriptor 0x20. Going on would add a 0x00 byte that the length of
    // 0 does not cover.
    if (err != ION_OK || len == 0) return err;
    return ion_binary_write_uint_64(stream, m);
}

ion_error_code ion_binary_write_int32_with_field_sid(_ion_stream* stream, int32_t field_sid,
                                                     int32_t value) {
    return ion_binary_write_int64_with_field_sid(stream, field_sid, value);
}

}  // extern "C"
