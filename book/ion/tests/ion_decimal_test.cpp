// Decimal helpers: coefficient/exponent pairs, truncation to 64 bits, doubles and the
// full-width coefficient forms.
#include "ion_decimal.h"

#include <gtest/gtest.h>

#include "decimal_test_support.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

using iontest::parse;
using iontest::quadContext;
using iontest::text;

// The sign comes from the digits whenever they are not zero, so -1000000000 stays negative with
// the flag at 0, and -5 with the flag at 1 is not negated twice. The flag decides the sign of a
// zero, which an int64_t cannot express: 0 with exponent -3 and the flag set gives -0.000.
TEST(IonDecimal, FromDigitsAndExponent) {
    const struct {
        int64_t digits;
        int exponent;
        int is_negative;
        const char* result;
    } cases[] = {
        {12345, -2, 0, "123.45"},
        {-1000000000, 0, 0, "-1000000000"},
        {1234567890123456789, 0, 0, "1234567890123456789"},
        {INT64_MAX, 3, 0, "9.223372036854775807E+21"},
        {INT64_MIN, 0, 0, "-9223372036854775808"},
        {0, 0, 0, "0"},
        {0, 0, 1, "-0"},
        {0, -3, 1, "-0.000"},
        {-5, 2, 1, "-5E+2"},
    };
    for (const auto& c : cases) {
        decContext ctx = quadContext();
        decQuad out;
        // The function returns its output pointer, so calls can be nested in an expression.
        EXPECT_EQ(ion_quad_get_quad_from_digits_and_exponent(c.digits, c.exponent, &ctx,
                                                             c.is_negative, &out),
                  &out);
        EXPECT_EQ(text(out), c.result) << c.digits << "E" << c.exponent;
    }
}

// Digits and exponent are taken as stored, without normalising: 1.50 gives 150 and -2, not 15 and
// -1. The sign of a negative zero is lost, as there is no flag to return it.
TEST(IonDecimal, ToDigitsAndExponent) {
    const struct {
        const char* in;
        int64_t digits;
        int exponent;
    } cases[] = {
        {"1.50", 150, -2},
        {"-123.45", -12345, -2},
        {"7E+3", 7, 3},
        {"-0.0", 0, -1},
        {"9223372036854775807", INT64_MAX, 0},
        {"-9223372036854775808", INT64_MIN, 0},
    };
    for (const auto& c : cases) {
        decContext ctx = quadContext();
        decQuad q = parse(c.in);
        // 99 is not expected by any case, so an output that was not set is noticed.
        int64_t digits = 99;
        int exponent = 99;
        EXPECT_EQ(ion_quad_get_digits_and_exponent_from_quad(&q, &ctx, &digits, &exponent),
                  c.digits);
        EXPECT_EQ(digits, c.digits) << c.in;
        EXPECT_EQ(exponent, c.exponent) << c.in;
    }
}

// The fraction is cut off towards zero, so -123.99 gives -123. A positive exponent is applied
// first: 123456789012.5E+3 is a whole number and loses nothing. NaN and infinity give 0, which a
// caller cannot tell from a real zero by the result.
TEST(IonDecimal, ToInt64Truncates) {
    const struct {
        const char* in;
        int64_t out;
    } cases[] = {
        {"123.99", 123},
        {"-123.99", -123},
        {"1E+12", 1000000000000},
        {"0.999", 0},
        {"-0", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"123456789012.5E+3", 123456789012500},
        {"NaN", 0},
        {"-Infinity", 0},
    };
    for (const auto& c : cases) {
        decContext ctx = quadContext();
        decQuad q = parse(c.in);
        EXPECT_EQ(decQuadToInt64(&q, &ctx), c.out) << c.in;
    }
}

// 2^53 + 1 lies halfway between two doubles and goes to the even one, 2^53. Values out of range do
// not fail: too large becomes infinity, and too small becomes a zero that keeps its sign.
TEST(IonDecimal, ToDoubleGivesTheNearestDouble) {
    const struct {
        const char* in;
        double out;
    } cases[] = {
        {"2.5", 2.5},
        {"9007199254740993", 9007199254740992.0},  // 2^53 + 1
        {"0.1", 0.1},
        {"-1.5E-3", -0.0015},
        // More than 19 digits of coefficient still convert.
        {"1234567890123456789012345678901234", 1.234567890123456789012345678901234e33},
        {"1E+400", std::numeric_limits<double>::infinity()},
        {"-1E-400", -0.0},
        {"-Infinity", -std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : cases) {
        decContext ctx = quadContext();
        decQuad q = parse(c.in);
        double d = decQuadToDouble(&q, &ctx);
        EXPECT_EQ(d, c.out) << c.in;
        EXPECT_EQ(std::signbit(d), std::signbit(c.out)) << c.in;
    }
    // NaN is not equal to itself, so it cannot be a row of the table.
    decQuad nan = parse("NaN");
    decContext ctx = quadContext();
    EXPECT_TRUE(std::isnan(decQuadToDouble(&nan, &ctx)));
}

// Gives 10^n, and 1 for n of 0 or less. 128 bits hold powers up to 10^38, enough for the 10^34
// used below.
unsigned __int128 pow10(int n) {
    unsigned __int128 p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// A coefficient of 34 digits needs up to 113 bits, hence the 128-bit magnitude. Being unsigned, it
// needs the sign beside it, which also lets -0.00 survive the trip.
TEST(IonDecimal, FullWidthCoefficientsRoundTrip) {
    const struct {
        const char* in;
        int exponent;
        int negative;
    } cases[] = {
        {"9999999999999999999999999999999999", 0, 0},
        {"-1.234567890123456789012345678901234", -33, 1},
        {"-0.00", -2, 1},
        {"0", 0, 0},
        {"12345678901234567890E+100", 100, 0},
    };
    for (const auto& c : cases) {
        decQuad q = parse(c.in);
        unsigned __int128 magnitude = 0;
        int exponent = 0, negative = 0;
        ASSERT_EQ(_ion_quad_get_coefficient(&q, &magnitude, &exponent, &negative), 0) << c.in;
        EXPECT_EQ(exponent, c.exponent) << c.in;
        EXPECT_EQ(negative, c.negative) << c.in;
        decQuad back;
        ASSERT_EQ(_ion_quad_from_coefficient(magnitude, exponent, negative, &back), 0) << c.in;
        EXPECT_EQ(text(back), text(q)) << c.in;
    }
    decQuad inf = parse("Infinity");
    unsigned __int128 m;
    int e, n;
    // Infinity has no coefficient, so there is nothing to split and the call fails with 5.
    EXPECT_EQ(_ion_quad_get_coefficient(&inf, &m, &e, &n), 5);
}

// The conversion must be exact or fail. 10^34 as a coefficient is refused for its 35 digits,
// although the same number could be stored as 1E+34. The lowest exponent is -6176, so 15E-6177
// would have to drop its 5.
TEST(IonDecimal, FullWidthRejectsWhatADecQuadCannotHold) {
    decQuad out = parse("7");
    EXPECT_EQ(_ion_quad_from_coefficient(pow10(34), 0, 0, &out), 36);  // 35 digits
    EXPECT_EQ(_ion_quad_from_coefficient(pow10(34) - 1, 0, 0, &out), 0);
    EXPECT_EQ(_ion_quad_from_coefficient(1, 7000, 0, &out), 36);    // overflow
    EXPECT_EQ(_ion_quad_from_coefficient(15, -6177, 0, &out), 36);  // digits lost
    EXPECT_EQ(_ion_quad_from_coefficient(1, INT32_MIN, 1, &out), 36);
    // The failed calls around the one success left the output alone, so it still holds 10^34 - 1.
    EXPECT_EQ(text(out), "9999999999999999999999999999999999");
}

}  // namespace
