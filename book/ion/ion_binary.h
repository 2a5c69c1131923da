// The primitive fields of the Ion binary encoding, measured, read from and written to an
// Ion stream: VarUInt, VarInt, UInt and Int fields, floats, decimal bodies, type
// descriptors, strings and struct fields with their field ids.
#ifndef ION_BINARY_H
#define ION_BINARY_H

#include "decquad.h"
#include "ion_int.h"
#include "ion_string.h"
#include "ion_timestamp.h"
#include "ion_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Lengths in bytes of the field each writer below writes.
int ion_binary_len_uint_64(uint64_t value);  // 0 for 0
// An Int field is sign and magnitude with the sign in the top bit of its first byte, so 127 fits
// one byte while 128 needs two.
int ion_binary_len_int64(int64_t value);     // 0 for 0
// A VarUInt carries seven bits in each byte, so 127 takes one byte, 128 takes two, and 0 still
// takes one.
int ion_binary_len_var_uint_64(uint64_t value);
// The first byte of a VarInt gives up one more bit to the sign, so 63 takes one byte and 64 takes
// two.
int ion_binary_len_var_int_64(int64_t value);
int ion_binary_len_ion_decimal(const decQuad* value, decContext* ctx);
int ion_binary_len_ion_float(double value);  // 0 only for +0.0
int ion_binary_len_ion_timestamp(const _ion_timestamp* value, decContext* ctx);

// A VarUInt marks its own last byte with the high bit, so no length is passed in, unlike the UInt
// and Int readers below.
ion_error_code ion_binary_read_var_uint_64(_ion_stream* stream, uint64_t* out);
ion_error_code ion_binary_read_var_uint_32(_ion_stream* stream, uint32_t* out);
ion_error_code ion_binary_read_var_int_64(_ion_stream* stream, int64_t* out);
ion_error_code ion_binary_read_var_int_32(_ion_stream* stream, int32_t* out);
// UInt and Int fields are big-endian and carry no end mark, so the caller has to supply len.
ion_error_code ion_binary_read_uint_64(_ion_stream* stream, int32_t len, uint64_t* out);
ion_error_code ion_binary_read_uint_32(_ion_stream* stream, int32_t len, uint32_t* out);
// The format can encode a zero with the sign bit set, which int64_t cannot hold, so that case is
// reported through is_negative_zero.
ion_error_code ion_binary_read_int_64(_ion_stream* stream, int32_t len, int64_t* out,
                                      int32_t* is_negative_zero);
ion_error_code ion_binary_read_int_32(_ion_stream* stream, int32_t len, int32_t* out,
                                      int32_t* is_negative_zero);
// An Ion int value keeps its sign in the type code and only its magnitude in the body, so the sign
// must come from the caller.
ion_error_code ion_binary_read_ion_int(_ion_stream* stream, int32_t len, int32_t is_negative,
                                       _ion_int* out);
// A float body of 0 (+0.0), 4 or 8 bytes.
ion_error_code ion_binary_read_double(_ion_stream* stream, int32_t len, double* out);
// A decimal body; its coefficient may have up to 34 digits.
ion_error_code ion_binary_read_decimal(_ion_stream* stream, int32_t len, decContext* ctx,
                                       decQuad* out);
ion_error_code ion_binary_read_timestamp(_ion_stream* stream, int32_t len, decContext* ctx,
                                         _ion_timestamp* out);

ion_error_code ion_binary_write_byte_array(_ion_stream* stream, const uint8_t* bytes, int32_t start,
                                           int32_t end);
ion_error_code ion_binary_write_var_uint_64(_ion_stream* stream, uint64_t value);
ion_error_code ion_binary_write_var_int_64(_ion_stream* stream, int64_t value);
ion_error_code ion_binary_write_uint_64(_ion_stream* stream, uint64_t value);
// A value of 0 alone cannot say that its sign bit should be set, hence the separate flag.
ion_error_code ion_binary_write_int_64(_ion_stream* stream, int64_t value,
                                       int32_t is_negative_zero);
ion_error_code ion_binary_write_float_value(_ion_stream* stream, double value);
ion_error_code ion_binary_write_decimal_value(_ion_stream* stream, const decQuad* value,
                                              decContext* ctx);
ion_error_code ion_binary_write_timestamp_value(_ion_stream* stream, const _ion_timestamp* value,
                                                decContext* ctx);
// The descriptor byte holds the type in its high four bits and the length in its low four. Lengths
// up to 13 fit there; 14 or more is marked by 14 and follows as a VarUInt.
ion_error_code ion_binary_write_type_desc_with_length(_ion_stream* stream, int32_t type,
                                                      int32_t length);
ion_error_code ion_binary_write_string_with_td_byte(_ion_stream* stream, const _ion_string* s);
// In a struct the field id comes before the value's type descriptor, as a VarUInt.
ion_error_code ion_binary_write_string_with_field_sid(_ion_stream* stream, int32_t field_sid,
                                                      const _ion_string* s);
ion_error_code ion_binary_write_int32_with_field_sid(_ion_stream* stream, int32_t field_sid,
                                                     int32_t value);
ion_error_code ion_binary_write_int64_with_field_sid(_ion_stream* stream, int32_t field_sid,
                                                     int64_t value);

#ifdef __cplusplus
}
#endif

#endif  // ION_BINARY_H
