// The text reader's side of the reader interface's dispatch: one forwarder per operation,
// named after the operation, so the interface picks the kind in one place.
#ifndef ION_READER_TEXT_DISPATCH_H
#define ION_READER_TEXT_DISPATCH_H

#include "ion_reader_text.h"

namespace ion_text_dispatch {

// Passes the arguments and the error code through unchanged and does not check the reader's kind,
// so the caller must have chosen text already. Being inline, these definitions can be included in
// several source files.
inline ion_error_code get_type(_ion_reader* r, ION_TYPE* type) {
    return _ion_reader_text_get_type(r, type);
}
inline ion_error_code is_null(_ion_reader* r, int* is_null) {
    return _ion_reader_text_is_null(r, is_null);
}
inline ion_error_code has_any(_ion_reader* r, int* has) {
    return _ion_reader_text_has_any_annotations(r, has);
}
inline ion_error_code has_annotation(_ion_reader* r, _ion_string* text, int* has) {
    return _ion_reader_text_has_annotation(r, text, has);
}
inline ion_error_code has_annotation_sid(_ion_reader* r, int32_t sid, int* has) {
    return _ion_reader_text_has_annotation_sid(r, sid, has);
}
// Inside the body, count means the pointer parameter, which hides the function of the same name.
inline ion_error_code count(_ion_reader* r, int32_t* count) {
    return _ion_reader_text_get_annotation_count(r, count);
}
inline ion_error_code an_annotation(_ion_reader* r, int32_t index, _ion_string* out) {
    return _ion_reader_text_get_an_annotation(r, index, out);
}
inline ion_error_code annotations(_ion_reader* r, _ion_string* array, int32_t max, int32_t* count) {
    return _ion_reader_text_get_annotations(r, array, max, count);
}
// Copy a name that is needed after the next move: moveOnto and placeField overwrite the reader's
// single field_name record.
inline ion_error_code field_name(_ion_reader* r, _ion_string** out) {
    return _ion_reader_text_get_field_name(r, out);
}
inline ion_error_code field_sid(_ion_reader* r, int32_t* sid) {
    return _ion_reader_text_get_field_sid(r, sid);
}
inline ion_error_code read_null(_ion_reader* r, ION_TYPE* type) {
    return _ion_reader_text_read_null(r, type);
}
// The fast path keeps no text for true or false; the token alone carries the value.
inline ion_error_code read_bool(_ion_reader* r, int* value) {
    return _ion_reader_text_read_bool(r, value);
}
inline ion_error_code read_int32(_ion_reader* r, int32_t* value) {
    return _ion_reader_text_read_int32(r, value);
}
inline ion_error_code read_int64(_ion_reader* r, int64_t* value) {
    return _ion_reader_text_read_int64(r, value);
}
// Goes straight to the helper, the text reader's entry that fills an _ion_int.
inline ion_error_code read_ion_int(_ion_reader* r, _ion_int* value) {
    return _ion_reader_text_read_ion_int_helper(r, value);
}
inline ion_error_code read_double(_ion_reader* r, double* value) {
    return _ion_reader_text_read_double(r, value);
}
// The exponent letter decides the kind: the scan makes 1d2 and 1.5 decimals but 1e2 a float.
inline ion_error_code read_decimal(_ion_reader* r, decQuad* value) {
    return _ion_reader_text_read_decimal(r, value);
}
// A date such as 2007-01-01 never comes from the fast path: the '-' after the first four digits
// makes it give up.
inline ion_error_code read_timestamp(_ion_reader* r, _ion_timestamp* value) {
    return _ion_reader_text_read_timestamp(r, value);
}
// The fast scan keeps $10 as plain symbol text and resolves no id.
inline ion_error_code read_symbol_sid(_ion_reader* r, int32_t* sid) {
    return _ion_reader_text_read_symbol_sid(r, sid);
}
// A stored length of 0 does not prove an empty string: while _value_state is 2 the text is still
// in the stream and unmeasured.
inline ion_error_code string_length(_ion_reader* r, int32_t* length) {
    return _ion_reader_text_get_string_length(r, length);
}
// Uses the general entry; the not_plain variant is for a caller that has already looked for a
// plain run and found none.
inline ion_error_code read_string(_ion_reader* r, _ion_string* value) {
    return _ion_reader_text_read_string(r, value);
}
inline ion_error_code partial_string(_ion_reader* r, int partial, char* buffer, int32_t size,
                                     int32_t* count) {
    return _ion_reader_text_read_string_bytes(r, partial, buffer, size, count);
}
// Lobs reach the reader by the full path, since the fast scan refuses '{' directly followed by
// another '{'.
inline ion_error_code lob_size(_ion_reader* r, int32_t* size) {
    return _ion_reader_text_get_lob_size(r, size);
}
inline ion_error_code lob_bytes(_ion_reader* r, int partial, char* buffer, int32_t size,
                                int32_t* count) {
    return _ion_reader_text_read_lob_bytes(r, partial, buffer, size, count);
}

}  // namespace ion_text_dispatch

#endif
