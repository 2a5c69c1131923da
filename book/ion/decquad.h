// decQuad: 128-bit decimal floating-point values (34 digits, exponents -6176 to 6111).
//
// A small layer over the decNumber library: a value is held in 16 bytes as a decimal128
// and every operation converts it to a decNumber, works there and converts back. The calls
// keep the names and meanings of decNumber's own decQuad module. Each operation works with
// decQuad precision and exponent limits whatever digits and limits the given context has;
// only the context's rounding mode is taken from it, and its status flags are added to.
// Errors never trap.
//
// One deliberate difference: decQuadMinus flips the sign of a zero as well (0 becomes -0),
// so that negating a zero keeps the sign a negative zero needs.
#ifndef ION_DECQUAD_H
#define ION_DECQUAD_H

#include <stdint.h>

#include <decnumber/decContext.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DECQUAD_Bytes 16    // size of a decQuad in bytes
#define DECQUAD_Pmax 34     // digits of precision
#define DECQUAD_Emin -6143  // smallest adjusted exponent of a normal value
#define DECQUAD_Emax 6144   // largest adjusted exponent
#define DECQUAD_EmaxD 4     // digits of the largest exponent
#define DECQUAD_Bias 6176   // bias of the stored exponent
#define DECQUAD_String 43   // buffer size for decQuadToString, with its NUL

// What decQuadGetExponent returns for the special values.
#define DECFLOAT_Sign 0x80000000u
#define DECFLOAT_NaN 0x7c000000
#define DECFLOAT_qNaN 0x7c000000
#define DECFLOAT_sNaN 0x7e000000
#define DECFLOAT_Inf 0x78000000
#define DECFLOAT_MinSp 0x78000000  // any exponent at or above this is a special value

typedef union {
    uint8_t bytes[DECQUAD_Bytes];
    uint32_t words[DECQUAD_Bytes / 4];
    uint64_t longs[DECQUAD_Bytes / 8];
} decQuad;

// Construction and copies.
decQuad* decQuadZero(decQuad* result);
decQuad* decQuadFromInt32(decQuad* result, int32_t value);
decQuad* decQuadFromUInt32(decQuad* result, uint32_t value);
decQuad* decQuadFromString(decQuad* result, const char* text, decContext* set);
decQuad* decQuadCopy(decQuad* result, const decQuad* value);
decQuad* decQuadCopyAbs(decQuad* result, const decQuad* value);
decQuad* decQuadCopyNegate(decQuad* result, const decQuad* value);

// Conversions out. decQuadToString needs DECQUAD_String bytes. The integer conversions round
// with the given mode; NaN, infinities and values out of range give 0 with Invalid operation.
char* decQuadToString(const decQuad* value, char* text);
int32_t decQuadToInt32(const decQuad* value, decContext* set, enum rounding round);
uint32_t decQuadToUInt32(const decQuad* value, decContext* set, enum rounding round);

// Exponent and digits. Setting the exponent keeps sign and coefficient.
decQuad* decQuadSetExponent(decQuad* value, decContext* set, int32_t exponent);
int32_t decQuadGetExponent(const decQuad* value);
uint32_t decQuadDigits(const decQuad* value);

// Arithmetic.
decQuad* decQuadAdd(decQuad* result, const decQuad* a, const decQuad* b, decContext* set);
decQuad* decQuadSubtract(decQuad* result, const decQuad* a, const decQuad* b, decContext* set);
decQuad* decQuadMultiply(decQuad* result, const decQuad* a, const decQuad* b, decContext* set);
decQuad* decQuadFMA(decQuad* result, const decQuad* a, const decQuad* b, const decQuad* c,
                    decContext* set);  // a * b + c, rounded once
decQuad* decQuadDivide(decQuad* result, const decQuad* a, const decQuad* b, decContext* set);
decQuad* decQuadDivideInteger(decQuad* result, const decQuad* a, const decQuad* b, decContext* set);
decQuad* decQuadRemainder(decQuad* result, const decQuad* a, const decQuad* b, decContext* set);
decQuad* decQuadQuantize(decQuad* result, const decQuad* a, const decQuad* b, decContext* set);
decQuad* decQuadMinus(decQuad* result, const decQuad* value, decContext* set);
decQuad* decQuadCompare(decQuad* result, const decQuad* a, const decQuad* b, decContext* set);

// Tests; each returns 1 or 0.
uint32_t decQuadIsCanonical(const decQuad* value);
uint32_t decQuadIsFinite(const decQuad* value);
uint32_t decQuadIsInfinite(const decQuad* value);
uint32_t decQuadIsInteger(const decQuad* value);  // finite with exponent 0
uint32_t decQuadIsNaN(const decQuad* value);
uint32_t decQuadIsNegative(const decQuad* value);  // below zero
uint32_t decQuadIsPositive(const decQuad* value);  // above zero
uint32_t decQuadIsSignaling(const decQuad* value);
uint32_t decQuadIsSignalling(const decQuad* value);
uint32_t decQuadIsSigned(const decQuad* value);  // sign bit set, negative zero included
uint32_t decQuadIsZero(const decQuad* value);
uint32_t decQuadIsNormal(const decQuad* value);
uint32_t decQuadIsSubnormal(const decQuad* value);

#ifdef __cplusplus
}
#endif

#endif  // ION_DECQUAD_H
