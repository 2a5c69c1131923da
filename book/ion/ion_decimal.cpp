// Decimal helpers over decQuad.
#include "ion_decimal.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Moves decQuad values to and from integers, doubles and 128-bit coefficients, mostly by way of
// decimal text: the library prints or parses the digits, and short loops here build or read the
// binary form. A coefficient is read by forcing the exponent to 0, so that the printed text is
// bare digits. Apart from one exponent step that can use the caller's context, the work runs in
// fresh local contexts, so calls share no state. The flags below mark a parse that altered or
// rejected the value.
constexpr int kStatusLost =
    DEC_Inexact | DEC_Overflow | DEC_Underflow | DEC_Conversion_syntax | DEC_Invalid_operation;

// The status starts clear on each call, so flags tested after an operation come from that
// operation alone.
decContext quadContext() {
    decContext ctx;
    decContextDefault(&ctx, DEC_INIT_DECQUAD);
    return ctx;
}

// 10^34 is the smallest magnitude with 35 digits; it lies below 2^113, so the product fits.
unsigned __int128 pow10_34() {
    unsigned __int128 p = 1;
    for (int i = 0; i < DECQUAD_Pmax; ++i) p *= 10;
    return p;
}

// Decimal digits of magnitude, most significant first, NUL-terminated; returns the count.
int formatMagnitude(unsigned __int128 magnitude, char* out) {
    char reversed[48];
    int n = 0;
    // The loop body runs at least once, so 0 yields one digit. The largest 128-bit magnitude has
    // 39 digits, and out needs one more byte for the NUL.
    do {
        reversed[n++] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    out[n] = '\0';
    return n;
}

// The digits of a finite value's coefficient as text (no sign, no exponent).
void coefficientText(const decQuad* value, char* out) {
    decContext ctx = quadContext();
    decQuad q;
    decQuadCopyAbs(&q, value);
    // With exponent 0 the library prints no point and no E: 1.20 is stored as 120 x 10^-2 and
    // comes out as "120".
    decQuadSetExponent(&q, &ctx, 0);
    decQuadToString(&q, out);
}

}  // namespace

extern "C" {

decQuad* ion_quad_get_quad_from_digits_and_exponent(int64_t digits, int exponent,
                                                    decContext* context, int is_negative,
                                                    decQuad* out) {
    // Negating in unsigned arithmetic covers INT64_MIN, whose magnitude 9223372036854775808 does
    // not fit in int64_t.
    uint64_t magnitude =
        digits < 0 ? 0 - static_cast<uint64_t>(digits) : static_cast<uint64_t>(digits);
    char text[24];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(magnitude));
    decContext ctx = quadContext();
    decQuad result;
    decQuadFromString(&result, text, &ctx);
    if (digits < 0 || (digits == 0 && is_negative)) decQuadMinus(&result, &result, &ctx);
    // Replacing the exponent does the scaling: 125 with exponent -2 becomes 1.25. Status raised
    // here reaches the caller when a context is given.
    decQuadSetExponent(&result, context != nullptr ? context : &ctx, exponent);
    return decQuadCopy(out, &result);
}

int64_t ion_quad_get_digits_and_exponent_from_quad(const decQuad* value, decContext* context,
                                                   int64_t* digits, int* exponent) {
    int e = decQuadIsFinite(value) ? decQuadGetExponent(value) : 0;
    decContext ctx = quadContext();
    decQuad q;
    decQuadCopy(&q, value);
    // Turns -1.25 into -125, so the conversion below has no fraction to drop.
    if (e != 0) decQuadSetExponent(&q, &ctx, 0);
    int64_t d = decQuadToInt64(&q, context);
    *digits = d;
    *exponent = e;
    return d;
}

int64_t decQuadToInt64(const decQuad* value, decContext* context) {
    (void)context;  // the conversion is exact up to the truncation; no status to report
    if (!decQuadIsFinite(value)) return 0;
    decContext ctx = quadContext();
    // Rounding toward zero on the absolute value gives 12 for 12.99 and, once the sign is put
    // back, -12 for -12.99.
    ctx.round = DEC_ROUND_DOWN;
    decQuad q, one;
    decQuadCopyAbs(&q, value);
    decQuadFromInt32(&one, 1);
    decQuadQuantize(&q, &q, &one, &ctx);  // integer part, exponent 0
    if (!decQuadIsFinite(&q)) return 0;   // 10^34 or more: far outside 64 bits
    char text[DECQUAD_String];
    decQuadToString(&q, text);
    uint64_t sum = 0;
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
        sum = sum * 10 + static_cast<uint64_t>(*p - '0');  // wraps beyond 64 bits
    }
    // Negation modulo 2^64 maps a magnitude of 2^63 to itself, which then reads as INT64_MIN.
    if (decQuadIsSigned(value)) sum = 0 - sum;
    return static_cast<int64_t>(sum);
}

double decQuadToDouble(const decQuad* value, decContext* context) {
    (void)context;
    const bool negative = decQuadIsSigned(value) != 0;
    if (decQuadIsNaN(value)) return std::numeric_limits<double>::quiet_NaN();
    if (decQuadIsInfinite(value)) {
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    char text[DECQUAD_String];
    decQuadToString(value, text);
    double d = 0;
    auto [end, ec] = std::from_chars(text, text + std::strlen(text), d);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
        // Beyond the double range: infinity for large adjusted exponents, zero for tiny ones.
        int adjusted = decQuadGetExponent(value) + static_cast<int>(decQuadDigits(value)) - 1;
        // 1E+400 has adjusted exponent 400 and gives infinity; 1E-400 has -400 and gives zero. The
        // parse left d at its initial 0, so the sign has to be applied separately.
        d = adjusted > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        if (negative) d = -d;
    }
    return d;
}

int _ion_quad_get_coefficient(const decQuad* value, unsigned __int128* magnitude, int* exponent,
                              int* is_negative) {
    if (!decQuadIsFinite(value)) return 5;
    char text[DECQUAD_String];
    coefficientText(value, text);
    unsigned __int128 m = 0;
    // At most 34 digits arrive here, so m cannot overflow.
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p) m = m * 10 + (*p - '0');
    *magnitude = m;
    *exponent = decQuadGetExponent(value);
    *is_negative = decQuadIsSigned(value) ? 1 : 0;
    return 0;
}

int _ion_quad_from_coefficient(unsigned __int128 magnitude, int exponent, int is_negative,
                               decQuad* out) {
    // Parsing would round a 35th digit away, so such magnitudes are refused beforehand.
    if (magnitude >= pow10_34()) return 36;
    char text[64];
    int n = 0;
    if (is_negative) text[n++] = '-';
    n += formatMagnitude(magnitude, text + n);
    std::snprintf(text + n, sizeof text - n, "E%d", exponent);
    decContext ctx = quadContext();
    decQuad q;
    decQuadFromString(&q, text, &ctx);
    // Rounding or clamping that loses nothing is accepted: 1E+6144 is held with a zero-padded
    // coefficient and a lower exponent, while 1E+6145 overflows and is refused before out is
    // written.
    if ((ctx.status & kStatusLost) != 0) return 36;
    decQuadCopy(out, &q);
    return 0;
}

}  // extern "C"
