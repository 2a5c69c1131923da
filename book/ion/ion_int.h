// Arbitrary-precision integers: creation, conversion to and from 64-bit values, bytes,
// decimals and text, and the digit-array arithmetic under them.
#ifndef ION_INT_H
#define ION_INT_H

#include "decquad.h"
#include "ion_string.h"
#include "ion_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Digits are base 2^31, one per 32-bit element, most significant first and right-aligned
// (the last element is the least significant). No digits (null) is the null integer.
#define II_SHIFT 31
#define II_BASE 0x80000000u
#define II_MASK 0x7FFFFFFFu
// Extra elements every digit array is given, so that repeated conversions into the same
// integer seldom allocate.
#define II_DIGIT_SLACK 100
// The largest digit array; its bit count still fits a signed 32-bit integer.
#define II_MAX_DIGITS (INT32_MAX / 32)

struct _ion_int {
    void* _owner;          // owner of the record and digits, or null for the C heap
    int32_t _signum;       // -1, 0 or 1; 0 is zero
    int32_t _len;          // number of elements of _digits
    uint32_t* _digits;     // the magnitude, or null for the null integer
    int32_t _heap_record;  // 1 when ion_int_alloc took the record itself from the C heap
};

extern decContext g_Context;
extern decQuad g_digit_base;
extern uint32_t g_decQuad_Mask;
extern int32_t g_decQuad_Shift;
void _int_int_init_globals(void);

ion_error_code ion_int_init(_ion_int* iint, void* owner);
ion_error_code ion_int_alloc(void* owner, _ion_int** out);
void ion_int_free(_ion_int* iint);
// Releases the digits of an integer on the C heap and leaves its record to the holder: the
// release for a record of the caller's own (on the stack or inside another object).
void _ion_int_free_digits(_ion_int* iint);

ion_error_code ion_int_is_null(const _ion_int* iint, int32_t* is_null);
ion_error_code ion_int_is_zero(const _ion_int* iint, int32_t* is_zero);
ion_error_code ion_int_signum(const _ion_int* iint, int32_t* signum);
ion_error_code ion_int_highest_bit_set(const _ion_int* iint, int32_t* highest_bit);
ion_error_code ion_int_char_length(const _ion_int* iint, int32_t* length);
ion_error_code ion_int_byte_length(const _ion_int* iint, int32_t* length);
ion_error_code ion_int_abs_bytes_length(const _ion_int* iint, int32_t* length);

ion_error_code ion_int_from_long(_ion_int* iint, int64_t value);
ion_error_code ion_int_to_int64(const _ion_int* iint, int64_t* value);
ion_error_code ion_int_to_int32(const _ion_int* iint, int32_t* value);
ion_error_code ion_int_from_decimal(_ion_int* iint, const decQuad* value);
ion_error_code ion_int_to_decimal(const _ion_int* iint, decQuad* value);

// Big-endian two's complement, and big-endian magnitude with a separate sign.
ion_error_code ion_int_from_bytes(_ion_int* iint, const uint8_t* bytes, int32_t length);
ion_error_code ion_int_from_abs_bytes(_ion_int* iint, const uint8_t* bytes, int32_t length,
                                      int32_t is_negative);
// Write the minimal form from its byte start on, never more than length bytes.
ion_error_code ion_int_to_bytes(const _ion_int* iint, int32_t start, uint8_t* buffer,
                                int32_t length, int32_t* written);
ion_error_code ion_int_to_abs_bytes(const _ion_int* iint, int32_t start, uint8_t* buffer,
                                    int32_t length, int32_t* written);

// Decimal and hexadecimal text; "null" and "null.int" give the null integer.
ion_error_code ion_int_from_string(_ion_int* iint, const _ion_string* text);
ion_error_code ion_int_from_chars(_ion_int* iint, const char* text, int32_t length);
ion_error_code ion_int_from_hex_string(_ion_int* iint, const _ion_string* text);
ion_error_code ion_int_from_hex_chars(_ion_int* iint, const char* text, int32_t length);
// Decimal text into buffer (NUL-terminated when there is room); 9 when length is below the
// char length.
ion_error_code ion_int_to_char(const _ion_int* iint, char* buffer, int32_t length,
                               int32_t* written);
// Decimal text into new memory of the owner (or of the C heap when owner is null; the caller
// then frees it with free). The string's previous bytes are neither reused nor freed.
ion_error_code ion_int_to_string(const _ion_int* iint, void* owner, _ion_string* text);
// result = -1, 0 or 1 as a is below, equal to or above b.
ion_error_code ion_int_compare(const _ion_int* a, const _ion_int* b, int32_t* result);

// Digit-array routines.
ion_error_code _ion_int_multiply_and_add(uint32_t* digits, int32_t count, uint32_t multiplier,
                                         uint32_t addend);
ion_error_code _ion_int_divide_by_digit(uint32_t* digits, int32_t count, uint32_t divisor,
                                        uint32_t* remainder);
ion_error_code _ion_int_add_digit(uint32_t* digits, int32_t count, uint32_t value);
ion_error_code _ion_int_sub_digit(uint32_t* digits, int32_t count, uint32_t value);
int _ion_int_is_zero_bytes(const uint32_t* digits, int32_t count);
uint32_t* _ion_int_buffer_temp_copy(const uint32_t* digits, int32_t count, uint32_t* local,
                                    int32_t local_count);
void _ion_int_free_temp(uint32_t* copy, const uint32_t* local);

// Internal forms.
ion_error_code _ion_int_init(_ion_int* iint, void* owner);
ion_error_code _ion_int_zero(_ion_int* iint);
ion_error_code _ion_int_extend_digits(_ion_int* iint, int32_t digits, int zero_fill);
void* _ion_int_realloc_helper(void* old, int32_t old_size, void* owner, int32_t size);
int _ion_int_is_zero(const _ion_int* iint);
int _ion_int_is_null_helper(const _ion_int* iint);
ion_error_code _ion_int_validate_arg(const _ion_int* iint);
ion_error_code _ion_int_validate_arg_with_ptr(const _ion_int* iint, const void* ptr);
ion_error_code _ion_int_validate_non_null_arg_with_ptr(const _ion_int* iint, const void* ptr);
int32_t _ion_int_highest_bit_set_helper(const _ion_int* iint);
int32_t _ion_int_get_char_len_helper(const _ion_int* iint);
int32_t _ion_int_bytes_length_helper(const _ion_int* iint);
int32_t _ion_int_abs_bytes_length_helper(const _ion_int* iint);
int _ion_int_is_high_bytes_high_bit_set_helper(const _ion_int* iint, int32_t abs_byte_length);
ion_error_code _ion_int_from_bytes_helper(_ion_int* iint, const uint8_t* bytes, int32_t length,
                                          int32_t is_negative, int32_t invert);
ion_error_code _ion_int_to_bytes_helper(const _ion_int* iint, int32_t start, uint8_t* buffer,
                                        int32_t length, int32_t* written, int32_t twos_complement);
ion_error_code _ion_int_from_chars_helper(_ion_int* iint, const char* text, int32_t length);
ion_error_code _ion_int_from_hex_chars_helper(_ion_int* iint, const char* text, int32_t length);
ion_error_code _ion_int_to_string_helper(const _ion_int* iint, char* buffer, int32_t length,
                                         int32_t* written);
void _ion_int_dump_quad(const decQuad* value, int64_t expected);

// Fills a magnitude of byte_count bytes into an integer whose array was sized and cleared for
// it: the byte at index (most significant first) is or-ed into its bit position.
void _ion_int_place_byte(_ion_int* iint, int64_t byte_count, int64_t index, uint32_t byte);

#ifdef __cplusplus
}
#endif

#endif  // ION_INT_H
