// The binary writer kind behind the writer interface.
#ifndef ION_WRITER_BINARY_H
#define ION_WRITER_BINARY_H

#include "ion_writer.h"

#ifdef __cplusplus
extern "C" {
#endif

// Encodes Ion values in binary form through a writer, and measures or serializes the symbol tables
// that go with them. Scalars take one call each, while lobs and containers are bracketed by a
// start and a finish call, so what is open between those calls has to be kept in the writer. The
// functions have C linkage, so each operation needs its own name instead of an overload.
ion_error_code _ion_writer_binary_initialize(_ion_writer* writer);
ion_error_code _ion_writer_binary_write_null(_ion_writer* writer);
// An Ion null can carry a type, so null.int and null.string are different values and the type has
// to be passed along.
ion_error_code _ion_writer_binary_write_typed_null(_ion_writer* writer, ION_TYPE type);
ion_error_code _ion_writer_binary_write_bool(_ion_writer* writer, int32_t value);
ion_error_code _ion_writer_binary_write_int64(_ion_writer* writer, int64_t value);
// For integers beyond the int64 range, such as 2^63; smaller ones can go through the int64 call.
ion_error_code _ion_writer_binary_write_ion_int(_ion_writer* writer, _ion_int* value);
ion_error_code _ion_writer_binary_write_double(_ion_writer* writer, double value);
ion_error_code _ion_writer_binary_write_decimal(_ion_writer* writer, decQuad* value);
ion_error_code _ion_writer_binary_write_timestamp(_ion_writer* writer, _ion_timestamp* value);
ion_error_code _ion_writer_binary_write_symbol_id(_ion_writer* writer, int32_t sid);
ion_error_code _ion_writer_binary_write_symbol(_ion_writer* writer, _ion_string* text);
ion_error_code _ion_writer_binary_write_string(_ion_writer* writer, _ion_string* text);
ion_error_code _ion_writer_binary_write_clob(_ion_writer* writer, uint8_t* data, int32_t length);
ion_error_code _ion_writer_binary_write_blob(_ion_writer* writer, uint8_t* data, int32_t length);
// The total length is not asked for here: it is known only once the last piece has been appended
// and the lob is finished.
ion_error_code _ion_writer_binary_start_lob(_ion_writer* writer, ION_TYPE type);
ion_error_code _ion_writer_binary_append_lob(_ion_writer* writer, uint8_t* data, int32_t length);
ion_error_code _ion_writer_binary_finish_lob(_ion_writer* writer);
ion_error_code _ion_writer_binary_start_container(_ion_writer* writer, ION_TYPE type);
ion_error_code _ion_writer_binary_finish_container(_ion_writer* writer);
// Whether a container or lob is still open (flush and close refuse then).
int _ion_writer_binary_has_open_container(_ion_writer* writer);
ion_error_code _ion_writer_binary_close(_ion_writer* writer);
ion_error_code _ion_writer_binary_flush_to_output(_ion_writer* writer);
ion_error_code _ion_writer_binary_serialize_symbol_table(_ion_symbol_table* table,
                                                         _ion_stream* out, int32_t* length);
ion_error_code _ion_writer_binary_calc_serialized_symbol_table_length(_ion_writer* writer,
                                                                      int32_t* length);
// Returns the length itself instead of an error code, unlike the table length call above.
int32_t ion_writer_binary_serialize_import_struct_length(_ion_import* import);
int32_t ion_writer_binary_serialize_symbol_length(_ion_symbol* symbol);
ion_error_code _ion_writer_binary_write_one_value(_ion_writer* writer, _ion_reader* reader);
ion_error_code _ion_writer_binary_write_all_values(_ion_writer* writer, _ion_reader* reader);

#ifdef __cplusplus
}
#endif

#endif
