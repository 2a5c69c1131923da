// decQuad operations over decNumber: unpack to a decNumber, compute, pack back.
#include "decquad.h"

// Must come before the include: it sizes the digit array inside decNumber, so that a local
// variable holds all 34 digits of a decQuad.
#define DECNUMDIGITS DECQUAD_Pmax
#include <decnumber/decNumber.h>

#include <cstring>

// The decimal128 converters of the decNumber library. decConvert.h declares them with a
// C-only type, so they are declared here over raw 16-byte storage.
extern "C" {
// Widening is exact, so it takes no context; the way back may round and therefore needs one.
decNumber* decimal128ToNumber(const void* d128, decNumber* number);
void* decimal128FromNumber(void* d128, const decNumber* number, decContext* set);
}

namespace {

// A context with decQuad limits, the caller's rounding mode and no traps.
struct QuadContext {
    decContext ctx;

    // Only the rounding mode is taken from the caller, who may pass null for the default.
    // Precision and exponent range are decQuad's own. Without traps an error shows up as a status
    // flag and raises no signal.
    explicit QuadContext(const decContext* caller) {
        decContextDefault(&ctx, DEC_INIT_DECQUAD);
        if (caller != nullptr) ctx.round = caller->round;
        ctx.traps = 0;
    }
    // Hands the flags raised here on to the caller.
    void report(decContext* caller) const {
        // Flags are added, so those from earlier operations stay set until the caller clears them.
        if (caller != nullptr) caller->status |= ctx.status;
    }
};

void unpack(const decQuad* q, decNumber* n) {
    decimal128ToNumber(q->bytes, n);
}

// Rounds or adjusts the exponent where the format demands it, and notes that in `ctx`.
decQuad* pack(decQuad* q, const decNumber* n, decContext* ctx) {
    decimal128FromNumber(q->bytes, n, ctx);
    return q;
}

// Packs a value that is known to fit, such as one just unpacked or a small integer.
decQuad* packExact(decQuad* q, const decNumber* n) {
    // The flags of this context are dropped, so a value that might need rounding must go through
    // pack with the caller's context.
    QuadContext qc(nullptr);
    return pack(q, n, &qc.ctx);
}

using BinaryOp = decNumber* (*)(decNumber*, const decNumber*, const decNumber*, decContext*);

// Both operands are unpacked before `result` is written, so it may be the same object as `a` or
// `b`. The operation and the packing share one context, so the caller gets the flags of both.
decQuad* binary(BinaryOp op, decQuad* result, const decQuad* a, const decQuad* b, decContext* set) {
    decNumber na, nb, nr;
    unpack(a, &na);
    unpack(b, &nb);
    QuadContext qc(set);
    op(&nr, &na, &nb, &qc.ctx);
    pack(result, &nr, &qc.ctx);
    qc.report(set);
    return result;
}

// Rounds to an integer with exponent 0 in the given mode; false for values that have no
// such form (NaN, infinities, more than 34 digits).
bool toIntegral(const decQuad* value, enum rounding round, decNumber* out) {
    // Quantizing to the exponent of zero does the rounding: 2.5 becomes 2 with half-even and 3
    // with half-up. 1E+40 would need 41 digits, which raises Invalid operation and gives false.
    // The context is local, so a caller is not told that digits were lost.
    decNumber n;
    unpack(value, &n);
    if (decNumberIsSpecial(&n)) return false;
    QuadContext qc(nullptr);
    qc.ctx.round = round;
    decNumber zero;
    decNumberZero(&zero);
    decNumberQuantize(out, &n, &zero, &qc.ctx);
    return (qc.ctx.status & DEC_Invalid_operation) == 0 && !decNumberIsSpecial(out);
}

}  // namespace

extern "C" {

decQuad* decQuadZero(decQuad* result) {
    decNumber n;
    decNumberZero(&n);
    return packExact(result, &n);
}

decQuad* decQuadFromInt32(decQuad* result, int32_t value) {
    decNumber n;
    decNumberFromInt32(&n, value);
    return packExact(result, &n);
}

decQuad* decQuadFromUInt32(decQuad* result, uint32_t value) {
    decNumber n;
    decNumberFromUInt32(&n, value);
    return packExact(result, &n);
}

// Text with more than 34 digits is rounded in the caller's mode. Text that is not a number gives a
// NaN and a conversion flag in `set`.
decQuad* decQuadFromString(decQuad* result, const char* text, decContext* set) {
    decNumber n;
    QuadContext qc(set);
    decNumberFromString(&n, text, &qc.ctx);
    pack(result, &n, &qc.ctx);
    qc.report(set);
    return result;
}

decQuad* decQuadCopy(decQuad* result, const decQuad* value) {
    // memcpy must not be given overlapping storage, hence the test for a copy onto itself.
    if (result != value) std::memcpy(result, value, sizeof(decQuad));
    return result;
}

decQuad* decQuadCopyAbs(decQuad* result, const decQuad* value) {
    decNumber n;
    unpack(value, &n);
    // Clears the sign bit directly, with no arithmetic, so a NaN passes through without raising a
    // flag.
    n.bits &= static_cast<uint8_t>(~DECNEG);
    return packExact(result, &n);
}

decQuad* decQuadCopyNegate(decQuad* result, const decQuad* value) {
    decNumber n;
    unpack(value, &n);
    // A plain flip of the sign bit, for zeros and NaNs too: 0 becomes -0.
    n.bits ^= DECNEG;
    return packExact(result, &n);
}

// `text` must have room for 34 digits with sign, point, exponent and the closing zero byte.
char* decQuadToString(const decQuad* value, char* text) {
    decNumber n;
    unpack(value, &n);
    return decNumberToString(&n, text);
}

int32_t decQuadToInt32(const decQuad* value, decContext* set, enum rounding round) {
    decNumber n;
    // decNumberToInt32 accepts only exponent 0, so the value is rounded first. The range is tested
    // after rounding: 2147483647.5 fits when rounded down but not when rounded half up.
    if (toIntegral(value, round, &n)) {
        QuadContext qc(nullptr);
        int32_t v = decNumberToInt32(&n, &qc.ctx);
        if ((qc.ctx.status & DEC_Invalid_operation) == 0) return v;
    }
    // A result of 0 is ambiguous without this flag: it stands for a real zero and for a NaN, an
    // infinity or a value out of range.
    if (set != nullptr) set->status |= DEC_Invalid_operation;
    return 0;
}

uint32_t decQuadToUInt32(const decQuad* value, decContext* set, enum rounding round) {
    decNumber n;
    // As for the signed form, with the range 0 to 4294967295: -1 gives 0 and the flag, while -0.4
    // rounded half-even is a zero and is accepted.
    if (toIntegral(value, round, &n)) {
        QuadContext qc(nullptr);
        uint32_t v = decNumberToUInt32(&n, &qc.ctx);
        if ((qc.ctx.status & DEC_Invalid_operation) == 0) return v;
    }
    if (set != nullptr) set->status |= DEC_Invalid_operation;
    return 0;
}

decQuad* decQuadSetExponent(decQuad* value, decContext* set, int32_t exponent) {
    decNumber n;
    unpack(value, &n);
    if (decNumberIsSpecial(&n)) return value;
    // The digits stay and the value changes: 1.23 is 123 with exponent -2, so exponent 0 makes it
    // 123. The caller's context is used for packing because the new exponent may lie outside the
    // format's range.
    n.exponent = exponent;
    QuadContext qc(set);
    pack(value, &n, &qc.ctx);
    qc.report(set);
    return value;
}

int32_t decQuadGetExponent(const decQuad* value) {
    decNumber n;
    unpack(value, &n);
    // NaNs and infinities have no exponent and answer with the special codes. For a finite value
    // it is that of the last digit: -2 for 1.50.
    if (decNumberIsSNaN(&n)) return DECFLOAT_sNaN;
    if (decNumberIsQNaN(&n)) return DECFLOAT_qNaN;
    if (decNumberIsInfinite(&n)) return DECFLOAT_Inf;
    return n.exponent;
}

uint32_t decQuadDigits(const decQuad* value) {
    decNumber n;
    unpack(value, &n);
    // Leading zeros do not count but trailing ones do: 1.50 has three digits, and a zero has one.
    return static_cast<uint32_t>(n.digits);
}

decQuad* decQuadAdd(decQuad* result, const decQuad* a, const decQuad* b, decContext* set) {
    return binary(decNumberAdd, result, a, b, set);
}

decQuad* decQuadSubtract(decQuad* result, const decQuad* a, const decQuad* b, decContext* set) {
    return binary(decNumberSubtract, result, a, b, set);
}

decQuad* decQuadMultiply(decQuad* result, const decQuad* a, const decQuad* b, decContext* set) {
    return binary(decNumberMultiply, result, a, b, set);
}

decQuad* decQuadFMA(decQuad* result, const decQuad* a, const decQuad* b, const decQuad* c,
                    decContext* set) {
    decNumber na, nb, nc, nr;
    unpack(a, &na);
    unpack(b, &nb);
    unpack(c, &nc);
    QuadContext qc(set);
    // The product is not rounded before `c` is added, so the result is rounded once, unlike a
    // multiply followed by an add.
    decNumberFMA(&nr, &na, &nb, &nc, &qc.ctx);
    pack(result, &nr, &qc.ctx);
    qc.report(set);
    return result;
}

decQuad* decQuadDivide(decQuad* result, const decQuad* a, const decQuad* b, decContext* set) {
    // A finite nonzero value divided by zero gives an infinity and the Division by zero flag.
    return binary(decNumberDivide, result, a, b, set);
}

decQuad* decQuadDivideInteger(decQuad* result, const decQuad* a, const decQuad* b,
                              decContext* set) {
    // The quotient is cut toward zero: 7 by 2 gives 3, and -7 by 2 gives -3. One that needs more
    // than 34 digits gives a NaN.
    return binary(decNumberDivideInteger, result, a, b, set);
}

decQuad* decQuadRemainder(decQuad* result, const decQuad* a, const decQuad* b, decContext* set) {
    // The sign follows the dividend: -7 by 3 leaves -1.
    return binary(decNumberRemainder, result, a, b, set);
}

decQuad* decQuadQuantize(decQuad* result, const decQuad* a, const decQuad* b, decContext* set) {
    // Only the exponent of `b` matters, not its digits: 2.175 with 0.01 gives 2.18 in half-even
    // mode. A result that would need more than 34 digits is a NaN with Invalid operation.
    return binary(decNumberQuantize, result, a, b, set);
}

decQuad* decQuadMinus(decQuad* result, const decQuad* value, decContext* set) {
    decNumber n;
    unpack(value, &n);
    if (decNumberIsNaN(&n)) {
        // A signalling NaN becomes quiet and raises Invalid operation, as in any operation.
        decNumber r;
        QuadContext qc(set);
        decNumberMinus(&r, &n, &qc.ctx);
        pack(result, &r, &qc.ctx);
        qc.report(set);
        return result;
    }
    n.bits ^= DECNEG;
    return packExact(result, &n);
}

decQuad* decQuadCompare(decQuad* result, const decQuad* a, const decQuad* b, decContext* set) {
    // The answer is itself a decQuad: -1, 0 or 1, or a NaN when an operand is one. Values are
    // compared, so 1.0 and 1.00 give 0.
    return binary(decNumberCompare, result, a, b, set);
}

uint32_t decQuadIsCanonical(const decQuad*) {
    return 1;
}

uint32_t decQuadIsFinite(const decQuad* value) {
    decNumber n;
    unpack(value, &n);
    return decNumberIsFinite(&n) ? 1 : 0;
}

uint32_t decQuadIsInfinite(const decQuad* value) {
    decNumber n;
    unpack(value, &n);
    return decNumberIsInfinite(&n) ? 1 : 0;
}

uint32_t decQuadIsInteger(const decQuad* value) {
    decNumber n;
    unpack(value, &n);
    // Tests the form, not the value: 5 qualifies, but 5.0 (exponent -1) and 5E+1 do not.
    return (!decNumberIsSpecial(&n) && n.exponent == 0) ? 1 : 0;
}

uint32_t decQuadIsNaN(const decQuad* value) {
    decNumber n;
    unpack(value, &n);
    return decNumberIsNaN(&n) ? 1 : 0;
}

uint32_t decQuadIsNegative(const decQuad* value) {
    decNumber n;
    unpack(value, &n);
    // Zeros and NaNs are excluded whatever their sign bit, so this is not the opposite of
    // decQuadIsPositive: for them both give 0. decQuadIsSigned reads the sign alone.
    return (decNumberIsNegative(&n) && !decNumberIsNaN(&n) && !decNumberIsZero(&n)) ? 1 : 0;
}

uint32_t decQuadIsPositive(const decQuad* value) {
    decNumber n;
    unpack(value, &n);
    return (!decNumberIsNegative(&n) && !decNumberIsNaN(&n) && !decNumberIsZero(&n)) ? 1 : 0;
}

uint32_t decQuadIsSignaling(const decQuad* value) {
    decNumber n;
    unpack(value, &n);
    return decNumberIsSNaN(&n) ? 1 : 0;
}

uint32_t decQuadIsSignalling(const decQuad* value) {
    return decQuadIsSignaling(value);
}

uint32_t decQuadIsSigned(const decQuad* value) {
    decNumber n;
    unpack(value, &n);
    // True for -0 and for a NaN with its sign set as well.
    return decNumberIsNegative(&n) ? 1 : 0;
}

uint32_t decQuadIsZero(const decQuad* value) {
    decNumber n;
    unpack(value, &n);
    return (!decNumberIsSpecial(&n) && decNumberIsZero(&n)) ? 1 : 0;
}

uint32_t decQuadIsNormal(const decQuad* value) {
    decNumber n;
    unpack(value, &n);
    // The context supplies the smallest normal exponent: 1E-6143 is normal, 1E-6144 is not. Zeros,
    // infinities and NaNs give 0.
    QuadContext qc(nullptr);
    return decNumberIsNormal(&n, &qc.ctx) ? 1 : 0;
}

uint32_t decQuadIsSubnormal(const decQuad* value) {
    decNumber n;
    unpack(value, &n);
    QuadContext qc(nullptr);
    // Zeros are not subnormal, so a finite value can fail both this test and decQuadIsNormal.
    return decNumberIsSubnormal(&n, &qc.ctx) ? 1 : 0;
}

}  // extern "C"
