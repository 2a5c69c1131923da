// Binary encoding primitives: every field written, measured and read back against bytes
// assembled by hand from the encoding rules, and the failures of malformed input.
#include "ion_binary.h"

#include <gtest/gtest.h>

#include "decimal_test_support.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ion_stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A read-only stream over a copy of the bytes.
class BufferInput {
  public:
    // The stream reads straight out of bytes_, so the vector is filled and padded before the open
    // and left alone afterwards; growing it later could move the storage under the stream.
    explicit BufferInput(Bytes bytes) : bytes_(std::move(bytes)) {
        bytes_.push_back(0);  // a valid buffer even when empty; not part of the input
        // Size and filled length both leave out the padding byte, so a read past the last input
        // byte meets the end of input. For an empty input both are 0 while the pointer is still
        // valid.
        EXPECT_EQ(ion_stream_open_buffer(bytes_.data(), static_cast<int32_t>(bytes_.size() - 1),
                                         static_cast<int32_t>(bytes_.size() - 1), 1, &stream_),
                  0);
    }
    // The destructor body runs before bytes_ is destroyed, so the stream is closed while its
    // storage still exists.
    ~BufferInput() { ion_stream_close(stream_); }
    _ion_stream* get() { return stream_; }
    // Reading starts at position 0, so this equals the number of bytes the reads have taken.
    int64_t position() { return ion_stream_get_position(stream_); }

  private:
    Bytes bytes_;
    _ion_stream* stream_ = nullptr;
};

// Runs a write into a caller buffer of the given room and returns the bytes it wrote.
Bytes written(const std::function<ion_error_code(_ion_stream*)>& write, int room = 64,
              ion_error_code expect = 0) {
    // One byte more than the stream is told about, preset to 0xEE, so that a write running over
    // the end shows up in the check below.
    std::vector<uint8_t> buffer(static_cast<size_t>(room) + 1, 0xEE);
    _ion_stream* s = nullptr;
    // A filled length of 0 makes writing start at the first byte, which lets the final position
    // serve as the count of bytes written.
    EXPECT_EQ(ion_stream_open_buffer(buffer.data(), room, 0, 0, &s), 0);
    EXPECT_EQ(write(s), expect);
    // The position has to be fetched before the close, because the handle cannot be used
    // afterwards.
    int64_t n = ion_stream_get_position(s);
    ion_stream_close(s);
    EXPECT_EQ(buffer[static_cast<size_t>(room)], 0xEE);  // never past the end
    // After a failed write this holds whatever the stream had accepted up to then, which the tests
    // of short buffers rely on.
    return Bytes(buffer.begin(), buffer.begin() + n);
}

using iontest::parse;
using iontest::quadContext;
using iontest::text;

// A VarUInt carries seven bits per byte, highest group first, and the top bit marks the last byte.
// So 127 is the single byte 0xFF, and 128 is 1 * 128 + 0, giving 0x01 0x80. Nine groups cover 63
// bits, which is why 2^63 and above take a tenth byte whose payload is just 1.
TEST(IonBinary, VarUIntFields) {
    const struct {
        uint64_t value;
        Bytes bytes;
    } cases[] = {
        {0, {0x80}},
        {127, {0xFF}},
        {128, {0x01, 0x80}},
        {16383, {0x7F, 0xFF}},
        {uint64_t{1} << 63, {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}},
        {UINT64_MAX, {0x01, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0xFF}},
    };
    for (const auto& c : cases) {
        // The measured length must match the real encoding, since a length computed in advance
        // ends up in descriptors written before the body.
        EXPECT_EQ(ion_binary_len_var_uint_64(c.value), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(written([&](_ion_stream* s) { return ion_binary_write_var_uint_64(s, c.value); }),
                  c.bytes)
            << c.value;
        BufferInput in(c.bytes);
        uint64_t v = 0;
        ASSERT_EQ(ion_binary_read_var_uint_64(in.get(), &v), 0) << c.value;
        EXPECT_EQ(v, c.value);
        // The field carries its own end mark, so the reader has to stop by itself exactly behind
        // the flagged byte.
        EXPECT_EQ(in.position(), static_cast<int64_t>(c.bytes.size()));
    }
}

// The first byte of a VarInt gives up bit 0x40 for the sign and keeps six bits of magnitude. Hence
// 63 fits in one byte as 0xBF, while 64 needs two, 0x00 0xC0, and -64 differs just in the sign
// bit, 0x40 0xC0. The magnitude of INT64_MIN is 2^63, bit 0 of a tenth byte, so its first byte is
// 0x40 | 0x01 = 0x41.
TEST(IonBinary, VarIntFields) {
    const struct {
        int64_t value;
        Bytes bytes;
    } cases[] = {
        {0, {0x80}},
        {63, {0xBF}},
        {64, {0x00, 0xC0}},
        {-64, {0x40, 0xC0}},
        {-1, {0xC1}},
        {-63, {0xFF}},
        {8191, {0x3F, 0xFF}},
        {8192, {0x00, 0x40, 0x80}},
        {INT64_MAX, {0x00, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0xFF}},
        {INT64_MIN, {0x41, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ion_binary_len_var_int_64(c.value), static_cast<int>(c.bytes.size())) << c.value;
        EXPECT_EQ(written([&](_ion_stream* s) { return ion_binary_write_var_int_64(s, c.value); }),
                  c.bytes)
            << c.value;
        BufferInput in(c.bytes);
        int64_t v = 0;
        ASSERT_EQ(ion_binary_read_var_int_64(in.get(), &v), 0) << c.value;
        EXPECT_EQ(v, c.value);
    }
}

// A UInt is a plain big-endian magnitude without an end mark, so the reader must be told its
// length. Zero is the special case: it measures 0 bytes, yet the writer emits one 0x00.
TEST(IonBinary, UIntFields) {
    const struct {
        uint64_t value;
        int len;
        Bytes bytes;
    } cases[] = {
        {0, 0, {0x00}},
        {255, 1, {0xFF}},
        {256, 2, {0x01, 0x00}},
        {UINT64_MAX, 8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ion_binary_len_uint_64(c.value), c.len);
        EXPECT_EQ(written([&](_ion_stream* s) { return ion_binary_write_uint_64(s, c.value); }),
                  c.bytes);
        BufferInput in(c.bytes);
        // Starting from 1, a value no case expects, shows that a zero result was really stored.
        uint64_t v = 1;
        // The size of the byte list is passed instead of len, because the two differ for zero.
        ASSERT_EQ(ion_binary_read_uint_64(in.get(), static_cast<int32_t>(c.bytes.size()), &v), 0);
        EXPECT_EQ(v, c.value);
    }
}

// An Int keeps its sign in the top bit of the first byte and a big-endian magnitude in the rest.
// 127 fits in one byte, but 128 would collide with the sign bit and gets a leading 0x00; -128 gets
// 0x80 there instead. INT64_MIN has a magnitude that fills eight bytes, so the sign takes a ninth.
TEST(IonBinary, IntFields) {
    const struct {
        int64_t value;
        // An int64_t cannot hold a negative zero, so the sign of a zero travels in this separate
        // flag, both when writing (0x80 instead of 0x00) and when reading.
        int32_t negative_zero;
        int len;
        Bytes bytes;
    } cases[] = {
        {0, 0, 0, {0x00}},
        {0, 1, 0, {0x80}},
        {127, 0, 1, {0x7F}},
        {128, 0, 2, {0x00, 0x80}},
        {-128, 0, 2, {0x80, 0x80}},
        {-1, 0, 1, {0x81}},
        {INT64_MAX, 0, 8, {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {INT64_MIN, 0, 9, {0x80, 0x80, 0, 0, 0, 0, 0, 0, 0}},
        {int64_t{1} << 40, 0, 6, {0x01, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ion_binary_len_int64(c.value), c.len) << c.value;
        EXPECT_EQ(written([&](_ion_stream* s) {
                      return ion_binary_write_int_64(s, c.value, c.negative_zero);
                  }),
                  c.bytes)
            << c.value;
        BufferInput in(c.bytes);
        int64_t v = 1;
        // Neither 0 nor 1, so the comparison below fails if the reader leaves the flag unset.
        int32_t nz = 7;
        ASSERT_EQ(ion_binary_read_int_64(in.get(), static_cast<int32_t>(c.bytes.size()), &v, &nz),
                  0);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(nz, c.negative_zero) << c.value;
    }
}

// Picks the reader that runRead calls, so that one table can drive functions with different
// signatures. The 32-bit readers are listed apart because they have a narrower range check.
enum class Read { VarUInt, VarUInt32, VarInt, VarInt32, UInt, UInt32, Int, Int32 };

// Calls the chosen reader and widens its result to int64_t. The length matters just for the UInt
// and Int kinds, as the Var kinds find their own end. The result is handed over whatever the error
// code is, and a uint64_t above INT64_MAX would come out negative, so callers should look at the
// code first.
ion_error_code runRead(Read kind, _ion_stream* s, int32_t len, int64_t* out) {
    uint64_t u64 = 0;
    uint32_t u32 = 0;
    // The negative zero flag is required by the Int readers but dropped here; IntFields checks it.
    int32_t i32 = 0, nz = 0;
    ion_error_code err = 0;
    switch (kind) {
        case Read::VarUInt:
            err = ion_binary_read_var_uint_64(s, &u64);
            *out = static_cast<int64_t>(u64);
            break;
        case Read::VarUInt32:
            err = ion_binary_read_var_uint_32(s, &u32);
            *out = u32;
            break;
        case Read::VarInt:
            err = ion_binary_read_var_int_64(s, out);
            break;
        case Read::VarInt32:
            err = ion_binary_read_var_int_32(s, &i32);
            *out = i32;
            break;
        case Read::UInt:
            err = ion_binary_read_uint_64(s, len, &u64);
            *out = static_cast<int64_t>(u64);
            break;
        case Read::UInt32:
            err = ion_binary_read_uint_32(s, len, &u32);
            *out = u32;
            break;
        case Read::Int:
            err = ion_binary_read_int_64(s, len, out, &nz);
            break;
        case Read::Int32:
            err = ion_binary_read_int_32(s, len, &i32, &nz);
            *out = i32;
            break;
    }
    return err;
}

// Two codes divide the table: 20 where the input ends before the field does, and 36 where a value
// or a length is outside the accepted range. An Int may have nine bytes, since the ninth can be
// needed for the sign, whereas a UInt stops at eight.
TEST(IonBinary, MalformedAndOversizedFields) {
    const struct {
        const char* name;
        Read kind;
        Bytes bytes;
        int32_t len;
        ion_error_code err;
        // The count shows when a reader gives up. A UInt length of nine is refused with nothing
        // read. A 64-bit VarUInt is refused as soon as another seven bits would not fit: nine
        // bytes of 0x7F hold 63 bits, so the tenth byte is left in the stream. The 32-bit readers
        // take the whole field and check the range afterwards, for example 0x10 << 28 = 2^32 after
        // five bytes.
        int64_t consumed;  // bytes taken from the stream, -1 when not checked
    } cases[] = {
        {"empty VarUInt", Read::VarUInt, {}, 0, 20, 0},
        {"VarUInt without end", Read::VarUInt, {0x01, 0x02}, 0, 20, 2},
        {"VarUInt reaching bit 63",
         Read::VarUInt,
         {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80},
         0,
         36,
         10},
        {"VarUInt beyond 64 bits",
         Read::VarUInt,
         {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0xFF},
         0,
         36,
         9},
        {"VarUInt over 32 bits", Read::VarUInt32, {0x10, 0x00, 0x00, 0x00, 0x80}, 0, 36, 5},
        {"VarInt without end", Read::VarInt, {0x40}, 0, 20, 1},
        {"VarInt over 32 bits", Read::VarInt32, {0x08, 0x00, 0x00, 0x00, 0x80}, 0, 36, 5},
        {"VarInt beyond int64", Read::VarInt, {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}, 0, 36, 10},
        {"UInt of nine bytes", Read::UInt, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 9, 36, 0},
        {"UInt of negative length", Read::UInt, {1}, -1, 36, 0},
        {"UInt cut short", Read::UInt, {1, 2}, 3, 20, -1},
        {"UInt over 32 bits", Read::UInt32, {1, 0, 0, 0, 0}, 5, 36, 5},
        {"Int at end of input", Read::Int, {}, 1, 20, 0},
        {"Int cut short", Read::Int, {0x01}, 2, 20, -1},
        {"Int of ten bytes", Read::Int, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 10, 36, 0},
        {"Int of 2^63", Read::Int, {0x00, 0x80, 0, 0, 0, 0, 0, 0, 0}, 9, 36, 9},
        {"Int of 2^64", Read::Int, {0x01, 0, 0, 0, 0, 0, 0, 0, 0}, 9, 36, 9},
        {"Int over 32 bits", Read::Int32, {0x00, 0x80, 0x00, 0x00, 0x00}, 5, 36, 5},
    };
    for (const auto& c : cases) {
        BufferInput in(c.bytes);
        int64_t v = 0;
        // The value in v is not compared, because this table is about codes and positions.
        EXPECT_EQ(runRead(c.kind, in.get(), c.len, &v), c.err) << c.name;
        if (c.consumed >= 0) {
            EXPECT_EQ(in.position(), c.consumed) << c.name;
        }
    }
}

TEST(IonBinary, NarrowReadsKeepTheLowBitsOnOverflow) {
    BufferInput in({0x10, 0x00, 0x00, 0x01, 0x80});  // 2^32 + 128
    uint32_t v = 0;
    // The code reports the overflow, but the output is still written, reduced modulo 2^32: 2^32 +
    // 128 leaves 128. A caller must therefore test the return value, as the output alone looks
    // like a normal result.
    EXPECT_EQ(ion_binary_read_var_uint_32(in.get(), &v), 36);
    EXPECT_EQ(v, 128u);
}

// 0xC0 is the end mark 0x80 plus the sign bit 0x40 with a magnitude of 0. This reader has no flag
// for the sign of a zero, unlike ion_binary_read_int_64, so the sign is lost.
TEST(IonBinary, NegativeZeroVarIntReadsAsZero) {
    BufferInput in({0xC0});
    int64_t v = 5;
    ASSERT_EQ(ion_binary_read_var_int_64(in.get(), &v), 0);
    EXPECT_EQ(v, 0);
}

// The bytes are a pure magnitude and the sign comes in as an argument, so a leading 0x80 is value
// and not sign: eight bytes starting with 0x80 and the negative flag give -2^63. Ten bytes of 0xFF
// are 2^80 - 1, beyond any 64-bit path. A zero magnitude ignores the flag.
TEST(IonBinary, ArbitraryPrecisionIntegers) {
    const struct {
        Bytes bytes;
        int32_t negative;
        const char* text;
    } cases[] = {
        {{0x01, 0x00}, 0, "256"},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         1,
         "-1208925819614629174706175"},
        {{0x00, 0x00}, 1, "0"},
        {{0x80, 0, 0, 0, 0, 0, 0, 0}, 1, "-9223372036854775808"},
    };
    for (const auto& c : cases) {
        BufferInput in(c.bytes);
        _ion_int i;
        // No owner is given, so the digits belong to this record and have to be released with
        // ion_int_free at the end of the pass.
        ion_int_init(&i, nullptr);
        ASSERT_EQ(
            ion_binary_read_ion_int(in.get(), static_cast<int32_t>(c.bytes.size()), c.negative, &i),
            0);
        char buffer[64];
        int32_t n = 0;
        ASSERT_EQ(ion_int_to_char(&i, buffer, sizeof buffer, &n), 0);
        // The text is taken by its reported length, not up to a terminator.
        EXPECT_EQ(std::string(buffer, n), c.text);
        ion_int_free(&i);
    }
    BufferInput short_input({0x01});
    _ion_int i;
    ion_int_init(&i, nullptr);
    // Two bytes are announced but one is there, which counts as input that ends too early.
    EXPECT_EQ(ion_binary_read_ion_int(short_input.get(), 2, 0, &i), 20);
    BufferInput none({});
    // A length of 0 is a valid zero, not an error, and the negative flag has no effect on it. The
    // same record is used again after the failed read.
    ASSERT_EQ(ion_binary_read_ion_int(none.get(), 0, 1, &i), 0);
    EXPECT_EQ(i._signum, 0);
    ion_int_free(&i);
}

// Floats are written as eight big-endian bytes of the IEEE 754 form. For example -2.5 is -1.25 *
// 2^1, giving 0xC0 0x04 and six zero bytes. Positive zero measures 0 bytes because an empty body
// stands for it, although the value writer still emits eight. Negative zero must keep its eight
// bytes, as an empty body has no room for a sign.
TEST(IonBinary, Floats) {
    const struct {
        double value;
        int len;
        Bytes bytes;
    } cases[] = {
        {0.0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {-0.0, 8, {0x80, 0, 0, 0, 0, 0, 0, 0}},
        {1.0, 8, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
        {-2.5, 8, {0xC0, 0x04, 0, 0, 0, 0, 0, 0}},
        {std::numeric_limits<double>::infinity(), 8, {0x7F, 0xF0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ion_binary_len_ion_float(c.value), c.len) << c.value;
        EXPECT_EQ(written([&](_ion_stream* s) { return ion_binary_write_float_value(s, c.value); }),
                  c.bytes);
        BufferInput in(c.bytes);
        double d = 7;
        // The measured length is used here, so the first case reads an empty body and must still
        // store 0.0 over the 7.
        ASSERT_EQ(ion_binary_read_double(in.get(), c.len, &d), 0);
        EXPECT_EQ(d, c.value);
        // 0.0 and -0.0 compare equal, so the sign needs its own check.
        EXPECT_EQ(std::signbit(d), std::signbit(c.value)) << c.value;
    }
    // NaN is kept out of the table because it is not equal to itself and the comparison of values
    // would fail.
    EXPECT_EQ(ion_binary_len_ion_float(std::nan("")), 8);
}

// Reading accepts the 4-byte single form as well and widens it: 0xC0200000 is -2.5. Other lengths
// such as 3 and 5 are refused with 34 even though the bytes are present.
TEST(IonBinary, FloatBodiesOfOtherLengths) {
    const struct {
        Bytes bytes;
        ion_error_code err;
        double value;
    } cases[] = {
        {{0x3F, 0x80, 0x00, 0x00}, 0, 1.0},  // 4-byte form
        {{0xC0, 0x20, 0x00, 0x00}, 0, -2.5}, {{0x80, 0x00, 0x00, 0x00}, 0, -0.0},
        {{0x3F, 0x80, 0x00}, 34, 0},         {{0x3F, 0x80, 0x00, 0x00, 0x00}, 34, 0},
    };
    for (const auto& c : cases) {
        BufferInput in(c.bytes);
        double d = 7;
        EXPECT_EQ(ion_binary_read_double(in.get(), static_cast<int32_t>(c.bytes.size()), &d),
                  c.err);
        if (c.err == 0) {
            EXPECT_EQ(d, c.value);
            EXPECT_EQ(std::signbit(d), std::signbit(c.value));
        }
    }
    BufferInput cut({0x3F, 0xF0});
    double d;
    // The length 8 is acceptable in itself, but the input stops after two bytes, so the result is
    // 20 and not 34.
    EXPECT_EQ(ion_binary_read_double(cut.get(), 8, &d), 20);
}

// A decimal body is the exponent as a VarInt followed by the coefficient as an Int. 123.45 is
// 12345 * 10^-2: 0xC2 for -2, then 0x30 0x39. A zero coefficient is left out, so 0.00 is just
// 0xC2, and plain 0 is empty. Negative zero needs the coefficient byte 0x80 for its sign. In
// 1E+6111 the exponent is 0x2F * 128 + 0x5F = 6016 + 95.
TEST(IonBinary, DecimalBodies) {
    const struct {
        const char* value;
        Bytes bytes;
    } cases[] = {
        {"0", {}},
        {"0.00", {0xC2}},
        {"0E+3", {0x83}},
        {"-0", {0x80, 0x80}},
        {"-0.0", {0xC1, 0x80}},
        {"123.45", {0xC2, 0x30, 0x39}},
        {"-1.5", {0xC1, 0x8F}},
        {"128", {0x80, 0x00, 0x80}},
        {"-128", {0x80, 0x80, 0x80}},
        {"1099511627776", {0x80, 0x01, 0, 0, 0, 0, 0}},
        {"1E+6111", {0x2F, 0xDF, 0x01}},
        // Every one of 34 digits is kept.
        {"9999999999999999999999999999999999",
         {0x80, 0x01, 0xED, 0x09, 0xBE, 0xAD, 0x87, 0xC0, 0x37, 0x8D, 0x8E, 0x63, 0xFF, 0xFF, 0xFF,
          0xFF}},
        {"-0.9999999999999999999999999999999999",
         {0xE2, 0x81, 0xED, 0x09, 0xBE, 0xAD, 0x87, 0xC0, 0x37, 0x8D, 0x8E, 0x63, 0xFF, 0xFF, 0xFF,
          0xFF}},
    };
    for (const auto& c : cases) {
        // A decContext collects status flags, so a fresh one keeps the outcome of one case from
        // reaching the next.
        decContext ctx = quadContext();
        decQuad q = parse(c.value);
        EXPECT_EQ(ion_binary_len_ion_decimal(&q, &ctx), static_cast<int>(c.bytes.size()))
            << c.value;
        EXPECT_EQ(
            written([&](_ion_stream* s) { return ion_binary_write_decimal_value(s, &q, &ctx); }),
            c.bytes)
            << c.value;
        BufferInput in(c.bytes);
        decQuad back;
        ASSERT_EQ(
            ion_binary_read_decimal(in.get(), static_cast<int32_t>(c.bytes.size()), &ctx, &back), 0)
            << c.value;
        // Comparing text instead of value also checks the exponent and the sign of zero, since 0,
        // 0.00 and -0 are numerically equal.
        EXPECT_EQ(text(back), c.value);
    }
}

// The body length bounds both parts. With length 1, the exponent 0x01 0x80 would run into the byte
// after the body, which gives 34 although that byte exists. A body that is longer than the input
// gives 20. An exponent or coefficient that is well formed but too large gives 36: 0x36 * 128 +
// 0x58 = 7000 is above what a decQuad can reach.
TEST(IonBinary, MalformedDecimalBodies) {
    const struct {
        const char* name;
        Bytes bytes;
        int32_t len;
        ion_error_code err;
    } cases[] = {
        {"exponent longer than the value", {0x01, 0x80}, 1, 34},
        {"exponent beyond 32 bits", {0x08, 0x00, 0x00, 0x00, 0x80}, 5, 36},
        {"coefficient of 35 digits",  // 10^34
         {0x80, 0x01, 0xED, 0x09, 0xBE, 0xAD, 0x87, 0xC0, 0x37, 0x8D, 0x8E, 0x64, 0, 0, 0, 0},
         16,
         36},
        {"coefficient beyond 128 bits", Bytes(20, 0x7F), 20, 36},
        {"exponent out of range", {0x36, 0xD8, 0x01}, 3, 36},  // 1E+7000
        {"coefficient cut short", {0x80, 0x01}, 3, 20},
        {"no exponent", {}, 1, 20},
    };
    for (const auto& c : cases) {
        decContext ctx = quadContext();
        BufferInput in(c.bytes);
        decQuad out = parse("7");
        EXPECT_EQ(ion_binary_read_decimal(in.get(), c.len, &ctx, &out), c.err) << c.name;
    }
    decContext ctx = quadContext();
    BufferInput in({});
    decQuad out;
    // Bad arguments give 2 before the input is looked at. The missing context is refused even for
    // length 0, where no byte would have to be decoded.
    EXPECT_EQ(ion_binary_read_decimal(in.get(), -1, &ctx, &out), 2);
    EXPECT_EQ(ion_binary_read_decimal(in.get(), 0, nullptr, &out), 2);
}

// The high four bits hold the type and the low four the length, up to 13. The low value 14 means
// that the length follows as a VarUInt, so a length of 14 is itself written as 0x8E 0x8E. The low
// value 15 marks a null, so length 15 must take the long form too. 200 becomes 0x01 0xC8, as 128 +
// 72.
TEST(IonBinary, TypeDescriptors) {
    const struct {
        int32_t type, length;
        Bytes bytes;
    } cases[] = {
        {2, 0, {0x20}},
        {8, 13, {0x8D}},
        {8, 14, {0x8E, 0x8E}},
        {8, 15, {0x8E, 0x8F}},
        {11, 200, {0xBE, 0x01, 0xC8}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(written([&](_ion_stream* s) {
                      return ion_binary_write_type_desc_with_length(s, c.type, c.length);
                  }),
                  c.bytes);
    }
    // Type 16 does not fit in four bits, and a negative length has no encoding. The code 2 is
    // checked inside written, so the returned bytes are not needed.
    written([](_ion_stream* s) { return ion_binary_write_type_desc_with_length(s, 16, 0); }, 8, 2);
    written([](_ion_stream* s) { return ion_binary_write_type_desc_with_length(s, 2, -1); }, 8, 2);
}

// Takes the prefix by value, so appending the characters changes a copy and the result can be used
// directly in a table.
Bytes concat(Bytes a, const std::string& s) {
    a.insert(a.end(), s.begin(), s.end());
    return a;
}

// Thirteen and fourteen characters lie on both sides of the point where the length moves out of
// the descriptor. An empty string and a null one must stay distinct: 0x80 has length 0, while 0x8F
// is the null mark.
TEST(IonBinary, Strings) {
    const std::string thirteen = "thirteen char", fourteen = "fourteen chars";
    _ion_string s13, s14, empty, none;
    ion_string_assign_cstr(&s13, thirteen.c_str(), 13);
    ion_string_assign_cstr(&s14, fourteen.c_str(), 14);
    ion_string_assign_cstr(&empty, "", 0);
    // A string that was initialised but given no text is written as null, the same as a null
    // pointer.
    ion_string_init(&none);
    const struct {
        const _ion_string* s;
        Bytes bytes;
    } cases[] = {
        {&s13, concat({0x8D}, thirteen)},
        {&s14, concat({0x8E, 0x8E}, fourteen)},
        {&empty, {0x80}},
        {&none, {0x8F}},
        {nullptr, {0x8F}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            written([&](_ion_stream* s) { return ion_binary_write_string_with_td_byte(s, c.s); }),
            c.bytes);
    }
    // The field id comes first as a VarUInt, 10 giving 0x8A, and then the complete value with its
    // descriptor.
    EXPECT_EQ(written([&](_ion_stream* s) {
                  return ion_binary_write_string_with_field_sid(s, 10, &s13);
              }),
              concat({0x8A, 0x8D}, thirteen));
}

// The sign of an integer value lies in its type, 2 for zero and above and 3 for negative, so the
// body is a bare magnitude. That lets INT64_MIN fit in eight bytes, descriptor 0x38, where the
// signed Int field needs nine. Zero has no body at all, just 0x20.
TEST(IonBinary, IntFieldsWithFieldIds) {
    EXPECT_EQ(
        written([](_ion_stream* s) { return ion_binary_write_int32_with_field_sid(s, 4, 0); }),
        (Bytes{0x84, 0x20}));
    EXPECT_EQ(
        written([](_ion_stream* s) { return ion_binary_write_int32_with_field_sid(s, 4, -5); }),
        (Bytes{0x84, 0x31, 0x05}));
    EXPECT_EQ(written([](_ion_stream* s) {
                  return ion_binary_write_int64_with_field_sid(s, 200, INT64_MIN);
              }),
              (Bytes{0x01, 0xC8, 0x38, 0x80, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(IonBinary, FieldsNeverRunPastACallerBuffer) {
    // Too little room: the write fails and the buffer keeps nothing of the field.
    EXPECT_EQ(
        written([](_ion_stream* s) { return ion_binary_write_var_uint_64(s, 1u << 20); }, 2, 47),
        Bytes{});
    // A float needs eight bytes and has room for seven. It is not split: the position stays at 0.
    EXPECT_EQ(written([](_ion_stream* s) { return ion_binary_write_float_value(s, 1.5); }, 7, 47),
              Bytes{});
    _ion_string str;
    ion_string_assign_cstr(&str, "abcdef", 6);
    Bytes partial = written(
        [&](_ion_stream* s) { return ion_binary_write_string_with_td_byte(s, &str); }, 4, 47);
    // A string is written in two steps, and the all-or-nothing rule holds for each step, not for
    // the whole. After error 47 a caller may find a descriptor that announces six bytes with no
    // text behind it.
    EXPECT_EQ(partial, Bytes{0x86});  // the descriptor fit, the text did not
}

TEST(IonBinary, ReadsTakeBytesAcrossPagesOfAHandlerStream) {
    // One byte per handler call, so every field crosses page refills.
    struct State {
        // Two fields in a row: the VarUInt 128 in two bytes, then the body of 123.45 in three.
        Bytes bytes;
        size_t next = 0;
        // The stream is given a pointer to this byte, so it must outlive the handler call and
        // cannot be a local variable there.
        uint8_t one = 0;
    } state{{0x01, 0x80, 0xC2, 0x30, 0x39}};
    // The lambda captures nothing, as it has to convert to a plain function pointer. Its data
    // arrives through handler_state instead.
    auto handler = [](_ion_user_stream* us) -> ion_error_code {
        auto* st = static_cast<State*>(us->handler_state);
        // Code 4 tells the stream that the input is finished. It does not surface as an error: the
        // last read below returns 0 with the byte set to -1.
        if (st->next >= st->bytes.size()) return 4;
        st->one = st->bytes[st->next++];
        us->curr = &st->one;
        us->limit = &st->one + 1;
        return 0;
    };
    _ion_stream* s = nullptr;
    ASSERT_EQ(ion_stream_open_handler_in(handler, &state, &s), 0);
    uint64_t v = 0;
    ASSERT_EQ(ion_binary_read_var_uint_64(s, &v), 0);
    EXPECT_EQ(v, 128u);
    decContext ctx = quadContext();
    decQuad q;
    // The decimal has no end mark of its own, so its length of 3 is supplied here, where a
    // descriptor would normally give it.
    ASSERT_EQ(ion_binary_read_decimal(s, 3, &ctx, &q), 0);
    EXPECT_EQ(text(q), "123.45");
    int32_t b = 0;
    // Confirms that the two reads took exactly five bytes, with nothing left and nothing read
    // ahead and lost.
    ASSERT_EQ(ion_stream_read_byte(s, &b), 0);
    EXPECT_EQ(b, -1);
    ion_stream_close(s);
}

}  // namespace
