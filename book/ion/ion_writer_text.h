// The text writer kind behind the writer interface.
#ifndef ION_WRITER_TEXT_H
#define ION_WRITER_TEXT_H

#include "ion_writer.h"

#ifdef __cplusplus
extern "C" {
#endif

// Must succeed before the other calls are used, since they read the state it sets up.
ion_error_code _ion_writer_text_initialize(_ion_writer* writer);
ion_error_code _ion_writer_text_write_null(_ion_writer* writer);
ion_error_code _ion_writer_text_write_typed_null(_ion_writer* writer, ION_TYPE type);
ion_error_code _ion_writer_text_write_bool(_ion_writer* writer, int32_t value);
ion_error_code _ion_writer_text_write_int64(_ion_writer* writer, int64_t value);
ion_error_code _ion_writer_text_write_ion_int(_ion_writer* writer, _ion_int* value);
ion_error_code _ion_writer_text_write_double(_ion_writer* writer, double value);
// A null pointer is accepted and writes null.decimal; the timestamp call below treats it the same
// way with its own type.
ion_error_code _ion_writer_text_write_decimal(_ion_writer* writer, decQuad* value);
ion_error_code _ion_writer_text_write_timestamp(_ion_writer* writer, _ion_timestamp* value);
ion_error_code _ion_writer_text_write_symbol_id(_ion_writer* writer, int32_t sid);
ion_error_code _ion_writer_text_write_symbol(_ion_writer* writer, _ion_string* text);
// A null text, or one with a null value and zero length, writes null.string; an empty text with a
// non-null value writes "".
ion_error_code _ion_writer_text_write_string(_ion_writer* writer, _ion_string* text);
ion_error_code _ion_writer_text_write_clob(_ion_writer* writer, uint8_t* data, int32_t length);
ion_error_code _ion_writer_text_write_blob(_ion_writer* writer, uint8_t* data, int32_t length);
// Begins a lob given in pieces: call this, then append_lob as often as needed, then finish_lob.
// Starting another value in between fails with ION_ERR_INVALID_STATE.
ion_error_code _ion_writer_text_start_lob(_ion_writer* writer, ION_TYPE type);
ion_error_code _ion_writer_text_append_lob(_ion_writer* writer, uint8_t* data, int32_t length);
ion_error_code _ion_writer_text_finish_lob(_ion_writer* writer);
// Takes tid_STRUCT, tid_LIST or tid_SEXP; another type gives ION_ERR_INVALID_ARG. Each start needs
// its own finish_container, innermost first.
ion_error_code _ion_writer_text_start_container(_ion_writer* writer, ION_TYPE type);
ion_error_code _ion_writer_text_finish_container(_ion_writer* writer);
// Whether a container or lob is still open (flush and close refuse then).
int _ion_writer_text_has_open_container(_ion_writer* writer);
ion_error_code _ion_writer_text_close(_ion_writer* writer);
// Writes the text of a symbol, field name or annotation, quoted when it must be.
ion_error_code _ion_writer_text_append_symbol_string(_ion_writer* writer, _ion_string* text,
                                                     int is_value);
// Writes no surrounding quotes; the caller adds them and passes the same character as quote.
// Malformed UTF-8 gives an error, possibly after part of the text is out.
ion_error_code _ion_writer_text_append_escaped_string(_ion_stream* out, const _ion_string* text,
                                                     int quote);
ion_error_code _ion_writer_text_append_escaped_string_utf8(_ion_stream* out,
                                                          const _ion_string* text, int quote);
// On success used is between 1 and 4. On failure neither result is set.
ion_error_code _ion_writer_text_read_unicode_scalar(const uint8_t* at, const uint8_t* end,
                                                    int32_t* code_point, int32_t* used);
ion_error_code _ion_writer_text_append_unicode_scalar(_ion_stream* out, int32_t code_point);

#ifdef __cplusplus
}
#endif

#endif
