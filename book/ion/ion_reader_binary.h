// The binary reader kind: walks Ion 1.0 binary input value by value.
#ifndef ION_READER_BINARY_H
#define ION_READER_BINARY_H

#include "ion_reader.h"

#ifdef __cplusplus
extern "C" {
#endif

// Declares the calls that walk binary Ion and read its values, each reporting success or failure
// through its error code and results through out pointers. Next stands the reader on a value, the
// get calls describe it, and a read takes its contents. Position, type and unread length live in
// the reader itself, and the inline short paths change the same fields, so these calls have to
// work from a position that either path left.
ion_error_code _ion_reader_binary_open(_ion_reader* reader);
ion_error_code _ion_reader_binary_reset(_ion_reader* reader, int32_t parent_tid, int64_t end);
ion_error_code _ion_reader_binary_close(_ion_reader* reader);
// Takes the moves the short paths refuse, such as the top level, padding and annotation wrappers.
// A pointer walk leaves the value's start in fast_value, so settle_value_start must run before
// this moves on, or the stream position is lost.
ion_error_code _ion_reader_binary_next(_ion_reader* reader, ION_TYPE* type);
// set_fast_end reads in_struct, so in_struct must be current first; a stale 0 would make the short
// path take a struct's field ids for descriptors.
ion_error_code _ion_reader_binary_step_in(_ion_reader* reader);
// The short paths leave at_end set at a container's end, and the windowed one refuses to move
// while it stays set.
ion_error_code _ion_reader_binary_step_out(_ion_reader* reader);
ion_error_code _ion_reader_binary_get_depth(_ion_reader* reader, int32_t* depth);
ion_error_code _ion_reader_binary_get_type(_ion_reader* reader, ION_TYPE* type);
// Length 0 does not show a null: descriptor 0x20 is the integer zero, 0x2F a null integer, and
// both have no contents.
ion_error_code _ion_reader_binary_is_null(_ion_reader* reader, int* is_null);
ion_error_code _ion_reader_binary_has_any_annotations(_ion_reader* reader, int* has);
ion_error_code _ion_reader_binary_has_annotation_sid(_ion_reader* reader, int32_t sid, int* has);
ion_error_code _ion_reader_binary_has_annotation(_ion_reader* reader, _ion_string* text, int* has);
ion_error_code _ion_reader_binary_get_annotation_count(_ion_reader* reader, int32_t* count);
ion_error_code _ion_reader_binary_get_an_annotation_sid(_ion_reader* reader, int32_t index,
                                                        int32_t* sid);
ion_error_code _ion_reader_binary_get_an_annotation(_ion_reader* reader, int32_t index,
                                                    _ion_string* out);
ion_error_code _ion_reader_binary_get_annotations(_ion_reader* reader, _ion_string* array,
                                                  int32_t max, int32_t* count);
ion_error_code _ion_reader_binary_get_annotation_sids(_ion_reader* reader, int32_t* array,
                                                      int32_t max, int32_t* count);
ion_error_code _ion_reader_binary_get_field_name(_ion_reader* reader, _ion_string** out);
ion_error_code _ion_reader_binary_get_field_sid(_ion_reader* reader, int32_t* sid);
ion_error_code _ion_reader_binary_get_value_offset(_ion_reader* reader, int64_t* offset);
// header_bytes leaves out the field id: 0x8E 0x94 starts a string with header_bytes 2 and length
// 20. A short read sets length to 0.
ion_error_code _ion_reader_binary_get_value_length(_ion_reader* reader, int32_t* length);
ion_error_code _ion_reader_binary_read_null(_ion_reader* reader, ION_TYPE* type);
ion_error_code _ion_reader_binary_read_bool(_ion_reader* reader, int* value);
// When try_read_int64 refuses, it has not moved the stream, so this starts at the same byte.
ion_error_code _ion_reader_binary_read_int64(_ion_reader* reader, int64_t* value);
ion_error_code _ion_reader_binary_read_int64_checked(_ion_reader* reader, int64_t* value);
ion_error_code _ion_reader_binary_read_int32(_ion_reader* reader, int32_t* value);
ion_error_code _ion_reader_binary_read_ion_int(_ion_reader* reader, _ion_int* value);
ion_error_code _ion_binary_read_mixed_int_helper(_ion_reader* reader);
ion_error_code _ion_reader_binary_read_double(_ion_reader* reader, double* value);
ion_error_code _ion_reader_binary_read_decimal(_ion_reader* reader, decQuad* value);
ion_error_code _ion_reader_binary_read_timestamp(_ion_reader* reader, _ion_timestamp* value);
// Four bytes can exceed an int32_t: 80 00 00 00 is 2147483648, which the short path leaves unread
// for this call.
ion_error_code _ion_reader_binary_read_symbol_sid(_ion_reader* reader, int32_t* sid);
ion_error_code _ion_reader_binary_get_string_length(_ion_reader* reader, int32_t* length);
// While pending_utf8 is nonzero after a partial read, try_read_string refuses the value.
ion_error_code _ion_reader_binary_read_string_bytes(_ion_reader* reader, int partial, char* buffer,
                                                    int32_t size, int32_t* count);
ion_error_code _ion_reader_binary_read_string(_ion_reader* reader, _ion_string* out);
ion_error_code _ion_reader_binary_get_lob_size(_ion_reader* reader, int32_t* size);
ion_error_code _ion_reader_binary_read_lob_bytes(_ion_reader* reader, int partial, char* buffer,
                                                 int32_t size, int32_t* count);
ion_error_code _ion_reader_binary_set_symbol_table(_ion_reader* reader, _ion_symbol_table* table);
ion_error_code _ion_reader_binary_get_local_symbol_table_helper(_ion_reader* reader,
                                                                _ion_symbol_table** table);
ion_error_code _ion_binary_reader_fits_container(_ion_reader* reader, int64_t n);

// Steps of next.
ion_error_code _ion_reader_binary_local_read_length(_ion_reader* reader, int32_t descriptor,
                                                    int32_t* length);
ion_error_code _ion_reader_binary_local_load_utas(_ion_reader* reader, int32_t* descriptor);
// 0xE0, the first byte of the marker E0 01 00 EA, has type 14, which the short paths refuse, so it
// reaches the full path.
ion_error_code _ion_reader_binary_local_process_possible_magic_cookie(_ion_reader* reader,
                                                                      int32_t byte, int* is_marker);
ion_error_code _ion_reader_binary_local_reset_symbol_table(_ion_reader* reader);
// Symbol tables stand at the top level, where the short paths do not move, so they cannot skip
// one.
ion_error_code _ion_reader_binary_local_process_possible_symbol_table(_ion_reader* reader,
                                                                      int32_t descriptor,
                                                                      int* consumed);

#ifdef __cplusplus
}
#endif

#endif
