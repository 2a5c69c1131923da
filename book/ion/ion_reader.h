// The pull reader: opened over a buffer, a handler-filled stream or a caller's stream, it
// moves from value to value, steps into and out of containers, and reads the current value.
// The kind (binary or text) is chosen from the first bytes of the input.
#ifndef ION_READER_H
#define ION_READER_H

#include "decquad.h"
#include "ion_catalog.h"
#include "ion_collection.h"
#include "ion_int.h"
#include "ion_reader_text_state.h"
#include "ion_stream.h"
#include "ion_string.h"
#include "ion_symbol_table.h"
#include "ion_timestamp.h"
#include "ion_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// A field left 0 takes its default.
typedef struct _ion_reader_options {
    int32_t return_local_symbol_tables;   // 1: local symbol tables reach the caller
    int32_t return_shared_symbol_tables;  // 1: shared symbol tables reach the caller
    int32_t reserved_count_1;             // 10
    int32_t reserved_count_2;             // 10; at least 2
    int32_t max_annotation_count;         // 10; at least 1
    int32_t annotation_buffer_size;       // 0x4000
    int32_t field_name_buffer_size;       // 0x4000; at least 32
    int32_t value_buffer_size;            // 0x4000
    int32_t reserved_size_1;              // 0x4000; at least 32
    int32_t reserved_size_2;              // 0x8000; at least 32 and at least reserved_size_1
    int32_t skip_utf8_check;              // nonzero: string bytes are not checked
    _ion_catalog* catalog;                // null: the reader makes its own
} _ion_reader_options;

enum { ION_READER_KIND_OPENING = 4, ION_READER_KIND_TEXT = 5, ION_READER_KIND_BINARY = 6 };

// The parent type id at the top level.
#define ION_BINARY_TOP_LEVEL_TID 16

// One container entered by the binary reader.
typedef struct _ion_binary_frame {
    int64_t end;            // where the container ends
    int32_t parent_tid;     // the parent type id outside it
    int64_t container_end;  // the container end outside it
} _ion_binary_frame;

typedef struct _ion_binary_reader {
    int32_t state;  // 1 before a value, 2 reading a header, 3 on a value
    int32_t in_struct;
    int32_t parent_tid;
    int64_t container_end;   // negative: no end
    uint8_t* fast_end;       // inside a container that lies whole in a fixed buffer: its end there
    uint8_t* fast_list_end;  // fast_end in a list or s-expression, else null
    int64_t fast_base;       // with fast_end: the stream position of address 0 of that buffer
    const uint8_t* fast_classes;  // with fast_end: how next's short path treats each descriptor
    int64_t annotation_start;     // -1 without annotations
    int64_t value_start;          // with fast_value null
    // Non-null when next's short path moved onto the current value: where it starts in the
    // buffer, its stream position being worked out only when asked.
    const uint8_t* fast_value;
    ION_TYPE type;
    int32_t field_sid;  // -1 outside a struct
    int32_t type_desc;
    int32_t length;               // bytes of the value's contents not yet consumed
    int32_t scalar_ready;         // what next noted of the current value for the short reads
    int32_t header_bytes;         // descriptor and length field of the current value
    uint64_t scalar;              // an integer whose bytes a failed read passed
    _ion_collection annotations;  // int32 symbol ids, in input order
    _ion_collection parents;      // _ion_binary_frame, innermost first
} _ion_binary_reader;

struct _ion_reader {
    int32_t kind;
    _ion_reader_options options;
    _ion_stream* stream;
    int32_t owns_stream;
    int32_t at_end;
    int32_t depth;
    _ion_catalog* catalog;
    decContext decimal_context;
    int32_t pending_utf8;
    _ion_symbol_table* current_symtab;
    void* local_symtab_owner;
    void* temp_pool;  // its first word holds the reader
    int32_t int_cache_is_big;
    int64_t int_cache_value;
    _ion_int int_cache_big;
    int32_t int_cache_ready;  // the big integer is set up
    _ion_binary_reader binary;
    _ion_text_reader text;
};

// Opening, resetting and closing.
ion_error_code ion_reader_open_buffer(_ion_reader** out, const char* buffer, int32_t length,
                                      _ion_reader_options* options);
ion_error_code ion_reader_open_stream(_ion_reader** out, void* handler_state,
                                      ion_stream_handler handler, _ion_reader_options* options);
ion_error_code ion_reader_open_stream_of_type(_ion_reader** out, void* handler_state,
                                              ion_stream_handler handler,
                                              _ion_reader_options* options, int is_binary);
ion_error_code ion_reader_open(_ion_reader** out, _ion_stream* stream,
                               _ion_reader_options* options);
ion_error_code ion_reader_close(_ion_reader* reader);
ion_error_code ion_reader_reset_stream(_ion_reader** reader, void* handler_state,
                                       ion_stream_handler handler);
ion_error_code ion_reader_reset_stream_with_length(_ion_reader** reader, void* handler_state,
                                                   ion_stream_handler handler, int64_t length);

// Moving. In C++ the common cases of next, the field id and the reads of a short integer or
// symbol id are inline (ion_reader_inline.h); C callers call the library's copies.
ion_error_code ion_reader_next(_ion_reader* reader, ION_TYPE* type);
ion_error_code ion_reader_step_in(_ion_reader* reader);
ion_error_code ion_reader_step_out(_ion_reader* reader);
ion_error_code ion_reader_get_depth(_ion_reader* reader, int32_t* depth);

// The current value.
ion_error_code ion_reader_get_type(_ion_reader* reader, ION_TYPE* type);
ion_error_code ion_reader_is_null(_ion_reader* reader, int* is_null);
ion_error_code ion_reader_has_any_annotations(_ion_reader* reader, int* has);
ion_error_code ion_reader_has_annotation(_ion_reader* reader, _ion_string* text, int* has);
ion_error_code ion_reader_get_annotation_count(_ion_reader* reader, int32_t* count);
ion_error_code ion_reader_get_an_annotation(_ion_reader* reader, int32_t index, _ion_string* out);
ion_error_code ion_reader_get_annotations(_ion_reader* reader, _ion_string* array, int32_t max,
                                          int32_t* count);
ion_error_code ion_reader_get_annotation_sids(_ion_reader* reader, int32_t* array, int32_t max,
                                              int32_t* count);
ion_error_code ion_reader_get_field_name(_ion_reader* reader, _ion_string* out);
ion_error_code ion_reader_get_field_sid(_ion_reader* reader, int32_t* sid);
ion_error_code ion_reader_get_value_offset(_ion_reader* reader, int64_t* offset);
ion_error_code ion_reader_get_value_length(_ion_reader* reader, int32_t* length);

// Reading the current value.
ion_error_code ion_reader_read_null(_ion_reader* reader, ION_TYPE* type);
ion_error_code ion_reader_read_bool(_ion_reader* reader, int* value);
ion_error_code ion_reader_read_int32(_ion_reader* reader, int32_t* value);
ion_error_code ion_reader_read_int64(_ion_reader* reader, int64_t* value);
ion_error_code ion_reader_read_int(_ion_reader* reader, int* value);
ion_error_code ion_reader_read_long(_ion_reader* reader, long* value);
ion_error_code ion_reader_read_ion_int(_ion_reader* reader, _ion_int* value);
ion_error_code ion_reader_read_double(_ion_reader* reader, double* value);
ion_error_code ion_reader_read_decimal(_ion_reader* reader, decQuad* value);
ion_error_code ion_reader_read_timestamp(_ion_reader* reader, _ion_timestamp* value);
ion_error_code ion_reader_read_symbol_sid(_ion_reader* reader, int32_t* sid);
ion_error_code ion_reader_get_string_length(_ion_reader* reader, int32_t* length);
ion_error_code ion_reader_read_string(_ion_reader* reader, _ion_string* value);
ion_error_code ion_reader_read_partial_string(_ion_reader* reader, char* buffer, int32_t size,
                                              int32_t* count);
ion_error_code ion_reader_get_lob_size(_ion_reader* reader, int32_t* size);
ion_error_code ion_reader_read_lob_bytes(_ion_reader* reader, char* buffer, int32_t size,
                                         int32_t* count);
ion_error_code ion_reader_read_lob_partial_bytes(_ion_reader* reader, char* buffer, int32_t size,
                                                 int32_t* count);
ion_error_code _ion_reader_read_mixed_int_helper(_ion_reader* reader);

// Symbol tables, catalog and positions.
ion_error_code ion_reader_get_symbol_table(_ion_reader* reader, _ion_symbol_table** table);
ion_error_code ion_reader_set_symbol_table(_ion_reader* reader, _ion_symbol_table* table);
ion_error_code ion_reader_get_catalog(_ion_reader* reader, _ion_catalog** catalog);
ion_error_code ion_reader_get_position(_ion_reader* reader, int64_t* offset, int32_t* line,
                                       int32_t* column);
ion_error_code ion_reader_seek(_ion_reader* reader, int64_t offset, int32_t length);

// Internal steps.
ion_error_code _ion_reader_make_new_reader(_ion_reader_options* options, _ion_reader** out);
ion_error_code _ion_reader_set_options(_ion_reader* reader, _ion_reader_options* options);
ion_error_code _ion_reader_initialize_option_defaults(_ion_reader_options* options);
ion_error_code _ion_reader_validate_options(_ion_reader_options* options);
ion_error_code _ion_reader_open_buffer_helper(_ion_reader** out, const char* buffer, int32_t length,
                                              _ion_reader_options* options);
ion_error_code _ion_reader_open_stream_helper(_ion_reader** out, void* handler_state,
                                              ion_stream_handler handler,
                                              _ion_reader_options* options);
ion_error_code _ion_reader_open_stream_helper_of_type(_ion_reader** out, void* handler_state,
                                                      ion_stream_handler handler,
                                                      _ion_reader_options* options, int is_binary);
ion_error_code _ion_reader_initialize(_ion_reader* reader, const char* first_bytes, int32_t count);
ion_error_code _ion_reader_close_helper(_ion_reader* reader);
ion_error_code _ion_reader_reset_stream_helper(_ion_reader* reader, void* handler_state,
                                               ion_stream_handler handler);
ion_error_code _ion_reader_reset_stream_with_length_helper(_ion_reader* reader, void* handler_state,
                                                           ion_stream_handler handler,
                                                           int64_t length);
ion_error_code _ion_reader_reset_local_symbol_table(_ion_reader* reader);
ion_error_code _ion_reader_get_new_local_symbol_table_owner(_ion_reader* reader, void** owner);
ion_error_code _ion_reader_reset_temp_pool(_ion_reader* reader);

ion_error_code _ion_reader_next_helper(_ion_reader* reader, ION_TYPE* type);
ion_error_code _ion_reader_step_in_helper(_ion_reader* reader);
ion_error_code _ion_reader_step_out_helper(_ion_reader* reader);
ion_error_code _ion_reader_get_depth_helper(_ion_reader* reader, int32_t* depth);
ion_error_code _ion_reader_get_type_helper(_ion_reader* reader, ION_TYPE* type);
ion_error_code _ion_reader_has_any_annotations_helper(_ion_reader* reader, int* has);
ion_error_code _ion_reader_has_annotation_helper(_ion_reader* reader, _ion_string* text, int* has);
ion_error_code _ion_reader_get_annotation_count_helper(_ion_reader* reader, int32_t* count);
ion_error_code _ion_reader_get_an_annotation_helper(_ion_reader* reader, int32_t index,
                                                    _ion_string* out);
ion_error_code _ion_reader_is_null_helper(_ion_reader* reader, int* is_null);
ion_error_code _ion_reader_get_field_name_helper(_ion_reader* reader, _ion_string** out);
ion_error_code _ion_reader_get_field_sid_helper(_ion_reader* reader, int32_t* sid);
ion_error_code _ion_reader_get_annotations_helper(_ion_reader* reader, _ion_string* array,
                                                  int32_t max, int32_t* count);
ion_error_code _ion_reader_read_null_helper(_ion_reader* reader, ION_TYPE* type);
ion_error_code _ion_reader_read_bool_helper(_ion_reader* reader, int* value);
ion_error_code _ion_reader_read_int32_helper(_ion_reader* reader, int32_t* value);
ion_error_code _ion_reader_read_int64_helper(_ion_reader* reader, int64_t* value);
ion_error_code _ion_reader_read_ion_int_helper(_ion_reader* reader, _ion_int* value);
ion_error_code _ion_reader_read_double_helper(_ion_reader* reader, double* value);
ion_error_code _ion_reader_read_decimal_helper(_ion_reader* reader, decQuad* value);
ion_error_code _ion_reader_read_timestamp_helper(_ion_reader* reader, _ion_timestamp* value);
ion_error_code _ion_reader_read_symbol_sid_helper(_ion_reader* reader, int32_t* sid);
ion_error_code _ion_reader_get_string_length_helper(_ion_reader* reader, int32_t* length);
ion_error_code _ion_reader_read_string_helper(_ion_reader* reader, _ion_string* value);
ion_error_code _ion_reader_read_partial_string_helper(_ion_reader* reader, char* buffer,
                                                      int32_t size, int32_t* count);
ion_error_code _ion_reader_get_lob_size_helper(_ion_reader* reader, int32_t* size);
ion_error_code _ion_reader_read_lob_bytes_helper(_ion_reader* reader, int partial, char* buffer,
                                                 int32_t size, int32_t* count);
ion_error_code _ion_reader_get_position_helper(_ion_reader* reader, int64_t* offset, int32_t* line,
                                               int32_t* column);
ion_error_code _ion_reader_get_symbol_table_helper(_ion_reader* reader, _ion_symbol_table** table);
ion_error_code _ion_reader_get_catalog_helper(_ion_reader* reader, _ion_catalog** catalog);
// Whether the current value carries the annotation id (either kind).
ion_error_code _ion_reader_has_annotation_sid_helper(_ion_reader* reader, int32_t sid, int* has);

#ifdef __cplusplus
}
#include "ion_reader_inline.h"
#endif

#endif
