// Decimal helpers: conversions between decQuad values and integers, coefficient and
// exponent pairs, and doubles.
#ifndef ION_DECIMAL_H
#define ION_DECIMAL_H

#include <stdint.h>

#include "decquad.h"

#ifdef __cplusplus
extern "C" {
#endif

// out = digits x 10^exponent. The result is negative when digits is negative, or when digits
// is 0 and is_negative is set (a negative zero). Returns out.
decQuad* ion_quad_get_quad_from_digits_and_exponent(int64_t digits, int exponent,
                                                    decContext* context, int is_negative,
                                                    decQuad* out);

// The coefficient of value as a signed 64-bit integer and its exponent, so that
// value = digits x 10^exponent; returns digits. A coefficient beyond 64 bits wraps: callers
// that need every digit use the full-width forms below.
int64_t ion_quad_get_digits_and_exponent_from_quad(const decQuad* value, decContext* context,
                                                   int64_t* digits, int* exponent);

// The integer part of value (the fraction dropped); values beyond 64 bits wrap, NaN and the
// infinities give 0.
int64_t decQuadToInt64(const decQuad* value, decContext* context);

// value as the nearest double (infinities and NaN as themselves).
double decQuadToDouble(const decQuad* value, decContext* context);

// Full-width coefficients (up to 34 digits, so below 2^113).
//
// _ion_quad_get_coefficient gives the magnitude of a finite value's coefficient, its exponent
// and its sign (negative zero included); 0 on success, 5 for NaN and the infinities.
int _ion_quad_get_coefficient(const decQuad* value, unsigned __int128* magnitude, int* exponent,
                              int* is_negative);
// _ion_quad_from_coefficient sets out to magnitude x 10^exponent with the given sign; 0 when
// the value is held exactly, 36 when the magnitude has more than 34 digits or the exponent
// lies outside what a decQuad can hold for it (out is then left unchanged).
int _ion_quad_from_coefficient(unsigned __int128 magnitude, int exponent, int is_negative,
                               decQuad* out);

#ifdef __cplusplus
}
#endif

#endif  // ION_DECIMAL_H
