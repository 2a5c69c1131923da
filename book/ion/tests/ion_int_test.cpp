// Arbitrary-precision integers: construction, bytes, text, decimals, measures and the
// ownership rules of their memory.
#include "ion_int.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ion_alloc.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A heap integer that frees its digits when the test ends.
struct HeapInt {
    _ion_int i;
    // Without an owner the digits come from the heap, which is why the destructor has to release
    // them.
    HeapInt() { ion_int_init(&i, nullptr); }
    ~HeapInt() { ion_int_free(&i); }
    // Lets a HeapInt be passed as &i wherever an _ion_int pointer is expected. As a result the
    // address of the HeapInt itself is not available through &, and fields are reached as
    // (&i)->_len.
    _ion_int* operator&() { return &i; }
};

// Returns the decimal text by its reported length. The integer must not be null, as a null one has
// no text and the check inside would fail.
std::string toText(_ion_int* i) {
    char buffer[4096];
    int32_t written = 0;
    EXPECT_EQ(ion_int_to_char(i, buffer, sizeof buffer, &written), 0);
    return std::string(buffer, written);
}

// Parses and prints in one step. On failure the text is empty and the code is in err, so a caller
// has to compare both.
std::string fromChars(const std::string& text, ion_error_code* err) {
    HeapInt i;
    *err = ion_int_from_chars(&i, text.data(), static_cast<int32_t>(text.size()));
    return *err == 0 ? toText(&i) : std::string();
}

// A fresh integer is null, which is a state of its own and not zero. Asking for its length gives
// error 2, and storing a value ends the null state.
TEST(IonInt, InitGivesTheNullInteger) {
    HeapInt i;
    int32_t is_null = 0;
    ASSERT_EQ(ion_int_is_null(&i, &is_null), 0);
    EXPECT_EQ(is_null, 1);
    int32_t len;
    EXPECT_EQ(ion_int_char_length(&i, &len), 2);  // a null integer has no value to measure
    ASSERT_EQ(ion_int_from_long(&i, 5), 0);
    ASSERT_EQ(ion_int_is_null(&i, &is_null), 0);
    EXPECT_EQ(is_null, 0);
}

// 2147483647 and 2147483648 lie on both sides of a digit boundary, since one internal digit holds
// 31 bits. INT64_MIN is included because its magnitude cannot be formed by negating it as an
// int64_t.
TEST(IonInt, FromLong) {
    const struct {
        int64_t value;
        const char* text;
        int32_t signum;
    } cases[] = {
        {0, "0", 0},
        {1, "1", 1},
        {-1, "-1", -1},
        {2147483647, "2147483647", 1},
        {2147483648, "2147483648", 1},
        {INT64_MAX, "9223372036854775807", 1},
        {INT64_MIN, "-9223372036854775808", -1},
    };
    for (const auto& c : cases) {
        HeapInt i;
        ASSERT_EQ(ion_int_from_long(&i, c.value), 0);
        EXPECT_EQ(toText(&i), c.text);
        int32_t signum = 9;
        ion_int_signum(&i, &signum);
        EXPECT_EQ(signum, c.signum) << c.text;
        // Even the value 0 gets at least 101 digits of storage, so the value sits at the end of
        // the array behind leading zeros. Code that walks the digits cannot take _len as the size
        // of the number.
        EXPECT_GE((&i)->_len, 101);
    }
}

// Digits are stored most significant first in base 2^31. The third from the end has weight 2^62,
// so a 2 there followed by two zeros is 2^63.
TEST(IonInt, SmallestInt64HasMagnitudeTwoTo63) {
    HeapInt i;
    ASSERT_EQ(ion_int_from_long(&i, INT64_MIN), 0);
    const uint32_t* d = (&i)->_digits;
    int32_t n = (&i)->_len;
    EXPECT_EQ(d[n - 3], 2u);
    EXPECT_EQ(d[n - 2], 0u);
    EXPECT_EQ(d[n - 1], 0u);
    int64_t out = 0;
    EXPECT_EQ(ion_int_to_int64(&i, &out), 36);
}

// Each text is tried at both widths. The 32-bit range is not symmetric: -2147483648 fits although
// +2147483648 gives 36. On an error the value is not looked at, because the table promises nothing
// about it.
TEST(IonInt, ToIntegersOfFixedWidth) {
    const struct {
        const char* text;
        int64_t i64;
        ion_error_code err64;
        int32_t i32;
        ion_error_code err32;
    } cases[] = {
        {"0", 0, 0, 0, 0},
        {"-2147483648", INT32_MIN, 0, INT32_MIN, 0},
        {"2147483648", 2147483648, 0, 0, 36},
        {"9223372036854775807", INT64_MAX, 0, 0, 36},
        {"9223372036854775808", 0, 36, 0, 36},
        {"-123456789012345678901234567890", 0, 36, 0, 36},
    };
    for (const auto& c : cases) {
        HeapInt i;
        ASSERT_EQ(ion_int_from_chars(&i, c.text, std::strlen(c.text)), 0);
        int64_t v64 = 0;
        EXPECT_EQ(ion_int_to_int64(&i, &v64), c.err64) << c.text;
        if (c.err64 == 0) {
            EXPECT_EQ(v64, c.i64) << c.text;
        }
        int32_t v32 = 0;
        EXPECT_EQ(ion_int_to_int32(&i, &v32), c.err32) << c.text;
        if (c.err32 == 0) {
            EXPECT_EQ(v32, c.i32) << c.text;
        }
    }
}

// Leading spaces are skipped, then one optional sign must stand directly before the digits.
// Trailing spaces, letters and a missing digit give 22. There is no negative zero, so "-0" comes
// back as "0". The long values, 2^128 and -(10^60 + 1), check that carries run through several
// internal digits.
TEST(IonInt, DecimalText) {
    const struct {
        const char* in;
        ion_error_code err;
        const char* out;
    } cases[] = {
        {" -42", 0, "-42"},
        {"007", 22, ""},
        {"0", 0, "0"},
        {"-0", 0, "0"},
        {"01", 0, "1"},
        {"+", 22, ""},
        {"-", 22, ""},
        {"+17", 0, "17"},
        {"12 ", 22, ""},
        {"1x", 22, ""},
        {"x1", 22, ""},
        {"", 22, ""},
        {"   ", 22, ""},
        {"- 1", 22, ""},
        {"123456789", 0, "123456789"},
        {"1234567890", 0, "1234567890"},
        {"340282366920938463463374607431768211456", 0, "340282366920938463463374607431768211456"},
        {"-1000000000000000000000000000000000000000000000000000000000001", 0,
         "-1000000000000000000000000000000000000000000000000000000000001"},
    };
    for (const auto& c : cases) {
        ion_error_code err = 0;
        // A refused text must yield an empty string here, which is how fromChars reports a
        // failure.
        EXPECT_EQ(fromChars(c.in, &err), c.out) << c.in;
        EXPECT_EQ(err, c.err) << c.in;
    }
}

TEST(IonInt, NullTextGivesTheNullInteger) {
    for (const char* text : {"null", " null.int"}) {
        HeapInt i;
        // Starting from 7 makes sure the null state comes from the parsed text and not from the
        // initialisation.
        ASSERT_EQ(ion_int_from_long(&i, 7), 0);
        ASSERT_EQ(ion_int_from_chars(&i, text, std::strlen(text)), 0) << text;
        int32_t is_null = 0;
        ion_int_is_null(&i, &is_null);
        EXPECT_EQ(is_null, 1) << text;
    }
    // The type after "null." has to be int, and the word has to be complete; otherwise the text is
    // an error and not a null.
    ion_error_code err;
    fromChars("null.float", &err);
    EXPECT_EQ(err, 22);
    fromChars("nul", &err);
    EXPECT_EQ(err, 22);
}

// The 0x or 0X prefix is required and must be followed by at least one digit. Spaces and a minus
// may come before it, but a plus is refused, unlike in decimal text. 0x7fffffff fills one 31-bit
// digit exactly and 0x80000000 spills into a second.
TEST(IonInt, HexText) {
    const struct {
        const char* in;
        ion_error_code err;
        const char* out;
    } cases[] = {
        {"0x1F", 0, "31"},
        {"-0X00ff", 0, "-255"},
        {"0x", 22, ""},
        {"+0x1", 22, ""},
        {"0x000", 0, "0"},
        {"-0x0", 0, "0"},
        {"  0x7fffffff", 0, "2147483647"},
        {"0x80000000", 0, "2147483648"},
        {"0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", 0, "340282366920938463463374607431768211455"},
        {"0x1g", 22, ""},
        {"x1", 22, ""},
        {"1", 22, ""},
    };
    for (const auto& c : cases) {
        HeapInt i;
        EXPECT_EQ(ion_int_from_hex_chars(&i, c.in, std::strlen(c.in)), c.err) << c.in;
        if (c.err == 0) {
            EXPECT_EQ(toText(&i), c.out) << c.in;
        }
    }
}

// The top bit of the first byte is the sign. 0xFF 0x7F is 65407 - 65536 = -129, while 0x80 is -128
// and needs a 0x00 in front to mean 128. Extra sign bytes are harmless: 0xFF and 0xFF 0xFF are
// both -1. No bytes at all mean 0.
TEST(IonInt, FromTwosComplementBytes) {
    const struct {
        Bytes in;
        const char* out;
    } cases[] = {
        {{0xFF, 0x7F}, "-129"},
        {{0x80}, "-128"},
        {{0x00, 0x80}, "128"},
        {{0xFF, 0xFF}, "-1"},
        {{0xFF}, "-1"},
        {{0xFF, 0x00, 0x00}, "-65536"},
        {{0x00, 0x00}, "0"},
        {{}, "0"},
        {{0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "9223372036854775807"},
        {{0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "-9223372036854775808"},
        {{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "18446744073709551616"},
    };
    for (const auto& c : cases) {
        HeapInt i;
        uint8_t dummy = 0;
        // data() of an empty vector may be a null pointer, so the empty case gets the address of a
        // dummy byte instead.
        const uint8_t* p = c.in.empty() ? &dummy : c.in.data();
        ASSERT_EQ(ion_int_from_bytes(&i, p, static_cast<int32_t>(c.in.size())), 0) << c.out;
        EXPECT_EQ(toText(&i), c.out);
    }
}

// Here the top bit is part of the value and the sign is an argument, so 0x80 with the flag set is
// -128. Leading zero bytes are dropped, and a zero magnitude stays 0 whatever the flag says.
TEST(IonInt, FromMagnitudeBytes) {
    const struct {
        Bytes in;
        int32_t negative;
        const char* out;
    } cases[] = {
        {{0x00, 0x00, 0x01, 0x00}, 0, "256"},
        {{0x80}, 1, "-128"},
        {{0x00, 0x00}, 1, "0"},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1, "-4722366482869645213695"},
    };
    for (const auto& c : cases) {
        HeapInt i;
        ASSERT_EQ(
            ion_int_from_abs_bytes(&i, c.in.data(), static_cast<int32_t>(c.in.size()), c.negative),
            0);
        EXPECT_EQ(toText(&i), c.out);
    }
}

// Copies a window of the integer's bytes, starting at the given byte counted from the most
// significant one, in two's complement or as a magnitude. Returns the bytes reported as written,
// which may be fewer than the window.
Bytes toBytes(_ion_int* i, int32_t start, int32_t length, bool twos) {
    Bytes out(static_cast<size_t>(length) + 4, 0xAA);  // guard bytes after the window
    int32_t written = -1;
    ion_error_code err = twos ? ion_int_to_bytes(i, start, out.data(), length, &written)
                              : ion_int_to_abs_bytes(i, start, out.data(), length, &written);
    EXPECT_EQ(err, 0);
    // The four bytes behind the window must be untouched, which shows that the conversion respects
    // the length it was given.
    for (size_t k = static_cast<size_t>(length); k < out.size(); ++k) EXPECT_EQ(out[k], 0xAA);
    // written starts at -1, so a call that did not set it would ask for a huge size here and not
    // pass unnoticed.
    out.resize(static_cast<size_t>(written));
    return out;
}

// The two forms can differ in length, so the same start picks different bytes. 128 is 0x00 0x80 in
// two's complement but 0x80 as a magnitude, and start 1 gives 0x80 from the first and nothing from
// the second. Zero still has one byte, and a window behind the last byte is empty, not an error.
TEST(IonInt, ToTwosComplementBytes) {
    const struct {
        int64_t value;
        int32_t start, length;
        Bytes twos, magnitude;
    } cases[] = {
        {-128, 0, 16, {0x80}, {0x80}},
        {128, 0, 16, {0x00, 0x80}, {0x80}},
        {-129, 0, 16, {0xFF, 0x7F}, {0x81}},
        {255, 0, 16, {0x00, 0xFF}, {0xFF}},
        {-1, 0, 16, {0xFF}, {0x01}},
        {0, 0, 16, {0x00}, {0x00}},
        {0, 1, 16, {}, {}},
        {0, 0, 0, {}, {}},
        {128, 1, 16, {0x80}, {}},
        {0x123456, 1, 1, {0x34}, {0x34}},
        {0x123456, 0, 2, {0x12, 0x34}, {0x12, 0x34}},
        {INT64_MIN, 0, 16, {0x80, 0, 0, 0, 0, 0, 0, 0}, {0x80, 0, 0, 0, 0, 0, 0, 0}},
        {-256, 0, 16, {0xFF, 0x00}, {0x01, 0x00}},
    };
    for (const auto& c : cases) {
        HeapInt i;
        ASSERT_EQ(ion_int_from_long(&i, c.value), 0);
        EXPECT_EQ(toBytes(&i, c.start, c.length, true), c.twos) << c.value << "@" << c.start;
        EXPECT_EQ(toBytes(&i, c.start, c.length, false), c.magnitude) << c.value << "@" << c.start;
    }
}

// These values sit at sign boundaries: -2^128, 2^128 - 1 and -2^255. The second has a set top bit
// and needs a leading 0x00, without which it would read back as -1.
TEST(IonInt, BytesRoundTripForLargeValues) {
    for (const char* text :
         {"-340282366920938463463374607431768211456", "340282366920938463463374607431768211455",
          "-57896044618658097711785492504343953926634992332820282019728792003956564819968"}) {
        HeapInt i, back;
        ASSERT_EQ(ion_int_from_chars(&i, text, std::strlen(text)), 0);
        int32_t len = 0;
        ASSERT_EQ(ion_int_byte_length(&i, &len), 0);
        Bytes bytes = toBytes(&i, 0, len, true);
        // The size actually written is passed, not len, because ion_int_byte_length may report
        // more than is needed; it gives 2 for -128, which is written as one byte.
        ASSERT_EQ(ion_int_from_bytes(&back, bytes.data(), static_cast<int32_t>(bytes.size())), 0);
        EXPECT_EQ(toText(&back), text);
    }
}

// Bits are counted on the magnitude. The byte length keeps room for a sign bit, so 255 with its 8
// bits takes 2 bytes and 2147483648 with 32 bits takes 5. The magnitude length needs no such room
// and gives 1 and 4. Zero has no bits set but still counts one byte in both forms.
TEST(IonInt, Measures) {
    const struct {
        const char* text;
        int32_t bits, chars, bytes, abs_bytes;
    } cases[] = {
        {"0", 0, 1, 1, 1},      {"-1", 1, 2, 1, 1},   {"255", 8, 3, 2, 1},
        {"256", 9, 3, 2, 2},    {"-128", 8, 4, 2, 1}, {"2147483648", 32, 10, 5, 4},
        {"99999", 17, 6, 3, 3},  // an upper bound of the decimal digits
    };
    for (const auto& c : cases) {
        HeapInt i;
        ASSERT_EQ(ion_int_from_chars(&i, c.text, std::strlen(c.text)), 0);
        int32_t v = -1;
        ion_int_highest_bit_set(&i, &v);
        EXPECT_EQ(v, c.bits) << c.text;
        ion_int_char_length(&i, &v);
        EXPECT_EQ(v, c.chars) << c.text;
        ion_int_byte_length(&i, &v);
        EXPECT_EQ(v, c.bytes) << c.text;
        ion_int_abs_bytes_length(&i, &v);
        EXPECT_EQ(v, c.abs_bytes) << c.text;
    }
}

// The buffer is checked before anything is stored, so a refusal with 9 leaves it as it was. With
// room for the text alone the call succeeds without a terminator, and a caller must rely on
// written to find the end.
TEST(IonInt, ToCharNeedsTheCharLength) {
    HeapInt i;
    ion_int_from_long(&i, -1);
    char buffer[4] = {'x', 'x', 'x', 'x'};
    int32_t written = 0;
    EXPECT_EQ(ion_int_to_char(&i, buffer, 1, &written), 9);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(ion_int_to_char(&i, buffer, 2, &written), 0);
    EXPECT_EQ(std::string(buffer, 2), "-1");
    EXPECT_EQ(buffer[2], 'x');  // no room for the NUL: none written
    EXPECT_EQ(written, 2);
}

// The exponent must be exactly 0. 1E+2 is refused although it is a whole number, and so are
// fractions, infinity and NaN, all with 2. The sign of -0 disappears, since the integer has just
// one zero.
TEST(IonInt, Decimals) {
    const struct {
        const char* decimal;
        ion_error_code err;
        const char* text;
    } cases[] = {
        {"0", 0, "0"},
        {"-0", 0, "0"},
        {"12345", 0, "12345"},
        {"-2147483648", 0, "-2147483648"},
        {"9999999999999999999999999999999999", 0, "9999999999999999999999999999999999"},
        {"1.5", 2, ""},
        {"1E+2", 2, ""},
        {"Infinity", 2, ""},
        {"NaN", 2, ""},
    };
    for (const auto& c : cases) {
        decContext ctx;
        decContextDefault(&ctx, DEC_INIT_DECQUAD);
        decQuad q;
        decQuadFromString(&q, c.decimal, &ctx);
        HeapInt i;
        ASSERT_EQ(ion_int_from_decimal(&i, &q), c.err) << c.decimal;
        // After a refusal there is no value to print or convert back.
        if (c.err != 0) continue;
        EXPECT_EQ(toText(&i), c.text);
        decQuad back;
        ASSERT_EQ(ion_int_to_decimal(&i, &back), 0);
        char buffer[DECQUAD_String];
        EXPECT_EQ(std::string(decQuadToString(&back, buffer)), c.text);
    }
}

// The sign is compared first, and between two negatives the larger magnitude is the smaller
// number, so -5 comes before -3. The long pair differs in the last digit, which makes the
// comparison run to the end.
TEST(IonInt, Compare) {
    const struct {
        const char *a, *b;
        int32_t order;
    } cases[] = {
        {"1", "2", -1},
        {"2", "1", 1},
        {"-5", "3", -1},
        {"-5", "-3", -1},
        {"0", "-0", 0},
        {"0", "1", -1},
        {"123456789012345678901", "123456789012345678901", 0},
        {"-123456789012345678902", "-123456789012345678901", -1},
    };
    for (const auto& c : cases) {
        HeapInt a, b;
        ASSERT_EQ(ion_int_from_chars(&a, c.a, std::strlen(c.a)), 0);
        ASSERT_EQ(ion_int_from_chars(&b, c.b, std::strlen(c.b)), 0);
        int32_t order = 9;
        ASSERT_EQ(ion_int_compare(&a, &b, &order), 0);
        EXPECT_EQ(order, c.order) << c.a << " vs " << c.b;
    }
    HeapInt a, null_int;
    ion_int_from_long(&a, 1);
    int32_t order;
    // A null integer has no place in the order, so comparing with it is an error and not a result.
    EXPECT_EQ(ion_int_compare(&a, &null_int, &order), 2);
    EXPECT_EQ(ion_int_compare(&a, &a, nullptr), 2);
}

// Invalid arguments give 2. A null text is refused even with length 0, so an empty text still
// needs a valid pointer and then fails as text with 22.
TEST(IonInt, ArgumentChecks) {
    HeapInt i;
    int32_t v;
    EXPECT_EQ(ion_int_init(nullptr, nullptr), 2);
    EXPECT_EQ(ion_int_alloc(nullptr, nullptr), 2);
    EXPECT_EQ(ion_int_is_null(&i, nullptr), 2);
    EXPECT_EQ(ion_int_signum(nullptr, &v), 2);
    EXPECT_EQ(ion_int_from_long(nullptr, 1), 2);
    EXPECT_EQ(ion_int_from_chars(&i, nullptr, 0), 2);
    EXPECT_EQ(ion_int_from_chars(&i, "1", -1), 2);
    uint8_t b = 0;
    EXPECT_EQ(ion_int_from_bytes(&i, &b, -1), 2);
    // The integer gets a value first, so that the negative start is what the next call refuses and
    // not a null integer.
    ion_int_from_long(&i, 5);
    EXPECT_EQ(ion_int_to_bytes(&i, -1, &b, 1, &v), 2);
    (&i)->_signum = 2;
    // A _signum outside -1 to 1 marks a damaged record, which is refused even though parsing would
    // replace the value. The field is set back afterwards so that the destructor frees a valid
    // record.
    EXPECT_EQ(ion_int_from_chars(&i, "1", 1), 2);
    (&i)->_signum = 1;
}

// These routines work in place on a fixed number of digits, most significant first. A carry or
// borrow out of the first digit cannot be stored and gives 2: adding 1 to two full digits, or
// taking 1 from zero.
TEST(IonInt, DigitRoutinesReportOverflowAndBadArguments) {
    uint32_t d[2] = {II_MASK, II_MASK};
    EXPECT_EQ(_ion_int_add_digit(d, 2, 1), 2);
    uint32_t z[2] = {0, 0};
    EXPECT_EQ(_ion_int_sub_digit(z, 2, 1), 2);
    uint32_t m[2] = {0, 5};
    // 5 * 10 + 3 = 53, the step that parsing text repeats for its digits.
    EXPECT_EQ(_ion_int_multiply_and_add(m, 2, 10, 3), 0);
    EXPECT_EQ(m[1], 53u);
    // A factor must be a valid digit, so II_BASE itself is just too large. The array keeps its 53,
    // which the division below depends on.
    EXPECT_EQ(_ion_int_multiply_and_add(m, 2, II_BASE, 0), 2);
    uint32_t r = 0;
    EXPECT_EQ(_ion_int_divide_by_digit(m, 2, 0, &r), 2);
    // The quotient replaces the number and the remainder comes back separately: 53 / 10 leaves 5
    // in the array and 3 in r.
    EXPECT_EQ(_ion_int_divide_by_digit(m, 2, 10, &r), 0);
    EXPECT_EQ(r, 3u);
    EXPECT_EQ(m[1], 5u);
}

// With an owner, the record, its digits and the text made from it share the owner's memory and its
// lifetime.
TEST(IonInt, OwnedIntegersLiveInTheirOwner) {
    void* owner = _ion_alloc_owner(16);
    ASSERT_NE(owner, nullptr);
    _ion_int* i = nullptr;
    ASSERT_EQ(ion_int_alloc(owner, &i), 0);
    ASSERT_EQ(ion_int_from_chars(i, "-98765432109876543210", 21), 0);
    _ion_string s;
    ion_string_init(&s);
    ASSERT_EQ(ion_int_to_string(i, owner, &s), 0);
    // The characters are copied into a std::string for the comparison while the owner is still
    // alive.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.value), s.length), "-98765432109876543210");
    ion_int_free(i);  // nothing: the owner holds it
    // Must come last, as it ends the life of both i and the bytes behind s.
    _ion_free_owner(owner);
}

TEST(IonInt, NeverFreesOrReusesCallerMemory) {
    // A caller's record on the stack: ion_int_free releases the digits only.
    _ion_int stack_int;
    ion_int_init(&stack_int, nullptr);
    ion_int_from_long(&stack_int, 12345);
    ion_int_free(&stack_int);
    // The cleared pointer is what makes the second free below find nothing to release.
    EXPECT_EQ(stack_int._digits, nullptr);
    ion_int_free(&stack_int);  // a second free is harmless

    // ion_int_to_string leaves the string's old bytes alone, even when they look big enough.
    HeapInt i;
    ion_int_from_long(&i, 42);
    char constant_text[] = "caller text";
    _ion_string s;
    // The string points at an array on the stack that would have room for "42". The call must take
    // new memory and change the pointer, not write through it.
    s.value = reinterpret_cast<uint8_t*>(constant_text);
    s.length = 11;
    ASSERT_EQ(ion_int_to_string(&i, nullptr, &s), 0);
    EXPECT_STREQ(constant_text, "caller text");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.value), s.length), "42");
    // Without an owner the new text is an ordinary heap block that belongs to the caller.
    std::free(s.value);

    // A heap record made by ion_int_alloc is freed with its digits.
    _ion_int* heap = nullptr;
    ASSERT_EQ(ion_int_alloc(nullptr, &heap), 0);
    ion_int_from_long(heap, -7);
    // Unlike the stack record above, this one is released itself, so the pointer must not be used
    // again.
    ion_int_free(heap);
}

}  // namespace
