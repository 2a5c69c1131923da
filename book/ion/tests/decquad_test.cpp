// Table tests of the decQuad layer: text round trips, arithmetic, exponents, integer
// conversions and the classification tests.
#include "decquad.h"

#include <gtest/gtest.h>

#include "decimal_test_support.h"

#include <string>

namespace {

using iontest::parse;
using iontest::quadContext;
using iontest::text;

// Pins down the behaviour of the decQuad layer, mostly with tables of decimal strings. A case is
// parsed into a quad, passed through one operation with a context, and turned back into text for
// comparison. Comparing text rather than value makes trailing zeros, exponents and the sign of
// zero part of the result. Contexts supply the rounding mode and collect status flags, so cases
// that check flags start from a fresh one. Further tests cover contexts with traps, lower
// precision or directed rounding.
TEST(DecQuad, IsSixteenBytes) {
    EXPECT_EQ(sizeof(decQuad), 16u);
}

// One conversion from text and back. The status must match exactly, so an extra flag fails the
// case just as a missing one does.
struct RoundTrip {
    const char* in;
    const char* out;
    uint32_t status;  // flags expected after the conversion
};

TEST(DecQuad, StringRoundTrips) {
    // In the clamped case a 34-digit coefficient allows an exponent of at most 6111, so 1E+6144
    // becomes 1 followed by 33 zeros with exponent 6111. In the 35-digit case the dropped digit is
    // 5, a tie, and the 4 before it is even, so it stays.
    const RoundTrip cases[] = {
        {"0", "0", 0},
        {"-0", "-0", 0},
        {"-0.00", "-0.00", 0},
        {"0E+3", "0E+3", 0},
        {"123.45", "123.45", 0},
        {"-1.50", "-1.50", 0},
        // The largest exponent folds the coefficient down (IEEE clamp).
        {"1E+6144", "1.000000000000000000000000000000000E+6144", DEC_Clamped},
        {"1E-6176", "1E-6176", DEC_Subnormal},
        {"9999999999999999999999999999999999", "9999999999999999999999999999999999", 0},
        {"-0.000000000000000000000000000000000000001", "-1E-39", 0},
        // 35 digits round to 34 (half even).
        {"12345678901234567890123456789012345", "1.234567890123456789012345678901234E+34",
         DEC_Inexact | DEC_Rounded},
        {"1E+7000", "Infinity", DEC_Overflow | DEC_Inexact | DEC_Rounded},
        {"NaN", "NaN", 0},
        {"-Infinity", "-Infinity", 0},
        {"sNaN", "sNaN", 0},
        {"12x", "NaN", DEC_Conversion_syntax},
        {"", "NaN", DEC_Conversion_syntax},
    };
    for (const auto& c : cases) {
        // Status flags accumulate in a context, so a shared one would carry an earlier case's
        // flags into this check.
        decContext ctx = quadContext();
        decQuad q;
        decQuadFromString(&q, c.in, &ctx);
        EXPECT_EQ(text(q), c.out) << c.in;
        EXPECT_EQ(ctx.status, c.status) << c.in;
    }
}

// Selects the call made by apply(); a failing case prints it as its number, counted from 0 for
// Add.
enum class Op { Add, Subtract, Multiply, Divide, DivideInteger, Remainder, Quantize, Compare };

// Operands and expected result as text, so 1 - 1.00 must give 0.00 and not merely some zero.
struct BinaryCase {
    Op op;
    const char* a;
    const char* b;
    const char* result;
};

// Runs the chosen operation. The decQuad calls return the address of their result, here the local
// r, so it is dereferenced and copied out before r goes away.
decQuad apply(Op op, const decQuad& a, const decQuad& b, decContext* ctx) {
    decQuad r{};
    switch (op) {
        case Op::Add:
            return *decQuadAdd(&r, &a, &b, ctx);
        case Op::Subtract:
            return *decQuadSubtract(&r, &a, &b, ctx);
        case Op::Multiply:
            return *decQuadMultiply(&r, &a, &b, ctx);
        case Op::Divide:
            return *decQuadDivide(&r, &a, &b, ctx);
        case Op::DivideInteger:
            return *decQuadDivideInteger(&r, &a, &b, ctx);
        case Op::Remainder:
            return *decQuadRemainder(&r, &a, &b, ctx);
        case Op::Quantize:
            return *decQuadQuantize(&r, &a, &b, ctx);
        case Op::Compare:
            return *decQuadCompare(&r, &a, &b, ctx);
    }
    // Reached when op matches none of the cases; r is then still zero-initialised.
    return r;
}

TEST(DecQuad, BinaryOperations) {
    // Sums keep the finer exponent: 1.1 + 2.20 is 3.30. Adding 1 to 34 nines needs 35 digits, so
    // the result is rounded to 34 and the exponent rises. A remainder takes the dividend's sign,
    // so -7 by 2 leaves -1. Quantizing 1.235 to two places is a tie and goes to the even 1.24,
    // while 1.2345 lies below the tie and gives 1.23.
    const BinaryCase cases[] = {
        {Op::Add, "1.1", "2.20", "3.30"},
        {Op::Add, "-0", "-0", "-0"},
        {Op::Add, "9999999999999999999999999999999999", "1",
         "1.000000000000000000000000000000000E+34"},
        {Op::Subtract, "1", "1.00", "0.00"},
        {Op::Multiply, "-0", "5", "-0"},
        {Op::Multiply, "2147483648", "2147483648", "4611686018427387904"},
        {Op::Multiply, "1.5", "1E-2", "0.015"},
        {Op::Divide, "1", "3", "0.3333333333333333333333333333333333"},
        {Op::Divide, "1", "0", "Infinity"},
        {Op::DivideInteger, "7", "2", "3"},
        {Op::DivideInteger, "4294967296", "2147483648", "2"},
        {Op::Remainder, "7", "2", "1"},
        {Op::Remainder, "-7", "2", "-1"},
        {Op::Remainder, "4294967297", "2147483648", "1"},
        {Op::Quantize, "1.2345", "0.01", "1.23"},
        {Op::Quantize, "1.235", "0.01", "1.24"},
        {Op::Quantize, "5", "1E-3", "5.000"},
        {Op::Compare, "1", "2", "-1"},
        {Op::Compare, "2.0", "2", "0"},
        {Op::Compare, "-0", "0", "0"},
        {Op::Compare, "3", "-3", "1"},
        {Op::Compare, "NaN", "1", "NaN"},
    };
    for (const auto& c : cases) {
        // parse() uses its own context, so this one sees just the operation under test.
        decContext ctx = quadContext();
        EXPECT_EQ(text(apply(c.op, parse(c.a), parse(c.b), &ctx)), c.result)
            << static_cast<int>(c.op) << " " << c.a << " " << c.b;
    }
}

TEST(DecQuad, ErrorsRaiseStatusButNeverTrap) {
    // A base context traps on errors; the layer reports them as flags only.
    decContext ctx;
    decContextDefault(&ctx, DEC_INIT_BASE);
    decQuad one = parse("1"), zero = parse("0"), r;
    // In decNumber a trapped error raises SIGFPE, which would end the test program, so getting
    // past this call is part of the check.
    decQuadDivide(&r, &one, &zero, &ctx);
    EXPECT_EQ(text(r), "Infinity");
    // Tests one bit instead of the whole status, leaving room for other flags.
    EXPECT_TRUE(ctx.status & DEC_Division_by_zero);
}

TEST(DecQuad, WorksAtQuadPrecisionWhateverTheContextDigits) {
    decContext ctx;
    // This format carries 7 digits, yet the 13-digit sum below must come out exact.
    decContextDefault(&ctx, DEC_INIT_DECIMAL32);
    decQuad a = parse("1234567890123"), b = parse("1"), r;
    decQuadAdd(&r, &a, &b, &ctx);
    EXPECT_EQ(text(r), "1234567890124");
}

TEST(DecQuad, RoundingModeComesFromTheContext) {
    decContext ctx = quadContext();
    // Floor rounds towards minus infinity: 1/3 is cut to end in 3, while -1/3 moves away from zero
    // and ends in 4.
    ctx.round = DEC_ROUND_FLOOR;
    decQuad a = parse("1"), b = parse("3"), r;
    decQuadDivide(&r, &a, &b, &ctx);
    EXPECT_EQ(text(r), "0.3333333333333333333333333333333333");
    decQuad m = parse("-1");
    decQuadDivide(&r, &m, &b, &ctx);
    EXPECT_EQ(text(r), "-0.3333333333333333333333333333333334");
}

// Multiplies the first two operands and adds the third. The sign cases follow from the sum: -2
// times 0 is -0, which stays -0 when -0 is added but becomes 0 when 0 is added.
TEST(DecQuad, FusedMultiplyAddRoundsOnce) {
    const struct {
        const char *a, *b, *c, *result;
    } cases[] = {
        {"3", "4", "5", "17"},
        {"1E+9", "999999999", "123", "999999999000000123"},
        {"-2", "0", "-0", "-0"},
        {"-2", "0", "0", "0"},
        // 35-digit exact product plus one, rounded once to 34 digits.
        {"99999999999999999", "100000000000000000", "99999999999999999",
         "9999999999999999999999999999999999"},
    };
    for (const auto& c : cases) {
        decContext ctx = quadContext();
        // The third operand is called d because c is already the loop's case.
        decQuad a = parse(c.a), b = parse(c.b), d = parse(c.c), r;
        decQuadFMA(&r, &a, &b, &d, &ctx);
        EXPECT_EQ(text(r), c.result) << c.a << " " << c.b << " " << c.c;
    }
}

// Negation here differs from computing 0 - x, which under half-even rounding would give 0 and not
// -0 for x = 0.
TEST(DecQuad, MinusFlipsTheSignOfZeroToo) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"0", "-0"},     {"-0", "0"},       {"0.00", "-0.00"},
        {"1.5", "-1.5"}, {"-7E+3", "7E+3"}, {"Infinity", "-Infinity"},
        {"NaN", "NaN"},
    };
    for (const auto& c : cases) {
        decContext ctx = quadContext();
        decQuad q = parse(c.in), r;
        EXPECT_EQ(text(*decQuadMinus(&r, &q, &ctx)), c.out) << c.in;
    }
}

TEST(DecQuad, CopiesAndConstructors) {
    decQuad r, q = parse("-0.50");
    EXPECT_EQ(text(*decQuadCopyAbs(&r, &q)), "0.50");
    EXPECT_EQ(text(*decQuadCopyNegate(&r, &q)), "0.50");
    // Still prints -0.50, so the two copies before it left their source unchanged.
    EXPECT_EQ(text(*decQuadCopy(&r, &q)), "-0.50");
    EXPECT_EQ(text(*decQuadZero(&r)), "0");
    // The smallest int32 has no positive counterpart in its type, so the conversion cannot simply
    // negate it as an int32.
    EXPECT_EQ(text(*decQuadFromInt32(&r, INT32_MIN)), "-2147483648");
    EXPECT_EQ(text(*decQuadFromUInt32(&r, UINT32_MAX)), "4294967295");
}

// The exponent belongs to the coefficient as written: 1.50 is 150 with exponent -2 and three
// digits. A zero counts as one digit whatever its exponent.
TEST(DecQuad, ExponentsAndDigits) {
    const struct {
        const char* in;
        int32_t exponent;
        uint32_t digits;
    } cases[] = {
        {"1.50", -2, 3},
        {"0", 0, 1},
        {"-0E-5", -5, 1},
        {"12E+3", 3, 2},
        {"9999999999999999999999999999999999", 0, 34},
    };
    for (const auto& c : cases) {
        decQuad q = parse(c.in);
        EXPECT_EQ(decQuadGetExponent(&q), c.exponent) << c.in;
        EXPECT_EQ(decQuadDigits(&q), c.digits) << c.in;
    }
    // Infinities and NaNs have no exponent; the call returns a code for the kind instead, and for
    // infinity the sign plays no part.
    decQuad inf = parse("-Infinity"), nan = parse("NaN"), snan = parse("sNaN");
    EXPECT_EQ(decQuadGetExponent(&inf), DECFLOAT_Inf);
    EXPECT_EQ(decQuadGetExponent(&nan), DECFLOAT_qNaN);
    EXPECT_EQ(decQuadGetExponent(&snan), DECFLOAT_sNaN);
}

// Replaces the exponent without rescaling, so the value changes: 12345 with exponent -2 reads
// 123.45, and 150 with exponent 7 reads 1.50E+9. Quantize, by contrast, keeps the value as far as
// rounding allows.
TEST(DecQuad, SetExponentKeepsSignAndCoefficient) {
    const struct {
        const char* in;
        int32_t exponent;
        const char* out;
    } cases[] = {
        {"12345", -2, "123.45"},
        {"-0", -3, "-0.000"},
        {"150", 7, "1.50E+9"},
        {"-42E-10", 0, "-42"},
    };
    for (const auto& c : cases) {
        decContext ctx = quadContext();
        decQuad q = parse(c.in);
        EXPECT_EQ(text(*decQuadSetExponent(&q, &ctx, c.exponent)), c.out) << c.in;
    }
}

TEST(DecQuad, IntegerConversions) {
    const struct {
        const char* in;
        // Passed to the conversion itself; the context keeps its default rounding mode.
        rounding round;
        int32_t i32;
        // Needed because 0 is both a valid result, as for -0, and the value returned on failure;
        // the invalid-operation flag tells them apart.
        bool i32ok;
        uint32_t u32;
        bool u32ok;
    } cases[] = {
        {"123.99", DEC_ROUND_FLOOR, 123, true, 123, true},
        {"-123.99", DEC_ROUND_DOWN, -123, true, 0, false},
        {"-123.99", DEC_ROUND_FLOOR, -124, true, 0, false},
        {"2.5", DEC_ROUND_HALF_EVEN, 2, true, 2, true},
        {"-0", DEC_ROUND_DOWN, 0, true, 0, true},
        {"2147483647", DEC_ROUND_DOWN, INT32_MAX, true, 2147483647u, true},
        {"2147483648", DEC_ROUND_DOWN, 0, false, 2147483648u, true},
        {"-2147483648", DEC_ROUND_DOWN, INT32_MIN, true, 0, false},
        {"4294967295", DEC_ROUND_DOWN, 0, false, UINT32_MAX, true},
        {"4294967296", DEC_ROUND_DOWN, 0, false, 0, false},
        {"2E+3", DEC_ROUND_DOWN, 2000, true, 2000, true},
        {"NaN", DEC_ROUND_DOWN, 0, false, 0, false},
        {"Infinity", DEC_ROUND_DOWN, 0, false, 0, false},
    };
    for (const auto& c : cases) {
        decQuad q = parse(c.in);
        decContext ctx = quadContext();
        EXPECT_EQ(decQuadToInt32(&q, &ctx, c.round), c.i32) << c.in;
        EXPECT_EQ((ctx.status & DEC_Invalid_operation) == 0, c.i32ok) << c.in;
        // A fresh context, since an invalid operation flagged by the int32 conversion would
        // otherwise count against the uint32 one, as with 2147483648.
        ctx = quadContext();
        EXPECT_EQ(decQuadToUInt32(&q, &ctx, c.round), c.u32) << c.in;
        EXPECT_EQ((ctx.status & DEC_Invalid_operation) == 0, c.u32ok) << c.in;
    }
}

TEST(DecQuad, Classification) {
    const struct {
        const char* in;
        // Expected answers as 1 or 0. Zeros are neither positive nor negative, though -0 is
        // signed. Integer means an exponent of exactly 0, so 0.0 and 1E+2 both fail it. A
        // signaling NaN counts as a NaN as well.
        uint32_t finite, infinite, integer, nan, negative, positive, sign, zero, snan;
    } cases[] = {
        {"0", 1, 0, 1, 0, 0, 0, 0, 1, 0},         {"-0", 1, 0, 1, 0, 0, 0, 1, 1, 0},
        {"0.0", 1, 0, 0, 0, 0, 0, 0, 1, 0},       {"12", 1, 0, 1, 0, 0, 1, 0, 0, 0},
        {"1E+2", 1, 0, 0, 0, 0, 1, 0, 0, 0},      {"-1.5", 1, 0, 0, 0, 1, 0, 1, 0, 0},
        {"-Infinity", 0, 1, 0, 0, 1, 0, 1, 0, 0}, {"NaN", 0, 0, 0, 1, 0, 0, 0, 0, 0},
        {"-sNaN", 0, 0, 0, 1, 0, 0, 1, 0, 1},
    };
    for (const auto& c : cases) {
        decQuad q = parse(c.in);
        EXPECT_EQ(decQuadIsFinite(&q), c.finite) << c.in;
        EXPECT_EQ(decQuadIsInfinite(&q), c.infinite) << c.in;
        EXPECT_EQ(decQuadIsInteger(&q), c.integer) << c.in;
        EXPECT_EQ(decQuadIsNaN(&q), c.nan) << c.in;
        EXPECT_EQ(decQuadIsNegative(&q), c.negative) << c.in;
        EXPECT_EQ(decQuadIsPositive(&q), c.positive) << c.in;
        EXPECT_EQ(decQuadIsSigned(&q), c.sign) << c.in;
        EXPECT_EQ(decQuadIsZero(&q), c.zero) << c.in;
        EXPECT_EQ(decQuadIsSignaling(&q), c.snan) << c.in;
        EXPECT_EQ(decQuadIsCanonical(&q), 1u) << c.in;
    }
    // Normal quads start at 1E-6143, and the smallest nonzero one is 1E-6176, so 1E-6170 lies in
    // the subnormal range.
    decQuad normal = parse("1"), tiny = parse("1E-6170");
    EXPECT_EQ(decQuadIsNormal(&normal), 1u);
    EXPECT_EQ(decQuadIsSubnormal(&normal), 0u);
    EXPECT_EQ(decQuadIsNormal(&tiny), 0u);
    EXPECT_EQ(decQuadIsSubnormal(&tiny), 1u);
}

}  // namespace
