// The text reader kind: reads Ion text through the scanner and answers the reader interface
// for it. Every function assumes a text reader and arguments already checked by the reader
// interface.
#ifndef ION_READER_TEXT_H
#define ION_READER_TEXT_H

#include "ion_reader.h"

#ifdef __cplusplus
extern "C" {
#endif

// Life cycle.
ion_error_code _ion_reader_text_open(_ion_reader* reader);
// The fast path takes a text only when its length is below the buffer size, because copyText
// writes a NUL after the last byte. A 16-byte name therefore needs a buffer of at least 17.
ion_error_code _ion_reader_text_open_alloc_buffered_string(_ion_reader* reader, int32_t size,
                                                           _ion_string* text, uint8_t** buffer,
                                                           int32_t* buffer_size);
ion_error_code _ion_reader_text_open_realloc_buffered_string(_ion_reader* reader, int32_t size,
                                                             _ion_string* text, uint8_t** buffer,
                                                             int32_t* buffer_size);
// try_next_scan goes by the reader's parent_type: for a struct it expects a name before each value
// and '}' at the end, otherwise no name and ']'.
ion_error_code _ion_reader_text_reset(_ion_reader* reader, ION_TYPE parent);
ion_error_code _ion_reader_text_reset_reader(_ion_reader* reader);
// Fast moves do their own clearing: commit and placeField zero annotation_count, rewind
// annotation_cursor, set annotation_start to -1 and drop pending bytes. New per-value state must
// be cleared there too, or it leaks into the next value.
ion_error_code _ion_reader_text_reset_value(_ion_reader* reader);
ion_error_code _ion_reader_text_close(_ion_reader* reader);

// Moving.
ion_error_code _ion_reader_text_next(_ion_reader* reader, ION_TYPE* type);
// When the fast scan has taken a container, the stream is already one byte past its opener: for
// [1] it stands at the 1, while value_start still marks the bracket.
ion_error_code _ion_reader_text_step_in(_ion_reader* reader);
// The closing byte may already be consumed: try_next_scan moves past it before calling
// finish_container.
ion_error_code _ion_reader_text_step_out(_ion_reader* reader);
ion_error_code _ion_reader_text_get_depth(_ion_reader* reader, int32_t* depth);
ion_error_code _ion_reader_text_load_fieldname(_ion_reader* reader, ION_SUB_TYPE* token);
// For a::1 the fast scan sees the colon after a and gives up before writing anything back, so the
// full path still finds the stream before the a.
ion_error_code _ion_reader_text_load_utas(_ion_reader* reader, ION_SUB_TYPE* token);
// A number is handed out before its follower is judged. In [12 x] the fast path yields 12; on the
// next move it finds x instead of a comma or ']' and leaves the decision to the full path.
ion_error_code _ion_reader_text_check_follow_token(_ion_reader* reader);
ion_error_code _ion_reader_text_check_for_system_values_to_skip_or_process(_ion_reader* reader,
                                                                           ION_SUB_TYPE token,
                                                                           int* processed);

// The current value.
ion_error_code _ion_reader_text_get_type(_ion_reader* reader, ION_TYPE* type);
ion_error_code _ion_reader_text_is_null(_ion_reader* reader, int* is_null);
ion_error_code _ion_reader_text_has_any_annotations(_ion_reader* reader, int* has);
ion_error_code _ion_reader_text_has_annotation(_ion_reader* reader, _ion_string* text, int* has);
ion_error_code _ion_reader_text_has_annotation_sid(_ion_reader* reader, int32_t sid, int* has);
ion_error_code _ion_reader_text_get_annotation_count(_ion_reader* reader, int32_t* count);
ion_error_code _ion_reader_text_get_an_annotation(_ion_reader* reader, int32_t index,
                                                  _ion_string* out);
// The next value rewinds the annotation area to its start, so text pointing into it is good only
// while the current value is.
ion_error_code _ion_reader_text_get_annotations(_ion_reader* reader, _ion_string* array,
                                                int32_t max, int32_t* count);
// The annotations themselves, pointing into the reader's own area (no copies).
ion_error_code _ion_reader_get_annotations(_ion_reader* reader, _ion_string* array, int32_t max,
                                           int32_t* count);
ion_error_code _ion_reader_text_get_annotation_sids(_ion_reader* reader, int32_t* array,
                                                    int32_t max, int32_t* count);
// In a caller's fixed buffer a longer name may still lie in the input with no NUL after it, until
// own_field_name_copy moves it to field_name_buffer.
ion_error_code _ion_reader_text_get_field_name(_ion_reader* reader, _ion_string** name);
ion_error_code _ion_reader_text_get_field_sid(_ion_reader* reader, int32_t* sid);
// The fast path computes a start as buffer_offset plus the distance into the buffer: offset 100
// and seven bytes in gives 107. A string's opening quote or a number's minus counts as the start.
ion_error_code _ion_reader_text_get_value_offset(_ion_reader* reader, int64_t* offset);
ion_error_code _ion_reader_text_get_value_length(_ion_reader* reader, int32_t* length);
ion_error_code _ion_reader_text_get_position(_ion_reader* reader, int64_t* offset, int32_t* line,
                                             int32_t* column);
ion_error_code _ion_reader_text_get_symbol_table(_ion_reader* reader, _ion_symbol_table** table);
ion_error_code _ion_reader_text_set_symbol_table(_ion_reader* reader, _ion_symbol_table* table);

// Reading the current value.
ion_error_code _ion_reader_text_read_null(_ion_reader* reader, ION_TYPE* type);
ion_error_code _ion_reader_text_read_bool(_ion_reader* reader, int* value);
// Up to 18 digits the magnitude is ready in _int_magnitude and fits an int64; the sign is only in
// the token. For -42 that is 42 with IST_INT_NEG_DECIMAL.
ion_error_code _ion_reader_text_read_int64(_ion_reader* reader, int64_t* value);
// A ready magnitude need not fit here: 3000000000 has ten digits but exceeds the int32 maximum of
// 2147483647.
ion_error_code _ion_reader_text_read_int32(_ion_reader* reader, int32_t* value);
ion_error_code _ion_reader_text_read_mixed_int_helper(_ion_reader* reader);
ion_error_code _ion_reader_text_read_ion_int_helper(_ion_reader* reader, _ion_int* value);
// Number text can lie in the caller's buffer with no NUL after it, so it must be read by length:
// five bytes for 1.5e3.
ion_error_code _ion_reader_text_read_double(_ion_reader* reader, double* value);
ion_error_code _ion_reader_text_read_decimal(_ion_reader* reader, decQuad* value);
ion_error_code _ion_reader_text_read_timestamp(_ion_reader* reader, _ion_timestamp* value);
ion_error_code _ion_reader_text_read_symbol_sid(_ion_reader* reader, int32_t* sid);
ion_error_code _ion_reader_text_get_string_length(_ion_reader* reader, int32_t* length);
ion_error_code _ion_reader_text_read_string(_ion_reader* reader, _ion_string* text);
// As _ion_reader_text_read_string, when the text was just found not to be plain: the text is
// read without looking for a plain run again.
ion_error_code _ion_reader_text_read_string_not_plain(_ion_reader* reader, _ion_string* text);
// While _value_state is 2, a fast move looks for the closing quote from the stream's current
// position, so a partial read must not leave the stream past that quote.
ion_error_code _ion_reader_text_read_string_bytes(_ion_reader* reader, int partial, char* buffer,
                                                  int32_t size, int32_t* count);
ion_error_code _ion_reader_text_get_lob_size(_ion_reader* reader, int32_t* size);
ion_error_code _ion_reader_text_read_lob_bytes(_ion_reader* reader, int partial, char* buffer,
                                               int32_t size, int32_t* count);
// Reads the text of the current string or symbol, still in the stream, into the value buffer,
// growing it up to the whole-string limit; `too_long` is the code for a longer text.
ion_error_code _ion_reader_text_load_string_in_value_buffer(_ion_reader* reader,
                                                            ion_error_code too_long);

#ifdef __cplusplus
}
#endif

#endif
