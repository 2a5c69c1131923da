// Arbitrary-precision integers in base 2^31.
#include "ion_int.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "ion_alloc.h"
#include "ion_helpers.h"

using ion::fail;

// Stores a big integer as a sign and a right-aligned array of 31-bit digits, and converts it to
// and from 64-bit values, decimals, bytes and text. A conversion into an integer checks its
// arguments, gets a cleared array from _ion_int_extend_digits, fills it from the least significant
// end and sets the sign last. A conversion out skips the leading zero elements, which the slack
// makes common, and works on a temporary copy when it has to change digits. Record and digits
// belong either to an owner or to the C heap, and that choice decides who frees them. The decimal
// constants are set up once, on first use.
decContext g_Context;
decQuad g_digit_base;
uint32_t g_decQuad_Mask = II_MASK;
int32_t g_decQuad_Shift = II_SHIFT;

namespace {

// Guards the one run of initGlobals, so threads that arrive together wait until the decimal
// constants are complete.
std::once_flag g_globals_once;

void initGlobals() {
    decContextDefault(&g_Context, DEC_INIT_DECQUAD);
    decQuadFromUInt32(&g_digit_base, II_BASE);
    g_decQuad_Mask = II_MASK;
    g_decQuad_Shift = II_SHIFT;
}

// A private copy of the shared context, so that status flags of one call never race with
// another thread's.
decContext localContext() {
    // This call also fills g_digit_base, so the decimal conversions must take their context before
    // they use that constant.
    _int_int_init_globals();
    return g_Context;
}

// Number of bits needed for d, so 1 gives 1 and 255 gives 8. Zero is handled apart because
// __builtin_clz is undefined for it.
int bitLength(uint32_t d) {
    return d == 0 ? 0 : 32 - __builtin_clz(d);
}

// Index of the first nonzero element, or count when all are zero.
int32_t firstNonZero(const uint32_t* digits, int32_t count) {
    int32_t i = 0;
    while (i < count && digits[i] == 0) ++i;
    return i;
}

// Ors the low `width` bits of value into the array at bit offset `offset` from the least
// significant end. The array is sized so that every nonzero bit has its element.
void placeBits(uint32_t* digits, int32_t count, int64_t offset, uint32_t value, int width) {
    // With 31-bit digits, offset 32 lies one element from the end at shift 1.
    int64_t from_end = offset / II_SHIFT;
    int shift = static_cast<int>(offset % II_SHIFT);
    int64_t pos = count - 1 - from_end;
    // A position above the array is dropped without an error, so the caller has to size the array
    // first.
    if (pos < 0) return;
    digits[pos] |= (value << shift) & II_MASK;
    // The part that does not fit goes to the next more significant element. For 8 bits at shift
    // 30, one bit stays here and value >> 1 goes next door.
    if (shift + width > II_SHIFT && pos > 0) digits[pos - 1] |= value >> (II_SHIFT - shift);
}

// Byte k (0 the least significant) of a magnitude.
uint32_t magnitudeByte(const uint32_t* digits, int32_t count, int64_t k) {
    int64_t offset = k * 8;
    int64_t from_end = offset / II_SHIFT;
    int shift = static_cast<int>(offset % II_SHIFT);
    int64_t pos = count - 1 - from_end;
    // Bytes above the top digit read as zero, as if the magnitude had endless leading zeros.
    if (pos < 0) return 0;
    uint32_t v = digits[pos] >> shift;
    // A byte that starts above bit 23 crosses into the next digit. Byte 3 starts at bit 24, so it
    // takes seven bits from the last element and its top bit from the element before.
    if (shift > II_SHIFT - 8 && pos > 0) v |= digits[pos - 1] << (II_SHIFT - shift);
    return v & 0xFF;
}

// digits = digits * multiplier + addend over the significant tail only; *used is the count
// of trailing elements that may be nonzero.
ion_error_code multiplyAndAddTail(uint32_t* digits, int32_t count, int32_t* used,
                                  uint32_t multiplier, uint32_t addend) {
    // The addend enters as the carry into the least significant digit. Multiplier and addend are
    // below 2^31, so each product plus carry fits 64 bits with room to spare and the new carry is
    // again below 2^31.
    uint64_t carry = addend;
    int32_t stop = count - *used;
    int32_t i = count - 1;
    for (; i >= 0; --i) {
        // Elements left of the used tail are zero, so once the carry is spent there is nothing
        // more to change. This keeps the cost tied to the size of the value and not to the slack
        // in the array.
        if (i < stop && carry == 0) break;
        uint64_t v = static_cast<uint64_t>(digits[i]) * multiplier + carry;
        digits[i] = static_cast<uint32_t>(v & II_MASK);
        carry = v >> II_SHIFT;
    }
    // A carry left after the first element means the result needs more digits than the array has.
    // The array has already been overwritten by then.
    if (carry != 0) return fail(ION_ERR_INVALID_ARG);
    // The loop stopped at i, so count - (i + 1) elements were visited. The tail grows when a carry
    // moved into a new element and it does not shrink.
    if (count - (i + 1) > *used) *used = count - (i + 1);
    return ION_OK;
}

// Makes the record a null integer. Digits from an owner are just let go, since their memory is the
// owner's to release.
void setNull(_ion_int* iint) {
    if (iint->_owner == nullptr) std::free(iint->_digits);
    iint->_digits = nullptr;
    iint->_len = 0;
    iint->_signum = 0;
}

// Must run after the digits are final, because it looks at them: a zero magnitude gets sign 0
// whatever was asked for, so "-0" becomes plain zero.
void setSignum(_ion_int* iint, int negative) {
    if (_ion_int_is_zero_bytes(iint->_digits, iint->_len)) {
        iint->_signum = 0;
    } else {
        iint->_signum = negative ? -1 : 1;
    }
}

// Exact, case-sensitive match of the whole range, so "null" followed by a space does not match.
bool textIs(const char* p, const char* end, const char* word) {
    size_t n = std::strlen(word);
    return static_cast<size_t>(end - p) == n && std::memcmp(p, word, n) == 0;
}

const char* skipSpace(const char* p, const char* end) {
    while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// Expects a character that already passed isxdigit; whatever is not 0-9 or a-f is taken as an
// upper-case hex digit.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

}  // namespace

extern "C" {

void _int_int_init_globals(void) {
    std::call_once(g_globals_once, initGlobals);
}

// ---- Records and digit arrays ----

ion_error_code _ion_int_init(_ion_int* iint, void* owner) {
    if (iint == nullptr) return fail(ION_ERR_INVALID_ARG);
    iint->_owner = owner;
    iint->_signum = 0;
    iint->_len = 0;
    iint->_digits = nullptr;
    iint->_heap_record = 0;
    return ION_OK;
}

ion_error_code ion_int_init(_ion_int* iint, void* owner) {
    return _ion_int_init(iint, owner);
}

ion_error_code ion_int_alloc(void* owner, _ion_int** out) {
    if (out == nullptr) return fail(ION_ERR_INVALID_ARG);
    _ion_int* iint;
    if (owner != nullptr) {
        iint = static_cast<_ion_int*>(_ion_alloc_with_owner(owner, sizeof(_ion_int)));
    } else {
        iint = static_cast<_ion_int*>(std::calloc(1, sizeof(_ion_int)));
    }
    if (iint == nullptr) return fail(ION_ERR_NO_MEMORY);
    _ion_int_init(iint, owner);
    // Set after _ion_int_init, which clears this flag. Without it ion_int_free would release the
    // digits but leave the record allocated.
    iint->_heap_record = owner == nullptr ? 1 : 0;
    *out = iint;
    return ION_OK;
}

// Does nothing for an integer with an owner. The pointer and length are cleared, so a second call
// is harmless.
void _ion_int_free_digits(_ion_int* iint) {
    if (iint == nullptr || iint->_owner != nullptr) return;
    std::free(iint->_digits);
    iint->_digits = nullptr;
    iint->_len = 0;
}

void ion_int_free(_ion_int* iint) {
    if (iint == nullptr || iint->_owner != nullptr) return;
    _ion_int_free_digits(iint);
    // Only a record that ion_int_alloc took from the heap is freed; a caller's own record
    // (on the stack or inside another object) is left to the caller.
    if (iint->_heap_record) std::free(iint);
}

// Sizes are in bytes. This does not copy the old contents as realloc would, so callers have to
// treat a new block as uninitialised.
void* _ion_int_realloc_helper(void* old, int32_t old_size, void* owner, int32_t size) {
    if (old != nullptr && old_size >= size) return old;
    if (size <= 0) return nullptr;
    // The old block stays with the owner, which releases it along with its other memory.
    if (owner != nullptr) return _ion_alloc_with_owner(owner, size);
    void* fresh = std::malloc(static_cast<size_t>(size));
    // The old block is freed after the new one is secured, so when malloc fails the integer still
    // has its former digits.
    if (fresh != nullptr) std::free(old);
    return fresh;
}

// Gives the integer room for at least the requested digits plus the slack; the value itself is not
// kept. The sign is untouched, so callers set it once the digits are in place.
ion_error_code _ion_int_extend_digits(_ion_int* iint, int32_t digits, int zero_fill) {
    if (iint == nullptr || digits < 0) return fail(ION_ERR_INVALID_ARG);
    int64_t want = int64_t{digits} + II_DIGIT_SLACK;
    if (want > II_MAX_DIGITS) return fail(ION_ERR_NUMERIC_OVERFLOW);
    // The length includes the slack. A first request for 1 digit makes 101 elements; another
    // request for 1 reuses them, while a request for 2 wants 102 and allocates. Without zero_fill,
    // a reused array keeps its old digits.
    if (iint->_digits != nullptr && iint->_len >= want) {
        if (zero_fill) std::memset(iint->_digits, 0, sizeof(uint32_t) * iint->_len);
        return ION_OK;
    }
    int32_t old_size = iint->_digits != nullptr ? iint->_len * 4 : 0;
    void* fresh = _ion_int_realloc_helper(iint->_digits, old_size, iint->_owner,
                                          static_cast<int32_t>(want * 4));
    if (fresh == nullptr) return fail(ION_ERR_NO_MEMORY);
    iint->_digits = static_cast<uint32_t*>(fresh);
    iint->_len = static_cast<int32_t>(want);
    // A new array is cleared even when zero_fill is off, because the allocation may hold arbitrary
    // bytes.
    std::memset(iint->_digits, 0, sizeof(uint32_t) * iint->_len);
    return ION_OK;
}

ion_error_code _ion_int_zero(_ion_int* iint) {
    ion_error_code err = _ion_int_extend_digits(iint, 1, 1);
    if (err != ION_OK) return err;
    iint->_signum = 0;
    return ION_OK;
}

// Looks at the sign alone, so a freshly initialised null integer also answers yes. Use the null
// test first where the difference matters.
int _ion_int_is_zero(const _ion_int* iint) {
    return iint->_signum == 0;
}

int _ion_int_is_null_helper(const _ion_int* iint) {
    return iint->_digits == nullptr;
}

ion_error_code _ion_int_validate_arg(const _ion_int* iint) {
    return iint == nullptr ? fail(ION_ERR_INVALID_ARG) : ION_OK;
}

ion_error_code _ion_int_validate_arg_with_ptr(const _ion_int* iint, const void* ptr) {
    if (iint == nullptr || ptr == nullptr) return fail(ION_ERR_INVALID_ARG);
    // This reads the record, so even an integer that is about to be overwritten must have been
    // initialised first.
    if (iint->_signum < -1 || iint->_signum > 1) return fail(ION_ERR_INVALID_ARG);
    return ION_OK;
}

ion_error_code _ion_int_validate_non_null_arg_with_ptr(const _ion_int* iint, const void* ptr) {
    ion_error_code err = _ion_int_validate_arg_with_ptr(iint, ptr);
    if (err != ION_OK) return err;
    if (_ion_int_is_null_helper(iint) || iint->_len <= 0) return fail(ION_ERR_INVALID_ARG);
    return ION_OK;
}

// ---- Digit-array routines ----

ion_error_code _ion_int_multiply_and_add(uint32_t* digits, int32_t count, uint32_t multiplier,
                                         uint32_t addend) {
    if (count < 0 || (digits == nullptr && count > 0)) return fail(ION_ERR_INVALID_ARG);
    if (multiplier > II_MASK || addend > II_MASK) return fail(ION_ERR_INVALID_ARG);
    // Nothing is known about leading zeros here, so the whole array counts as used and every
    // element is multiplied.
    int32_t used = count;
    return multiplyAndAddTail(digits, count, &used, multiplier, addend);
}

ion_error_code _ion_int_divide_by_digit(uint32_t* digits, int32_t count, uint32_t divisor,
                                        uint32_t* remainder) {
    if (count < 0 || (digits == nullptr && count > 0) || divisor == 0 || remainder == nullptr) {
        return fail(ION_ERR_INVALID_ARG);
    }
    // Long division from the most significant digit down. The remainder stays below the divisor,
    // so (r << 31) | digit fits 64 bits and each quotient digit stays below 2^31. The quotient
    // replaces the digits in place.
    uint64_t r = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint64_t v = (r << II_SHIFT) | digits[i];
        digits[i] = static_cast<uint32_t>(v / divisor);
        r = v % divisor;
    }
    *remainder = static_cast<uint32_t>(r);
    return ION_OK;
}

ion_error_code _ion_int_add_digit(uint32_t* digits, int32_t count, uint32_t value) {
    if (count < 0 || (digits == nullptr && count > 0) || value > II_MASK) {
        return fail(ION_ERR_INVALID_ARG);
    }
    uint64_t carry = value;
    // Stops as soon as the carry is absorbed. Adding 1 to a last digit of 2^31 - 1 makes it 0 and
    // carries 1 into the element before.
    for (int32_t i = count - 1; i >= 0 && carry != 0; --i) {
        uint64_t v = digits[i] + carry;
        digits[i] = static_cast<uint32_t>(v & II_MASK);
        carry = v >> II_SHIFT;
    }
    return carry != 0 ? fail(ION_ERR_INVALID_ARG) : ION_OK;
}

// The magnitude must be at least value. If it is smaller, the borrow runs off the top and the call
// fails with the digits already changed.
ion_error_code _ion_int_sub_digit(uint32_t* digits, int32_t count, uint32_t value) {
    if (count < 0 || (digits == nullptr && count > 0) || value > II_MASK) {
        return fail(ION_ERR_INVALID_ARG);
    }
    int64_t borrow = value;
    for (int32_t i = count - 1; i >= 0 && borrow != 0; --i) {
        int64_t v = static_cast<int64_t>(digits[i]) - borrow;
        borrow = 0;
        if (v < 0) {
            // Borrowing adds one base: 0 - 1 becomes 2^31 - 1 here, and 1 is taken from the next
            // more significant element.
            v += II_BASE;
            borrow = 1;
        }
        digits[i] = static_cast<uint32_t>(v);
    }
    return borrow != 0 ? fail(ION_ERR_INVALID_ARG) : ION_OK;
}

int _ion_int_is_zero_bytes(const uint32_t* digits, int32_t count) {
    if (digits == nullptr) return 1;
    return firstNonZero(digits, count) == count ? 1 : 0;
}

// Copies into the caller's local array when it is large enough, else into the heap. The result
// must go back through _ion_int_free_temp with the same local pointer, which tells the two cases
// apart.
uint32_t* _ion_int_buffer_temp_copy(const uint32_t* digits, int32_t count, uint32_t* local,
                                    int32_t local_count) {
    if (count < 0) return nullptr;
    uint32_t* copy = local;
    if (local == nullptr || count > local_count) {
        copy = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (count > 0 ? count : 1)));
        if (copy == nullptr) return nullptr;
    }
    if (count > 0) std::memcpy(copy, digits, sizeof(uint32_t) * count);
    return copy;
}

void _ion_int_free_temp(uint32_t* copy, const uint32_t* local) {
    if (copy != local) std::free(copy);
}

// ---- Measures ----

int32_t _ion_int_highest_bit_set_helper(const _ion_int* iint) {
    int32_t i = firstNonZero(iint->_digits, iint->_len);
    if (i == iint->_len) return 0;
    return (iint->_len - i - 1) * II_SHIFT + bitLength(iint->_digits[i]);
}

int32_t _ion_int_get_char_len_helper(const _ion_int* iint) {
    int32_t bits = _ion_int_highest_bit_set_helper(iint);
    // An upper bound from the bit length, since the divisor is just under log2(10). The value 999
    // has 10 bits, and 10 / 3.3219 + 1 gives 4 although three characters are enough.
    int32_t len = bits == 0 ? 1 : static_cast<int32_t>(bits / 3.32191780821918 + 1);
    if (iint->_signum < 0) ++len;
    return len;
}

int32_t _ion_int_bytes_length_helper(const _ion_int* iint) {
    int32_t bits = _ion_int_highest_bit_set_helper(iint);
    if (bits == 0) return 1;
    // A full top byte needs one more byte for the sign: 127 has 7 bits and gives 1, while 255 has
    // 8 bits and gives 2 (00 FF).
    return (bits - 1) / 8 + 1 + (bits % 8 == 0 ? 1 : 0);
}

int32_t _ion_int_abs_bytes_length_helper(const _ion_int* iint) {
    int32_t bits = _ion_int_highest_bit_set_helper(iint);
    return bits == 0 ? 1 : (bits - 1) / 8 + 1;
}

int _ion_int_is_high_bytes_high_bit_set_helper(const _ion_int* iint, int32_t abs_byte_length) {
    (void)abs_byte_length;
    int32_t bits = _ion_int_highest_bit_set_helper(iint);
    // The top byte has its high bit set exactly when the bit length is a multiple of 8, as for 255
    // but not for 127.
    return bits > 0 && bits % 8 == 0;
}

ion_error_code ion_int_is_null(const _ion_int* iint, int32_t* is_null) {
    if (iint == nullptr || is_null == nullptr) return fail(ION_ERR_INVALID_ARG);
    *is_null = _ion_int_is_null_helper(iint);
    return ION_OK;
}

ion_error_code ion_int_is_zero(const _ion_int* iint, int32_t* is_zero) {
    // A null integer is refused here rather than reported as zero.
    ion_error_code err = _ion_int_validate_non_null_arg_with_ptr(iint, is_zero);
    if (err != ION_OK) return err;
    *is_zero = (iint->_signum == 0 || _ion_int_is_zero_bytes(iint->_digits, iint->_len)) ? 1 : 0;
    return ION_OK;
}

ion_error_code ion_int_signum(const _ion_int* iint, int32_t* signum) {
    if (iint == nullptr || signum == nullptr) return fail(ION_ERR_INVALID_ARG);
    *signum = iint->_signum;
    return ION_OK;
}

ion_error_code ion_int_highest_bit_set(const _ion_int* iint, int32_t* highest_bit) {
    ion_error_code err = _ion_int_validate_non_null_arg_with_ptr(iint, highest_bit);
    if (err != ION_OK) return err;
    *highest_bit = _ion_int_highest_bit_set_helper(iint);
    return ION_OK;
}

ion_error_code ion_int_char_length(const _ion_int* iint, int32_t* length) {
    ion_error_code err = _ion_int_validate_non_null_arg_with_ptr(iint, length);
    if (err != ION_OK) return err;
    *length = _ion_int_get_char_len_helper(iint);
    return ION_OK;
}

ion_error_code ion_int_byte_length(const _ion_int* iint, int32_t* length) {
    ion_error_code err = _ion_int_validate_non_null_arg_with_ptr(iint, length);
    if (err != ION_OK) return err;
    *length = _ion_int_bytes_length_helper(iint);
    return ION_OK;
}

ion_error_code ion_int_abs_bytes_length(const _ion_int* iint, int32_t* length) {
    ion_error_code err = _ion_int_validate_non_null_arg_with_ptr(iint, length);
    if (err != ION_OK) return err;
    *length = _ion_int_abs_bytes_length_helper(iint);
    return ION_OK;
}

// ---- 64-bit values ----

ion_error_code ion_int_from_long(_ion_int* iint, int64_t value) {
    ion_error_code err = _ion_int_validate_arg(iint);
    if (err != ION_OK) return err;
    if (value == 0) return _ion_int_zero(iint);
    // Negating as unsigned avoids signed overflow for INT64_MIN, whose magnitude is 2^63.
    uint64_t m = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // One digit holds 31 bits and two hold 62, so a magnitude of 2^62 or more needs a third.
    int32_t count = m >> 62 ? 3 : (m >> 31 ? 2 : 1);
    err = _ion_int_extend_digits(iint, count, 1);
    if (err != ION_OK) return err;
    for (int32_t i = iint->_len - 1; m != 0; --i) {
        iint->_digits[i] = static_cast<uint32_t>(m & II_MASK);
        m >>= II_SHIFT;
    }
    iint->_signum = value < 0 ? -1 : 1;
    return ION_OK;
}

static ion_error_code _ion_int_to_int64_helper(const _ion_int* iint, int64_t* value) {
    constexpr unsigned __int128 kLimit = static_cast<unsigned __int128>(1) << 63;
    unsigned __int128 acc = 0;
    // The limit is checked after each digit, so the accumulator is below 2^63 before every shift
    // and cannot overflow 128 bits, however long the array is.
    for (int32_t i = firstNonZero(iint->_digits, iint->_len); i < iint->_len; ++i) {
        acc = (acc << II_SHIFT) | iint->_digits[i];
        if (acc >= kLimit) return fail(ION_ERR_NUMERIC_OVERFLOW);
    }
    int64_t v = static_cast<int64_t>(acc);
    *value = iint->_signum < 0 ? -v : (iint->_signum == 0 ? 0 : v);
    return ION_OK;
}

ion_error_code ion_int_to_int64(const _ion_int* iint, int64_t* value) {
    ion_error_code err = _ion_int_validate_non_null_arg_with_ptr(iint, value);
    if (err != ION_OK) return err;
    return _ion_int_to_int64_helper(iint, value);
}

ion_error_code ion_int_to_int32(const _ion_int* iint, int32_t* value) {
    ion_error_code err = _ion_int_validate_non_null_arg_with_ptr(iint, value);
    if (err != ION_OK) return err;
    int64_t wide = 0;
    err = _ion_int_to_int64_helper(iint, &wide);
    if (err != ION_OK) return err;
    // The 64-bit step already refused larger magnitudes; this narrows the range, and *value is
    // left unchanged on failure.
    if (wide < INT32_MIN || wide > INT32_MAX) return fail(ION_ERR_NUMERIC_OVERFLOW);
    *value = static_cast<int32_t>(wide);
    return ION_OK;
}

// ---- Decimals ----

ion_error_code ion_int_from_decimal(_ion_int* iint, const decQuad* value) {
    ion_error_code err = _ion_int_validate_arg_with_ptr(iint, value);
    if (err != ION_OK) return err;
    // decQuadIsInteger accepts exponent 0 only, so 1E+3 is refused although its value is whole. It
    // also means the digit count below covers the entire value.
    if (!decQuadIsFinite(value) || !decQuadIsInteger(value)) return fail(ION_ERR_INVALID_ARG);
    if (decQuadIsZero(value)) return _ion_int_zero(iint);
    decContext ctx = localContext();
    // 3.35 bits per decimal digit is a little over log2(10), so the estimate errs upward. The full
    // 34 digits give 113 / 31 + 1 = 4 elements.
    int32_t size = static_cast<int32_t>(decQuadDigits(value) * 3.35) / II_SHIFT + 1;
    err = _ion_int_extend_digits(iint, size, 1);
    if (err != ION_OK) return err;
    decQuad q, r;
    decQuadCopyAbs(&q, value);
    // Peels off base 2^31 digits from the least significant end: the remainder is stored and the
    // truncated quotient goes round again until it is zero.
    for (int32_t pos = iint->_len - 1; !decQuadIsZero(&q); --pos) {
        if (pos < 0 || !decQuadIsFinite(&q)) return fail(ION_ERR_NUMERIC_OVERFLOW);
        // The remainder has to be taken before the division below overwrites q.
        decQuadRemainder(&r, &q, &g_digit_base, &ctx);
        iint->_digits[pos] = decQuadToUInt32(&r, &ctx, DEC_ROUND_DOWN);
        decQuadDivideInteger(&q, &q, &g_digit_base, &ctx);
    }
    iint->_signum = decQuadIsSigned(value) ? -1 : 1;
    return ION_OK;
}

ion_error_code ion_int_to_decimal(const _ion_int* iint, decQuad* value) {
    ion_error_code err = _ion_int_validate_non_null_arg_with_ptr(iint, value);
    if (err != ION_OK) return err;
    decContext ctx = localContext();
    decQuad q, digit;
    decQuadZero(&q);
    // Horner's rule from the top digit: q = q * 2^31 + digit. The digits 1 and 5 give 1, then
    // 2147483653. The fused operation rounds at most once per step.
    for (int32_t i = firstNonZero(iint->_digits, iint->_len); i < iint->_len; ++i) {
        decQuadFromUInt32(&digit, iint->_digits[i]);
        decQuadFMA(&q, &q, &g_digit_base, &digit, &ctx);
    }
    if (iint->_signum < 0) decQuadMinus(&q, &q, &ctx);
    decQuadCopy(value, &q);
    return ION_OK;
}

void _ion_int_dump_quad(const decQuad* value, int64_t expected) {
    (void)value;
    (void)expected;
}

// ---- Bytes ----

void _ion_int_place_byte(_ion_int* iint, int64_t byte_count, int64_t index, uint32_t byte) {
    // Turns a big-endian index into a bit offset from the low end: in a 3-byte number, index 0
    // goes to bit 16 and index 2 to bit 0.
    placeBits(iint->_digits, iint->_len, (byte_count - 1 - index) * 8, byte & 0xFF, 8);
}

ion_error_code _ion_int_from_bytes_helper(_ion_int* iint, const uint8_t* bytes, int32_t length,
                                          int32_t is_negative, int32_t invert) {
    int64_t bits = int64_t{length} * 8;
    // The count leaves at least one bit above the bytes. The increment after inversion needs it:
    // the byte 00 inverts to FF, and adding 1 gives 256.
    int64_t count = bits / II_SHIFT + 1;
    if (count > II_MAX_DIGITS) return fail(ION_ERR_NUMERIC_OVERFLOW);
    ion_error_code err = _ion_int_extend_digits(iint, static_cast<int32_t>(count), 1);
    if (err != ION_OK) return err;
    for (int32_t i = 0; i < length; ++i) {
        uint32_t b = invert ? static_cast<uint8_t>(~bytes[i]) : bytes[i];
        _ion_int_place_byte(iint, length, i, b);
    }
    if (invert) {
        // Inverting and adding one turns a negative two's complement number into its magnitude: FE
        // becomes 01, then 2, and the sign is stored apart.
        err = _ion_int_add_digit(iint->_digits, iint->_len, 1);
        if (err != ION_OK) return err;
    }
    setSignum(iint, is_negative);
    return ION_OK;
}

ion_error_code ion_int_from_bytes(_ion_int* iint, const uint8_t* bytes, int32_t length) {
    ion_error_code err = _ion_int_validate_arg_with_ptr(iint, bytes);
    if (err != ION_OK) return err;
    if (length < 0) return fail(ION_ERR_INVALID_ARG);
    if (length == 0) return _ion_int_zero(iint);
    int32_t skip = 0;
    // The top bit of the first byte is the sign. Leading bytes that merely repeat it are skipped,
    // so padded input does not enlarge the array.
    if ((bytes[0] & 0x80) == 0) {
        while (skip < length && bytes[skip] == 0) ++skip;
        return _ion_int_from_bytes_helper(iint, bytes + skip, length - skip, 0, 0);
    }
    while (skip < length - 1 && bytes[skip] == 0xFF) ++skip;
    return _ion_int_from_bytes_helper(iint, bytes + skip, length - skip, 1, 1);
}

ion_error_code ion_int_from_abs_bytes(_ion_int* iint, const uint8_t* bytes, int32_t length,
                                      int32_t is_negative) {
    ion_error_code err = _ion_int_validate_arg_with_ptr(iint, bytes);
    if (err != ION_OK) return err;
    if (length < 0) return fail(ION_ERR_INVALID_ARG);
    int32_t skip = 0;
    while (skip < length && bytes[skip] == 0) ++skip;
    // If all bytes are zero the helper gets length 0, still makes a cleared array and sets sign 0,
    // even when is_negative is set.
    return _ion_int_from_bytes_helper(iint, bytes + skip, length - skip, is_negative, 0);
}

ion_error_code _ion_int_to_bytes_helper(const _ion_int* iint, int32_t start, uint8_t* buffer,
                                        int32_t length, int32_t* written, int32_t twos_complement) {
    int32_t first = firstNonZero(iint->_digits, iint->_len);
    // Zero has the one-byte form 00, so a start beyond it writes nothing and reports 0 bytes.
    if (iint->_signum == 0 || first == iint->_len) {
        int32_t n = 0;
        if (start == 0 && length > 0) buffer[n++] = 0x00;
        *written = n;
        return ION_OK;
    }
    const bool negative = twos_complement && iint->_signum < 0;
    // The significant digits, less one for a negative value (its bytes are then inverted).
    uint32_t local[9];
    int32_t count = iint->_len - first;
    uint32_t* m = _ion_int_buffer_temp_copy(iint->_digits + first, count, local, 9);
    if (m == nullptr) return fail(ION_ERR_NO_MEMORY);
    // Uses -v = ~(v - 1). For -256 the magnitude drops to 255, and inverting that with a sign byte
    // in front gives FF 00. The magnitude is nonzero here, so the subtraction cannot fail.
    if (negative) _ion_int_sub_digit(m, count, 1);
    int32_t bits = 0;
    int32_t top = firstNonZero(m, count);
    if (top < count) bits = (count - top - 1) * II_SHIFT + bitLength(m[top]);
    // Measured after the subtraction, since that can shorten the form: -128 becomes 127, which has
    // 7 bits and gives the single byte 80. For -1 nothing is left, but one byte is still written.
    int64_t abs_len = bits == 0 ? 1 : (bits - 1) / 8 + 1;
    int64_t sign_byte = (twos_complement && bits > 0 && bits % 8 == 0) ? 1 : 0;
    int64_t form_len = abs_len + sign_byte;
    int32_t n = 0;
    // k counts bytes of the full form from its most significant end, so a caller can fetch it in
    // pieces by moving start on by the bytes written. A start past the end writes none.
    for (int64_t k = start; k < form_len && n < length; ++k) {
        uint32_t b;
        if (sign_byte && k == 0) {
            b = negative ? 0xFF : 0x00;
        } else {
            // Converts the big-endian index, less any sign byte, into a byte number from the low
            // end.
            b = magnitudeByte(m, count, abs_len - 1 - (k - sign_byte));
            if (negative) b = ~b & 0xFF;
        }
        buffer[n++] = static_cast<uint8_t>(b);
    }
    _ion_int_free_temp(m, local);
    *written = n;
    return ION_OK;
}

ion_error_code ion_int_to_bytes(const _ion_int* iint, int32_t start, uint8_t* buffer,
                                int32_t length, int32_t* written) {
    ion_error_code err = _ion_int_validate_non_null_arg_with_ptr(iint, buffer);
    if (err != ION_OK) return err;
    if (start < 0 || length < 0 || written == nullptr) return fail(ION_ERR_INVALID_ARG);
    return _ion_int_to_bytes_helper(iint, start, buffer, length, written, 1);
}

ion_error_code ion_int_to_abs_bytes(const _ion_int* iint, int32_t start, uint8_t* buffer,
                                    int32_t length, int32_t* written) {
    ion_error_code err = _ion_int_validate_non_null_arg_with_ptr(iint, buffer);
    if (err != ION_OK) return err;
    if (start < 0 || length < 0 || written == nullptr) return fail(ION_ERR_INVALID_ARG);
    return _ion_int_to_bytes_helper(iint, start, buffer, length, written, 0);
}

// ---- Text ----

ion_error_code _ion_int_from_chars_helper(_ion_int* iint, const char* text, int32_t length) {
    const char* end = text + length;
    const char* p = skipSpace(text, end);
    // Tested before sign and digits, so a null word with a sign in front is an invalid token.
    if (textIs(p, end, "null") || textIs(p, end, "null.int")) {
        setNull(iint);
        return ION_OK;
    }
    int negative = 0;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
        if (p == end) return fail(ION_ERR_INVALID_TOKEN);
    }
    if (p == end || *p < '0' || *p > '9') return fail(ION_ERR_INVALID_TOKEN);
    if (end - p >= 2 && p[0] == '0' && p[1] == '0') return fail(ION_ERR_INVALID_TOKEN);
    // All characters are checked before the array is touched, so a bad token leaves the integer as
    // it was. Trailing spaces are refused, unlike leading ones.
    for (const char* q = p; q < end; ++q) {
        if (*q < '0' || *q > '9') return fail(ION_ERR_INVALID_TOKEN);
    }
    int64_t n = (end - p) - (*p == '0' ? 1 : 0);
    // Rounds the bit estimate up to whole digits: nine decimal digits give 30 / 31 + 1 = 1 and ten
    // give 33 / 31 + 1 = 2.
    int64_t size = (static_cast<int64_t>(1 + n * 3.35) - 1) / II_SHIFT + 1;
    if (size > II_MAX_DIGITS) return fail(ION_ERR_NUMERIC_OVERFLOW);
    ion_error_code err = _ion_int_extend_digits(iint, static_cast<int32_t>(size), 1);
    if (err != ION_OK) return err;
    // Nine digits at a time: 10^9 is below the digit base.
    int32_t used = 0;
    while (p < end) {
        uint32_t chunk = 0, scale = 1;
        // The last chunk may be shorter, so scale follows its real length. "1234567890" is read as
        // 123456789, then times 10 plus 0.
        for (int i = 0; i < 9 && p < end; ++i, ++p) {
            chunk = chunk * 10 + static_cast<uint32_t>(*p - '0');
            scale *= 10;
        }
        err = multiplyAndAddTail(iint->_digits, iint->_len, &used, scale, chunk);
        if (err != ION_OK) return err;
    }
    setSignum(iint, negative);
    return ION_OK;
}

ion_error_code _ion_int_from_hex_chars_helper(_ion_int* iint, const char* text, int32_t length) {
    const char* end = text + length;
    const char* p = skipSpace(text, end);
    int negative = 0;
    // A minus sign is accepted before the prefix, but a plus sign is not.
    if (p < end && *p == '-') {
        negative = 1;
        ++p;
    }
    if (end - p < 2 || p[0] != '0' || (p[1] != 'x' && p[1] != 'X')) {
        return fail(ION_ERR_INVALID_TOKEN);
    }
    p += 2;
    if (p == end) return fail(ION_ERR_INVALID_TOKEN);
    while (p < end && *p == '0') ++p;
    for (const char* q = p; q < end; ++q) {
        if (!std::isxdigit(static_cast<unsigned char>(*q))) return fail(ION_ERR_INVALID_TOKEN);
    }
    int64_t nibbles = end - p;
    int64_t size = nibbles * 4 / II_SHIFT + 1;
    if (size > II_MAX_DIGITS) return fail(ION_ERR_NUMERIC_OVERFLOW);
    ion_error_code err = _ion_int_extend_digits(iint, static_cast<int32_t>(size), 1);
    if (err != ION_OK) return err;
    for (int64_t j = 0; j < nibbles; ++j) {
        // Each nibble has a fixed bit position, so no multiplication is needed and the time grows
        // linearly with the text.
        placeBits(iint->_digits, iint->_len, (nibbles - 1 - j) * 4,
                  static_cast<uint32_t>(hexValue(p[j])), 4);
    }
    setSignum(iint, negative);
    return ION_OK;
}

ion_error_code ion_int_from_chars(_ion_int* iint, const char* text, int32_t length) {
    ion_error_code err = _ion_int_validate_arg_with_ptr(iint, text);
    if (err != ION_OK) return err;
    if (length < 0) return fail(ION_ERR_INVALID_ARG);
    return _ion_int_from_chars_helper(iint, text, length);
}

ion_error_code ion_int_from_string(_ion_int* iint, const _ion_string* text) {
    if (text == nullptr) return fail(ION_ERR_INVALID_ARG);
    // A string with a null value pointer is caught by the argument check of the called function.
    return ion_int_from_chars(iint, reinterpret_cast<const char*>(text->value), text->length);
}

ion_error_code ion_int_from_hex_chars(_ion_int* iint, const char* text, int32_t length) {
    ion_error_code err = _ion_int_validate_arg_with_ptr(iint, text);
    if (err != ION_OK) return err;
    if (length < 0) return fail(ION_ERR_INVALID_ARG);
    return _ion_int_from_hex_chars_helper(iint, text, length);
}

ion_error_code ion_int_from_hex_string(_ion_int* iint, const _ion_string* text) {
    if (text == nullptr) return fail(ION_ERR_INVALID_ARG);
    return ion_int_from_hex_chars(iint, reinterpret_cast<const char*>(text->value), text->length);
}

ion_error_code _ion_int_to_string_helper(const _ion_int* iint, char* buffer, int32_t length,
                                         int32_t* written) {
    // Compares with the upper bound and not the exact length, so 999 needs a length of 4. In
    // return, the writes below need no bounds checks.
    if (length < _ion_int_get_char_len_helper(iint)) return fail(ION_ERR_BUFFER_TOO_SMALL);
    int32_t first = firstNonZero(iint->_digits, iint->_len);
    int32_t count = iint->_len - first;
    int32_t n = 0;
    if (iint->_signum == 0 || count == 0) {
        buffer[n++] = '0';
    } else {
        uint32_t local[9];
        uint32_t* m = _ion_int_buffer_temp_copy(iint->_digits + first, count, local, 9);
        if (m == nullptr) return fail(ION_ERR_NO_MEMORY);
        // Nine decimal digits per division, least significant first.
        while (!_ion_int_is_zero_bytes(m, count)) {
            uint32_t r = 0;
            _ion_int_divide_by_digit(m, count, 1000000000u, &r);
            bool last = _ion_int_is_zero_bytes(m, count) != 0;
            // Inner chunks give all nine digits, zeros included; the last stops when r runs out,
            // so no leading zeros appear. 1000000005 yields "500000000", then "1".
            for (int i = 0; i < 9 && (!last || r != 0); ++i) {
                buffer[n++] = static_cast<char>('0' + r % 10);
                r /= 10;
            }
        }
        _ion_int_free_temp(m, local);
        if (iint->_signum < 0) buffer[n++] = '-';
    }
    // Digits and sign were produced backwards, so the text is reversed in place.
    for (int32_t i = 0, j = n - 1; i < j; ++i, --j) {
        char t = buffer[i];
        buffer[i] = buffer[j];
        buffer[j] = t;
    }
    if (n < length) buffer[n] = '\0';
    if (written != nullptr) *written = n;
    return ION_OK;
}

ion_error_code ion_int_to_char(const _ion_int* iint, char* buffer, int32_t length,
                               int32_t* written) {
    ion_error_code err = _ion_int_validate_non_null_arg_with_ptr(iint, buffer);
    if (err != ION_OK) return err;
    if (length < 0) return fail(ION_ERR_INVALID_ARG);
    return _ion_int_to_string_helper(iint, buffer, length, written);
}

ion_error_code ion_int_to_string(const _ion_int* iint, void* owner, _ion_string* text) {
    ion_error_code err = _ion_int_validate_non_null_arg_with_ptr(iint, text);
    if (err != ION_OK) return err;
    // One extra byte leaves room for the terminating NUL, which is not counted in the string's
    // length.
    int32_t size = _ion_int_get_char_len_helper(iint) + 1;
    char* buffer = static_cast<char*>(owner != nullptr ? _ion_alloc_with_owner(owner, size)
                                                       : std::malloc(static_cast<size_t>(size)));
    if (buffer == nullptr) return fail(ION_ERR_NO_MEMORY);
    int32_t n = 0;
    err = _ion_int_to_string_helper(iint, buffer, size, &n);
    if (err != ION_OK) {
        // Memory from an owner is left to that owner. The string is not changed on failure.
        if (owner == nullptr) std::free(buffer);
        return err;
    }
    text->value = reinterpret_cast<uint8_t*>(buffer);
    text->length = n;
    return ION_OK;
}

ion_error_code ion_int_compare(const _ion_int* a, const _ion_int* b, int32_t* result) {
    ion_error_code err = _ion_int_validate_non_null_arg_with_ptr(a, result);
    if (err != ION_OK) return err;
    err = _ion_int_validate_non_null_arg_with_ptr(b, result);
    if (err != ION_OK) return err;
    int32_t fa = firstNonZero(a->_digits, a->_len), fb = firstNonZero(b->_digits, b->_len);
    // A magnitude of zero counts as sign 0 whatever the record says, so two zeros compare equal.
    int32_t sa = fa == a->_len ? 0 : a->_signum, sb = fb == b->_len ? 0 : b->_signum;
    if (sa != sb) {
        *result = sa < sb ? -1 : 1;
        return ION_OK;
    }
    // Compares significant digits and not array lengths, which depend on the slack and on earlier
    // use. More digits means a larger magnitude; with equal counts the first differing digit
    // decides.
    int32_t ca = a->_len - fa, cb = b->_len - fb;
    int32_t order = 0;
    if (ca != cb) {
        order = ca < cb ? -1 : 1;
    } else {
        for (int32_t i = 0; i < ca && order == 0; ++i) {
            uint32_t da = a->_digits[fa + i], db = b->_digits[fb + i];
            if (da != db) order = da < db ? -1 : 1;
        }
    }
    *result = sa < 0 ? -order : order;
    return ION_OK;
}

}  // extern "C"
